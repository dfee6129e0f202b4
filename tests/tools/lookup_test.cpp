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

using CliRun = test::CommandRun;

class LookupCommandTest : public test::TempHome {
  protected:
    CliRun lookup(std::vector<std::string> args) {
        args.insert(args.begin(), "lookup");
        return test::runProgram(WF_CLI_PATH, args);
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

// A program folder the program never filled gets the shipped data as a first start gives it, and
// the tool says so.
TEST_F(LookupCommandTest, TheOfflineDictionaryNeedsNoNetworkNorAFilledFolder) {
    const std::filesystem::path fresh = home() / "new";
    CliRun run = lookup({"--home", fresh.string(), "local", "apple"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("苹果"), std::string::npos);
    EXPECT_NE(run.err.find("shipped files"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(fresh / "data" / "dictionary.dat"));
    run = lookup({"--home", fresh.string(), "--direction", "2", "local", "苹果"});
    EXPECT_NE(run.out.find("apple"), std::string::npos);
    EXPECT_EQ(run.err, "") << "filled once, nothing more to say";
    // The phonetic line first, the learner's sense, a form led to its base.
    for (auto [word, starts] : {std::pair{"water", "/ˈwɔtɚ/\nn. 水"},
                                std::pair{"he", "/hi/\npron. 他"},
                                std::pair{"went", "/wɛnt/\ngo 的过去式：去"}}) {
        run = lookup({"--home", fresh.string(), "local", word});
        EXPECT_TRUE(run.out.starts_with(starts)) << run.out;
    }
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"nosuch", "x"}, {"local"}, {"--direction", "3", "local", "x"}}) {
        EXPECT_EQ(lookup(bad).status, 2);
    }
}

}  // namespace
}  // namespace wf
