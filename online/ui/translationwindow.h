// The translation window "Wordfern_翻译": an edit box whose text one of the lookup engines
// replaces by its answer, in the chosen direction, and the clipboard translation that translates
// whatever the user copies and puts the answer back on the clipboard. Engines run on a worker,
// so the window never waits for a service; the answer comes back by a queued call.
#pragma once

#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "online/translationengine.h"
#include "platform/qt/guithreadnotifier.h"
#include "platform/qt/windowworker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace wf {

class Dialogs;

class TranslationWindow : public QWidget {
    Q_OBJECT

  public:
    using CuePlayer = std::function<void(std::span<const unsigned char>)>;

    // engines: the entries of the engine list, in order (makeTranslationEngines()).
    TranslationWindow(Dialogs& dialogs, std::vector<std::unique_ptr<TranslationEngine>> engines,
                      QWidget* parent = nullptr);
    ~TranslationWindow() override;

    // The translate button's action; also run by the clipboard translation.
    void TranslateNow();
    bool lookupRunning() const { return m_running; }
    bool watchingClipboard() const { return m_watching; }
    // What the last lookups left for the function keys: the Kekenet recordings and the step F7/F8
    // reached, and the iciba recordings of the last English word.
    struct LookupSounds {
        std::vector<std::string> pronunciations;
        int position = 0;
        WordRecordings recordings;
    };
    const LookupSounds& lookupSounds() const { return m_sounds; }
    // Where the start and end cues go (the program's sound channel unless a test says otherwise).
    void setCuePlayer(CuePlayer player) { m_playCue = std::move(player); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Request {
        std::string text;
        int engine = -1;
        Direction direction = Direction::Automatic;
        bool fromClipboard = false;
    };
    struct Answer {
        std::string text;  // what is shown: the engine's answer, or the offline dictionary's
        LookupResult result;
        bool abandoned = false;
        std::string engineName;
        std::string answeredBy;  // the engine whose answer is shown, when it is another one
    };

    void buildControls();
    void start(Request request);
    void finish(Request request, Answer answer);
    void stopLookup();
    void showBusy(bool busy);
    void setStatus(const QString& text);
    void switchClipboardWatch(bool on);
    void joinClipboard();
    void leaveClipboard();
    void clipboardChanged();
    void playCue(std::span<const unsigned char> cue);
    void playRecording(std::string address, std::string alias);
    void closeRecording(std::string alias);
    void stepPronunciation(int key);

    Dialogs& m_dialogs;
    GuiThreadNotifier m_notifier;
    std::vector<std::unique_ptr<TranslationEngine>> m_engines;
    std::unique_ptr<TranslationEngine> m_fallback;  // the offline dictionary
    LookupSounds m_sounds;
    CuePlayer m_playCue;

    QTextEdit* m_edit = nullptr;
    QComboBox* m_engineList = nullptr;
    QComboBox* m_directionList = nullptr;
    QPushButton* m_translateButton = nullptr;
    QCheckBox* m_clipboardOption = nullptr;
    QLabel* m_status = nullptr;

    bool m_running = false;
    std::optional<Request> m_pending;  // the latest request that waits for the running one
    bool m_watching = false;           // the clipboard option is on
    bool m_joined = false;             // connected to the clipboard's change signal
    std::string m_lastWritten;         // what the window itself put on the clipboard

    // Recordings open and play on a thread of their own: opening a web address may take seconds.
    std::mutex m_audioMutex;
    std::condition_variable_any m_audioWake;
    std::deque<std::function<void()>> m_audioJobs;
    std::jthread m_audioWorker;
    WindowWorker m_worker;  // last: stopped and joined before anything it uses goes
};

}  // namespace wf
