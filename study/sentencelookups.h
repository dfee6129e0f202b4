// The two online lookups the study window uses: example sentences for a word and the grammar
// analysis of a typed sentence. The translation engines provide them; until a lookup is
// connected it answers nothing, which the window treats as "nothing found".
#pragma once

#include <functional>
#include <string>

namespace wf {

struct SentenceLookups {
    // Example lines for an English word, each followed by CR LF; empty when nothing was found.
    std::function<std::string(const std::string& word)> examples;
    // Analysis lines for a sentence; empty when the service gave none.
    std::function<std::string(const std::string& sentence)> grammar;

    std::string exampleText(const std::string& word) const {
        return examples ? examples(word) : std::string();
    }
    std::string grammarText(const std::string& sentence) const {
        return grammar ? grammar(sentence) : std::string();
    }
};

// The lookups the program uses.
SentenceLookups programSentenceLookups();

}  // namespace wf
