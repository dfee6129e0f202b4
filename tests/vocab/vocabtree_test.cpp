/*
 * Tests, in a temporary home from test::TempHome, the path helpers that place each list's units
 * under school/<list>/unit<N>/ and the name checks that keep writeUnitFile inside that tree. A
 * refused name must leave no folder behind, and a list name holding an XML special character must
 * still give a unit file that readWordFile can parse.
 */
#include "vocab/vocabtree.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

using VocabTree = test::TempHome;

TEST_F(VocabTree, PathsFollowTheTree) {
    EXPECT_EQ(unitFolder("四级", 3), home() / "school" / "四级" / "unit3");
    EXPECT_EQ(unitFilePath("四级", 3), home() / "school" / "四级" / "unit3" / "unit3.xml");
    // The third argument names the file, not the folder: (3, 12) gives unit3/unit12.mp3.
    EXPECT_EQ(recordingPath("四级", 3, 12), home() / "school" / "四级" / "unit3" / "unit12.mp3");
    EXPECT_FALSE(unitExists("四级", 1));
    ASSERT_TRUE(writeUnitFile("四级", 1, {{"a", "甲", "", ""}}, UnitKind::BuiltIn));
    // unitExists turns true once writeUnitFile has made that unit, and stays false for unit 2 of
    // the same list.
    EXPECT_TRUE(unitExists("四级", 1));
    EXPECT_FALSE(unitExists("四级", 2));
}

TEST_F(VocabTree, NamesThatLeaveTheTreeAreRefused) {
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(isSafeName(name)) << name;
        EXPECT_FALSE(writeUnitFile(name, 1, {}, UnitKind::Custom)) << name;
    }
    EXPECT_TRUE(isSafeName("my list (2)"));
    EXPECT_FALSE(std::filesystem::exists(home() / "x"));
    // The favourites live in school/collection/: no list may take that folder.
    for (const char* name : {"collection", "COLLECTION", "Collection"}) {
        EXPECT_FALSE(isSafeListName(name)) << name;
        EXPECT_FALSE(writeUnitFile(name, 1, {{"a", "一", "", ""}}, UnitKind::Custom)) << name;
    }
    // Control characters would break the list's line in sc.ini.
    for (const char* name : {"x\ny", "x\ry", "tab\tname", "bell\a"}) {
        EXPECT_FALSE(isSafeListName(name)) << name;
        EXPECT_FALSE(writeUnitFile(name, 1, {{"a", "一", "", ""}}, UnitKind::Custom)) << name;
    }
    EXPECT_TRUE(isSafeListName("collections"));
    // "collections" passes the check, but none of the refused writes above may have made the
    // favourites folder.
    EXPECT_FALSE(std::filesystem::exists(home() / "school" / "collection"));
}

TEST_F(VocabTree, ListNamesThatXmlCannotTakeStillGiveReadableUnits) {
    ASSERT_TRUE(
        writeUnitFile("my list & more", 1, {{"cat", "猫", "", std::nullopt}}, UnitKind::Custom));
    WordFileRead read = readWordFile(unitFilePath("my list & more", 1));
    ASSERT_EQ(read.error, WordFileError::None) << read.detail;
    EXPECT_EQ(read.words.at(0).ch, "猫");
}

}  // namespace
}  // namespace wf
