/*
 * Tests an updater that unpacks a zip or tar archive into a program folder. Every entry is checked
 * before anything is written: paths, links and hard links that leave the folder or reach the
 * learner's data (sc.ini, school/, temp/, in any case), entries of a different kind than what they
 * replace, and entry, size and disk-room limits; learner data inside the archive is skipped and
 * counted in kept. Accepted entries go to .update-staging and are then moved into place while the
 * files they replace are kept in .update-backup, so a failure, a stop or a later
 * recoverInterruptedUpdate can put the old folder back. The options' hooks let tests act at fixed
 * points: replacing runs before the moves start, moved after each move, stop is checked before the
 * first file is replaced, and room stands in for the disk's free space. A second updater is kept
 * out while the folder is locked with flock.
 */
#include "updater/archiveunpack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stop_token>

#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::TestEntry;
using test::readBytes;
using test::writeBytes;

class ArchiveUnpack : public test::TempHome {
  protected:
    // Archives are written under home()/temp, which isLearnerData treats as learner data, so the
    // file is never a target of the unpack it feeds.
    fs::path archiveWith(const std::vector<TestEntry>& entries, bool zip = true) {
        fs::path file = home() / "temp" / (zip ? "english.zip" : "english.tar");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(test::makeArchive(file, entries, zip));
        return file;
    }
    // Resets the state most tests check against: learner settings with CRLF line ends, one
    // learner's progress file, and an "old program" that must remain after any refused archive.
    // Calling it again at the start of each case restores these files after a previous case.
    void learnerData() {
        writeBytes(home() / "sc.ini", "[settings]\r\nuser=li\r\n");
        fs::create_directories(home() / "school" / "li");
        writeBytes(home() / "school" / "li" / "words.xml", "progress");
        writeBytes(home() / "wordfern", "old program");
    }
};

// Backslashes become slashes and "." and empty components are dropped; an empty result means
// refused, as for a parent-folder step, a leading slash or backslash, a drive letter, an empty
// name, or a control character such as a newline or DEL.
TEST(SafeEntryPath, KeepsRelativePathsAndRefusesEscapes) {
    struct Case {
        const char* entry;
        const char* safe;
    } cases[] = {
        {"wordfern", "wordfern"},
        {"./data/tt.dat", "data/tt.dat"},
        {"data\\sounds\\a.wav", "data/sounds/a.wav"},
        {"data//x", "data/x"},
        {"../evil", ""},
        {"data/../../evil", ""},
        {"data\\..\\..\\evil", ""},
        {"/etc/passwd", ""},
        {"\\windows\\evil", ""},
        {"C:/evil", ""},
        {"", ""},
        {"..", ""},
        {"data/a\nb", ""},
        {"data/\x7f", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(safeEntryPath(c.entry), c.safe) << c.entry;
}

// Only the first path component decides, compared without case and as a whole name: "data/sc.ini"
// lies below data, and "schoolbook.txt" only begins like school.
TEST(SafeEntryPath, LearnerDataIsRecognisedWhateverTheCase) {
    EXPECT_TRUE(isLearnerData("sc.ini"));
    EXPECT_TRUE(isLearnerData("SC.INI"));
    EXPECT_TRUE(isLearnerData("school/li/words.xml"));
    EXPECT_TRUE(isLearnerData("School"));
    EXPECT_TRUE(isLearnerData("temp/daily/x.mp3"));
    EXPECT_FALSE(isLearnerData("data/sc.ini"));
    EXPECT_FALSE(isLearnerData("schoolbook.txt"));
    EXPECT_FALSE(isLearnerData("wordfern"));
}

// The fourth to sixth TestEntry fields used here are the entry type and the mode; wordfern is 0755
// in the archive, and the owner's execute bit afterwards shows the mode was applied. Both formats
// run on the same folder, so the second pass also replaces what the first wrote.
TEST_F(ArchiveUnpack, GoodArchivesReplaceProgramFilesAndKeepTheirModes) {
    for (bool zip : {true, false}) {
        learnerData();
        fs::path archive = archiveWith({{"data/", "", AE_IFDIR, "", "", 0755},
                                        {"data/tt.dat", "new data"},
                                        {"wordfern", "new program", AE_IFREG, "", "", 0755},
                                        {"manual.txt", ""}},
                                       zip);
        UnpackResult result = unpackArchive(archive, home());
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(readBytes(home() / "wordfern"), "new program");
        EXPECT_EQ(readBytes(home() / "data" / "tt.dat"), "new data");
        EXPECT_TRUE(fs::exists(home() / "manual.txt"));
        EXPECT_TRUE((fs::status(home() / "wordfern").permissions() & fs::perms::owner_exec) !=
                    fs::perms::none);
        // No temporary file is left behind.
        for (const auto& item : fs::recursive_directory_iterator(home())) {
            EXPECT_EQ(item.path().filename().string().find(".update-"), std::string::npos)
                << item.path();
        }
    }
}

// All three learner entries are skipped, including TEMP/ in capitals, which is why no TEMP folder
// appears; only wordfern is written, and kept lists the three skipped entries.
TEST_F(ArchiveUnpack, LearnerDataIsNeverOverwritten) {
    learnerData();
    fs::path archive = archiveWith({{"sc.ini", "[settings]\r\n"},
                                    {"school/li/words.xml", "empty"},
                                    {"TEMP/daily/x.ht", "x"},
                                    {"wordfern", "new program"}});
    UnpackResult result = unpackArchive(archive, home());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(readBytes(home() / "sc.ini"), "[settings]\r\nuser=li\r\n");
    EXPECT_EQ(readBytes(home() / "school" / "li" / "words.xml"), "progress");
    EXPECT_FALSE(fs::exists(home() / "TEMP"));
    EXPECT_EQ(readBytes(home() / "wordfern"), "new program");
    EXPECT_EQ(result.kept.size(), 3u);
}

// The fourth TestEntry field is a symbolic link target and the fifth a hard link target. written
// staying empty and wordfern staying "old program" show that every check ran before the first
// write.
TEST_F(ArchiveUnpack, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        TestEntry hostile;
        bool zip;
    } cases[] = {
        {"parent folder", {"../outside.txt", "x"}, true},
        {"nested parent folder", {"data/../../outside.txt", "x"}, false},
        {"absolute path", {"/tmp/wordfern-update-absolute.txt", "x"}, false},
        {"link leaving the folder", {"data/out", "", AE_IFLNK, "../../etc"}, false},
        {"absolute link", {"data/out", "", AE_IFLNK, "/etc"}, true},
        {"hard link leaving the folder", {"data/hard", "", AE_IFREG, "", "../secret"}, false},
        {"device file", {"data/dev", "", AE_IFCHR}, false},
        {"pipe", {"data/fifo", "", AE_IFIFO}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        learnerData();
        // The harmless entry comes first, so a one-pass unpacker would already have written it.
        fs::path archive = archiveWith({{"wordfern", "new program"}, c.hostile}, c.zip);
        UnpackResult result = unpackArchive(archive, home());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.written.empty());
        EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
        EXPECT_FALSE(fs::exists(home().parent_path() / "outside.txt"));
        EXPECT_FALSE(fs::exists("/tmp/wordfern-update-absolute.txt"));
        EXPECT_FALSE(fs::exists(home() / "data" / "out"));
    }
}

// The symbolic link's target is relative to its own folder, while the hard link's target is a path
// from the archive root. A link count of 2 shows copy.so is a real hard link and not a second copy
// of the bytes.
TEST_F(ArchiveUnpack, LinksInsideTheFolderAreKept) {
    learnerData();
    fs::path archive = archiveWith({{"lib/libx.so.1", "library"},
                                    {"lib/libx.so", "", AE_IFLNK, "libx.so.1"},
                                    {"lib/copy.so", "", AE_IFREG, "", "lib/libx.so.1"}},
                                   false);
    // Twice: the second time each link replaces the one the first left.
    for (int round = 0; round < 2; ++round) {
        UnpackResult result = unpackArchive(archive, home());
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(fs::read_symlink(home() / "lib" / "libx.so"), "libx.so.1");
        EXPECT_EQ(readBytes(home() / "lib" / "copy.so"), "library");
        EXPECT_EQ(fs::hard_link_count(home() / "lib" / "copy.so"), 2u);
    }
}

// home()/data is a link to a folder outside home, so writing data/tt.dat would land in that other
// folder.
TEST_F(ArchiveUnpack, NothingIsWrittenThroughALinkToAnotherFolder) {
    learnerData();
    fs::path elsewhere = test::makeTempDir("wordfern-elsewhere-");
    fs::create_directory_symlink(elsewhere, home() / "data");
    fs::path archive = archiveWith({{"data/tt.dat", "new data"}});
    UnpackResult result = unpackArchive(archive, home());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(elsewhere / "tt.dat"));
    fs::remove_all(elsewhere);
}

// Each archive is cut to half its bytes, so the big entry's data is cut short and the archive must
// be refused as a whole: neither the earlier entry wordfern nor big.dat may appear.
TEST_F(ArchiveUnpack, TruncatedEmptyAndForeignFilesAreRefusedWhole) {
    learnerData();
    std::string big(200000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
    for (bool zip : {true, false}) {
        fs::path archive = archiveWith({{"wordfern", "new program"}, {"data/big.dat", big}}, zip);
        std::string bytes = readBytes(archive);
        writeBytes(archive, bytes.substr(0, bytes.size() / 2));
        UnpackResult result = unpackArchive(archive, home());
        EXPECT_FALSE(result.ok) << (zip ? "zip" : "tar");
        EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
        EXPECT_FALSE(fs::exists(home() / "data" / "big.dat"));
    }
    // An HTML page, an empty file and a missing file, all under an archive-like name, are each
    // refused and leave the program unchanged.
    fs::path page = home() / "temp" / "english.rar";
    writeBytes(page, "<html>404 not found</html>");
    EXPECT_FALSE(unpackArchive(page, home()).ok);
    writeBytes(page, "");
    EXPECT_FALSE(unpackArchive(page, home()).ok);
    EXPECT_FALSE(unpackArchive(home() / "temp" / "missing.rar", home()).ok);
    EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
}

// What must hold after a refused archive: the folder as it was, nothing staged left behind.
void expectFolderAsItWas(const fs::path& home) {
    EXPECT_EQ(readBytes(home / "wordfern"), "old program");
    EXPECT_EQ(readBytes(home / "school" / "li" / "words.xml"), "progress");
    EXPECT_FALSE(fs::exists(home / "manual.txt"));
    EXPECT_FALSE(fs::exists(home / ".update-staging"));
    EXPECT_FALSE(fs::exists(home / ".update-backup"));
}

// The first case has 31 entries against a maxEntries of 20, the second 5011 bytes of content
// against a maxBytes of 4096. The last two replace the disk query with fixed figures through room.
TEST_F(ArchiveUnpack, ArchivesAboveTheLimitsOrTheRoomAreRefusedWhole) {
    std::vector<TestEntry> many{{"wordfern", "new program"}};
    for (int i = 0; i < 30; ++i) many.push_back({"data/f" + std::to_string(i), ""});
    struct Case {
        const char* name;
        std::vector<TestEntry> entries;
        UnpackOptions options;
    } cases[] = {
        {"too many entries", many, {.maxEntries = 20}},
        {"too many bytes",
         {{"wordfern", "new program"}, {"data/big", std::string(5000, 'x')}},
         {.maxBytes = 4096}},
        {"no room on the disk",
         {{"wordfern", "new program"}, {"data/big", std::string(5000, 'x')}},
         {.room =
              [](const fs::path&) {
                  return FolderRoom{1u << 20, 1000};
              }}},
        {"no files left on the disk",
         many,
         {.room =
              [](const fs::path&) {
                  return FolderRoom{1u << 30, 50};
              }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        learnerData();
        UnpackResult result = unpackArchive(archiveWith(c.entries), home(), c.options);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.written.empty());
        expectFolderAsItWas(home());
        EXPECT_FALSE(fs::exists(home() / "data" / "f0"));
    }
    // The real limits hold an ordinary update.
    learnerData();
    // With the default options the same 31 entries that the limit of 20 refused go in.
    EXPECT_TRUE(unpackArchive(archiveWith(many), home()).ok);
}

// The folder holds data/ as a folder, lib/libx.so as a link and manual.txt as a file; each case
// either clashes with one of these or with an earlier entry of the same archive, and must be
// refused before wordfern, which comes first, is written.
TEST_F(ArchiveUnpack, AnEntryOfAnotherKindThanWhatItReplacesIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* name;
        std::vector<TestEntry> entries;
    } cases[] = {
        {"a file over a folder", {{"data", "a file"}}},
        {"a link named like a folder", {{"data", "", AE_IFLNK, "lib"}}},
        {"a folder over a file", {{"manual.txt/", "", AE_IFDIR}}},
        {"an entry below a file", {{"manual.txt/x", "x"}}},
        {"an entry below a link", {{"lib/libx.so/x", "x"}}},
        {"a file, then a folder of its name", {{"new", "x"}, {"new/", "", AE_IFDIR}}},
        {"a file, then an entry below it", {{"new", "x"}, {"new/y", "y"}}},
        {"a link, then an entry below it", {{"new", "", AE_IFLNK, "data"}, {"new/y", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        learnerData();
        fs::create_directories(home() / "data");
        writeBytes(home() / "data" / "tt.dat", "old data");
        fs::create_directories(home() / "lib");
        fs::create_symlink("libx.so.1", home() / "lib" / "libx.so");
        writeBytes(home() / "manual.txt", "old manual");
        std::vector<TestEntry> entries{{"wordfern", "new program"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        UnpackResult result = unpackArchive(archiveWith(entries, false), home());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.written.empty());
        EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
        EXPECT_EQ(readBytes(home() / "data" / "tt.dat"), "old data");
        EXPECT_EQ(readBytes(home() / "manual.txt"), "old manual");
        EXPECT_FALSE(fs::exists(home() / "new"));
        // create_symlink fails when the link already exists, so the link and manual.txt are
        // removed before the next case builds them again.
        fs::remove_all(home() / "lib");
        fs::remove(home() / "manual.txt");
    }
}

TEST_F(ArchiveUnpack, AFailureWhileMovingIntoPlacePutsEverythingBack) {
    learnerData();
    fs::create_directories(home() / "data");
    writeBytes(home() / "data" / "tt.dat", "old data");
    const fs::path archive = archiveWith({{"wordfern", "new program"},
                                          {"added/new.txt", "new"},
                                          {"data/tt.dat", "new data"},
                                          {"data/zz.dat", "new"}});
    UnpackOptions options;
    // Something takes the third entry's place in the staging folder just before the move: the
    // first two are in place by the time it fails.
    options.replacing = [this] {
        fs::remove(home() / ".update-staging" / "data" / "tt.dat");
        fs::create_directory(home() / ".update-staging" / "data" / "tt.dat");
        writeBytes(home() / ".update-staging" / "data" / "tt.dat" / "x", "x");
    };
    UnpackResult result = unpackArchive(archive, home(), options);
    EXPECT_FALSE(result.ok);
    // accepted is true because the archive passed every check; the failure came later, and the
    // moves already done were undone and both work folders removed.
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
    EXPECT_EQ(readBytes(home() / "data" / "tt.dat"), "old data");
    EXPECT_FALSE(fs::exists(home() / "added"));
    EXPECT_FALSE(fs::exists(home() / "data" / "zz.dat"));
    EXPECT_FALSE(fs::exists(home() / ".update-staging"));
    EXPECT_FALSE(fs::exists(home() / ".update-backup"));
}

TEST_F(ArchiveUnpack, AStopIsHonouredUntilTheFirstFileIsReplaced) {
    learnerData();
    const fs::path archive = archiveWith({{"wordfern", "new program"}, {"manual.txt", "m"}});
    std::stop_source stop;
    UnpackOptions options;
    options.stop = stop.get_token();
    // The stop is requested from inside the replacing hook, so the unpack sees it after staging
    // and before any file of the folder has been replaced.
    options.replacing = [&] { stop.request_stop(); };
    UnpackResult result = unpackArchive(archive, home(), options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.stopped);
    expectFolderAsItWas(home());
}

// Links are resolved by reading them, the archive's and the folder's, never by following them:
// no link may lead into, or through, the learner's data.
TEST_F(ArchiveUnpack, NoLinkLeadsIntoTheLearnersData) {
    struct Case {
        const char* name;
        std::vector<TestEntry> entries;
        bool folderLink;  // the program folder already holds s -> school
    } cases[] = {
        {"a link to school/", {{"s", "", AE_IFLNK, "school"}}, false},
        {"a link into school/", {{"w", "", AE_IFLNK, "school/li"}}, false},
        {"a link into school/ from a folder", {{"data/w", "", AE_IFLNK, "./../school/li"}}, false},
        {"a link to temp/, whatever its case", {{"temp2", "", AE_IFLNK, "TEMP"}}, false},
        {"a link to sc.ini", {{"settings.ini", "", AE_IFLNK, "sc.ini"}}, false},
        {"a link to a link to school/",
         {{"a", "", AE_IFLNK, "b"}, {"b", "", AE_IFLNK, "school"}},
         false},
        {"a link and a hard link through it",
         {{"s", "", AE_IFLNK, "school"}, {"data/alias.xml", "", AE_IFREG, "", "s/li/words.xml"}},
         false},
        {"a hard link through the folder's link",
         {{"data/alias.xml", "", AE_IFREG, "", "s/li/words.xml"}},
         true},
        {"a link through the folder's link", {{"data/alias", "", AE_IFLNK, "../s/li"}}, true},
        {"a link through the folder's link, written plainly",
         {{"alias", "", AE_IFLNK, "s/li"}},
         true},
        {"a hard link into school/",
         {{"data/alias.xml", "", AE_IFREG, "", "school/li/words.xml"}},
         false},
        {"links in a loop",
         {{"a", "", AE_IFLNK, "b"}, {"b", "", AE_IFLNK, "a"}, {"c", "", AE_IFLNK, "a/x"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        learnerData();
        // Removes the folder link s left by a previous case, so only cases with folderLink have
        // it.
        fs::remove(home() / "s");
        if (c.folderLink) fs::create_directory_symlink("school", home() / "s");
        std::vector<TestEntry> entries{{"wordfern", "new program"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        UnpackResult result = unpackArchive(archiveWith(entries, false), home());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.written.empty());
        expectFolderAsItWas(home());
        EXPECT_FALSE(fs::exists(home() / "data" / "alias.xml"));
        // A link count of 1 shows no hard link to the progress file was created anywhere.
        EXPECT_EQ(fs::hard_link_count(home() / "school" / "li" / "words.xml"), 1u);
    }
}

// The same on a real small disk: a tmpfs of 8 MiB and 200 files, mounted in a mount namespace of
// a child process (skipped where the system allows none). A small archive of zeros that unpacks
// to most of the disk, or to more files than it holds, is refused; one that fits goes in.
TEST_F(ArchiveUnpack, OnASmallDiskWhatWouldFillItIsRefused) {
    const fs::path made = test::makeTempDir("wordfern-archives-");
    const fs::path disk = test::makeTempDir("wordfern-disk-");
    std::vector<TestEntry> many{{"wordfern", "new program"}};
    for (int i = 0; i < 300; ++i) many.push_back({"data/f" + std::to_string(i), ""});
    ASSERT_TRUE(test::makeArchive(
        made / "zeros.zip",
        {{"wordfern", "new program"}, {"data/zeros", std::string(6u << 20, '\0')}}));
    ASSERT_TRUE(test::makeArchive(made / "many.zip", many));
    ASSERT_TRUE(test::makeArchive(made / "fits.zip", {{"wordfern", "new program"},
                                                      {"data/ones", std::string(1u << 20, '1')}}));
    ASSERT_LT(fs::file_size(made / "zeros.zip"), 64u << 10);

    // The child process does the mounting, so the test process never enters the new namespace.
    // Every exit goes through _exit, which skips the atexit handlers and destructors of the copy
    // of the test process; 77 means the system allowed no namespace and the test is skipped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (uid != 0) {
            // Without root, a new user namespace gives the right to mount; the process's own uid
            // and gid are mapped to themselves, and an unprivileged process must write "deny" to
            // setgroups before it may write gid_map.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                               static_cast<ssize_t>(text.size());
                if (fd >= 0) ::close(fd);
                return ok;
            };
            if (!put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map",
                     std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
                ::_exit(77);
            }
        } else if (::unshare(CLONE_NEWNS) != 0) {
            ::_exit(77);
        }
        // Making every mount private first keeps the tmpfs out of the parent's view of the disk
        // folder.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m,nr_inodes=200") != 0) {
            ::_exit(77);
        }
        int failed = 0;
        // The old program is made with plain system calls; 70 reports that even this failed.
        const int fd = ::open((disk / "wordfern").c_str(), O_WRONLY | O_CREAT, 0755);
        if (fd < 0 || ::write(fd, "old program", 11) != 11) ::_exit(70);
        ::close(fd);
        // zeros.zip unpacks to 6 MiB of the 8 MiB tmpfs from under 64 KiB of archive, and many.zip
        // has 301 entries against 200 inodes; each bit of failed names one check that went wrong.
        if (unpackArchive(made / "zeros.zip", disk).ok) failed |= 1;
        if (unpackArchive(made / "many.zip", disk).ok) failed |= 2;
        std::error_code ec;
        // On error the error_code form of file_size returns the all-ones value, so a missing
        // wordfern also counts as a change.
        if (fs::file_size(disk / "wordfern", ec) != 11 || fs::exists(disk / "data")) failed |= 4;
        if (!unpackArchive(made / "fits.zip", disk).ok) failed |= 8;
        if (fs::file_size(disk / "data" / "ones", ec) != (1u << 20)) failed |= 16;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::remove_all(made);
    fs::remove_all(disk);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small disk here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: zeros went in, 2: many files went in, 4: the folder "
                                         "changed, 8/16: what fits did not";
}

// Killed at any step while it moves its files in, an update leaves the folder all old once
// undone (as the next start of the updater does), never a mix.
TEST_F(ArchiveUnpack, AKillWhileMovingInIsUndone) {
    // 100 files replace existing ones and 10 are new, 110 moves in all; the kill points are the
    // first move, the second, halfway, the last replacement, one before the end and the very end.
    constexpr std::size_t kFiles = 100;
    std::vector<TestEntry> entries;
    for (std::size_t i = 0; i < kFiles; ++i) {
        entries.push_back({"data/f" + std::to_string(i), "new " + std::to_string(i)});
    }
    for (int i = 0; i < 10; ++i) entries.push_back({"added/g" + std::to_string(i), "new"});
    const fs::path archive = archiveWith(entries);
    const std::size_t moves = entries.size();
    const std::size_t steps[] = {1, 2, kFiles / 2, kFiles, moves - 1, moves};
    for (std::size_t killAt : steps) {
        SCOPED_TRACE(killAt);
        // Each kill point starts from the same folder: all old files and no added folder.
        fs::remove_all(home() / "data");
        fs::remove_all(home() / "added");
        for (std::size_t i = 0; i < kFiles; ++i) {
            writeBytes(home() / "data" / ("f" + std::to_string(i)), "old " + std::to_string(i));
        }
        const pid_t child = ::fork();
        if (child == 0) {
            UnpackOptions options;
            // The moved hook receives the number of moves done so far; SIGKILL ends the child at
            // once, without any cleanup of its own.
            options.moved = [killAt](std::size_t done, std::size_t) {
                if (done == killAt) ::raise(SIGKILL);
            };
            ::_exit(unpackArchive(archive, home(), options).ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The last file moved before the kill is already new: for killAt 2 that is f1, and for 109
        // or 110 it is f99, as min caps the index at the 100 replaced files.
        EXPECT_EQ(readBytes(home() / "data" / ("f" + std::to_string(std::min(killAt, kFiles) - 1))),
                  "new " + std::to_string(std::min(killAt, kFiles) - 1));

        // Recovery must find the interrupted update and put every old file back; a second call
        // finds nothing left to undo and returns false.
        EXPECT_TRUE(recoverInterruptedUpdate(home()));
        for (std::size_t i = 0; i < kFiles; ++i) {
            ASSERT_EQ(readBytes(home() / "data" / ("f" + std::to_string(i))),
                      "old " + std::to_string(i));
        }
        EXPECT_FALSE(fs::exists(home() / "added"));
        EXPECT_FALSE(fs::exists(home() / ".update-staging"));
        EXPECT_FALSE(fs::exists(home() / ".update-backup"));
        EXPECT_FALSE(recoverInterruptedUpdate(home()));
    }
}

// Two updaters at once: the second neither unpacks nor mistakes the first one's work for an
// interrupted update.
TEST_F(ArchiveUnpack, AnUpdateAtWorkIsLeftAlone) {
    learnerData();
    const fs::path archive = archiveWith({{"wordfern", "new program"}});
    // This descriptor's flock on the folder plays an updater at work; the journal and backup made
    // next look like an interrupted update, which must not be undone while the lock is held.
    const int other = ::open(home().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    fs::create_directories(home() / ".update-backup");
    writeBytes(home() / ".update-backup" / "journal", "R wordfern\n");
    writeBytes(home() / ".update-backup" / "wordfern", "older program");
    EXPECT_FALSE(unpackArchive(archive, home()).ok);
    EXPECT_FALSE(recoverInterruptedUpdate(home()));
    EXPECT_EQ(readBytes(home() / "wordfern"), "old program");
    EXPECT_TRUE(fs::exists(home() / ".update-backup" / "journal"));
    ::close(other);
    // After the lock is released the same archive unpacks.
    EXPECT_TRUE(unpackArchive(archive, home()).ok);
}

}  // namespace
}  // namespace wf
