// The English-salon lists: article lists of two learning sites, page by page, and the text
// (and for one site the recording) of an article. Pages are picked apart here; the window
// fetches them on a worker with fetchArticlePage and shows what these functions return.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// The sources of 组合框1, in list order (articleSource is the index + 1).
enum class ArticleSource { Kekenet = 1, Iciba = 2 };

struct ArticleRow {
    // The row value: an article, a navigation row, or neither.
    enum Kind { Other = 0, Article = 1, Navigation = 2 };
    std::vector<std::string> cells;
    int value = Other;
};

struct ArticleList {
    std::vector<std::string> columns;
    std::vector<ArticleRow> rows;
    // The address of each article row, in row order; empty for a row whose link is not an
    // http(s) address (such a row cannot be opened).
    std::vector<std::string> links;
    int maxPage = 0;
};

struct Article {
    std::string text;   // CR LF line breaks
    std::string audio;  // the recording's http(s) address; empty when there is none
};

// The list page's address: the column's first page for page 0, else page N.
std::string kekenetListAddress(std::string_view siteAddress, int page = 0);
std::string icibaListAddress(std::string_view siteAddress, int page = 0);

// The rows of a list page (program text) fetched from pageAddress; relative links resolve
// against it.
ArticleList LoadKekenetList(std::string_view page, std::string_view pageAddress);
// Rows and links go together per entry: each title is paired with the link of its own entry,
// and a title whose address was listed already is not listed again.
ArticleList LoadIcibaList(std::string_view page, std::string_view pageAddress);

// The text of an article page and its recording on the audio server.
Article OpenKekenetArticle(std::string_view page, std::string_view audioServer);
Article OpenIcibaArticle(std::string_view page);

// A page as program text (the body read as UTF-8); answered is false when no whole answer came
// (offline, refused, error status, cut off or stopped).
struct FetchedPage {
    std::string text;
    bool answered = false;
};
FetchedPage fetchArticlePage(const std::string& address, std::stop_token stop);

// A page number the user typed for the jump: a positive whole number, blanks around it
// allowed; 0 for anything else.
int pageNumber(std::string_view text);

}  // namespace wf
