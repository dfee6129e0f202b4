// Whether a word counts as used in the word-chain game: its text followed by "." occurs
// anywhere in the user's used text, a blank, and the system's used text. Searching those texts
// for every candidate made a late system move walk kilobytes hundreds of times, so the ends of
// the used words are kept in a set that grows as the texts do. Words the set cannot answer
// exactly (empty ones, ones holding "." or starting with a blank, longer than the set's
// limit) are searched for in the texts, so the answer is always that of the plain search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace wf {

class UsedWords {
  public:
    // Ends longer than longestWord are not kept; words that long are searched for instead.
    explicit UsedWords(std::size_t longestWord) : m_limit(longestWord) {}

    // Takes in what was added to the texts since the last call (once per move).
    void update(const std::string& userUsed, const std::string& systemUsed);
    // The answer for the texts given to the last update.
    bool contains(std::string_view word) const;

  private:
    struct Indexed {
        std::size_t scanned = 0;       // how much of the text has been read
        std::size_t segmentStart = 0;  // just after the last "." read
    };
    void catchUp(const std::string& text, Indexed& indexed);

    std::size_t m_limit;
    std::unordered_set<std::string> m_ends;
    Indexed m_user;
    Indexed m_system;
    // The texts as last given: to notice texts replaced rather than grown, and for the search.
    std::string m_userText;
    std::string m_systemText;
    std::string m_joined;
};

}  // namespace wf
