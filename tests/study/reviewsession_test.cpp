/*
 * Drives ReviewSession against words files written into a temporary home, checking which words a
 * session asks, how answers change their counts and when anything reaches disk. Each test writes
 * entries with appendWordEntry or as raw GB18030 bytes, opens a session for learner "u" of list
 * "L" and reads the file back with readWordFile. open() picks the words and answeredCorrectly()
 * changes only the session's copy. finish() writes the counts and moves the stage on, so any
 * assertion made before finish() still sees the old file.
 */
#include "study/reviewsession.h"

#include <gtest/gtest.h>

#include "platform/codec.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "study/studycycle.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

class Review : public test::TempHome {
  protected:
    // Every test starts with list "L" in the Review stage, so open() applies the due-word rule
    // unless a test changes the setting.
    void SetUp() override {
        TempHome::SetUp();
        writeSetting("u", "class", "L");
        writeSetting("u", "study", "0.1");
    }
    // Each entry is stamped one second after the previous one, so entries written in one call
    // never share a time; the word for counts[i] is named "wi".
    void writeWords(std::vector<const char*> counts) {
        RecordingNotifier quiet;
        int second = 0;
        for (const char* num : counts) {
            WordEntry w;
            w.en = "w" + std::to_string(second);
            w.ch = "词";
            w.num = num;
            appendWordEntry(wordsFilePath("L", "u"), "L", w, {2026, 1, 1, 8, 0, ++second}, quiet);
        }
    }
    RecordingNotifier m_notifier;
};

TEST_F(Review, OnlyDueWordsCountInTheReviewStage) {
    // The due words are those with counts 1, 1, 2 and 1; "0", "-1" and the empty count are not
    // due. Four due words are too few to open in Review, so the session refuses, tells the
    // learner, moves the stage to Learn and leaves the file's bytes as they were.
    writeWords({"1", "1", "0", "2", "-1", "1", ""});  // four are due
    auto before = test::readBytes(wordsFilePath("L", "u"));
    ReviewSession review("u", m_notifier);
    EXPECT_FALSE(review.open());
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].text, kNoReviewMessage);
    EXPECT_EQ(loadListProgress("u").phase, Phase::Learn);
    EXPECT_EQ(test::readBytes(wordsFilePath("L", "u")), before) << "the words file is left alone";

    // Opened from the menu in another stage, every word is asked.
    ReviewSession fromMenu("u", m_notifier);
    // After the refusal the stage is Learn, so this second session asks all seven words whatever
    // their counts.
    ASSERT_TRUE(fromMenu.open());
    EXPECT_EQ(fromMenu.words().size(), 7u);
    EXPECT_FALSE(fromMenu.openedInReview());
}

// Under the memory model the review log decides: a word answered wrong yesterday is due today,
// one answered well is not, whatever their counts; words the log has never seen are due by
// their counts, after the others.
TEST_F(Review, TheMemoryModelChoosesByTheLogWhenTheLearnerAskedForIt) {
    // The counts by index are w0 0, w1 5, w2 to w5 1, and w6 0, so the classic rule sees five due
    // words, w1 to w5.
    writeWords({"0", "5", "1", "1", "1", "1", "0"});  // w0 .. w6
    ManualClock clock(LocalTime{2026, 3, 10, 9, 0, 0});
    {
        // The log answers are stamped one day before the session's clock, so w0 with rating 1 is
        // due today and w1 with rating 3 is not.
        ManualClock yesterday(LocalTime{2026, 3, 9, 9, 0, 0});
        ReviewLog log(reviewLogPath("L", "u"), yesterday, m_notifier);
        const std::int64_t at = utcSecondsOf(yesterday.now());
        ASSERT_TRUE(log.append({at, "w0", 1, AnswerKind::Learn, 1000}));  // forgotten: due
        ASSERT_TRUE(log.append({at, "w1", 3, AnswerKind::Learn, 1000}));  // remembered: not yet
    }
    ReviewSession classic("u", m_notifier);
    classic.setClock(clock);
    ASSERT_TRUE(classic.open());
    EXPECT_EQ(classic.words().size(), 5u) << "classic: the counts";
    // Writes back the Review-stage value from SetUp, so the memory-model session starts from the
    // same stage as the classic one.
    writeSetting("u", "study", "0.1");

    ASSERT_TRUE(setScheduleMode("u", ScheduleMode::Fsrs));
    ReviewSession memory("u", m_notifier);
    memory.setClock(clock);
    ASSERT_TRUE(memory.open());
    std::vector<std::string> asked;
    for (const WordEntry& w : memory.words()) asked.push_back(w.en);
    // w0 leads because the log makes it due, and w1 drops out despite count 5. w2 to w5 follow by
    // their counts, while w6, with count 0 and no log entry, stays out.
    EXPECT_EQ(asked, (std::vector<std::string>{"w0", "w2", "w3", "w4", "w5"}));
}

TEST_F(Review, CorrectAnswersLowerCountsWhichReachTheFileAtTheEnd) {
    writeWords({"1", "2", "1", "1", "3"});
    ReviewSession review("u", m_notifier);
    ASSERT_TRUE(review.open());
    EXPECT_TRUE(review.openedInReview());
    // answeredCorrectly lowers the count at that index by one and returns the new value: index 0
    // goes 1 to 0, then to -1, and index 4 goes 3 to 2. Index 99 lies outside the list and returns
    // 0.
    EXPECT_EQ(review.answeredCorrectly(0), 0);
    EXPECT_EQ(review.answeredCorrectly(0), -1) << "no lower bound";
    EXPECT_EQ(review.answeredCorrectly(4), 2);
    EXPECT_EQ(review.answeredCorrectly(99), 0);
    EXPECT_EQ(readWordFile(wordsFilePath("L", "u")).words[0].num, "1")
        << "nothing saved before the end";
    // finish() writes the changed counts and moves the stage to Learn; a count of -1 is no longer
    // due.
    ASSERT_TRUE(review.finish());
    WordList after = readWordFile(wordsFilePath("L", "u")).words;
    EXPECT_EQ(after[0].num, "-1");
    EXPECT_EQ(after[1].num, "2");
    EXPECT_EQ(after[4].num, "2");
    EXPECT_EQ(loadListProgress("u").phase, Phase::Learn);
    EXPECT_FALSE(isDue(after[0]));
}

TEST_F(Review, AnAnswerChangesTheWordAskedEvenWhenEntryNamesRepeat) {
    // Written elsewhere within one second: five entries share one name.
    std::string entries;
    // Every entry uses the same element name with no seconds, so the answer to index 3 must change
    // only the fourth entry even though all five names match.
    for (int i = 0; i < 5; ++i) {
        entries += "\r\n\t<Words2026年1月1日8时>\r\n\t\t<ch>词</ch>\r\n\t\t<en num=\"1\">w" +
                   std::to_string(i) + "</en>\r\n\t</Words2026年1月1日8时>";
    }
    test::writeBytes(wordsFilePath("L", "u"),
                     encodeGb18030("<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<L>" + entries +
                                   "\r\n</L>"));
    ReviewSession review("u", m_notifier);
    ASSERT_TRUE(review.open());
    ASSERT_EQ(review.words()[3].en, "w3");
    review.answeredCorrectly(3);
    ASSERT_TRUE(review.finish());
    WordList after = readWordFile(wordsFilePath("L", "u")).words;
    ASSERT_EQ(after.size(), 5u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].num, i == 3 ? "0" : "1") << after[i].en;
    }
}

TEST_F(Review, NamesDifferingOnlyInLetterCaseFindTheSameFiles) {
    // defaultUser() returns "U" from the settings. The session must still use L/u-words.xml, write
    // its count there and create no folder for "l".
    writeWords({"1", "1", "1", "1", "1"});
    // sc.ini names the user "U" and the list "l"; the settings find [u], the files are
    // L/u-words.xml.
    writeSetting("settings", "default", "U");
    writeSetting("U", "class", "l");
    ReviewSession review(defaultUser(), m_notifier);
    ASSERT_TRUE(review.open()) << "the words file of the same list and user";
    EXPECT_EQ(review.words().size(), 5u);
    review.answeredCorrectly(0);
    ASSERT_TRUE(review.finish());
    EXPECT_EQ(readWordFile(wordsFilePath("L", "u")).words[0].num, "0");
    EXPECT_FALSE(std::filesystem::exists(home() / "school" / "l")) << "no second folder";
}

TEST_F(Review, AnUnreadableWordsFileMeansTooFewWords) {
    // The document is cut short, so open() fails, the bytes stay as written, and finish() with
    // nothing opened returns false.
    test::writeBytes(wordsFilePath("L", "u"), "<L><Words1>");
    ReviewSession review("u", m_notifier);
    EXPECT_FALSE(review.open());
    EXPECT_EQ(test::readBytes(wordsFilePath("L", "u")), "<L><Words1>");
    EXPECT_FALSE(review.finish());
}

}  // namespace
}  // namespace wf
