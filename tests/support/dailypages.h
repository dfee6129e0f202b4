// Pages shaped like those of the daily-sentence service and the two article sites, small and
// made up, for the tests, the benchmark and the screenshots.
#pragma once

#include <string>
#include <string_view>

#include "platform/codec.h"

namespace wf::test {

// Text as the service escapes it: every non-ASCII character as \uXXXX and "/" as "\/".
inline std::string jsonEscaped(std::string_view utf8) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (char16_t unit : utf8ToUtf16(utf8)) {
        if (unit == u'/') {
            out += "\\/";
        } else if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
        }
    }
    return out;
}

inline constexpr const char* kDailyContent = "The best way to predict the future is to create it.";
inline constexpr const char* kDailyNote = "预测未来的最好方法就是去创造未来。";
inline constexpr const char* kDailyTranslation = "词霸小编：未来掌握在自己手里。";

// The service's answer for a date whose recording lies at tts; unescaped, the same as it is
// kept in the cache after the escape conversion.
inline std::string dailyAnswer(std::string_view date, std::string_view tts,
                               std::string_view content = kDailyContent, bool escaped = true) {
    auto text = [escaped](std::string_view t) { return escaped ? jsonEscaped(t) : std::string(t); };
    return R"({"sid":"2911","tts":")" + text(tts) + R"(","content":")" + text(content) +
           R"(","note":")" + text(kDailyNote) + R"(","translation":")" + text(kDailyTranslation) +
           R"(","dateline":")" + std::string(date) + R"("})";
}
inline std::string keptAnswer(std::string_view date, std::string_view content = kDailyContent) {
    return dailyAnswer(date, "", content, false);
}

// The label text for that answer.
inline std::string dailyLabel(std::string_view date, std::string_view content = kDailyContent) {
    return std::string(content) + "\r\n" + kDailyNote + "\r\n" + kDailyTranslation +
           "\r\n更新时间:" + std::string(date);
}

// A column page of the Kekenet site: entries articles (links relative to the site) and the
// total number of pages; lineEnd goes between the tags.
inline std::string kekenetListPage(int entries, int total, std::string_view lineEnd = "",
                                   int firstArticle = 1) {
    const std::string nl(lineEnd);
    std::string page = "<html><head><title>每日短语</title></head><body><ul>" + nl;
    for (int i = firstArticle; i < firstArticle + entries; ++i) {
        const std::string n = std::to_string(i);
        page += R"(<li><a href="#"></a><h2><a href="/menu/201803/54)" + n +
                R"(.shtml" title="每日短语第)" + n + R"(期">每日短语第)" + n + "期</a></h2>" + nl +
                "break a leg " + n + "<p>2018-03-05<span>标签：每日短语</span></p></li>" + nl;
    }
    page += "</ul><div class=\"page\"><strong><span id=\"total\">" + std::to_string(total) +
            "</span></strong></div></body></html>" + nl;
    return page;
}

// The phrase column of the iciba site: a featured entry with two links to one address, an entry
// whose link follows its title, the featured address again, a script link, and the page links
// 1 to 12 before "上一页".
inline std::string icibaListPage(std::string_view lineEnd = "") {
    const std::string nl(lineEnd);
    return "<html><body><ul class=\"menu\"><li><a href=\"/study/bbc/\">BBC英语小测验</a></li>" +
           nl + R"(<li><a href="/study/todays_phrase/1201.shtml"><img src="a.jpg"></a>)" +
           R"(<a href="/study/todays_phrase/1201.shtml"><span>Break the ice 打破僵局</span></a></li>)" +
           nl + R"(<li><a href="http://other.example/1202.shtml"><p class="title">)" +
           "Piece of cake 小菜一碟</p></a></li>" + nl +
           R"(<li><p class="title">Hit the books 用功读书</p>)" +
           R"(<a href="/study/todays_phrase/1203.shtml">more</a></li>)" + nl +
           R"(<li><a href="/study/todays_phrase/1201.shtml"><p class="title">Break the ice</p></a></li>)" +
           nl + R"x(<li><a href="javascript:alert(1)"><p class="title">Click me</p></a></li>)x" +
           nl + R"(</ul><div class="page"><a href="/study/todays_phrase/1.shtml">1</a>)" +
           R"(<a href="/study/todays_phrase/12.shtml">12</a>)" +
           R"(<a href="/study/todays_phrase/2.shtml">上一页</a></div></body></html>)" + nl;
}

// A Kekenet article with its recording's name.
inline std::string kekenetArticlePage(std::string_view recording, std::string_view lineEnd = "") {
    const std::string nl(lineEnd);
    return "<html><head><script>var thunder_url =\"" + std::string(recording) +
           "\";</script></head><body>" + nl + "<div class=\"info\">今日短语<p>Break a leg" + nl +
           "祝你好运</p>来源：可可英语</div></body></html>" + nl;
}

// An iciba article: lines of the text between "正文" and "精彩推荐", blank ones among them.
inline std::string icibaArticlePage(std::string_view lineEnd = "\r\n") {
    const std::string nl(lineEnd);
    return "<html><body><div>首页</div><h3>正文</h3>" + nl + "<p>Hit the books</p>" + nl + nl +
           "<p>\u3000 </p>" + nl + "<p>用功读书，准备考试。</p>" + nl +
           "<div>精彩推荐</div></body></html>";
}

}  // namespace wf::test
