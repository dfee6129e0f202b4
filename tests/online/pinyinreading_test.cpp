// Chinese as the Mandarin voice reads it, with the shipped dictionary: the readings of words and
// single characters, and the tone changes of speech.
#include "online/pinyinreading.h"

#include <gtest/gtest.h>

#include "online/dictionaryfile.h"

namespace wf {
namespace {

class PinyinReading : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dictionary = new std::optional<DictionaryFile>(DictionaryFile::load(
            std::filesystem::path(WF_SOURCE_DIR) / "data" / "dictionary.dat"));
    }
    static void TearDownTestSuite() {
        delete s_dictionary;
        s_dictionary = nullptr;
    }
    static std::string read(std::string_view text) {
        return pinyinReading(text, s_dictionary->has_value() ? &**s_dictionary : nullptr);
    }
    void SetUp() override { ASSERT_TRUE(s_dictionary->has_value()); }

    static std::optional<DictionaryFile>* s_dictionary;
};

std::optional<DictionaryFile>* PinyinReading::s_dictionary = nullptr;

struct Case {
    const char* text;
    const char* reading;
};

TEST_F(PinyinReading, PolyphonesAreReadAsTheirWordsWant) {
    // Seven polyphones in five phrases.
    const Case cases[] = {
        {"我去银行取钱", "wo3 qu4 yin2 hang2 qu3 qian2"},
        {"请重新读课文", "qing3 chong2 xin1 du2 ke4 wen2"},
        {"音乐使人快乐", "yin1 yue4 shi3 ren2 kuai4 le4"},
        {"孩子长大了", "hai2 zi5 zhang3 da4 le5"},
        {"这条路很长", "zhe4 tiao2 lu4 hen3 chang2"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.reading) << c.text;
}

TEST_F(PinyinReading, ToneChangesOfSpeech) {
    const Case cases[] = {
        // 一: second tone before a fourth (and before 个), fourth before the others; counted,
        // ordinal and word-final it keeps the first.
        {"一样", "yi2 yang4"},
        {"一个", "yi2 ge5"},
        {"一天", "yi4 tian1"},
        {"一年", "yi4 nian2"},
        {"一起", "yi4 qi3"},
        {"第一", "di4 yi1"},
        {"统一", "tong3 yi1"},
        {"一二三", "yi1 er4 san1"},
        // 不: second tone before a fourth only.
        {"不是", "bu2 shi4"},
        {"不对", "bu2 dui4"},
        {"不好", "bu4 hao3"},
        {"不行", "bu4 xing2"},
        // Third tones: all but the last of a run in the second.
        {"你好", "ni2 hao3"},
        {"我很好", "wo2 hen2 hao3"},
        {"我很好，你呢", "wo2 hen2 hao3, ni3 ne5"},
        // The sample sentence of the voice window.
        {"不积跬步无以至千里", "bu4 ji1 kui3 bu4 wu2 yi3 zhi4 qian1 li3"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.reading) << c.text;
}

TEST_F(PinyinReading, MeaningsLoseTheirWordClassMarks) {
    const Case cases[] = {
        {"n. 苹果", "ping2 guo3"},
        {"vt. 放弃；抛弃", "fang4 qi4, pao1 qi4"},
        {"adj. 快乐的。", "kuai4 le4 de5."},
        {"n.苹果 v.吃", "ping2 guo3 chi1"},
        // Not a mark: read as it stands.
        {"DNA 分子", "DNA fen1 zi3"},
        {"苹果 DNA", "ping2 guo3 DNA"},
        {"维生素C", "wei2 sheng1 su4 C"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.text), c.reading) << c.text;
    EXPECT_EQ(pinyinReading("n. 苹果", nullptr), "  苹果") << "without a dictionary";
}

TEST(ToneDigits, MarkedPinyinBecomesDigits) {
    EXPECT_EQ(toneDigits("yín háng"), "yin2 hang2");
    EXPECT_EQ(toneDigits("lǜ nǚ lü"), "lv4 nv3 lv5");
    EXPECT_EQ(toneDigits("Zhāng de"), "zhang1 de5");
    EXPECT_EQ(toneDigits(""), "");
}

}  // namespace
}  // namespace wf
