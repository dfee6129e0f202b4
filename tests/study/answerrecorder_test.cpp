/*
 * Checks how each test moment maps to a rating, and how AnswerRecorder writes timed answers to a
 * review log file that is then read back and compared. The clock is a ManualClock, so the time and
 * duration of each answer come out exactly. Each question's duration runs from questionShown to
 * the answer. The kind of each answer (learn, manual, relearn or review) depends on which call
 * recorded it and on the word's last logged rating.
 */
#include "study/answerrecorder.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

// Writing wrong always gives 1 in a review; listening wrong with writing right gives 2; with no
// listening part, only the writing decides.
TEST(Grades, EachTestMomentGivesItsRating) {
    struct Case {
        const char* moment;
        int rating;
        int expected;
    } cases[] = {
        {"quiz: right at the first tick", quizRating(true), 3},
        {"quiz: right after a wrong tick", quizRating(false), 1},
        {"dictation: no hint", dictationRating(DictationOutcome::Right), 3},
        {"dictation: after a hint", dictationRating(DictationOutcome::RightAfterHint), 2},
        {"dictation: given up", dictationRating(DictationOutcome::GaveUp), 1},
        {"review: both right", reviewRating(true, true), 3},
        {"review: listening wrong, writing right", reviewRating(false, true), 2},
        {"review: listening right, writing wrong", reviewRating(true, false), 1},
        {"review: both wrong", reviewRating(false, false), 1},
        {"review: written only, right", reviewRating(std::nullopt, true), 3},
        {"review: written only, wrong", reviewRating(std::nullopt, false), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rating, c.expected) << c.moment;
}

class Recorder : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = test::makeTempDir("wordfern-recorder-"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::vector<ReviewAnswer> logged() const {
        return parseReviewLog(test::readBytes(m_dir / "u-reviews.tsv")).answers;
    }
    std::filesystem::path m_dir;
    // Durations are whole clock ticks, so each expected answer carries exactly the ticks advanced
    // since questionShown.
    ManualClock m_clock{{2026, 1, 5, 18, 0, 0}};
    RecordingNotifier m_notifier;
};

TEST_F(Recorder, TimesEachAnswerAndTellsARelearnFromAReview) {
    const std::int64_t t0 = utcSecondsOf({2026, 1, 5, 18, 0, 0});
    {
        // Scoped so the first recorder is gone before the second opens the same file.
        AnswerRecorder day1(m_dir / "u-reviews.tsv", m_clock, m_notifier);
        day1.questionShown();
        m_clock.advanceTicks(4000);
        ASSERT_TRUE(day1.learnt("apple", quizRating(true)));
        day1.questionShown();
        m_clock.advanceTicks(12500);
        ASSERT_TRUE(day1.learnt("pear", dictationRating(DictationOutcome::GaveUp)));
        // No new questionShown, so the manual answer takes the same 12500 ticks as the answer
        // before it.
        ASSERT_TRUE(day1.manual("pear", kRatingAgain));
    }
    m_clock.set({2026, 1, 6, 9, 30, 0});
    // Every answer today shares the one questionShown, so all carry 800 ticks and the time t1.
    AnswerRecorder day2(m_dir / "u-reviews.tsv", m_clock, m_notifier);
    day2.questionShown();
    m_clock.advanceTicks(800);
    // Pear's last rating is 1 (the manual Again), so this review is logged as Relearn; the next
    // one too, since this one rated 1; the third follows a 3 and is a Review.
    ASSERT_TRUE(day2.reviewed("pear", reviewRating(true, false)));  // forgotten last: relearn
    ASSERT_TRUE(day2.reviewed("pear", reviewRating(true, true)));   // its last rating is 1 now
    ASSERT_TRUE(day2.reviewed("pear", reviewRating(true, true)));
    ASSERT_TRUE(day2.reviewed("apple", reviewRating(false, true)));
    ASSERT_TRUE(day2.reviewed("plum", reviewRating(std::nullopt, true)));  // never met

    const std::int64_t t1 = utcSecondsOf({2026, 1, 6, 9, 30, 0});
    const std::vector<ReviewAnswer> expected = {
        {t0, "apple", 3, AnswerKind::Learn, 4000},  {t0, "pear", 1, AnswerKind::Learn, 12500},
        {t0, "pear", 1, AnswerKind::Manual, 12500}, {t1, "pear", 1, AnswerKind::Relearn, 800},
        {t1, "pear", 3, AnswerKind::Relearn, 800},  {t1, "pear", 3, AnswerKind::Review, 800},
        {t1, "apple", 2, AnswerKind::Review, 800},  {t1, "plum", 3, AnswerKind::Review, 800},
    };
    EXPECT_EQ(logged(), expected);
    // No messages, so no write or read of the log failed.
    EXPECT_TRUE(m_notifier.messages().empty());
}

}  // namespace
}  // namespace wf
