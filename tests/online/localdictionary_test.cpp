#include "online/localdictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A dictionary file in the generator's layout, keys sorted by their GB18030 bytes.
std::string dictionaryBytes(const std::map<std::string, std::string>& chinese,
                            const std::map<std::string, std::string>& english) {
    std::string blob;
    std::string rows;
    auto index = [&](const std::map<std::string, std::string>& table) {
        std::map<std::string, std::string> sorted;
        for (const auto& [k, v] : table) sorted[encodeGb18030(k)] = encodeGb18030(v);
        for (const auto& [k, v] : sorted) {
            put32(rows, static_cast<std::uint32_t>(blob.size()));
            put32(rows, static_cast<std::uint32_t>(k.size()));
            blob += k;
            put32(rows, static_cast<std::uint32_t>(blob.size()));
            put32(rows, static_cast<std::uint32_t>(v.size()));
            blob += v;
        }
    };
    index(chinese);
    index(english);
    std::string out = "WFDICT1\n";
    put32(out, static_cast<std::uint32_t>(chinese.size()));
    put32(out, static_cast<std::uint32_t>(english.size()));
    put32(out, static_cast<std::uint32_t>(blob.size()));
    return out + rows + blob;
}

std::shared_ptr<const DictionaryFile> sample() {
    auto file = DictionaryFile::fromBytes(
        dictionaryBytes({{"苹果", "苹果（蘋果） [píng guǒ] apple"},
                         {"蘋果", "苹果（蘋果） [píng guǒ] apple"},
                         {"吃", "吃 [chī] to eat"},
                         {"我", "我 [wǒ] I; me"},
                         {"吃饭", "吃饭（吃飯） [chī fàn] to have a meal"}},
                        {{"apple", "n. 苹果"},
                         {"study", "v. 学习"},
                         {"run", "v. 跑"},
                         {"eat", "v. 吃"},
                         {"ice cream", "n. 冰淇淋"}}));
    return file ? std::make_shared<const DictionaryFile>(std::move(*file)) : nullptr;
}

TEST(LocalDictionary, LooksWordsUpBothWays) {
    LocalDictionary dictionary(sample());
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"apple", "n. 苹果"},
        {"  Apple. ", "n. 苹果"},
        {"studies", "v. 学习"},  // forms are looked up by their base
        {"running", "v. 跑"},
        {"ice  cream", "n. 冰淇淋"},
        {"I eat apples", "eat  v. 吃\r\napples  n. 苹果"},  // a phrase: word by word
        {"zzz", ""},
        {"苹果", "苹果（蘋果） [píng guǒ] apple"},
        {"蘋果", "苹果（蘋果） [píng guǒ] apple"},
        {" 苹 果 ", "苹果（蘋果） [píng guǒ] apple"},
        {"我吃苹果。", "我 [wǒ] I; me\r\n吃 [chī] to eat\r\n苹果（蘋果） [píng guǒ] apple"},
        {"我吃饭", "我 [wǒ] I; me\r\n吃饭（吃飯） [chī fàn] to have a meal"},  // longest first
        {"", ""},
    };
    for (const auto& c : cases) {
        const LookupResult found = dictionary.lookup({.text = c.text});
        EXPECT_EQ(found.text, c.result) << c.text;
        EXPECT_EQ(found.outcome, LookupOutcome::Answered);
    }
    EXPECT_EQ(englishBaseForms("studied"), (std::vector<std::string>{"study", "studi", "studie"}));
}

TEST(LocalDictionary, BrokenFilesAreRefusedOrAnswerNothing) {
    std::string good = dictionaryBytes({{"苹果", "x"}}, {{"apple", "y"}});
    EXPECT_TRUE(DictionaryFile::fromBytes(good));
    EXPECT_FALSE(DictionaryFile::fromBytes(""));
    EXPECT_FALSE(DictionaryFile::fromBytes("WFDICT2\n" + good.substr(8)));
    EXPECT_FALSE(DictionaryFile::fromBytes(good.substr(0, good.size() - 1)));
    EXPECT_FALSE(DictionaryFile::fromBytes(good + "x"));
    // A row that points past the text block: found nothing rather than read beyond the file.
    std::string wild = good;
    wild[20] = '\x7F';
    auto file = DictionaryFile::fromBytes(wild);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->chinese("苹果"));
    EXPECT_EQ(file->english("apple"), "y");

    // No file in the program folder: the engine says so instead of answering nothing.
    std::filesystem::path home = test::makeTempDir("wordfern-dict-");
    setProgramFolder(home);
    LocalDictionary absent;
    const LookupResult found = absent.lookup({.text = "apple"});
    EXPECT_EQ(found.text, "");
    EXPECT_EQ(found.outcome, LookupOutcome::NotConfigured);
    std::filesystem::remove_all(home);
}

// The shipped file: what the fallback callers rely on.
TEST(LocalDictionary, ShippedDictionaryAnswersCommonWords) {
    auto file =
        DictionaryFile::load(std::filesystem::path(WF_SOURCE_DIR) / "data" / "dictionary.dat");
    ASSERT_TRUE(file);
    LocalDictionary dictionary(std::make_shared<const DictionaryFile>(std::move(*file)));
    const struct {
        const char* text;
        const char* contains;
    } cases[] = {{"apple", "苹果"}, {"apples", "苹果"}, {"cat", "猫"},     {"computer", "电脑"},
                 {"run", "v. "},    {"苹果", "apple"},  {"中國", "China"}, {"谢谢", "thank"}};
    for (const auto& c : cases) {
        EXPECT_NE(dictionary.lookup({.text = c.text}).text.find(c.contains), std::string::npos)
            << c.text;
    }
}

}  // namespace
}  // namespace wf
