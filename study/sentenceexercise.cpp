/*
 * Builds a fill-in exercise from a word's example block, split into CR LF lines, and scores what
 * the learner typed against that block. sentenceExercise keeps the sentence's first word and any
 * word holding a comma or full stop, and stars the rest. analyseSentence drops the heading line
 * and compares typed and correct words by position. page() then lays the rate, the wrong words and
 * the example out, with the rate written by formatRate.
 */
#include "study/sentenceexercise.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "online/webpageaccess.h"
#include "vocab/wordclass.h"

namespace wf {
namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    return splitText(text, " ");
}

}  // namespace

std::optional<SentenceExercise> sentenceExercise(const std::string& sentence) {
    const std::vector<std::string> lines = splitText(sentence, "\r\n");
    if (lines.size() < 3) return std::nullopt;
    SentenceExercise exercise;
    exercise.prompt = lines[2] + "  将句子补充完整";
    const std::vector<std::string> words = wordsOf(lines[1]);
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool shown = i == 0 || word.find_first_of(",.") != std::string::npos;
        text += (shown ? word : std::string("*")) + " ";
    }
    // This drops the blank the loop leaves after the last word.
    exercise.text = trimBlanks(text);
    return exercise;
}

SentenceAnalysis analyseSentence(const std::string& sentence, std::string_view typedText) {
    SentenceAnalysis analysis;
    std::vector<std::string> lines = splitText(sentence, "\r\n");
    // Once the heading is gone, lines[0] is the English and lines[1] the Chinese.
    if (!lines.empty()) lines.erase(lines.begin());
    if (lines.size() > 0) analysis.english = lines[0];
    if (lines.size() > 1) analysis.chinese = lines[1];
    const std::vector<std::string> correct = wordsOf(analysis.english);
    analysis.typed = toHalfWidth(typedText);
    const std::vector<std::string> typed = wordsOf(analysis.typed);

    int counted = 0, right = 0;
    // With five sentence words and three typed, only i = 0 and 1 are compared. If both are right
    // the rate is 100; with one right it is round(5000)/100 = 50.
    for (std::size_t i = 0; i < correct.size() && i + 1 < typed.size(); ++i) {
        // Empty sentence words are neither counted nor compared, but the typed index still moves
        // past them.
        if (correct[i].empty()) continue;
        ++counted;
        if (typed[i] == correct[i]) {
            ++right;
        } else {
            analysis.wrongWords += typed[i] + " ";
        }
    }
    // Nothing compared (one word typed, or none) scores 0 rather than dividing by zero.
    if (counted > 0) analysis.rate = std::round(right * 10000.0 / counted) / 100.0;
    return analysis;
}

std::string SentenceAnalysis::page() const {
    return "正确率  %" + formatRate(rate) + "\r\n" + typed + "\r\n错误单词：" + wrongWords +
           "\r\n" + english + "\r\n" + chinese + "\r\n\r\n";
}

std::string formatRate(double rate) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", rate);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace wf
