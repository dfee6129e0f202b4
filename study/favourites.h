// The learner's collected words: every collection file under school/collection, read once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifier.h"
#include "vocab/wordfile.h"

namespace wf {

struct FavouriteFile {
    std::filesystem::path path;
    std::string name;           // the file's name without its extension
    std::vector<int> words;     // 1-based indices into Favourites::words
};

struct Favourites {
    std::vector<FavouriteFile> files;
    WordList words;  // every collected word, in load order
};

// The collection files below folder (subfolders included), in name order.
std::vector<std::filesystem::path> collectionFiles(const std::filesystem::path& folder);
// A file that cannot be read is reported by loadWordFile and listed without words.
Favourites loadFavourites(const std::vector<std::filesystem::path>& files, Notifier& notifier);
// Removes the entry-th word (0-based, in file order) of a collection file; the file is rewritten
// atomically. False, with the learner told why, when the file cannot be read or written.
bool removeFavourite(const std::filesystem::path& file, std::size_t entry, Notifier& notifier);

// en, the phonetic line when one is given, wc, ch, the example block on one line, and 收藏时间：
// with the time it was collected.
std::vector<std::string> favouriteLines(const WordEntry& word,
                                        const std::optional<std::string>& phonetic = std::nullopt);

}  // namespace wf
