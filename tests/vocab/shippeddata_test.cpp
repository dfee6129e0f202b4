// The data files committed under data/ must load with the program's own readers, silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "platform/notifier.h"
#include "tests/support/testsupport.h"
#include "online/phonetics.h"
#include "vocab/referencedata.h"

namespace wf {
namespace {

const std::filesystem::path kSource = WF_SOURCE_DIR;

class ShippedData : public ::testing::Test {
protected:
    void SetUp() override { setProgramFolder(kSource); }
    RecordingNotifier m_notifier;
};

// Every line of a file the program parses ends with CR LF and the bytes are strict GB18030.
void expectWellFormedText(const std::filesystem::path& path) {
    SCOPED_TRACE(path.string());
    std::string bytes = test::readBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(decodeGb18030(bytes).ok());
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare LF at byte " << at;
    }
}

// Documents people open in the desktop's text viewer: UTF-8 without a byte-order mark, LF line
// ends, and Chinese text that reads as such.
void expectReadableDocument(const std::filesystem::path& path) {
    SCOPED_TRACE(path.string());
    std::string bytes = test::readBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(firstInvalidUtf8(bytes), std::nullopt);
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\n"));
    EXPECT_NE(bytes.find("混合词库"), std::string::npos);
}

TEST_F(ShippedData, ReferenceFilesLoadWithoutAMessage) {
    for (const char* name :
         {"tt.dat", "word class.dat", "address.dat", "graded.dat", "phonetics.dat"}) {
        expectWellFormedText(kSource / "data" / name);
    }
    // The licence, and the manual and change log that go to the program folder itself.
    expectReadableDocument(kSource / "data" / "LICENSE.txt");
    for (const char* name : {"说明.txt", "更新日志.txt"}) {
        expectReadableDocument(kSource / "dist" / name);
    }
    EXPECT_TRUE(loadWordLists().empty());  // no built-in list ships until one is confirmed
    EXPECT_FALSE(loadWordClasses(m_notifier).empty());
    WordList library = loadMixedLibrary(m_notifier);
    EXPECT_TRUE(m_notifier.messages().empty());

    // Every line of tt.dat is a record: nothing is silently skipped.
    std::string bytes = test::readBytes(kSource / "data" / "tt.dat");
    std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    EXPECT_EQ(library.size(), lines);
    EXPECT_GE(library.size(), 4000u);
    EXPECT_LE(library.size(), 5200u);

    std::set<std::string> seen;
    std::map<char, int> perLetter;
    for (const WordEntry& e : library) {
        ASSERT_FALSE(e.en.empty());
        ASSERT_FALSE(e.ch.empty()) << e.en;
        EXPECT_TRUE(seen.insert(e.en).second) << "twice: " << e.en;
        EXPECT_EQ(e.en.find(' '), std::string::npos) << e.en;
        ++perLetter[e.en[0]];
    }
    // The word-chain game needs words for every initial letter.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        EXPECT_GE(perLetter[letter], 10) << letter;
    }
}

// Everyday words are there, spelled as they are written (proper nouns keep their capital), and
// lead with the sense a learner meets first.
// Every line is a word and its American IPA between slashes, in the symbols the generator uses,
// and every word of the graded lists that CMUdict knows has one.
TEST_F(ShippedData, PhoneticsAreCleanIpaForTheListedWords) {
    const std::string bytes = test::readBytes(kSource / "data" / "phonetics.dat");
    const std::vector<ReferenceRecord> records = parseReferenceRecords(bytes);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    const std::string symbols = "abdefhijklmnoprstuvwzæðŋɑɔəɚɛɝɡɪʃʊʌʒθˈˌ";
    for (const ReferenceRecord& r : records) {
        ASSERT_TRUE(r.field2.size() > 2 && r.field2.front() == '/' && r.field2.back() == '/')
            << r.field1;
        const std::string ipa = r.field2.substr(1, r.field2.size() - 2);
        for (std::size_t i = 0; i < ipa.size();) {
            const auto lead = static_cast<unsigned char>(ipa[i]);
            const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            ASSERT_NE(symbols.find(ipa.substr(i, length)), std::string::npos)
                << r.field1 << " " << r.field2;
            i += length;
        }
    }
    const PhoneticFile file = PhoneticFile::fromBytes(bytes);
    EXPECT_GT(file.size(), 20000u);
    for (const char* word : {"I", "water", "apple", "the", "English", "yesterday", "went", "mice"}) {
        EXPECT_TRUE(file.find(word)) << word;
    }
}

TEST_F(ShippedData, LibraryHasTheEverydayWords) {
    std::map<std::string, std::string> meaning;
    for (const WordEntry& e : loadMixedLibrary(m_notifier)) {
        meaning[e.en] = e.ch;
        EXPECT_TRUE(std::all_of(e.en.begin() + 1, e.en.end(),
                                [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }))
            << e.en;
    }
    for (const char* word :
         {"like", "come", "well", "miss", "need", "father", "brother", "mom", "dad", "uncle",
          "aunt", "morning", "thanks", "listen", "perhaps", "maybe", "always", "yes", "hello",
          "president", "captain", "Monday", "English", "China", "because", "behind", "one"}) {
        EXPECT_TRUE(meaning.contains(word)) << word;
    }
    for (const char* name : {"john", "John", "michael", "jack", "china", "english", "monday"}) {
        EXPECT_FALSE(meaning.contains(name)) << name;
    }
    const std::pair<const char*, const char*> firstSense[] = {
        {"what", "什么"}, {"who", "谁"}, {"why", "为什么"}, {"till", "直到"},
        {"Sunday", "星期日"}, {"miss", "错过"}, {"letter", "信"},
    };
    for (const auto& [word, sense] : firstSense) {
        EXPECT_TRUE(meaning[word].starts_with(sense)) << word << "---" << meaning[word];
    }
}

TEST_F(ShippedData, WordClassTableHasTheLearnerMarksInASafeOrder) {
    std::vector<WordClass> table = loadWordClasses(m_notifier);
    std::map<std::string, std::string> labels;
    for (const WordClass& wc : table) labels[wc.key] = wc.label;
    const std::pair<const char*, const char*> required[] = {
        {"n.", "名词"},     {"v.", "动词"},     {"vt.", "及物动词"}, {"vi.", "不及物动词"},
        {"adj.", "形容词"}, {"a.", "形容词"},   {"adv.", "副词"},    {"ad.", "副词"},
        {"prep.", "介词"},  {"conj.", "连词"},  {"pron.", "代词"},   {"num.", "数词"},
        {"art.", "冠词"},   {"int.", "感叹词"}, {"interj.", "感叹词"}, {"aux.", "助动词"},
        {"abbr.", "缩写"},  {"pl.", "复数"},
    };
    for (const auto& [key, label] : required) EXPECT_EQ(labels[key], label) << key;

    // Keys are removed in table order, so a key that stands inside a longer key must come
    // after it ("pron." before "n.", "adv." before "v.").
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_EQ(table[j].key.find(table[i].key), std::string::npos)
                << '"' << table[i].key << "\" would cut into \"" << table[j].key << '"';
        }
    }
}

bool looksLikeMp3(const std::string& bytes) {
    if (bytes.size() < 400) return false;
    if (bytes.starts_with("ID3")) return true;
    auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    return b0 == 0xFF && (b1 & 0xE0) == 0xE0;
}

TEST_F(ShippedData, EverySoundIsThere) {
    std::vector<std::filesystem::path> files = {"word/0.mp3", "music/later.mp3", "bandari.mp3",
                                                "开始.mp3", "接着.mp3", "胜利.mp3", "错误.mp3"};
    for (int code = 32; code <= 126; ++code) {
        files.push_back("word/" + std::to_string(code) + ".mp3");
    }
    for (const auto& file : files) {
        EXPECT_TRUE(looksLikeMp3(test::readBytes(kSource / "data" / file))) << file;
    }
}

}  // namespace
}  // namespace wf
