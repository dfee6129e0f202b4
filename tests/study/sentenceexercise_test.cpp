/*
 * Checks the fill-in exercise built from a four-line CRLF example block: a heading, the English
 * sentence, its Chinese meaning and a source line. sentenceExercise hides words, and
 * analyseSentence compares the typed text word by word and builds the result page.
 */
#include "study/sentenceexercise.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

const std::string kBlock =
    "apple 的例句\r\nI like apples, pears and plums.\r\n我喜欢苹果、梨和李子。\r\n来自互联网";

TEST(SentenceExercise, PlainWordsAfterTheFirstAreHidden) {
    auto exercise = sentenceExercise(kBlock);
    ASSERT_TRUE(exercise);
    // "like", "pears" and "and" are hidden; the first word and words carrying punctuation,
    // "apples," and "plums.", stay.
    EXPECT_EQ(exercise->text, "I * apples, * * plums.");
    EXPECT_EQ(exercise->prompt, "我喜欢苹果、梨和李子。  将句子补充完整");

    EXPECT_FALSE(sentenceExercise("heading\r\nOnly English.")) << "two lines: no exercise";
    EXPECT_FALSE(sentenceExercise(""));
}

TEST(SentenceExercise, OnlyPositionsBeforeTheLastTypedWordAreCompared) {
    struct Case {
        const char* typed;
        double rate;
        const char* wrong;
    };
    // The last typed word is never compared, so a single word leaves nothing to compare and gives
    // rate 0. "You like apples, pears or plums." compares five words, of which "You" and "or" are
    // wrong: 3/5 = 60.
    const Case cases[] = {
        {"I like apples, pears and plums.", 100, ""},
        // Three typed words: positions 1 and 2 are compared, "apples," never is.
        {"I like oranges", 100, ""},
        {"I lik apples,", 50, "lik "},
        {"You like apples, pears or plums.", 60, "You or "},
        {"I", 0, ""},
        {"", 0, ""},
        // Letter case counts; full-width letters and blanks are typed as half-width ones.
        {"i Like apples, pears and plums.", 60, "i Like "},
        {"Ｉ\u3000ｌｉｋｅ apples, pears and plums.", 100, ""},
    };
    for (const Case& c : cases) {
        SentenceAnalysis analysis = analyseSentence(kBlock, c.typed);
        EXPECT_DOUBLE_EQ(analysis.rate, c.rate) << c.typed;
        EXPECT_EQ(analysis.wrongWords, c.wrong) << c.typed;
    }
}

TEST(SentenceExercise, TheAnalysisPageShowsRateTypedTextWrongWordsAndTheExample) {
    SentenceAnalysis analysis = analyseSentence(kBlock, "I lik apples, pears and plums.");
    // Five words are compared and only "lik" is wrong: 4/5 = 80.
    EXPECT_EQ(analysis.rate, 80);
    EXPECT_EQ(analysis.page(),
              "正确率  %80\r\nI lik apples, pears and plums.\r\n错误单词：lik \r\n"
              "I like apples, pears and plums.\r\n我喜欢苹果、梨和李子。\r\n\r\n");
    // Two of three compared words right.
    SentenceAnalysis third = analyseSentence("h\r\nA b c d\r\n中", "A x c d");
    // "A x c d" compares A, x and c against A, b and c: 2/3, shown as 66.67.
    EXPECT_EQ(formatRate(third.rate), "66.67");
    EXPECT_EQ(formatRate(12.5), "12.5");
}

}  // namespace
}  // namespace wf
