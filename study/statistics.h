// Where a learner stands, from the review log and the memory replayed from it: the figures of
// the statistics window and of wordfern-cli stats. Days are local days.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "study/fsrs.h"
#include "study/reviewlog.h"
#include "vocab/wordfile.h"

namespace wf {

struct DayFigure {
    LocalTime date;  // the day (time of day 00:00)
    int count = 0;
};

struct StudyStatistics {
    LocalTime today;
    int newWordsToday = 0;  // words first answered today
    int reviewsToday = 0;   // review test answers today
    int dueToday = 0;       // words due by the end of today under the memory model
    // Days in a row with an answer, ending today, or yesterday while today has none yet.
    int streak = 0;
    std::vector<DayFigure> answersPerDay;   // the last 365 days, oldest first, days with answers
    std::vector<DayFigure> newWordsPerDay;  // the last 30 days, oldest first, every day
    std::vector<DayFigure> reviewsPerDay;   // the same 30 days
    std::vector<DayFigure> dueNext30Days;   // today first (with the overdue words), every day
    // Review test answers of the last 30 days rated 2 or more, as a share; none without any.
    std::optional<double> trueRetention;
    int retentionAnswers = 0;
    // Words by state; new: the list's words never answered.
    int newWords = 0;
    int learning = 0;
    int review = 0;
    int mastered = 0;
};

// listWordCount: the words of the learner's list, to count those never answered.
StudyStatistics studyStatistics(const std::vector<ReviewAnswer>& answers, const MemoryMap& memories,
                                const LocalTime& now, int listWordCount);

// A word of the mistakes book: one the learner forgot after knowing it, or missed (a wrong quiz
// tick, a dictation given up, a wrong review answer, "+1").
struct MissedWord {
    std::string word;
    int lapses = 0;
    int misses = 0;  // answers rated 1
    ReviewAnswer lastAnswer;
};

// The words with a lapse or an answer rated 1, most lapses first, then most misses, then the
// most recently answered.
std::vector<MissedWord> missedWords(const std::vector<ReviewAnswer>& answers,
                                    const MemoryMap& memories);

// The distinct words of a list's units, with the first meaning given to each.
struct ListWords {
    std::unordered_map<std::string, std::string> meanings;
    int count() const { return static_cast<int>(meanings.size()); }
};
ListWords readListWords(std::string_view className);

// The words of a study cycle that were missed while learning them (a wrong quiz tick, a hint or
// a give-up in the dictation), in the cycle's order.
std::vector<const WordEntry*> missedWhileLearning(const WordList& words,
                                                  const std::vector<ReviewAnswer>& answers);

}  // namespace wf
