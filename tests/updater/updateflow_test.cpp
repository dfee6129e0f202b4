#include "updater/updateflow.h"

#include <gtest/gtest.h>

#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::Reply;
using test::TestEntry;
using test::writeBytes;

class UpdateFlow : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        fs::create_directories(home() / "data");
        test::writeGb(home() / "data" / "services.ini",
                      "[forum]\r\naddress=" + server.url("/thread") + "\r\n");
        writeBytes(home() / "sc.ini", "[settings]\r\nuser=li\r\n");
        fs::create_directories(home() / "school" / "li");
        writeBytes(home() / "school" / "li" / "words.xml", "progress");
        writeBytes(home() / "wordfern", "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        fs::permissions(home() / "wordfern", fs::perms::owner_all);
    }
    std::string forumPage(const std::string& version, const std::vector<std::string>& links) {
        std::string page = "<html><div>1楼 Kestrel <b>Wordfern " + version +
                           " 发布</b><br>请下载 本帖最后由 Kestrel 编辑</div>";
        for (const std::string& link : links) page += "<p><a href=\"" + link + "\">下载</a></p>";
        return page + "</html>";
    }
    std::string archiveBytes(const std::vector<TestEntry>& entries) {
        const fs::path made = test::makeTempDir("wordfern-archive-") / "a.zip";
        EXPECT_TRUE(test::makeArchive(made, entries));
        std::string bytes = readBytes(made);
        fs::remove_all(made.parent_path());
        return bytes;
    }
    void serveArchive(const std::string& path, std::string bytes) {
        server.on(path, Reply{200, std::move(bytes), "application/octet-stream"});
    }
    // What must hold after any failed install: nothing of the program folder changed.
    void expectUntouched() {
        EXPECT_EQ(readBytes(home() / "sc.ini"), "[settings]\r\nuser=li\r\n");
        EXPECT_EQ(readBytes(home() / "school" / "li" / "words.xml"), "progress");
        EXPECT_EQ(readBytes(home() / "wordfern"), "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        EXPECT_FALSE(fs::exists(home() / "manual.txt"));
    }

    test::LoopbackServer server;
};

TEST_F(UpdateFlow, CheckReadsTheForumAndTheInstalledVersion) {
    server.on("/thread", Reply{200, forumPage("2.7", {})});
    UpdateCheck check = checkForUpdate(home() / "wordfern");
    EXPECT_NE(check.announcement.find("Wordfern 2.7 发布"), std::string::npos);
    EXPECT_EQ(check.announcedVersion, "2.7");
    EXPECT_EQ(check.installedVersion, "2.6");
    EXPECT_TRUE(check.offer);

    server.on("/thread", Reply{200, forumPage("2.10", {})});
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
    server.on("/thread", Reply{200, forumPage("2.6.1", {})});
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
    // A missing program reads as version 0.
    server.on("/thread", Reply{200, forumPage("2.6.1", {})});
    EXPECT_TRUE(checkForUpdate(home() / "missing").offer);
}

TEST_F(UpdateFlow, NoForumPageOffersNothing) {
    server.on("/thread", Reply{500, "down"});
    UpdateCheck check = checkForUpdate(home() / "wordfern");
    EXPECT_FALSE(check.offer);
    EXPECT_EQ(check.announcedVersion, "");
    test::writeGb(home() / "data" / "services.ini", "[forum]\r\naddress=\r\n");
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
}

TEST_F(UpdateFlow, AGoodArchiveFromTheLastLinkIsInstalled) {
    serveArchive("/old.rar", archiveBytes({{"manual.txt", "old"}}));
    serveArchive("/new.rar", archiveBytes({{"manual.txt", "new manual"},
                                           {"sc.ini", "[settings]\r\n"},
                                           {"school/li/words.xml", ""},
                                           {"data/tt.dat", "data"}}));
    const std::string page = forumPage("2.7", {server.url("/old.rar"), server.url("/new.rar")});
    InstallOutcome outcome = installUpdate(page, home());
    ASSERT_TRUE(outcome.ok) << outcome.detail;
    EXPECT_EQ(outcome.message, "更新完成。");
    EXPECT_EQ(readBytes(home() / "manual.txt"), "new manual");
    EXPECT_EQ(readBytes(home() / "data" / "tt.dat"), "data");
    // The learner's data stays as it was.
    EXPECT_EQ(readBytes(home() / "sc.ini"), "[settings]\r\nuser=li\r\n");
    EXPECT_EQ(readBytes(home() / "school" / "li" / "words.xml"), "progress");
    EXPECT_FALSE(fs::exists(updateArchivePath(home())));
    EXPECT_EQ(server.lastRequest().path, "/new.rar");
}

TEST_F(UpdateFlow, AFailedOrUnusableDownloadTouchesNothing) {
    std::string good = archiveBytes({{"manual.txt", std::string(100000, 'm')}, {"wordfern", "new"}});
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"not found", Reply{404, "not found"}},
        {"server error", Reply{500, good, "application/octet-stream"}},
        {"empty body", Reply{200, "", "application/octet-stream"}},
        {"a page, not an archive", Reply{200, "<html>moved</html>"}},
        {"truncated archive", Reply{200, good.substr(0, good.size() / 2), "application/octet-stream"}},
        {"parent folder entry",
         Reply{200, archiveBytes({{"wordfern", "new"}, {"../evil.txt", "x"}}),
               "application/octet-stream"}},
        {"absolute path entry",
         Reply{200, archiveBytes({{"wordfern", "new"}, {"/tmp/wordfern-evil.txt", "x"}}),
               "application/octet-stream"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/english.rar", c.reply);
        InstallOutcome outcome = installUpdate(forumPage("2.7", {server.url("/english.rar")}), home());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        EXPECT_TRUE(outcome.openGroupPage);
        expectUntouched();
        EXPECT_FALSE(fs::exists(home().parent_path() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/wordfern-evil.txt"));
    }
}

TEST_F(UpdateFlow, OnlySecureAddressesAreDownloaded) {
    for (const char* link : {"http://files.example/english.rar", "file:///etc/passwd", ""}) {
        server.clearRequests();
        std::vector<std::string> links;
        if (*link) links.push_back(link);
        InstallOutcome outcome = installUpdate(forumPage("2.7", links), home());
        EXPECT_FALSE(outcome.ok) << link;
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        expectUntouched();
    }
}

TEST_F(UpdateFlow, CertificatesAreVerified) {
    test::LoopbackServer tls(true);
    serveArchive("/english.rar", archiveBytes({{"manual.txt", "x"}}));
    tls.on("/english.rar", Reply{200, archiveBytes({{"manual.txt", "x"}}), "application/octet-stream"});
    InstallOutcome outcome = installUpdate(forumPage("2.7", {tls.url("/english.rar")}), home());
    EXPECT_FALSE(outcome.ok);
    expectUntouched();
}

}  // namespace
}  // namespace wf
