// The review test window "Wordfern测试": the question, the answer box, Next and 完成, and the
// listening playlist on the window's media player. The test is loaded on a worker; the window
// answers nothing until the first question is on screen.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/qt/guithreaddialogs.h"
#include "platform/qt/windowworker.h"
#include "study/answerrecorder.h"
#include "study/reviewtest.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace wf {

class ListeningPlaylistTimer;
class SoundSequence;
class MediaPlayerControl;

class ReviewWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReviewWindow(Dialogs& dialogs, unsigned seed = std::random_device{}(),
                          QWidget* parent = nullptr);
    ~ReviewWindow() override;

    // Starts loading the default user's test.
    void start();
    // The day the answers are logged and the words due are chosen by (the system's unless set);
    // it outlives the window. Set before start().
    void setClock(const Clock& clock) { m_clock = &clock; }
    // A test over these words only (the mistakes book's); set before start().
    void restrictTo(std::vector<std::string> words) { m_only = std::move(words); }

    bool loaded() const { return m_loaded; }
    // Only once loaded().
    const ReviewTest& test() const { return *m_test; }
    const ListeningPlaylistTimer& playlist() const { return *m_playlist; }

    // 按钮_Next, 按钮_finish and F5 in the answer box.
    void next();
    void finish();
    void playAgain();

  signals:
    // Exactly one of these when the window closes: the score page's text; the test never got
    // past its first word (the study window comes back); or neither.
    void finished(const QString& score);
    void closedEarly();
    void closedToHome();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void onLoaded(ReviewTest::Load result);
    void showQuestion();
    void answerListening(const QString& letter);

    Dialogs& m_dialogs;
    std::mt19937 m_random;
    // Messages of the loading worker are shown by the window thread while the worker waits;
    // closing the window ends the wait.
    std::stop_source m_stop;
    GuiThreadDialogs m_threadDialogs;
    SystemClock m_systemClock;
    const Clock* m_clock = &m_systemClock;
    std::unique_ptr<AnswerRecorder> m_recorder;  // before the test, which logs through it
    std::unique_ptr<ReviewTest> m_test;
    SoundSequence* m_sounds = nullptr;
    std::optional<std::vector<std::string>> m_only;
    bool m_loaded = false;
    bool m_finished = false;
    bool m_closed = false;

    QLabel* m_question = nullptr;
    QGroupBox* m_frame = nullptr;
    QTextEdit* m_box = nullptr;
    QPushButton* m_next = nullptr;
    QWidget* m_choices = nullptr;
    QLabel* m_choiceHint = nullptr;
    QLabel* m_shownAnswer = nullptr;  // the right answer after a wrong one, until the next answer
    QPushButton* m_finish = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_total = nullptr;
    QListWidget* m_poolList = nullptr;
    MediaPlayerControl* m_player = nullptr;
    ListeningPlaylistTimer* m_playlist = nullptr;
    // Last: joined first, while the test it loads is still there.
    WindowWorker m_loader;
};

}  // namespace wf
