// Any bytes as a page of the English-salon sources: list pages and articles are picked apart
// without crashing or hanging, every article row has its link, every link is a web address,
// and a recording stays on the audio server.
#include <cstdint>
#include <string>

#include "online/articlelists.h"
#include "online/webpageaccess.h"

namespace {

bool isWebAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

void checkList(const wf::ArticleList& list) {
    std::size_t articles = 0;
    for (const wf::ArticleRow& row : list.rows) {
        if (row.value == wf::ArticleRow::Article) ++articles;
        if (row.cells.size() > list.columns.size()) __builtin_trap();
    }
    if (articles != list.links.size() || list.maxPage < 0) __builtin_trap();
    for (const std::string& link : list.links) {
        if (!link.empty() && !isWebAddress(link)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the window has it: the body read as UTF-8.
    const std::string page =
        wf::Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    checkList(wf::LoadKekenetList(page, "http://www.kekenet.com/menu/14244/List_2.shtml"));
    checkList(wf::LoadIcibaList(page, "http://news.iciba.com/study/todays_phrase/"));
    const wf::Article kekenet = wf::OpenKekenetArticle(page, "http://k6.kekenet.com");
    if (!kekenet.audio.empty() && kekenet.audio.rfind("http://k6.kekenet.com/", 0) != 0) {
        __builtin_trap();
    }
    if (!wf::OpenIcibaArticle(page).audio.empty()) __builtin_trap();
    return 0;
}
