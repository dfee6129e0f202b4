// wordfern-cli's package, backup and restore commands, with a full disk played by a file-size
// limit: a write past it fails as on a full disk.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "home/settings.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Maps each regular file under root, by its path relative to root, to its bytes, so comparing two
// maps shows whether any file was added, removed or changed; folders themselves are not entries,
// so an empty folder left behind goes unseen.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = test::readBytes(e.path());
    }
    return files;
}

// Returns exactly size bytes: a fixed four-byte header, then mt19937 output seeded by seed, so a
// seed always gives the same content and the three recordings differ from one another. Random
// bytes resist compression, so three 300 KiB files keep an archive of them above 800 KiB.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes = "ID3\x03";
    while (bytes.size() < size) bytes += static_cast<char>(random() & 0xff);
    return bytes;
}

class TransferCli : public test::TempHome {
  protected:
    // Builds one class folder for the learner 小明: three 300 KiB recordings in unit1 and a unit
    // list naming each by its absolute path. out is a separate temporary folder, so what the
    // commands write never shows up in tree(home()).
    void SetUp() override {
        TempHome::SetUp();
        writeSetting("小明", "class", "四级词汇");
        const fs::path unit = home() / "school" / "四级词汇" / "unit1";
        fs::create_directories(unit);
        std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<四级词汇>\n";
        for (int i = 1; i <= 3; ++i) {
            const std::string mp3 = (unit / ("unit" + std::to_string(i) + ".mp3")).string();
            test::writeBytes(mp3, noise(300 * 1024, i));
            // Entry i gets an English word "word<i>", one Chinese word and the path of recording
            // i, inside an element named e<i>.
            xml += "<e" + std::to_string(i) + "><en num=\"1\"><![CDATA[word" + std::to_string(i) +
                   "]]></en><ch><![CDATA[词]]></ch><mp3><![CDATA[" + mp3 + "]]></mp3></e" +
                   std::to_string(i) + ">\n";
        }
        test::writeGb(unit / "unit1.xml", xml + "</四级词汇>");
        out = test::makeTempDir("wordfern-out-");
    }
    // The error_code form of remove_all reports a failure instead of throwing, so teardown always
    // reaches TempHome::TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(out, ec);
        TempHome::TearDown();
    }
    // The command with the learner's disk (every file the process writes) limited to limitKb.
    test::CommandRun cli(const std::string& arguments, int limitKb = 0) {
        std::string line = test::shellQuoted(WF_CLI) + " " + arguments;
        // trap '' XFSZ makes bash ignore SIGXFSZ, and an ignored signal stays ignored across exec,
        // so a write past the ulimit -f limit fails with an error the program can report instead
        // of killing it. exec replaces bash, so the status returned is the program's own.
        if (limitKb) line = "trap '' XFSZ; ulimit -f " + std::to_string(limitKb) + "; exec " + line;
        return test::runProgram("bash", {"-c", line});
    }
    // The home folder, shell-quoted for use inside the argument strings below.
    std::string home_() const { return test::shellQuoted(home().string()); }
    fs::path out;
};

TEST_F(TransferCli, FullDiskLeavesTheOldFileAndTheDataUntouched) {
    const std::string unitFile =
        test::shellQuoted((home() / "school" / "四级词汇" / "unit1" / "unit1.xml").string());
    struct Case {
        const char* what;
        std::string arguments;
        fs::path written;
    } cases[] = {
        {"backup",
         "backup --home " + home_() + " " + test::shellQuoted((out / "b.tar.zst").string()),
         out / "b.tar.zst"},
        {"package",
         "export --format apkg --home " + home_() + " " + unitFile + " " +
             test::shellQuoted((out / "p.apkg").string()),
         out / "p.apkg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::CommandRun first = cli(c.arguments);
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string old = test::readBytes(c.written);
        // The unlimited run's output has to exceed the 256 KiB limit used next, or the limited run
        // could succeed; the three recordings alone give about 900 KiB.
        ASSERT_GT(old.size(), 800u * 1024);
        test::writeBytes(home() / "school" / "四级词汇" / "more.txt", std::string(1000, 'm'));
        const auto data = tree(home());

        const test::CommandRun full = cli(c.arguments, 256);
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        EXPECT_FALSE(full.err.empty());
        EXPECT_EQ(test::readBytes(c.written), old);
        EXPECT_EQ(tree(home()), data);
        // A dot-named entry in out would be something the failed run left beside its target.
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }

    // A restore that cannot write its copy leaves the data as it is, and no staging folder.
    const auto data = tree(home());
    const test::CommandRun restore = cli(
        "restore --yes --home " + home_() + " " + test::shellQuoted((out / "b.tar.zst").string()),
        256);
    EXPECT_EQ(restore.status, 1) << restore.out << restore.err;
    EXPECT_EQ(tree(home()), data);
    // Any entry in home whose name contains "restore" counts as a leftover staging folder.
    for (const auto& e : fs::directory_iterator(home()))
        EXPECT_EQ(e.path().filename().string().find("restore"), std::string::npos) << e.path();
}

TEST_F(TransferCli, BackupThenRestore) {
    const std::string archive = test::shellQuoted((out / "data.zip").string());
    // --no-recordings keeps the three mp3 files out of the zip.
    ASSERT_EQ(cli("backup --no-recordings --home " + home_() + " " + archive).status, 0);
    auto before = tree(home() / "school");
    // Deleting the unit list gives the restore something it must bring back.
    fs::remove_all(home() / "school" / "四级词汇" / "unit1" / "unit1.xml");

    // --check needs no home: it only reads the archive and prints what it holds, here the class
    // folder's name.
    const test::CommandRun check = cli("restore --check " + archive);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("四级词汇"), std::string::npos) << check.out;
    // Without --yes and with stdin at /dev/null no answer can be read, and the command exits with
    // 3.
    EXPECT_EQ(cli("restore --home " + home_() + " " + archive + " </dev/null").status, 3);

    const test::CommandRun restored = cli("restore --yes --home " + home_() + " " + archive);
    ASSERT_EQ(restored.status, 0) << restored.err;
    auto after = tree(home() / "school");
    // Recordings were left out of this backup: the old school/, kept aside, still has them.
    for (auto it = before.begin(); it != before.end();) {
        it = it->first.ends_with(".mp3") ? before.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before);
    bool aside = false;
    for (const auto& e : fs::directory_iterator(home()))
        aside |= e.path().filename().string().starts_with("school.before-restore-");
    EXPECT_TRUE(aside);

    const test::CommandRun refused = cli("restore --yes --home " + home_() + " /no/such.zip");
    EXPECT_EQ(refused.status, 1);
}

// The exit statuses checked are 0 for help and success, 2 for a usage error and 1 for a missing
// input file; each failure must also print something on stderr.
TEST_F(TransferCli, ArgumentsAndHelp) {
    const std::string unitFile =
        test::shellQuoted((home() / "school" / "四级词汇" / "unit1" / "unit1.xml").string());
    const std::string apkg = test::shellQuoted((out / "x.apkg").string());
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"export --format apkg --help", 0},
        {"backup --help", 0},
        {"restore --help", 0},
        {"export --format apkg " + unitFile, 2},                              // no OUT
        {"export --format apkg --with-history " + unitFile + " " + apkg, 2},  // whose history?
        {"export --format apkg --bogus " + unitFile + " " + apkg, 2},
        {"export --format apkg --home " + home_() + " /no/such.xml " + apkg, 1},
        {"backup", 2},
        {"restore", 2},
        {"export --format=apkg --with-history --user 小明 --home " + home_() + " " + unitFile +
             " " + apkg,
         0},
    };
    for (const Case& c : cases) {
        const test::CommandRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        if (c.status == 0 && c.args.ends_with("--help"))
            EXPECT_NE(run.out.find("Usage:"), std::string::npos) << c.args;
        if (c.status != 0) EXPECT_FALSE(run.err.empty()) << c.args;
    }
    EXPECT_TRUE(fs::exists(out / "x.apkg"));
}

}  // namespace
}  // namespace wf
