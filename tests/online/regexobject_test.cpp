#include "online/regexobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wf {
namespace {

TEST(RegexObject, MatchesAndGroupsWithTheDefaultOptions) {
    struct Case {
        const char* pattern;
        std::string text;
        int count;
        int match;
        int group;
        const char* expected;
    } cases[] = {
        {R"(\>(\d{1,2})\<)", "<a>3</a><b>12</b>", 2, 2, 1, "12"},
        {R"(\>(\d{1,2})\<)", "<a>3</a><b>12</b>", 2, 3, 1, ""},  // no third match
        {"ABC", "xabcx", 1, 1, 0, "abc"},                        // case ignored
        {R"(^b$)", "a\r\nb\r\nc", 1, 1, 0, "b"},                 // multi-line, CR LF lines
        {R"(a.c)", "a\rc a\nc abc", 1, 1, 0, "abc"},             // "." stops at line ends
        {R"(x\sy)", "x\u3000y x\u00A0y x\ty", 3, 2, 0, "x\u00A0y"},
        {R"([\s\S]+)", "a\r\nb", 1, 1, 0, "a\r\nb"},
        {R"(\d+)", "１２3", 1, 1, 0, "3"},  // \d is ASCII only
        {R"(\w+)", "é_b", 1, 1, 0, "_b"},
        {R"([^]+)", "a\nb", 1, 1, 0, "a\nb"},
        {R"(a[]|b)", "ab", 1, 1, 0, "b"},
        {R"(\u4f60(.))", "说你好", 1, 1, 1, "好"},
        {R"([^\s]+)", "a\u3000b", 2, 2, 0, "b"},
        {R"((a)|(b))", "b", 1, 1, 1, ""},      // unset group
        {R"(x*)", "ab", 3, 3, 0, ""},          // empty matches step on
        {R"([[:a]+)", "[:a", 1, 1, 0, "[:a"},  // "[" inside a class is plain
        {R"x(<span title="(.*?)")x", R"x(<span title="一"><span title="b">)x", 2, 2, 1, "b"},
    };
    for (const Case& c : cases) {
        RegexObject regex;
        ASSERT_TRUE(regex.Execute(c.pattern, c.text)) << c.pattern;
        EXPECT_EQ(regex.MatchCount(), c.count) << c.pattern;
        EXPECT_EQ(regex.SubMatchText(c.match, c.group), c.expected) << c.pattern;
        EXPECT_EQ(regex.GetPattern(), c.pattern);
    }
}

// Forms scraped pages use that PCRE2 reads differently from JavaScript: every match of each
// pattern, as a JavaScript engine gives them (ignore case, multi-line, global).
TEST(RegexObject, JavaScriptSyntaxWherePcre2DiffersFindsWhatJavaScriptFinds) {
    struct Case {
        const char* pattern;
        std::string text;
        std::vector<std::string> matches;
    } cases[] = {
        // "[^]" and "[]" are whole classes: any character, and none.
        {R"(a[^]b)", "a\nb", {"a\nb"}},
        {R"([^]*?[x])", "ab[x]x", {"ab[x", "]x"}},
        {R"(x[^]\s)", "xa\u3000", {"xa\u3000"}},
        {R"(a[]|[b])", "ab", {"b"}},
        // A hyphen at an edge or beside a class escape is a hyphen.
        {R"([\w-.]+)", "a-b.c!", {"a-b.c"}},
        {R"([\d-x]+)", "1-x2y", {"1-x2"}},
        {R"([a-\d]+)", "za-5b", {"a-5"}},
        {R"([\s-\d]+)", "a 5-b", {" 5-"}},
        {R"([\w-]+)", "a-b c", {"a-b", "c"}},
        {R"([a-c-e]+)", "b-e d", {"b-e"}},
        // Escapes JavaScript gives another meaning than PCRE2, or none at all.
        {R"(a\vb)", "a\nb a\vb", {"a\vb"}},
        {R"(\x4)", "x4", {"x4"}},
        {R"(\c1)", "a\\c1", {"\\c1"}},
        {R"([\c1][\c_])", "\x11\x1f", {"\x11\x1f"}},
        {R"(\cJ)", "\n", {"\n"}},
        {R"([\B][\8])", "B8", {"B8"}},
        {R"(\p{L})", "p{L}", {"p{L}"}},
        {R"(\u{2})", "uu", {"uu"}},
        {R"(\x41\u0042)", "ab", {"ab"}},
        {R"(\k)", "k", {"k"}},
        {R"((?<n>a)\k<n>)", "aa", {"aa"}},
        // A number beyond the groups is an octal code or the digit itself.
        {R"(\8)", "8", {"8"}},
        {R"(\1)", "a\x01", {"\x01"}},
        {R"((a)\2)", "aa\x02", {"a\x02"}},
        {R"([\1])", "\x01", {"\x01"}},
        {R"((a)\1)", "aa", {"aa"}},
        {R"(\1(a))", "a", {"a"}},
        // Braces and brackets that form nothing are literal.
        {R"(a{,2})", "a{,2}", {"a{,2}"}},
        {R"(a{2)", "a{2", {"a{2"}},
        {R"(x]})", "x]}", {"x]}"}},
        // \S excludes JavaScript's white space inside a class too.
        {R"([\S]+)", "a\u3000b", {"a", "b"}},
        {R"([\S\n]+)", "a\u00A0b", {"a", "b"}},
        {R"([^\S]+)", "a\u3000\u00A0b", {"\u3000\u00A0"}},
        {R"([\u4e00-\u9fa5]+)", "x你好", {"你好"}},
        // Every CR, LF, U+2028 and U+2029 ends a line, also the CR of a CR LF.
        {R"(^)", "a\r\nb", {"", "", ""}},
        {R"(^\n)", "a\r\nb", {"\n"}},
        {R"(\r$)", "a\r\nb", {"\r"}},
        {R"($)", "a\r\nb", {"", "", ""}},
        {R"(a$)", "a\u2028b", {"a"}},
        {R"(^b)", "a\u2029b", {"b"}},
        {R"(a.b|c)", "a\u2028b c", {"c"}},
    };
    for (const Case& c : cases) {
        RegexObject regex;
        EXPECT_TRUE(regex.Execute(c.pattern, c.text)) << c.pattern;
        std::vector<std::string> got;
        for (int m = 1; m <= regex.MatchCount(); ++m) got.push_back(regex.MatchText(m));
        EXPECT_EQ(got, c.matches) << c.pattern;
    }
    // A backslash before a letter JavaScript gives no meaning stands for the letter.
    for (char letter : std::string("AaCEeGgHhIiJjKLlMmNOoPpQqRTUVXYyZz")) {
        std::string pattern = std::string("\\") + letter;
        RegexObject regex;
        EXPECT_TRUE(regex.Execute(pattern, std::string("-") + letter + "-", true)) << pattern;
        EXPECT_EQ(regex.MatchCount(), 1) << pattern;
        EXPECT_EQ(regex.MatchText(1), std::string(1, letter)) << pattern;
    }
}

TEST(RegexObject, OptionsPlaceholderAndPositions) {
    RegexObject regex;
    ASSERT_TRUE(regex.Execute("ABC", "xabcx", true));
    EXPECT_EQ(regex.MatchCount(), 0);
    EXPECT_EQ(regex.SubMatchCount(), 0);

    ASSERT_TRUE(regex.Execute("^b", "a\nb", false, false));
    EXPECT_EQ(regex.MatchCount(), 0);

    ASSERT_TRUE(regex.Execute("a", "aaa", false, true, false));
    EXPECT_EQ(regex.MatchCount(), 1);

    ASSERT_TRUE(
        regex.Execute(R"(class=#引号(\w+)#引号)", R"(<p class="x">)", false, true, true, true));
    EXPECT_EQ(regex.GetPattern(), R"x(class="(\w+)")x");
    EXPECT_EQ(regex.SubMatchText(1, 1), "x");
    ASSERT_TRUE(regex.Execute(R"(#引号)", R"("#引号")"));
    EXPECT_EQ(regex.MatchText(1), "#引号");

    ASSERT_TRUE(regex.Execute(R"(好(.))", "你好吗你好呢"));
    long long position = 0;
    EXPECT_EQ(regex.MatchText(2, &position), "好呢");
    EXPECT_EQ(position, 12);
    EXPECT_EQ(regex.SubMatchText(2, 1, &position), "呢");
    EXPECT_EQ(position, 15);
    EXPECT_EQ(regex.SubMatchText(1, 2, &position), "");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(regex.SubMatchCount(), 1);
}

TEST(RegexObject, ReplaceKnowsTheReferencesOfJavaScript) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {R"((\w)(\d))", "a1 b2", "$2$1", "1a 2b"}, {R"(\d)", "a1b2", "[$&]", "a[1]b[2]"},
        {R"(b)", "abc", "$`|$'", "aa|cc"},         {R"(b)", "abc", "$$", "a$c"},
        {R"((b))", "abc", "$0$3$10", "a$0$3b0c"},  {R"((a)|(b))", "ab", "<$2>", "<><b>"},
        {R"(<[^>]+>)", "<p>x</p>", "", "x"},       {R"(x*)", "ab", "-", "-a-b-"},
    };
    for (const Case& c : cases) {
        RegexObject regex;
        ASSERT_TRUE(regex.Execute(c.pattern, c.text)) << c.pattern;
        EXPECT_EQ(regex.Replace(c.replacement), c.expected) << c.pattern;
    }
}

TEST(RegexObject, BadPatternsAndHostileInputFailCleanly) {
    RegexObject regex;
    ASSERT_TRUE(regex.Execute("a", "a"));
    // Forms JavaScript refuses, PCRE2's possessive quantifiers and verbs among them.
    for (const char* bad : {"(", "[a", "a{2,1}", "*", "(?<=a+)b", "a++", "a{2}+", "a*?+", "(*CR)a",
                            "^*", R"(\b+)", "a\\"}) {
        EXPECT_FALSE(regex.Execute(bad, "aaa")) << bad;
        EXPECT_EQ(regex.MatchCount(), 0);
        EXPECT_EQ(regex.MatchText(1), "");
        EXPECT_EQ(regex.SubMatchText(1, 1), "");
        EXPECT_EQ(regex.SubMatchCount(), 0);
        EXPECT_EQ(regex.Replace("x"), "");
    }
    // Catastrophic backtracking stops at the match limit instead of hanging.
    EXPECT_FALSE(regex.Execute("(a+)+$", std::string(40, 'a') + "!"));
    // Invalid UTF-8 in the text is read as replacement characters.
    ASSERT_TRUE(regex.Execute("b",
                              "a\xFF"
                              "b"));
    EXPECT_EQ(regex.MatchCount(), 1);
}

TEST(RegexObject, LargePagesGoThroughTheCompiledMatcher) {
    std::string page;
    for (int i = 0; i < 5000; ++i)
        page += "<li><span title=\"w" + std::to_string(i) + "\">x</span></li>\r\n";
    RegexObject regex;
    ASSERT_TRUE(regex.Execute(R"x(<span title="(.*?)")x", page));
    EXPECT_EQ(regex.MatchCount(), 5000);
    EXPECT_EQ(regex.SubMatchText(4321, 1), "w4320");
}

}  // namespace
}  // namespace wf
