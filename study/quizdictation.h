// The rules of the quiz and the dictation, apart from the window: how a question is drawn, how
// a chosen option and a written word are judged, the letter hints and the think time.
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/wordfile.h"

namespace wf {

inline constexpr int kQuizOptions = 8;
// Options drawn from the mixed library; the rest come from the day's words.
inline constexpr int kLibraryOptions = 6;

struct QuizQuestion {
    bool englishShown = true;  // English shown, the Chinese meaning asked
    int slot = 1;              // 1-based row of the answer
    std::string prompt;
    std::string answer;
    std::vector<std::string> options;  // kQuizOptions rows in order
};

// Options are distinct and none means what the answer means, as far as the library and the day's
// words allow (a tiny list may still repeat one). An empty library leaves its rows to the day's
// words, so that a question always has eight options.
QuizQuestion drawQuizQuestion(const WordEntry& word, const WordList& library,
                              const WordList& studyWords, std::mt19937& random);

enum class QuizVerdict {
    Correct,      // on to the next word
    AskAgain,     // the same word with newly drawn options
    OptionsStay,  // wrong, and the options stay on screen
};
// retryCount is shared with the dictation: a count left over from it keeps the options.
// Options are compared by text, so a distractor carrying the answer's text counts as right.
QuizVerdict judgeQuizAnswer(std::string_view chosen, const QuizQuestion& question,
                            int& retryCount);

enum class DictationVerdict { Correct, Hint, GiveUp };
// retryCount is the number of letters revealed; it is updated (0 after Correct and GiveUp).
// An answer at most one character longer than the letters revealed gives up.
DictationVerdict judgeDictation(std::string_view typed, std::string_view en, int& retryCount);
// The first `revealed` letters of en, one "*" for each other letter, and a blank.
std::string dictationHint(std::string_view en, int revealed);
// For each character of en, whether the learner's attempt missed it: a different character in
// that place, or none at all.
std::vector<bool> missedLetters(std::string_view en, std::string_view typed);

// The think time of a question: over when the whole seconds since the start reach the limit.
class ThinkTime {
  public:
    using Clock = std::chrono::steady_clock;
    explicit ThinkTime(int seconds = 0) : m_seconds(seconds) {}
    bool enabled() const { return m_seconds > 0; }
    int seconds() const { return m_seconds; }
    void start(Clock::time_point now) { m_start = now; }
    bool over(Clock::time_point now) const {
        return enabled() &&
               std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count() >= m_seconds;
    }

  private:
    int m_seconds = 0;
    Clock::time_point m_start{};
};

}  // namespace wf
