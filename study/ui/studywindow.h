// The study window: the day's new words (Learn) with their sound, examples, sentence exercise
// and analysis, and the frame the quiz and the dictation will show in. Every change of progress
// goes through the study cycle; the sound, speech and examples come from the workers.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "platform/audio/playlistplayer.h"
#include "platform/qt/windowworker.h"
#include "study/answerrecorder.h"
#include "study/examples.h"
#include "study/learnsteps.h"
#include "study/pronunciation.h"
#include "study/quizdictation.h"
#include "study/studycycle.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolBar;

namespace wf {

class LearnCardDelegate;
class SoundSequence;

class Dialogs;
struct LearnServices;

class StudyWindow : public QMainWindow {
    Q_OBJECT
  public:
    StudyWindow(LearnServices& services, Dialogs& dialogs, QWidget* parent = nullptr);
    ~StudyWindow() override;

    // Loads the default user's progress and enters its stage; a list due for review hands over
    // to the review test at once, unless the review test has just come back without being held
    // (reviewJustTried): then the list moves on to Learn, so that the two never take turns.
    void start(bool reviewJustTried = false);

    // The review test: true when it opened (this window then closes).
    void setReviewOpener(std::function<bool()> open) { m_openReview = std::move(open); }
    // The score page with the end-of-cycle text: true when it opened (this window then closes).
    void setScorePageOpener(std::function<bool(const std::string&)> open) {
        m_openScorePage = std::move(open);
    }
    void setVoiceWindowOpener(std::function<void()> open) { m_openVoiceWindow = std::move(open); }

    const StudyCycle& cycle() const { return m_cycle; }
    const PlaylistPlayer& speller() const { return m_speller; }
    // Wrong quiz answers to the question on screen; in the dictation, the letters revealed.
    int retryCount() const { return m_retryCount; }
    const QuizQuestion& question() const { return m_question; }
    bool thinking() const;
    // Tests: waits until the workers started so far have ended.
    void waitForWorkers();
    // How long a wrong quiz answer's marked options stay before the question comes again.
    void setAnswerPause(std::chrono::milliseconds pause) { m_answerPause = pause; }
    bool showingQuizAnswer() const { return m_screen == Screen::QuizAnswerShown; }

    // The actions of the keys, menus and toolbar.
    void next();
    void skip();
    void fetchExamples();
    void readSelectedRow();
    void playAccent(Accent accent);
    void speakWord();
    void speakMeaning();
    void spellWord();
    void recordedPronunciation();
    void toggleExamples(bool on);
    void openReviewTest();
    void openScheduleDialog();
    // The dictation's answer (Enter in the box).
    void checkDictation(const QString& typed);

  signals:
    // The window closed without handing over to another window of the study flow.
    void closedToHome();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // QuizAnswerShown: a wrong tick's right answer is marked before the question comes again.
    enum class Screen { None, Learn, Question, QuizAnswerShown, Dictation, Stopped };
    // The word a worker was started for, to find it again when its result comes back.
    struct WordRef {
        int unit = 0;
        int index = 0;
        std::string en;
    };

    void buildControls();
    void buildMenus();
    void buildToolbar();
    void enter(StudyCycle::Step step);
    void showNewWord();
    void showQuestion();
    void checkQuizAnswer(QListWidgetItem* item);
    void answerQuestion(const std::string& chosen);
    // The right option ticked (when tickAnswer) and coloured, the chosen wrong one struck out.
    void markQuizOptions(const std::string& chosen, bool tickAnswer);
    void endAnswerPause();
    void startThinkTime();
    void thinkTick();
    void stopThinkTime();
    void showDictationWord();
    void stopAtEnd();
    // The review log of the learner's list, opened on the first answer; nothing for a list whose
    // name cannot be a folder.
    AnswerRecorder* recorder();
    // The cycle's end for the score page: the message, then the words missed on the way.
    std::string scorePageText();
    bool showing(LearnScreen screen) const;
    // An answer's cue: it ends the sounds of the question before, and what follows waits for it.
    void playAfterAnswer(std::string_view cue);
    void showAnswer(const QString& html);
    void hideAnswer();
    void showRightQuizAnswer();
    void showStageProgress();
    void startSentenceExercise();
    void analyseSentence();
    void startPronunciation();
    void startExamples();
    // The prompt in the label; frame, where the answer goes, captioned with its area's name.
    void setPrompt(const QString& prompt, QGroupBox* frame, const char* area);
    void collectWord();
    void markWord();
    bool inLearn() const;
    std::optional<WordRef> wordInView() const;
    bool stillThere(const WordRef& ref) const;
    std::filesystem::path dataFolder() const;

    LearnServices& m_services;
    Dialogs& m_dialogs;
    StudyCycle m_cycle;
    bool m_started = false;
    bool m_handedOver = false;
    bool m_refused = false;
    Screen m_screen = Screen::None;
    LearnSteps m_learnSteps;
    std::unique_ptr<AnswerRecorder> m_recorder;
    // A wrong tick on the word asked: its right answer rates Again.
    bool m_quizMissed = false;
    QLabel* m_shownAnswer = nullptr;
    QLabel* m_stageProgress = nullptr;  // "测验 2/5": where the learner stands in the stage
    bool m_readItemToggle = false;
    bool m_examplesOn = true;
    // Shared by the quiz and the dictation, as the learner's tries at the word on screen.
    int m_retryCount = 0;
    QuizQuestion m_question;
    std::optional<WordList> m_mixedLibrary;  // read at the first question
    std::mt19937 m_random{std::random_device{}()};
    ThinkTime m_thinkTime;
    bool m_thinkMusic = false;
    bool m_fillingOptions = false;
    unsigned m_questionNumber = 0;
    std::chrono::milliseconds m_answerPause{1500};
    QTimer* m_answerPauseTimer = nullptr;
    SoundSequence* m_sounds = nullptr;
    // When the new word's cue has played out: its recording or voice waits until then.
    std::chrono::steady_clock::time_point m_newWordCueEnds{};
    std::function<bool()> m_openReview;
    std::function<bool(const std::string&)> m_openScorePage;
    bool m_reviewJustTried = false;
    std::function<void()> m_openVoiceWindow;

    QLabel* m_prompt = nullptr;
    QGroupBox* m_listFrame = nullptr;
    QGroupBox* m_boxFrame = nullptr;
    QListWidget* m_list = nullptr;
    LearnCardDelegate* m_card = nullptr;
    QTextEdit* m_box = nullptr;
    QPushButton* m_collect = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_mark = nullptr;
    QPushButton* m_next = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_examplesAction = nullptr;
    QTimer* m_thinkTimer = nullptr;

    PlaylistPlayer m_speller;
    // Declared last: destroyed (and joined) first, while everything they report to still exists.
    // The example and pronunciation workers run their jobs themselves; their results come back
    // through the two WindowWorkers' deliverers.
    WindowWorker m_grammarWorker;
    WindowWorker m_exampleResults;
    WindowWorker m_pronunciationResults;
    ExampleWorker m_exampleWorker;
    PronunciationWorker m_pronunciationWorker;
};

}  // namespace wf
