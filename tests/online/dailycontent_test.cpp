// The daily sentence and the English-salon lists against the loopback server, with pages
// shaped like the services' own (tests/support/dailypages.h).
#include <gtest/gtest.h>

#include <deque>

#include "online/articlelists.h"
#include "online/dailysentence.h"
#include "online/webpageaccess.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/random.h"
#include "tests/support/dailypages.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using test::LoopbackServer;
using test::Reply;

// A fixed today keeps cache names and the date query known: files are named 2018-03-05.ht and
// 2018-03-05.mp3.
constexpr const char* kToday = "2018-03-05";

// Draws what it is told and remembers the range it was asked for.
class ScriptedRandom : public Random {
  public:
    explicit ScriptedRandom(std::deque<int> draws) : m_draws(std::move(draws)) {}
    // Records each (low, high) it is asked for and returns the next scripted draw, or low once the
    // script is used up; ScriptedRandom({2}) returns 2 first, then low.
    int uniform(int low, int high) override {
        ranges.emplace_back(low, high);
        int draw = m_draws.empty() ? low : m_draws.front();
        if (!m_draws.empty()) m_draws.pop_front();
        return draw;
    }
    std::vector<std::pair<int, int>> ranges;

  private:
    std::deque<int> m_draws;
};

// Each test gets a temporary program folder, the daily cache folder, and a loopback server already
// serving answers and recordings for today and 2017-01-01.
class DailySentenceTest : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        folder = dailyCacheFolder();
        serveDate(kToday);
        serveDate("2017-01-01");
    }
    // Builds the date's answer with its recording link pointing at this server, then serves that
    // recording with a body naming the date so tests can tell recordings apart.
    void serveDate(const std::string& date) {
        // The service answers every date at one path; the recording has its own.
        answers[date] = test::dailyAnswer(date, server.url("/tts/" + date + "-day.mp3"));
        server.on("/tts/" + date + "-day.mp3", Reply{200, "ID3 " + date, "audio/mpeg"});
    }
    // Answers the API path with the answer of the date asked for, the way a test can: the
    // server knows one reply per path, so the reply is set for the date about to be fetched.
    DailySentence fetch(const std::string& date, bool online = true, Random* random = nullptr) {
        // Only dates with a prepared answer replace the /dsapi/ reply, so a test that erased its
        // answer keeps the reply it set itself.
        if (answers.count(date)) server.on("/dsapi/", Reply{200, answers[date], "text/json"});
        DailySentenceSource source;
        source.cacheFolder = folder;
        source.apiAddress = server.url("/");
        // url("/") ends in a slash; dropping it gives the source a bare server address.
        source.apiAddress.pop_back();
        // online is captured by value, so the callback does not depend on this call's parameter
        // staying alive.
        source.isConnected = [online] { return online; };
        source.random = random;
        return FetchDailySentence(date, kToday, source);
    }
    std::string cached(const std::string& name) {
        // Kept answers are stored in GB18030 and decoded here to compare with the returned answer.
        return decodeGb18030Lenient(test::readBytes(folder / name));
    }

    LoopbackServer server;
    std::filesystem::path folder;
    std::map<std::string, std::string> answers;
};

TEST(DailyDate, TodayTextAndTheDatesTheUserMayType) {
    // Only the date part counts: 23:59:59 still gives the same day, and a clock given only a date
    // works too.
    EXPECT_EQ(TodayText(ManualClock({2018, 3, 5, 23, 59, 59})), "2018-03-05");
    EXPECT_EQ(TodayText(ManualClock({2026, 12, 31})), "2026-12-31");

    for (const char* good : {"2017-01-01", "2016-02-29", "2018-03-05", "1999-12-31"}) {
        EXPECT_TRUE(isDateText(good)) << good;
    }
    // Refused: unpadded parts, days the month lacks (2017 is no leap year), zero month, day or
    // year, other separators, spaces or trailing characters, the compact form, path pieces,
    // full-width digits and letters.
    for (const char* bad :
         {"", "2017-1-1", "2017-02-29", "2017-02-30", "2017-13-01", "2017-00-10", "2017-01-00",
          "0000-01-01", "2017/01/01", " 2017-01-01", "2017-01-01 ", "2017-01-01x", "20170101",
          "../../../x", "2017-01-01/../../sc", "２０１７-01-01", "abcd-ef-gh", "2017-0a-01"}) {
        EXPECT_FALSE(isDateText(bad)) << bad;
    }
}

TEST_F(DailySentenceTest, OnlineFetchKeepsAnswerAndRecordingAndShowsTheFields) {
    DailySentence sentence = fetch(kToday);
    EXPECT_EQ(sentence.from, DailySentence::From::Service);
    EXPECT_EQ(sentence.labelText, test::dailyLabel(kToday));
    EXPECT_EQ(sentence.date, kToday);
    EXPECT_TRUE(sentence.hasRecording);

    const auto requests = server.requests();
    // Exactly two requests: the answer with the date as its query, then the recording it links to.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/dsapi/");
    EXPECT_EQ(requests[0].query, "date=2018-03-05");
    EXPECT_EQ(requests[1].path, "/tts/2018-03-05-day.mp3");  // "\/" and "%" gone
    // The answer is kept after the escape conversion, in the disk's code page.
    EXPECT_EQ(cached("2018-03-05.ht"), sentence.answer);
    EXPECT_NE(sentence.answer.find(test::kDailyNote), std::string::npos);
    EXPECT_EQ(test::readBytes(folder / "2018-03-05.mp3"), "ID3 2018-03-05");

    // A second start on the same day shows the kept answer without asking the service, online
    // or not.
    for (bool online : {true, false}) {
        server.clearRequests();
        DailySentence again = fetch(kToday, online);
        EXPECT_EQ(again.from, DailySentence::From::TodaysCache);
        EXPECT_EQ(again.labelText, test::dailyLabel(kToday));
        EXPECT_TRUE(server.requests().empty());
        ASSERT_TRUE(cachedDailySentence(folder, kToday, kToday));
    }
    // The kept answer counts only when the asked date is today: the same file with today given as
    // 2018-03-06 is not found.
    EXPECT_FALSE(cachedDailySentence(folder, kToday, "2018-03-06"));  // only today's counts
}

// Asking for a past date fetches it by that date and keeps both files under its name, leaving
// today's name unused.
TEST_F(DailySentenceTest, APastDateIsFetchedAndKeptUnderItsOwnName) {
    DailySentence sentence = fetch("2017-01-01");
    EXPECT_EQ(sentence.labelText, test::dailyLabel("2017-01-01"));
    EXPECT_EQ(server.requests().front().query, "date=2017-01-01");
    EXPECT_TRUE(std::filesystem::exists(folder / "2017-01-01.ht"));
    EXPECT_EQ(test::readBytes(folder / "2017-01-01.mp3"), "ID3 2017-01-01");
    EXPECT_FALSE(std::filesystem::exists(folder / "2018-03-05.ht"));
}

TEST_F(DailySentenceTest, ABadDateFetchesAndWritesNothing) {
    // Impossible dates, path pieces, a second query parameter, unpadded dates and an empty string
    // are all refused before any request is made or file written.
    for (const char* date : {"2017-02-30", "../x", "2017-01-01&date=1", "2017-1-1", ""}) {
        server.clearRequests();
        DailySentence sentence = fetch(date);
        EXPECT_EQ(sentence.from, DailySentence::From::Nothing) << date;
        EXPECT_TRUE(sentence.labelText.empty()) << date;
        EXPECT_TRUE(server.requests().empty()) << date;
    }
    // The cache folder either does not exist or is empty.
    EXPECT_FALSE(std::filesystem::exists(folder) && !std::filesystem::is_empty(folder));
    EXPECT_FALSE(std::filesystem::exists(home() / "temp" / "x.ht"));
}

// What the service failed to give is not kept as if it had: no error page as today's answer
// (which would stop every later fetch today), no empty or half recording.
TEST_F(DailySentenceTest, FailedAnswersAndRecordingsAreNotKept) {
    Reply cutRecording{200, std::string(5000, 'm'), "audio/mpeg"};
    // Of a 5000-byte recording only the first 100 bytes are sent, a download that stops early.
    cutRecording.cutBodyAt = 100;
    const struct {
        const char* what;
        Reply api;
        std::optional<Reply> recording;  // nothing: the answer's own
        bool answerKept;
    } cases[] = {
        {"server error", Reply{500, "<html>error</html>"}, std::nullopt, false},
        {"empty answer", Reply{200, ""}, std::nullopt, false},
        {"recording missing", Reply{200, answers[kToday]}, Reply{404, "not found"}, true},
        {"recording empty", Reply{200, answers[kToday]}, Reply{200, "", "audio/mpeg"}, true},
        {"recording cut off", Reply{200, answers[kToday]}, cutRecording, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        // Cases that do not test the recording get a plain reply.
        server.on("/tts/2018-03-05-day.mp3", c.recording.value_or(Reply{200, "ID3", "x"}));
        // Erasing today's prepared answer stops fetch() from replacing the /dsapi/ reply set on
        // the next line.
        answers.erase(kToday);
        server.on("/dsapi/", c.api);
        DailySentence sentence = fetch(kToday);
        EXPECT_EQ(std::filesystem::exists(folder / "2018-03-05.ht"), c.answerKept) << c.what;
        EXPECT_EQ(sentence.labelText.empty(), !c.answerKept) << c.what;
        // No case keeps a recording: either the answer failed or the recording did.
        EXPECT_FALSE(std::filesystem::exists(folder / "2018-03-05.mp3")) << c.what;
        EXPECT_FALSE(sentence.hasRecording) << c.what;
        // Nothing half-written is left behind either.
        std::error_code ec;
        // The error_code form yields no entries when the folder was never created, instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            EXPECT_EQ(entry.path().extension(), ".ht") << c.what << entry.path();
        }
    }
}

TEST_F(DailySentenceTest, AStoppedFetchKeepsNothing) {
    // A hanging reply never finishes, so the fetch can end only through the stop token.
    Reply slow{200, answers[kToday], "text/json"};
    slow.hang = true;
    server.on("/dsapi/", slow);
    answers.clear();
    std::stop_source stop;
    DailySentenceSource source;
    source.cacheFolder = folder;
    // The same address fetch() builds: url("/") without its trailing slash.
    source.apiAddress = server.url("/").substr(0, server.url("/").size() - 1);
    source.isConnected = [] { return true; };
    source.stop = stop.get_token();
    // The stopper waits until the server has seen the request, so the stop arrives while the fetch
    // is under way rather than before it starts.
    std::thread stopper([&] {
        while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.request_stop();
    });
    DailySentence sentence = FetchDailySentence(kToday, kToday, source);
    stopper.join();
    EXPECT_EQ(sentence.from, DailySentence::From::Nothing);
    EXPECT_FALSE(std::filesystem::exists(folder / "2018-03-05.ht"));
}

TEST_F(DailySentenceTest, OfflineShowsAKeptAnswerPickedAtRandomOrNothing) {
    // Nothing kept: nothing to show, and the label keeps what it has.
    ScriptedRandom none({});
    DailySentence empty = fetch("2018-03-05", false, &none);
    EXPECT_EQ(empty.from, DailySentence::From::Nothing);
    EXPECT_TRUE(empty.offline);
    EXPECT_TRUE(empty.labelText.empty());
    EXPECT_TRUE(server.requests().empty());

    // Three kept answers, a recording for one of them, and a file that is no answer and must not
    // be counted.
    for (const char* date : {"2017-01-01", "2016-06-01", "2017-05-04"}) {
        test::writeGb(folder / (std::string(date) + ".ht"), test::keptAnswer(date));
    }
    test::writeBytes(folder / "2016-06-01.mp3", "ID3");
    test::writeBytes(folder / "notes.txt", "not an answer");
    ScriptedRandom second({2});
    DailySentence picked = fetch(kToday, false, &second);
    // The sorted answers are 2016-06-01, 2017-01-01 and 2017-05-04, so the draw is asked from 1 to
    // 3; the draw 2 picks 2017-01-01, which has no recording.
    EXPECT_EQ(second.ranges, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(picked.from, DailySentence::From::OtherCache);
    EXPECT_EQ(picked.date, "2017-01-01");  // the second of the sorted names
    EXPECT_EQ(picked.labelText, test::dailyLabel("2017-01-01"));
    EXPECT_FALSE(picked.hasRecording);

    // The same seed picks the same one every time.
    SystemRandom a(7), b(7);
    EXPECT_EQ(fetch(kToday, false, &a).date, fetch(kToday, false, &b).date);

    // A past date the user asks for offline is shown when it was kept.
    ScriptedRandom unused({3});
    // The asked date was kept, so it is shown with its recording and no draw is taken.
    DailySentence own = fetch("2016-06-01", false, &unused);
    EXPECT_EQ(own.date, "2016-06-01");
    EXPECT_TRUE(own.hasRecording);
    EXPECT_TRUE(unused.ranges.empty());
    EXPECT_TRUE(server.requests().empty());
}

// --- Article lists ------------------------------------------------------------------------

TEST(ArticleAddresses, ListPagesAndScrapedLinks) {
    // With no page number the list's first page is given, and a base with a trailing slash does
    // not double it. Page 3 gives List_3.shtml or 3.shtml.
    EXPECT_EQ(kekenetListAddress("http://www.kekenet.com"), "http://www.kekenet.com/menu/14244/");
    EXPECT_EQ(kekenetListAddress("http://www.kekenet.com/", 3),
              "http://www.kekenet.com/menu/14244/List_3.shtml");
    EXPECT_EQ(icibaListAddress("http://news.iciba.com"),
              "http://news.iciba.com/study/todays_phrase/");
    EXPECT_EQ(icibaListAddress("http://news.iciba.com", 3),
              "http://news.iciba.com/study/todays_phrase/3.shtml");

    const std::string base = "http://www.kekenet.com/menu/14244/List_2.shtml";
    const struct {
        const char* link;
        const char* address;  // nullptr: refused
    } cases[] = {
        {"http://www.kekenet.com/menu/201803/1.shtml",
         "http://www.kekenet.com/menu/201803/1.shtml"},
        {"HTTPS://Example.com/a", "https://Example.com/a"},
        {"/menu/201803/2.shtml", "http://www.kekenet.com/menu/201803/2.shtml"},
        {"3.shtml", "http://www.kekenet.com/menu/14244/3.shtml"},
        {"//cdn.kekenet.com/x.mp3", "http://cdn.kekenet.com/x.mp3"},
        {"javascript:alert(1)", nullptr},
        {"JavaScript:void(0)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.com/a", nullptr},
        {"mailto:a@example.com", nullptr},
        {"data:text/html,x", nullptr},
        {"", nullptr},
    };
    // Accepted links become absolute http or https addresses with the scheme lowercased. A
    // path-only link takes the base host, a bare name the base folder, and a scheme-relative one
    // the base scheme. Any other scheme or an empty link gives nothing.
    for (const auto& c : cases) {
        const std::optional<std::string> got = webAddress(base, c.link);
        if (c.address) {
            EXPECT_EQ(got, std::optional<std::string>(c.address)) << c.link;
        } else {
            EXPECT_FALSE(got) << c.link << " gave " << got.value_or("");
        }
    }
    // With no base, a relative link cannot be resolved.
    EXPECT_FALSE(webAddress("", "relative.shtml"));

    // A page number is a positive decimal, with surrounding spaces and leading zeros allowed.
    // Signs, fractions, letters, zero, 999999 and non-ASCII numerals give 0.
    for (const char* good : {"1", "3", " 35 ", "007"}) EXPECT_GT(pageNumber(good), 0) << good;
    EXPECT_EQ(pageNumber(" 35 "), 35);
    for (const char* bad : {"", "0", "-3", "3.5", "3a", "abc", "+3", "999999", "三"}) {
        EXPECT_EQ(pageNumber(bad), 0) << bad;
    }
}

TEST(ArticleLists, KekenetRowsLinksAndPageCountWithAnyLineEnds) {
    const std::string address = "http://www.kekenet.com/menu/14244/";
    for (const char* lineEnd : {"", "\r\n"}) {
        // Both line-end styles must parse the same: ten article rows plus one navigation row, one
        // link per article, and a last page of 35.
        ArticleList list = LoadKekenetList(test::kekenetListPage(10, 35, lineEnd), address);
        EXPECT_EQ(list.columns, (std::vector<std::string>{"标题", "摘要", "更新时间"}));
        ASSERT_EQ(list.rows.size(), 11u);
        ASSERT_EQ(list.links.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(list.rows[i].value, ArticleRow::Article);
            EXPECT_EQ(list.rows[i].cells[0], "每日短语第" + std::to_string(i + 1) + "期");
            EXPECT_EQ(list.links[i],
                      "http://www.kekenet.com/menu/201803/54" + std::to_string(i + 1) + ".shtml");
        }
        // The summary keeps the line end that precedes it in the page.
        EXPECT_EQ(list.rows[0].cells[1], std::string(lineEnd) + "break a leg 1");
        EXPECT_EQ(list.rows[0].cells[2], "2018-03-05");
        EXPECT_EQ(list.maxPage, 35);
        EXPECT_EQ(list.rows.back().cells, (std::vector<std::string>{"页码跳转-35"}));
        EXPECT_EQ(list.rows.back().value, ArticleRow::Navigation);
    }

    // An empty page (a failed fetch) leaves only the navigation row, with no pages.
    ArticleList empty = LoadKekenetList("", address);
    ASSERT_EQ(empty.rows.size(), 1u);
    EXPECT_EQ(empty.rows[0].cells[0], "页码跳转-0");
    EXPECT_TRUE(empty.links.empty());

    // A link that is no web address is never used.
    std::string page = test::kekenetListPage(2, 3);
    // The 22 characters replaced are exactly the first article's link, so only that link becomes a
    // script link.
    page.replace(page.find("/menu/201803/541.shtml"), 22, "javascript:alert(1)");
    ArticleList refused = LoadKekenetList(page, address);
    ASSERT_EQ(refused.links.size(), 2u);
    // The refused link is kept as an empty string rather than dropped, so links stay aligned with
    // rows.
    EXPECT_EQ(refused.links[0], "");
    EXPECT_EQ(refused.links[1], "http://www.kekenet.com/menu/201803/542.shtml");
}

// Paired by position, the featured entry's second link and the title whose link follows it
// would give every later title its neighbour's address.
TEST(ArticleLists, IcibaPairsEachTitleWithItsOwnEntrysLinkAndListsAnAddressOnce) {
    const std::string address = "http://news.iciba.com/study/todays_phrase/";
    for (const char* lineEnd : {"", "\r\n"}) {
        // This list has one title column, a last page of 12 and a final row of kind Other rather
        // than Navigation.
        ArticleList list = LoadIcibaList(test::icibaListPage(lineEnd), address);
        EXPECT_EQ(list.columns, (std::vector<std::string>{"标题"}));
        EXPECT_EQ(list.maxPage, 12);
        std::vector<std::pair<std::string, std::string>> pairs;
        // Links run in step with the leading rows; the final page row has no link.
        for (std::size_t i = 0; i < list.links.size(); ++i) {
            EXPECT_EQ(list.rows[i].value, ArticleRow::Article);
            pairs.emplace_back(list.rows[i].cells[0], list.links[i]);
        }
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Break the ice 打破僵局", "http://news.iciba.com/study/todays_phrase/1201.shtml"},
            {"Piece of cake 小菜一碟", "http://other.example/1202.shtml"},
            {"Hit the books 用功读书", "http://news.iciba.com/study/todays_phrase/1203.shtml"},
            {"Click me", ""},  // a script link is no address
        };
        EXPECT_EQ(pairs, expected);
        ASSERT_EQ(list.rows.size(), expected.size() + 1);
        EXPECT_EQ(list.rows.back().cells[0], "输入页码跳转12");
        EXPECT_EQ(list.rows.back().value, ArticleRow::Other);
    }
}

TEST(Articles, KekenetTextAndRecordingIcibaLines) {
    // A relative recording link is joined to the given host, and an absolute one on exactly that
    // host is kept. Any other host, another host after an @ or under a longer name, or another
    // scheme is refused, giving "".
    const struct {
        const char* recording;
        const char* audio;
    } recordings[] = {
        {"Sound/2018/03/phrase0305.mp3", "http://k6.kekenet.com/Sound/2018/03/phrase0305.mp3"},
        {"/Sound/a.mp3", "http://k6.kekenet.com/Sound/a.mp3"},
        {"@evil.example/a.mp3", "http://k6.kekenet.com/@evil.example/a.mp3"},
        {"http://k6.kekenet.com/Sound/b.mp3", "http://k6.kekenet.com/Sound/b.mp3"},
        {"http://evil.example/a.mp3", ""},  // another host
        {"//evil.example/a.mp3", ""},
        {"http://k6.kekenet.com@evil.example/a.mp3", ""},
        {"http://k6.kekenet.com.evil.example/a.mp3", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const auto& r : recordings) {
        for (const char* lineEnd : {"", "\r\n"}) {
            Article article = OpenKekenetArticle(test::kekenetArticlePage(r.recording, lineEnd),
                                                 "http://k6.kekenet.com");
            EXPECT_EQ(article.audio, r.audio) << r.recording;
            // The article text joins its two lines with the page's own line end.
            EXPECT_EQ(article.text, "今日短语Break a leg" + std::string(lineEnd) + "祝你好运");
        }
    }
    // An empty page still gives the fixed heading, with nothing after it.
    EXPECT_EQ(OpenKekenetArticle("", "http://k6.kekenet.com").text, "今日短语");

    for (const char* lineEnd : {"\r\n", "\n"}) {
        // This article's text always comes back with CR LF line ends, whatever the page used.
        EXPECT_EQ(OpenIcibaArticle(test::icibaArticlePage(lineEnd)).text,
                  "Hit the books\r\n用功读书，准备考试。\r\n")
            << (lineEnd[0] == '\r' ? "CR LF" : "LF");
    }
    EXPECT_EQ(OpenIcibaArticle("<p>no markers</p>").text, "");
}

// A page counts as answered only for a 200 reply that arrived whole. A 500 gives empty text even
// though it carried a body, and a stop requested beforehand means no answer.
TEST(Articles, PagesCountOnlyWhenTheyCameWhole) {
    LoopbackServer server;
    server.on("/list", Reply{200, test::kekenetListPage(1, 2)});
    server.on("/error", Reply{500, test::kekenetListPage(1, 2)});
    FetchedPage page = fetchArticlePage(server.url("/list"), {});
    EXPECT_TRUE(page.answered);
    EXPECT_EQ(page.text, test::kekenetListPage(1, 2));
    EXPECT_FALSE(fetchArticlePage(server.url("/error"), {}).answered);
    EXPECT_EQ(fetchArticlePage(server.url("/error"), {}).text, "");
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(fetchArticlePage(server.url("/list"), stopped.get_token()).answered);
}

}  // namespace
}  // namespace wf
