#include "app/ui/windowlauncher.h"

#include <QApplication>

#include <condition_variable>
#include <mutex>

#include "app/ui/mainwindow.h"
#include "app/ui/shell.h"
#include "game/ui/wordchainwindow.h"
#include "home/settings.h"
#include "downloads/downloadengine.h"
#include "online/ui/translationwindow.h"
#include "online/webpageaccess.h"
#include "platform/dialogs.h"
#include "platform/qt/icons.h"
#include "platform/qt/windowsettings.h"
#include "study/ui/favouriteswindow.h"
#include "study/ui/learnservices.h"
#include "study/ui/reviewwindow.h"
#include "study/ui/mistakeswindow.h"
#include "study/ui/scorepage.h"
#include "study/ui/statisticswindow.h"
#include "study/ui/studywindow.h"
#include "study/ui/voicewindow.h"
#include "vocab/ui/registrationwindow.h"

namespace wf {
namespace {

// Every window opens where the learner left it, and every control of it names its key.
void prepareWindow(QWidget* window, const char* name, const QWidget* over = nullptr) {
    keepWindowPlace(window, name, over);
    addMissingToolTips(window);
}

}  // namespace


WindowLauncher::WindowLauncher(Dialogs& dialogs) : m_dialogs(dialogs) {}

WindowLauncher::~WindowLauncher() {
    closeWindowsThatHandOverWork();
    // They speak through the services, which go with the launcher.
    delete m_voiceWindow.data();
    delete m_favouritesWindow.data();
    delete m_studyWindow.data();
    delete m_reviewWindow.data();
}

LearnServices& WindowLauncher::learnServices() {
    if (!m_learnServices) m_learnServices = LearnServices::program();
    return *m_learnServices;
}

void WindowLauncher::setLearnServices(std::unique_ptr<LearnServices> services) {
    m_learnServices = std::move(services);
}

MainWindow* WindowLauncher::loadMainWindow() {
    auto* window = new MainWindow(*this);
    m_mainWindow = window;
    prepareWindow(window, "main");
    window->show();
    return window;
}

namespace {

// A window that is open already comes to the front instead of opening twice.
bool bringToFront(QWidget* window) {
    if (!window) return false;
    window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace

void WindowLauncher::keepWorker(std::jthread worker) {
    m_workers.push_back(std::move(worker));
}

void WindowLauncher::closeWindowsThatHandOverWork() {
    // They hand unfinished work to keepWorker as they go: they go while the launcher can take it.
    QList<QPointer<QWidget>> going;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<RegistrationWindow*>(window)) going << window;
    }
    going << m_mainWindow.data();
    for (const QPointer<QWidget>& window : going) delete window.data();
}

bool WindowLauncher::stopWorkers(std::chrono::milliseconds longest) {
    closeWindowsThatHandOverWork();
    if (m_workers.empty()) return true;
    for (std::jthread& worker : m_workers) worker.request_stop();
    // Joined on a thread of their own, which owns them from here: one that does not come back
    // in time is left to it.
    struct Joining {
        std::vector<std::jthread> workers;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto joining = std::make_shared<Joining>();
    joining->workers = std::move(m_workers);
    m_workers.clear();
    std::thread joiner([joining] {
        for (std::jthread& worker : joining->workers) {
            if (worker.joinable()) worker.join();
        }
        std::lock_guard lock(joining->mutex);
        joining->done = true;
        joining->ended.notify_all();
    });
    std::unique_lock lock(joining->mutex);
    if (joining->ended.wait_for(lock, longest, [&] { return joining->done; })) {
        lock.unlock();
        joiner.join();
        return true;
    }
    joiner.detach();
    return false;
}

bool WindowLauncher::open(AppWindow window) {
    switch (window) {
        case AppWindow::Translation:
            if (!bringToFront(m_translationWindow)) {
                m_translationWindow = new TranslationWindow(m_dialogs, makeTranslationEngines());
                prepareWindow(m_translationWindow, "translation", m_mainWindow);
                m_translationWindow->show();
            }
            return true;
        case AppWindow::WordChain:
            if (!bringToFront(m_wordChainWindow)) {
                m_wordChainWindow = new WordChainWindow(m_dialogs, m_wordChainMemory,
                                                        WordChainServices::program());
                prepareWindow(m_wordChainWindow, "wordchain", m_mainWindow);
                m_wordChainWindow->show();
            }
            return true;
        case AppWindow::Registration: {
            RegistrationWindow::Services services;
            services.dialogs = &m_dialogs;
            services.checkOnline = checkOnlineStoppable;
            services.engine = &sharedDownloadEngine();
            services.lookups = registrationLookups();
            services.keepWorker = [this](std::jthread worker) { keepWorker(std::move(worker)); };
            services.windowGone = [this] {
                if (!m_mainWindow) loadMainWindow();
            };
            services.userRegistered = [this] {
                if (m_mainWindow) m_mainWindow->refreshUsers();
            };
            auto* registration = new RegistrationWindow(std::move(services));
            prepareWindow(registration, "registration", m_mainWindow);
            registration->show();
            return true;
        }
        case AppWindow::Study:
            return openStudy();
        case AppWindow::Voice:
            return openVoice();
        case AppWindow::Favourites:
            return openFavourites();
        case AppWindow::Review:
            return openReview();
        case AppWindow::Statistics:
            return openStatistics();
        case AppWindow::Mistakes:
            return openMistakes();
    }
    return false;
}

bool WindowLauncher::openStudy(bool reviewJustTried) {
    auto* window = new StudyWindow(learnServices(), m_dialogs);
    m_studyWindow = window;
    window->setReviewOpener([this] { return open(AppWindow::Review); });
    window->setScorePageOpener([this](const std::string& text) { return openScorePage(text); });
    window->setVoiceWindowOpener([this] { open(AppWindow::Voice); });
    // The study, review and score windows replace one another in the same place.
    prepareWindow(window, "study", m_mainWindow);
    // The home screen comes back when the study flow ends; it is shown while the closing window
    // is still on screen, so the program never finds itself without a window. The voice window
    // was opened from the study window and goes with it.
    QObject::connect(window, &StudyWindow::closedToHome, window, [this] {
        if (m_voiceWindow) m_voiceWindow->close();
        loadMainWindow();
    });
    window->show();
    window->start(reviewJustTried);
    if (window->isVisible()) ActivateWindow(window);
    return true;
}

bool WindowLauncher::openReview(std::optional<std::vector<std::string>> only) {
    // A test window that has closed may linger until its deletion: it is not taken up again.
    if (m_reviewWindow && m_reviewWindow->isVisible() && bringToFront(m_reviewWindow)) return true;
    auto* window = new ReviewWindow(m_dialogs);
    window->setClock(*learnServices().clock);
    if (only) window->restrictTo(std::move(*only));
    prepareWindow(window, "study", m_mainWindow);
    m_reviewWindow = window;
    QObject::connect(window, &ReviewWindow::finished, window,
                     [this](const QString& score) { openScorePage(score.toStdString()); });
    // Shown while the test window is still on screen, like the home screen (never after the
    // mistakes book's test, which is no stage of the study flow).
    QObject::connect(window, &ReviewWindow::closedEarly, window, [this] { openStudy(true); });
    QObject::connect(window, &ReviewWindow::closedToHome, window, [this] {
        if (!m_mainWindow) loadMainWindow();
    });
    window->show();
    window->start();
    ActivateWindow(window);
    return true;
}

bool WindowLauncher::openStatistics() {
    if (bringToFront(m_statisticsWindow)) return true;
    auto* window = new StatisticsWindow(defaultUser(), *learnServices().clock, m_dialogs);
    QObject::connect(window, &StatisticsWindow::mistakesWanted, window,
                     [this] { open(AppWindow::Mistakes); });
    m_statisticsWindow = window;
    prepareWindow(window, "statistics", m_mainWindow);
    window->show();
    ActivateWindow(window);
    return true;
}

bool WindowLauncher::openMistakes() {
    if (bringToFront(m_mistakesWindow)) return true;
    auto* window = new MistakesWindow(defaultUser(), *learnServices().clock, m_dialogs);
    QObject::connect(window, &MistakesWindow::reviewWanted, window, [this](const QStringList& words) {
        std::vector<std::string> chosen;
        for (const QString& word : words) chosen.push_back(word.toStdString());
        openReview(chosen);
    });
    m_mistakesWindow = window;
    prepareWindow(window, "mistakes", m_mainWindow);
    window->show();
    ActivateWindow(window);
    return true;
}

bool WindowLauncher::openScorePage(const std::string& text) {
    auto* page = new ScorePage(text);
    prepareWindow(page, "study", m_mainWindow);
    QObject::connect(page, &ScorePage::closed, page, [this] {
        if (!m_mainWindow) loadMainWindow();
    });
    page->show();
    ActivateWindow(page);
    return true;
}

bool WindowLauncher::openVoice() {
    if (!m_voiceWindow) {
        m_voiceWindow = new VoiceWindow(*learnServices().voices);
        prepareWindow(m_voiceWindow, "voice", m_studyWindow ? m_studyWindow.data() : nullptr);
    }
    m_voiceWindow->show();
    ActivateWindow(m_voiceWindow);
    return true;
}

bool WindowLauncher::openFavourites() {
    if (bringToFront(m_favouritesWindow)) return true;
    // The collection files are read when the window opens: words collected since show now.
    auto* window = new FavouritesWindow(*learnServices().voices, m_dialogs);
    if (!window->load()) {
        delete window;
        return false;
    }
    m_favouritesWindow = window;
    prepareWindow(window, "favourites", m_mainWindow);
    window->show();
    ActivateWindow(window);
    return true;
}

}  // namespace wf
