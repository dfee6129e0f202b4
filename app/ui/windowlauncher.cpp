#include "app/ui/windowlauncher.h"

#include "app/ui/mainwindow.h"
#include "app/ui/shell.h"
#include "game/ui/wordchainwindow.h"
#include "downloads/downloadengine.h"
#include "online/ui/translationwindow.h"
#include "online/webpageaccess.h"
#include "platform/dialogs.h"
#include "study/ui/favouriteswindow.h"
#include "study/ui/learnservices.h"
#include "study/ui/studywindow.h"
#include "study/ui/voicewindow.h"
#include "vocab/ui/registrationwindow.h"

namespace wf {

WindowLauncher::WindowLauncher(Dialogs& dialogs) : m_dialogs(dialogs) {}

WindowLauncher::~WindowLauncher() {
    // They speak through the services, which go with the launcher.
    delete m_voiceWindow.data();
    delete m_favouritesWindow.data();
    delete m_studyWindow.data();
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

bool WindowLauncher::open(AppWindow window) {
    switch (window) {
        case AppWindow::Translation:
            if (!bringToFront(m_translationWindow)) {
                m_translationWindow = new TranslationWindow(m_dialogs, makeTranslationEngines());
                m_translationWindow->show();
            }
            return true;
        case AppWindow::WordChain:
            if (!bringToFront(m_wordChainWindow)) {
                m_wordChainWindow = new WordChainWindow(m_dialogs, m_wordChainMemory,
                                                        WordChainServices::program());
                m_wordChainWindow->show();
            }
            return true;
        case AppWindow::Registration: {
            RegistrationWindow::Services services;
            services.dialogs = &m_dialogs;
            services.checkOnline = CheckOnline;
            services.engine = &sharedDownloadEngine();
            services.lookups = registrationLookups();
            services.keepWorker = [this](std::jthread worker) { keepWorker(std::move(worker)); };
            services.windowGone = [this] {
                if (!m_mainWindow) loadMainWindow();
            };
            services.userRegistered = [this] {
                if (m_mainWindow) m_mainWindow->rebuild();
            };
            (new RegistrationWindow(std::move(services)))->show();
            return true;
        }
        case AppWindow::Study:
            return openStudy();
        case AppWindow::Voice:
            return openVoice();
        case AppWindow::Favourites:
            return openFavourites();
        case AppWindow::Review:
            break;  // not built yet
    }
    return false;
}

bool WindowLauncher::openStudy() {
    auto* window = new StudyWindow(learnServices(), m_dialogs);
    m_studyWindow = window;
    window->setReviewOpener([this] { return open(AppWindow::Review); });
    window->setVoiceWindowOpener([this] { open(AppWindow::Voice); });
    // The home screen comes back when the study flow ends; it is shown while the closing window
    // is still on screen, so the program never finds itself without a window. The voice window
    // was opened from the study window and goes with it.
    QObject::connect(window, &StudyWindow::closedToHome, window, [this] {
        if (m_voiceWindow) m_voiceWindow->close();
        loadMainWindow();
    });
    window->show();
    window->start();
    if (window->isVisible()) ActivateWindow(window);
    return true;
}

bool WindowLauncher::openVoice() {
    if (!m_voiceWindow) m_voiceWindow = new VoiceWindow(*learnServices().voices);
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
    window->show();
    ActivateWindow(window);
    return true;
}

}  // namespace wf
