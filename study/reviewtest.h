// The review test: each word is asked by ear first (four recordings labelled A to D, the learner
// picks the one that says the word whose meaning is shown), then in writing. Correct answers
// lower the word's review count in the open words file, which is saved when the test finishes.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "study/reviewsession.h"

namespace wf {

class AnswerRecorder;

inline constexpr std::string_view kTooFewRecordingsMessage = "未能达到测试的条件！";
// A listening question needs the word's own recording and room for three others.
inline constexpr std::size_t kMinimumRecordings = 5;
inline constexpr int kListeningSlots = 4;

// Full paths of every file named *.mp3 (in any letter case) under folder and its subfolders.
std::vector<std::string> findRecordings(const std::filesystem::path& folder);

// The word's mp3 names a file that is there: only then can it be asked by ear.
bool hasRecording(const WordEntry& word);

// The slot a typed listening answer names: its first character in upper case, as that
// character's code minus 64 in decimal ("b" gives "2", "2" gives "-14").
std::string listeningChoice(std::string_view typed);

// The score page's text. Words is the number of words asked, asked the number of questions
// answered; the rate is over the questions answered, rounded to two decimals.
std::string scoreText(int words, int asked, int listeningErrors, int writingErrors);

// The words missed, with their meanings, for a score page: a block that follows the score, or
// nothing when none was missed.
std::string missedWordsText(const std::vector<const WordEntry*>& missed);

enum class QuestionType { None = 0, Listening = 1, Writing = 2 };

struct ReviewQuestion {
    QuestionType type = QuestionType::None;
    std::string prompt;                 // shown as the question and as its frame's caption
    std::string expected;               // the answer it accepts
    std::vector<std::string> playlist;  // plays with the question and again on request
};

class ReviewTest {
  public:
    enum class Load { Ready, TooFewRecordings, TooFewWords };
    enum class Answer { Ignored, Correct, Wrong };

    // random is drawn from for every question; the caller seeds it once.
    ReviewTest(std::string section, Notifier& notifier, std::mt19937& random);

    // Each word's answer (listening and writing together) is logged through recorder, which
    // outlives the test; without one nothing is logged. Set it before load().
    void setAnswerRecorder(AnswerRecorder* recorder) { m_recorder = recorder; }
    // The clock that says which words the memory model has due today. Set before load().
    void setClock(const Clock& clock) { m_session.setClock(clock); }
    // Asks only these words (see ReviewSession::restrictTo). Set before load().
    void restrictTo(std::vector<std::string> words) { m_session.restrictTo(std::move(words)); }

    // Finds the recordings under school/, chooses the words and asks the first question. With
    // too few recordings or words the user was told (and a list in Review with too few due
    // words has moved on to Learn).
    Load load();

    // The answer box's text for the question on screen. An empty listening answer is ignored.
    // After a writing answer the next word is asked; allAsked() tells when there is none.
    Answer answer(std::string_view typed);
    bool allAsked() const { return m_questionIndex > static_cast<int>(m_session.words().size()); }

    // Saves the words file, moves a list in Review on to Learn and gives the score text. When
    // the words file cannot be written the user is told, nothing moves on and nothing comes back.
    std::optional<std::string> finish();

    // 1-based index of the word asked; 0 before the first question.
    int questionIndex() const { return m_questionIndex; }
    std::size_t wordCount() const { return m_session.words().size(); }
    const ReviewQuestion& question() const { return m_question; }
    const WordEntry* currentWord() const;
    const std::vector<std::string>& pool() const { return m_pool; }
    int listeningErrors() const { return m_listeningErrors; }
    int writingErrors() const { return m_writingErrors; }
    // The words answered wrong in either stage, in the order asked.
    const std::vector<const WordEntry*>& missed() const { return m_missed; }
    std::string positionText() const;
    std::string totalText() const;

  private:
    void nextQuestion();
    void writingQuestion(bool fromMeaning);
    Answer check(std::string_view answer);

    ReviewSession m_session;
    Notifier& m_notifier;
    std::mt19937& m_random;
    std::vector<std::string> m_pool;
    ReviewQuestion m_question;
    int m_questionIndex = 0;
    int m_listeningErrors = 0;
    int m_writingErrors = 0;
    int m_questionsAnswered = 0;
    int m_wordsAnswered = 0;
    int m_lastAnsweredIndex = 0;
    AnswerRecorder* m_recorder = nullptr;
    std::vector<const WordEntry*> m_missed;
    std::optional<bool> m_listeningRight;  // the current word's, when it was asked by ear
};

}  // namespace wf
