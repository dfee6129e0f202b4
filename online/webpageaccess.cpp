/*
 * Fetches web pages through libcurl and provides the text and address helpers the engines parse
 * answers with. WebPageAccess turns a WebPageRequest into one transfer: method, user agent, proxy,
 * redirects, a header block with defaults filled in, and cookies either from the request or from
 * the process-wide shared store. It then writes the status, completeness, headers and cookies back
 * into the same request and returns the body. The string helpers count positions from 1 and return
 * -1 for "not found", and TextBetween, the cookie parsers and UrlPath are built on findText.
 * UrlHost, UrlPort and UrlPath split an address that requestUrl puts back together with an
 * explicit port, and the probe functions take their address and marker from the "probe" service
 * section.
 */
#include "online/webpageaccess.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "online/curltransfer.h"
#include "online/services.h"
#include "platform/codec.h"

namespace wf {
namespace {

// Indexed by request.method; values outside 0 to 7 fall back to GET.
constexpr const char* kMethodNames[] = {"GET",     "POST",   "HEAD",  "PUT",
                                        "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr std::string_view kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// The answer's header block had to fit a buffer of this many bytes, terminating zero included.
constexpr std::size_t kHeaderBuffer = 5000;
// TextBetween turns this text into a double quote in both markers.
constexpr std::string_view kQuotePlaceholder = "#引号";

// Only ASCII letters fold, so the case-insensitive search leaves UTF-8 bytes alone.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The process-wide cookie store that requests without a cookies argument share, as the
// system's Internet library keeps one for the whole process.
class CookieStore {
  public:
    // A function-local static: it is built once, on first use, and its construction is thread-safe
    // under the language rules.
    static CookieStore& instance() {
        static CookieStore store;
        return store;
    }
    CURLSH* share() const { return m_share; }

  private:
    // Only cookie data is shared. If share_init fails, m_share stays null, and clearCookieStore
    // then does nothing.
    CookieStore() {
        m_share = libcurl::share_init();
        if (!m_share) return;
        libcurl::share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CookieStore::lock);
        libcurl::share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CookieStore::unlock);
        libcurl::share_setopt(m_share, CURLSHOPT_USERDATA, this);
        libcurl::share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    // Each lock data kind maps to one of eight mutexes. The access mode is ignored, so readers
    // also lock each other out.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CookieStore*>(self)->m_mutexes[data % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CookieStore*>(self)->m_mutexes[data % kLocks].unlock();
    }
    static constexpr int kLocks = 8;
    CURLSH* m_share = nullptr;
    std::mutex m_mutexes[kLocks];
};

// Every "Set-Cookie" in any letter case becomes "Set-Cookie".
std::string normaliseSetCookie(std::string_view headers) {
    std::string out(headers);
    const std::string_view name = "Set-Cookie";
    // findText counts from 1, hence pos - 1. The replacement has the same length, so the later
    // positions stay valid.
    long long pos = findText(out, name, 1, true);
    while (pos > 0) {
        out.replace(static_cast<std::size_t>(pos - 1), name.size(), name);
        pos = findText(out, name, pos + static_cast<long long>(name.size()), true);
    }
    return out;
}

std::string removeIgnoringCase(std::string_view text, std::string_view what) {
    std::string out(text);
    long long pos = findText(out, what, 1, true);
    while (pos > 0) {
        out.erase(static_cast<std::size_t>(pos - 1), what.size());
        // The search resumes at the same position because the erase moved the rest of the text
        // left: removing "xx" from "aXXb" gives "ab".
        pos = findText(out, what, pos, true);
    }
    return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view what) {
    return findText(text, what, 1, true) > 0;
}

// Builds the address libcurl requests from the split the routine itself makes.
std::string requestUrl(std::string_view url) {
    bool https = toLowerAscii(url.substr(0, 8)) == "https://";
    std::string target = (https ? "https://" : "http://") + UrlHost(url) + ":" +
                         std::to_string(UrlPort(url)) + UrlPath(url);
    return escapeUrlBytes(target);
}

// A request for the helpers: GET or HEAD of an address, redirects followed.
struct SimpleAnswer {
    bool answered = false;
    long status = 0;
    std::string body;
};

// It uses the default limits, not the lookup ones. "answered" only means libcurl finished without
// error, and the status may still be any code.
SimpleAnswer simpleRequest(const std::string& url, bool headOnly, std::stop_token stop = {},
                           std::size_t maxBytes = TransferLimits{}.maxBodyBytes) {
    SimpleAnswer answer;
    TransferLimits limits;
    limits.stop = std::move(stop);
    limits.maxBodyBytes = maxBytes;
    CurlTransfer transfer{limits};
    if (!transfer.valid()) return answer;
    CURL* h = transfer.handle();
    libcurl::easy_setopt(h, CURLOPT_URL, escapeUrlBytes(url).c_str());
    libcurl::easy_setopt(h, CURLOPT_USERAGENT, std::string(kDefaultAgent).c_str());
    libcurl::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    if (headOnly) libcurl::easy_setopt(h, CURLOPT_NOBODY, 1L);
    CURLcode rc = transfer.perform();
    answer.answered = rc == CURLE_OK;
    answer.status = transfer.status();
    answer.body = std::move(transfer.body);
    return answer;
}

// Whether a connection to the address's host can be made at all.
bool canConnect(const std::string& url, std::stop_token stop = {}) {
    TransferLimits limits;
    limits.stop = std::move(stop);
    CurlTransfer transfer{limits};
    if (!transfer.valid()) return false;
    libcurl::easy_setopt(transfer.handle(), CURLOPT_URL, escapeUrlBytes(url).c_str());
    // Only the connection is made; no request is sent.
    libcurl::easy_setopt(transfer.handle(), CURLOPT_CONNECT_ONLY, 1L);
    return transfer.perform() == CURLE_OK;
}

}  // namespace

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// Empty text gives no parts, and an empty separator gives the whole text. A trailing separator
// leaves an empty last part: "a;;b;" gives "a", "", "b", "".
std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string trimBlanks(std::string_view text) {
    // Only spaces and tabs count as blanks; CR and LF stay.
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Matches are replaced left to right without overlap; an empty "from" leaves the text unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(from, start);
        if (pos == std::string_view::npos) break;
        out.append(text.substr(start, pos - start));
        out.append(to);
        start = pos + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// The result is a 1-based position, or -1. A start below 1 counts as 1, and a start past the end
// plus one gives -1. An empty needle is found at the start. Example: "abcABC", "B", start 3,
// ignoring case, gives 5.
long long findText(std::string_view text, std::string_view needle, long long start,
                   bool ignoreCase) {
    if (start < 1) start = 1;
    auto from = static_cast<std::size_t>(start - 1);
    if (from > text.size()) return -1;
    if (!ignoreCase) {
        std::size_t pos = text.find(needle, from);
        return pos == std::string_view::npos ? -1 : static_cast<long long>(pos) + 1;
    }
    auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                    needle.end(), [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    if (it == text.end() && !needle.empty()) return -1;
    return static_cast<long long>(it - text.begin()) + 1;
}

// The right marker is searched only after the left one; if either is missing the result is empty.
// Example: "k=v;x" between "k=" and ";" gives "v".
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start, bool ignoreCase) {
    std::string leftMarker = replaceAll(left, kQuotePlaceholder, "\"");
    std::string rightMarker = replaceAll(right, kQuotePlaceholder, "\"");
    long long leftPos = findText(text, leftMarker, start, ignoreCase);
    if (leftPos < 0) return {};
    long long from = leftPos + static_cast<long long>(leftMarker.size());
    long long rightPos = findText(text, rightMarker, from, ignoreCase);
    if (rightPos < 0) return {};
    return std::string(
        text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(rightPos - from)));
}

std::string UrlHost(std::string_view url, bool withPort) {
    std::string lower = toLowerAscii(url);
    if (lower.empty() || lower.back() != '/') lower += '/';
    std::string rest;
    if (lower.rfind("https://", 0) == 0) {
        rest = lower.substr(8);
    } else {
        std::size_t scheme = lower.find("http://");
        if (scheme == std::string::npos) {
            rest = lower;
        } else {
            rest = lower.substr(scheme + 7);
        }
    }
    // The host also ends where a query or fragment starts ("http://h?q=1" names host "h").
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (!withPort) host = host.substr(0, host.find(':'));
    return host;
}

int UrlPort(std::string_view url) {
    std::string host = UrlHost(url, true);
    std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) {
        return toLowerAscii(url.substr(0, 5)) == "https" ? 443 : 80;
    }
    // The number after the host's last colon; text that is not a number gives 0.
    return std::atoi(host.c_str() + colon + 1);
}

std::string UrlPath(std::string_view url) {
    std::string host = UrlHost(url, true);
    // Searched after the scheme, so that a host such as "h" is not found inside "http".
    std::size_t scheme = url.find("://");
    long long from = scheme == std::string_view::npos ? 1 : static_cast<long long>(scheme) + 4;
    long long pos = host.empty() ? -1 : findText(url, host, from, true);
    if (pos < 0) return "/";
    std::string_view rest = url.substr(static_cast<std::size_t>(pos - 1) + host.size());
    if (rest.empty()) return "/";
    if (rest.front() == '?' || rest.front() == '#') return "/" + std::string(rest);
    return std::string(rest);
}

// The first copy of each item stays, in order: "a; b; a" with "; " gives "a; b".
std::string RemoveDuplicateItems(std::string_view list, std::string_view separator) {
    std::vector<std::string> kept;
    for (std::string& item : splitText(list, separator)) {
        if (std::find(kept.begin(), kept.end(), item) == kept.end())
            kept.push_back(std::move(item));
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out.append(separator);
        out.append(kept[i]);
    }
    return out;
}

// Spaces are removed everywhere, also inside values. New items come first, and an old item goes
// when a new one has the same name. Items ending in "=deleted" are dropped. Example: old "a=1;
// b=2" and new "b=3; c=deleted" give "b=3; a=1".
std::string MergeCookies(std::string_view oldCookies, std::string_view newCookies) {
    auto items = [](std::string_view text) {
        std::vector<std::string> out;
        for (std::string& item : splitText(replaceAll(text, " ", ""), ";")) {
            if (!item.empty()) out.push_back(std::move(item));
        }
        return out;
    };
    auto nameOf = [](const std::string& item) {
        return trimBlanks(item.substr(0, item.find('=')));
    };
    std::vector<std::string> merged = items(newCookies);
    const std::size_t newCount = merged.size();
    for (std::string& item : items(oldCookies)) {
        std::string name = nameOf(item);
        bool replaced = std::any_of(merged.begin(), merged.begin() + static_cast<long>(newCount),
                                    [&](const std::string& n) { return nameOf(n) == name; });
        if (!replaced) merged.push_back(std::move(item));
    }
    std::string joined;
    for (const std::string& item : merged) {
        bool deleted = item.size() >= 8 && item.compare(item.size() - 8, 8, "=deleted") == 0;
        if (deleted) continue;
        if (!joined.empty()) joined += "; ";
        joined += item;
    }
    return RemoveDuplicateItems(joined, "; ");
}

// The caller's headers are changed in place to the normalised name. Only name=value up to the
// first ';' is kept: "Set-Cookie: a=1; Path=/" and "set-cookie: b=2" give "a=1; b=2".
std::string cookiesFromHeaders(std::string& headers) {
    headers = normaliseSetCookie(headers);
    std::string cookies;
    for (const std::string& line : splitText(headers, "\r\n")) {
        if (line.find("Set-Cookie") == std::string::npos) continue;
        std::string item;
        if (line.find(';') != std::string::npos) {
            item = trimBlanks(TextBetween(line, "Set-Cookie:", ";"));
        } else {
            item = trimBlanks(removeIgnoringCase(line, "Set-Cookie:"));
        }
        cookies += item + "; ";
    }
    if (cookies.size() >= 2) cookies.resize(cookies.size() - 2);
    return cookies;
}

std::string userAgentFor(std::string_view extraHeaders) {
    if (!containsIgnoringCase(extraHeaders, "User-Agent:")) return std::string(kDefaultAgent);
    std::string agent =
        trimBlanks(TextBetween(std::string(extraHeaders) + "\r\n", "User-Agent:", "\r\n"));
    if (agent.empty()) {
        std::size_t colon = extraHeaders.find(':');
        agent = trimBlanks(extraHeaders.substr(colon == std::string_view::npos ? 0 : colon + 1));
    }
    return agent;
}

// A throwaway handle is attached to the share, and "ALL" erases every cookie held in it.
void clearCookieStore() {
    CURLSH* share = CookieStore::instance().share();
    CurlTransfer transfer{TransferLimits{}};
    if (!share || !transfer.valid()) return;
    libcurl::easy_setopt(transfer.handle(), CURLOPT_SHARE, share);
    libcurl::easy_setopt(transfer.handle(), CURLOPT_COOKIELIST, "ALL");
}

std::string WebPageAccess(const std::string& url) {
    WebPageRequest request;
    return WebPageAccess(url, request);
}

std::string WebPageAccess(const std::string& url, WebPageRequest& request) {
    // Out-of-range methods become GET.
    int method = request.method >= 0 && request.method <= 7 ? request.method : 0;
    std::string methodName = kMethodNames[method];
    std::string agent = userAgentFor(request.extraHeaders);

    CurlTransfer transfer(request.limits);
    if (!transfer.valid()) return {};
    CURL* h = transfer.handle();
    if (libcurl::easy_setopt(h, CURLOPT_URL, requestUrl(url).c_str()) != CURLE_OK) return {};
    libcurl::easy_setopt(h, CURLOPT_USERAGENT, oneHeaderLine(agent).c_str());
    if (!request.proxy.empty()) transfer.setProxy(request.proxy);
    libcurl::easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.noRedirect ? 0L : 1L);
    // Without a cookies argument, the handle uses the shared store, and the empty cookie file
    // turns on libcurl's cookie engine without reading a file. With one, only the Cookie line
    // below is sent.
    if (!request.cookies) {
        libcurl::easy_setopt(h, CURLOPT_SHARE, CookieStore::instance().share());
        libcurl::easy_setopt(h, CURLOPT_COOKIEFILE, "");
    }

    // Line breaks reach the block only as the separators between its lines.
    std::string& block = request.extraHeaders;
    block = headerBlockLines(block);
    if (block.empty()) {
        // These default checks match the header names with case.
        block = "Accept: */*";
    } else if (block.find("Accept:") == std::string::npos) {
        block += "\r\nAccept: */*";
    }
    // The address as it travels: percent-encoded, so that it cannot break the line either.
    if (block.find("Referer:") == std::string::npos) block += "\r\nReferer: " + escapeUrlBytes(url);
    if (block.find("Accept-Language:") == std::string::npos) block += "\r\nAccept-Language: zh-cn";
    if (method == 1 && block.find("Content-Type:") == std::string::npos) {
        block += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (request.cookies && !request.cookies->empty()) {
        std::string cookies = oneHeaderLine(*request.cookies);
        // Text that already holds "Cookie:" is sent as a whole header line.
        if (cookies.find("Cookie:") != std::string::npos) {
            block += "\r\n" + cookies;
        } else {
            block += "\r\nCookie: " + cookies;
        }
    }

    std::vector<std::string> lines;
    // Blank lines are dropped so that no empty header is sent.
    for (std::string& line : splitText(block, "\r\n")) {
        if (!trimBlanks(line).empty()) lines.push_back(std::move(line));
    }
    // Never wait for an interim answer the server may not send.
    std::vector<std::string> removed = {"Expect"};
    if (method == 0) {
        libcurl::easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == 2) {
        libcurl::easy_setopt(h, CURLOPT_NOBODY, 1L);
        if (request.postBytes.empty()) request.postBytes = request.postText;
    } else {
        if (request.postBytes.empty()) request.postBytes = request.postText;
        if (!containsIgnoringCase(block, "Content-Type:")) removed.push_back("Content-Type");
        transfer.setBody(methodName, request.postBytes);
    }
    transfer.setHeaderLines(lines, removed);
    CURLcode rc = transfer.perform();

    std::string body = std::move(transfer.body);
    // A body over the limit is dropped and marks the answer incomplete.
    if (transfer.bodyTooLarge()) body.clear();
    request.status = transfer.status();
    request.complete = rc == CURLE_OK && !transfer.bodyTooLarge();
    // Headers are kept only after a clean transfer or a complete header block. From 5000 bytes up
    // they are cleared, so returnedCookies is then empty too.
    std::string headers = rc == CURLE_OK || transfer.headersComplete() ? transfer.headers : "";
    if (headers.size() + 1 > kHeaderBuffer) headers.clear();
    request.returnedCookies = cookiesFromHeaders(headers);
    request.returnedHeaders = std::move(headers);
    // Merging needs both the flag and the cookies that were sent.
    if (request.mergeCookies && request.cookies) {
        request.returnedCookies = MergeCookies(*request.cookies, request.returnedCookies);
    }
    return body;
}

// An empty link, a base that doesn't parse, or a result that is not http or https gives nothing.
// With an empty base, the link must be absolute.
std::optional<std::string> webAddress(std::string_view base, std::string_view link) {
    const std::string target = trimBlanks(link);
    if (target.empty()) return std::nullopt;
    CURLU* url = libcurl::url();
    if (!url) return std::nullopt;
    std::optional<std::string> result;
    const std::string from(base);
    // A relative link needs a base; an absolute one replaces it.
    if ((from.empty() || libcurl::url_set(url, CURLUPART_URL, from.c_str(), 0) == CURLUE_OK) &&
        libcurl::url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* full = nullptr;
        if (libcurl::url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            libcurl::url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK) {
            const std::string lower = toLowerAscii(scheme);
            if (lower == "http" || lower == "https") result = std::string(full);
        }
        libcurl::free(scheme);
        libcurl::free(full);
    }
    libcurl::url_cleanup(url);
    return result;
}

std::string Utf8ToAnsi(std::string_view bytes) {
    // The text is cut at the first NUL before sanitizeUtf8.
    return sanitizeUtf8(untilNul(bytes));
}

bool CheckOnline() {
    return checkOnlineStoppable({});
}

// The check has two steps: a bare connection, then a full fetch whose body must contain the
// marker. An empty marker always counts as offline.
bool checkOnlineStoppable(std::stop_token stop) {
    std::string probe = serviceValue("probe", "address");
    if (probe.empty() || !canConnect(probe, stop)) return false;
    std::string marker = serviceValue("probe", "marker");
    WebPageRequest request;
    request.limits.stop = stop;
    std::string body = WebPageAccess(probe, request);
    return !stop.stop_requested() && !marker.empty() && body.find(marker) != std::string::npos;
}

bool IsConnected() {
    return isConnectedStoppable({});
}

bool isConnectedStoppable(std::stop_token stop) {
    std::string probe = serviceValue("probe", "address");
    if (probe.empty() || !canConnect(probe, stop)) return false;
    // Any HTTP status counts as connected, 404 included; only no answer at all does not.
    return simpleRequest(probe, true, stop).status > 0 && !stop.stop_requested();
}

bool UrlExists(const std::string& url) {
    return UrlExists(url, {});
}

bool UrlExists(const std::string& url, std::stop_token stop) {
    SimpleAnswer answer = simpleRequest(url, true, std::move(stop));
    // Redirects are followed, so this is the final status, and only 200 counts.
    return answer.answered && answer.status == 200;
}

std::string httpGetBytes(const std::string& url) {
    return httpGetBytes(url, TransferLimits{}.maxBodyBytes);
}

std::string httpGetBytes(const std::string& url, std::size_t maxBytes) {
    SimpleAnswer answer = simpleRequest(url, false, {}, maxBytes);
    // Only 2xx answers return their body; all others return empty text.
    if (!answer.answered || answer.status < 200 || answer.status >= 300) return {};
    return std::move(answer.body);
}

}  // namespace wf
