/*
 * Tests word favourites. collectWord adds a word with its collection time to a named list file
 * under the program folder, and collectionFiles finds the list files. loadFavourites merges those
 * files into one word array, with per-file word numbers counted from 1, and favouriteLines formats
 * one word for display. Each test runs in its own temporary program folder.
 */
#include "study/favourites.h"

#include <gtest/gtest.h>

#include <fstream>

#include "home/programfolder.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

// Each test word gets a fixed meaning and word class, so only the English and the sentence vary.
WordEntry word(std::string en, std::string sentence = {}) {
    WordEntry w;
    w.en = std::move(en);
    w.ch = "义";
    w.wc = "n.";
    w.sentence = std::move(sentence);
    return w;
}

class FavouritesTest : public ::testing::Test {
  protected:
    // setProgramFolder points collection at the temporary folder, so collected files land under
    // m_home.
    void SetUp() override {
        m_home = test::makeTempDir("wordfern-favourites-");
        setProgramFolder(m_home);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }
    std::filesystem::path m_home;
    RecordingNotifier m_notifier;
};

TEST_F(FavouritesTest, TwoListsGiveTwoFilesEachWithItsOwnWordsAndABrokenFileStaysListed) {
    // The first collection of a list creates the folder and the file.
    ASSERT_TRUE(collectWord("B", word("pear"), LocalTime{2026, 3, 5, 14, 0, 0}, m_notifier));
    ASSERT_TRUE(collectWord("A", word("apple"), LocalTime{2026, 3, 5, 9, 1, 2}, m_notifier));
    ASSERT_TRUE(collectWord("A", word("apple"), LocalTime{2026, 3, 5, 9, 1, 2}, m_notifier));
    const std::filesystem::path folder = m_home / "school" / "collection";
    // A broken file in a subfolder shows that the search goes into subfolders and that loading
    // keeps a file it cannot parse.
    std::filesystem::create_directories(folder / "old");
    std::ofstream(folder / "old" / "C.xml") << "<not xml";

    const std::vector<std::filesystem::path> files = collectionFiles(folder);
    ASSERT_EQ(files.size(), 3u);
    // Files come sorted by name, and their word numbers index favourites.words from 1 in that
    // order. A holds words 1 and 2, and B holds 3, which is words[2].
    const Favourites favourites = loadFavourites(files, m_notifier);
    ASSERT_EQ(favourites.files.size(), 3u);
    EXPECT_EQ(favourites.files[0].name, "A");
    EXPECT_EQ(favourites.files[0].words, (std::vector<int>{1, 2}));  // collected twice, kept twice
    EXPECT_EQ(favourites.files[1].name, "B");
    EXPECT_EQ(favourites.files[1].words, (std::vector<int>{3}));
    EXPECT_EQ(favourites.files[2].name, "C");
    EXPECT_TRUE(favourites.files[2].words.empty());
    ASSERT_EQ(favourites.words.size(), 3u);
    EXPECT_EQ(favourites.words[2].en, "pear");

    const std::vector<std::string> lines = favouriteLines(favourites.words[2]);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "pear");
    // The last line starts with the collection-time label and shows the hour of collection, 14
    // here.
    EXPECT_EQ(lines[4].rfind("收藏时间：", 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find("14时"), std::string::npos) << lines[4];
}

TEST_F(FavouritesTest, TheExampleBlockIsOneLine) {
    const auto lines = favouriteLines(word("apple", "apple 的例句\r\nI like apples.\r\n我喜欢苹果。"));
    // The CR LF breaks of the example block become single blanks.
    EXPECT_EQ(lines[3], "apple 的例句 I like apples. 我喜欢苹果。");
}

TEST_F(FavouritesTest, APhoneticLineStandsUnderTheWord) {
    // A phonetic line moves every later line down by one, so the example block is at index 4 of
    // six.
    const auto lines = favouriteLines(word("water", "例句"), std::string("/ˈwɔtɚ/"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "water");
    EXPECT_EQ(lines[1], "/ˈwɔtɚ/");
    EXPECT_EQ(lines[4], "例句");
}

TEST_F(FavouritesTest, NoFolderGivesNoFiles) {
    EXPECT_TRUE(collectionFiles(m_home / "school" / "collection").empty());
}

}  // namespace
}  // namespace wf
