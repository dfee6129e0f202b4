/*
 * Lists the XML collection files, loads them into one flat word list with per-file 1-based
 * indices, removes a word by rewriting its file, and formats a word as display lines.
 * removeFavourite changes only the file, so a Favourites already loaded keeps the word until it is
 * loaded again.
 */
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
        // The name is the stem: "verbs.xml" gives "verbs".
        FavouriteFile file{path, path.stem().string(), {}};
        WordList words;
        // A file that fails to load is still listed, with no words, so files keeps one entry per
        // path.
        if (loadWordFile(path, words, notifier)) {
            for (WordEntry& word : words) {
                favourites.words.push_back(std::move(word));
                // The index is read after push_back, so it is 1-based: the first word loaded gets
                // 1.
                file.words.push_back(static_cast<int>(favourites.words.size()));
            }
        }
        favourites.files.push_back(std::move(file));
    }
    return favourites;
}

bool removeFavourite(const std::filesystem::path& file, std::size_t entry, Notifier& notifier) {
    std::string error;
    std::optional<WordDocument> document = WordDocument::open(file, &error);
    // A failed open, an entry past the last position, a failed remove and a failed save all lead
    // to the same notice and false; the checks short-circuit, so positions[entry] is read only
    // when entry is in range.
    const std::vector<std::size_t> positions =
        document ? document->elementPositions() : std::vector<std::size_t>{};
    if (!document || entry >= positions.size() || !document->removeElement(positions[entry]) ||
        !document->save(file)) {
        notifier.notify("收藏文件 " + file.filename().string() +
                            " 没能改写（文件不可读、不可写或磁盘已满），这个单词仍在收藏里。",
                        Icon::Error);
        return false;
    }
    return true;
}

std::vector<std::string> favouriteLines(const WordEntry& word,
                                        const std::optional<std::string>& phonetic) {
    std::string sentence = word.sentence;
    // CR LF pairs become one blank first and lone LFs after; in the other order, each CR would
    // stay in the line.
    for (std::size_t at; (at = sentence.find("\r\n")) != std::string::npos;) {
        sentence.replace(at, 2, " ");
    }
    std::replace(sentence.begin(), sentence.end(), '\n', ' ');
    std::string when = word.entryName;
    // Every "Words" becomes the label. at moves past the inserted text, so the search never scans
    // it again: "Words12" becomes "收藏时间：12".
    for (std::size_t at = 0; (at = when.find("Words", at)) != std::string::npos;) {
        when.replace(at, 5, "收藏时间：");
        at += std::string_view("收藏时间：").size();
    }
    std::vector<std::string> lines = {word.en, word.wc, word.ch, sentence, when};
    // The phonetic line goes right after en, which makes six lines instead of five.
    if (phonetic) lines.insert(lines.begin() + 1, *phonetic);
    return lines;
}

}  // namespace wf
