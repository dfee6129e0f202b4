/*
 * Tests how a custom word-list line is split into English word, Chinese meaning and word class,
 * and how extractWordClasses behaves under its two rules. The split tests read the abbreviation
 * table from the shipped data folder through shippedTable, so a change to that file's entries or
 * order can fail them. The extract tests build small tables inline to pin down letter case, the
 * label format and the rule that a mark must stand whole.
 */
#include "vocab/wordclass.h"

#include <gtest/gtest.h>

#include "home/programfolder.h"
#include "platform/notifier.h"

namespace wf {
namespace {

// The table that ships in data/, so that the tests also hold the shipped order to account.
std::vector<WordClass> shippedTable() {
    // setProgramFolder must come before loadWordClasses, which reads the table from the program
    // folder; pointing it at the source tree puts the shipped table under test.
    setProgramFolder(WF_SOURCE_DIR);
    RecordingNotifier notifier;
    return loadWordClasses(notifier);
}

struct LineCase {
    const char* line;
    const char* en;
    const char* ch;
    const char* wc;
};

TEST(WordClassSplit, TypicalListLinesGiveWordMeaningAndClass) {
    const std::vector<WordClass> table = shippedTable();
    // English and Chinese may come in either order, blanks and tabs at the ends are dropped,
    // full-width letters and punctuation come out as ASCII (the full-width comma becomes ','), and
    // a line with no mark gives an empty class.
    const LineCase cases[] = {
        {"apple n. 苹果", "apple", "苹果", "名词"},
        {"big a. 大的", "big", "大的", "形容词"},
        {"give up v. 放弃", "give up", "放弃", "动词"},
        {"he pron. 他", "he", "他", "代词"},
        {"quickly adv. 快地", "quickly", "快地", "副词"},
        {"happy adj. 快乐的", "happy", "快乐的", "形容词"},
        {"look up vt. 查找", "look up", "查找", "及物动词"},
        {"fast ad. 快", "fast", "快", "副词"},
        {"and conj. 和", "and", "和", "连词"},
        {"can modal v. 能", "can", "能", "情态动词"},
        {"苹果 apple", "apple", "苹果", ""},
        {"  apple\t苹果  ", "apple", "苹果", ""},
        {"ａｐｐｌｅ　ｎ． 苹果，水果", "apple", "苹果,水果", "名词"},
        {"n. 苹果 apple", "apple", "苹果", "名词"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        CustomLineWords words = splitCustomLine(c.line, table);
        EXPECT_EQ(words.en, c.en);
        EXPECT_EQ(words.ch, c.ch);
        EXPECT_EQ(words.wc, c.wc);
        EXPECT_FALSE(words.needsEnglish);
        EXPECT_FALSE(words.needsMeaning);
    }
}

TEST(WordClassSplit, LinesWithOneScriptAskForALookup) {
    const std::vector<WordClass> table = shippedTable();
    CustomLineWords english = splitCustomLine("give up v.", table);
    EXPECT_EQ(english.en, "give up");
    EXPECT_EQ(english.wc, "动词");
    EXPECT_TRUE(english.needsMeaning);

    CustomLineWords chinese = splitCustomLine("苹果", table);
    EXPECT_EQ(chinese.ch, "苹果");
    EXPECT_TRUE(chinese.needsEnglish);

    // Empty, blank-only and mark-only lines give neither word and ask for no lookup, since there
    // is nothing to look up from.
    for (const char* blank : {"", "   ", "\xE3\x80\x80\xE3\x80\x80", "n."}) {
        CustomLineWords none = splitCustomLine(blank, table);
        EXPECT_TRUE(none.en.empty() && none.ch.empty());
        EXPECT_FALSE(none.needsEnglish || none.needsMeaning) << blank;
    }
}

TEST(WordClassExtract, CustomAndBuiltInRulesDifferInCaseAndLabel) {
    const std::vector<WordClass> table = {{"n.", "名词"}, {"v.", "动词"}};

    std::string custom = "N. 苹果 n. 水果 n.";
    // CustomImport finds marks ignoring case and returns the Chinese label once even for a
    // repeated n.; only the exact lower-case spellings are cut out, with their spaces left, so
    // "N." stays.
    EXPECT_EQ(extractWordClasses(custom, table, WordClassRule::CustomImport), "名词");
    EXPECT_EQ(custom, "N. 苹果  水果 ");

    // Found ignoring case, but only the exact spelling is removed.
    std::string builtIn = "N. 苹果";
    EXPECT_EQ(extractWordClasses(builtIn, table, WordClassRule::BuiltInList), "n.-名词");
    EXPECT_EQ(builtIn, "N. 苹果");

    std::string both = "v. n. 工作";
    // BuiltInList labels join key and name with '-' and come out in table order (n. before v.),
    // not in the order of the text.
    EXPECT_EQ(extractWordClasses(both, table, WordClassRule::BuiltInList), "n.-名词v.-动词");
    EXPECT_EQ(both, "  工作");

    // A key is a mark only where it stands whole, not inside a longer abbreviation.
    const std::vector<WordClass> adjective = {{"adj.", "形容词"}, {"a.", "形容词"}};
    struct Case {
        const char* text;
        const char* classes;
        const char* left;
    } cases[] = {
        {"上午 a.m.", "", "上午 a.m."},
        {"美国 U.S.A.", "", "美国 U.S.A."},
        {"a. 好的", "形容词", " 好的"},
        {"好的a.", "形容词", "好的"},
        {"adj.好的 a.m.", "形容词", "好的 a.m."},
        {"ta. 他", "", "ta. 他"},
        {"a.1 第一", "", "a.1 第一"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(extractWordClasses(text, adjective, WordClassRule::CustomImport), c.classes)
            << c.text;
        EXPECT_EQ(text, c.left) << c.text;
        std::string builtIn = c.text;
        // Only whether anything was found is compared here, since BuiltInList labels differ from
        // CustomImport's.
        EXPECT_EQ(extractWordClasses(builtIn, adjective, WordClassRule::BuiltInList).empty(),
                  std::string_view(c.classes).empty())
            << c.text;
    }

    std::string untouched = "苹果";
    // A table entry with an empty key matches nothing and leaves the text as it was.
    EXPECT_EQ(extractWordClasses(untouched, {{"", "空"}}, WordClassRule::CustomImport), "");
    EXPECT_EQ(untouched, "苹果");
}

}  // namespace
}  // namespace wf
