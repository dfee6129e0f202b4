/*
 * Tests the update check and the update install against a loopback server that stands in for the
 * forum thread, the archive and its signature. The check reads the forum address from
 * data/services.ini, takes the announced version from the thread, and compares it with the version
 * that the installed program script prints. The install follows a link in the first post only,
 * fetches the signature beside it and then the archive, and unpacks the archive into the home
 * folder while keeping the learner's settings and word files. After every failed install,
 * expectUntouched checks the same rule: the fixture's files are unchanged, and no archive or .part
 * file is left behind.
 */
#include "updater/updateflow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stop_token>

#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"
#include "tests/updater/testsigning.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::Reply;
using test::TestEntry;
using test::writeBytes;

class UpdateFlow : public test::TempHome {
  protected:
    // Each test starts from a fresh home folder, so the files written here are the only state that
    // checkForUpdate and installUpdate can see.
    void SetUp() override {
        TempHome::SetUp();
        fs::create_directories(home() / "data");
        // Points the forum section at the fixture's server, so every check reads the page that the
        // test has registered for /thread.
        test::writeGb(home() / "data" / "services.ini",
                      "[forum]\r\naddress=" + server.url("/thread") + "\r\n");
        writeBytes(home() / "sc.ini", "[settings]\r\nuser=li\r\n");
        fs::create_directories(home() / "school" / "li");
        writeBytes(home() / "school" / "li" / "words.xml", "progress");
        writeBytes(home() / "wordfern", "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        // Gives the owner execute rights so that the script can be run.
        fs::permissions(home() / "wordfern", fs::perms::owner_all);
    }
    // Builds a first-floor post whose headline carries the version, then adds one link paragraph
    // per link after the post's div; OnlyTheMakersPostDeliversTheUpdate shows that these links
    // still count as part of that post until a later floor starts.
    std::string forumPage(const std::string& version, const std::vector<std::string>& links) {
        std::string page = "<html><div>1楼 Kestrel <b>Wordfern " + version +
                           " 发布</b><br>请下载 本帖最后由 Kestrel 编辑</div>";
        for (const std::string& link : links) page += "<p><a href=\"" + link + "\">下载</a></p>";
        return page + "</html>";
    }
    // Makes a real archive in a throwaway folder and returns its bytes. A failed build is only an
    // EXPECT, so the test goes on with whatever bytes were read.
    std::string archiveBytes(const std::vector<TestEntry>& entries) {
        const fs::path made = test::makeTempDir("wordfern-archive-") / "a.zip";
        EXPECT_TRUE(test::makeArchive(made, entries));
        std::string bytes = readBytes(made);
        fs::remove_all(made.parent_path());
        return bytes;
    }
    // The archive and, beside it, its signature by the tests' key.
    void serveArchive(const std::string& path, std::string bytes) {
        // The installer looks for the signature at the archive's address with ".sig" added, so
        // both addresses must be served.
        server.on(path + ".sig", Reply{200, test::signWithTestKey(bytes), "text/plain"});
        server.on(path, Reply{200, std::move(bytes), "application/octet-stream"});
    }
    InstallOutcome install(const std::string& page, InstallOptions options = {}) {
        // makersKey holds the public half of the key that signWithTestKey signs with, so an
        // archive from serveArchive passes the signature check.
        return installUpdate(page, home(), makersKey, std::move(options));
    }
    bool requested(const std::string& path) const {
        // Looks at every request the server has recorded since the last clearRequests.
        for (const auto& request : server.requests()) {
            if (request.path == path) return true;
        }
        return false;
    }
    // What must hold after any failed install: nothing of the program folder changed.
    void expectUntouched() {
        EXPECT_EQ(readBytes(home() / "sc.ini"), "[settings]\r\nuser=li\r\n");
        EXPECT_EQ(readBytes(home() / "school" / "li" / "words.xml"), "progress");
        EXPECT_EQ(readBytes(home() / "wordfern"), "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        EXPECT_FALSE(fs::exists(home() / "manual.txt"));
        // Neither the finished download nor its .part file may remain, whether the install failed
        // before, during or after the transfer.
        EXPECT_FALSE(fs::exists(updateArchivePath(home())));
        EXPECT_FALSE(fs::exists(updateArchivePath(home()).string() + ".part"));
    }

    test::LoopbackServer server;
    SignatureCheck makersKey{test::testPublicKeyText()};
};

TEST_F(UpdateFlow, CheckReadsTheForumAndTheInstalledVersion) {
    server.on("/thread", Reply{200, forumPage("2.7", {})});
    UpdateCheck check = checkForUpdate(home() / "wordfern");
    EXPECT_NE(check.announcement.find("Wordfern 2.7 发布"), std::string::npos);
    EXPECT_EQ(check.announcedVersion, "2.7");
    EXPECT_EQ(check.installedVersion, "2.6");
    EXPECT_TRUE(check.offer);

    // Neither 2.10 nor 2.6.1 is offered against an installed 2.6, so the comparison these cases
    // pin down is not a part-by-part integer one.
    server.on("/thread", Reply{200, forumPage("2.10", {})});
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
    server.on("/thread", Reply{200, forumPage("2.6.1", {})});
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
    // A missing program reads as version 0.
    server.on("/thread", Reply{200, forumPage("2.6.1", {})});
    // Against version 0, even 2.6.1 is newer.
    EXPECT_TRUE(checkForUpdate(home() / "missing").offer);
}

TEST_F(UpdateFlow, NoForumPageOffersNothing) {
    // A server error gives no offer and an empty announced version; an empty forum address does
    // the same.
    server.on("/thread", Reply{500, "down"});
    UpdateCheck check = checkForUpdate(home() / "wordfern");
    EXPECT_FALSE(check.offer);
    EXPECT_EQ(check.announcedVersion, "");
    test::writeGb(home() / "data" / "services.ini", "[forum]\r\naddress=\r\n");
    EXPECT_FALSE(checkForUpdate(home() / "wordfern").offer);
}

TEST_F(UpdateFlow, AGoodArchiveFromTheLastLinkOfThePostIsInstalled) {
    // Both archives are signed and both could be installed, so the outcome alone shows which link
    // was chosen.
    serveArchive("/old.rar", archiveBytes({{"manual.txt", "old"}}));
    // The new archive also carries sc.ini and the learner's words.xml; the expectations below show
    // these are not written over the existing ones.
    serveArchive("/new.rar", archiveBytes({{"manual.txt", "new manual"},
                                           {"sc.ini", "[settings]\r\n"},
                                           {"school/li/words.xml", ""},
                                           {"data/tt.dat", "data"}}));
    const std::string page = forumPage("2.7", {server.url("/old.rar"), server.url("/new.rar")});
    InstallOutcome outcome = install(page);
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
    // 100000 bytes of content make the half-length cut land well inside the archive data.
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
        // Signed, so that what is tried is the case itself.
        server.on("/english.rar.sig", Reply{200, test::signWithTestKey(c.reply.body)});
        server.on("/english.rar", c.reply);
        InstallOutcome outcome = install(forumPage("2.7", {server.url("/english.rar")}));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        EXPECT_TRUE(outcome.openGroupPage);
        expectUntouched();
        EXPECT_FALSE(fs::exists(home().parent_path() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/wordfern-evil.txt"));
    }
}

TEST_F(UpdateFlow, OnlySecureAddressesAreDownloaded) {
    // A clear-text address on another host, a file address and a post with no link all give the
    // same failure message, and nothing changes.
    for (const char* link : {"http://files.example/english.rar", "file:///etc/passwd", ""}) {
        server.clearRequests();
        std::vector<std::string> links;
        if (*link) links.push_back(link);
        InstallOutcome outcome = install(forumPage("2.7", links));
        EXPECT_FALSE(outcome.ok) << link;
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        expectUntouched();
    }
}

TEST_F(UpdateFlow, CertificatesAreVerified) {
    // The constructor flag makes this a TLS server whose certificate the installer does not
    // accept, so the install fails even though the signature matches.
    test::LoopbackServer tls(true);
    serveArchive("/english.rar", archiveBytes({{"manual.txt", "x"}}));
    const std::string bytes = archiveBytes({{"manual.txt", "x"}});
    tls.on("/english.rar.sig", Reply{200, test::signWithTestKey(bytes)});
    tls.on("/english.rar", Reply{200, bytes, "application/octet-stream"});
    InstallOutcome outcome = install(forumPage("2.7", {tls.url("/english.rar")}));
    EXPECT_FALSE(outcome.ok);
    expectUntouched();
}

// A reply on the thread is anyone's: its link is never followed, however good its archive.
TEST_F(UpdateFlow, OnlyTheMakersPostDeliversTheUpdate) {
    // The reply's archive is signed too, so only its place on the page keeps it out.
    serveArchive("/maker.rar", archiveBytes({{"manual.txt", "maker's manual"}}));
    serveArchive("/reply.rar", archiveBytes({{"wordfern", "#!/bin/sh\necho owned\n"}}));
    const std::string reply =
        "<div>2楼 visitor 新版</div><p><a href=\"" + server.url("/reply.rar") + "\">下载</a></p>";
    std::string page = forumPage("2.7", {server.url("/maker.rar")});
    page.insert(page.find("</html>"), reply);
    InstallOutcome outcome = install(page);
    ASSERT_TRUE(outcome.ok) << outcome.detail;
    EXPECT_EQ(readBytes(home() / "manual.txt"), "maker's manual");
    EXPECT_FALSE(requested("/reply.rar"));

    // The second half removes the installed manual, so expectUntouched can check that nothing came
    // from the reply.
    fs::remove(home() / "manual.txt");
    page = forumPage("2.7", {});
    page.insert(page.find("</html>"), reply);
    outcome = install(page);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
    EXPECT_FALSE(requested("/reply.rar"));
    EXPECT_FALSE(requested("/reply.rar.sig"));
    expectUntouched();
}

TEST_F(UpdateFlow, AnArchiveWithoutTheMakersSignatureIsNeverUnpacked) {
    const std::string bytes = archiveBytes({{"manual.txt", "x"}, {"wordfern", "replaced"}});
    const test::StrangerKey stranger;
    const std::string makers(test::testPublicKeyText());
    struct Case {
        const char* name;
        // A 404 at the .sig address stands for a missing signature.
        std::optional<std::string> signature;  // nothing: no .sig beside the archive
        std::string key;
        // Expected value of requested("/english.rar"). An unsigned archive, or an empty key, ends
        // the install before the archive is fetched, so the signature or the key is checked first.
        bool fetched;  // whether the archive is worth downloading at all
    } cases[] = {
        {"unsigned", std::nullopt, makers, false},
        {"signed by another key", stranger.sign(bytes), makers, true},
        {"signature of other bytes", test::signWithTestKey(bytes + "x"), makers, true},
        {"signature not base64", std::string("not a signature"), makers, true},
        {"a build without a key", test::signWithTestKey(bytes), "", false},
        {"a build with a stranger's key", test::signWithTestKey(bytes), stranger.publicKeyPem(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.on("/english.rar", Reply{200, bytes, "application/octet-stream"});
        if (c.signature)
            server.on("/english.rar.sig", Reply{200, *c.signature});
        else
            server.on("/english.rar.sig", Reply{404, "not found"});
        const SignatureCheck key(c.key);
        InstallOutcome outcome =
            installUpdate(forumPage("2.7", {server.url("/english.rar")}), home(), key);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        EXPECT_TRUE(outcome.openGroupPage);
        EXPECT_EQ(requested("/english.rar"), c.fetched);
        expectUntouched();
    }
}

TEST_F(UpdateFlow, DownloadsHaveASizeAndATimeLimit) {
    std::mt19937 random(7);
    std::string big(300000, 'b');
    // Random bytes make the archive stay close to 300000 bytes, well over the 100000-byte limit of
    // the first case.
    for (char& c : big) c = static_cast<char>(random());  // does not compress
    const std::string bytes = archiveBytes({{"manual.txt", big}});
    struct Case {
        const char* name;
        Reply reply;
        DownloadLimits limits;
    } cases[] = {
        {"larger than the limit", Reply{200, bytes, "application/octet-stream"},
         DownloadLimits{100000, 30, 30, 30}},
        {"an endless trickle",
         Reply{200, bytes, "application/octet-stream", {}, 0, false, 0, 1000, 100},
         DownloadLimits{std::uint64_t{1} << 30, 1, 30, 30}},
        {"a silent server", Reply{200, bytes, "application/octet-stream", {}, 0, true},
         DownloadLimits{std::uint64_t{1} << 30, 30, 1, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("/english.rar.sig", Reply{200, test::signWithTestKey(bytes)});
        server.on("/english.rar", c.reply);
        InstallOptions options;
        options.limits = c.limits;
        const auto started = std::chrono::steady_clock::now();
        InstallOutcome outcome = install(forumPage("2.7", {server.url("/english.rar")}), options);
        // Every limit must end the download well inside 10 seconds, much sooner than the trickle
        // or the silence would end on its own.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, "很抱歉，未能下载更新包，请到Wordfern群里下载。");
        expectUntouched();
    }
}

TEST_F(UpdateFlow, ACancelledDownloadLeavesNothing) {
    std::mt19937 random(11);
    std::string big(200000, 'c');
    for (char& c : big) c = static_cast<char>(random());
    const std::string bytes = archiveBytes({{"manual.txt", big}});
    server.on("/english.rar.sig", Reply{200, test::signWithTestKey(bytes)});
    // The body is sent in small paced pieces, so the progress callback runs many times before the
    // download ends.
    server.on("/english.rar",
              Reply{200, bytes, "application/octet-stream", {}, 0, false, 0, 4096, 50});
    std::stop_source stop;
    InstallOptions options;
    options.stop = stop.get_token();
    std::uint64_t seen = 0;
    // Progress reports may carry a total of 0; when a total is given, it must be the archive's
    // size.
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        if (total > 0) {
            EXPECT_EQ(total, bytes.size());
        }
        seen = done;
        // Stops once more than 10000 bytes have arrived, which is well short of the roughly
        // 200000-byte archive, so cancellation happens mid-transfer.
        if (done > 10000) stop.request_stop();
    };
    InstallOutcome outcome = install(forumPage("2.7", {server.url("/english.rar")}), options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_GT(seen, 10000u);
    EXPECT_LT(seen, bytes.size());
    expectUntouched();
}

TEST_F(UpdateFlow, TheForumIsOnlyReadOverASecureAddress) {
    server.on("/thread", Reply{200, forumPage("2.7", {})});
    // A plain-http loopback address is accepted.
    EXPECT_TRUE(checkForUpdate(home() / "wordfern").offer);  // loopback, as the tests need
    // A clear-text forum elsewhere is not asked at all; "localhost.example" must not pass as
    // this machine.
    for (const char* address : {"http://localhost.example:1/thread", "ftp://127.0.0.1/thread"}) {
        test::writeGb(home() / "data" / "services.ini",
                      std::string("[forum]\r\naddress=") + address + "\r\n");
        UpdateCheck check = checkForUpdate(home() / "wordfern");
        EXPECT_FALSE(check.offer) << address;
        // pageText stays empty, which shows that the refused forum was never read.
        EXPECT_EQ(check.pageText, "") << address;
    }
}

}  // namespace
}  // namespace wf
