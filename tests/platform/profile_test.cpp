/*
 * Tests the INI-style profile functions against real files in a temporary directory. They cover
 * case-insensitive section and key lookup, and writes and deletes that leave every untouched line
 * byte for byte. They also cover keeping an existing file's line-break style and its GB18030 or
 * BOM-marked UTF-8 encoding, refusing names that would break the file, files that cannot be read
 * or written, symbolic links, concurrent writers and the value length cut. Each test writes
 * fixture bytes with writeBytes, calls profileRead, profileWrite, profileDeleteKey or
 * profileDeleteSection, then checks the returned value or the file's bytes through readBytes.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/codec.h"
#include "platform/fileio.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using test::readBytes;
using test::writeBytes;

// Each test gets a fresh directory that is removed afterwards, so file() never sees another test's
// leftovers.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = test::makeTempDir("wordfern-profile-"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path file() const { return m_dir / "sc.ini"; }
    std::filesystem::path m_dir;
};

TEST_F(Profile, ReadsLikeTheWindowsProfileFunctions) {
    // The fixture is stored as GB18030 bytes. It mixes CRLF lines, a comment, a line before any
    // section, padded names and values, and a [settings] section repeated with different case.
    writeBytes(file(), encodeGb18030("; a comment\r\n"
                                     "stray line before any section\r\n"
                                     "[Settings]\r\n"
                                     "  Default =  小明  \r\n"
                                     "quoted=\"  spaced  \"\r\n"
                                     "single='x'\r\n"
                                     "empty=\r\n"
                                     "noequals\r\n"
                                     "[ 小明 ]\r\n"
                                     "class=四级\r\n"
                                     "[settings]\r\n"
                                     "s_time=5\r\n"
                                     "default=second\r\n"));
    // Each case gives a section, a key and the expected value; nullopt means the key is not found.
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"settings", "default", "小明"},  // case-insensitive names, trimmed value
        {"SETTINGS", "DEFAULT", "小明"},  // the first occurrence wins
        {"settings", "quoted", "  spaced  "},
        {"settings", "single", "x"},
        {"settings", "empty", ""},
        {"settings", "noequals", std::nullopt},
        {"settings", "s_time", "5"},  // a duplicate section is searched too
        {"小明", "class", "四级"},
        {"missing", "class", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileRead(file(), c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    // Section names are listed once, as spelled at their first occurrence: the later [settings]
    // adds no second name, and [ 小明 ] is listed without its spaces.
    EXPECT_EQ(profileSectionNames(file()), (std::vector<std::string>{"Settings", "小明"}));
    // A missing file reads as an absent key, not as an error.
    EXPECT_EQ(profileRead(m_dir / "absent.ini", "a", "b"), std::nullopt);
}

TEST_F(Profile, WritesKeepEveryOtherLineByteForByte) {
    const std::string original =
        "; keep me\r\n"
        "[settings]\r\n"
        "default=a\r\n"
        "unknown = kept as is \r\n"
        "\r\n"
        "[other]\r\n"
        "x=1\r\n"
        "\r\n";
    writeBytes(file(), original);
    // The section name differs in case from the file's, so the existing default line is replaced
    // in place and no new section is added.
    ASSERT_TRUE(profileWrite(file(), "SETTINGS", "default", "小红"));
    // A new key goes after the section's last key line, ahead of the blank line that separates it
    // from [other].
    ASSERT_TRUE(profileWrite(file(), "settings", "s_time", "3"));
    // An unknown section is appended at the end of the file, and the whole file comes back encoded
    // as GB18030.
    ASSERT_TRUE(profileWrite(file(), "新用户", "grade", "1.1"));
    EXPECT_EQ(readBytes(file()), encodeGb18030("; keep me\r\n"
                                               "[settings]\r\n"
                                               "default=小红\r\n"
                                               "unknown = kept as is \r\n"
                                               "s_time=3\r\n"
                                               "\r\n"
                                               "[other]\r\n"
                                               "x=1\r\n"
                                               "\r\n"
                                               "[新用户]\r\n"
                                               "grade=1.1\r\n"));
}

TEST_F(Profile, NewFileMissingLineBreakAndLfOnlyFiles) {
    // With no file yet, the new file starts with the section header and uses CRLF line ends.
    ASSERT_TRUE(profileWrite(file(), "settings", "default", "a"));
    EXPECT_EQ(readBytes(file()), "[settings]\r\ndefault=a\r\n");

    writeBytes(file(), "[a]\nx=1");  // LF only, no final line break
    // A line break is added after x=1 so that y=2 does not join the last line, and every added
    // line uses the file's LF style.
    ASSERT_TRUE(profileWrite(file(), "a", "y", "2"));
    ASSERT_TRUE(profileWrite(file(), "b", "z", "3"));
    EXPECT_EQ(readBytes(file()), "[a]\nx=1\ny=2\n[b]\nz=3\n");
}

TEST_F(Profile, DeletesKeysAndEveryCopyOfASection) {
    // [U] is a second copy of [u] under case-insensitive names, and it holds its own class key.
    writeBytes(file(), "[u]\r\nclass=l\r\ngrade=1.1\r\n[keep]\r\nk=v\r\n[U]\r\nclass=dup\r\n");
    // The key name differs in case as well; afterwards class is found in neither copy, while grade
    // stays.
    ASSERT_TRUE(profileDeleteKey(file(), "u", "CLASS"));
    EXPECT_EQ(profileRead(file(), "u", "class"), std::nullopt);
    EXPECT_EQ(profileRead(file(), "u", "grade"), "1.1");
    // Every copy of the section is removed together with its lines, leaving only [keep].
    ASSERT_TRUE(profileDeleteSection(file(), "u"));
    EXPECT_EQ(readBytes(file()), "[keep]\r\nk=v\r\n");
    // Deleting a section from a missing file reports success and creates no file.
    EXPECT_TRUE(profileDeleteSection(m_dir / "absent.ini", "x"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "absent.ini"));
}

TEST_F(Profile, NamesThatWouldCorruptTheFileAreRefused) {
    // Each refused name either contains a bracket, a line break or an equals sign, or is empty.
    // The exists check below shows that no file was created by any of these calls.
    EXPECT_FALSE(profileWrite(file(), "a]b", "k", "v"));
    EXPECT_FALSE(profileWrite(file(), "a\r\n[settings]", "k", "v"));
    EXPECT_FALSE(profileWrite(file(), "s", "k=x", "v"));
    EXPECT_FALSE(profileWrite(file(), "", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(file()));
    // A line break in a value cannot inject a key.
    ASSERT_TRUE(profileWrite(file(), "s", "k", "v\r\ndefault=evil"));
    EXPECT_EQ(profileRead(file(), "s", "k"), "v  default=evil");
    EXPECT_EQ(profileRead(file(), "s", "default"), std::nullopt);
}

TEST_F(Profile, Utf8BomFilesStayUtf8AndBadBytesAreKept) {
    // The UTF-8 byte order mark makes the file read as UTF-8, and a later write keeps both the
    // mark and UTF-8 values.
    writeBytes(file(), "\xEF\xBB\xBF[用户]\r\nclass=词库\r\n");
    EXPECT_EQ(profileRead(file(), "用户", "class"), "词库");
    ASSERT_TRUE(profileWrite(file(), "用户", "grade", "2.3"));
    EXPECT_EQ(readBytes(file()), "\xEF\xBB\xBF[用户]\r\nclass=词库\r\ngrade=2.3\r\n");

    // 0xFF cannot be decoded, so reading gives U+FFFD in its place. Rewriting another key still
    // leaves the bad line's original bytes untouched.
    writeBytes(file(), "[s]\r\nbad=a\xFF\x66\r\nk=1\r\n");
    EXPECT_EQ(profileRead(file(), "s", "bad"),
              "a\xEF\xBF\xBD"
              "f");
    ASSERT_TRUE(profileWrite(file(), "s", "k", "2"));
    EXPECT_EQ(readBytes(file()), "[s]\r\nbad=a\xFF\x66\r\nk=2\r\n");
}

TEST_F(Profile, DeletingTheFirstSectionKeepsTheByteOrderMark) {
    // Deleting [a] removes the lines after the mark but not the mark itself, so the next write
    // still uses UTF-8.
    writeBytes(file(), "\xEF\xBB\xBF[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
    ASSERT_TRUE(profileDeleteSection(file(), "A"));
    EXPECT_EQ(readBytes(file()), "\xEF\xBB\xBF[b]\r\nk=2\r\n");
    ASSERT_TRUE(profileWrite(file(), "c", "k", "中"));
    EXPECT_EQ(readBytes(file()), "\xEF\xBB\xBF[b]\r\nk=2\r\n[c]\r\nk=中\r\n") << "still UTF-8";
}

// Root reads any file; an unreadable file needs another user to look at it.
class AsAnotherUser {
  public:
    // Only a process running as root switches, and only its effective id, so the destructor can
    // return to 0. Any other user is left as it is, because a mode 0 file is already unreadable to
    // it.
    AsAnotherUser() {
        if (::geteuid() == 0) m_switched = ::seteuid(65534) == 0;
    }
    ~AsAnotherUser() {
        if (m_switched) (void)::seteuid(0);
    }

  private:
    // Set only when seteuid succeeded, so the destructor restores root only in that case.
    bool m_switched = false;
};

TEST_F(Profile, FilesThatCannotBeReadOrWrittenAreNeverReplaced) {
    const std::string settings =
        encodeGb18030("[settings]\r\ndefault=小明\r\n[小明]\r\nclass=L\r\n");
    // The directory is opened to everyone so the switched user can still reach the file inside it.
    std::filesystem::permissions(m_dir, std::filesystem::perms::all);

    writeBytes(file(), settings);
    ::chmod(file().c_str(), 0);
    {
        AsAnotherUser other;
        EXPECT_FALSE(readFileBytes(file())) << "the test needs an unreadable file";
        // A file whose content could not be read is never replaced, so each change fails. After
        // mode 0644 is restored, the original bytes are still there.
        EXPECT_FALSE(profileWrite(file(), "settings", "default", "x"));
        EXPECT_FALSE(profileDeleteSection(file(), "小明"));
        EXPECT_FALSE(profileDeleteKey(file(), "settings", "default"));
    }
    ::chmod(file().c_str(), 0644);
    EXPECT_EQ(readBytes(file()), settings);

    ::chmod(file().c_str(), 0444);  // read-only, even for root
    EXPECT_FALSE(profileWrite(file(), "settings", "default", "x"));
    EXPECT_FALSE(profileDeleteSection(file(), "小明"));
    // A write that would change nothing reports success even though the file is read-only.
    EXPECT_TRUE(profileWrite(file(), "settings", "default", "小明")) << "nothing to change";
    EXPECT_EQ(readBytes(file()), settings);
}

TEST_F(Profile, ALinkIsWrittenThroughToItsTarget) {
    std::filesystem::create_directories(m_dir / "elsewhere");
    writeBytes(m_dir / "elsewhere" / "real.ini", "[s]\r\nk=1\r\n");
    // The link target is relative, so it resolves from the directory that holds sc.ini.
    std::filesystem::create_symlink("elsewhere/real.ini", file());
    ASSERT_TRUE(profileWrite(file(), "s", "k", "2"));
    // Deleting a key that is not there succeeds. Neither operation turns the link into a plain
    // file.
    ASSERT_TRUE(profileDeleteKey(file(), "s", "none"));
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(readBytes(m_dir / "elsewhere" / "real.ini"), "[s]\r\nk=2\r\n");
}

TEST_F(Profile, WritesFromSeveralThreadsAreNeverLost) {
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    {
        // The jthreads join when this vector leaves the block, so every write has finished before
        // the file is loaded.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([this, t] {
                for (int k = 0; k < kKeys; ++k) {
                    // Four threads rewrite the same file at once, each in its own section. The
                    // check below needs all 100 keys, so no write may overwrite another's.
                    profileWrite(file(), "s" + std::to_string(t), "k" + std::to_string(k), "v");
                }
            });
        }
    }
    // The file is loaded once into a ProfileDocument, and every key is checked through its value
    // lookup.
    ProfileDocument doc = ProfileDocument::load(file());
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(doc.value("s" + std::to_string(t), "k" + std::to_string(k)), "v")
                << t << " " << k;
        }
    }
}

TEST_F(Profile, LongValuesAreCutToTheBuffer) {
    std::string longValue(3000, 'x');
    // 3000 ASCII bytes plus 3000 two-byte characters make 9000 bytes, which fit the buffer and
    // read back whole.
    for (int i = 0; i < 3000; ++i) longValue += "中";  // 6000 bytes in GB18030
    ASSERT_TRUE(profileWrite(file(), "s", "k", longValue));
    auto read = profileRead(file(), "s", "k");
    ASSERT_TRUE(read);
    EXPECT_EQ(gb18030Length(*read), 3000u + 6000u);
    // 2000 more bytes bring the value to 11000, past kProfileValueBuffer. The read is cut to one
    // byte less than the buffer and is still valid UTF-8.
    longValue += std::string(2000, 'y');
    ASSERT_TRUE(profileWrite(file(), "s", "k", longValue));
    read = profileRead(file(), "s", "k");
    EXPECT_EQ(gb18030Length(*read), kProfileValueBuffer - 1);
    EXPECT_TRUE(isValidUtf8(*read));
}

}  // namespace
}  // namespace wf
