// What the study and review windows write to the review log: the rating each of Wordfern's tests
// gives an answer, and the recorder that times the question and appends the answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/notifier.h"
#include "study/reviewlog.h"

namespace wf {

inline constexpr int kRatingAgain = 1;
inline constexpr int kRatingHard = 2;
inline constexpr int kRatingGood = 3;
inline constexpr int kRatingEasy = 4;

// Quiz: right at the first tick 3, right after a wrong tick 1.
int quizRating(bool rightAtFirstTick);

enum class DictationOutcome { Right, RightAfterHint, GaveUp };
// Dictation: 3 with no hint, 2 after a hint, 1 given up.
int dictationRating(DictationOutcome outcome);

// Review test: a word asked by listening and writing is 3 with both right, 2 with the listening
// wrong and the writing right, 1 with the writing wrong; a written-only word (nothing to hear)
// is 3 or 1.
int reviewRating(std::optional<bool> listeningRight, bool writingRight);

class AnswerRecorder {
  public:
    AnswerRecorder(std::filesystem::path logPath, const Clock& clock, Notifier& notifier);

    // The question is on screen: the answer's duration counts from here.
    void questionShown();

    // A new word's answer in the quiz or the dictation (kind learn).
    bool learnt(std::string_view word, int rating);
    // A review test answer: kind relearn when the word's last rating was 1, else review.
    bool reviewed(std::string_view word, int rating);
    // The learner asked for it: "+1" (rating 1) or "known" (rating 4).
    bool manual(std::string_view word, int rating);
    // Every answer in the log so far.
    std::vector<ReviewAnswer> answers() { return m_log.answers(); }

  private:
    bool record(std::string_view word, int rating, AnswerKind kind);

    ReviewLog m_log;
    const Clock& m_clock;
    std::uint64_t m_shownAt = 0;
    bool m_shown = false;
    // Each word's last rating, read from the log the first time a review needs it.
    std::optional<std::unordered_map<std::string, int>> m_lastRatings;
};

}  // namespace wf
