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
        // A phrase: word by word, said to be offline, no word left out.
        {"I eat apples", "逐词释义（离线）\r\nI  （本地词典未收录）\r\neat  v. 吃\r\napples  n. 苹果"},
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

TEST(LocalDictionary, EspeakTranscriptionsAreWrittenInTheFilesSymbols) {
    // espeak-ng's en-us answers and what CMUdict's conversion writes for the same words.
    const struct {
        const char* espeak;
        const char* line;
    } cases[] = {
        {"wˈɔːɾɚ", "/ˈwɔtɚ/"},                       // flap, length mark, stress before the onset
        {"ˈæpəl", "/ˈæpəl/"},
        {"kəmpjˈuːɾɚ", "/kəmˈpjutɚ/"},               // the longest onset: p j
        {"ˌɪntɚnˈæʃənəl", "/ˌɪntɚˈnæʃənəl/"},       // a secondary stress before the main one
        {"ˌʌndɚstˈænd", "/ˌʌndɚˈstænd/"},
        {"fˌɪftˈiːn", "/fɪfˈtin/"},                    // ... but not right next to it
        {"bˈɜːd", "/bɝd/"},                          // one syllable: no mark
        {"ɹˈoʊzᵻz", "/ˈroʊzɪz/"},
        {"bˈʌʔn̩", "/ˈbʌtən/"},                       // glottal stop, syllabic n
        {"ɛkstɹˈɑː", "/ɛkˈstrɑ/"},
        {"tʃˈɜːtʃ", "/tʃɝtʃ/"},
        {"ɡˈʊd mˈɔːɹnɪŋ", "/ɡʊd ˈmɔrnɪŋ/"},          // two words
        {"mˈɛʒɚ", "/ˈmɛʒɚ/"},
        {"fˈoːɹ", "/fɔr/"},                           // the r-coloured o
        {"ɪmpˈoːɹtənt", "/ɪmˈpɔrtənt/"},
        {"ˌaʊɚ", "/ˈaʊɚ/"},                           // only a secondary stress: the main one
        {"fˈɛbɹuːˌɛɹi", "/ˈfɛbruɛri/"},               // a secondary after the main: none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phoneticFromEspeak(c.espeak), std::optional<std::string>(c.line)) << c.espeak;
    }
    // No vowel, a sound English lacks, broken text: no line rather than a wrong one.
    for (std::string_view bad : {"", "ʃ", "bˈax", "(fr)bɔ̃ʒˈuʁ(en)", "\xff\xfe"}) {
        EXPECT_FALSE(phoneticFromEspeak(bad)) << bad;
    }
}

TEST(LocalDictionary, PhoneticLineLeadsTheAnswer) {
    auto phonetics = std::make_shared<const PhoneticFile>(PhoneticFile::fromBytes(encodeGb18030(
        "water---/ˈwɔtɚ/\r\napple---/ˈæpəl/\r\nthree---fields---here\r\n---/x/\r\n")));
    EXPECT_EQ(phonetics->size(), 2u);
    EXPECT_EQ(phonetics->find(" Apple. "), "/ˈæpəl/");
    EXPECT_FALSE(phonetics->find("here"));
    EXPECT_FALSE(phonetics->find(""));
    EXPECT_FALSE(phonetics->find(std::string(100, 'a')));
    // Lines out of order (a hand-edited file) are still found.
    EXPECT_EQ(PhoneticFile::fromBytes("zoo---/zu/\r\nant---/\xC3\xA6nt/").find("ant"),
              decodeGb18030Lenient("/\xC3\xA6nt/"));

    LocalDictionary dictionary(sample(), phonetics);
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"apple", "/ˈæpəl/\r\nn. 苹果"},
        {"Water", "/ˈwɔtɚ/"},  // a phonetic line alone is an answer too
        {"apples", "n. 苹果"},   // no phonetic line of its own: none borrowed from the base
        {"eat apple", "逐词释义（离线）\r\neat  v. 吃\r\napple  n. 苹果"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dictionary.lookup({.text = c.text}).text, c.result) << c.text;
    }
}

// An import and the word-chain game take the first line as the meaning: they ask for none.
TEST(LocalDictionary, CallersThatTakeTheFirstLineGetNoPhoneticLine) {
    std::filesystem::path home = test::makeTempDir("wordfern-dict-");
    std::filesystem::create_directories(home / "data");
    test::writeBytes(home / "data" / "dictionary.dat", dictionaryBytes({}, {{"apple", "n. 苹果"}}));
    test::writeGb(home / "data" / "phonetics.dat", "apple---/ˈæpəl/\r\n");
    setProgramFolder(home);
    for (auto [line, expected] : {std::pair{PhoneticLine::Shown, "/ˈæpəl/\r\nn. 苹果"},
                                  std::pair{PhoneticLine::Left, "n. 苹果"}}) {
        LocalDictionary dictionary(line);
        EXPECT_EQ(dictionary.lookup({.text = "apple"}).text, expected);
    }
    std::filesystem::remove_all(home);
}

// The shipped file: what the fallback callers rely on.
TEST(LocalDictionary, ShippedDictionaryAnswersCommonWords) {
    const std::filesystem::path data = std::filesystem::path(WF_SOURCE_DIR) / "data";
    auto file = DictionaryFile::load(data / "dictionary.dat");
    ASSERT_TRUE(file);
    auto phonetics = PhoneticFile::load(data / "phonetics.dat");
    ASSERT_TRUE(phonetics);
    LocalDictionary dictionary(std::make_shared<const DictionaryFile>(std::move(*file)),
                               std::make_shared<const PhoneticFile>(std::move(*phonetics)));
    const struct {
        const char* text;
        const char* contains;
    } cases[] = {{"apple", "苹果"}, {"apples", "苹果"}, {"cat", "猫"},     {"computer", "电脑"},
                 {"run", "v. "},    {"苹果", "apple"},  {"中國", "China"}, {"谢谢", "thank"}};
    for (const auto& c : cases) {
        EXPECT_NE(dictionary.lookup({.text = c.text}).text.find(c.contains), std::string::npos)
            << c.text;
    }
    // The learner's sense first, forms to their base, homographs after it.
    const struct {
        const char* text;
        const char* starts;
    } answers[] = {
        {"he", "/hi/\r\npron. 他"},
        {"water", "/ˈwɔtɚ/\r\nn. 水"},
        {"went", "/wɛnt/\r\ngo 的过去式：去"},
        {"mice", "/maɪs/\r\nmouse 的复数：老鼠"},
        {"better", "/ˈbɛtɚ/\r\ngood 的比较级：更好"},
        {"was", "/wɑz/\r\nbe 的"},
        {"are", "/ɑr/\r\nbe 的"},
        {"saw", "/sɔ/\r\nsee 的过去式：看见\r\n"},
        {"led", "/lɛd/\r\nlead 的过去式和过去分词："},
    };
    for (const auto& a : answers) {
        EXPECT_TRUE(dictionary.lookup({.text = a.text}).text.starts_with(a.starts)) << a.text;
    }
    EXPECT_EQ(dictionary.lookup({.text = "he"}).text.find("怹"), std::string::npos);
    EXPECT_NE(dictionary.lookup({.text = "saw"}).text.find("锯"), std::string::npos);
}

}  // namespace
}  // namespace wf
