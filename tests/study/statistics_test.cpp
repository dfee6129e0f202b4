/*
 * Checks the figures computed from a review log: answers today, the streak of study days, per-day
 * counts, words due in the coming 30 days, true retention, word states and the most-missed words.
 * Answers are grouped by local day, so the fixture fixes the time zone. replayMemory runs the log
 * through an Fsrs scheduler, and its result feeds studyStatistics and missedWords alongside the
 * log itself.
 */
#include "study/statistics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

// In a zone eight hours ahead of UTC: an answer at 17:30 UTC belongs to the next local day.
class Statistics : public ::testing::Test {
  protected:
    // In POSIX notation a negative offset means ahead of UTC, so "CST-8" is eight hours ahead.
    test::TimeZone m_zone{"CST-8"};
};

// Every answer gets duration 1000.
ReviewAnswer at(const char* stamp, const char* word, int rating, AnswerKind kind) {
    return {*parseUtcStamp(stamp), word, rating, kind, 1000};
}

// Turns each day into "MM-DD" with its count, skipping days with count 0 unless nonZeroOnly is
// false.
std::vector<std::pair<std::string, int>> figures(const std::vector<DayFigure>& days,
                                                 bool nonZeroOnly = true) {
    std::vector<std::pair<std::string, int>> out;
    for (const DayFigure& d : days) {
        if (nonZeroOnly && d.count == 0) continue;
        char text[16];
        std::snprintf(text, sizeof text, "%02d-%02d", d.date.month, d.date.day);
        out.emplace_back(text, d.count);
    }
    return out;
}

using Figures = std::vector<std::pair<std::string, int>>;

TEST_F(Statistics, TodayTheStreakTheDaysAndTheStates) {
    const std::vector<ReviewAnswer> log = {
        at("2026-01-29T02:00:00Z", "old", 3, AnswerKind::Learn),
        at("2026-01-31T02:00:00Z", "old", 1, AnswerKind::Review),  // over 30 days ago
        at("2026-03-06T02:00:00Z", "a", 3, AnswerKind::Learn),
        at("2026-03-08T01:00:00Z", "d", 3, AnswerKind::Learn),
        at("2026-03-08T02:00:00Z", "a", 3, AnswerKind::Review),
        at("2026-03-09T02:00:00Z", "b", 1, AnswerKind::Learn),
        at("2026-03-09T17:30:00Z", "b", 2, AnswerKind::Relearn),  // 01:30 on the 10th
        at("2026-03-10T03:00:00Z", "c", 3, AnswerKind::Learn),
        at("2026-03-10T05:00:00Z", "old", 1, AnswerKind::Review),
    };
    // Fuzz is off, so due dates come out the same on every run.
    const Fsrs fsrs({.fuzz = false});
    const StudyStatistics s =
        studyStatistics(log, replayMemory(log, fsrs), {2026, 3, 10, 20, 0, 0}, 10);

    EXPECT_EQ(std::tie(s.today.year, s.today.month, s.today.day), std::make_tuple(2026, 3, 10));
    EXPECT_EQ(s.newWordsToday, 1);
    // Reviews today are the Relearn answer at 01:30 local time and the Review answer of "old"; c's
    // Learn answer counts as a new word instead.
    EXPECT_EQ(s.reviewsToday, 2);
    EXPECT_EQ(s.dueToday, 1);  // d, due at 09:00
    EXPECT_EQ(s.streak, 3);    // the 8th, 9th and 10th
    EXPECT_EQ(
        figures(s.answersPerDay),
        (Figures{
            {"01-29", 1}, {"01-31", 1}, {"03-06", 1}, {"03-08", 2}, {"03-09", 1}, {"03-10", 3}}));
    // The 17:30 UTC answer falls on the next local day, which gives today three answers.
    EXPECT_EQ(s.answersPerDay.size(), 6u) << "only days with answers";
    ASSERT_EQ(s.newWordsPerDay.size(), 30u);
    // The window holds 30 days ending today, so its first day is 29 days back.
    EXPECT_EQ(s.newWordsPerDay.front().date.day, 9);  // February the 9th
    EXPECT_EQ(figures(s.newWordsPerDay),
              (Figures{{"03-06", 1}, {"03-08", 1}, {"03-09", 1}, {"03-10", 1}}));
    // Relearn answers count as reviews here.
    EXPECT_EQ(figures(s.reviewsPerDay), (Figures{{"03-08", 1}, {"03-10", 2}}));
    ASSERT_EQ(s.dueNext30Days.size(), 30u);
    EXPECT_EQ(figures(s.dueNext30Days),
              (Figures{{"03-10", 1}, {"03-11", 2}, {"03-12", 1}, {"03-19", 1}}));
    ASSERT_TRUE(s.trueRetention);
    // Three answers are counted for retention, and two of them passed.
    EXPECT_DOUBLE_EQ(*s.trueRetention, 2.0 / 3.0);
    EXPECT_EQ(s.retentionAnswers, 3);
    EXPECT_EQ(std::make_tuple(s.newWords, s.learning, s.review, s.mastered),
              std::make_tuple(5, 4, 1, 0));

    // Nothing answered today yet: the streak still counts up to yesterday; a day missed ends it.
    const std::vector<ReviewAnswer> upToYesterday(log.begin(), log.begin() + 6);
    // The first six answers end yesterday. An unanswered today keeps the two-day streak, but one
    // day later the missed day resets it to 0.
    EXPECT_EQ(studyStatistics(upToYesterday, {}, {2026, 3, 10, 8, 0, 0}, 0).streak, 2);
    EXPECT_EQ(studyStatistics(upToYesterday, {}, {2026, 3, 11, 8, 0, 0}, 0).streak, 0);
    // An empty log gives no retention value, treats every word as new and lists no days.
    const StudyStatistics empty = studyStatistics({}, {}, {2026, 3, 10, 8, 0, 0}, 3);
    EXPECT_FALSE(empty.trueRetention);
    EXPECT_EQ(empty.newWords, 3);
    EXPECT_TRUE(empty.answersPerDay.empty());
}

TEST_F(Statistics, MissedWordsMostLapsesFirst) {
    const std::vector<ReviewAnswer> log = {
        at("2026-03-01T02:00:00Z", "known", 3, AnswerKind::Learn),
        at("2026-03-01T02:01:00Z", "quizmiss", 1, AnswerKind::Learn),
        at("2026-03-01T02:02:00Z", "quizmiss", 3, AnswerKind::Learn),
        at("2026-03-01T02:03:00Z", "lapsed", 3, AnswerKind::Learn),
        at("2026-03-01T02:04:00Z", "givenup", 1, AnswerKind::Learn),
        at("2026-03-01T02:05:00Z", "twice", 1, AnswerKind::Learn),
        at("2026-03-01T02:06:00Z", "twice", 1, AnswerKind::Manual),
        at("2026-03-03T02:00:00Z", "lapsed", 3, AnswerKind::Review),
        at("2026-03-03T02:01:00Z", "known", 3, AnswerKind::Review),
        at("2026-03-12T02:00:00Z", "lapsed", 1, AnswerKind::Review),
        at("2026-03-12T02:01:00Z", "lapsed", 2, AnswerKind::Relearn),
    };
    // Each rating of 1 counts as a miss, and lapsed's miss, given on a Review answer after the
    // word was learnt, also counts as a lapse; the Learn and Manual misses do not. "known", never
    // rated 1, is left out.
    const std::vector<MissedWord> missed = missedWords(log, replayMemory(log, Fsrs()));
    std::vector<std::tuple<std::string, int, int, int>> seen;
    for (const MissedWord& w : missed) {
        seen.emplace_back(w.word, w.lapses, w.misses, w.lastAnswer.rating);
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, int, int, int>>{
                        {"lapsed", 1, 1, 2},
                        {"twice", 0, 2, 1},
                        {"givenup", 0, 1, 1},
                        {"quizmiss", 0, 1, 3},
                    }));
    EXPECT_EQ(missed[1].lastAnswer.kind, AnswerKind::Manual);
}

}  // namespace
}  // namespace wf
