// The one place through which windows open each other: the main window, and from it the
// registration, study, review, translation, favourites, voice and word-chain windows.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "game/wordchain.h"
#include "platform/clock.h"

namespace wf {

class Dialogs;
class MainWindow;
class StudyWindow;
class ReviewWindow;
class VoiceWindow;
class FavouritesWindow;
struct LearnServices;

// What the main window's daily sentence and article lists depend on beyond the program folder:
// the day, the draw of a kept sentence offline, and the connectivity checks. Tests fix them.
struct DailyContentServices {
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // Seeds the draw of the kept sentence shown offline; empty: the tick count.
    std::function<unsigned()> seed;
    // The connectivity checks, ended by a stop request; empty: the program's own.
    std::function<bool(std::stop_token)> isConnected;
    std::function<bool(std::stop_token)> checkOnline;
};

enum class AppWindow {
    Registration,
    Study,
    Review,
    Translation,
    Favourites,
    Voice,
    WordChain,
    Statistics,
    Mistakes
};

class WindowLauncher {
  public:
    explicit WindowLauncher(Dialogs& dialogs);
    virtual ~WindowLauncher();

    // Loads a new main window, modeless and without an owner, and shows it.
    MainWindow* loadMainWindow();
    MainWindow* mainWindow() const { return m_mainWindow; }

    // Opens the window modeless; true when it opened. A window that hands over (registration,
    // study) is trusted to be open before the main window goes.
    virtual bool open(AppWindow window);

    Dialogs& dialogs() { return m_dialogs; }
    // The open translation window, if any.
    QWidget* translationWindow() const { return m_translationWindow; }

    // The speech library, voice profiles, lookups and network the study and voice windows
    // share; the program's own unless others were set (tests).
    LearnServices& learnServices();
    void setLearnServices(std::unique_ptr<LearnServices> services);

    DailyContentServices& dailyContent() { return m_dailyContent; }
    void setDailyContent(DailyContentServices services) { m_dailyContent = std::move(services); }

    // The score page with its text, modeless; the home screen comes back when it closes.
    bool openScorePage(const std::string& text);

    // Workers that go on after their window closed; asked to stop and joined when the launcher
    // goes, at the end of the program.
    void keepWorker(std::jthread worker);
    // The end of the program: every kept worker is asked to stop and waited for, at most for
    // `longest`. False when one did not end in time: it is left running, told to stop, so that
    // it writes nothing more, and the program must end without waiting for it.
    bool stopWorkers(std::chrono::milliseconds longest);
    // The main and registration windows, which hand their unfinished work over to keepWorker.
    void closeWindowsThatHandOverWork();

  private:
    // reviewJustTried: the review test closed before its second word, and the study window
    // must not hand over to it again at once.
    bool openStudy(bool reviewJustTried = false);
    // A review test of the list's stage; with `only`, over those words now (the mistakes book).
    bool openReview(std::optional<std::vector<std::string>> only = std::nullopt);
    bool openVoice();
    bool openFavourites();
    bool openStatistics();
    bool openMistakes();

    Dialogs& m_dialogs;
    QPointer<MainWindow> m_mainWindow;
    std::unique_ptr<LearnServices> m_learnServices;
    QPointer<StudyWindow> m_studyWindow;
    QPointer<ReviewWindow> m_reviewWindow;
    QPointer<VoiceWindow> m_voiceWindow;
    QPointer<FavouritesWindow> m_favouritesWindow;
    QPointer<QWidget> m_statisticsWindow;
    QPointer<QWidget> m_mistakesWindow;
    QPointer<QWidget> m_translationWindow;
    QPointer<QWidget> m_wordChainWindow;
    // The used words of the word-chain game last as long as the program.
    WordChainMemory m_wordChainMemory;
    DailyContentServices m_dailyContent;
    std::vector<std::jthread> m_workers;
};

}  // namespace wf
