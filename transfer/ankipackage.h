// A word list as a flash-card package (.apkg): a zip holding collection.anki2 (SQLite, schema
// version 11), the media map and the numbered recordings. The phone apps learners carry import it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "study/fsrs.h"
#include "study/reviewlog.h"
#include "vocab/wordfile.h"

namespace wf {

// Which words of a learner's list become notes.
enum class ExportSource { LearnerWords, WholeList, Favourites };

struct AnkiDeck {
    std::string name;  // the deck's name: the list's, Chinese kept
    WordList words;    // one note per distinct English text, in this order
    // With history: the learner's answers go into the review log and the cards are scheduled by
    // the memory; without, every card is new.
    bool withHistory = false;
    std::vector<ReviewAnswer> answers;
    Fsrs fsrs;
};

struct AnkiExportOptions {
    // Recordings are read only from inside this folder; empty reads none.
    std::filesystem::path programFolder;
    LocalTime now;  // the package's creation time, the day cards are due from
    // The phonetic line of a word; nothing when there is none.
    std::function<std::optional<std::string>(const std::string&)> phonetic;
    // After each note: how many are done, of how many.
    std::function<void(std::size_t, std::size_t)> progress;
    std::stop_token stop;
};

struct AnkiExportResult {
    bool ok = false;
    bool stopped = false;
    std::string error;  // why no package was written, in Chinese for the learner
    std::size_t notes = 0;
    std::size_t cards = 0;
    std::size_t media = 0;
    std::size_t reviews = 0;
    std::size_t refusedRecordings = 0;  // outside the program folder, too large or not MP3
};

// Writes the package to a temporary name beside out and renames it into place: a failure or a
// stop leaves no file at out and an older one there untouched.
AnkiExportResult writeAnkiPackage(const AnkiDeck& deck, const std::filesystem::path& out,
                                  const AnkiExportOptions& options);

// The stable identities of a list's notes and cards: the same list and word give the same ids
// and guid in every export, so a newer package updates the notes an older one brought.
std::int64_t ankiNoteId(std::string_view list, std::string_view word);
std::int64_t ankiCardId(std::string_view list, std::string_view word, int ord);
std::string ankiGuid(std::string_view list, std::string_view word);
// A recording's name in the package: the word's letters and a short digest, never a path.
std::string ankiMediaName(std::string_view list, std::string_view word);

// The words of a learner's list that an export of that kind takes: the learner's words file,
// every unit of the list, or the list's collection file. Missing files give no words.
WordList exportWords(std::string_view section, std::string_view className, ExportSource source);

// The learner's deck: words, and with history the review log and the learner's memory settings.
// Nothing and why (in Chinese) when the names are unsafe or the log cannot be read.
struct DeckRead {
    std::optional<AnkiDeck> deck;
    std::string error;
};
DeckRead learnerDeck(std::string_view section, ExportSource source, bool withHistory);

}  // namespace wf
