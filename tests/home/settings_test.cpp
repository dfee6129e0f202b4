/*
 * Checks the settings store kept as sc.ini in the test's temporary program folder. Reads fall back
 * to a default without creating the file, and a failing write is reported once until a write
 * succeeds again. Sections can be listed and deleted. The program folder is chosen from --home,
 * then the environment, then the executable folder.
 */
#include "home/settings.h"

#include <gtest/gtest.h>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Settings = test::TempHome;

TEST_F(Settings, DefaultsAndEmptyNames) {
    EXPECT_EQ(settingsPath(), home() / "sc.ini");
    EXPECT_EQ(readSetting("settings", "s_time", "0"), "0");
    // An empty section or key gives "" rather than the default.
    EXPECT_EQ(readSetting("", "s_time", "0"), "");
    EXPECT_EQ(readSetting("settings", "", "0"), "");
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "reading never creates the file";
}

TEST_F(Settings, AFailedWriteIsReportedOnceUntilWritesWorkAgain) {
    RecordingNotifier notifier;
    setSettingsFailureNotifier(&notifier);
    ASSERT_TRUE(writeSetting("u", "grade", "1.1"));
    // With the file owner-read only, writes and deletes fail; both failures together produce one
    // notice, and the earlier value stays readable.
    std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(writeSetting("u", "grade", "2.1"));
    EXPECT_FALSE(deleteSection("u"));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, kSettingsNotSavedMessage);
    EXPECT_EQ(notifier.messages()[0].icon, Icon::Error);
    EXPECT_EQ(readSetting("u", "grade", ""), "1.1");

    // A successful write re-arms the notice, so the next failure is reported again, making two.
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
    EXPECT_EQ(readSetting("settings", "class", ""), "list");
    deleteSetting("settings", "default");
    EXPECT_EQ(defaultUser(), "");
    deleteSection("a");
    EXPECT_EQ(sectionNames(), (std::vector<std::string>{"settings"}));
}

TEST(ProgramFolder, ResolutionOrder) {
    EXPECT_EQ(resolveProgramFolder(std::string("/tmp/h"), "/env", "/exe", "/user"), "/tmp/h");
    // The environment value is normalised, e.g. /env/x/../y to /env/y. An empty one is ignored,
    // and the executable folder is returned unchanged with its trailing slash kept.
    EXPECT_EQ(resolveProgramFolder(std::nullopt, "/env/x/../y", "/exe", "/user"), "/env/y");
    EXPECT_EQ(resolveProgramFolder(std::nullopt, "", "/exe", "/user"), "/exe");
    EXPECT_EQ(resolveProgramFolder(std::nullopt, nullptr, "/exe/", "/user"), "/exe/");
}

}  // namespace
}  // namespace wf
