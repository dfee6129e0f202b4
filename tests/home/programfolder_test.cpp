// Where an installed program keeps a user's data, as opposed to a portable copy or a build.
#include "home/programfolder.h"

#include <unistd.h>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary root for fake install layouts. TearDown first gives the owner
// full rights on "locked" again, because remove_all cannot delete inside a folder without write
// permission. Both calls take an error_code, so a test that never made "locked" does not throw
// here.
class InstalledProgram : public ::testing::Test {
  protected:
    void SetUp() override { m_root = test::makeTempDir("wordfern-layout-"); }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(m_root / "locked", fs::perms::owner_all, ec);
        fs::remove_all(m_root, ec);
    }
    fs::path m_root;
};

TEST_F(InstalledProgram, OnlyTheInstalledLayoutOrAFolderNobodyMayWriteIsASystemFolder) {
    struct Layout {
        const char* what;
        const char* executableFolder;
        const char* otherFolder;  // made beside it
        bool installed;
    };
    // Only the two layouts count as installed: an executable in a bin folder whose parent holds
    // share/wordfern/data. A bin folder with other share content, shipped data inside bin itself,
    // or a folder not named bin are not installed.
    const Layout layouts[] = {
        {"installed", "usr/bin", "usr/share/wordfern/data", true},
        {"installed into a user prefix", "home/.local/bin", "home/.local/share/wordfern/data",
         true},
        {"portable copy", "portable", "portable/data", false},
        {"development build", "build/app", "build/speech", false},
        {"a bin folder without the shipped data", "opt/bin", "opt/share/other", false},
        {"shipped data beside, not in share", "odd/bin", "odd/bin/share/wordfern/data", false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        fs::create_directories(m_root / layout.executableFolder);
        fs::create_directories(m_root / layout.otherFolder);
        const fs::path exe = m_root / layout.executableFolder;
        EXPECT_EQ(isInstalledProgram(exe), layout.installed);
        // Appending an empty path adds a trailing separator, e.g. usr/bin/, which must give the
        // same answer.
        EXPECT_EQ(isInstalledProgram(exe / ""), layout.installed);  // as a folder name ends
        // With neither --home nor the environment value, an installed program uses the user folder
        // and any other layout uses its executable folder itself.
        const fs::path expected = layout.installed ? m_root / "user" : exe;
        EXPECT_EQ(resolveProgramFolder(std::nullopt, nullptr, exe, m_root / "user"), expected);
        // --home and WORDFERN_HOME still win.
        EXPECT_EQ(resolveProgramFolder(std::string(m_root / "h"), nullptr, exe, m_root / "user"),
                  m_root / "h");
        EXPECT_EQ(resolveProgramFolder(std::nullopt, (m_root / "e").c_str(), exe, m_root / "user"),
                  m_root / "e");
    }
    // Installed, and no user folder known: no program folder rather than the system folder.
    EXPECT_EQ(resolveProgramFolder(std::nullopt, nullptr, m_root / "usr/bin", {}), fs::path());
}

TEST_F(InstalledProgram, AFolderTheUserMayNotWriteIsNotAProgramFolder) {
    // Permission bits do not block root's writes, so the locked folder would not look read-only.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every folder";
    const fs::path locked = m_root / "locked";
    fs::create_directories(locked / "data");
    // The data subfolder is made before locking, since nothing can be created afterwards. Owner
    // read and execute alone leave the folder listable but not writable, which by itself makes it
    // count as installed.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(isInstalledProgram(locked));
    EXPECT_EQ(resolveProgramFolder(std::nullopt, nullptr, locked, m_root / "user"),
              m_root / "user");
}

// An absolute XDG_DATA_HOME is used with or without a trailing slash. An empty or relative one
// falls back to HOME/.local/share. With HOME unset or empty the result is an empty path.
TEST(UserProgramFolder, FollowsTheXdgDataHomeRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "/home/li", "/home/li/.local/share/wordfern"},
        {"", "/home/li/", "/home/li/.local/share/wordfern"},
        {"/data/li", "/home/li", "/data/li/wordfern"},
        {"/data/li/", "/home/li", "/data/li/wordfern"},
        {"relative/data", "/home/li", "/home/li/.local/share/wordfern"},  // ignored, as XDG says
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // Null inputs are shown as "(unset)" because a std::string cannot be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(userProgramFolder(c.xdgDataHome, c.home), fs::path(c.expected));
    }
}

using StoredPaths = test::TempHome;

// Word files store recordings by absolute path; a program folder that was moved still finds them.
TEST_F(StoredPaths, AMovedProgramFolderFindsItsSchoolFiles) {
    const fs::path recording = home() / "school" / "L" / "unit1" / "a.mp3";
    test::writeBytes(recording, "ID3");
    const fs::path outside = home() / "elsewhere.mp3";
    test::writeBytes(outside, "ID3");
    // A path is rebased onto home()/school when the part after its last school folder names a file
    // that exists there, with slashes or backslashes. A missing file, a part that climbs out with
    // "..", a path without a school folder or an empty string comes back unchanged.
    const struct {
        std::string stored;
        fs::path expected;
    } cases[] = {
        {recording.string(), recording},
        {outside.string(), outside},
        {"/media/usb/wordfern/school/L/unit1/a.mp3", recording},
        {R"(D:\Wordfern\school\L\unit1\a.mp3)", recording},
        {"/old/school/L/unit1/missing.mp3", "/old/school/L/unit1/missing.mp3"},
        {"/old/school/../school/L/unit1/a.mp3", recording},  // only what follows counts
        {"/old/school/L/../../../etc/passwd", "/old/school/L/../../../etc/passwd"},
        {"/old/data/a.mp3", "/old/data/a.mp3"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(storedFilePath(c.stored), c.expected) << c.stored;
}

TEST(ProgramFolderLayout, NoFolderSetIsAnErrorNotTheCurrentFolder) {
    // The program folder is process-wide state, so it is saved here and put back at the end for
    // other tests.
    const fs::path before = hasProgramFolder() ? programFolder() : fs::path();
    // An empty path means no folder is set, and the accessors throw NoProgramFolder instead of
    // falling back to the current directory.
    setProgramFolder({});
    EXPECT_THROW(programFolder(), NoProgramFolder);
    EXPECT_THROW(schoolFolder(), NoProgramFolder);
    // Every derived path hangs off the set folder: "/p" gives /p/school, /p/data/graded.dat and
    // /p/temp.
    setProgramFolder("/p");
    EXPECT_EQ(schoolFolder(), "/p/school");
    EXPECT_EQ(dataFile("graded.dat"), "/p/data/graded.dat");
    EXPECT_EQ(tempFolder(), "/p/temp");
    EXPECT_EQ(settingsFile("/p"), "/p/sc.ini");
    setProgramFolder(before);
}

}  // namespace
}  // namespace wf
