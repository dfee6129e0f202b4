#include "app/ui/windowlauncher.h"

#include "app/ui/mainwindow.h"
#include "downloads/downloadengine.h"
#include "online/webpageaccess.h"
#include "platform/dialogs.h"
#include "vocab/ui/registrationwindow.h"

namespace wf {

MainWindow* WindowLauncher::loadMainWindow() {
    auto* window = new MainWindow(*this);
    m_mainWindow = window;
    window->show();
    return window;
}

void WindowLauncher::keepWorker(std::jthread worker) {
    m_workers.push_back(std::move(worker));
}

bool WindowLauncher::open(AppWindow window) {
    switch (window) {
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
        case AppWindow::Review:
        case AppWindow::Translation:
        case AppWindow::Favourites:
        case AppWindow::Voice:
        case AppWindow::WordChain:
            break;  // not built yet
    }
    return false;
}

}  // namespace wf
