// wordfern-cli lookup, run as a program: services from the home folder's data/services.ini.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class LookupCommandTest : public test::TempHome {
  protected:
    CliRun lookup(const std::vector<std::string>& args) {
        std::string command = quoted(WF_CLI_PATH) + " lookup";
        for (const std::string& a : args) command += " " + quoted(a);
        command +=
            " >" + quoted((home() / "out").string()) + " 2>" + quoted((home() / "err").string());
        CliRun run;
        int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = test::readBytes(home() / "out");
        run.err = test::readBytes(home() / "err");
        return run;
    }
    test::LoopbackServer server;
};

TEST_F(LookupCommandTest, AsksTheServiceNamedInTheHomeFolder) {
    test::writeGb(home() / "data" / "services.ini",
                  "[en998]\r\naddress=" + server.url("/") + "\r\n");
    server.on("/sentence/getsenG.aspx",
              test::Reply{200, "<p>***#******#***主语 I=**=</p><p>***#**** 简单句</p>"});
    CliRun run = lookup({"--home", home().string(), "grammar", "I run."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "主语 I\n简单句\n");
    EXPECT_EQ(server.lastRequest().body, "##Se2##I run.");

    server.on("/sentence/getsenG.aspx", test::Reply{200, "<p>busy</p>"});
    run = lookup({"--home", home().string(), "grammar", "I run."});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("found nothing"), std::string::npos);
}

TEST_F(LookupCommandTest, TheOfflineDictionaryNeedsNoNetwork) {
    CliRun run = lookup({"--home", WF_SOURCE_DIR, "local", "apple"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("苹果"), std::string::npos);
    run = lookup({"--home", WF_SOURCE_DIR, "--direction", "2", "local", "苹果"});
    EXPECT_NE(run.out.find("apple"), std::string::npos);
    // The phonetic line first, the learner's sense, a form led to its base.
    for (auto [word, starts] : {std::pair{"water", "/ˈwɔtɚ/\nn. 水"},
                                std::pair{"he", "/hi/\npron. 他"},
                                std::pair{"went", "/wɛnt/\ngo 的过去式：去"}}) {
        run = lookup({"--home", WF_SOURCE_DIR, "local", word});
        EXPECT_TRUE(run.out.starts_with(starts)) << run.out;
    }

    run = lookup({"--home", home().string(), "local", "apple"});  // no data/ there
    EXPECT_EQ(run.status, 1);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"nosuch", "x"}, {"local"}, {"--direction", "3", "local", "x"}}) {
        EXPECT_EQ(lookup(bad).status, 2);
    }
}

}  // namespace
}  // namespace wf
