/*
 * Tests the text helpers the online engines share: telling whether text is Chinese, MD5 and
 * percent encoding of request bodies, decoding JSON escapes, rendering HTML to the text a browser
 * shows, cutting out the example section of a page, and building a token script from TKK numbers
 * that ScriptObject then runs. Each case pairs an input with its exact expected output.
 */
#include "online/enginetext.h"

#include <gtest/gtest.h>

#include "online/googletranslate.h"
#include "online/scriptobject.h"

namespace wf {
namespace {

TEST(EngineText, ChineseTextIsTextWhoseFirstCharacterIsNotAscii) {
    const struct {
        const char* text;
        bool chinese;
    } cases[] = {{"苹果", true}, {"apple", false}, {"", false},     {"a苹果", false},
                 {"é", true},    {"😀x", true},     {"\xFF", false}, {"，", true}};
    // Only the first character decides: any non-ASCII character counts, "a苹果" does not, and empty
    // text or a lone byte that starts no UTF-8 character is not Chinese.
    for (const auto& c : cases) EXPECT_EQ(IsChineseText(c.text), c.chinese) << c.text;
    // Spaces, tabs and the ideographic space U+3000 are all removed, leading, inner and trailing.
    EXPECT_EQ(withoutBlanks(" 苹\t果\u3000 "), "苹果");
}

TEST(EngineText, DigestAndEncodingsOfRequestBodies) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("苹果"), "e6803e21b9c61f9ab3d04088638cecd2");
    // Every byte is encoded, plain letters included, so "ab" becomes %61%62.
    EXPECT_EQ(UrlEncode("ab"), "%61%62");
    EXPECT_EQ(UrlEncode("a(@)b"), "%61%28%40%29%62");
    EXPECT_EQ(UrlEncode("果\r\n"), "%E6%9E%9C%0D%0A");
    // The conversion stops at the first NUL byte, so only "ab" survives.
    EXPECT_EQ(AnsiToUtf8(std::string("ab\0cd", 5)), "ab");
}

TEST(EngineText, JsonEscapesAreDecodedAsDataAndNothingElseChanges) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(\u7532(@)\u4e59)", "甲(@)乙"},
        {R"(\ud83d\ude00 \u003cb\u003e)", "😀 <b>"},
        {R"(\ud83d x \ude00)", "\uFFFD x \uFFFD"},               // halves without their partner
        {R"(\u12 \uZZZZ %41 ' \q)", R"(\u12 \uZZZZ %41 ' \q)"},  // no escape of ours
        // the single-character escapes, a doubled backslash before all else
        {R"(and\/or \"x\" a\\b \\u0041 1\n2\t3)", "and/or \"x\" a\\b \\u0041 1\n2\t3"},
        {"a\r\nb", "a\r\nb"},
        {"\rx", "x"},  // one leading carriage return goes
        {R"(');alert(1);//)", R"(');alert(1);//)"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeJsonEscapes(c.in), c.out) << c.in;
}

TEST(EngineText, HtmlDocumentTextRendersWhatABrowserShows) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>a &amp; b&nbsp;&lt;c&gt;</p>", "a & b <c>"},
        {"<div>one</div><div>two</div>", "one\r\ntwo"},
        {"x<br>y<br><br>z", "x\r\ny\r\n\r\nz"},
        {"<script>var a='<p>no</p>';</script><style>p{}</style>a   \n  b", "a b"},
        {"<html><head><title>T</title></head><body><h1>H</h1>t</body></html>", "H\r\nt"},
        {"<ul><li>1</li><li>2</li></ul>after", "1\r\n2\r\nafter"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\r\nc"},
        {"<pre>a\n  b</pre>", "a\r\n  b"},
        {"***#****<b> 句</b>子 &#x4e2d;", "***#**** 句子 中"},
        {"", ""},
        {"<p>unclosed <b>bold", "unclosed bold"},
    };
    for (const auto& c : cases) {
        std::string html = c.html;
        EXPECT_EQ(HtmlDocumentText(html), c.text) << c.html;
        // The argument is rewritten in place and holds the same text as the return value.
        EXPECT_EQ(html, c.text);
    }
}

// Pages from outside may nest far deeper than any stack: the walk must not recurse.
TEST(EngineText, DeeplyNestedAndBrokenPagesRenderWithoutCrashing) {
    std::string deep;
    // 200,000 levels of unclosed tags, far deeper than a recursive walk could follow.
    for (int i = 0; i < 200000; ++i) deep += "<div><span>";
    deep += "end";
    EXPECT_NO_FATAL_FAILURE(HtmlDocumentText(deep));
    std::string broken = "<p>\xFF\xFE ok</p>";
    EXPECT_NE(HtmlDocumentText(broken).find("ok"), std::string::npos);
}

TEST(EngineText, ExampleTextIsTheSectionBetweenItsMarkers) {
    const std::string page =
        "<div>首页</div>\r\n<script>var h='历史记录';</script>\r\n<div>历史记录</div>\r\n"
        "<p>\tI eat an apple.</p>\r\n<p>我吃苹果。</p>\r\n<span>机器发音</span>\r\n\r\n"
        "<div>查看更多</div>\r\n\r\n<p>Apples are red.</p>\r\n<div>推广</div>\r\n<div>尾</div>";
    // The copy of the start marker inside the script is ignored; the section runs from the visible
    // 历史记录 to 推广 with \n line breaks, tags and the tab removed, and the 机器发音 and 查看更多 lines
    // dropped.
    EXPECT_EQ(ExtractExampleText(page), "\nI eat an apple.\n我吃苹果。\n\nApples are red.\n");
    EXPECT_EQ(ExtractExampleText("<p>句子</p>推广"), "");
    EXPECT_EQ(ExtractExampleText("历史记录 句子"), "");
    // A page without the start marker, or with the end marker only before it, gives empty text.
    EXPECT_EQ(ExtractExampleText("推广 历史记录 句子"), "");
}

// Token values worked out independently of the script (a model of the algorithm with 32-bit
// arithmetic), for TKK numbers that also give a second part of 7 digits.
TEST(GoogleToken, TkMatchesKnownTokens) {
    const struct {
        const char* h;
        const char* k1;
        const char* k2;
        const char* text;
        const char* token;
    } cases[] = {
        {"448487", "1702843579", "1213458112", "apple", "258887.337056"},
        {"448487", "1702843579", "1213458112", "苹果", "23909.428674"},
        {"448487", "1702843579", "1213458112", "a(@)b", "225446.370497"},
        {"448487", "1702843579", "1213458112", "", "163094.305905"},
        {"448487", "1702843579", "1213458112", "😀 smile", "413201.39414"},
        {"448487", "1702843579", "1213458112", "Hello, world!", "581331.919860"},
        {"1048000", "2", "3", "apple", "767120.280912"},
        {"1048000", "2", "3", "苹果", "192832.855168"},
        {"2000000", "3", "4", "apple", "197837.1933389"},
        {"2000000", "3", "4", "苹果", "262390.1737846"},
        {"0", "0", "0", "", "0.0"},
    };
    for (const auto& c : cases) {
        std::optional<std::string> code = googleTokenScript(c.h, c.k1, c.k2);
        ASSERT_TRUE(code);
        ScriptObject script;
        ASSERT_TRUE(script.AddCode(*code)) << script.LastError();
        // Each case builds a fresh script from its three numbers and runs its tk function on the
        // text.
        EXPECT_EQ(script.Run("tk", {c.text}), c.token) << c.h << " " << c.text;
    }
}

TEST(GoogleToken, OnlyPlainNumbersBecomeScript) {
    // Empty text, an exponent, a sign, a space, an eleven-digit number or any other character is
    // refused in each of the three positions.
    for (const char* bad : {"", "1e3", "-1", "1;alert(1)", "12345678901", " 1"}) {
        EXPECT_FALSE(googleTokenScript(bad, "1", "2")) << bad;
        EXPECT_FALSE(googleTokenScript("1", bad, "2")) << bad;
        EXPECT_FALSE(googleTokenScript("1", "2", bad)) << bad;
    }
}

}  // namespace
}  // namespace wf
