/*
 * Runs learner 小明's daily study cycle through its stages: learning new words, a quiz, dictation
 * and the move to Review, checking sc.ini and the study and words files after each step. start()
 * loads the stored progress, and every later call returns the next Step and saves progress as it
 * goes. Each learned word is written to the study file, dictation answers write words to the words
 * file, and the end of the cycle removes the study file. Further tests cover the memory-model
 * review, skipping units, resuming in any stage, failed writes, kills between a write and its
 * save, and unreadable units.
 */
#include "study/studycycle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "study/reviewlog.h"
#include "study/schedule.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

using Step = StudyCycle::Step;

class Cycle : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        // 小明 is the default learner, learning list L from unit 1, position 1, with two new words a
        // day.
        writeSetting("settings", "default", "小明");
        writeSetting("小明", "class", "L");
        writeSetting("小明", "grade", "1.1");
        writeSetting("小明", "words", "2");
        // Unit 1 holds three words and unit 2 one, so the list ends after four words.
        writeUnitFile("L", 1,
                      {{"one", "一", "", ""}, {"two", "二", "", ""}, {"three", "三", "", ""}},
                      UnitKind::BuiltIn);
        writeUnitFile("L", 2, {{"four", "四", "", ""}}, UnitKind::BuiltIn);
    }
    // The progress as stored in sc.ini right now.
    ListProgress stored() const { return loadListProgress("小明"); }
    // dailyWords is always 2 here, matching the "words" setting.
    static ListProgress at(int unit, int position, Phase phase, int counter) {
        return {"L", unit, position, phase, counter, 2};
    }
    std::vector<std::string> english(const std::filesystem::path& file) const {
        std::vector<std::string> out;
        for (const auto& w : readWordFile(file).words) out.push_back(w.en);
        return out;
    }

    ManualClock m_clock{LocalTime{2026, 12, 11, 9, 30, 0}};
    RecordingNotifier m_notifier;
};

TEST_F(Cycle, AWholeDayFromLearningToTheScorePage) {
    StudyCycle cycle("小明", m_clock, m_notifier);
    ASSERT_EQ(cycle.start(), Step::ShowWord);
    EXPECT_EQ(cycle.currentWord()->en, "one");

    EXPECT_EQ(cycle.stageProgress(), "新词 1/2");
    // Each recorded word moves the position and the counter on together and is written to the
    // study file.
    EXPECT_EQ(cycle.recordWord(), Step::ShowWord);
    EXPECT_EQ(stored(), at(1, 2, Phase::Learn, 2));
    EXPECT_EQ(cycle.currentWord()->en, "two");
    EXPECT_EQ(cycle.stageProgress(), "新词 2/2");
    EXPECT_EQ(cycle.recordWord(), Step::AskQuestion) << "the second word completes the day";
    // Learning resumes after the last word learned, not at the start of the unit.
    EXPECT_EQ(stored(), at(1, 3, Phase::Quiz, 1));
    // The quiz counter restarts at 1, and two right answers lead on to dictation.
    EXPECT_EQ(cycle.stageProgress(), "测验 1/2");
    auto study = studyFilePath("L", "小明");
    EXPECT_EQ(english(study), (std::vector<std::string>{"one", "two"}));

    EXPECT_EQ(cycle.quizCorrect(), Step::AskQuestion);
    EXPECT_EQ(stored(), at(1, 3, Phase::Quiz, 2));
    EXPECT_EQ(cycle.quizCorrect(), Step::Dictate);
    EXPECT_EQ(stored(), at(1, 3, Phase::Dictation, 1));

    EXPECT_EQ(cycle.dictationCorrect(), Step::Dictate);
    EXPECT_EQ(stored(), at(1, 3, Phase::Dictation, 2));
    EXPECT_EQ(cycle.stageProgress(), "听写 2/2");
    // Giving up on the last word still ends the cycle: the stage becomes Review with counter 1,
    // and the study file is removed.
    EXPECT_EQ(cycle.dictationGiveUp(), Step::CycleFinished);
    EXPECT_EQ(stored(), at(1, 3, Phase::Review, 1));
    EXPECT_FALSE(std::filesystem::exists(study));
    // The word given up is kept too, counted once more, so it comes back in the review.
    const WordList written = readWordFile(wordsFilePath("L", "小明")).words;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].en, "one");
    EXPECT_EQ(written[1].en, "two");
    EXPECT_EQ(settingToInt(written[1].num), settingToInt(written[0].num) + 1);
    // The message counts the words studied, here the two daily words.
    EXPECT_EQ(cycle.finishMessage(), "嗨！尽然完成了 2个单词的学习。别忘了来复习哦！");
    EXPECT_TRUE(m_notifier.messages().empty());

    StudyCycle next("小明", m_clock, m_notifier);
    // The stored Review stage makes the next start open the review. Leaving it returns to Learn at
    // position 3, the word after the last one learned.
    EXPECT_EQ(next.start(), Step::OpenReview);
    EXPECT_EQ(next.leaveReview(), Step::ShowWord) << "after the review, learning goes on";
    EXPECT_EQ(stored(), at(1, 3, Phase::Learn, 1));
    EXPECT_EQ(next.currentWord()->en, "three");
    EXPECT_EQ(next.leaveReview(), Step::WrongPhase) << "only a list in Review leaves it";
}

// Under the memory curve the day's review comes before new words when the study window opens:
// once a day, when a test's worth of words is due; leaving it goes on learning where it stood.
TEST_F(Cycle, UnderTheMemoryCurveTheDaysReviewComesFirstOnceADay) {
    const char* const words[] = {"w1", "w2", "w3", "w4", "w5"};
    for (const char* en : words) {
        // A count of "0" keeps these words out of the classic due rule, so only the log can make
        // them due.
        WordEntry w{.en = en, .ch = "词", .num = "0"};
        ASSERT_TRUE(appendWordEntry(wordsFilePath("L", "小明"), "L", w, m_clock.now(), m_notifier));
    }
    const ManualClock yesterday(LocalTime{2026, 12, 10, 9, 0, 0});
    ReviewLog log(reviewLogPath("L", "小明"), yesterday, m_notifier);
    for (const char* en : words) {
        // Each word answered with rating 1 yesterday is due today under the memory model.
        ASSERT_TRUE(log.append({utcSecondsOf(yesterday.now()), en, 1, AnswerKind::Learn, 1000}));
    }

    // Classic: the counts and the cycle decide, as always.
    EXPECT_EQ(StudyCycle("小明", m_clock, m_notifier).start(), Step::ShowWord);

    ASSERT_TRUE(setScheduleMode("小明", ScheduleMode::Fsrs));
    StudyCycle cycle("小明", m_clock, m_notifier);
    // Five due words are enough for a test, so the review opens before any new word.
    EXPECT_EQ(cycle.start(), Step::OpenReview);
    EXPECT_EQ(cycle.leaveReview(), Step::ShowWord) << "not held: learning goes on";
    EXPECT_EQ(cycle.currentWord()->en, "one");
    EXPECT_EQ(cycle.leaveReview(), Step::WrongPhase);
    EXPECT_EQ(stored().phase, Phase::Learn) << "the stage is the cycle's, untouched";

    // Once reviewed today, not again today; tomorrow the words still due come first again.
    ASSERT_TRUE(log.append({utcSecondsOf(m_clock.now()), "w1", 3, AnswerKind::Relearn, 1000}));
    EXPECT_EQ(StudyCycle("小明", m_clock, m_notifier).start(), Step::ShowWord);
    // On the next day, w1 is not due after its rating of 3, while w2 to w5 still are.
    m_clock.set(LocalTime{2026, 12, 12, 9, 0, 0});
    EXPECT_EQ(StudyCycle("小明", m_clock, m_notifier).start(), Step::ShowWord)
        << "four due: too few for a test";
    // w6, rated 1 on the previous day and added to the words file, brings the due words back to
    // five.
    ASSERT_TRUE(log.append({utcSecondsOf(LocalTime{2026, 12, 11, 10, 0, 0}), "w6", 1,
                            AnswerKind::Learn, 1000}));
    ASSERT_TRUE(appendWordEntry(wordsFilePath("L", "小明"), "L", WordEntry{.en = "w6", .ch = "词"},
                                m_clock.now(), m_notifier));
    EXPECT_EQ(StudyCycle("小明", m_clock, m_notifier).start(), Step::OpenReview);
    EXPECT_TRUE(m_notifier.messages().empty()) << "the choice is made quietly";
}

TEST_F(Cycle, WhatTheWorkersFoundTravelsWithTheWordIntoTheStudyFile) {
    StudyCycle cycle("小明", m_clock, m_notifier);
    ASSERT_EQ(cycle.start(), Step::ShowWord);
    // Indexes start at 1: 0 is refused, and so is 4, past the words available.
    EXPECT_TRUE(cycle.setWordRecording(1, "/home/unit1.mp3"));
    EXPECT_TRUE(cycle.setWordSentence(1, "h\r\nI\r\n我\r\n来自互联网"));
    EXPECT_FALSE(cycle.setWordSentence(4, "x")) << "no fourth word";
    EXPECT_FALSE(cycle.setWordRecording(0, "x"));
    // The recording and sentence set on word 1 are written to the study file along with it.
    cycle.recordWord();
    WordList studied = readWordFile(studyFilePath("L", "小明")).words;
    ASSERT_EQ(studied.size(), 1u);
    EXPECT_EQ(studied[0].mp3, "/home/unit1.mp3");
    EXPECT_EQ(studied[0].sentence, "h\r\nI\r\n我\r\n来自互联网");
}

TEST_F(Cycle, SkippingUnitsAndTheEndOfTheList) {
    // Twenty daily words keep the day going across units.
    writeSetting("小明", "words", "20");
    StudyCycle cycle("小明", m_clock, m_notifier);
    ASSERT_EQ(cycle.start(), Step::ShowWord);
    // advance() skips a word without writing or counting it.
    EXPECT_EQ(cycle.advance(), Step::ShowWord);
    EXPECT_EQ(cycle.advance(), Step::ShowWord);
    EXPECT_EQ(cycle.recordWord(), Step::ShowWord) << "the last word of unit 1 leads into unit 2";
    ListProgress p = stored();
    // The stored dailyWords is 20 and is set to 2 only so the comparison with at() holds.
    p.dailyWords = 2;
    EXPECT_EQ(p, at(2, 1, Phase::Learn, 2)) << "skips move the position, not the counter";
    EXPECT_EQ(cycle.currentWord()->en, "four");
    // No dictation has happened yet, so the words file does not exist, and only the recorded
    // "three" is in the study file.
    EXPECT_FALSE(std::filesystem::exists(wordsFilePath("L", "小明")));
    EXPECT_EQ(english(studyFilePath("L", "小明")), (std::vector<std::string>{"three"}));

    // Skipping the list's last word ends the list: unit 3, position 1, stage Review, with one
    // information message.
    EXPECT_EQ(cycle.advance(), Step::EndOfList);
    p = stored();
    EXPECT_EQ(p.unit, 3);
    EXPECT_EQ(p.position, 1);
    EXPECT_EQ(p.phase, Phase::Review);
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].text, "L  的单词都背完了");
    EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Information);
}

TEST_F(Cycle, ResumesInTheStageItWasLeftIn) {
    {
        StudyCycle cycle("小明", m_clock, m_notifier);
        cycle.start();
        cycle.recordWord();
        cycle.recordWord();
        cycle.quizCorrect();
    }
    StudyCycle again("小明", m_clock, m_notifier);
    EXPECT_EQ(again.start(), Step::AskQuestion);
    // The stored quiz counter 2 points at the second learned word, "two".
    EXPECT_EQ(again.progress().counter, 2);
    EXPECT_EQ(again.currentWord()->en, "two");
    // markWord raises the count of the word at that index by one and returns it; index 9 is out of
    // range and gives 0.
    EXPECT_EQ(again.markWord(2), 2);
    EXPECT_EQ(again.markWord(2), 3);
    EXPECT_EQ(again.markWord(9), 0);
}

TEST_F(Cycle, AMissingStudyFileSendsTheLearnerBackToLearning) {
    // The stored stage is the quiz, but no study file exists, so the quiz has nothing to ask.
    writeSetting("小明", "study", "2.1");
    writeSetting("小明", "grade", "1.2");
    StudyCycle cycle("小明", m_clock, m_notifier);
    EXPECT_EQ(cycle.start(), Step::ShowWord);
    // Progress falls back to Learn at position 2 with counter 1, and the learner is told with
    // kWordFormatMessage.
    EXPECT_EQ(stored(), at(1, 2, Phase::Learn, 1));
    EXPECT_EQ(m_notifier.messages().at(0).text, kWordFormatMessage);
}

TEST_F(Cycle, UnusableProgressValues) {
    struct Case {
        const char* className;
        const char* words;
        const char* study;
        Step expected;
    } cases[] = {
        {"../../etc", "2", "1.1", Step::ListRefused},
        {"", "2", "1.1", Step::ListRefused},
        {"collection", "2", "1.1", Step::ListRefused},  // the favourites' folder
        {"Collection", "2", "1.1", Step::ListRefused},
        {"L", "0", "1.1", Step::ShowWord},  // no daily words: one word a day
        {"L", "2", "7.1", Step::ShowWord},  // an unknown stage restarts learning
        {"L", "2", "0.1", Step::OpenReview},
    };
    for (const Case& c : cases) {
        writeSetting("小明", "class", c.className);
        writeSetting("小明", "words", c.words);
        writeSetting("小明", "study", c.study);
        StudyCycle cycle("小明", m_clock, m_notifier);
        EXPECT_EQ(cycle.start(), c.expected) << c.className << " " << c.words << " " << c.study;
    }
    writeSetting("小明", "class", "L");
    // With words "0", one word fills the day: one record, one quiz answer and one dictation answer
    // finish the cycle.
    writeSetting("小明", "words", "0");
    writeSetting("小明", "study", "1.1");
    StudyCycle cycle("小明", m_clock, m_notifier);
    ASSERT_EQ(cycle.start(), Step::ShowWord);
    EXPECT_EQ(cycle.recordWord(), Step::AskQuestion);
    EXPECT_EQ(cycle.quizCorrect(), Step::Dictate);
    EXPECT_EQ(cycle.dictationCorrect(), Step::CycleFinished);
    EXPECT_EQ(cycle.finishMessage(), "嗨！尽然完成了 1个单词的学习。别忘了来复习哦！")
        << "the words studied";
}

TEST_F(Cycle, AWordThatCannotBeWrittenIsNeitherCountedNorLost) {
    StudyCycle cycle("小明", m_clock, m_notifier);
    ASSERT_EQ(cycle.start(), Step::ShowWord);
    ASSERT_EQ(cycle.recordWord(), Step::ShowWord);
    auto study = studyFilePath("L", "小明");
    // A read-only study file makes writing the second word fail.
    std::filesystem::permissions(study, std::filesystem::perms::owner_read);
    EXPECT_EQ(cycle.recordWord(), Step::ShowWord);
    EXPECT_EQ(cycle.currentWord()->en, "two") << "the word stays in view";
    EXPECT_EQ(stored(), at(1, 2, Phase::Learn, 2)) << "and is not counted";
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Error);
    EXPECT_NE(m_notifier.messages()[0].text.find("two"), std::string::npos);
    std::filesystem::permissions(study, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Once write permission is back, the same word is written and counted.
    ASSERT_EQ(cycle.recordWord(), Step::AskQuestion) << "written once it can be";
    ASSERT_EQ(cycle.quizCorrect(), Step::AskQuestion);
    ASSERT_EQ(cycle.quizCorrect(), Step::Dictate);

    // The words file refuses the last word: the study file must outlive the cycle's end.
    auto words = wordsFilePath("L", "小明");
    // Giving up on "one" moves dictation on to counter 2.
    ASSERT_EQ(cycle.dictationGiveUp(), Step::Dictate);
    // The words file is replaced with the study file's entries and made read-only, so the last
    // dictation write fails.
    test::writeBytes(words, test::readBytes(study));
    std::filesystem::permissions(words, std::filesystem::perms::owner_read);
    m_notifier.clear();
    // The failed write keeps the counter at 2 and the study file in place, and produces one
    // message.
    EXPECT_EQ(cycle.dictationCorrect(), Step::Dictate);
    EXPECT_EQ(stored(), at(1, 3, Phase::Dictation, 2));
    EXPECT_TRUE(std::filesystem::exists(study));
    EXPECT_EQ(m_notifier.messages().size(), 1u);
    std::filesystem::permissions(words, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(cycle.dictationCorrect(), Step::CycleFinished);
    // Once saving works, the words file keeps the two copied entries and gains the last word,
    // "two".
    EXPECT_EQ(english(words), (std::vector<std::string>{"one", "two", "two"}));
    EXPECT_FALSE(std::filesystem::exists(study));
}

// The program killed between writing a word and saving the progress that counts it: the next
// start counts the word instead of writing it a second time; killed while the cycle ended, it
// goes on to the review.
TEST_F(Cycle, AWordWrittenJustBeforeAKillIsCountedOnceAtTheNextStart) {
    auto study = studyFilePath("L", "小明");
    auto words = wordsFilePath("L", "小明");
    // Writes a word to a file without saving progress, which is the state a kill right after the
    // write would leave.
    auto writtenButNotCounted = [&](const std::filesystem::path& file, const WordEntry& word) {
        ASSERT_TRUE(appendWordEntry(file, "L", word, m_clock.now(), m_notifier));
    };
    {
        StudyCycle cycle("小明", m_clock, m_notifier);
        ASSERT_EQ(cycle.start(), Step::ShowWord);
        ASSERT_EQ(cycle.recordWord(), Step::ShowWord);
        ASSERT_TRUE(cycle.setWordRecording(2, "/home/unit2.mp3"));  // found while in view
        // "two", carrying its recording, is in the study file, but the counter still shows one
        // word.
        writtenButNotCounted(study, *cycle.currentWord());
    }
    {
        StudyCycle cycle("小明", m_clock, m_notifier);
        // start() finds the extra entry and counts it instead of writing "two" again, which
        // reaches the day's two words and the quiz.
        EXPECT_EQ(cycle.start(), Step::AskQuestion) << "two words learned: the quiz";
        EXPECT_EQ(stored(), at(1, 3, Phase::Quiz, 1));
        EXPECT_EQ(english(study), (std::vector<std::string>{"one", "two"}));
        ASSERT_EQ(cycle.quizCorrect(), Step::AskQuestion);
        ASSERT_EQ(cycle.quizCorrect(), Step::Dictate);
        // The word in dictation is written to the words file without being counted.
        writtenButNotCounted(words, *cycle.currentWord());
    }
    {
        StudyCycle cycle("小明", m_clock, m_notifier);
        // The extra entry is counted, so dictation resumes at counter 2 with "two", and finishing
        // leaves one entry per word.
        EXPECT_EQ(cycle.start(), Step::Dictate);
        EXPECT_EQ(stored(), at(1, 3, Phase::Dictation, 2));
        EXPECT_EQ(cycle.currentWord()->en, "two");
        EXPECT_EQ(cycle.dictationCorrect(), Step::CycleFinished);
        EXPECT_EQ(english(words), (std::vector<std::string>{"one", "two"}));
    }
    // The study file was removed at the end of the cycle, and the program killed before the
    // progress said so.
    writeSetting("小明", "study", "3.2");
    StudyCycle cycle("小明", m_clock, m_notifier);
    EXPECT_EQ(cycle.start(), Step::OpenReview);
    // The cycle completes the move to Review without any message.
    EXPECT_EQ(stored(), at(1, 3, Phase::Review, 1));
    EXPECT_TRUE(m_notifier.messages().empty());
}

// Learning moves the word position ("grade") and the day's count ("study") together. Killed while
// saving, the program must leave both old or both new: an old count with a new position gives the
// day one word too many.
TEST_F(Cycle, KilledWhileSavingProgressLeavesGradeAndStudyTogether) {
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps saving with position equal to counter, so any mixed state left on
            // disk breaks that equality.
            ListProgress progress = stored();
            for (int n = 1;; ++n) {
                progress.position = n;
                progress.counter = n;
                if (!saveListProgress("小明", progress)) ::_exit(3);
            }
        }
        // The kill moment varies per round: 15 ms plus 7 ms per round.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
        const ListProgress progress = stored();
        EXPECT_EQ(progress.position, progress.counter) << "round " << round;
        EXPECT_EQ(progress.className, "L");
    }
}

TEST_F(Cycle, AnUnreadableUnitNeverMovesTheProgress) {
    // The learner stands at position 3 of unit 1 while the unit file is cut short.
    writeSetting("小明", "grade", "1.3");
    auto unit = unitFilePath("L", 1);
    test::writeBytes(unit, "<L><word1><en>one</en>");
    for (int open = 0; open < 2; ++open) {
        StudyCycle cycle("小明", m_clock, m_notifier);
        // Each open reports the unit and leaves the progress as it was.
        EXPECT_EQ(cycle.start(), Step::UnitUnreadable) << "open " << open;
        EXPECT_EQ(stored(), at(1, 3, Phase::Learn, 1));
        EXPECT_EQ(cycle.currentWord(), nullptr);
    }
    ASSERT_EQ(m_notifier.messages().size(), 2u);
    EXPECT_EQ(m_notifier.messages()[0].icon, Icon::Error);
    // The second message names the set-aside copy, whose suffix is made from the clock's time, and
    // the copy keeps the original bytes.
    EXPECT_NE(m_notifier.messages()[1].text.find("unit1.xml.unreadable-20261211-093000"),
              std::string::npos);
    EXPECT_EQ(test::readBytes(unit.parent_path() / "unit1.xml.unreadable-20261211-093000"),
              "<L><word1><en>one</en>");

    // Downloaded again, the unit is learned from where the learner stood.
    writeUnitFile("L", 1, {{"one", "一", "", ""}, {"two", "二", "", ""}, {"three", "三", "", ""}},
                  UnitKind::BuiltIn);
    StudyCycle cycle("小明", m_clock, m_notifier);
    EXPECT_EQ(cycle.start(), Step::ShowWord);
    // With the unit restored, learning resumes at position 3, "three".
    EXPECT_EQ(cycle.currentWord()->en, "three");
}

TEST_F(Cycle, UnitsOfOlderListsWhoseRootIsTheListNameRead) {
    for (const char* root : {"my list", "A&B", "新概念 英语"}) {
        // The root elements differ from the folder name L and contain a blank, an ampersand or
        // Chinese characters, and the word text is in CDATA.
        std::string body = std::string("<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<") + root +
                           ">\r\n\t<word1>\r\n\t\t<en "
                           "num=\"1\"><![CDATA[one]]></en>\r\n\t\t<ch><![CDATA[一]]></ch>"
                           "\r\n\t</word1>\r\n</" +
                           root + ">";
        test::writeGb(unitFilePath("L", 1), body);
        StudyCycle cycle("小明", m_clock, m_notifier);
        ASSERT_EQ(cycle.start(), Step::ShowWord) << root;
        EXPECT_EQ(cycle.currentWord()->ch, "一");
    }
    // None of these roots produces a message.
    EXPECT_TRUE(m_notifier.messages().empty());
}

}  // namespace
}  // namespace wf
