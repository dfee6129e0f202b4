// wordfern-cli fetch, run as a program against the loopback server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using test::LoopbackServer;
using test::Reply;

using CliRun = test::CommandRun;

// Each test builds its own LoopbackServer, which is destroyed with the fixture.
class FetchCommandTest : public ::testing::Test {
  protected:
    CliRun fetch(std::vector<std::string> args) {
        // runProgram quotes each argument separately, so the empty value given to --cookies below
        // reaches the tool as an argument.
        args.insert(args.begin(), "fetch");
        return test::runProgram(WF_CLI_PATH, args);
    }

    LoopbackServer server;
};

TEST_F(FetchCommandTest, PassesExactlyWhatItWasGiven) {
    // The two-argument constructor keeps all 9 bytes; built from the literal alone, the string
    // would stop at the NUL.
    Reply page{200, std::string("bin\0ary\r\n", 9)};
    page.headers = {{"Set-Cookie", "s=1; path=/"}};
    server.on("/p", page);

    CliRun plain = fetch({server.url("/p")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, std::string("bin\0ary\r\n", 9));
    // The server sets a cookie, but a plain fetch sends no Cookie header.
    EXPECT_FALSE(server.lastRequest().header("Cookie"));

    CliRun full =
        fetch({"--method", "1", "--post", "a=1", "--cookies", "c=3", "--header", "X-One: 1",
               "--header", "User-Agent: tester", "--show-headers", server.url("/p")});
    EXPECT_EQ(full.status, 0);
    test::RecordedRequest got = server.lastRequest();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, "a=1");
    EXPECT_EQ(got.header("Cookie"), "c=3");
    EXPECT_EQ(got.header("X-One"), "1");
    EXPECT_EQ(got.header("User-Agent"), "tester");
    // rfind with position 0 checks that stderr starts with the status line.
    EXPECT_EQ(full.err.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(full.err.find("\r\n\r\nCookies: s=1; c=3\n"), std::string::npos) << full.err;

    // An empty --cookies is still supplied: nothing from the store is sent.
    CliRun empty = fetch({"--cookies", "", server.url("/p")});
    EXPECT_EQ(empty.status, 0);
    EXPECT_FALSE(server.lastRequest().header("Cookie"));
}

TEST_F(FetchCommandTest, WinHttpRedirectsAndStatuses) {
    server.redirect("/old", "/new");
    server.on("/missing", Reply{404, "nope"});

    // With --winhttp and --no-redirect the 302 is not followed: its body is printed, and the
    // status and Location go to stderr as "Name: value" lines.
    CliRun stopped = fetch({"--winhttp", "--no-redirect", "--show-headers", server.url("/old")});
    EXPECT_EQ(stopped.status, 0);
    EXPECT_EQ(stopped.out, "moved");
    EXPECT_NE(stopped.err.find("Status: 302 Found\n"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("Location: /new\n"), std::string::npos) << stopped.err;

    // An HTTP error status is not a failure: a 404 exits 0 with its body on stdout.
    CliRun missing = fetch({"--winhttp", server.url("/missing")});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "nope");

    // Through the proxy the request goes to the loopback server with the full address as its
    // target; the .invalid host is only named, and the path has no reply set, so the answer is a
    // 404 and the exit is still 0.
    CliRun proxied = fetch({"--proxy", server.hostPort(), "http://elsewhere.invalid/missing"});
    EXPECT_EQ(server.lastRequest().target, "http://elsewhere.invalid/missing");
    EXPECT_EQ(proxied.status, 0);
}

TEST_F(FetchCommandTest, BadArgumentsAndNoAnswer) {
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"--method"},
                                                                  {"--method", "x", "http://h/"},
                                                                  {"--bogus", "http://h/"},
                                                                  {"http://a/", "http://b/"},
                                                                  {"--header"}}) {
        CliRun run = fetch(args);
        // Each of these argument lists is bad usage: exit 2 and the fetch usage text on stderr.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("Usage: wordfern-cli fetch"), std::string::npos);
    }
    // A server started and stopped at once gives a URL on a port where nothing listens any more,
    // so fetching it exits 1; the --winhttp path also has to put "711" in its error text.
    LoopbackServer* gone = new LoopbackServer;
    std::string deadUrl = gone->url("/");
    delete gone;
    EXPECT_EQ(fetch({deadUrl}).status, 1);
    CliRun winhttp = fetch({"--winhttp", deadUrl});
    EXPECT_EQ(winhttp.status, 1);
    EXPECT_NE(winhttp.err.find("711"), std::string::npos);
}

}  // namespace
}  // namespace wf
