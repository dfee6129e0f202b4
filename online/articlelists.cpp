/*
 * Builds list-page addresses for two learning sites, fetches pages within time and size limits,
 * and cuts list rows, links and article text out of the HTML with regular expressions. Each list
 * loader pushes one link per article row, in row order. It then appends one last row (navigation
 * or other) that has no link and carries maxPage in its text. firstGroup and allGroups wrap
 * RegexObject, whose matches are counted from 1. Found keeps where a match stands, so
 * LoadIcibaList can pair each title with a link by position.
 */
#include "online/articlelists.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include "online/regexobject.h"
#include "online/texthelpers.h"
#include "online/webpageaccess.h"

namespace wf {
namespace {

constexpr std::string_view kKekenetColumn = "/menu/14244/";
constexpr std::string_view kIcibaColumn = "/study/todays_phrase/";
// Five digits at most, the same limit as pageNumber's length check.
constexpr int kMaxPageNumber = 99999;

std::string firstGroup(std::string_view pattern, std::string_view text) {
    RegexObject regex;
    regex.Execute(pattern, text);
    return regex.SubMatchText(1, 1);
}

// The leading number of a text after its white space; 0 when there is none.
int leadingNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return 0;
    text.remove_prefix(first);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && value > 0 ? value : 0;
}

// Strips every trailing slash so the column path, which starts with "/", joins with exactly one.
std::string withoutTrailingSlash(std::string_view address) {
    std::string out(address);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

struct Found {
    std::string text;
    // Stays -1 unless SubMatchText reports an offset.
    long long position = -1;  // 0-based byte offset in the searched text
};

// Group 1 of every match, with where it stands.
std::vector<Found> allGroups(std::string_view pattern, std::string_view text) {
    RegexObject regex;
    regex.Execute(pattern, text);
    std::vector<Found> found;
    for (int i = 1; i <= regex.MatchCount(); ++i) {
        Found item;
        item.text = regex.SubMatchText(i, 1, &item.position);
        found.push_back(std::move(item));
    }
    return found;
}

bool isBlank(std::string_view line) {
    // Full-width spaces are removed first, so a line of only those, spaces, tabs or CRs is blank.
    std::string rest = replaceAll(line, "\u3000", "");
    return rest.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

std::string kekenetListAddress(std::string_view siteAddress, int page) {
    std::string address = withoutTrailingSlash(siteAddress) + std::string(kKekenetColumn);
    // Page 0 or below gives the column's first page. Example: page 3 gives
    // ".../menu/14244/List_3.shtml".
    if (page > 0) address += "List_" + std::to_string(page) + ".shtml";
    return address;
}

std::string icibaListAddress(std::string_view siteAddress, int page) {
    std::string address = withoutTrailingSlash(siteAddress) + std::string(kIcibaColumn);
    // Example: page 3 gives ".../study/todays_phrase/3.shtml".
    if (page > 0) address += std::to_string(page) + ".shtml";
    return address;
}

ArticleList LoadKekenetList(std::string_view page, std::string_view pageAddress) {
    ArticleList list;
    list.columns = {"标题", "摘要", "更新时间"};
    for (const Found& entry : allGroups(R"re(#"></a>([\s\S]*?)标签：)re", page)) {
        ArticleRow row;
        row.value = ArticleRow::Article;
        row.cells = {firstGroup(R"re( title="([\s\S]*?)")re", entry.text),
                     firstGroup(R"re(</h2>([\s\S]*?)<p>)re", entry.text),
                     firstGroup(R"re(<p>([\s\S]*?)<span>)re", entry.text)};
        list.rows.push_back(std::move(row));
        const std::string link = firstGroup(R"re(href *= *['"]*(\S+)["'])re", entry.text);
        // Each link resolves against the list page's address; a link webAddress cannot resolve is
        // stored empty.
        list.links.push_back(webAddress(pageAddress, link).value_or(""));
    }
    list.maxPage = leadingNumber(firstGroup(R"re(id="total">([\s\S]*?)</span></strong>)re", page));
    list.rows.push_back({{"页码跳转-" + std::to_string(list.maxPage)}, ArticleRow::Navigation});
    return list;
}

ArticleList LoadIcibaList(std::string_view page, std::string_view pageAddress) {
    ArticleList list;
    list.columns = {"标题"};
    {
        RegexObject numbers;
        numbers.Execute(R"re(\>(\d{1,2})\<)re", page);
        // The last one- or two-digit number standing alone between ">" and "<" is taken as the
        // page count.
        list.maxPage = leadingNumber(numbers.SubMatchText(numbers.MatchCount(), 1));
    }
    const std::string block = firstGroup(R"re(BBC英语小测验</a></li>([\s\S]*?)上一页</a>)re", page);
    const std::vector<Found> hrefs = allGroups(R"re(href="([\s\S]*?)")re", block);
    // Each entry of the block is a list item; a title takes a link inside itself, else the first
    // one of its item, else (a block without items) the last one before it.
    std::vector<std::size_t> itemStarts;
    // Starts are found in ascending order, which upper_bound below needs.
    for (std::size_t at = block.find("<li"); at != std::string::npos;
         at = block.find("<li", at + 3)) {
        itemStarts.push_back(at);
    }
    auto linkOf = [&](const Found& title) -> std::string {
        // A title without a known offset (-1) is treated as starting at 0.
        const auto start = static_cast<std::size_t>(std::max(0LL, title.position));
        const std::size_t end = start + title.text.size();
        for (const Found& href : hrefs) {
            const auto at = static_cast<std::size_t>(href.position);
            if (at >= start && at < end) return href.text;
        }
        if (!itemStarts.empty()) {
            // Example: items start at 10 and 80, and a title at 50 searches [10, 80). A title
            // before the first item searches from 0.
            auto next = std::upper_bound(itemStarts.begin(), itemStarts.end(), start);
            const std::size_t from = next == itemStarts.begin() ? 0 : *std::prev(next);
            const std::size_t to = next == itemStarts.end() ? block.size() : *next;
            for (const Found& href : hrefs) {
                const auto at = static_cast<std::size_t>(href.position);
                if (at >= from && at < to) return href.text;
            }
            // Items exist but this one has no link: empty, rather than a neighbour's link.
            return {};
        }
        std::string before;
        for (const Found& href : hrefs) {
            // Keeps the last link that stands before the title.
            if (static_cast<std::size_t>(href.position) < start) before = href.text;
        }
        return before;
    };

    std::set<std::string> listed;
    auto addTitles = [&](std::string_view pattern) {
        for (const Found& title : allGroups(pattern, block)) {
            const std::string link = webAddress(pageAddress, linkOf(title)).value_or("");
            // Empty links are never recorded, so titles without a link all appear. A link already
            // listed by either pattern drops the title.
            if (!link.empty() && !listed.insert(link).second) continue;  // listed once
            list.rows.push_back({{title.text}, ArticleRow::Article});
            list.links.push_back(link);
        }
    };
    // Span titles are added before "title" paragraphs, so a link found by both keeps the span's
    // title.
    addTitles(R"re(<span>([\s\S]*?)</span>)re");
    addTitles(R"re(<p class="title">([\s\S]*?)</p>)re");
    list.rows.push_back({{"输入页码跳转" + std::to_string(list.maxPage)}, ArticleRow::Other});
    return list;
}

Article OpenKekenetArticle(std::string_view page, std::string_view audioServer) {
    Article article;
    const std::string name = firstGroup(R"re(thunder_url ="([\s\S]*?)")re", page);
    if (!trimBlanks(name).empty() && !audioServer.empty()) {
        // The name is a path on the audio server: an address of another host ("http://…",
        // "//…") that the page puts there is not played.
        const std::string server = withoutTrailingSlash(audioServer) + "/";
        // The address must begin with what "/" resolves to against the server, so a name pointing
        // at another host is not kept.
        const std::optional<std::string> root = webAddress(server, "/");
        const std::optional<std::string> address = webAddress(server, name);
        if (root && address && address->starts_with(*root)) article.audio = *address;
    }
    std::string text(page);
    HtmlToText(text);
    // The label is added back because the match excludes it.
    article.text = "今日短语" + firstGroup(R"re(今日短语([\s\S]*?)来源)re", text);
    return article;
}

Article OpenIcibaArticle(std::string_view page) {
    Article article;
    std::string text(page);
    HtmlToText(text);
    // Lines end in CR LF on the site; a page with bare LF ends splits the same way.
    for (std::string line : splitText(firstGroup(R"re(正文([\s\S]*?)精彩推荐)re", text), "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!isBlank(line)) article.text += line + "\r\n";
    }
    return article;
}

FetchedPage fetchArticlePage(const std::string& address, std::stop_token stop) {
    WebPageRequest request;
    request.limits.connectSeconds = 10;
    request.limits.stallSeconds = 20;
    request.limits.totalSeconds = 60;
    // 8 << 20 is 8 MiB.
    request.limits.maxBodyBytes = 8u << 20;
    request.limits.stop = stop;
    std::string body = WebPageAccess(address, request);
    FetchedPage page;
    // Only a complete 2xx answer that was not stopped counts; otherwise text stays empty.
    page.answered =
        request.complete && request.status >= 200 && request.status < 300 && !stop.stop_requested();
    if (page.answered) page.text = Utf8ToAnsi(body);
    return page;
}

int pageNumber(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    // At most five characters, all digits, so stoi cannot overflow and signs are refused. Example:
    // " 42 " gives 42, and "00000" gives 0.
    if (trimmed.empty() || trimmed.size() > 5 ||
        trimmed.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const int value = std::stoi(trimmed);
    return value >= 1 && value <= kMaxPageNumber ? value : 0;
}

}  // namespace wf
