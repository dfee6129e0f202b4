// Runs wordfern-cli as a learner would and checks what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "home/settings.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using CliRun = test::CommandRun;

// The arguments are pasted into the shell line as they are, so callers quote paths themselves with
// quoted().
CliRun runCli(const std::string& arguments) {
    return test::runCommand(std::string(WF_CLI) + " " + arguments);
}

// Unlike shellQuoted, single quotes inside the path are not escaped.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(Cli, WordsPrintsOneJsonObjectPerEntry) {
    CliRun run = runCli("words " + quoted(test::fixturePath("study.xml")));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    // Splits stdout at each newline and parses every line as one JSON value; a parse error throws
    // and fails the test, and a final line without a newline is not read.
    for (std::size_t nl; (nl = run.out.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(nlohmann::json::parse(run.out.substr(start, nl - start)));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["en"], "abandon");
    // The sentence keeps the CR LF it has in the fixture.
    EXPECT_EQ(lines[0]["sentence"], "He abandoned the car.\r\n他弃车而去。");
    EXPECT_EQ(lines[1]["entryName"], "Words2019年3月5日14时2分33秒_2");
    EXPECT_EQ(lines[1]["num"], "2");
    std::vector<std::string> keys;
    for (auto it = lines[0].begin(); it != lines[0].end(); ++it) keys.push_back(it.key());
    // Each entry object has exactly seven keys.
    EXPECT_EQ(keys.size(), 7u);
}

// Exit status 1 means input that could not be read as a word list (a missing file, or a file that
// is not one); 2 means bad usage; help exits 0, prints "Usage:" on stdout and writes nothing to
// stderr.
TEST(Cli, ErrorsAndHelp) {
    struct Case {
        std::string args;
        int status;
        bool errorLine;
    } cases[] = {
        {"words /no/such/file.xml", 1, true},
        {"words " + quoted(test::fixturePath("../../CMakeLists.txt")), 1, true},
        {"words", 2, true},
        {"bogus", 2, true},
        {"export " + quoted(test::fixturePath("study.xml")) + " --format xls", 2, true},
        {"--help", 0, false},
        {"words --help", 0, false},
        {"progress --help", 0, false},
        {"export --help", 0, false},
    };
    for (const Case& c : cases) {
        CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(!run.err.empty(), c.errorLine) << c.args << ": " << run.err;
        if (c.status == 0) {
            EXPECT_NE(run.out.find("Usage:"), std::string::npos) << c.args;
        }
    }
    CliRun missing = runCli("words /no/such/file.xml");
    // A missing file is reported in exactly one line on stderr.
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << "one line";
}

using CliProgress = test::TempHome;

// The default user is read from the "settings" group; grade "3.12" comes out as unit 3 and
// position 12, study "2.4" as phase 2 and counter 4, and dailyWords is never written here, so 20
// is what the tool reports without that setting.
TEST_F(CliProgress, ProgressOfTheDefaultUserOrANamedOne) {
    writeSetting("settings", "default", "小明");
    writeSetting("小明", "class", "四级词汇");
    writeSetting("小明", "grade", "3.12");
    writeSetting("小明", "study", "2.4");
    writeSetting("other", "class", "x");
    CliRun run = runCli("progress --home " + quoted(home()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out),
              nlohmann::json::parse(R"({"className":"四级词汇","unit":3,"position":12,"phase":2,)"
                                    R"("counter":4,"dailyWords":20})"));
    // Comparing parsed JSON ignores key order, so the offset of "className" (1, right after "{")
    // is what checks the order.
    EXPECT_EQ(run.out.find("\"className\""), 1u) << "keys in the documented order";

    // A named user is used instead of the default one.
    run = runCli("progress --home " + quoted(home()) + " other");
    EXPECT_EQ(nlohmann::json::parse(run.out)["className"], "x");

    // A home without settings exits 1; --home without a value is a usage error and exits 2.
    run = runCli("progress --home " + quoted(home() / "empty"));
    EXPECT_EQ(run.status, 1);
    run = runCli("progress --home");
    EXPECT_EQ(run.status, 2);
}

// The memory of a learner's words, replayed from the review log in a zone eight hours ahead of
// UTC; the figures are py-fsrs 6.3.1's for the same answers (no learning steps).
class CliMemory : public test::TempHome {
  protected:
    // Set when the fixture object is built and undone when it is destroyed; the CLI processes
    // inherit TZ through the environment, so they see this zone as well.
    test::TimeZone m_zone{"CST-8"};
    std::filesystem::path logPath() const {
        return home() / "school" / "四级词汇" / "unit" / "小明-reviews.tsv";
    }
    // One JSON object per output line; a nonzero exit is reported but does not stop the test.
    std::vector<nlohmann::json> memory(const std::string& at) {
        CliRun run = runCli("memory --home " + quoted(home()) + " --at " + at + " 小明");
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<nlohmann::json> lines;
        std::size_t start = 0;
        for (std::size_t nl; (nl = run.out.find('\n', start)) != std::string::npos;
             start = nl + 1) {
            lines.push_back(nlohmann::json::parse(run.out.substr(start, nl - start)));
        }
        return lines;
    }
};

TEST_F(CliMemory, EveryAnsweredWordWithItsMemory) {
    writeSetting("小明", "class", "四级词汇");
    // In UTC+8, pear's 10:00Z is 18:00 on the 5th and kiwi's 17:00Z is 01:00 on the 6th, so with
    // the same rating and stability kiwi falls due one day later. The last row is cut off mid-line
    // and grape is missing from the expected output, so a torn last row is skipped.
    test::writeBytes(logPath(),
                     "time\tword\trating\tkind\tduration_ms\n"
                     "2026-01-05T10:00:00Z\tapple\t3\tlearn\t4000\n"
                     "2026-01-05T10:00:00Z\tpear\t2\tlearn\t4000\n"
                     "2026-01-05T10:00:00Z\tplum\t3\tlearn\t4000\n"
                     "2026-01-05T17:00:00Z\tkiwi\t2\tlearn\t4000\n"
                     "2026-01-07T10:00:00Z\tapple\t3\treview\t4000\n"
                     "2026-01-07T10:00:00Z\tplum\t3\treview\t4000\n"
                     "2026-01-18T10:00:00Z\tapple\t3\treview\t4000\n"
                     "2026-01-20T10:00:00Z\tplum\t1\treview\t4000\n"
                     "2026-01-27T03:00:00Z\tfig\t1\tmanual\t0\n"
                     "2026-01-27T04:00:00Z\tgrape\t3\tle");  // torn
    // A null due marks the one word whose due date is fuzzed and is checked only against a range.
    struct Expected {
        const char* word;
        const char* due;
        double stability, difficulty, retrievability;
        int reviews, lapses;
        const char* state;
    } expected[] = {
        {"apple", nullptr, 46.28021728755693, 2.1043313908464483, 0.9734515441875122, 3, 0,
         "mastered"},
        {"pear", "2026-01-06", 1.2931, 5.112170705601056, 0.642158151671068, 1, 0, "learning"},
        {"plum", "2026-01-22", 1.568801702151915, 7.392238132342694, 0.7715858128565848, 3, 1,
         "learning"},
        {"kiwi", "2026-01-07", 1.2931, 5.112170705601056, 0.642158151671068, 1, 0, "learning"},
        {"fig", "2026-01-28", 0.212, 6.4133, 0.7661957302284143, 1, 0, "learning"},
    };
    // A date alone is noon: fig, answered at 11:00 the day before, is a whole day old.
    const std::vector<nlohmann::json> lines = memory("2026-01-28");
    ASSERT_EQ(lines.size(), std::size(expected));
    // Output lines follow the order in which each word first appears in the log.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Expected& e = expected[i];
        const nlohmann::json& line = lines[i];
        EXPECT_EQ(line["word"], e.word);
        if (e.due) {
            EXPECT_EQ(line["due"], e.due) << e.word;
        } else {  // 46 days, fuzzed to 42-50
            EXPECT_GE(line["due"].get<std::string>(), "2026-03-01") << e.word;
            EXPECT_LE(line["due"].get<std::string>(), "2026-03-09") << e.word;
        }
        // Stability and difficulty are compared within a relative 1e-4; retrievability, which lies
        // between 0 and 1, within an absolute 1e-4.
        EXPECT_NEAR(line["stability"].get<double>(), e.stability, 1e-4 * e.stability) << e.word;
        EXPECT_NEAR(line["difficulty"].get<double>(), e.difficulty, 1e-4 * e.difficulty) << e.word;
        EXPECT_NEAR(line["retrievability"].get<double>(), e.retrievability, 1e-4) << e.word;
        EXPECT_EQ(line["reviews"], e.reviews) << e.word;
        EXPECT_EQ(line["lapses"], e.lapses) << e.word;
        EXPECT_EQ(line["state"], e.state) << e.word;
    }
    // The first 32 bytes show that word and due lead the object; the due date is matched only up
    // to "2026-03-0" because it is fuzzed.
    EXPECT_EQ(runCli("memory --home " + quoted(home()) + " --at 2026-01-28 小明").out.substr(0, 32),
              R"({"word":"apple","due":"2026-03-0)")
        << "keys in the documented order";
    // Index 4 is fig: from 11:00 local on the 27th to 10:00 on the 28th is less than a day, and
    // its retrievability comes out as exactly 1.0.
    EXPECT_EQ(memory("2026-01-28T10:00").at(4)["retrievability"], 1.0) << "23 hours: the same day";
}

TEST_F(CliMemory, NothingToShowAndErrors) {
    writeSetting("小明", "class", "四级词汇");
    writeSetting("小红", "grade", "1.1");
    CliRun run = runCli("memory --home " + quoted(home()) + " 小明");
    EXPECT_EQ(run.status, 0) << run.err;
    // A user who has a class but no review log gets exit 0 and empty output.
    EXPECT_EQ(run.out, "") << "no log: no answered word";

    const std::string junk = "not a review log\n";
    test::writeBytes(logPath(), junk);
    run = runCli("memory --home " + quoted(home()) + " 小明");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("review log"), std::string::npos);
    // A log that cannot be parsed exits 1 and names the review log on stderr, and the file is left
    // as it was.
    EXPECT_EQ(test::readBytes(logPath()), junk) << "the tool only reads";

    struct Case {
        std::string args;
        // 小红 has settings but no class and 无名 has none at all, which gives exit 1; a missing user,
        // an impossible or unpadded date, an hour of 25, --at taking the user as its value, or two
        // users is bad usage and gives 2.
        int status;
    } cases[] = {
        {"memory --home " + quoted(home()) + " 小红", 1},
        {"memory --home " + quoted(home()) + " 无名", 1},
        {"memory --home " + quoted(home()), 2},
        {"memory --home " + quoted(home()) + " --at 2026-02-30 小明", 2},
        {"memory --home " + quoted(home()) + " --at 2026-01-05T25:00 小明", 2},
        {"memory --home " + quoted(home()) + " --at 2026-1-5 小明", 2},
        {"memory --home " + quoted(home()) + " --at 小明", 2},
        {"memory --home " + quoted(home()) + " 小明 小红", 2},
    };
    for (const Case& c : cases) {
        run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        // Every one of these failures writes something to stderr.
        EXPECT_FALSE(run.err.empty()) << c.args;
    }
    run = runCli("memory --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage:"), std::string::npos);
}

TEST_F(CliMemory, StatisticsAsOneObject) {
    writeSetting("小明", "class", "四级词汇");
    std::filesystem::create_directories(home() / "school" / "四级词汇" / "unit1");
    std::filesystem::create_directories(home() / "school" / "四级词汇" / "unit2");
    std::filesystem::copy_file(test::fixturePath("unit-builtin.xml"),
                               home() / "school" / "四级词汇" / "unit1" / "unit1.xml");
    std::filesystem::copy_file(test::fixturePath("unit-custom.xml"),
                               home() / "school" / "四级词汇" / "unit2" / "unit2.xml");
    test::writeBytes(logPath(),
                     "time\tword\trating\tkind\tduration_ms\n"
                     "2026-03-09T02:00:00Z\tapple\t3\tlearn\t4000\n"
                     "2026-03-09T03:00:00Z\tbig\t1\tlearn\t4000\n"
                     "2026-03-10T02:00:00Z\tbig\t3\trelearn\t4000\n"
                     "2026-03-10T03:00:00Z\tapple\t2\treview\t4000\n");
    // In UTC+8 the four answers fall at 10:00 and 11:00 local on the 9th and on the 10th, and --at
    // 20:00 makes the 10th today: both learn answers were on the 9th (so no new words today), the
    // two answers on the 10th are today's reviews, and two days in a row give the streak of 2.
    CliRun run = runCli("stats --home " + quoted(home()) + " --at 2026-03-10T20:00 小明");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json s = nlohmann::json::parse(run.out);
    EXPECT_EQ(s["today"], "2026-03-10");
    EXPECT_EQ(s["newWordsToday"], 0);
    EXPECT_EQ(s["reviewsToday"], 2);
    EXPECT_EQ(s["streak"], 2);
    // Today's two retention answers are rated 3 and 2, and the result of 1.0 shows that both count
    // as remembered.
    EXPECT_EQ(s["trueRetention"], 1.0);
    EXPECT_EQ(s["retentionAnswers"], 2);
    // Four words in the list's units; big was right again within 24 hours only: still learning.
    EXPECT_EQ(s["words"],
              nlohmann::json::parse(R"({"new":2,"learning":1,"review":1,"mastered":0})"));
    EXPECT_EQ(s["answersPerDay"], nlohmann::json::parse(R"([{"date":"2026-03-09","count":2},)"
                                                        R"({"date":"2026-03-10","count":2}])"));
    ASSERT_EQ(s["newWordsPerDay"].size(), 30u);
    // Thirty entries with the 9th at index 28 means the window ends with today at index 29.
    EXPECT_EQ(s["newWordsPerDay"][28], nlohmann::json::parse(R"({"date":"2026-03-09","count":2})"));
    ASSERT_EQ(s["dueNext30Days"].size(), 30u);
    int due = 0;
    for (const auto& day : s["dueNext30Days"]) due += day["count"].get<int>();
    // Each of the two answered words is due once within the next thirty days.
    EXPECT_EQ(due, 2);
    EXPECT_EQ(run.out.find("\"today\""), 1u) << "keys in the documented order";

    // A user without settings exits 1 here as well.
    run = runCli("stats --home " + quoted(home()) + " 无名");
    EXPECT_EQ(run.status, 1);
    run = runCli("stats --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage:"), std::string::npos);
}

TEST(Cli, ExportKeepsLineBreaksAsEachFormatAllows) {
    CliRun tsv = runCli("export " + quoted(test::fixturePath("study.xml")));
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    // TSV turns a CR LF inside a field into <br>, ends each entry with "\n" and keeps empty
    // trailing fields as tabs.
    EXPECT_EQ(tsv.out,
              "abandon\t放弃；抛弃\tv.-动词\tHe abandoned the car.<br>他弃车而去。\n"
              "\xF0\xA0\x80\x80 rare\t代码 ]]> 结束\t\t\n");
    CliRun csv = runCli("export --format csv " + quoted(test::fixturePath("collection.xml")));
    ASSERT_EQ(csv.status, 0) << csv.err;
    // CSV quotes every field, even empty ones, and ends records with CR LF.
    EXPECT_EQ(csv.out, "\"Q&A\",\"问答\",\"n.-名词\",\"\"\r\n");
    CliRun quotes = runCli("export --format=csv " + quoted(test::fixturePath("study.xml")));
    // "--format=csv" works like "--format csv", and in CSV the line break stays inside the quoted
    // field.
    EXPECT_NE(quotes.out.find("\"He abandoned the car.\r\n他弃车而去。\""), std::string::npos);
}

}  // namespace
}  // namespace wf
