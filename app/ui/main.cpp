// Wordfern: start-up. Options that only print run before any window or guard exists.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "home/programfolder.h"
#include "home/settings.h"
#include "app/shippeddata.h"
#include "app/ui/mainwindow.h"
#include "platform/qt/colorscheme.h"
#include "platform/qt/fonts.h"
#include "platform/qt/windowsettings.h"
#include "platform/qt/qttranslations.h"
#include "app/ui/shell.h"
#include "app/ui/singleinstance.h"
#include "app/ui/windowlauncher.h"
#include "platform/notifier.h"
#include "platform/sessionbus.h"
#include "platform/qt/guithreadnotifier.h"
#include "platform/qt/icons.h"
#include "platform/qt/qtdialogs.h"
#include "platform/qt/quitonsignal.h"

namespace {

constexpr const char* kUsage =
    "Usage: wordfern [--home DIR] [--version] [--help]\n"
    "\n"
    "  --home DIR          use DIR as the program folder (sc.ini, school/, data/, temp/);\n"
    "                      default: $WORDFERN_HOME, else the folder of this program, or\n"
    "                      for an installed program $XDG_DATA_HOME/wordfern\n"
    "                      (by default ~/.local/share/wordfern)\n"
    "  --quit-when-shown   leave as soon as the main window is on screen, printing \"shown\"\n"
    "                      when it is (start-up timing)\n"
    "  --version           print the version and exit\n"
    "  --help              print this text and exit\n";

// Ends the program once the window has painted its first frame, and says so on standard output
// at that moment: what follows is leaving, not starting.
class QuitWhenPainted : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool m_done = false;
};

struct Options {
    std::optional<std::string> home;
    bool quitWhenShown = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("wordfern %s\n", WORDFERN_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--home") {
            if (i + 1 >= argc) {
                std::fputs("wordfern: --home needs a folder\n", stderr);
                return 2;
            }
            options.home = argv[++i];
        } else if (arg.rfind("--home=", 0) == 0) {
            options.home = std::string(arg.substr(7));
        } else if (arg == "--quit-when-shown") {
            options.quitWhenShown = true;
        }
    }

    wf::NoSessionBusLaunch noBusLaunch;
    QApplication app(argc, argv);
    // From the start: a stop request that comes early still ends the loop in order.
    wf::QuitOnSignal quitOnSignal;
    // The desktop entry and the window's own icon: what the task bar and window list show.
    QGuiApplication::setDesktopFileName("wordfern");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(wf::pngPixmap(QString(":/wordfern/wordfern-%1.png").arg(size)));
    }
    QApplication::setWindowIcon(icon);
    wf::installQtChineseTranslations(app);  // without them the buttons stay in English
    wf::useReadableFonts();
    // Light or dark as the desktop asks, following a change while running.
    wf::ColorSchemeFollower colorScheme;
    const QString executableName = QFileInfo(QApplication::applicationFilePath()).fileName();

    wf::SingleInstanceGuard guard;
    wf::EnsureSingleInstance(guard, executableName);

    const std::filesystem::path exeFolder = wf::executableFolder();
    const std::filesystem::path folder = wf::resolveProgramFolder(
        options.home, std::getenv("WORDFERN_HOME"), exeFolder, wf::userProgramFolder());
    if (folder.empty()) {
        // Installed, and no home folder to keep this user's data in: the system folder is no
        // place for it.
        std::fputs("wordfern: no program folder: HOME is not set; give --home DIR\n", stderr);
        wf::QtDialogs().message(
            "找不到你的主文件夹（HOME），无法保存学习数据。请用 --home 指定程序文件夹。",
            "Wordfern", wf::Icon::Error);
        return 1;
    }
    wf::setProgramFolder(folder);
    wf::setWindowSettingsFile(folder / "windows.ini");
    // What the update has to tell (files the user changed and kept) waits for the main window.
    wf::RecordingNotifier shippedNews;
    const wf::ShippedFilesUpdate shipped =
        wf::prepareProgramFolder(wf::programFolder(), exeFolder, shippedNews);
    for (const std::string& path : shipped.failed) {
        std::fprintf(stderr, "wordfern: could not install the shipped %s\n", path.c_str());
    }

    wf::QtDialogs dialogs;
    wf::GuiThreadNotifier settingsFailures(dialogs);
    wf::setSettingsFailureNotifier(&settingsFailures);
    wf::WindowLauncher launcher(dialogs);
    QObject::connect(&guard, &wf::SingleInstanceGuard::activationRequested, &app,
                     [&launcher, executableName](const QString& requester) {
                         wf::ActivateWindow(wf::windowToActivate(launcher.mainWindow(),
                                                                 executableName, requester));
                     });
    QuitWhenPainted quitWhenPainted;
    wf::MainWindow* window = launcher.loadMainWindow();
    noBusLaunch.end();  // what the program starts from now on sees the environment as it was
    if (options.quitWhenShown) window->installEventFilter(&quitWhenPainted);
    QTimer::singleShot(0, &app, [&dialogs, &shippedNews] {
        for (const auto& news : shippedNews.messages()) {
            dialogs.message(news.text, news.title, news.icon);
        }
    });
    const int status = app.exec();
    wf::setSettingsFailureNotifier(nullptr);
    // A worker stuck in a call that cannot be stopped must not keep an invisible program alive:
    // it was told to stop, writes nothing more, and the process ends without it.
    if (!launcher.stopWorkers(std::chrono::seconds(1))) {
        std::fputs("wordfern: a background task did not stop in time and was left\n", stderr);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
