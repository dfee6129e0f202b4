/*
 * Exercises the file helpers on real temporary folders: how a file is replaced in one step and
 * what is refused, how an existing name is found whatever its letter case, how a broken file is
 * set aside, which leftovers of stopped writes and downloads are removed, and how audio is told
 * apart from other bytes by how it begins. Each test makes its own folder with makeTempDir and
 * removes it at the end.
 */
#include "platform/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

TEST(FileIo, AtomicWriteReplacesWholeAndKeepsPermissions) {
    auto dir = test::makeTempDir("wordfern-io-");
    auto path = dir / "f.xml";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(*readFileBytes(path), "new");
    struct stat st {};
    ::stat(path.c_str(), &st);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // A missing parent folder makes the write fail; no folders are made.
    EXPECT_FALSE(writeFileAtomically(dir / "no" / "such" / "folder.xml", "x"));
    EXPECT_FALSE(readFileBytes(dir / "absent"));
    // Reading a folder gives no bytes, as a missing file does.
    EXPECT_FALSE(readFileBytes(dir));
    std::filesystem::remove_all(dir);
}

TEST(FileIo, ReadOnlyFilesAreKeptAndLinksWrittenThrough) {
    auto dir = test::makeTempDir("wordfern-io-");
    auto path = dir / "sc.ini";
    test::writeBytes(path, "mine");
    ::chmod(path.c_str(), 0444);
    // A 0444 file is not replaced, and its contents stay.
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    EXPECT_EQ(test::readBytes(path), "mine");

    // A chain of two links, one of them relative.
    std::filesystem::create_directories(dir / "real");
    test::writeBytes(dir / "real" / "words.xml", "old");
    std::filesystem::create_symlink(dir / "real" / "words.xml", dir / "middle.xml");
    // w.xml points to middle.xml, resolved against dir, which points to real/words.xml: the write
    // must follow both and replace only the last.
    std::filesystem::create_symlink("middle.xml", dir / "w.xml");
    ASSERT_TRUE(writeFileAtomically(dir / "w.xml", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "w.xml"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "middle.xml"));
    EXPECT_EQ(test::readBytes(dir / "real" / "words.xml"), "new");

    // A link to itself never resolves: the write fails and the link stays as it was.
    std::filesystem::create_symlink("loop.xml", dir / "loop.xml");
    EXPECT_FALSE(writeFileAtomically(dir / "loop.xml", "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop.xml"));
    std::filesystem::remove_all(dir);
}

TEST(FileIo, NamesDifferingOnlyInLetterCaseFindTheSameEntry) {
    auto dir = test::makeTempDir("wordfern-io-");
    test::writeBytes(dir / "Tom-words.xml", "x");
    // Both a differently cased name and the exact one give the entry's own spelling.
    EXPECT_EQ(entryIgnoringCase(dir, "tom-WORDS.xml"), dir / "Tom-words.xml");
    EXPECT_EQ(entryIgnoringCase(dir, "Tom-words.xml"), dir / "Tom-words.xml");
    EXPECT_EQ(entryIgnoringCase(dir, "new.xml"), dir / "new.xml")
        << "nothing there: the name as given";
    // With no match, or no folder at all, the name is joined to the folder as given.
    EXPECT_EQ(entryIgnoringCase(dir / "absent", "a"), dir / "absent" / "a");
    std::filesystem::remove_all(dir);
}

TEST(FileIo, UnreadableFilesAreKeptUnderANewName) {
    auto dir = test::makeTempDir("wordfern-io-");
    auto path = dir / "a-words.xml";
    test::writeBytes(path, "broken");
    // The stamp is added after the whole file name, extension included.
    auto kept = keepUnreadableFile(path, "20260101-120000");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->filename(), "a-words.xml.unreadable-20260101-120000");
    EXPECT_EQ(test::readBytes(*kept), "broken");
    test::writeBytes(path, "broken again");
    // The same stamp a second time gives another name, and the first kept copy keeps its contents.
    auto second = keepUnreadableFile(path, "20260101-120000");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *kept);
    EXPECT_EQ(test::readBytes(*kept), "broken");
    std::filesystem::remove_all(dir);
}

// What a failed download or a killed write left goes; the learner's files, and names that only
// look alike, stay.
TEST(LeftoverFiles, PartFilesAndStoppedWritesGo) {
    const std::filesystem::path folder = test::makeTempDir("wordfern-leftovers-");
    // Kept are look-alikes: a.partial is not .part, .unit1.xml.abc has three characters after the
    // name rather than six, and .x.y.abcde! has a sign among its six.
    const char* gone[] = {"unit1/unit3.mp3.part", "unit1/.unit1.xml.Ab12Cd", ".小明-words.xml.x9Y8z7"};
    const char* kept[] = {"unit1/unit1.xml", "unit1/unit3.mp3", "unit1/.hidden", "a.partial",
                          ".unit1.xml.abc", "小明-words.xml", ".x.y.abcde!"};
    for (const char* name : gone) test::writeBytes(folder / name, "x");
    for (const char* name : kept) test::writeBytes(folder / name, "x");
    // The count is of removed files, and reaches into the unit1 subfolder.
    EXPECT_EQ(removeLeftoverFiles(folder), 3);
    for (const char* name : gone) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    // A missing folder is no error: nothing is removed and 0 is returned.
    EXPECT_EQ(removeLeftoverFiles(folder / "missing"), 0);
    std::filesystem::remove_all(folder);
}

TEST(Recordings, OnlyWhatBeginsLikeAnMp3CountsAsOne) {
    // An MP3 starts with an ID3 tag or with a frame header: byte 0xFF, then a byte whose top three
    // bits are set and whose version is not the reserved one, then a valid bit rate index; empty
    // and two-byte inputs are too short for either.
    const struct {
        std::string bytes;
        bool mp3;
    } cases[] = {
        {"ID3\x04\x00", true},
        {"\xFF\xFB\x90\x64", true},   // MPEG-1 layer III, 128 kbit/s
        {"\xFF\xF3\x60\xC4", true},   // MPEG-2 layer III
        {"\xFF\xFB\xF0\x64", false},  // a bit rate index that does not exist
        {"\xFF\xE9\x90\x64", false},  // a reserved version
        {"<html>busy</html>", false},
        {"RIFF....WAVE", false},
        {"", false},
        {"ID", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeMp3(c.bytes), c.mp3) << c.bytes;
}

}  // namespace
}  // namespace wf
