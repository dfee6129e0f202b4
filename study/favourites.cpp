#include "study/favourites.h"

#include "platform/fileio.h"

#include <algorithm>
#include <system_error>

namespace wf {

std::vector<std::filesystem::path> collectionFiles(const std::filesystem::path& folder) {
    return filesWithExtension(folder, ".xml");
}

Favourites loadFavourites(const std::vector<std::filesystem::path>& files, Notifier& notifier) {
    Favourites favourites;
    for (const std::filesystem::path& path : files) {
        FavouriteFile file{path.stem().string(), {}};
        WordList words;
        if (loadWordFile(path, words, notifier)) {
            for (WordEntry& word : words) {
                favourites.words.push_back(std::move(word));
                file.words.push_back(static_cast<int>(favourites.words.size()));
            }
        }
        favourites.files.push_back(std::move(file));
    }
    return favourites;
}

std::vector<std::string> favouriteLines(const WordEntry& word) {
    std::string sentence = word.sentence;
    for (std::size_t at; (at = sentence.find("\r\n")) != std::string::npos;) {
        sentence.replace(at, 2, " ");
    }
    std::replace(sentence.begin(), sentence.end(), '\n', ' ');
    std::string when = word.entryName;
    for (std::size_t at = 0; (at = when.find("Words", at)) != std::string::npos;) {
        when.replace(at, 5, "收藏时间：");
        at += std::string_view("收藏时间：").size();
    }
    return {word.en, word.wc, word.ch, sentence, when};
}

}  // namespace wf
