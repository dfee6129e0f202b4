/*
 * Tests how a user's list progress is read from and written to the settings file. grade holds unit
 * and position, and study holds phase and counter, each as two dot-separated numbers; words holds
 * the daily word count. Loading tolerates malformed values, and saving rewrites only grade and
 * study.
 */
#include "study/progress.h"

#include <gtest/gtest.h>

#include "home/settings.h"
#include "platform/codec.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Progress = test::TempHome;

TEST_F(Progress, MissingSectionGivesTheDefaults) {
    // A missing section gives an empty class, unit 1, position 1, the Learn phase, counter 1 and
    // 20 words a day.
    EXPECT_EQ(loadListProgress("nobody"), (ListProgress{"", 1, 1, Phase::Learn, 1, 20}));
}

TEST_F(Progress, ProgressValuesConvertLikeTheProgramExpects) {
    // Each number is read as a leading integer, with leading blanks and a sign allowed. It is 0
    // when no digits lead and is clamped to the int range. A value of one part gives 1.1, a middle
    // or first empty part counts as 0, and parts after the second are ignored.
    struct Case {
        const char* grade;
        const char* study;
        const char* words;
        ListProgress expected;
    } cases[] = {
        {"3.12", "2.5", "30", {"L", 3, 12, Phase{2}, 5, 30}},
        {"3", "", "", {"L", 1, 1, Phase{1}, 1, 0}},  // one part gives 1.1; empty words gives 0
        {"3.12.5", " +2.-4", "x", {"L", 3, 12, Phase{2}, -4, 0}},
        {"ab.cd", "1.", "  7 apples", {"L", 0, 0, Phase{1}, 1, 7}},  // "1." is one part
        {"3.", "2.4.", "1", {"L", 1, 1, Phase{2}, 4, 1}},            // only the final empty part goes
        {".5", "2..", "1", {"L", 0, 5, Phase{2}, 0, 1}},
        {"99999999999.-99999999999", "0.1", "-3", {"L", 2147483647, -2147483647 - 1, Phase{0}, 1, -3}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh settings file, so keys from earlier cases cannot leak in.
        std::filesystem::remove(settingsPath());
        writeSetting("u", "class", "L");
        writeSetting("u", "grade", c.grade);
        writeSetting("u", "study", c.study);
        writeSetting("u", "words", c.words);
        EXPECT_EQ(loadListProgress("u"), c.expected) << c.grade << " " << c.study << " " << c.words;
    }
}

TEST_F(Progress, SavingWritesOnlyGradeAndStudy) {
    writeSetting("小明", "class", "四级词汇");
    writeSetting("小明", "words", "15");
    ListProgress p = loadListProgress("小明");
    p.unit = 2;
    p.position = 7;
    p.phase = Phase::Dictation;
    p.counter = 4;
    p.className = "changed";
    p.dailyWords = 99;
    // Only grade and study change. class and words keep their stored values although p changed
    // them, and the new keys follow the old ones in the section.
    ASSERT_TRUE(saveListProgress("小明", p));
    // The file is GB18030 with CR LF lines, and Phase::Dictation is written as 3.
    EXPECT_EQ(test::readBytes(settingsPath()),
              encodeGb18030("[小明]\r\nclass=四级词汇\r\nwords=15\r\ngrade=2.7\r\nstudy=3.4\r\n"));
}

}  // namespace
}  // namespace wf
