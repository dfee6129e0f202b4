/*
 * Exercises the page-fetching routines against a local loopback server that records every request
 * it receives. The tests check what goes out on the wire (method, target, headers and body) and
 * what the request object gets back (the sent header block, returned headers, cookies, status and
 * completeness). Most tests fill a WebPageRequest, pass it to WebPageAccess, then compare
 * server.lastRequest() with the fields written back into the request. Cookie tests depend on the
 * process-wide cookie store, which the fixture empties before each test. Later groups cover the
 * helpers (URL parts, TextBetween, cookie merging, Utf8ToAnsi), the connectivity probe read from
 * the services profile file, and the shipped services file.
 */
#include "online/webpageaccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "online/services.h"
#include "online/winhttppageaccess.h"
#include "platform/profile.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using test::LoopbackServer;
using test::Reply;

// Expected User-Agent value whenever the caller's header block has no User-Agent line; it is
// compared byte for byte with what the server records.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// A port nothing listens on: taken from a server that is gone again.
int deadPort() {
    // The server binds a port when it is built and is destroyed when this function returns, so
    // connections to the returned port are refused unless something else binds it first.
    LoopbackServer gone;
    return gone.port();
}

// Fixture giving every test a fresh loopback server that serves the page fixture at /page, with
// the cookie store emptied so cookies set by an earlier test are not sent.
class WebPageAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must run before any request, because the absent-cookie case later relies on the store
        // holding only what that test's own /set answer put there.
        clearCookieStore();
        server.serveFile("/page", "online/page.html");
    }
    LoopbackServer server;
};

// With a default request, WebPageAccess writes the block it actually sent back into extraHeaders:
// Accept, Referer (the URL itself) and Accept-Language, joined by CR LF with no trailing break. No
// Cookie is sent because the store is empty, and no Content-Type because a GET has no form body.
TEST_F(WebPageAccessTest, PlainGetSendsTheDefaultBlockAndReturnsTheBodyUnchanged) {
    WebPageRequest request;
    std::string url = server.url("/page?x=1");
    std::string body = WebPageAccess(url, request);

    EXPECT_EQ(body, test::readBytes(test::fixturePath("online/page.html")));
    EXPECT_EQ(request.extraHeaders,
              "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn");
    test::RecordedRequest got = server.lastRequest();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.target, "/page?x=1");
    EXPECT_EQ(got.header("User-Agent"), kAgent);
    EXPECT_EQ(got.header("Accept"), "*/*");
    EXPECT_EQ(got.header("Referer"), url);
    EXPECT_EQ(got.header("Accept-Language"), "zh-cn");
    EXPECT_FALSE(got.header("Cookie"));
    EXPECT_FALSE(got.header("Content-Type"));
    // rfind from position 0 only matches at the start, so this checks that returnedHeaders begins
    // with the status line.
    EXPECT_EQ(request.returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(request.returnedHeaders.find("Content-Type: text/html"), std::string::npos);
}

// Blanks go out as %20 and each non-ASCII character as its UTF-8 bytes in %XX form, in the path
// and in the query alike.
TEST_F(WebPageAccessTest, BlanksAndNonAsciiInTheAddressTravelPercentEncoded) {
    server.on("/a b/你", Reply{200, "found"});
    EXPECT_EQ(WebPageAccess(server.url("/a b/你?q=好 x")), "found");
    EXPECT_EQ(server.lastRequest().target, "/a%20b/%E4%BD%A0?q=%E5%A5%BD%20x");
    // Same address through the WinHTTP routine, which has its own request type; it must reach the
    // same handler.
    WinHttpRequest request;
    EXPECT_EQ(WinHttpPageAccess(server.url("/a b/你"), request), "found");
}

// A '#' is kept as part of path and query rather than cut off as a fragment, and it goes out as
// %23. Each of the four fetch routines must do this, and so must the Referer that WebPageAccess
// adds.
TEST_F(WebPageAccessTest, AHashInTheAddressIsKeptAndTravelsAsPercent23) {
    server.on("/c#/x", Reply{200, "found"});
    const std::string url = server.url("/c#/x?q=C#");
    // Each entry pairs a routine's name with a lambda that yields "found" on success, so one loop
    // checks all four; UrlExists's bool is mapped onto the same string.
    struct Fetch {
        const char* name;
        std::function<std::string()> fetch;
    } fetches[] = {
        {"WebPageAccess", [&] { return WebPageAccess(url); }},
        {"WinHttpPageAccess", [&] { return WinHttpPageAccess(url); }},
        {"httpGetBytes", [&] { return httpGetBytes(url); }},
        {"UrlExists", [&] { return std::string(UrlExists(url) ? "found" : ""); }},
    };
    for (const Fetch& f : fetches) {
        // Cleared for each routine so that lastRequest() shows this routine's request and not an
        // earlier one.
        server.clearRequests();
        EXPECT_EQ(f.fetch(), "found") << f.name;
        EXPECT_EQ(server.lastRequest().target, "/c%23/x?q=C%23") << f.name;
    }
    WebPageRequest request;
    WebPageAccess(url, request);
    EXPECT_NE(request.extraHeaders.find("Referer: " + server.url("/c%23/x?q=C%23")),
              std::string::npos);
}

// Method 1 is POST: postText is copied into postBytes and sent with an exact Content-Length (7 for
// "q=a&b=c") and no Expect header, and a form Content-Type is appended to extraHeaders. Method 3
// is PUT: it sends postBytes as given, ignores postText and adds no Content-Type.
TEST_F(WebPageAccessTest, PostAddsTheFormTypeAndPutSendsItsBodyWithoutOne) {
    WebPageRequest post;
    post.method = 1;
    post.postText = "q=a&b=c";
    WebPageAccess(server.url("/page"), post);
    test::RecordedRequest got = server.lastRequest();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, "q=a&b=c");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.header("Content-Length"), "7");
    EXPECT_FALSE(got.header("Expect"));
    EXPECT_EQ(post.postBytes, "q=a&b=c");
    EXPECT_NE(post.extraHeaders.find("\r\nContent-Type: application/x-www-form-urlencoded"),
              std::string::npos);

    WebPageRequest put;
    put.method = 3;
    put.postText = "ignored";
    // The explicit length 5 keeps the leading zero byte, where the plain C-string constructor
    // would stop before it.
    put.postBytes = std::string("\x00\x01raw", 5);
    WebPageAccess(server.url("/page"), put);
    got = server.lastRequest();
    EXPECT_EQ(got.method, "PUT");
    EXPECT_EQ(got.body, std::string("\x00\x01raw", 5));
    EXPECT_FALSE(got.header("Content-Type"));
    EXPECT_EQ(put.extraHeaders.find("Content-Type"), std::string::npos);
}

// Codes 0 to 7 pick from the method table; 9 and -1 fall outside it and go out as GET. Asserting
// exactly one request per code shows there is no retry, and HEAD brings back an empty body.
TEST_F(WebPageAccessTest, MethodCodesOutsideTheTableSendGet) {
    struct Case {
        int code;
        const char* method;
    } cases[] = {{0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
                 {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {9, "GET"}, {-1, "GET"}};
    for (const Case& c : cases) {
        server.clearRequests();
        WebPageRequest request;
        request.method = c.code;
        std::string body = WebPageAccess(server.url("/page"), request);
        ASSERT_EQ(server.requests().size(), 1u) << c.code;
        EXPECT_EQ(server.lastRequest().method, c.method) << c.code;
        if (c.code == 2) {
            EXPECT_EQ(body, "");
        }
    }
}

// userAgentFor finds the User-Agent line ignoring the name's case and trims blanks around the
// value; with no such line it returns kAgent.
TEST_F(WebPageAccessTest, AgentComesFromTheUserAgentLineWhichIsSentToo) {
    struct Case {
        const char* headers;
        const char* agent;
    } cases[] = {
        {"", kAgent},
        {"User-Agent: X", "X"},
        {"Accept: text/html\r\nUser-Agent:   Y z  \r\nX-A: 1", "Y z"},
        // The line is found ignoring case, its value case-sensitively: the rest after the
        // first colon stands in.
        {"user-agent: low", "low"},
        {"X-A: 1\r\nuser-agent: low", "1\r\nuser-agent: low"},
    };
    for (const Case& c : cases) EXPECT_EQ(userAgentFor(c.headers), c.agent) << c.headers;

    // A caller's User-Agent line stays first in the block and is sent once, with the default lines
    // appended after it.
    WebPageRequest request;
    request.extraHeaders = "User-Agent: X";
    std::string url = server.url("/page");
    WebPageAccess(url, request);
    EXPECT_EQ(request.extraHeaders,
              "User-Agent: X\r\nAccept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn");
    test::RecordedRequest got = server.lastRequest();
    EXPECT_EQ(got.header("User-Agent"), "X");
    EXPECT_EQ(got.headerCount("User-Agent"), 1u);

    // A caller's Accept replaces the default instead of adding a second Accept header.
    WebPageRequest accept;
    accept.extraHeaders = "Accept: text/html";
    WebPageAccess(url, accept);
    EXPECT_EQ(accept.extraHeaders.rfind("Accept: text/html\r\nReferer: ", 0), 0u);
    EXPECT_EQ(server.lastRequest().headerCount("Accept"), 1u);
    EXPECT_EQ(server.lastRequest().header("Accept"), "text/html");
}

// One /set answer carries three Set-Cookie headers in different letter cases. The supplied,
// unmerged, header-line, absent and empty cookie paths are tried in order, and the absent case
// reads what its own earlier /set call stored.
TEST_F(WebPageAccessTest, CookiesAbsentEmptyOrSuppliedAndTheMerge) {
    Reply setting;
    setting.body = "set";
    setting.headers = {{"Set-Cookie", "a=9; path=/"},
                       {"set-cookie", "c=deleted"},
                       {"SET-COOKIE", "d=4; HttpOnly"}};
    server.on("/set", setting);

    // Supplied: sent as given, merged with the answer's; "=deleted" drops c.
    WebPageRequest supplied;
    supplied.cookies = "a=1; c=3; e=5";
    WebPageAccess(server.url("/set"), supplied);
    EXPECT_EQ(server.lastRequest().header("Cookie"), "a=1; c=3; e=5");
    // Trace: sent a=1; c=3; e=5, answered a=9, c=deleted and d=4. The fresh values come first
    // (a=9, d=4), c is dropped because of deleted, and e=5 survives from the sent text.
    EXPECT_EQ(supplied.returnedCookies, "a=9; d=4; e=5");
    EXPECT_NE(supplied.returnedHeaders.find("Set-Cookie: c=deleted"), std::string::npos);
    // c=deleted arrived as a lower-case set-cookie line, yet returnedHeaders holds it only under
    // the name Set-Cookie. findText matches case-sensitively, so the lower-case spelling is not
    // found.
    EXPECT_EQ(findText(supplied.returnedHeaders, "set-cookie: c"), -1);

    WebPageRequest unmerged;
    unmerged.cookies = "a=1; e=5";
    // With merging off, returnedCookies lists only the answer's cookies in order, deleted markers
    // included, and none of the sent ones.
    unmerged.mergeCookies = false;
    WebPageAccess(server.url("/set"), unmerged);
    EXPECT_EQ(unmerged.returnedCookies, "a=9; c=deleted; d=4");

    // A cookie text that already is a header line travels as it is.
    WebPageRequest line;
    line.cookies = "Cookie: z=26";
    WebPageAccess(server.url("/page"), line);
    EXPECT_EQ(server.lastRequest().header("Cookie"), "z=26");

    // Absent: the process-wide store keeps what an answer set and sends it back.
    WebPageRequest first;
    WebPageAccess(server.url("/set"), first);
    // With cookies absent, returnedCookies is the answer's own list with c=deleted kept, the same
    // as in the unmerged case.
    EXPECT_EQ(first.returnedCookies, "a=9; c=deleted; d=4");
    WebPageRequest absent;
    WebPageAccess(server.url("/page"), absent);
    // value_or yields an empty string when no Cookie header was sent, so the finds then fail
    // instead of the test stopping.
    std::string sent = server.lastRequest().header("Cookie").value_or("");
    EXPECT_NE(sent.find("a=9"), std::string::npos);
    EXPECT_NE(sent.find("d=4"), std::string::npos);

    // Supplied but empty: the store is neither read nor written.
    WebPageRequest empty;
    // An assigned empty string counts as supplied, which behaves differently from leaving the
    // field unset.
    empty.cookies = "";
    WebPageAccess(server.url("/page"), empty);
    EXPECT_FALSE(server.lastRequest().header("Cookie"));
    EXPECT_EQ(empty.returnedCookies, "");
}

// After a followed redirect, returnedHeaders describes only the final answer: status 200 and no
// Location from the 302.
TEST_F(WebPageAccessTest, RedirectsAreFollowedUnlessForbidden) {
    server.redirect("/old", "/page");
    WebPageRequest followed;
    EXPECT_EQ(WebPageAccess(server.url("/old"), followed),
              test::readBytes(test::fixturePath("online/page.html")));
    EXPECT_EQ(followed.returnedHeaders.rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_EQ(followed.returnedHeaders.find("Location"), std::string::npos);

    WebPageRequest stopped;
    // noRedirect returns the 302 answer itself, with its body and its Location header.
    stopped.noRedirect = true;
    EXPECT_EQ(WebPageAccess(server.url("/old"), stopped), "moved");
    EXPECT_EQ(stopped.returnedHeaders.rfind("HTTP/1.1 302", 0), 0u);
    EXPECT_NE(stopped.returnedHeaders.find("Location: /page"), std::string::npos);
}

// Through a proxy, a plain http request goes to the proxy with the absolute URL as its target. An
// https request first sends CONNECT host:443, and here the body comes back empty.
TEST_F(WebPageAccessTest, ProxyCarriesHttpRequestsAndTunnelsHttps) {
    server.on("http://proxied.invalid/x", Reply{200, "via proxy"});
    WebPageRequest plain;
    plain.proxy = server.hostPort();
    EXPECT_EQ(WebPageAccess("http://proxied.invalid/x", plain), "via proxy");
    EXPECT_EQ(server.lastRequest().target, "http://proxied.invalid/x");

    WebPageRequest secure;
    secure.proxy = server.hostPort();
    EXPECT_EQ(WebPageAccess("https://secure.invalid/y", secure), "");
    EXPECT_EQ(server.lastRequest().method, "CONNECT");
    EXPECT_EQ(server.lastRequest().target, "secure.invalid:443");
}

// A line break that reached the wire inside a header value would start a header of the
// sender's choosing. Every way text gets into a header is tried, through both routines and
// through a proxy: each line arrives whole, the text kept with its breaks made harmless.
TEST(HeaderLines, LineBreaksFromAddressesCookiesAndCallerTextNeverStartALine) {
    test::RawLoopbackServer raw;
    const std::string injected = "X-Injected: 1";
    // The user-agent lookup ignores case, but the value is everything after the block's first
    // colon. So the agent here starts at "1" and carries the LF and the CR LF that follow.
    const std::string agentFromBlock = "X-A: 1\n" + injected + "\r\nX-B: user-agent:";
    struct Case {
        const char* what;
        std::function<void()> fetch;
        std::string expectedLine;  // how the text arrives
    };
    // The expected lines show two treatments. In addresses, CR and LF are percent-encoded (%0D,
    // %0A) like the blank (%20). In cookie and header text, each CR and each LF becomes one blank,
    // so a CR LF leaves two blanks.
    std::vector<Case> cases = {
        {"address with CR LF", [&] { WebPageAccess(raw.url("/p\r\n") + injected); },
         "Referer: " + raw.url("/p%0D%0AX-Injected:%201")},
        {"address with LF", [&] { WebPageAccess(raw.url("/p\n") + injected); },
         "Referer: " + raw.url("/p%0AX-Injected:%201")},
        {"address with CR", [&] { WebPageAccess(raw.url("/p\r") + injected); },
         "Referer: " + raw.url("/p%0DX-Injected:%201")},
        {"cookie text",
         [&] {
             WebPageRequest r;
             r.cookies = "a=1\r\n" + injected;
             WebPageAccess(raw.url("/p"), r);
         },
         "Cookie: a=1  X-Injected: 1"},
        {"cookie text that is a header line",
         [&] {
             WebPageRequest r;
             r.cookies = "Cookie: a=1\r\n" + injected;
             WebPageAccess(raw.url("/p"), r);
         },
         "Cookie: a=1  X-Injected: 1"},
        {"caller header with LF",
         [&] {
             WebPageRequest r;
             r.extraHeaders = "X-A: 1\n" + injected;
             WebPageAccess(raw.url("/p"), r);
         },
         "X-A: 1 X-Injected: 1"},
        {"caller header with CR",
         [&] {
             WebPageRequest r;
             r.extraHeaders = "X-A: 1\r" + injected;
             WebPageAccess(raw.url("/p"), r);
         },
         "X-A: 1 X-Injected: 1"},
        {"agent taken from the caller's block",
         [&] {
             WebPageRequest r;
             r.extraHeaders = agentFromBlock;
             WebPageAccess(raw.url("/p"), r);
         },
         "User-Agent: 1 X-Injected: 1  X-B: user-agent:"},
        {"address through a proxy",
         [&] {
             WebPageRequest r;
             r.proxy = raw.hostPort();
             WebPageAccess("http://proxied.invalid/p\r\n" + injected, r);
         },
         "Referer: http://proxied.invalid/p%0D%0AX-Injected:%201"},
        {"agent in a proxy tunnel",
         [&] {
             WebPageRequest r;
             r.proxy = raw.hostPort();
             r.extraHeaders = agentFromBlock;
             WebPageAccess("https://secure.invalid/", r);
         },
         "User-Agent: 1 X-Injected: 1  X-B: user-agent:"},
        {"WinHTTP address", [&] { WinHttpPageAccess(raw.url("/p\r\n") + injected); },
         "GET /p%0D%0AX-Injected:%201 HTTP/1.1"},
        {"WinHTTP cookie text",
         [&] {
             WinHttpRequest r;
             r.cookies = "a=1\r\n" + injected;
             WinHttpPageAccess(raw.url("/p"), r);
         },
         "Cookie: a=1  X-Injected: 1"},
        {"WinHTTP caller header",
         [&] {
             WinHttpRequest r;
             r.extraHeaders = "X-A: 1\n" + injected;
             WinHttpPageAccess(raw.url("/p"), r);
         },
         "X-A: 1 X-Injected: 1"},
        {"WinHTTP cookie through a proxy",
         [&] {
             WinHttpRequest r;
             r.proxy = raw.hostPort();
             r.cookies = "a=1\n" + injected;
             WinHttpPageAccess("http://proxied.invalid/p", r);
         },
         "Cookie: a=1 X-Injected: 1"},
    };
    // Each case must make exactly one request. No head line may hold a CR or LF or start with
    // x-injected in any letter case, and the expected line must be among the head lines.
    for (const Case& c : cases) {
        raw.clearRequests();
        c.fetch();
        ASSERT_EQ(raw.requests().size(), 1u) << c.what;
        std::vector<std::string> lines = raw.lastHeadLines();
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << c.what << ": " << line;
            EXPECT_NE(toLowerAscii(line).rfind("x-injected", 0), 0u) << c.what;
        }
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), c.expectedLine) != lines.end())
            << c.what << "\n"
            << raw.requests().front();
    }

    // A line break in the proxy or the host name leaves no request at all.
    raw.clearRequests();
    WebPageRequest proxy;
    proxy.proxy = raw.hostPort() + "\r\n" + injected;
    EXPECT_EQ(WebPageAccess("http://proxied.invalid/p", proxy), "");
    WinHttpRequest winHttpProxy;
    winHttpProxy.proxy = proxy.proxy;
    EXPECT_EQ(WinHttpPageAccess("http://proxied.invalid/p", winHttpProxy), "");
    // The WinHTTP routine reports the refused proxy through status as a send error.
    EXPECT_EQ(winHttpProxy.status, winhttp_error::kSend);
    WebPageRequest host;
    host.proxy = raw.hostPort();
    EXPECT_EQ(WebPageAccess("http://proxied.invalid\r\n" + injected + "/p", host), "");
    // Checked once after all three calls: none of them reached the server.
    EXPECT_TRUE(raw.requests().empty());
}

// Answer headers that fit the receive buffer come back whole. The 5200-byte filler pushes them
// past it, and then returnedHeaders and returnedCookies both come back empty while the body still
// arrives. 4900 only separates the two filler sizes used.
TEST_F(WebPageAccessTest, AnswerHeadersBeyondTheBufferAreDropped) {
    for (std::size_t filler : {3800u, 5200u}) {
        Reply big;
        big.body = "body";
        big.headers = {{"X-Filler", std::string(filler, 'f')}, {"Set-Cookie", "k=v"}};
        server.on("/big", big);
        WebPageRequest request;
        EXPECT_EQ(WebPageAccess(server.url("/big"), request), "body") << filler;
        if (filler < 4900) {
            EXPECT_NE(request.returnedHeaders.find("X-Filler"), std::string::npos);
            EXPECT_EQ(request.returnedCookies, "k=v");
        } else {
            EXPECT_EQ(request.returnedHeaders, "");
            EXPECT_EQ(request.returnedCookies, "");
        }
    }
}

// Each failure returns an empty body. The refused connection also clears stale returnedHeaders and
// returnedCookies, and it still writes the block it would have sent into extraHeaders.
TEST_F(WebPageAccessTest, UnreachableHostsAndHostileServersGiveAnEmptyBody) {
    WebPageRequest dead;
    dead.returnedHeaders = "stale";
    dead.returnedCookies = "stale=1";
    std::string url = "http://127.0.0.1:" + std::to_string(deadPort()) + "/";
    EXPECT_EQ(WebPageAccess(url, dead), "");
    EXPECT_EQ(dead.returnedHeaders, "");
    EXPECT_EQ(dead.returnedCookies, "");
    EXPECT_NE(dead.extraHeaders.find("Referer: " + url), std::string::npos);

    // Certificates are verified: a server nobody vouches for gets no request through.
    LoopbackServer untrusted(true);
    untrusted.on("/", Reply{200, "secret"});
    EXPECT_EQ(WebPageAccess(untrusted.url("/")), "");
    EXPECT_TRUE(untrusted.requests().empty());

    Reply huge;
    huge.body = std::string(5000, 'x');
    server.on("/huge", huge);
    WebPageRequest capped;
    // A 5000-byte body over a 1000-byte cap returns empty, not the first 1000 bytes.
    capped.limits.maxBodyBytes = 1000;
    EXPECT_EQ(WebPageAccess(server.url("/huge"), capped), "");

    Reply hanging;
    hanging.hang = true;
    server.on("/hang", hanging);
    WebPageRequest stalled;
    // The server never answers; with stallSeconds at 1 the call gives up and returns empty instead
    // of blocking the test.
    stalled.limits.stallSeconds = 1;
    EXPECT_EQ(WebPageAccess(server.url("/hang"), stalled), "");
}

// The body comes back whatever the status; a caller that keeps it learns the status and
// whether all of it arrived.
TEST_F(WebPageAccessTest, StatusAndCompletenessOfTheAnswer) {
    server.on("/missing", Reply{404, "gone"});
    Reply cut;
    cut.body = std::string(4000, 'x');
    // The server stops after 100 of the 4000 body bytes, so status is still 200 but complete is
    // false. For a refused connection, status stays 0.
    cut.cutBodyAt = 100;
    server.on("/cut", cut);
    const struct {
        std::string url;
        long status;
        bool complete;
    } cases[] = {
        {server.url("/page"), 200, true},
        {server.url("/missing"), 404, true},
        {server.url("/cut"), 200, false},
        {"http://127.0.0.1:" + std::to_string(deadPort()) + "/", 0, false},
    };
    for (const auto& c : cases) {
        WebPageRequest request;
        WebPageAccess(c.url, request);
        EXPECT_EQ(request.status, c.status) << c.url;
        EXPECT_EQ(request.complete, c.complete) << c.url;
    }
}

TEST(UrlParts, HostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"https://Example.COM", "example.com", 443, "/"},
        {"http://host:8080/a?b=1", "host", 8080, "/a?b=1"},
        {"server1", "server1", 80, "/"},
        {"HTTP://Host/Path/To?Q=A#frag", "host", 80, "/Path/To?Q=A#frag"},
        {"http://h?q=1", "h", 80, "/?q=1"},
        {"http://h#c", "h", 80, "/#c"},
        {"https://h:8443", "h", 8443, "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
    }
}

// The placeholder in the left marker matches the double quotes in the text. start is where the
// search for the left marker begins, counted from 1: in [1][2], starting at 2 skips the first [
// and gives 2. Case is ignored only on request, and a right marker that never occurs gives empty.
TEST(TextBetween, MarkersPositionsCaseAndQuotePlaceholder) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        long long start;
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"<a class=\"x\">v</a>", "class=#引号x#引号>", "<", 1, false, "v"},
        {"[1][2]", "[", "]", 1, false, "1"},
        {"[1][2]", "[", "]", 2, false, "2"},
        {"AbC", "a", "c", 1, false, ""},
        {"AbC", "a", "c", 1, true, "b"},
        {"no right", "no", "#", 1, false, ""},
        {"中文<b>字</b>", "<b>", "</b>", 1, false, "字"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected)
            << c.text << " " << c.left;
    }
    // findText counts positions from 1 and returns -1 when the text is absent. Starting at 4 in
    // abcabc skips the first c and finds the second one at 6.
    EXPECT_EQ(findText("abc", "z"), -1);
    EXPECT_EQ(findText("abcabc", "c", 4), 6);
}

// MergeCookies puts the fresh cookies first, then the old ones whose names the fresh list lacks. A
// value of deleted drops the cookie, blanks around names and separators are trimmed, and repeated
// items appear once. For example, "s = 1 ;t=2" with t=9 gives t=9; s=1.
TEST(Cookies, MergeAndDuplicateRemoval) {
    struct Case {
        const char* old;
        const char* fresh;
        const char* merged;
    } cases[] = {
        {"a=1; c=3", "a=9; c=deleted", "a=9"},
        {"x=1; y=2", "z=3", "z=3; x=1; y=2"},
        {"", "a=1", "a=1"},
        {"a=1", "", "a=1"},
        {"s = 1 ;t=2", "t=9", "t=9; s=1"},
        {"a=1; a=1", "b=2", "b=2; a=1"},
        {"gone=deleted", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeCookies(c.old, c.fresh), c.merged) << c.old << " | " << c.fresh;
    }
    // Keeps the first occurrence of each item in the original order; empty input stays empty.
    EXPECT_EQ(RemoveDuplicateItems("a|b|a|c|b", "|"), "a|b|c");
    EXPECT_EQ(RemoveDuplicateItems("", "; "), "");

    std::string headers = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n\r\n";
    // Reads Set-Cookie lines in any letter case and keeps only the name=value before the first
    // semicolon. It also rewrites the line names in the given text, which is why the lower-case b
    // line is then found as Set-Cookie.
    EXPECT_EQ(cookiesFromHeaders(headers), "a=1; b=2");
    EXPECT_NE(headers.find("Set-Cookie: b=2"), std::string::npos);
}

// Valid UTF-8 passes through unchanged, decoding stops at the first zero byte, and an invalid byte
// such as 0xFF becomes the three bytes EF BF BD.
TEST(Utf8ToAnsi, DecodesUpToTheFirstZero) {
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(Utf8ToAnsi("你好"), "你好");
    EXPECT_EQ(Utf8ToAnsi(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToAnsi("a\xFF"), "a\xEF\xBF\xBD");
}

// Fixture with a temporary home whose data folder holds the services profile. The probe page, a
// plain page and a 404 are served locally, and setProbe writes the probe address and marker into
// that profile.
class ConnectivityTest : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        std::filesystem::create_directories(home() / "data");
        server.serveFile("/probe", "online/probe.html");
        server.serveFile("/plain", "online/page.html");
        server.on("/missing", Reply{404, "gone"});
    }
    void setProbe(const std::string& address) {
        ASSERT_TRUE(profileWrite(servicesFile(), "probe", "address", address));
        ASSERT_TRUE(profileWrite(servicesFile(), "probe", "marker", "百度一下"));
    }
    LoopbackServer server;
};

// CheckOnline succeeds only when the probe page contains the marker: a page without it fails, and
// an unreachable probe address fails with no request reaching the local server. IsConnected agrees
// after each check.
TEST_F(ConnectivityTest, OnlineOnlyWhenTheProbePageAnswersWithItsMarker) {
    setProbe(server.url("/probe"));
    EXPECT_TRUE(CheckOnline());
    EXPECT_TRUE(IsConnected());

    setProbe(server.url("/plain"));
    EXPECT_FALSE(CheckOnline());

    setProbe("http://127.0.0.1:" + std::to_string(deadPort()) + "/");
    server.clearRequests();
    EXPECT_FALSE(CheckOnline());
    EXPECT_FALSE(IsConnected());
    EXPECT_TRUE(server.requests().empty());
}

// UrlExists asks with HEAD and is false for a 404. httpGetBytes returns the body for a 200, and
// empty for a 404 or a refused connection.
TEST_F(ConnectivityTest, UrlExistsAndHttpGetBytes) {
    EXPECT_TRUE(UrlExists(server.url("/plain")));
    EXPECT_EQ(server.lastRequest().method, "HEAD");
    EXPECT_FALSE(UrlExists(server.url("/missing")));
    EXPECT_EQ(httpGetBytes(server.url("/plain")),
              test::readBytes(test::fixturePath("online/page.html")));
    EXPECT_EQ(httpGetBytes(server.url("/missing")), "");
    EXPECT_EQ(httpGetBytes("http://127.0.0.1:" + std::to_string(deadPort()) + "/"), "");
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

class ServicesTest : public test::TempHome {};

// WF_SOURCE_DIR points at the source tree whose services file is copied in. Service names match
// ignoring case (PROBE finds probe), a missing service or key gives empty, and each listed service
// has an address starting with http.
TEST_F(ServicesTest, ShippedAddressesReadThroughTheProfileFile) {
    std::filesystem::create_directories(home() / "data");
    std::filesystem::copy_file(std::filesystem::path(WF_SOURCE_DIR) / "data" / "services.ini",
                               servicesFile());
    EXPECT_EQ(serviceAddress("baidu_translate"), "https://fanyi-api.baidu.com");
    EXPECT_EQ(serviceAddress("PROBE"), "https://www.baidu.com");
    EXPECT_EQ(serviceValue("probe", "marker"), "百度一下");
    EXPECT_EQ(serviceValue("baidu_translate", "key"), "");
    EXPECT_EQ(serviceAddress("no_such_service"), "");
    for (const char* service : {"google_translate", "kekenet_dictionary", "iciba_dictionary",
                                "iciba_examples", "youdao_voice", "en998"}) {
        EXPECT_EQ(serviceAddress(service).rfind("http", 0), 0u) << service;
    }
}

}  // namespace
}  // namespace wf
