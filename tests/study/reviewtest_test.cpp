/*
 * Tests the review test run in the Review stage. For each word, a listening question asks which of
 * four played recordings belongs to the word's meaning, and a writing question then asks for the
 * spelling. listeningChoice and scoreText are checked on their own; the ReviewTestRun fixture
 * writes five due words with recordings under school/L/unit1 and drives ReviewTest through load(),
 * question(), answer() and finish(). Answers change only the test's own state. finish() writes the
 * counts to the words file, returns the score page and, once saved, moves the stage to Learn. An
 * optional AnswerRecorder logs one rating per word, and forked children check that a kill during
 * finish() leaves whole files.
 */
#include "study/reviewtest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "home/programfolder.h"
#include "platform/profile.h"
#include "study/answerrecorder.h"
#include "study/studycycle.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Only the first character counts, upper-cased, minus 64. "b" and "B" give 66 - 64 = 2, "2" gives
// 50 - 64 = -14, and " b" starts with a blank, 32 - 64 = -32. "中" is U+4E2D, 20013 - 64 = 19949,
// "bogus" gives 2 like "b", and the empty string gives an empty choice.
TEST(ListeningChoice, TheFirstCharacterInUpperCaseMinus64) {
    const struct {
        const char* typed;
        const char* choice;
    } cases[] = {
        {"b", "2"},  {"B", "2"},   {"a", "1"},  {"D", "4"},     {"bogus", "2"},
        {"2", "-14"}, {"e", "5"},  {" b", "-32"}, {"中", "19949"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(listeningChoice(c.typed), c.choice) << c.typed;
}

// The rate is the answers without error over the questions asked. For 3 words, 6 questions and 1 +
// 1 errors it is 4/6 = 66.67; 7/8 shows as 87.5 and 15/16 as 93.75, so trailing zeros are dropped
// and at most two decimals are kept.
TEST(ScoreText, RateOverTheQuestionsAnsweredWithAtMostTwoDecimals) {
    const std::string head = "听力/听写阶段测试完毕\r\n";
    EXPECT_EQ(scoreText(3, 6, 1, 1), head +
                                         "本次共测试单词3个其中，听力阶段错误了1个 单词\r\n"
                                         "听写阶段错误了1个 单词\r\n最后正确率为：%66.67");
    const struct {
        int words, asked, listening, writing;
        const char* rate;
    } cases[] = {
        {5, 10, 0, 0, "%100"}, {4, 8, 1, 0, "%87.5"}, {5, 10, 5, 5, "%0"},
        {1, 3, 0, 1, "%66.67"}, {3, 7, 1, 1, "%71.43"}, {8, 16, 1, 0, "%93.75"},
    };
    for (const auto& c : cases) {
        const std::string text = scoreText(c.words, c.asked, c.listening, c.writing);
        EXPECT_EQ(text.substr(text.rfind('%')), c.rate) << c.asked;
    }
    // With no question asked, the count and rate lines are replaced by a single sentence.
    EXPECT_EQ(scoreText(0, 0, 0, 0), head + "本次没有测试任何单词");
}

class ReviewTestRun : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        writeSetting("u", "class", "L");
        writeSetting("u", "study", "0.1");
        // The recordings sit under school/L/unit1, inside the school folder where the listening
        // playlist draws its other files.
        fs::create_directories(home() / "school" / "L" / "unit1");
    }
    std::string recording(const std::string& name) {
        const fs::path file = home() / "school" / "L" / "unit1" / name;
        // Three bytes are enough here, since the tests compare file paths, not content.
        test::writeBytes(file, "ID3");
        return file.string();
    }
    // Five due words, each with its own recording unless mp3s says otherwise.
    void writeWords(std::vector<std::string> mp3s = {}) {
        // With no argument, r0.mp3 to r4.mp3 are created and each word gets its own.
        if (mp3s.empty()) {
            for (int i = 0; i < 5; ++i) mp3s.push_back(recording("r" + std::to_string(i) + ".mp3"));
        }
        RecordingNotifier quiet;
        for (std::size_t i = 0; i < mp3s.size(); ++i) {
            WordEntry w;
            w.en = "w" + std::to_string(i);
            w.ch = "词" + std::to_string(i);
            // Every word starts at count 1, so all five are due and each right answer shows as a
            // drop below 1.
            w.num = "1";
            w.mp3 = mp3s[i];
            appendWordEntry(wordsFilePath("L", "u"), "L", w,
                            {2026, 1, 1, 8, 0, static_cast<int>(i) + 1}, quiet);
        }
    }
    // The answer the question on screen accepts: the slot's letter for a listening question.
    static std::string right(const ReviewTest& test) {
        const ReviewQuestion& q = test.question();
        if (q.type == QuestionType::Writing) return q.expected;
        return std::string(1, static_cast<char>('a' + std::stoi(q.expected) - 1));
    }
    std::vector<std::string> counts() {
        std::vector<std::string> nums;
        for (const WordEntry& w : readWordFile(wordsFilePath("L", "u")).words) nums.push_back(w.num);
        return nums;
    }
    RecordingNotifier m_notifier;
    // A fixed seed keeps the slot order the same on every run.
    std::mt19937 m_random{7};
};

TEST_F(ReviewTestRun, EachWordIsHeardThenWrittenAndTheScoreCountsTheErrors) {
    writeWords();
    ReviewTest test("u", m_notifier, m_random);
    ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
    EXPECT_EQ(test.totalText(), "测试总数：5个单词");

    // Word 1: both right; its count drops by two.
    EXPECT_EQ(test.positionText(), "目前测试到第1个单词");
    ASSERT_EQ(test.question().type, QuestionType::Listening);
    EXPECT_EQ(test.question().prompt, "请选择：词0");
    // An empty listening answer is neither right nor wrong, and the same question stays on screen.
    EXPECT_EQ(test.answer(""), ReviewTest::Answer::Ignored) << "an empty listening answer waits";
    EXPECT_EQ(test.answer(right(test)), ReviewTest::Answer::Correct);
    ASSERT_EQ(test.question().type, QuestionType::Writing);
    EXPECT_EQ(test.answer("w0"), ReviewTest::Answer::Correct);

    // Word 2: the slot's number is no letter; word 3: wrong spelling; word 4 untouched.
    EXPECT_EQ(test.positionText(), "目前测试到第2个单词");
    // The expected value is a digit such as "3", which read as a letter gives 51 - 64 = -13, never
    // a slot, so w1's listening answer is wrong.
    EXPECT_EQ(test.answer(test.question().expected), ReviewTest::Answer::Wrong);
    EXPECT_EQ(test.answer("w1"), ReviewTest::Answer::Correct);
    EXPECT_EQ(test.answer(right(test)), ReviewTest::Answer::Correct);
    EXPECT_EQ(test.answer("W2"), ReviewTest::Answer::Wrong) << "compared exactly";
    EXPECT_EQ(test.listeningErrors(), 1);
    EXPECT_EQ(test.writingErrors(), 1);
    // Three words have been asked so far, yet the file still holds five counts of 1.
    EXPECT_EQ(counts(), (std::vector<std::string>(5, "1"))) << "nothing saved before the end";

    // The score counts only the three words asked: 6 questions with one error in each stage gives
    // 4/6 = 66.67.
    const std::optional<std::string> score = test.finish();
    ASSERT_TRUE(score);
    EXPECT_NE(score->find("本次共测试单词3个其中，听力阶段错误了1个 单词\r\n听写阶段错误了1个 单词"),
              std::string::npos);
    // The words missed in either stage follow the score, with their meanings.
    EXPECT_TRUE(score->ends_with("最后正确率为：%66.67\r\n\r\n答错的单词（2个）：\r\nw1　词1\r\nw2　词2"))
        << *score;
    // Each right answer lowered its word's count by one. w0 had two and ends at -1, w1 and w2 had
    // one each and end at 0, and w3 and w4, never asked, keep 1.
    EXPECT_EQ(counts(), (std::vector<std::string>{"-1", "0", "0", "1", "1"}));
    EXPECT_EQ(loadListProgress("u").phase, Phase::Learn);
}

TEST_F(ReviewTestRun, TheLastWordEndsTheQuestionsAndFinishingBeforeAnyAnswerScoresNothing) {
    writeWords();
    ReviewTest test("u", m_notifier, m_random);
    ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
    while (!test.allAsked()) test.answer(right(test));
    // The index counts words from 1 and, once all five are asked, stands one past the last.
    EXPECT_EQ(test.questionIndex(), 6);
    EXPECT_EQ(test.question().type, QuestionType::None);
    EXPECT_EQ(test.answer("x"), ReviewTest::Answer::Ignored);
    // Ten questions without error give 100, printed without decimals.
    EXPECT_TRUE(test.finish()->ends_with("本次共测试单词5个其中，听力阶段错误了0个 单词\r\n"
                                         "听写阶段错误了0个 单词\r\n最后正确率为：%100"));

    ReviewTest early("u", m_notifier, m_random);
    // The first finish moved the stage to Learn, so this load asks every word, not only those with
    // a positive count. After two right answers each, all five counts are now -1.
    ASSERT_EQ(early.load(), ReviewTest::Load::Ready) << "opened in Learn: every word";
    // Finishing before any answer prints the no-test page and leaves every count at -1.
    EXPECT_EQ(early.finish(), "听力/听写阶段测试完毕\r\n本次没有测试任何单词");
    EXPECT_EQ(counts(), (std::vector<std::string>(5, "-1")));
}

TEST_F(ReviewTestRun, TheOwnRecordingTakesOneSlotAndTheOthersComeFromTheRestOfThePool) {
    writeWords();
    const std::string own = readWordFile(wordsFilePath("L", "u")).words[0].mp3;
    ReviewTest test("u", m_notifier, m_random);
    ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
    const std::vector<std::string>& playlist = test.question().playlist;
    // There are four slots, each a pair: the file named 65 + i under data/word, followed by the
    // recording for that slot.
    ASSERT_EQ(playlist.size(), 8u);
    // expected holds the 1-based slot that plays the word's own recording.
    const int slot = std::stoi(test.question().expected);
    for (int i = 0; i < kListeningSlots; ++i) {
        EXPECT_EQ(playlist[2 * i], (home() / "data" / "word" / (std::to_string(65 + i) + ".mp3")).string());
        const std::string& file = playlist[2 * i + 1];
        if (i + 1 == slot) {
            EXPECT_EQ(file, own);
        } else {
            EXPECT_NE(file, own) << "three others, though it is the only file of its name";
            EXPECT_TRUE(file.starts_with((home() / "school").string())) << file;
        }
    }
    // The pool holds all five recordings found, and the word's own recording, used for its slot,
    // is moved to the end.
    EXPECT_EQ(test.pool().size(), 5u);
    EXPECT_EQ(test.pool().back(), own) << "put back at the end";
}

TEST_F(ReviewTestRun, AWordWithoutRecordingIsOnlyWrittenFromItsMeaning) {
    std::vector<std::string> mp3s;
    for (int i = 0; i < 5; ++i) mp3s.push_back(recording("r" + std::to_string(i) + ".mp3"));
    // w1 has no recording, and w2 points at a file that was never created. r1.mp3 and r2.mp3 still
    // exist, so the pool keeps five files and load() succeeds.
    mp3s[1] = "";
    mp3s[2] = (home() / "school" / "L" / "unit1" / "gone.mp3").string();
    writeWords(mp3s);
    // Eight seeds show that the outcome does not depend on the random order.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        ReviewTest test("u", m_notifier, random);
        ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
        int asked = 0;
        while (!test.allAsked()) {
            const int index = test.questionIndex();
            // Indexes 2 and 3 are w1 and w2: their prompt shows the meaning, 词1 or 词2, with an
            // empty playlist.
            if (index == 2 || index == 3) {
                EXPECT_EQ(test.question().type, QuestionType::Writing);
                EXPECT_EQ(test.question().prompt, "默写：词" + std::to_string(index - 1));
                EXPECT_TRUE(test.question().playlist.empty());
            }
            ++asked;
            // Only w4's writing question is answered wrong. That gives 7 right out of 8 questions:
            // three words with two questions each, plus two writing-only ones.
            test.answer(index == 5 && test.question().type == QuestionType::Writing
                            ? "wrong"
                            : right(test));
        }
        EXPECT_EQ(asked, 8);
        EXPECT_TRUE(test.finish()->ends_with(
            "听写阶段错误了1个 单词\r\n最后正确率为：%87.5\r\n\r\n答错的单词（1个）：\r\nw4　词4"));
    }
}

TEST_F(ReviewTestRun, FourRecordingsAreTooFewAndNothingChanges) {
    std::vector<std::string> mp3s;
    // Four recordings with an upper-case extension and a fifth word without one give a pool of
    // four, which load() refuses; the five-file pools of the other tests are enough.
    for (int i = 0; i < 4; ++i) mp3s.push_back(recording("r" + std::to_string(i) + ".MP3"));
    mp3s.push_back("");
    writeWords(mp3s);
    const std::string before = test::readBytes(wordsFilePath("L", "u"));
    ReviewTest test("u", m_notifier, m_random);
    EXPECT_EQ(test.load(), ReviewTest::Load::TooFewRecordings);
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].text, kTooFewRecordingsMessage);
    EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Warning);
    // The refusal leaves the stage at Review and the words file byte for byte unchanged.
    EXPECT_EQ(loadListProgress("u").phase, Phase::Review);
    EXPECT_EQ(test::readBytes(wordsFilePath("L", "u")), before);

    // Found in subfolders too, whatever the letter case.
    fs::create_directories(home() / "school" / "L" / "unit1" / "sub");
    recording("sub/r9.mp3");
    // findRecordings also searches subfolders and matches ".MP3" as well as ".mp3": r0 to r3 plus
    // sub/r9.mp3 make five.
    EXPECT_EQ(findRecordings(home() / "school").size(), 5u);
}

TEST_F(ReviewTestRun, AFailedSaveIsToldAndTheListStaysInReview) {
    writeWords();
    ReviewTest test("u", m_notifier, m_random);
    ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
    test.answer(right(test));
    // Mode 0444 makes the save in finish() fail.
    ASSERT_EQ(::chmod(wordsFilePath("L", "u").c_str(), 0444), 0);
    EXPECT_FALSE(test.finish());
    ASSERT_FALSE(m_notifier.messages().empty());
    EXPECT_NE(m_notifier.messages().back().text.find("没能写入"), std::string::npos);
    EXPECT_EQ(loadListProgress("u").phase, Phase::Review);
    // After the failed save, every count on disk stays at 1 and the stage stays at Review, while
    // the test object keeps its answers.
    EXPECT_EQ(counts(), (std::vector<std::string>(5, "1")));
    // Once the file may be written, finishing again keeps what was answered.
    ASSERT_EQ(::chmod(wordsFilePath("L", "u").c_str(), 0644), 0);
    ASSERT_TRUE(test.finish());
    // w0 was answered right once, so the second finish writes its count down from 1 to 0.
    EXPECT_EQ(counts()[0], "0");
    EXPECT_EQ(loadListProgress("u").phase, Phase::Learn);
}

TEST_F(ReviewTestRun, AnUnreadableWordsFileIsToldAndLeftAlone) {
    recording("r0.mp3");
    // Five recordings exist, so the refusal below comes from the unreadable words file, not from
    // the pool.
    for (int i = 1; i < 5; ++i) recording("r" + std::to_string(i) + ".mp3");
    test::writeBytes(wordsFilePath("L", "u"), "<L><Words1>");
    ReviewTest test("u", m_notifier, m_random);
    // An unreadable words file is reported as TooFewWords, with a message naming the file, and its
    // bytes stay as they were.
    EXPECT_EQ(test.load(), ReviewTest::Load::TooFewWords);
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_NE(m_notifier.messages()[0].text.find("u-words.xml 无法读取"), std::string::npos)
        << m_notifier.messages()[0].text;
    EXPECT_EQ(test::readBytes(wordsFilePath("L", "u")), "<L><Words1>");
}

TEST_F(ReviewTestRun, EachWordsAnswerGoesToTheReviewLogWithItsRating) {
    std::vector<std::string> mp3s;
    for (int i = 0; i < 4; ++i) mp3s.push_back(recording("r" + std::to_string(i) + ".mp3"));
    // w4's recording is missing, so it is asked only in writing; extra.mp3 brings the pool back to
    // five.
    mp3s.push_back((home() / "school" / "L" / "unit1" / "gone.mp3").string());  // written only
    recording("extra.mp3");
    writeWords(mp3s);
    ManualClock clock({2026, 1, 6, 9, 0, 0});
    const fs::path logPath = reviewLogPath("L", "u");
    // This earlier answer, rating w2 with 1, is read back below as the first of the six entries.
    ReviewLog(logPath, clock, m_notifier)
        .append({utcSecondsOf({2026, 1, 5, 9, 0, 0}), "w2", 1, AnswerKind::Learn, 100});
    AnswerRecorder recorder(logPath, clock, m_notifier);
    ReviewTest test("u", m_notifier, m_random);
    test.setAnswerRecorder(&recorder);
    ASSERT_EQ(test.load(), ReviewTest::Load::Ready);
    // "e" chooses slot 5, beyond the four slots, so it is always a wrong listening answer; "nope"
    // matches no spelling.
    auto wrong = [](const ReviewTest& t) {
        return t.question().type == QuestionType::Writing ? std::string("nope") : std::string("e");
    };
    // The 3000 ticks show up as w0's logged duration, and the later words, answered without
    // further ticks, log 0; the stamp stays the clock's time throughout.
    clock.advanceTicks(3000);
    test.answer(right(test));  // w0: both right
    test.answer(right(test));
    test.answer(wrong(test));  // w1: heard wrong, written right
    test.answer(right(test));
    test.answer(right(test));  // w2: heard right, written wrong, last rated 1
    test.answer(wrong(test));
    test.answer(wrong(test));  // w3: both wrong
    test.answer(wrong(test));
    ASSERT_EQ(test.question().type, QuestionType::Writing);
    test.answer(right(test));  // w4: written only, right
    ASSERT_TRUE(test.allAsked());

    const std::vector<ReviewAnswer> logged = ReviewLog(logPath, clock, m_notifier).answers();
    ASSERT_EQ(logged.size(), 6u);
    const std::int64_t now = utcSecondsOf({2026, 1, 6, 9, 0, 0});
    // Ratings follow the answers: both right gives 3, listening wrong and writing right gives 2,
    // both wrong gives 1, and a writing-only word answered right gives 3. w2, whose last logged
    // rating was 1, is logged as Relearn with rating 1.
    const std::vector<ReviewAnswer> expected = {
        {now, "w0", 3, AnswerKind::Review, 3000}, {now, "w1", 2, AnswerKind::Review, 0},
        {now, "w2", 1, AnswerKind::Relearn, 0},   {now, "w3", 1, AnswerKind::Review, 0},
        {now, "w4", 3, AnswerKind::Review, 0},
    };
    EXPECT_EQ(std::vector<ReviewAnswer>(logged.begin() + 1, logged.end()), expected);
    EXPECT_TRUE(m_notifier.messages().empty());
}

// A learner's program killed while it finishes review after review: sc.ini and the words file
// are always whole, the old content or the new.
TEST_F(ReviewTestRun, KilledWhileSavingLeavesWholeFiles) {
    writeWords();
    // Six rounds each kill a child at a later moment: 20 ms plus 17 ms per round.
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child loops until it is killed, rewriting the stage setting, answering every
        // question right and finishing, so sc.ini and the words file are rewritten again and
        // again. Exit code 3 or 4 marks a load or save failure.
        if (child == 0) {
            RecordingNotifier quiet;
            std::mt19937 random(static_cast<unsigned>(round));
            for (int n = 1;; ++n) {
                // A different value on each pass makes sc.ini change on every loop.
                writeSetting("u", "study", "1." + std::to_string(n));
                ReviewTest test("u", quiet, random);
                if (test.load() != ReviewTest::Load::Ready) ::_exit(3);
                while (!test.allAsked()) test.answer(right(test));
                if (!test.finish()) ::_exit(4);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 17 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that exited by itself failed to load or save, rather than being caught
        // mid-write.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;

        const WordFileRead words = readWordFile(wordsFilePath("L", "u"));
        ASSERT_EQ(words.error, WordFileError::None) << words.detail;
        ASSERT_EQ(words.words.size(), 5u);
        // A finish writes all five counts together, so a whole file holds one count throughout.
        for (const WordEntry& w : words.words) EXPECT_EQ(w.num, words.words[0].num);
        const ListProgress progress = loadListProgress("u");
        EXPECT_EQ(progress.className, "L");
        EXPECT_TRUE(progress.phase == Phase::Review || progress.phase == Phase::Learn)
            << static_cast<int>(progress.phase);
    }
    // Counts start at 1, so any value below 1 shows that at least one finish reached the file.
    EXPECT_LT(settingToInt(readWordFile(wordsFilePath("L", "u")).words[0].num), 1)
        << "the children finished tests before they were killed";
}

}  // namespace
}  // namespace wf
