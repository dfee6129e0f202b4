// The lookup engines against the loopback server, with answers shaped like the services' own.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "online/baidutranslate.h"
#include "online/googletranslate.h"
#include "online/grammaranalysis.h"
#include "online/icibalookup.h"
#include "online/kekenetlookup.h"
#include "online/kingsoftexamples.h"
#include "platform/notifier.h"
#include "tests/support/loopbackserver.h"

namespace wf {
namespace {

using test::LoopbackServer;
using test::Reply;

// Fixed credentials and salt keep each request body, including the MD5 signature built from app
// id, text, salt and key, the same on every run, so bodies can be compared byte for byte.
constexpr const char* kAppId = "48305562913746081";
constexpr const char* kSalt = "561920473";
constexpr const char* kKey = "Tq5vRn2KaXw8PdYh3JfB";
constexpr const char* kIcibaKey = "9F03D7E24A6B1C58D09E7F2A64C1B3E8";

// The name=value pairs of a query or form body, values left encoded.
std::map<std::string, std::string> fields(const std::string& text) {
    std::map<std::string, std::string> out;
    for (const std::string& item : splitText(text, "&")) {
        std::size_t eq = item.find('=');
        // A pair with no '=' is kept with an empty value, and a repeated name keeps only its last
        // value, so the repeated dt= parameters of the Google query cannot be checked through this
        // map and are matched as raw text instead.
        out[item.substr(0, eq)] = eq == std::string::npos ? "" : item.substr(eq + 1);
    }
    return out;
}

// Turns each %XY into the byte with that hex value and copies every other character, '+' included,
// unchanged; for example %61%28 becomes "a(". A '%' without two characters after it is copied as
// is.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Fixture owning one loopback server per test; its helpers build ServiceConfig values aimed at
// that server, so every engine under test talks only to it.
class EngineTest : public ::testing::Test {
  protected:
    ServiceConfig service(std::map<std::string, std::string> values = {}) const {
        ServiceConfig config;
        config.address = server.url("/");
        // url("/") ends in a slash; dropping it gives a base to which paths such as /en/apple are
        // added without a doubled slash.
        config.address.pop_back();
        config.values = std::move(values);
        return config;
    }
    BaiduTranslate baidu() const {
        return BaiduTranslate(service({{"appid", kAppId}, {"salt", kSalt}, {"key", kKey}}));
    }
    // TKK numbers the token script is built from; the GoogleToken cases use the same three, where
    // "a(@)b" gives tk 225446.370497, the value checked in the Google tests below.
    ServiceConfig google() const {
        return service({{"tkk_h", "448487"}, {"tkk_k1", "1702843579"}, {"tkk_k2", "1213458112"}});
    }
    // IcibaLookup also gets the Google settings, which the Chinese lookup uses to translate the
    // edit-box text through /translate_a/single.
    IcibaLookup iciba() const { return IcibaLookup(service({{"key", kIcibaKey}}), google()); }

    // Lives as long as the test, so requests from every engine built in one test are recorded
    // together and lastRequest shows the most recent one.
    LoopbackServer server;
};

// --- Baidu ---------------------------------------------------------------------------------

TEST_F(EngineTest, BaiduChoosesLanguagesByDirectionAndTheTextWithoutBlanks) {
    // One reply serves every case; only the from and to fields of the recorded form body differ
    // between them.
    server.on("/api/trans/vip/translate", Reply{200, R"({"trans_result":[{"dst":"x"}]})"});
    const struct {
        Direction direction;
        const char* text;
        const char* from;
        const char* to;
    } cases[] = {
        {Direction::Automatic, "apple", "en", "zh"},
        {Direction::Automatic, "苹果", "zh", "en"},
        {Direction::Automatic, " 苹果", "zh", "en"},
        {Direction::EnglishToChinese, "苹果", "en", "zh"},
        {Direction::ChineseToEnglish, "apple", "zh", "en"},
    };
    // With Automatic, the pair is zh to en when the text, blanks removed, starts with a non-ASCII
    // character (" 苹果" still counts), and en to zh otherwise; a fixed direction ignores the text.
    for (const auto& c : cases) {
        EXPECT_EQ(baidu().lookup({.text = c.text, .direction = c.direction}).text, "x");
        auto body = fields(server.lastRequest().body);
        EXPECT_EQ(body["from"], c.from) << c.text;
        EXPECT_EQ(body["to"], c.to) << c.text;
    }
}

TEST_F(EngineTest, BaiduSendsOneSignedLineAndTurnsTheJoinsBackIntoLineBreaks) {
    // Every non-ASCII character escaped, as the service writes its answers.
    server.on("/api/trans/vip/translate",
              Reply{200,
                    R"({"from":"en","to":"zh","trans_result":[{"src":"a(@)b",)"
                    R"("dst":"\u7532(@)\u4e59\uff08N\uff09\u4e19\uff08n\uff09"}]})",
                    "application/json"});
    // The two lines go out joined as "a(@)b". In the answer each "(@)" and each full-width "（N）"
    // or "（n）" becomes \r\n, which is why three breaks come back.
    const LookupResult found = baidu().lookup({.text = "a\r\nb"});
    EXPECT_EQ(found.text, "甲\r\n乙\r\n丙\r\n");
    EXPECT_EQ(found.outcome, LookupOutcome::Answered);

    test::RecordedRequest got = server.lastRequest();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/api/trans/vip/translate");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
    // q byte by byte, and the signature: MD5 of app id, UTF-8 text, salt and key.
    const std::string expected = std::string("q=%61%28%40%29%62&from=en&to=zh&appid=") + kAppId +
                                 "&salt=" + kSalt + "&sign=0e705249b8f35e1b5eaeedcc6bbbcc95";
    EXPECT_EQ(got.body, expected);
    // q is percent-encoded byte by byte, letters included, by UrlEncode. The salt is fixed, so a
    // second lookup sends exactly the same body and signature.
    baidu().lookup({.text = "a\r\nb"});
    EXPECT_EQ(server.lastRequest().body, expected);  // the same on every call
}

TEST_F(EngineTest, BaiduDecodesEveryEscapeOfItsAnswer) {
    server.on("/api/trans/vip/translate",
              Reply{200, R"({"trans_result":[{"src":"x","dst":"\u548c\/\u6216 \"a\" b\\c"}]})"});
    EXPECT_EQ(baidu().lookup({.text = "and/or"}).text, "和/或 \"a\" b\\c");
}

TEST_F(EngineTest, BaiduWithoutCredentialsAsksNobody) {
    // Without appid, salt and key the engine answers NotConfigured before any request, so the
    // server records nothing.
    const LookupResult found = BaiduTranslate(service()).lookup({.text = "apple"});
    EXPECT_EQ(found.text, "");
    EXPECT_EQ(found.outcome, LookupOutcome::NotConfigured);
    EXPECT_TRUE(server.requests().empty());
}

// --- Google --------------------------------------------------------------------------------

TEST_F(EngineTest, GoogleTakesTheFirstSegmentOfAnAnswerThatIsNoJson) {
    server.on(
        "/translate_a/single",
        Reply{200,
              R"([[["\u003cb\u003e苹果。","Apple.",null,null,1],["第二句。","Second.",,,1]],,)"
              R"("en",,,,0.9,,[["en"],,[0.9],["en"]]])",
              "application/json; charset=UTF-8"});
    // The answer has empty slots (",,") that strict JSON refuses, so the text comes from the first
    // quoted segment of the first sentence pair: the second sentence is dropped and the decoded
    // <b> stays in the text.
    EXPECT_EQ(GoogleTranslate(google()).lookup({.text = "Apple. Second."}).text, "<b>苹果。");

    test::RecordedRequest got = server.lastRequest();
    auto query = fields(got.query);
    EXPECT_EQ(got.path, "/translate_a/single");
    EXPECT_EQ(query["client"], "t");
    EXPECT_EQ(query["sl"], "en");
    EXPECT_EQ(query["tl"], "zh-CN");
    EXPECT_EQ(query["hl"], "en");
    // Finding the whole fixed run of parameters at the same place as the first "&dt=at" shows they
    // are sent together, in this order, right before tk=.
    EXPECT_EQ(got.query.find("&dt=at&dt=bd&dt=ex&dt=ld&dt=md&dt=qca&dt=rw&dt=rm&dt=ss&dt=t&ie=UTF-8"
                             "&oe=UTF-8&source=btn&ssel=3&tsel=3&kc=0&tk="),
              got.query.find("&dt=at"));
    EXPECT_EQ(percentDecoded(query["q"]), "Apple. Second.");
}

TEST_F(EngineTest, GoogleTestsTheEditBoxForTheAutomaticDirectionAndSendsLinesAsOne) {
    server.on("/translate_a/single", Reply{200, R"([[["b(@)c","x",null,null,1]]])"});
    // For Automatic, the languages come from editText rather than text: the edit box starts with
    // Chinese, so sl is zh-CN even though the looked-up text is English. The \r\n in text goes out
    // as "(@)", the token is computed on that joined form, and "b(@)c" in the answer comes back as
    // two lines.
    EXPECT_EQ(GoogleTranslate(google()).lookup({.text = "a\r\nb", .editText = "苹果 a & b"}).text,
              "b\r\nc");
    auto query = fields(server.lastRequest().query);
    EXPECT_EQ(query["sl"], "zh-CN");
    EXPECT_EQ(query["tl"], "en");
    EXPECT_EQ(query["tk"], "225446.370497");  // tk of "a(@)b"
    EXPECT_EQ(percentDecoded(query["q"]), "a(@)b");
}

// The service marks line breaks as "(\\ n)" with the backslashes doubled in its answer; they
// become line breaks, and the other escapes are decoded after them.
TEST_F(EngineTest, GoogleTurnsItsLineMarksIntoLineBreaks) {
    server.on("/translate_a/single",
              Reply{200, R"([[["a(\\ n)b（\\ n）c\/d","x",null,null,1]]])"});
    // Two markers, one in full-width brackets, give two breaks, and the \/ after them still
    // decodes to "/".
    EXPECT_EQ(GoogleTranslate(google()).lookup({.text = "x"}).text, "a\r\nb\r\nc/d");
}

TEST_F(EngineTest, GoogleWithAScriptItCannotLoadSaysSoAndAsksNobody) {
    RecordingNotifier notifier;
    EXPECT_EQ(
        GoogleTranslate(service({{"tkk_h", "1;x"}})).lookup({.text = "apple", .notifier = &notifier}).text,
        "");
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, "初始化失败！");
    EXPECT_EQ(notifier.messages()[0].title, "谷歌翻译");
    EXPECT_EQ(notifier.messages()[0].icon, Icon::Error);
    EXPECT_TRUE(server.requests().empty());
}

// --- Kekenet -------------------------------------------------------------------------------

TEST_F(EngineTest, KekenetReturnsTheDefinitionAndRefillsThePronunciations) {
    server.on(
        "/en/apple",
        Reply{200,
              "<html><body><div class=\"word\">apple <span>[\xCB\x88\xC3\xA6pl]</span></div>\r\n"
              "<div class=\"mean\">n. 苹果；苹果树</div>\r\n"
              "<div>复数：apples</div>\r\n"
              "<div class=\"subsear_2\">相关</div>"
              "<a onclick=\"asplay('http://audio.test/1.mp3')\">1</a>"
              "<a onclick=\"asplay('http://audio.test/2.mp3')\">2</a>"
              "<a onclick=\"asplay('http://audio.test/3.mp3')\">3</a></body></html>"});
    LookupResult found = KekenetLookup(service()).lookup({.text = "apple"});
    // The headword line with its phonetic and everything from the subsear_2 block on are left out;
    // the lines between form the text. Each asplay('...') address, in page order, becomes one
    // pronunciation.
    EXPECT_EQ(found.text, "n. 苹果；苹果树\r\n复数：apples");
    EXPECT_EQ(found.pronunciations,
              (std::vector<std::string>{"http://audio.test/1.mp3", "http://audio.test/2.mp3",
                                        "http://audio.test/3.mp3"}));

    // A word the service has no page for replaces the list with nothing, so the keys cannot play
    // the previous word's recordings.
    found = KekenetLookup(service()).lookup({.text = "ice cream"});
    EXPECT_EQ(found.text, "");
    EXPECT_EQ(found.pronunciations, std::vector<std::string>{});
    EXPECT_EQ(found.encodedText, "ice%20cream");  // the caller gets the encoded form
    // The space goes out as %20 in the request target, and the server has no page for it, so both
    // text and list come back empty.
    EXPECT_EQ(server.lastRequest().target, "/en/ice%20cream");

    // User text with line breaks stays inside the address and never starts a header.
    found = KekenetLookup(service()).lookup({.text = "a\r\nX-Injected: 1"});
    // \r\n is sent as %0D%0A while ':' is left as is, so the injected line stays in the request
    // line and no request carries the header.
    EXPECT_EQ(found.encodedText, "a%0D%0AX-Injected:%201");
    for (const auto& request : server.requests()) EXPECT_FALSE(request.header("X-Injected"));
}

// --- iciba ---------------------------------------------------------------------------------

constexpr const char* kAppleJson =
    R"({"word_name":"apple","is_CRI":"1","exchange":{"word_pl":["apples"],"word_third":"",)"
    R"("word_past":"","word_done":"","word_ing":"","word_er":"","word_est":""},)"
    R"("symbols":[{"ph_en":"\u02c8\u00e6pl","ph_am":"\u02c8\u00e6p\u0259l",)"
    R"("ph_en_mp3":"http:\/\/res.test\/uk\/apple.mp3","ph_am_mp3":"http:\/\/res.test\/us\/apple.mp3",)"
    R"("parts":[{"part":"n.","means":["\u82f9\u679c","\u82f9\u679c\u6811"]},)"
    R"({"part":"adj.","means":["\u82f9\u679c\u7684 \"\u7ea2\""]}]}],"items":[""]})"
    "\n<!-- cached -->";

TEST_F(EngineTest, IcibaEnglishListsMeaningsWordFormsAndRecordings) {
    // The JSON is followed by an HTML comment and served as text/plain; the entry must still be
    // read despite the trailing text.
    server.on("/api/dictionary.php", Reply{200, kAppleJson, "text/plain"});
    const LookupResult found = iciba().lookup({.text = "apple"});
    // Each part gives one line of its name, its meanings joined by commas, and a space; five
    // labelled word-form lines follow, an empty form leaving only its label, then two empty lines.
    EXPECT_EQ(found.text,
              "n. 苹果,苹果树 \r\nadj. 苹果的 \"红\" \r\n"
              "复数： apples\r\n第三人称单数： \r\n过去式： \r\n过去分词： \r\n现在分词： \r\n"
              "\r\n\r\n");
    ASSERT_TRUE(found.recordings);
    EXPECT_EQ(found.recordings->british, "http://res.test/uk/apple.mp3");
    EXPECT_EQ(found.recordings->american, "http://res.test/us/apple.mp3");
    auto query = fields(server.lastRequest().query);
    EXPECT_EQ(query["w"], "apple");
    EXPECT_EQ(query["key"], kIcibaKey);
    // The English lookup asks for type=json, unlike the Chinese lookup below, whose query holds
    // only w and key.
    EXPECT_EQ(query["type"], "json");
}

TEST_F(EngineTest, IcibaEnglishCopesWithTheShapesItsAnswersTake) {
    const struct {
        const char* answer;
        const char* result;
    } cases[] = {
        // is_CRI as a number, no word forms ("" in place of the object), no recordings
        {R"({"is_CRI":1,"exchange":"","symbols":[{"parts":[{"part":"v.","means":["跑"]}]}]})",
         "v. 跑 \r\n"},
        // an error sentence where the entry should be
        {R"({"word_name":"qqq","symbols":"未找到该单词"})", ""},
        {R"({"symbols":[{"parts":[{"part":"n.","means":["苹)", ""},  // cut off
        {"服务暂时不可用", ""},
        {"[1,2,3]", ""},
    };
    for (const auto& c : cases) {
        server.on("/api/dictionary.php", Reply{200, c.answer});
        // Every answer shape, including cut-off JSON, plain text and a bare array, must produce a
        // result; recordings is set even when the answer has none, with both addresses empty.
        const LookupResult found = iciba().lookup({.text = "run"});
        EXPECT_EQ(found.text, c.result) << c.answer;
        ASSERT_TRUE(found.recordings) << "the previous word's recordings are replaced";
        EXPECT_EQ(found.recordings->british, "");
        EXPECT_EQ(found.recordings->american, "");
    }
}

// A huge answer never freezes the lookup: an entry is cut to what it can hold, and an object of
// more members than any entry has, which took minutes to read member by member, is refused whole.
TEST_F(EngineTest, IcibaCutsOrRefusesHugeAnswers) {
    // Builds one part object of count members, "m0" to "m(count-1)", each with the value "x".
    const auto answerWith = [](int count) {
        std::string members;
        for (int i = 0; i < count; ++i) {
            members += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":\"x\"";
        }
        return R"({"symbols":[{"parts":[{)" + members + R"(}]}]})";
    };
    server.on("/api/dictionary.php", Reply{200, answerWith(300), "text/plain"});
    // 300 members stay under JsonObject's 5,000-member limit, so the answer parses and the engine
    // keeps 200; 100,000 members exceed that limit, the answer is refused whole and the text is
    // empty.
    EXPECT_EQ(iciba().lookup({.text = "run"}).text.size(), 200u * 2 + 2);  // 200 of "x ", a break
    server.on("/api/dictionary.php", Reply{200, answerWith(100000), "text/plain"});
    EXPECT_EQ(iciba().lookup({.text = "run"}).text, "");
}

TEST_F(EngineTest, IcibaChineseTranslatesTheEditBoxAndAddsTheSentences) {
    server.on("/api/dictionary.php",
              Reply{200,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dict num=\"219\">"
                    "<key>苹果</key><pos>n.</pos><acceptation>apple;</acceptation>"
                    "<sent><orig>\n我吃苹果。\n</orig><trans>\nI eat apples.\n</trans></sent>"
                    "<sent><orig>苹果很甜。</orig><trans>Apples are sweet.</trans></sent></dict>",
                    "text/xml"});
    server.on("/translate_a/single", Reply{200, R"([[["apple","苹果",null,null,1]]])"});
    // The result starts with the edit-box translation from the Google reply, then an empty line,
    // the part of speech and each sentence pair with its surrounding newlines removed; editText is
    // replaced by the translation.
    const LookupResult found = iciba().lookup({.text = "苹果", .editText = "苹果"});
    EXPECT_EQ(
        found.text,
        "apple\r\n\r\nn.\r\n我吃苹果。\r\nI eat apples.\r\n苹果很甜。\r\nApples are sweet.\r\n");
    EXPECT_EQ(found.editText, "apple");
    // The encoded form is the percent-encoded UTF-8 bytes of the Chinese word, and the same form
    // appears as w in the XML query.
    EXPECT_EQ(found.encodedText, "%E8%8B%B9%E6%9E%9C");
    bool sawXml = false;
    for (const auto& r : server.requests()) {
        if (r.path != "/api/dictionary.php") continue;
        sawXml = true;
        EXPECT_EQ(r.query, std::string("w=%E8%8B%B9%E6%9E%9C&key=") + kIcibaKey);
    }
    EXPECT_TRUE(sawXml);

    // A phrase is answered with a translation and no entry.
    server.on("/api/dictionary.php",
              Reply{200, "<dict><key>早上好</key><fy>Good morning</fy></dict>", "text/xml"});
    // With the edit-box translation failing on a 404, the first line is empty, and the fy
    // translation follows the blank line in place of an entry.
    server.on("/translate_a/single", Reply{404, ""});
    EXPECT_EQ(iciba().lookup({.text = "早上好", .editText = "早上好"}).text,
              "\r\n\r\nGood morning\r\n");
}

// --- examples and grammar ------------------------------------------------------------------

TEST_F(EngineTest, KingsoftExamplesKeepsTheLinesBetweenTheMarkers) {
    const std::string page =
        "<html><body><div>首页</div>\r\n<div>历史记录</div>\r\n<p>I eat an apple.</p>\r\n"
        "<p>我吃&nbsp;苹果。</p>\r\n   \r\n<span>机器发音</span>\r\n<p>Apples are red.</p>\r\n"
        "<div>推广</div>\r\n</body></html>";
    server.on("/apple", Reply{200, page});
    // Only lines after the 历史记录 marker and before 推广 are kept; tags are removed, the blank line
    // and the 机器发音 marker line are dropped, and the &nbsp; between Chinese characters leaves no
    // space.
    EXPECT_EQ(KingsoftExamples(service()).lookup({.text = "apple"}).text,
              "I eat an apple.\r\n我吃苹果。\r\nApples are red.\r\n");

    server.on("/apple", Reply{200, "<p>I eat an apple.</p><div>推广</div>"});
    // Without the 历史记录 marker nothing is kept, even though a sentence and the end marker are
    // present. The request is a GET with no Cookie header.
    EXPECT_EQ(KingsoftExamples(service()).lookup({.text = "apple"}).text, "");
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_FALSE(server.lastRequest().header("Cookie"));
}

TEST_F(EngineTest, GrammarAnalysisPostsTheSentenceAndReadsItsMarkers) {
    server.on("/sentence/getsenG.aspx",
              Reply{200,
                    "<html><body><div>***#******#***主语 I <b>谓语</b> eat=**=</div>"
                    "<div>***#**** 句型：主谓宾 &amp; 简单句</div></body></html>"});
    // The marker runs ***#******#***, =**= and ***#**** are removed along with the tags, &amp; is
    // decoded, and each marked block becomes one line.
    EXPECT_EQ(GrammarAnalysis(service()).lookup({.text = "I eat."}).text,
              "主语 I 谓语 eat\r\n句型：主谓宾 & 简单句");
    EXPECT_EQ(server.lastRequest().method, "POST");
    // The body is the raw sentence after the "##Se2##" prefix, not a name=value form.
    EXPECT_EQ(server.lastRequest().body, "##Se2##I eat.");

    server.on("/sentence/getsenG.aspx", Reply{200, "<p>系统繁忙</p>"});
    // A page with no markers, such as a busy notice, yields empty text.
    EXPECT_EQ(GrammarAnalysis(service()).lookup({.text = "I eat."}).text, "");
}

// --- hostile services ----------------------------------------------------------------------

class HostileServiceTest : public EngineTest {
  protected:
    // Registers the same reply at every path any engine asks for, so whichever request an engine
    // makes meets it.
    void answerEverywhere(const Reply& reply) {
        for (const char* path : {"/api/trans/vip/translate", "/translate_a/single", "/en/apple",
                                 "/api/dictionary.php", "/apple", "/sentence/getsenG.aspx"}) {
            server.on(path, reply);
        }
    }
    // One engine of each kind, each with the given transfer limits copied into its ServiceConfig
    // by with().
    std::vector<std::unique_ptr<TranslationEngine>> engines(const TransferLimits& limits) {
        auto with = [&](ServiceConfig c) {
            c.limits = limits;
            return c;
        };
        std::vector<std::unique_ptr<TranslationEngine>> out;
        ServiceConfig baiduService = service({{"appid", kAppId}, {"salt", kSalt}, {"key", kKey}});
        out.push_back(std::make_unique<BaiduTranslate>(with(baiduService)));
        out.push_back(std::make_unique<GoogleTranslate>(with(google())));
        out.push_back(std::make_unique<KekenetLookup>(with(service())));
        out.push_back(
            std::make_unique<IcibaLookup>(with(service({{"key", kIcibaKey}})), with(google())));
        out.push_back(std::make_unique<GrammarAnalysis>(with(service())));
        out.push_back(std::make_unique<KingsoftExamples>(with(service())));
        return out;
    }
};

TEST_F(HostileServiceTest, AFloodIsCutOffAndCountsAsNoAnswer) {
    // 30 MiB (30 << 20 bytes) of 'x' on every path; each engine must stop reading and report
    // NoAnswer with empty text rather than return a partial page.
    Reply flood{200, std::string(30u << 20, 'x')};
    answerEverywhere(flood);
    for (auto& engine : engines(ServiceConfig::lookupLimits())) {
        const LookupResult found = engine->lookup({.text = "apple"});
        EXPECT_EQ(found.text, "") << engine->name();
        EXPECT_EQ(found.outcome, LookupOutcome::NoAnswer) << engine->name();
    }
}

TEST_F(HostileServiceTest, AServerThatNeverAnswersIsGivenUpOnOrStopped) {
    Reply hanging;
    hanging.hang = true;
    answerEverywhere(hanging);
    TransferLimits quick = ServiceConfig::lookupLimits();
    quick.stallSeconds = 1;
    // One-second stall and total limits, so each engine gives up on the silent server well within
    // the 10-second bound checked below.
    quick.totalSeconds = 1;
    for (auto& engine : engines(quick)) {
        auto start = std::chrono::steady_clock::now();
        const LookupResult found = engine->lookup({.text = "apple"});
        EXPECT_EQ(found.text, "") << engine->name();
        EXPECT_EQ(found.outcome, LookupOutcome::NoAnswer) << engine->name();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }

    // Stopped from outside: the fetch ends long before the limits would end it.
    for (auto& engine : engines(ServiceConfig::lookupLimits())) {
        std::stop_source stop;
        // The jthread joins when it leaves scope, so each engine's stopper finishes before the
        // next engine is tried; the stop comes 100 ms after start, while the engine waits on the
        // silent server.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.request_stop();
        });
        auto start = std::chrono::steady_clock::now();
        const LookupResult found = engine->lookup({.text = "apple", .stop = stop.get_token()});
        EXPECT_EQ(found.text, "") << engine->name();
        EXPECT_EQ(found.outcome, LookupOutcome::NoAnswer) << engine->name();
        // Under the default lookup limits only the stop token can end the wait this soon.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

}  // namespace
}  // namespace wf
