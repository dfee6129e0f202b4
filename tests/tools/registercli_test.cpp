// wordfern-cli import and register, run as a learner would, offline and against a loopback server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/profile.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using CliRun = test::CommandRun;

// Each test gets its own temporary home holding a word-class table and a services file whose probe
// has an empty address. The program therefore runs offline unless a test rewrites services.ini.
class RegisterCli : public test::TempHome {
  protected:
    void SetUp() override {
        test::TempHome::SetUp();
        // The word-class table goes through writeGb with CRLF line ends. Each line is an
        // abbreviation, three dashes, then the Chinese class name.
        test::writeGb(home() / "data" / "word class.dat", "adj.---形容词\r\nn.---名词\r\nv.---动词\r\n");
        // No probe: the program is offline.
        test::writeGb(home() / "data" / "services.ini", "[probe]\r\naddress=\r\n");
    }

    // Appends --home with the quoted home path after the caller's arguments, so every command acts
    // on this test's folder. The arguments reach the command line as given, which is why file()
    // returns paths already wrapped in single quotes.
    CliRun run(const std::string& arguments) {
        return test::runCommand(std::string(WF_CLI) + " " + arguments + " --home " +
                                test::shellQuoted(home().string()));
    }
    // Writes the bytes under the home folder and returns the full path in single quotes, ready to
    // splice into run's command line even with spaces or Chinese characters.
    std::string file(const std::string& name, const std::string& bytes) {
        test::writeBytes(home() / name, bytes);
        return "'" + (home() / name).string() + "'";
    }
};

// On success stdout carries only the first unit's XML path. Progress, the offline warning and the
// success line all go to stderr. The settings record the list, the daily count, the fsrs schedule
// as default, and make the user the default learner.
TEST_F(RegisterCli, ImportRegistersTheUserAndPrintsTheUnitFile) {
    CliRun r = run("import --user 小明 --daily 30 " + file("我的词.txt", "apple 苹果\nbook n. 书\ncat 猫\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (home() / "school" / "我的词" / "unit1" / "unit1.xml").string() + "\n");
    // The empty probe address makes the program treat itself as offline, so the import warns but
    // still goes on.
    EXPECT_NE(r.err.find("网络连接，失败，自定义导入单词会受影响！"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("正在导入 地：3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("添加成功!"), std::string::npos) << r.err;
    EXPECT_EQ(readSetting("小明", "class", ""), "我的词");
    EXPECT_EQ(readSetting("小明", "words", ""), "30");
    EXPECT_EQ(readSetting("小明", "schedule", ""), "fsrs") << "the memory curve unless asked";
    EXPECT_EQ(readSetting("settings", "default", ""), "小明");

    // Two lines are too few words: exit status 1, and no settings section is written for this
    // user.
    r = run("import --user 小红 " + file("two.txt", "a 啊\nb 吧\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("每行一个单词，单词数量太少了！"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was registered"), std::string::npos) << r.err;
    EXPECT_EQ(readSetting("小红", "class", "<none>"), "<none>");
}

// graded.dat is copied from the source tree so the built-in list can be registered offline. With
// no --daily the words setting is 20, and exactly twenty unit folders are made: unit20 exists,
// unit21 does not, and stderr shows 20/20.
TEST_F(RegisterCli, RegisterAGradedListOfflineOrABuiltInListOnline) {
    test::writeBytes(home() / "data" / "graded.dat",
                     test::readBytes(std::filesystem::path(WF_SOURCE_DIR) / "data" / "graded.dat"));
    CliRun r = run("register --user 小明 --schedule classic 常用英语1000词");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readSetting("小明", "schedule", ""), "classic");
    EXPECT_EQ(r.out, (home() / "school" / "常用英语1000词" / "unit1" / "unit1.xml").string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(home() / "school" / "常用英语1000词" / "unit20" / "unit20.xml"));
    EXPECT_FALSE(std::filesystem::exists(home() / "school" / "常用英语1000词" / "unit21"));
    EXPECT_NE(r.err.find("20/20"), std::string::npos) << r.err;
    EXPECT_EQ(readSetting("小明", "class", ""), "常用英语1000词");
    EXPECT_EQ(readSetting("小明", "words", ""), "20");

    // The probe now points at a server whose page contains the marker text, so the program counts
    // as online. address.dat maps the list name to the server's /page prefix, and /page1 answers
    // with a word and its sense in span title attributes.
    test::LoopbackServer server;
    server.on("/probe", {200, "<html>百度一下</html>", "text/html"});
    server.on("/page1", {200, "<span title=\"tree\"><span title=\"n. 树\">", "text/html"});
    test::writeGb(home() / "data" / "services.ini",
                  "[probe]\r\naddress=" + server.url("/probe") + "\r\nmarker=百度一下\r\n");
    test::writeGb(home() / "data" / "address.dat", "在线词库---" + server.url("/page") + "\r\n");
    // 5 is the lowest daily count the argument check accepts, as the bad-arguments cases show.
    r = run("register --user 小刚 --daily 5 在线词库");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (home() / "school" / "在线词库" / "unit1" / "unit1.xml").string() + "\n");
    EXPECT_NE(r.err.find("所需文件下载完毕。"), std::string::npos) << r.err;
    EXPECT_EQ(readSetting("小刚", "class", ""), "在线词库");

    // Offline, the online list is not fetched and nobody is registered.
    test::writeGb(home() / "data" / "services.ini", "[probe]\r\naddress=\r\n");
    // With the empty probe restored, the online list cannot be fetched, so the command fails with
    // status 1 before any settings are written.
    r = run("register --user 小李 在线词库");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("无法联网，不能下载单词"), std::string::npos) << r.err;
    EXPECT_EQ(readSetting("小李", "class", "<none>"), "<none>");
}

// Status 2 marks argument errors and 1 marks failures at run time. Every case must name its
// problem on stderr and print nothing on stdout.
TEST_F(RegisterCli, BadArgumentsAndUnknownLists) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"import " + file("a.txt", "x"), 2, "--user NAME is required"},
        {"import --user a --daily 3 " + file("a.txt", "x"), 2, "--daily takes a number from 5 to 150"},
        {"import --user a --listen 5 " + file("a.txt", "x"), 2, "--listen"},
        {"import --user 'a]b' " + file("a.txt", "x"), 2, "cannot be used"},
        {"import --user a", 2, "no FILE given"},
        {"register --user a --listen 2 常用英语1000词", 2, "--listen"},
        {"register --user a --schedule anki 常用英语1000词", 2, "--schedule takes fsrs or classic"},
        {"register --user a 没有这个词库", 1, "常用英语3000词"},
        {"import --user a " + file("missing-dir/none.txt", "") + "x", 1, "nothing was registered"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // No failing command may create the settings file, not even partly.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

}  // namespace
}  // namespace wf
