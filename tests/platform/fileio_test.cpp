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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_FALSE(writeFileAtomically(dir / "no" / "such" / "folder.xml", "x"));
    EXPECT_FALSE(readFileBytes(dir / "absent"));
    EXPECT_FALSE(readFileBytes(dir));
    std::filesystem::remove_all(dir);
}

TEST(FileIo, ReadOnlyFilesAreKeptAndLinksWrittenThrough) {
    auto dir = test::makeTempDir("wordfern-io-");
    auto path = dir / "sc.ini";
    test::writeBytes(path, "mine");
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    EXPECT_EQ(test::readBytes(path), "mine");

    // A chain of two links, one of them relative.
    std::filesystem::create_directories(dir / "real");
    test::writeBytes(dir / "real" / "words.xml", "old");
    std::filesystem::create_symlink(dir / "real" / "words.xml", dir / "middle.xml");
    std::filesystem::create_symlink("middle.xml", dir / "w.xml");
    ASSERT_TRUE(writeFileAtomically(dir / "w.xml", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "w.xml"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "middle.xml"));
    EXPECT_EQ(test::readBytes(dir / "real" / "words.xml"), "new");

    std::filesystem::create_symlink("loop.xml", dir / "loop.xml");
    EXPECT_FALSE(writeFileAtomically(dir / "loop.xml", "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop.xml"));
    std::filesystem::remove_all(dir);
}

TEST(FileIo, NamesDifferingOnlyInLetterCaseFindTheSameEntry) {
    auto dir = test::makeTempDir("wordfern-io-");
    test::writeBytes(dir / "Tom-words.xml", "x");
    EXPECT_EQ(entryIgnoringCase(dir, "tom-WORDS.xml"), dir / "Tom-words.xml");
    EXPECT_EQ(entryIgnoringCase(dir, "Tom-words.xml"), dir / "Tom-words.xml");
    EXPECT_EQ(entryIgnoringCase(dir, "new.xml"), dir / "new.xml")
        << "nothing there: the name as given";
    EXPECT_EQ(entryIgnoringCase(dir / "absent", "a"), dir / "absent" / "a");
    std::filesystem::remove_all(dir);
}

TEST(FileIo, UnreadableFilesAreKeptUnderANewName) {
    auto dir = test::makeTempDir("wordfern-io-");
    auto path = dir / "a-words.xml";
    test::writeBytes(path, "broken");
    auto kept = keepUnreadableFile(path, "20260101-120000");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->filename(), "a-words.xml.unreadable-20260101-120000");
    EXPECT_EQ(test::readBytes(*kept), "broken");
    test::writeBytes(path, "broken again");
    auto second = keepUnreadableFile(path, "20260101-120000");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *kept);
    EXPECT_EQ(test::readBytes(*kept), "broken");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wf
