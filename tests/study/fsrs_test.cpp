/*
 * Tests the spaced-repetition scheduler. Fsrs turns a WordMemory and a rating at a given time into
 * the next memory, with stability, difficulty, interval and due time, and it reports
 * retrievability at any moment. replayMemory folds a log of ReviewAnswers into one memory per
 * word, and memoryStage classifies a memory. isDueOn and dueWordsByRetrievability pick the words
 * due on a local day. A reference fixture is replayed to check the numbers, and fuzz is switched
 * off wherever exact days are compared.
 */
#include "study/fsrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

// Seconds in a day, used to space answers in whole days.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kJan5 = 1767607200;  // 2026-01-05T10:00:00Z

// One fixture row: the case name and retention, the answer time and rating, then the expected
// retrievability, stability, difficulty, interval and due time after that answer.
struct ReferenceRow {
    std::string name;
    double retention = 0;
    std::int64_t time = 0;
    int rating = 0;
    double retrievability = 0, stability = 0, difficulty = 0;
    int interval = 0;
    std::int64_t due = 0;
};

std::vector<ReferenceRow> referenceRows() {
    std::istringstream in(test::readBytes(test::fixturePath("fsrs/pyfsrs-6.3.1.tsv")));
    std::vector<ReferenceRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, comment lines and the header row are skipped.
        if (line.empty() || line[0] == '#' || line.starts_with("case\t")) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        // A row without exactly nine tab-separated fields fails the test but does not stop the
        // read.
        if (f.size() != 9) ADD_FAILURE() << line;
        if (f.size() != 9) continue;
        // A time that does not parse becomes -1, which then fails the comparisons rather than the
        // read.
        rows.push_back({f[0], std::stod(f[1]), parseUtcStamp(f[2]).value_or(-1), std::stoi(f[3]),
                        std::stod(f[4]), std::stod(f[5]), std::stod(f[6]), std::stoi(f[7]),
                        parseUtcStamp(f[8]).value_or(-1)});
    }
    return rows;
}

void expectClose(double actual, double expected, const std::string& what) {
    // The tolerance is relative, 1e-4, for values above 1 and absolute, 1e-4, below 1. An expected
    // stability of 250 allows 0.025.
    EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::abs(expected))) << what;
}

TEST(Fsrs, ReplaysLikeTheReferenceScheduler) {
    const std::vector<ReferenceRow> rows = referenceRows();
    // Lower bounds on rows and runs catch a truncated or misread fixture.
    ASSERT_GT(rows.size(), 250u);
    std::string current;
    WordMemory memory;
    std::set<std::string> runs;
    for (const ReferenceRow& row : rows) {
        const std::string run = row.name + " at " + std::to_string(row.retention);
        // A new name or retention starts a new run from an empty memory, so the rows of one run
        // must be adjacent in the fixture.
        if (run != current) {
            current = run;
            memory = {};
            runs.insert(run);
        }
        // Without fuzz, the interval and due time are exact and can be compared with the fixture.
        const Fsrs fsrs({.desiredRetention = row.retention, .fuzz = false});
        const std::string where =
            run + ", " + utcStamp(row.time) + " rated " + std::to_string(row.rating);
        // Retrievability is checked before the answer. A row with rating 0 only checks the state
        // at that time and leaves the memory as it was.
        expectClose(fsrs.retrievability(memory, row.time), row.retrievability, where + ": R");
        if (row.rating > 0) memory = fsrs.answer(memory, "word", row.rating, row.time);
        expectClose(memory.stability, row.stability, where + ": S");
        expectClose(memory.difficulty, row.difficulty, where + ": D");
        EXPECT_EQ(memory.intervalDays, row.interval) << where;
        // Due times are compared as stamps so a mismatch prints readable times.
        EXPECT_EQ(utcStamp(memory.due), utcStamp(row.due)) << where;
    }
    EXPECT_GE(runs.size(), 30u);
}

TEST(Fsrs, IntervalsAreWholeDaysBetweenOneAndTheMaximum) {
    const Fsrs fsrs({.fuzz = false});
    struct Case {
        double stability;
        int days;
    } cases[] = {{0.001, 1}, {0.4, 1},    {1.49, 1},        {1.51, 2},   {2.4, 2},
                 {2.6, 3},   {99.7, 100}, {36499.6, 36500}, {1e7, 36500}};
    // With default settings the interval is the stability rounded to the nearest day, at least 1
    // and at most 36500: 1.49 gives 1 and 1.51 gives 2.
    for (const Case& c : cases) EXPECT_EQ(fsrs.interval(c.stability), c.days) << c.stability;

    const Fsrs capped({.maximumInterval = 100});
    EXPECT_EQ(capped.interval(1000), 100);
    // The fuzz range of 100 would reach 107, but it is cut at the maximum.
    EXPECT_EQ(capped.fuzzRange(100), std::make_pair(93, 100));
    // None of thirty seeds draws over the cap.
    for (int s = 0; s < 30; ++s) EXPECT_LE(capped.fuzzedInterval(100, "apple", kJan5 + s), 100);

    // A lower retention waits longer; the chosen retention is kept within 70-97 %.
    EXPECT_GT(Fsrs({.desiredRetention = 0.8}).interval(10), fsrs.interval(10));
    EXPECT_EQ(Fsrs({.desiredRetention = 0.5}).settings().desiredRetention, kMinDesiredRetention);
    EXPECT_EQ(Fsrs({.desiredRetention = 0.99}).settings().desiredRetention, kMaxDesiredRetention);
    // A NaN retention falls back to 0.9 rather than to a bound.
    EXPECT_EQ(Fsrs({.desiredRetention = std::nan("")}).settings().desiredRetention, 0.9);
}

TEST(Fsrs, FuzzIsSeededByTheWordAndTheTimeAndStaysInItsRange) {
    const Fsrs fsrs;
    struct Case {
        int interval, low, high;
    } cases[] = {{1, 1, 1},   {2, 2, 2},    {3, 2, 4},      {5, 4, 6},
                 {10, 8, 12}, {20, 17, 23}, {100, 93, 107}, {36500, 34673, 36500}};
    for (const Case& c : cases) {
        // Ranges widen with the interval: 3 gives 2 to 4 and 10 gives 8 to 12, while 1 and 2 get
        // no fuzz.
        EXPECT_EQ(fsrs.fuzzRange(c.interval), std::make_pair(c.low, c.high)) << c.interval;
        std::set<int> drawn;
        for (int i = 0; i < 400; ++i) {
            const std::string word = "word" + std::to_string(i);
            const int days = fsrs.fuzzedInterval(c.interval, word, kJan5 + i % 7);
            // The same word and second always draw the same day, so replays repeat exactly.
            EXPECT_EQ(days, fsrs.fuzzedInterval(c.interval, word, kJan5 + i % 7));
            EXPECT_GE(days, c.low);
            EXPECT_LE(days, c.high);
            drawn.insert(days);
        }
        // Every day of the range is drawn (the widest range has more days than draws).
        if (c.high - c.low < 20) {
            EXPECT_EQ(drawn.size(), static_cast<std::size_t>(c.high - c.low + 1)) << c.interval;
        }
    }
    // The same word a second later draws afresh.
    std::set<int> byTime;
    // Fifty consecutive seconds for one word must give more than five different days.
    for (int s = 0; s < 50; ++s) byTime.insert(fsrs.fuzzedInterval(100, "apple", kJan5 + s));
    EXPECT_GT(byTime.size(), 5u);

    // A replay with fuzz gives the same dates every time, within the range of the plain interval.
    std::vector<ReviewAnswer> log;
    for (int i = 0; i < 6; ++i)
        log.push_back({kJan5 + i * 9 * kDay, "apple", 3, AnswerKind::Review, 0});
    const WordMemory fuzzed = replayMemory(log, fsrs).at("apple");
    EXPECT_EQ(fuzzed.due, replayMemory(log, fsrs).at("apple").due);
    // The fuzzed final interval lies within the fuzz range of the plain interval that its
    // stability gives.
    const auto [low, high] = fsrs.fuzzRange(fsrs.interval(fuzzed.stability));
    EXPECT_GE(fuzzed.intervalDays, low);
    EXPECT_LE(fuzzed.intervalDays, high);
}

TEST(Fsrs, StagesReviewsAndLapses) {
    const Fsrs fsrs({.fuzz = false});
    struct Step {
        std::int64_t time;
        int rating;
        MemoryStage stage;
        int lapses;
    } steps[] = {
        {kJan5, 1, MemoryStage::Learning, 0},                  // missed in the quiz
        {kJan5 + 600, 3, MemoryStage::Learning, 0},            // right the same day: still learning
        {kJan5 + 2 * kDay, 3, MemoryStage::Review, 0},         // recalled on a later day
        {kJan5 + 9 * kDay, 1, MemoryStage::Learning, 1},       // forgotten: a lapse
        {kJan5 + 9 * kDay + 60, 1, MemoryStage::Learning, 1},  // again while learning: no lapse
        {kJan5 + 10 * kDay + 120, 2, MemoryStage::Review, 1},
        {kJan5 + 13 * kDay, 4, MemoryStage::Review, 1},
        {kJan5 + 40 * kDay, 4, MemoryStage::Review, 1},
        {kJan5 + 80 * kDay, 3, MemoryStage::Mastered, 1},  // 26 days
    };
    WordMemory m;
    // An empty memory is New.
    EXPECT_EQ(memoryStage(m), MemoryStage::New);
    int n = 0;
    for (const Step& s : steps) {
        m = fsrs.answer(m, "apple", s.rating, s.time);
        ++n;
        // reviews counts every answer, lapses counts only a failure out of the Review stage, and
        // lastRating follows the latest rating.
        EXPECT_EQ(memoryStage(m), s.stage) << n << " " << memoryStageName(memoryStage(m));
        EXPECT_EQ(m.lapses, s.lapses) << n;
        EXPECT_EQ(m.reviews, n);
        EXPECT_EQ(m.lastRating, s.rating);
    }
    // The final Mastered stage comes with a stability at or above kMasteredStability.
    EXPECT_GE(m.stability, kMasteredStability);
}

TEST(Fsrs, ReplayOrdersAnswersByTimeAndKeepsWordsApart) {
    const Fsrs fsrs;
    const std::vector<ReviewAnswer> inOrder = {
        {kJan5, "apple", 3, AnswerKind::Learn, 0},
        {kJan5 + 10, "pear", 1, AnswerKind::Learn, 0},
        {kJan5 + 3 * kDay, "apple", 2, AnswerKind::Review, 0},
        {kJan5 + 3 * kDay, "apple", 4, AnswerKind::Review, 0},
        {kJan5 + 4 * kDay, "pear", 3, AnswerKind::Relearn, 0},
    };
    // A clock set back wrote the last two answers first; answers of one second keep log order.
    const std::vector<ReviewAnswer> shuffled = {inOrder[4], inOrder[2], inOrder[0], inOrder[3],
                                                inOrder[1]};
    // Both orders must give the same memory per word, which needs sorting by time with ties kept
    // in log order.
    const MemoryMap a = replayMemory(inOrder, fsrs);
    const MemoryMap b = replayMemory(shuffled, fsrs);
    ASSERT_EQ(a.size(), 2u);
    for (const auto& [word, m] : a) {
        EXPECT_EQ(b.at(word).due, m.due) << word;
        EXPECT_DOUBLE_EQ(b.at(word).stability, m.stability) << word;
        EXPECT_EQ(b.at(word).reviews, m.reviews) << word;
    }
    // apple's two answers in the same second are applied rating 2 then 4, as logged, so its last
    // rating is 4.
    EXPECT_EQ(a.at("apple").reviews, 3);
    EXPECT_EQ(a.at("apple").lastRating, 4);
    EXPECT_EQ(a.at("pear").lastAnswer, kJan5 + 4 * kDay);
}

// Local days in a zone eight hours ahead of UTC, without a daylight-saving change.
class FsrsLocalDays : public ::testing::Test {
  protected:
    test::TimeZone m_zone{"CST-8"};
};

TEST_F(FsrsLocalDays, DueOnALocalDayAndMostForgottenFirst) {
    // Local 18:00, eight hours ahead of UTC, is the UTC moment kJan5.
    EXPECT_EQ(utcSecondsOf({2026, 1, 5, 18, 0, 0}), kJan5);
    const LocalTime back = localTimeAt(kJan5);
    EXPECT_EQ(std::make_tuple(back.year, back.month, back.day, back.hour),
              std::make_tuple(2026, 1, 5, 18));

    WordMemory late;  // due 23:30 local on the 7th
    late.reviews = 1;
    // Two days and five and a half hours after local 18:00 is 23:30 local.
    late.due = kJan5 + 2 * kDay + 5 * 3600 + 1800;
    WordMemory pastMidnight = late;  // due 00:30 local on the 8th
    pastMidnight.due += 3600;
    // isDueOn compares local days only. A word is due on its due day and any later day, whatever
    // the time, while an empty memory never is.
    EXPECT_FALSE(isDueOn(late, {2026, 1, 6}));
    EXPECT_TRUE(isDueOn(late, {2026, 1, 7}));
    EXPECT_TRUE(isDueOn(late, {2026, 1, 9, 23, 59, 59}));
    EXPECT_FALSE(isDueOn(pastMidnight, {2026, 1, 7, 23, 59, 59}));
    EXPECT_TRUE(isDueOn(pastMidnight, {2026, 1, 8}));
    EXPECT_FALSE(isDueOn(WordMemory{}, {2030, 1, 1}));

    const Fsrs fsrs({.fuzz = false});
    std::vector<ReviewAnswer> log;
    // "old" was learnt long ago, "fresh" two days ago, "strong" well; "new" is not due yet.
    log.push_back({kJan5 - 40 * kDay, "old", 3, AnswerKind::Learn, 0});
    log.push_back({kJan5 - 2 * kDay, "fresh", 3, AnswerKind::Learn, 0});
    log.push_back({kJan5 - 30 * kDay, "strong", 4, AnswerKind::Learn, 0});
    log.push_back({kJan5 - 22 * kDay, "strong", 4, AnswerKind::Review, 0});
    log.push_back({kJan5 - 3 * kDay, "tie-b", 3, AnswerKind::Learn, 0});
    log.push_back({kJan5 - 3 * kDay, "tie-a", 3, AnswerKind::Learn, 0});
    log.push_back({kJan5, "new", 3, AnswerKind::Learn, 0});
    // Learnt long ago, "old" has the lowest retrievability and comes first. "strong", with two
    // high ratings, and "new", learnt at kJan5, are not due in the evening.
    const MemoryMap memories = replayMemory(log, fsrs);
    const LocalTime evening{2026, 1, 5, 21, 0, 0};
    const std::vector<std::string> due = dueWordsByRetrievability(memories, evening, fsrs);
    // The two tie words have identical histories and come out in name order, not log order.
    EXPECT_EQ(due, (std::vector<std::string>{"old", "tie-a", "tie-b", "fresh"}));
    // A limit keeps only the first entries of the same ordering.
    EXPECT_EQ(dueWordsByRetrievability(memories, evening, fsrs, 2),
              (std::vector<std::string>{"old", "tie-a"}));
    // Whether a word is listed agrees with isDueOn for every word.
    for (const auto& [word, m] : memories) {
        const bool listed = std::find(due.begin(), due.end(), word) != due.end();
        EXPECT_EQ(listed, isDueOn(m, evening)) << word;
    }
}

}  // namespace
}  // namespace wf
