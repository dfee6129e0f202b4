/*
 * Checks the review log: a tab-separated text file with one header line and one line per answer,
 * each stamped in UTC. The free functions utcStamp, parseUtcStamp, reviewLogLine and
 * parseReviewLog turn answers into text and back. ReviewLog builds on them to read and append a
 * file at a path, taking a clock and a notifier from the caller. The fixture gives each test a
 * fresh temporary folder, a fixed manual clock and a recording notifier, so file names made from
 * the clock and every message told can be checked. One test forks writers and kills them to check
 * that appends survive a crash.
 */
#include "study/reviewlog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

constexpr std::int64_t kJan5 = 1767607200;  // 2026-01-05T10:00:00Z

// Fields in order: time in seconds, word, rating, kind, duration in milliseconds.
ReviewAnswer answerAt(std::int64_t time, std::string word, int rating, AnswerKind kind,
                      std::int64_t ms) {
    return {time, std::move(word), rating, kind, ms};
}

class ReviewLogFile : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = test::makeTempDir("wordfern-reviews-"); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // The unit subfolder is not made by SetUp, so the first append in the append test has to
    // create it.
    std::filesystem::path logPath() const { return m_dir / "unit" / "小明-reviews.tsv"; }
    // Collects the files in the log's folder whose name holds .unreadable-, the marker given to a
    // log moved aside because it could not be read.
    std::vector<std::filesystem::path> keptAside() const {
        std::vector<std::filesystem::path> kept;
        for (const auto& e : std::filesystem::directory_iterator(m_dir / "unit")) {
            if (e.path().filename().string().find(".unreadable-") != std::string::npos)
                kept.push_back(e.path());
        }
        return kept;
    }

    std::filesystem::path m_dir;
    // This fixed time is what names a kept-aside log, as the expected suffix in the unreadable-log
    // test shows.
    ManualClock m_clock{{2026, 1, 5, 18, 0, 7}};
    RecordingNotifier m_notifier;
};

TEST(ReviewLogText, StampsAreUtcAndStrict) {
    EXPECT_EQ(utcStamp(kJan5), "2026-01-05T10:00:00Z");
    EXPECT_EQ(utcStamp(0), "1970-01-01T00:00:00Z");
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2026-01-05T10:00:00Z", kJan5},        {"2024-02-29T23:59:59Z", 1709251199},
        {"2000-03-01T00:00:00Z", 951868800},    {"1970-01-01T00:00:00Z", 0},
        {"2100-02-29T00:00:00Z", std::nullopt},  // not a leap year
        {"2026-02-30T10:00:00Z", std::nullopt}, {"2026-13-01T10:00:00Z", std::nullopt},
        {"2026-01-05T24:00:00Z", std::nullopt}, {"2026-01-05T10:00:00", std::nullopt},
        {"2026-01-05 10:00:00Z", std::nullopt}, {"2026-01-05T10:00:00+08", std::nullopt},
        {"+026-01-05T10:00:00Z", std::nullopt}, {"", std::nullopt},
    };
    // Every valid text must parse to its seconds and print back unchanged. Every invalid one gives
    // nullopt: impossible days, hour 24, a missing Z, a space for T, an offset, a sign in the
    // year, and empty text.
    for (const Case& c : cases) {
        EXPECT_EQ(parseUtcStamp(c.text), c.seconds) << c.text;
        if (c.seconds) {
            EXPECT_EQ(utcStamp(*c.seconds), c.text);
        }
    }
}

TEST(ReviewLogText, LinesThatAreNoAnswersAreSkipped) {
    const std::string log =
        "time\tword\trating\tkind\tduration_ms\n"
        "2026-01-05T10:00:00Z\tapple\t3\tlearn\t4000\n"
        "2026-01-05T10:00:01Z\tice cream\t1\tmanual\t0\r\n"  // a line end from another editor
        "2026-01-05T10:00:02Z\tpear\t5\treview\t10\n"
        "2026-01-05T10:00:03Z\tpear\t0\treview\t10\n"
        "2026-01-05T10:00:04Z\tpear\t2\tretry\t10\n"
        "2026-01-05T10:00:05Z\tpear\t2\treview\t-10\n"
        "2026-01-05T10:00:06Z\t\t2\treview\t10\n"
        "2026-02-30T10:00:07Z\tpear\t2\treview\t10\n"
        "2026-01-05T10:00:08Z\tpear\t2\treview\n"
        "2026-01-05T10:00:09Z\tpe\xff"
        "ar\t2\treview\t10\n"
        "\n"
        "2026-01-05T10:00:1"  // a torn line closed by a later append
        "\n"
        "2026-01-05T10:00:10Z\tcafé\t2\trelearn\t12\tlater column\n"
        "2026-01-05T10:00:11Z\tplum\t4\treview\t1";  // torn by a crash
    // Three answers are kept, and eleven lines are counted as skipped. They are: ratings 5 and 0,
    // the unknown kind retry, a negative duration, an empty word, an impossible day, a missing
    // field, invalid UTF-8, the blank line, the torn stamp and the final line. The final line
    // lacks its newline, so it counts as torn even though its fields look complete. A CRLF ending
    // and an extra column are accepted.
    ReviewLogContents read = parseReviewLog(log);
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.skippedLines, 11u);
    const std::vector<ReviewAnswer> expected = {
        answerAt(kJan5, "apple", 3, AnswerKind::Learn, 4000),
        answerAt(kJan5 + 1, "ice cream", 1, AnswerKind::Manual, 0),
        answerAt(kJan5 + 10, "café", 2, AnswerKind::Relearn, 12),
    };
    EXPECT_EQ(read.answers, expected);

    // The header alone, with or without its newline, or even just a start of it, reads as an empty
    // readable log.
    for (const char* empty : {"", "time\tword\tra", "time\tword\trating\tkind\tduration_ms",
                              "time\tword\trating\tkind\tduration_ms\n"}) {
        read = parseReviewLog(empty);
        EXPECT_TRUE(read.readable && read.answers.empty() && read.skippedLines == 0) << empty;
    }
    // A first line that is not exactly the header makes the whole file unreadable, even when the
    // lines after it are good answers.
    for (const char* unreadable :
         {"apple\t3\n", "time\tword\trating\tkind\tduration_msx\n", "\x89PNG\r\n\x1a\n",
          "time\tword\trating\tkind\tduration\n2026-01-05T10:00:00Z\tapple\t3\tlearn\t4000\n"}) {
        EXPECT_FALSE(parseReviewLog(unreadable).readable) << unreadable;
    }
}

TEST(ReviewLogText, AnswersTheLogCannotHoldAreRefused) {
    EXPECT_EQ(reviewLogLine(answerAt(kJan5, "apple", 3, AnswerKind::Review, 4000)),
              "2026-01-05T10:00:00Z\tapple\t3\treview\t4000\n");
    // reviewLogLine gives an empty optional when the word is empty, holds a tab or newline, or is
    // not valid UTF-8, when the rating is outside 1 to 4, or when the duration is negative.
    for (const ReviewAnswer& bad : {answerAt(kJan5, "", 3, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a\tb", 3, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a\nb", 3, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a\xc3", 3, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a", 0, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a", 5, AnswerKind::Learn, 1),
                                    answerAt(kJan5, "a", 3, AnswerKind::Learn, -1)}) {
        EXPECT_FALSE(reviewLogLine(bad)) << bad.word << " " << bad.rating;
    }
}

TEST_F(ReviewLogFile, AppendsOneLineEachAfterOneHeader) {
    ReviewLog log(logPath(), m_clock, m_notifier);
    EXPECT_TRUE(log.answers().empty());
    const std::vector<ReviewAnswer> answers = {
        answerAt(kJan5, "apple", 3, AnswerKind::Learn, 4000),
        answerAt(kJan5 + 61, "abandon", 1, AnswerKind::Learn, 12500),
        answerAt(kJan5 + 86400, "apple", 2, AnswerKind::Review, 800),
    };
    for (const ReviewAnswer& a : answers) ASSERT_TRUE(log.append(a));
    // A refused answer writes nothing and, as the last check shows, tells the user nothing.
    EXPECT_FALSE(log.append(answerAt(kJan5, "bad\tword", 3, AnswerKind::Learn, 0)));
    // The header is written once, before the first answer.
    EXPECT_EQ(test::readBytes(logPath()),
              "time\tword\trating\tkind\tduration_ms\n"
              "2026-01-05T10:00:00Z\tapple\t3\tlearn\t4000\n"
              "2026-01-05T10:01:01Z\tabandon\t1\tlearn\t12500\n"
              "2026-01-06T10:00:00Z\tapple\t2\treview\t800\n");
    // A second ReviewLog on the same path reads back exactly what was appended.
    EXPECT_EQ(ReviewLog(logPath(), m_clock, m_notifier).answers(), answers);
    EXPECT_TRUE(m_notifier.messages().empty());
}

TEST_F(ReviewLogFile, ATornLineIsSkippedAndTheNextAnswerStartsANewLine) {
    test::writeBytes(logPath(),
                     "time\tword\trating\tkind\tduration_ms\n"
                     "2026-01-05T10:00:00Z\tapple\t3\tlearn\t4000\n"
                     "2026-01-05T10:01:01Z\taban");
    ReviewLog log(logPath(), m_clock, m_notifier);
    EXPECT_EQ(log.answers().size(), 1u);
    // The last line lacks its newline and is skipped on read. The append must start a new line, so
    // the new answer does not join the torn text; that leaves exactly one skipped line.
    ASSERT_TRUE(log.append(answerAt(kJan5 + 120, "abandon", 2, AnswerKind::Learn, 9000)));
    const auto read = parseReviewLog(test::readBytes(logPath()));
    ASSERT_EQ(read.answers.size(), 2u);
    EXPECT_EQ(read.answers[1], answerAt(kJan5 + 120, "abandon", 2, AnswerKind::Learn, 9000));
    EXPECT_EQ(read.skippedLines, 1u);
    EXPECT_TRUE(m_notifier.messages().empty());

    // A header torn as the log was begun holds nothing; the next answer writes it whole.
    test::writeBytes(logPath(), "time\twor");
    ReviewLog fresh(logPath(), m_clock, m_notifier);
    EXPECT_TRUE(fresh.answers().empty());
    ASSERT_TRUE(fresh.append(answerAt(kJan5, "apple", 3, AnswerKind::Learn, 1)));
    EXPECT_EQ(test::readBytes(logPath()),
              "time\tword\trating\tkind\tduration_ms\n"
              "2026-01-05T10:00:00Z\tapple\t3\tlearn\t1\n");
    // A torn header counts as an empty log, not an unreadable one, so nothing is moved aside.
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(ReviewLogFile, AnUnreadableLogIsKeptAsideAndToldOnce) {
    const std::string junk = "<?xml version=\"1.0\"?>\n<not a log/>\n";
    // One pass reads answers before the first append and the other appends straight away, so both
    // paths must spot the junk.
    for (bool readFirst : {true, false}) {
        std::filesystem::remove_all(m_dir / "unit");
        m_notifier.clear();
        test::writeBytes(logPath(), junk);
        ReviewLog log(logPath(), m_clock, m_notifier);
        if (readFirst) {
            EXPECT_TRUE(log.answers().empty());
        }
        // The first append moves the junk to a name stamped from the clock and starts a fresh log,
        // so only the two new answers are read back.
        ASSERT_TRUE(log.append(answerAt(kJan5, "apple", 3, AnswerKind::Learn, 1)));
        ASSERT_TRUE(log.append(answerAt(kJan5 + 5, "pear", 3, AnswerKind::Learn, 1)));
        EXPECT_EQ(log.answers().size(), 2u);

        const auto kept = keptAside();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].filename(), "小明-reviews.tsv.unreadable-20260105-180007");
        EXPECT_EQ(test::readBytes(kept[0]), junk);
        // A single warning is told, and it names the kept file so the user can find the old
        // content.
        ASSERT_EQ(m_notifier.messages().size(), 1u);
        EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Warning);
        EXPECT_NE(m_notifier.messages()[0].text.find(kept[0].filename().string()),
                  std::string::npos);
    }
}

TEST_F(ReviewLogFile, AnswersThatCannotBeWrittenAreToldOnce) {
    // A file where the list's folder should be: no one can write there, root included.
    test::writeBytes(m_dir / "unit", "in the way");
    ReviewLog log(logPath(), m_clock, m_notifier);
    EXPECT_TRUE(log.answers().empty());
    EXPECT_FALSE(log.append(answerAt(kJan5, "apple", 3, AnswerKind::Learn, 1)));
    // Both appends fail, but the user is told only once, and the message names the log file; the
    // blocking file is left as it was.
    EXPECT_FALSE(log.append(answerAt(kJan5, "pear", 3, AnswerKind::Learn, 1)));
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_NE(m_notifier.messages()[0].text.find("小明-reviews.tsv"), std::string::npos);
    EXPECT_EQ(test::readBytes(m_dir / "unit"), "in the way");
}

// A program killed at a random moment while it logs answer after answer: every answer it was
// told was written is in the log exactly once and in order, the one in flight at most once, and
// the next program's answers follow them.
TEST_F(ReviewLogFile, KilledWhileAppendingLosesNothingWritten) {
    // logged carries the number of answers found in the log from round to round, so each child
    // goes on numbering where the last one stopped.
    int logged = 0;
    for (int round = 0; round < 6; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RecordingNotifier quiet;
            ReviewLog log(logPath(), m_clock, quiet);
            // A number is sent down the pipe only after append returned true, so every number the
            // parent reads was reported written.
            for (int n = logged + 1;; ++n) {
                if (!log.append(answerAt(kJan5 + n, "w" + std::to_string(n), 1 + n % 4,
                                         AnswerKind::Review, n))) {
                    ::_exit(3);
                }
                if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        // The wait grows each round, 15 ms, then 26, 37 and so on, so the kill lands at different
        // moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 11 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that stopped by itself exited with code 3 or 4, after a failed append or a
        // failed pipe write.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        int acknowledged = logged;
        // The parent reads until the pipe is drained and keeps the last number. The count starts
        // at logged, so a child that acknowledged nothing still expects the earlier answers.
        for (int n; ::read(pipeFds[0], &n, sizeof n) == sizeof n;) acknowledged = n;
        ::close(pipeFds[0]);

        const ReviewLogContents read = parseReviewLog(test::readBytes(logPath()));
        ASSERT_TRUE(read.readable);
        // At least every acknowledged answer must be there, and at most one more: the one in
        // flight at the kill.
        ASSERT_GE(static_cast<int>(read.answers.size()), acknowledged);
        ASSERT_LE(static_cast<int>(read.answers.size()), acknowledged + 1);
        // Answer n must be exactly wn with its derived rating and duration, in order, so none was
        // repeated or lost across rounds.
        for (std::size_t i = 0; i < read.answers.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            ASSERT_EQ(read.answers[i], answerAt(kJan5 + n, "w" + std::to_string(n), 1 + n % 4,
                                                AnswerKind::Review, n));
        }
        logged = static_cast<int>(read.answers.size());
    }
    // Too few answers logged would mean the children were killed too early for the checks to show
    // much.
    EXPECT_GT(logged, 6) << "the children logged before they were killed";
    // A later program appends after whatever the last child left, a torn line included, without
    // telling the user anything.
    ReviewLog next(logPath(), m_clock, m_notifier);
    ASSERT_TRUE(next.append(answerAt(kJan5, "after", 3, AnswerKind::Learn, 1)));
    const std::vector<ReviewAnswer> all = next.answers();
    ASSERT_EQ(static_cast<int>(all.size()), logged + 1);
    EXPECT_EQ(all.back().word, "after");
    EXPECT_TRUE(m_notifier.messages().empty());
}

using ReviewLogPath = test::TempHome;

TEST_F(ReviewLogPath, BesideTheWordsFile) {
    // The log sits in a unit folder beside the list's folder under the home's school folder, and
    // is named after the learner with -reviews.tsv.
    EXPECT_EQ(reviewLogPath("四级词汇", "小明"),
              home() / "school" / "四级词汇" / "unit" / "小明-reviews.tsv");
}

}  // namespace
}  // namespace wf
