// The two online lookups the study window uses: example sentences for a word and the grammar
// analysis of a typed sentence. The translation engines provide them; until a lookup is
// connected it answers nothing, which the window treats as "nothing found".
#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace wf {

struct SentenceLookups {
    // Example lines for an English word, each followed by CR LF; empty when nothing was found.
    // A stop request ends the lookup at once with empty text.
    std::function<std::string(const std::string& word, std::stop_token stop)> examples;
    // Analysis lines for a sentence; empty when the service gave none.
    std::function<std::string(const std::string& sentence, std::stop_token stop)> grammar;
};

// The lookups the program uses.
SentenceLookups programSentenceLookups();

}  // namespace wf
