/*
 * Tests the settings functions in a temporary home: default reads and empty names, and how grade,
 * study and words text turn into ListProgress numbers. It also checks which keys saving touches,
 * that a write failure is reported only once, section listing, and the order in which the program
 * folder is resolved.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/programfolder.h"
#include "platform/codec.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Settings = test::TempHome;

// An empty section or key returns an empty string, not the given default.
TEST_F(Settings, DefaultsAndEmptyNames) {
    EXPECT_EQ(settingsPath(), home() / "sc.ini");
    EXPECT_EQ(readSetting("settings", "s_time", "0"), "0");
    EXPECT_EQ(readSetting("", "s_time", "0"), "");
    EXPECT_EQ(readSetting("settings", "", "0"), "");
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "reading never creates the file";
    // An unknown user gets an empty class, unit, position, phase and counter of 1, and 20 daily
    // words.
    EXPECT_EQ(loadListProgress("nobody"), (ListProgress{"", 1, 1, 1, 1, 20}));
}

// Each case removes the file first so values cannot leak between cases. For example,
// "99999999999.-99999999999" clamps to the int limits, and a grade with one part such as "3" gives
// 1.1.
TEST_F(Settings, ProgressValuesConvertLikeTheProgramExpects) {
    struct Case {
        const char* grade;
        const char* study;
        const char* words;
        ListProgress expected;
    } cases[] = {
        {"3.12", "2.5", "30", {"L", 3, 12, 2, 5, 30}},
        {"3", "", "", {"L", 1, 1, 1, 1, 0}},  // one part gives 1.1; empty words gives 0
        {"3.12.5", " +2.-4", "x", {"L", 3, 12, 2, -4, 0}},
        {"ab.cd", "1.", "  7 apples", {"L", 0, 0, 1, 1, 7}},  // "1." is one part
        {"3.", "2.4.", "1", {"L", 1, 1, 2, 4, 1}},            // only the final empty part goes
        {".5", "2..", "1", {"L", 0, 5, 2, 0, 1}},
        {"99999999999.-99999999999", "0.1", "-3", {"L", 2147483647, -2147483647 - 1, 0, 1, -3}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(settingsPath());
        writeSetting("u", "class", "L");
        writeSetting("u", "grade", c.grade);
        writeSetting("u", "study", c.study);
        writeSetting("u", "words", c.words);
        EXPECT_EQ(loadListProgress("u"), c.expected) << c.grade << " " << c.study << " " << c.words;
    }
}

TEST_F(Settings, SavingWritesOnlyGradeAndStudy) {
    writeSetting("小明", "class", "四级词汇");
    writeSetting("小明", "words", "15");
    ListProgress p = loadListProgress("小明");
    p.unit = 2;
    p.position = 7;
    p.phase = 3;
    p.counter = 4;
    p.className = "changed";
    p.dailyWords = 99;
    // Only grade and study are written, as unit.position and phase.counter, here 2.7 and 3.4. The
    // class and words already in the file stay as they were.
    ASSERT_TRUE(saveListProgress("小明", p));
    EXPECT_EQ(test::readBytes(settingsPath()),
              encodeGb18030("[小明]\r\nclass=四级词汇\r\nwords=15\r\ngrade=2.7\r\nstudy=3.4\r\n"));
}

// After a failure, further failures add no message until a write succeeds again; the next failure
// then adds a second message.
TEST_F(Settings, AFailedWriteIsReportedOnceUntilWritesWorkAgain) {
    RecordingNotifier notifier;
    setSettingsFailureNotifier(&notifier);
    ASSERT_TRUE(writeSetting("u", "grade", "1.1"));
    // A read-only file makes the write fail, and the old value stays readable.
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(writeSetting("u", "grade", "2.1"));
    EXPECT_FALSE(deleteSection("u"));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, kSettingsNotSavedMessage);
    EXPECT_EQ(notifier.messages()[0].icon, Icon::Error);
    EXPECT_EQ(readSetting("u", "grade", ""), "1.1");

    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(writeSetting("u", "grade", "2.1"));
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(writeSetting("u", "grade", "3.1"));
    EXPECT_EQ(notifier.messages().size(), 2u);
    setSettingsFailureNotifier(nullptr);
}

TEST_F(Settings, SectionsAndUsers) {
    writeSetting("settings", "default", "settings");
    writeSetting("settings", "class", "list");  // a user named "settings" shares the section
    writeSetting("a", "grade", "1.1");
    EXPECT_EQ(sectionNames(), (std::vector<std::string>{"settings", "a"}));
    EXPECT_EQ(defaultUser(), "settings");
    EXPECT_EQ(loadListProgress("settings").className, "list");
    deleteSetting("settings", "default");
    EXPECT_EQ(defaultUser(), "");
    deleteSection("a");
    EXPECT_EQ(sectionNames(), (std::vector<std::string>{"settings"}));
}

// Order: an explicit folder, then the environment value normalized, then the executable folder
// when the environment value is empty or null. The executable folder is returned as given,
// trailing slash included.
TEST(ProgramFolder, ResolutionOrder) {
    EXPECT_EQ(resolveProgramFolder(std::string("/tmp/h"), "/env", "/exe", "/user"), "/tmp/h");
    EXPECT_EQ(resolveProgramFolder(std::nullopt, "/env/x/../y", "/exe", "/user"), "/env/y");
    EXPECT_EQ(resolveProgramFolder(std::nullopt, "", "/exe", "/user"), "/exe");
    EXPECT_EQ(resolveProgramFolder(std::nullopt, nullptr, "/exe/", "/user"), "/exe/");
}

}  // namespace
}  // namespace wf
