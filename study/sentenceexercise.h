// The sentence exercise of a new word: its first example with the plain words hidden, and the
// analysis of what the learner typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wf {

struct SentenceExercise {
    std::string prompt;  // the Chinese translation and the task
    std::string text;    // the English sentence with its plain words as "*"
};

// Nothing when the block has fewer than three lines (heading, English, Chinese).
std::optional<SentenceExercise> sentenceExercise(const std::string& sentence);

struct SentenceAnalysis {
    double rate = 0;          // per cent of the compared words typed right, 2 decimals
    std::string typed;        // the typed text in half-width characters
    std::string wrongWords;   // each wrong typed word followed by a blank
    std::string english;      // the example and its translation
    std::string chinese;
    // The analysis page without the grammar analysis, which follows its last line.
    std::string page() const;
};

// Word i of the sentence is compared with typed word i only while i is below the number of
// typed words: the last typed word is never compared, words after it are not counted.
SentenceAnalysis analyseSentence(const std::string& sentence, std::string_view typedText);

// The rate as the page shows it: "100", "66.67", "12.5".
std::string formatRate(double rate);

}  // namespace wf
