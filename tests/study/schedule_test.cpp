/*
 * Checks the per-learner schedule settings and the list of words due under the memory model, in a
 * temporary home. scheduleMode and desiredRetention read the learner's section of the settings.
 * setDesiredRetention clamps the value and stores it with two decimals. fsrsDueWords reads the
 * learner's review log and returns due words, most forgotten first.
 */
#include "study/schedule.h"

#include <gtest/gtest.h>

#include "home/settings.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Schedule = test::TempHome;

TEST_F(Schedule, ModeAndRetentionPerLearner) {
    writeSetting("小明", "class", "四级词汇");
    EXPECT_EQ(scheduleMode("小明"), ScheduleMode::Classic) << "registered before the choice";
    // A learner with no stored choice gets classic scheduling and retention 0.9.
    EXPECT_DOUBLE_EQ(desiredRetention("小明"), 0.9);
    ASSERT_TRUE(setScheduleMode("小明", ScheduleMode::Fsrs));
    EXPECT_EQ(readSetting("小明", "schedule", ""), "fsrs");
    EXPECT_EQ(scheduleMode("小明"), ScheduleMode::Fsrs);
    EXPECT_EQ(scheduleMode("小红"), ScheduleMode::Classic);

    struct Case {
        double set;
        const char* stored;
    } cases[] = {{0.85, "0.85"}, {0.5, "0.70"}, {0.99, "0.97"}, {0.9, "0.90"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(setDesiredRetention("小明", c.set));
        EXPECT_EQ(readSetting("小明", "retention", ""), c.stored);
        EXPECT_DOUBLE_EQ(desiredRetention("小明"), std::stod(c.stored));
    }
    // Reading applies the same bounds. Text that is not a number, or is empty, gives 0.9, and a
    // stored 0.99 reads as 0.97; fsrsFor builds its scheduler with that same value.
    for (auto [text, read] : {std::pair{"abc", 0.9}, {"", 0.9}, {"0.99", 0.97}, {"0.8", 0.8}}) {
        writeSetting("小明", "retention", text);
        EXPECT_DOUBLE_EQ(desiredRetention("小明"), read) << text;
        EXPECT_DOUBLE_EQ(fsrsFor("小明").settings().desiredRetention, read) << text;
    }
}

TEST_F(Schedule, WordsDueTodayMostForgottenFirst) {
    writeSetting("小明", "class", "四级词汇");
    const std::filesystem::path log = home() / "school" / "四级词汇" / "unit" / "小明-reviews.tsv";
    const std::int64_t now = utcSecondsOf({2026, 3, 1, 20, 0, 0});
    std::string bytes = std::string(kReviewLogHeader) + "\n";
    // A word learnt d days ago with one "Good" (due after two days) has been forgotten the more
    // the longer ago; one answered today is not due.
    for (int d : {3, 30, 0, 10, 2, 1}) {
        bytes +=
            *reviewLogLine({now - d * 86400, "w" + std::to_string(d), 3, AnswerKind::Learn, 1000});
    }
    test::writeBytes(log, bytes);
    ManualClock clock({2026, 3, 1, 20, 0, 0});
    RecordingNotifier notifier;
    EXPECT_EQ(fsrsDueWords("小明", clock, notifier),
              (std::vector<std::string>{"w30", "w10", "w3", "w2"}));
    // The last argument caps the list, keeping the first three.
    EXPECT_EQ(fsrsDueWords("小明", clock, notifier, 3),
              (std::vector<std::string>{"w30", "w10", "w3"}));
    EXPECT_TRUE(notifier.messages().empty());

    // An unreadable log leaves nothing due, is kept aside and is told.
    test::writeBytes(log, "garbage\n");
    EXPECT_TRUE(fsrsDueWords("小明", clock, notifier).empty());
    EXPECT_EQ(notifier.messages().size(), 1u);
    // The unreadable log is moved away from its path and reported once, and a learner with no log
    // gets an empty list.
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(fsrsDueWords("无名", clock, notifier).empty());
}

}  // namespace
}  // namespace wf
