#include "study/favourites.h"

#include <algorithm>
#include <system_error>

namespace wf {

std::vector<std::filesystem::path> collectionFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        std::string ext = path.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".xml" && it->is_regular_file(ec)) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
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
