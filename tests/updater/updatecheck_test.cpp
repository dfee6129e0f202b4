/*
 * Tests the updater's rule functions directly. These include command-line parsing and version
 * reading and comparison. They also cover extracting the announcement and download link from the
 * forum thread's HTML, and accepting addresses and program names. The last test runs small shell
 * scripts through runVersionQuery. Each check is a pure function of its input except that last
 * test, whose fixture provides a temporary folder.
 */
#include "updater/updatecheck.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"
#include "updater/updatedownload.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

TEST(UpdaterArguments, FollowTheCommandLineRules) {
    // No arguments or a single argument means quitting at once.
    EXPECT_TRUE(parseUpdaterArguments({}).quitAtOnce);
    EXPECT_TRUE(parseUpdaterArguments({"updated"}).quitAtOnce);
    UpdaterArguments checked = parseUpdaterArguments({"wordfern", "updated"});
    EXPECT_FALSE(checked.quitAtOnce);
    EXPECT_EQ(checked.programName, "wordfern");
    EXPECT_EQ(checked.mode, UpdaterMode::Updated);
    EXPECT_EQ(parseUpdaterArguments({"wordfern", "update"}).mode, UpdaterMode::Update);
    // The mode is the last argument, the program the one before it.
    UpdaterArguments extra = parseUpdaterArguments({"x", "wordfern", "update"});
    EXPECT_EQ(extra.programName, "wordfern");
    EXPECT_EQ(extra.mode, UpdaterMode::Update);
    // Mode names must match exactly, lower case; anything else gives None.
    EXPECT_EQ(parseUpdaterArguments({"wordfern", "UPDATE"}).mode, UpdaterMode::None);
    EXPECT_EQ(parseUpdaterArguments({"wordfern", "show"}).mode, UpdaterMode::None);
}

TEST(VersionRules, FollowTheAnnouncementReading) {
    // When either side has fewer than three parts, versions are compared as decimal numbers read
    // from their first two parts, with a small tolerance. When both have three or more parts, each
    // part is compared as a whole number, so 0.1.10 beats 0.1.9 and a trailing .0 changes nothing.
    struct Case {
        const char* announced;
        const char* installed;
        bool offered;
    } cases[] = {
        {"2.7", "2.6", true},
        {"2.10", "2.6", false},     // 2.10 reads as 2.1
        {"2.6.1", "2.6", false},    // installed 2.6.0.0 becomes 2.6; 2.6.1 reads as 2.6
        {"2.7.1", "2.6", true},
        {"2.6", "2.6", false},
        {"3", "2.9", true},
        {"2.5", "2.6", false},
        {"2.6", "", true},          // an unreadable program reads as 0
        {"", "", false},            // nothing announced, nothing offered
        {"2.60000001", "2.6", false},  // within the tolerance
        // Both with three or more parts: every part counts, so patch releases are offered.
        {"0.1.2", "0.1.1", true},
        {"0.1.10", "0.1.9", true},
        {"0.1.1", "0.1.1", false},
        {"0.1.1.0", "0.1.1", false},
        {"0.1.0", "0.1.1", false},
        {"0.2.0", "0.1.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNewerVersion(c.announced, c.installed), c.offered)
            << c.announced << " against " << c.installed;
    }
    // versionNumber reads leading digits, one dot and the digits after it: "2.7.1" gives 2.7 and
    // "2." gives 2. A leading letter, as in "v2", gives 0.
    EXPECT_DOUBLE_EQ(versionNumber("2.7.1"), 2.7);
    EXPECT_DOUBLE_EQ(versionNumber("12"), 12);
    EXPECT_DOUBLE_EQ(versionNumber("2."), 2);
    EXPECT_DOUBLE_EQ(versionNumber("v2"), 0);
}

TEST(VersionRules, InstalledVersionComesFromTheVersionLine) {
    EXPECT_EQ(installedVersionText("wordfern 2.6.0.0\n"), "2.6");
    EXPECT_EQ(installedVersionText("wordfern 0.1.0\n"), "0.1.0");
    EXPECT_EQ(installedVersionText("wordfern 2.6.1.3"), "2.6");
    EXPECT_EQ(installedVersionText("wordfern 2.6.1.3.4"), "2.6.1.3.4");
    EXPECT_EQ(installedVersionText(""), "");
    EXPECT_EQ(installedVersionText("usage: nothing"), "");
}

TEST(Announcement, IsTheFirstFloorPostAndItsFirstVersion) {
    // The first-floor post is found even after a second-floor one. Only the first first-floor post
    // counts, so its 2.7 is the version and the later 8.0 is ignored.
    const std::string page =
        "<div>2楼 Kestrel 9.9 本帖</div><div>1楼 Kestrel <b>Wordfern 2.7 发布</b><br>"
        "修正了 3 个问题 本帖最后由 Kestrel 编辑</div>"
        "<div>1楼 Kestrel 8.0 本帖</div>";
    const std::string text = announcementText(page);
    EXPECT_NE(text.find("Wordfern 2.7 发布"), std::string::npos);
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_EQ(announcedVersionText(text), "2.7");
    EXPECT_EQ(announcedVersionText("版本 2.6.1.5 更新"), "2.6.1");
    EXPECT_EQ(announcementText("<p>nothing here</p>"), "");
    EXPECT_EQ(announcedVersionText(""), "");
}

TEST(Announcement, TheDownloadLinkIsTheLastOfTheMakersFirstPost) {
    const std::string post = "<div>1楼 Kestrel Wordfern 2.7 发布 本帖最后由 Kestrel 编辑";
    const std::string maker1 = "<p><a href=\"https://a.example/1.rar\">old</a></p>";
    const std::string maker2 = "<p><a href=\"https://a.example/2.rar\">new</a></p>";
    const std::string reply =
        "<div>2楼 visitor 更好的版本</div><p><a href=\"https://evil.example/x.rar\">x</a></p>";
    struct Case {
        const char* name;
        std::string page;
        const char* link;
    } cases[] = {
        {"two links in the post", post + maker1 + maker2 + "</div>", "https://a.example/2.rar"},
        {"a reply's link after the post's", post + maker1 + "</div>" + reply,
         "https://a.example/1.rar"},
        {"only a reply has one", post + "</div>" + reply, ""},
        {"a link before the post", maker2 + post + "</div>", ""},
        {"the marker's case", "<div>1楼 KESTREL 2.7 本帖" + maker1, "https://a.example/1.rar"},
        {"no first-floor post", maker1 + maker2, ""},
        {"not the link form", post + "<a href=\"https://a.example/1.rar\">", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(downloadLink(c.page), c.link) << c.name;
}

TEST(Announcement, TheForumAndTheDownloadsNeedASecureAddress) {
    EXPECT_TRUE(isAcceptedUpdateAddress("https://files.example/english.rar"));
    EXPECT_TRUE(isAcceptedUpdateAddress("HTTPS://files.example/english.rar"));
    EXPECT_TRUE(isAcceptedUpdateAddress("http://127.0.0.1:8080/english.rar"));
    EXPECT_TRUE(isAcceptedUpdateAddress("http://localhost/english.rar"));
    EXPECT_FALSE(isAcceptedUpdateAddress("http://files.example/english.rar"));
    EXPECT_FALSE(isAcceptedUpdateAddress("http://127.0.0.1.evil.example/english.rar"));
    EXPECT_FALSE(isAcceptedUpdateAddress("ftp://files.example/english.rar"));
    EXPECT_FALSE(isAcceptedUpdateAddress("file:///etc/passwd"));
    EXPECT_FALSE(isAcceptedUpdateAddress("javascript:alert(1)"));
    EXPECT_FALSE(isAcceptedUpdateAddress(""));
}

TEST(NamedProgram, IsAPlainFileNameInTheFolder) {
    // Only a plain file name is joined to the folder. A parent reference, an absolute path, ".."
    // or an empty name gives an empty path.
    EXPECT_EQ(namedProgramFile("/opt/wf", "wordfern"), fs::path("/opt/wf/wordfern"));
    EXPECT_TRUE(namedProgramFile("/opt/wf", "../wordfern").empty());
    EXPECT_TRUE(namedProgramFile("/opt/wf", "/usr/bin/wordfern").empty());
    EXPECT_TRUE(namedProgramFile("/opt/wf", "..").empty());
    EXPECT_TRUE(namedProgramFile("/opt/wf", "").empty());
}

class VersionQuery : public test::TempHome {};

TEST_F(VersionQuery, RunsTheProgramAndGivesUpOnOnesThatDoNotAnswer) {
    const fs::path good = home() / "wordfern";
    test::writeBytes(good, "#!/bin/sh\necho \"wordfern 2.6.0.0 $1\"\n");
    fs::permissions(good, fs::perms::owner_all);
    // The script echoes its first argument, which shows the program is run with --version and its
    // standard output is returned.
    EXPECT_EQ(runVersionQuery(good), "wordfern 2.6.0.0 --version\n");

    const fs::path silent = home() / "hangs";
    test::writeBytes(silent, "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(silent, fs::perms::owner_all);
    // A program that outlives the 200 ms limit gives an empty string, as does a file without
    // execute permission, a missing path and a directory.
    EXPECT_EQ(runVersionQuery(silent, 200), "");

    const fs::path plain = home() / "notes";
    test::writeBytes(plain, "wordfern 9.9");
    EXPECT_EQ(runVersionQuery(plain), "");
    EXPECT_EQ(runVersionQuery(home() / "missing"), "");
    EXPECT_EQ(runVersionQuery(home()), "");
}

}  // namespace
}  // namespace wf
