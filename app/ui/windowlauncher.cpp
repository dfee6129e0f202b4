#include "app/ui/windowlauncher.h"

#include "app/ui/mainwindow.h"
#include "online/ui/translationwindow.h"

namespace wf {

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

bool WindowLauncher::open(AppWindow window) {
    switch (window) {
        case AppWindow::Translation:
            if (!bringToFront(m_translationWindow)) {
                m_translationWindow = new TranslationWindow(m_dialogs, makeTranslationEngines());
                m_translationWindow->show();
            }
            return true;
        case AppWindow::Registration:
        case AppWindow::Study:
        case AppWindow::Review:
        case AppWindow::Favourites:
        case AppWindow::Voice:
        case AppWindow::WordChain:
            break;  // not built yet
    }
    return false;
}

}  // namespace wf
