/*
 * Checks the quiz and dictation rules through their free functions and the ThinkTime timer.
 * drawQuizQuestion builds eight options around one word from a shared library and the day's list.
 * judgeQuizAnswer and judgeDictation take one retry counter by reference, and dictationHint
 * reveals as many letters as that counter holds. missedLetters compares typed text with the word
 * place by place. Each random test seeds its own std::mt19937, so every run repeats the same
 * draws, and loops many rounds to reach every slot and direction.
 */
#include "study/quizdictation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace wf {
namespace {

// Sets only the English and Chinese fields; every other field keeps its default.
WordEntry entry(std::string en, std::string ch) {
    WordEntry w;
    w.en = std::move(en);
    w.ch = std::move(ch);
    return w;
}

// Makes n distinct entries whose English starts with the tag and whose Chinese holds the tag then
// 中. A test can then tell an option's source by its prefix and its field by the 中. For tag "lib"
// and n 2 the entries are liben0/lib中0 and liben1/lib中1.
WordList library(std::string_view tag, int n) {
    WordList words;
    for (int i = 0; i < n; ++i) {
        words.push_back(entry(std::string(tag) + "en" + std::to_string(i),
                              std::string(tag) + "中" + std::to_string(i)));
    }
    return words;
}

TEST(QuizQuestion, SixOptionsFromTheLibraryTheRestFromTheDaysWordsTheAnswerInItsSlot) {
    const WordEntry apple = entry("apple", "苹果");
    const WordList mixed = library("lib", 50);
    const WordList day = library("day", 5);
    std::mt19937 random(7);
    std::set<int> slots;
    std::set<bool> directions;
    // With seed 7, two hundred rounds are enough to see all eight slots and both directions; the
    // two sets gather them for the checks after the loop.
    for (int round = 0; round < 200; ++round) {
        const QuizQuestion q = drawQuizQuestion(apple, mixed, day, random);
        slots.insert(q.slot);
        directions.insert(q.englishShown);
        ASSERT_EQ(q.options.size(), 8u);
        // slot is one-based, so index slot minus one holds the answer.
        EXPECT_EQ(q.options[static_cast<std::size_t>(q.slot - 1)], q.answer);
        EXPECT_EQ(q.answer, q.englishShown ? "苹果" : "apple");
        EXPECT_EQ(q.prompt, q.englishShown ? "apple 中文意思?" : "苹果 英文意思?");
        int fromLibrary = 0;
        int fromDay = 0;
        // Each of the seven wrong options is counted by its prefix, so six library rows and one
        // day row account for all seven.
        for (int i = 0; i < 8; ++i) {
            if (i == q.slot - 1) continue;
            const std::string& o = q.options[static_cast<std::size_t>(i)];
            // The field matches the direction: Chinese options for an English word.
            EXPECT_EQ(o.find("中") != std::string::npos, q.englishShown) << o;
            (o.rfind("lib", 0) == 0 ? fromLibrary : fromDay) += 1;
            // Library rows come first in slot order, then the day's words.
            if (o.rfind("day", 0) == 0) {
                // A day option met before the sixth library option would mean the two sources were
                // mixed in slot order.
                EXPECT_EQ(fromLibrary, 6);
            }
        }
        EXPECT_EQ(fromLibrary, 6);
        EXPECT_EQ(fromDay, 1);
    }
    EXPECT_EQ(slots.size(), 8u);
    EXPECT_EQ(directions.size(), 2u);
}

// No two rows alike and no second right row: the library's repeats and the answer's synonyms
// (film for movie, the same meaning under another word) are drawn again.
TEST(QuizQuestion, OptionsAreDistinctAndNeverASynonymOfTheAnswer) {
    const WordEntry movie = entry("movie", "电影");
    WordList mixed = library("lib", 12);
    // Twelve film and twelve cinema rows share the answer's meaning, and twelve copies of the
    // first row repeat it, so a draw that kept repeats or synonyms would show them often.
    for (int i = 0; i < 12; ++i) mixed.push_back(entry("film", "电影"));
    for (int i = 0; i < 12; ++i) mixed.push_back(entry("cinema", "电影"));
    for (int i = 0; i < 12; ++i) mixed.push_back(mixed[0]);
    const WordList day = {movie, entry("book", "书"), entry("pen", "笔")};
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        const QuizQuestion q = drawQuizQuestion(movie, mixed, day, random);
        // The set collapses duplicates, so a size of eight means all eight options differ.
        const std::set<std::string> distinct(q.options.begin(), q.options.end());
        EXPECT_EQ(distinct.size(), 8u) << round;
        for (int i = 0; i < 8; ++i) {
            if (i == q.slot - 1) continue;
            const std::string& o = q.options[static_cast<std::size_t>(i)];
            // Whichever direction was drawn, neither the shared meaning nor its other English
            // words may be a wrong option.
            EXPECT_NE(o, "电影");
            EXPECT_NE(o, "film");
            EXPECT_NE(o, "cinema");
        }
    }
}

// Without a library the day's words fill the rows; a list too small for eight leaves the rest
// empty, never a repeat and never the answer twice.
TEST(QuizQuestion, AnEmptyLibraryTakesTheDaysWordsAndLeavesTheRestEmpty) {
    std::mt19937 random(1);
    for (int round = 0; round < 50; ++round) {
        // The answer plus three day words make four filled rows, and the other four stay empty
        // strings.
        const QuizQuestion q =
            drawQuizQuestion(entry("apple", "苹果"), {}, library("day", 3), random);
        ASSERT_EQ(q.options.size(), 8u);
        std::multiset<std::string> filled;
        for (const std::string& o : q.options) {
            if (!o.empty()) filled.insert(o);
        }
        EXPECT_EQ(filled.size(), 4u) << round;
        // The multiset counts repeats and the set does not, so equal sizes show that no option was
        // repeated.
        EXPECT_EQ(std::set<std::string>(filled.begin(), filled.end()).size(), 4u) << round;
        EXPECT_EQ(filled.count(q.answer), 1u) << round;
    }
}

// At zero, a wrong choice asks again without counting. A count above zero is raised by one and
// keeps the options on screen.
TEST(QuizAnswer, RetryRuleSharedWithTheDictation) {
    QuizQuestion q;
    q.answer = "苹果";
    struct Case {
        std::string chosen;
        int retryBefore;
        QuizVerdict verdict;
        int retryAfter;
    } cases[] = {
        {"苹果", 0, QuizVerdict::Correct, 0},
        {"香蕉", 0, QuizVerdict::AskAgain, 0},
        // A count left by an unfinished dictation keeps the options on screen.
        {"香蕉", 1, QuizVerdict::OptionsStay, 2},
        {"香蕉", 2, QuizVerdict::OptionsStay, 3},
    };
    for (const Case& c : cases) {
        int retry = c.retryBefore;
        EXPECT_EQ(judgeQuizAnswer(c.chosen, q, retry), c.verdict) << c.chosen << c.retryBefore;
        EXPECT_EQ(retry, c.retryAfter) << c.chosen << c.retryBefore;
    }
}

TEST(Dictation, HintsGrowWithEveryLongWrongAttemptAndShortOnesGiveUp) {
    struct Case {
        std::vector<std::string> attempts;
        DictationVerdict last;
        std::string hint;  // after the last attempt, when it was a hint
    } cases[] = {
        {{"a"}, DictationVerdict::GiveUp, ""},
        {{""}, DictationVerdict::GiveUp, ""},
        {{"appel"}, DictationVerdict::Hint, "a**** "},
        {{"appel", "aplle"}, DictationVerdict::Hint, "ap*** "},
        // One letter beyond those revealed gives up.
        {{"appel", "ap"}, DictationVerdict::GiveUp, ""},
        {{"appel", "apple"}, DictationVerdict::Correct, ""},
        {{"Apple"}, DictationVerdict::Hint, "a**** "},
    };
    for (const Case& c : cases) {
        int retry = 0;
        DictationVerdict verdict{};
        // Each case starts a fresh counter at zero and feeds the attempts in order, keeping only
        // the last verdict.
        for (const std::string& typed : c.attempts) verdict = judgeDictation(typed, "apple", retry);
        EXPECT_EQ(verdict, c.last) << c.attempts.back();
        // After a hint the counter equals the letters revealed. One hint on "apple" gives a, four
        // stars and a trailing space. A give-up or a correct word brings the counter back to zero.
        if (verdict == DictationVerdict::Hint) {
            EXPECT_EQ(dictationHint("apple", retry), c.hint);
        } else {
            EXPECT_EQ(retry, 0);
        }
    }
}

TEST(Dictation, HintNeverRevealsMoreThanTheWordAndCountsCharacters) {
    // The reveal is capped at the word's length, and stars count characters rather than bytes, so
    // the four-letter café with three revealed gets one star.
    EXPECT_EQ(dictationHint("ox", 5), "ox ");
    EXPECT_EQ(dictationHint("café", 3), "caf* ");
    EXPECT_EQ(dictationHint("apple", 0), "***** ");
    // Chinese typed counts as one character each: two of them beyond nothing revealed is long.
    int retry = 0;
    // Two typed characters are two beyond zero revealed, enough for a hint; one character is only
    // one beyond and gives up.
    EXPECT_EQ(judgeDictation("苹果", "apple", retry), DictationVerdict::Hint);
    retry = 0;
    EXPECT_EQ(judgeDictation("苹", "apple", retry), DictationVerdict::GiveUp);
}

TEST(ThinkTime, OverWhenTheWholeSecondsReachTheLimitAndNeverWhenOff) {
    using namespace std::chrono_literals;
    // The start is placed past the clock's epoch so that each tick can be given exactly.
    const auto t0 = ThinkTime::Clock::time_point{} + 100s;
    ThinkTime five(5);
    five.start(t0);
    // With a limit of five, only four whole seconds have passed at 4.9 s, so time is not over;
    // from five seconds on it is, and a limit of zero never ends.
    EXPECT_FALSE(five.over(t0 + 4900ms));
    EXPECT_TRUE(five.over(t0 + 5s));
    EXPECT_TRUE(five.over(t0 + 7s));  // a late tick still ends it
    ThinkTime off(0);
    off.start(t0);
    EXPECT_FALSE(off.over(t0 + 1000s));
}

TEST(DictationAnswer, MissedLettersArePlaceByPlace) {
    const struct {
        const char* en;
        const char* typed;
        std::vector<bool> missed;
    } cases[] = {
        {"one", "one", {false, false, false}},
        {"one", "oen", {false, true, true}},
        {"one", "o", {false, true, true}},
        {"one", "onex", {false, false, false}},
        {"café", "cafe", {false, false, false, true}},
        {"", "x", {}},
    };
    // One flag per character of the word, each compared with the typed character at the same
    // place. For one against oen, places two and three differ. Typed characters beyond the word
    // are ignored, and missing ones count as missed. é against e is a miss at place four, and an
    // empty word gives no flags.
    for (const auto& c : cases) EXPECT_EQ(missedLetters(c.en, c.typed), c.missed) << c.typed;
}

}  // namespace
}  // namespace wf
