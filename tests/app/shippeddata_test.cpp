// The version stamp of the shipped files and the update of a program folder filled earlier.
#include "app/shippeddata.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/digest.h"
#include "platform/notifier.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The committed manifest must describe exactly what data/ and dist/ hold, or a program folder
// would never receive a changed file (or would refuse a correct one).
TEST(ShippedManifest, MatchesTheFilesInDataAndDist) {
    // The test reads the committed manifest from the source tree named by WF_SOURCE_DIR and never
    // writes one, so it fails until the stamp tool has been run again.
    const fs::path root = WF_SOURCE_DIR;
    const auto text = test::readBytes(root / "data" / kManifestName);
    const auto manifest = parseShippedManifest(text);
    ASSERT_TRUE(manifest) << "data/manifest.sha256 is missing or malformed: run tools/stamp-data";
    EXPECT_GE(manifest->version, 1);
    std::map<std::string, std::string> onDisk;
    // Files are keyed the way the manifest names them: a file under data/ keeps its "data/"
    // prefix, while a file under dist/ is keyed by its bare relative path. For example,
    // data/tt.dat becomes "data/tt.dat" and dist/说明.txt becomes "说明.txt".
    for (const char* top : {"data", "dist"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = fs::relative(entry.path(), root / top).string();
            // The manifest cannot hold its own hash, so it is left out of the comparison; the
            // parser also refuses a line that names it.
            if (std::string(top) == "data" && relative == kManifestName) continue;
            const std::string target = std::string(top) == "data" ? "data/" + relative : relative;
            // The std::map keeps the paths sorted, so the stale list printed on failure comes out
            // in a fixed order.
            onDisk[target] = sha256Hex(test::readBytes(entry.path()));
        }
    }
    // There are three ways to be stale: on disk but unlisted, listed with another hash, and listed
    // but no longer on disk. Both loops are needed to catch all three.
    std::vector<std::string> stale;
    for (const auto& [path, hash] : onDisk) {
        auto listed = manifest->files.find(path);
        if (listed == manifest->files.end()) {
            stale.push_back(path + " (not listed)");
        } else if (listed->second != hash) {
            stale.push_back(path + " (changed)");
        }
    }
    for (const auto& [path, hash] : manifest->files) {
        if (!onDisk.count(path)) stale.push_back(path + " (gone)");
    }
    EXPECT_TRUE(stale.empty()) << "data/ or dist/ changed after data/manifest.sha256 was "
                                  "written; run tools/stamp-data. "
                               << ::testing::PrintToString(stale);
}

TEST(ShippedManifest, ReadsItsLinesAndRefusesPathsOutsideTheShippedPlaces) {
    // These are two different 64-character lower-case hex strings, the form the parser accepts for
    // a SHA-256 digest.
    const std::string a(64, 'a'), b(64, 'b');
    // The accepted text mixes CRLF and LF endings, a comment line, a path with a space, a
    // non-ASCII path at the top level and an "earlier" line. Each hash is separated from its path
    // by exactly two spaces.
    const auto good =
        parseShippedManifest("# comment\r\nversion 7\r\n" + a + "  data/word class.dat\r\n" + b +
                             "  说明.txt\n" + "earlier " + b + "  data/word class.dat\n");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->version, 7);
    // The "earlier" line does not enter files, so data/word class.dat keeps hash a there.
    EXPECT_EQ(good->files,
              (std::map<std::string, std::string>{{"data/word class.dat", a}, {"说明.txt", b}}));
    // earlier maps a path to the set of hashes its content once had, and that set is kept apart
    // from the current hash.
    EXPECT_EQ(good->earlier.at("data/word class.dat"), std::set<std::string>{b});

    // Each of these texts must be refused as a whole. An entry without a reason shares the reason
    // of the entry above it: SC.INI is the settings file in other case, a doubled slash or a
    // backslash is a malformed path, 63 characters is a short hash, and a single space is the
    // wrong separator.
    const std::string bad[] = {
        "",                                           // no version
        "version 1\nversion 2\n",                     // two versions
        "version x\n",                                //
        "version 1\n" + a + "  ../outside.txt\n",     // climbs out
        "version 1\n" + a + "  /etc/passwd\n",        //
        "version 1\n" + a + "  data/../sc.ini\n",     //
        "version 1\n" + a + "  sc.ini\n",             // the user's settings
        "version 1\n" + a + "  SC.INI\n",             //
        "version 1\n" + a + "  school/cet4/u.xml\n",  // the user's word lists
        "version 1\n" + a + "  data//tt.dat\n",       //
        "version 1\n" + a + "  data\\tt.dat\n",       //
        "version 1\n" + a + "  data/manifest.sha256\n",
        "version 1\n" + std::string(64, 'A') + "  data/tt.dat\n",  // not lower-case hex
        "version 1\n" + a.substr(1) + "  data/tt.dat\n",
        "version 1\n" + a + " data/tt.dat\n",
        "version 1\n" + a + "  data/tt.dat\n" + b + "  data/tt.dat\n",  // listed twice
    };
    // The text is streamed into the failure message, so the case that was wrongly accepted is
    // named.
    for (const std::string& text : bad) EXPECT_FALSE(parseShippedManifest(text)) << text;
}

// A shipped installation (source/data and source/docs) and a program folder.
class ShippedFilesUpdateTest : public test::TempHome {
  protected:
    fs::path source() const { return home() / "source"; }
    fs::path program() const { return home() / "program"; }
    fs::path shippedFile(const std::string& path) const {
        // rfind(prefix, 0) == 0 is a prefix test. Paths under data/ live in source() itself, and
        // every other shipped path lives in source()/docs.
        return path.rfind("data/", 0) == 0 ? source() / path : source() / "docs" / path;
    }
    // Writes the shipped files and returns the manifest written beside them.
    std::string ship(int version, const std::map<std::string, std::string>& files,
                     const std::multimap<std::string, std::string>& earlier = {}) {
        // The manifest is built in the format the parser reads: a version line, then "hash  path"
        // for each file, then "earlier hash  path" for each older content.
        std::string manifest = "version " + std::to_string(version) + "\n";
        for (const auto& [path, bytes] : files) {
            test::writeBytes(shippedFile(path), bytes);
            manifest += sha256Hex(bytes) + "  " + path + "\n";
        }
        for (const auto& [path, bytes] : earlier) {
            manifest += "earlier " + sha256Hex(bytes) + "  " + path + "\n";
        }
        // The manifest is written to source/data, beside the shipped data files.
        test::writeBytes(source() / "data" / kManifestName, manifest);
        return manifest;
    }
    // The manifest a program folder was filled from.
    void stampProgram(int version, const std::map<std::string, std::string>& files) {
        std::string manifest = "version " + std::to_string(version) + "\n";
        for (const auto& [path, bytes] : files) manifest += sha256Hex(bytes) + "  " + path + "\n";
        test::writeBytes(program() / "data" / kManifestName, manifest);
    }
    ShippedFilesUpdate update() {
        // The first data place does not exist, so the update is expected to pass over it and use
        // source/data.
        return updateShippedFiles(program(), {home() / "absent", source() / "data"},
                                  {source() / "docs"}, m_notifier);
    }
    std::string inProgram(const std::string& path) const {
        return test::readBytes(program() / path);
    }
    // The recorder collects what the update tells the user, so tests can check how many messages
    // there were, their text and their icon.
    RecordingNotifier m_notifier;
};

TEST_F(ShippedFilesUpdateTest, NewerVersionReplacesWhatWasShippedAndKeepsWhatTheUserChanged) {
    const std::map<std::string, std::string> v1 = {
        {"data/tt.dat", "apple---苹果"}, {"data/address.dat", "lists 1"},
        {"data/bandari.mp3", "music"},   {"说明.txt", "manual 1"},
        {"更新日志.txt", "changes 1"},
    };
    // Compared with v1: tt.dat, address.dat and both documents changed, bandari.mp3 is unchanged,
    // and word class.dat and music/later.mp3 are new to the stamp.
    const std::map<std::string, std::string> v2 = {
        {"data/tt.dat", "apple---苹果\r\ncome---来"},
        {"data/address.dat", "lists 2"},
        {"data/word class.dat", "n.---名词"},  // before version 1 it shipped without a stamp
        {"data/bandari.mp3", "music"},
        {"data/music/later.mp3", "later"},
        {"说明.txt", "manual 2"},
        {"更新日志.txt", "changes 2"},
    };
    // The earlier hash of "n.---名" is what lets the unstamped word class.dat in the folder be
    // recognised as shipped content and replaced.
    const std::string manifest = ship(2, v2, {{"data/word class.dat", "n.---名"}});
    stampProgram(1, v1);
    // The folder's tt.dat and 说明.txt still equal v1, so they can be replaced. address.dat is the
    // user's own edit and must be kept. word class.dat matches the earlier hash. bandari.mp3
    // already equals v2.
    test::writeBytes(program() / "data" / "tt.dat", v1.at("data/tt.dat"));
    test::writeBytes(program() / "data" / "address.dat", "我的词库---http://example.org/?p=");
    test::writeBytes(program() / "data" / "word class.dat", "n.---名");
    test::writeBytes(program() / "data" / "bandari.mp3", "music");
    test::writeBytes(program() / "说明.txt", "manual 1");
    test::writeBytes(home() / "my changes.txt", "mine");
    // 更新日志.txt is replaced by a link to a user file; the link must survive and its target must not
    // be written through.
    fs::create_symlink(home() / "my changes.txt", program() / "更新日志.txt");
    // mine.dat, sc.ini and the word list are never named by the manifest, so the update must leave
    // them as they are.
    test::writeBytes(program() / "data" / "mine.dat", "mine");
    test::writeBytes(program() / "sc.ini", "[settings]\r\n");
    test::writeBytes(program() / "school" / "cet4" / "unit1" / "unit1.xml", "x");

    const ShippedFilesUpdate result = update();
    // The written list is in sorted path order. bandari.mp3 is absent from it because its content
    // already matched.
    EXPECT_EQ(result.written, (std::vector<std::string>{"data/music/later.mp3", "data/tt.dat",
                                                        "data/word class.dat", "说明.txt"}));
    // Files whose content matches neither the old stamp nor an earlier hash are kept, and this
    // includes the symlinked document.
    EXPECT_EQ(result.kept, (std::vector<std::string>{"data/address.dat", "更新日志.txt"}));
    EXPECT_TRUE(result.failed.empty());
    for (const std::string& path : result.written) EXPECT_EQ(inProgram(path), v2.at(path)) << path;
    EXPECT_EQ(inProgram("data/address.dat"), "我的词库---http://example.org/?p=");
    EXPECT_TRUE(fs::is_symlink(program() / "更新日志.txt"));
    EXPECT_EQ(test::readBytes(home() / "my changes.txt"), "mine");
    EXPECT_EQ(inProgram("data/mine.dat"), "mine");
    EXPECT_EQ(inProgram("sc.ini"), "[settings]\r\n");
    EXPECT_EQ(inProgram("school/cet4/unit1/unit1.xml"), "x");
    // After a run without failures, the folder's stamp is a byte copy of the shipped manifest.
    EXPECT_EQ(inProgram("data/manifest.sha256"), manifest);
    // A name beginning with '.' would be a temporary file left behind by writing; none may remain
    // anywhere in the folder.
    for (const auto& entry : fs::recursive_directory_iterator(program())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();  // no temp
    }
    // The user hears once which changed files were kept, and where the new ones are.
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    const std::string& told = m_notifier.messages()[0].text;
    // The message pairs each kept path with the place of its new copy, inside full-width
    // parentheses; a document's new copy is under docs.
    EXPECT_NE(told.find("data/address.dat（" + (source() / "data" / "address.dat").string() + "）"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("更新日志.txt（" + (source() / "docs" / "更新日志.txt").string() + "）"),
              std::string::npos);
    EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Information);

    m_notifier.clear();
    // The stamp now carries version 2, so a second run writes, keeps and says nothing.
    const ShippedFilesUpdate again = update();
    EXPECT_TRUE(again.written.empty() && again.kept.empty() && again.failed.empty());
    EXPECT_TRUE(m_notifier.messages().empty());
}

// A folder filled before the stamp existed: only contents known to have shipped are replaced.
TEST_F(ShippedFilesUpdateTest, FolderWithoutAStampReplacesOnlyContentsThatShipped) {
    // No stampProgram call is made here, so the folder has no stamp. tt.dat has had two earlier
    // contents and address.dat one.
    ship(3, {{"data/tt.dat", "tt 3"}, {"data/address.dat", "lists 3"}, {"说明.txt", "manual 3"}},
         {{"data/tt.dat", "tt 1"}, {"data/tt.dat", "tt 2"}, {"data/address.dat", "lists 1"}});
    // "tt 1" matches an earlier hash and is replaced. "lists 2, edited" matches none and is kept.
    // 说明.txt is missing from the folder and is written.
    test::writeBytes(program() / "data" / "tt.dat", "tt 1");
    test::writeBytes(program() / "data" / "address.dat", "lists 2, edited");

    const ShippedFilesUpdate result = update();
    EXPECT_EQ(result.written, (std::vector<std::string>{"data/tt.dat", "说明.txt"}));
    EXPECT_EQ(result.kept, std::vector<std::string>{"data/address.dat"});
    EXPECT_EQ(inProgram("data/tt.dat"), "tt 3");
    EXPECT_EQ(inProgram("data/address.dat"), "lists 2, edited");
    EXPECT_EQ(inProgram("说明.txt"), "manual 3");
}

// Starting at the same (or a newer) version reads the two stamps and nothing else.
TEST_F(ShippedFilesUpdateTest, SameOrNewerStampTouchesNothing) {
    ship(2, {{"data/tt.dat", "tt 2"}, {"说明.txt", "manual 2"}});
    // A folder stamp of 2 or of 5 is at least the shipped 2, so nothing is touched, even though
    // tt.dat differs and 说明.txt is missing.
    for (int folderVersion : {2, 5}) {
        stampProgram(folderVersion, {{"data/tt.dat", "tt 1"}});
        test::writeBytes(program() / "data" / "tt.dat", "tt 1");
        const ShippedFilesUpdate result = update();
        EXPECT_TRUE(result.written.empty() && result.kept.empty()) << folderVersion;
        EXPECT_EQ(inProgram("data/tt.dat"), "tt 1");
        EXPECT_FALSE(fs::exists(program() / "说明.txt"));
    }
    EXPECT_TRUE(m_notifier.messages().empty());
}

TEST_F(ShippedFilesUpdateTest, AFailedWriteLeavesTheOldStampSoTheNextStartTriesAgain) {
    ship(2, {{"data/music/later.mp3", "later 2"}, {"data/tt.dat", "tt 2"}});
    stampProgram(1, {{"data/tt.dat", "tt 1"}});
    test::writeBytes(program() / "data" / "tt.dat", "tt 1");
    // A regular file stands where data/music must be a folder, which makes writing later.mp3 fail.
    test::writeBytes(program() / "data" / "music", "a file where the folder belongs");

    ShippedFilesUpdate result = update();
    EXPECT_EQ(result.failed, std::vector<std::string>{"data/music/later.mp3"});
    EXPECT_EQ(inProgram("data/tt.dat"), "tt 2");  // what could be written was
    // The stamp stays at version 1, so the next start compares against it again instead of
    // assuming everything is done.
    EXPECT_NE(inProgram("data/manifest.sha256").find("version 1"), std::string::npos);

    fs::remove(program() / "data" / "music");
    result = update();
    // tt.dat already holds "tt 2" from the first run, so only the failed file is written now.
    EXPECT_EQ(result.written, std::vector<std::string>{"data/music/later.mp3"});
    EXPECT_TRUE(result.failed.empty());
    EXPECT_NE(inProgram("data/manifest.sha256").find("version 2"), std::string::npos);
}

// A damaged shipped copy is never installed; the rest of the update still completes.
TEST_F(ShippedFilesUpdateTest, AShippedCopyThatDoesNotMatchItsStampIsNotInstalled) {
    ship(2, {{"data/tt.dat", "tt 2"}, {"data/address.dat", "lists 2"}});
    // The shipped copy is changed after the manifest was made, so its bytes no longer match the
    // listed hash.
    test::writeBytes(source() / "data" / "tt.dat", "tt 2, damaged");
    const ShippedFilesUpdate result = update();
    EXPECT_EQ(result.failed, std::vector<std::string>{"data/tt.dat"});
    EXPECT_EQ(result.written, std::vector<std::string>{"data/address.dat"});
    // The folder had no tt.dat, and it is left without one rather than given the damaged bytes.
    EXPECT_FALSE(fs::exists(program() / "data" / "tt.dat"));
}

// An installation without a stamp is copied as before: data/ whole when the folder has none,
// documents only when missing.
TEST_F(ShippedFilesUpdateTest, SourceWithoutAStampIsCopiedOnlyWhereNothingIs) {
    test::writeBytes(source() / "data" / "tt.dat", "tt");
    test::writeBytes(source() / "docs" / "说明.txt", "manual");
    test::writeBytes(program() / "更新日志.txt", "mine");
    test::writeBytes(source() / "docs" / "更新日志.txt", "changes");
    // Without a shipped manifest, data/ is copied because the folder has none. Documents are added
    // only where missing, so 更新日志.txt stays "mine".
    update();
    EXPECT_EQ(inProgram("data/tt.dat"), "tt");
    EXPECT_EQ(inProgram("说明.txt"), "manual");
    EXPECT_EQ(inProgram("更新日志.txt"), "mine");
}

}  // namespace
}  // namespace wf
