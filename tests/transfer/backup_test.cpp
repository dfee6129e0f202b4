// Backups of the learner's data and their restore: byte for byte, and hostile archives refused
// whole.
#include "transfer/backup.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/digest.h"
#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A fixed clock, from which the backup's created text "2026-03-10 09:30:00" follows.
const LocalTime kNow{2026, 3, 10, 9, 30, 0};

// Every file and folder under root except the backups themselves: path -> bytes ("/" for a
// folder).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Skips every path starting with "backups", so the archives written there never count as
    // learner data. Folders map to "/", so an empty folder that goes missing still shows as a
    // difference.
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (rel.starts_with("backups")) continue;
        tree[rel] = e.is_directory() ? "/" : test::readBytes(e.path());
    }
    return tree;
}

// The home holds sc.ini and a school tree: a list with a unit XML, a recording, a review log and
// an empty folder, plus a collection file holding a NUL and a 0xff byte to check binary fidelity.
class Backup : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        test::writeGb(home() / "sc.ini",
                      "[settings]\r\ndefault=小明\r\n[小明]\r\nclass=四级词汇\r\n");
        const fs::path list = home() / "school" / "四级词汇";
        fs::create_directories(list / "unit1");
        fs::create_directories(list / "unit" / "empty");
        fs::create_directories(home() / "school" / "collection");
        test::writeGb(list / "unit1" / "unit1.xml", "<四级词汇><a/></四级词汇>");
        test::writeBytes(list / "unit1" / "unit1.mp3", "ID3" + std::string(5000, '\x01'));
        test::writeBytes(list / "unit" / "小明-reviews.tsv",
                         "time\tword\trating\tkind\tduration_ms\n");
        test::writeBytes(home() / "school" / "collection" / "四级词汇.xml",
                         std::string("\0\xff", 2));
        fs::create_directories(home() / "backups");
    }
    fs::path backups() const { return home() / "backups"; }
};

TEST_F(Backup, RoundTripByteForByte) {
    for (const char* name : {"data.tar.zst", "data.zip"}) {
        SCOPED_TRACE(name);
        const auto before = snapshot(home());
        const fs::path archive = backups() / name;
        const BackupResult written = writeBackup(home(), archive, {.now = kNow});
        ASSERT_TRUE(written.ok) << written.error;
        // Five files: sc.ini, the unit XML, the recording, the review log and the collection file.
        EXPECT_EQ(written.files, 5u);

        const BackupContents contents = inspectBackup(archive);
        ASSERT_TRUE(contents.ok) << contents.error;
        // The lists come back in byte order, so the ASCII name comes before the Chinese one.
        EXPECT_EQ(contents.lists, (std::vector<std::string>{"collection", "四级词汇"}));
        EXPECT_EQ(contents.created, "2026-03-10 09:30:00");
        EXPECT_TRUE(contents.recordings);
        EXPECT_NE(describeBackup(contents).find("四级词汇"), std::string::npos);

        // The learner goes on: a file changes, one goes, one comes.
        test::writeBytes(home() / "school" / "四级词汇" / "unit" / "小明-reviews.tsv", "changed");
        fs::remove(home() / "school" / "四级词汇" / "unit1" / "unit1.mp3");
        test::writeBytes(home() / "school" / "new.xml", "new");
        const auto changed = snapshot(home());

        // The restore must bring back exactly the snapshot taken before the changes.
        const RestoreResult restored = restoreBackup(archive, home(), kNow);
        ASSERT_TRUE(restored.ok) << restored.error;
        auto after = snapshot(home());
        // The replaced data is kept aside whole.
        std::map<std::string, std::string> aside, rest;
        // Set-aside copies carry ".before-restore-" in their top folder name. Stripping it maps
        // them back to their original paths, e.g. "school.before-restore-X/new.xml" becomes
        // "school/new.xml", so they compare against the changed snapshot.
        for (auto& [path, bytes] : after) {
            if (path.find(".before-restore-") != std::string::npos) {
                const std::size_t slash = path.find('/');
                const std::string top = path.substr(0, slash);
                const std::string base = top.substr(0, top.find(".before-restore-"));
                aside[slash == std::string::npos ? base : base + path.substr(slash)] = bytes;
            } else {
                rest[path] = bytes;
            }
        }
        // The restored data equals the state at backup time: the recording is back, the log is
        // unchanged and new.xml is gone. The set-aside data equals the state just before the
        // restore.
        EXPECT_EQ(rest, before);
        EXPECT_EQ(aside, changed);
        // The set-aside copies are removed so the next archive format starts from the original
        // tree. No staging folder may remain.
        for (const auto& e : fs::directory_iterator(home())) {
            if (e.path().filename().string().find(".before-restore-") != std::string::npos)
                fs::remove_all(e.path());
            EXPECT_EQ(e.path().filename().string().find(".restore-staging"), std::string::npos);
        }
    }
}

// A staging folder dated three hours back is removed by the next restore; one just made is kept.
TEST_F(Backup, AStagingCopyLeftByAKilledRestoreGoesButAFreshOneStays) {
    const fs::path stale = home() / ".restore-staging-Ab12Cd";
    const fs::path fresh = home() / ".restore-staging-Ef34Gh";
    test::writeBytes(stale / "school" / "x.xml", "half a restore");
    fs::create_directories(fresh);
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(3));
    const fs::path archive = backups() / "data.zip";
    ASSERT_TRUE(writeBackup(home(), archive, {.now = kNow}).ok);
    ASSERT_TRUE(restoreBackup(archive, home(), kNow).ok);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh)) << "another restore may be at work in it";
}

// Leaving recordings out drops the one mp3, leaving four of the five files.
TEST_F(Backup, RecordingsLeftOutOnRequest) {
    const fs::path archive = backups() / "small.tar.zst";
    ASSERT_TRUE(writeBackup(home(), archive, {.recordings = false, .now = kNow}).ok);
    const BackupContents contents = inspectBackup(archive);
    ASSERT_TRUE(contents.ok) << contents.error;
    EXPECT_EQ(contents.files, 4u);
    EXPECT_FALSE(contents.recordings);
}

TEST_F(Backup, HostileOrDamagedArchivesRefusedWhole) {
    // A manifest that matches the files given, so that only the entry under test is wrong.
    auto manifestFor = [](const std::vector<test::TestEntry>& files) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& f : files) {
            if (f.type == AE_IFREG && f.hardlink.empty())
                list.push_back({{"path", f.path},
                                {"size", f.content.size()},
                                {"sha256", sha256Hex(f.content)}});
        }
        return test::TestEntry{
            "manifest.json",
            nlohmann::json{{"format", "wordfern-backup"}, {"version", 1}, {"files", list}}.dump()};
    };
    const test::TestEntry good{"school/list/unit1/unit1.xml", "restored"};
    struct Case {
        const char* what;
        std::vector<test::TestEntry> entries;
        // Cases default to a tar with a manifest; the drive-letter and backslash cases need a zip
        // to carry such names.
        bool zip = false;
        bool withManifest = true;
    } cases[] = {
        {"absolute path", {good, {"/etc/passwd", "x"}}},
        {"dot dot", {good, {"school/../../outside.txt", "x"}}},
        {"dot dot at the top", {good, {"../school/x", "x"}}},
        {"symbolic link out", {good, {"school/link", "", AE_IFLNK, "/etc"}}},
        {"symbolic link up", {good, {"school/link", "", AE_IFLNK, "../../.."}}},
        {"hard link", {good, {"school/h", "", AE_IFREG, "", "/etc/passwd"}}},
        {"outside sc.ini and school", {good, {"data/dictionary.dat", "x"}}},
        {"program file", {good, {"wordfern", "x"}}},
        {"device", {good, {"school/dev", "", AE_IFCHR}}},
        {"fifo", {good, {"school/fifo", "", AE_IFIFO}}},
        {"drive letter", {good, {"C:/school/x", "x"}}, true},
        {"backslashes climbing", {good, {"school\\..\\..\\x", "x"}}, true},
        {"no manifest", {good}, false, false},
        {"duplicate entry", {good, good}},
        {"file under a file", {good, {"school/list/unit1/unit1.xml/x", "x"}}},
    };
    // The same archive without the hostile entry is a backup that restores.
    ASSERT_TRUE(test::makeArchive(backups() / "plain.tar", {good, manifestFor({good})}, false));
    // The same archive with only the good entry passes inspection, so each refusal below comes
    // from the one added entry.
    ASSERT_TRUE(inspectBackup(backups() / "plain.tar").ok)
        << inspectBackup(backups() / "plain.tar").error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<test::TestEntry> entries = c.entries;
        // The no-manifest case skips this, so its archive holds only the good file.
        if (c.withManifest) entries.push_back(manifestFor(c.entries));
        const fs::path archive = backups() / (std::string("hostile") + (c.zip ? ".zip" : ".tar"));
        ASSERT_TRUE(test::makeArchive(archive, entries, c.zip));
        const auto before = snapshot(home());
        const BackupContents contents = inspectBackup(archive);
        EXPECT_FALSE(contents.ok);
        EXPECT_FALSE(contents.error.empty());
        const RestoreResult restored = restoreBackup(archive, home(), kNow);
        EXPECT_FALSE(restored.ok);
        // Neither inspect nor restore may change the home, or write anything beside it.
        EXPECT_EQ(snapshot(home()), before);
        EXPECT_FALSE(fs::exists(home().parent_path() / "outside.txt"));
    }

    // A file that does not match its manifest (damaged in transit), or a truncated archive.
    const fs::path archive = backups() / "real.tar.zst";
    // A real backup is damaged two ways: cut to half its length, and four bytes in the middle
    // overwritten. Either must fail without touching the home.
    ASSERT_TRUE(writeBackup(home(), archive, {.now = kNow}).ok);
    std::string bytes = test::readBytes(archive);
    const auto before = snapshot(home());
    for (const std::string& damaged :
         {bytes.substr(0, bytes.size() / 2),
          std::string(bytes).replace(bytes.size() / 2, 4, "\xde\xad\xbe\xef")}) {
        test::writeBytes(backups() / "damaged.tar.zst", damaged);
        EXPECT_FALSE(restoreBackup(backups() / "damaged.tar.zst", home(), kNow).ok);
        EXPECT_EQ(snapshot(home()), before);
    }
    // The manifest is made for "original", then the content becomes "tampered". Both are 8 bytes,
    // so the size still matches and only the SHA-256 shows the change.
    const test::TestEntry tampered{"school/x.xml", "original"};
    std::vector<test::TestEntry> entries{tampered, manifestFor({tampered})};
    entries[0].content = "tampered";
    ASSERT_TRUE(test::makeArchive(backups() / "tampered.zip", entries, true));
    EXPECT_FALSE(inspectBackup(backups() / "tampered.zip").ok);
    EXPECT_FALSE(restoreBackup(backups() / "tampered.zip", home(), kNow).ok);
    EXPECT_EQ(snapshot(home()), before);
}

}  // namespace
}  // namespace wf
