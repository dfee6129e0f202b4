// The study cycle of one word list: Review -> Learn -> Quiz -> Dictation -> Review. The windows
// call one method per learner action and show what it returns; every change of progress is
// saved to sc.ini at once.
#pragma once

#include <filesystem>
#include <string>

#include "home/settings.h"
#include "study/progress.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "vocab/wordfile.h"

namespace wf {

// school/<className>/unit/<section>-study.xml and -words.xml
std::filesystem::path studyFilePath(std::string_view className, std::string_view section);
std::filesystem::path wordsFilePath(std::string_view className, std::string_view section);

class StudyCycle {
  public:
    // What the window shows next.
    enum class Step {
        OpenReview,      // the review test takes over
        ShowWord,        // Learn: word `position` of words()
        AskQuestion,     // Quiz: question `counter`
        Dictate,         // Dictation: word `counter`
        EndOfList,       // Learn found no further unit; Skip and Next stay disabled
        UnitUnreadable,  // Learn's unit cannot be read; progress stays, Skip and Next stay disabled
        CycleFinished,   // the score page with finishMessage()
        ListRefused,     // the list cannot be studied (unsafe names); the user was told
        WrongPhase,      // the action belongs to another stage; nothing changed
    };

    StudyCycle(std::string section, const Clock& clock, Notifier& notifier);

    // Loads the progress from sc.ini and the words the current stage works on.
    Step start();
    // Review is over (or could not be held): the list moves on to Learn. In Learn already (the
    // day's review under the memory curve), learning goes on where it stood.
    Step leaveReview();
    // Learn: the word in view goes to the study file, then the cycle advances. When it cannot be
    // written the user is told and the word stays in view (ShowWord), not counted.
    Step recordWord();
    // Learn: the next word without recording this one (skip), or after recording.
    Step advance();
    // Quiz: the current question was answered correctly.
    Step quizCorrect();
    // Dictation: the current word was written correctly, or given up (then its count goes up by
    // one). Either way it goes to the words file; a word that cannot reach it stays the current
    // word (Dictate), and the user is told.
    Step dictationCorrect();
    Step dictationGiveUp();

    // "+1": one more review for word index (1-based) of words(); returns the new count.
    int markWord(int index);
    // What the workers found for word index (1-based) of words(): its local recording and its
    // example block. They travel with the word into the study file; false for no such word.
    bool setWordRecording(int index, std::string mp3);
    bool setWordSentence(int index, std::string sentence);

    const ListProgress& progress() const { return m_progress; }
    Phase phase() const { return m_progress.phase; }
    const WordList& words() const { return m_words; }
    const std::string& section() const { return m_section; }
    // The word the current stage is at, or nullptr.
    const WordEntry* currentWord() const;
    std::string finishMessage() const;
    // Where the learner stands in the stage: "新词 3/20", "测验 2/5", "听写 1/5"; empty in Review.
    std::string stageProgress() const;
    bool save();

  private:
    Step enterLearn();
    // Learn as it stood, counting a word whose recording was already made.
    Step resumeLearn();
    // Under the memory curve: a test's worth of words is due today and none was reviewed today.
    bool reviewDueByCalendar();
    bool m_calendarReview = false;  // start() offered the day's review from Learn
    Step unitUnreadable(const std::string& keptAs);
    Step enterStudyFileStage(Phase phase);
    Step finishCycle();
    Step countWordAlreadyRecorded();
    Step countWordAlreadyWritten();
    int effectiveDailyWords() const {
        return m_progress.dailyWords < 1 ? 1 : m_progress.dailyWords;
    }

    std::string m_section;
    const Clock& m_clock;
    Notifier& m_notifier;
    ListProgress m_progress;
    WordList m_words;
};

}  // namespace wf
