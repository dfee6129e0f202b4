// update: checks the forum for a newer Wordfern and installs it over the program folder.
// Command line: the main program's file name, then "updated" (tell when there is nothing new)
// or "update" (quiet); with fewer than two arguments it ends at once.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "home/programfolder.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qttranslations.h"
#include "platform/qt/qtdialogs.h"
#include "updater/archiveunpack.h"
#include "updater/publickey.h"
#include "updater/ui/updatewindow.h"
#include "updater/updatecheck.h"
#include "updater/updateflow.h"

namespace {

constexpr const char* kUsage =
    "Usage: update [--home DIR] PROGRAM [updated|update]\n"
    "       update [--home DIR] --check PROGRAM\n"
    "       update --version | --help\n"
    "\n"
    "  PROGRAM      the main program's file name in this program's folder (wordfern)\n"
    "  updated      check, and say so when the installed version is the newest\n"
    "  update       check quietly\n"
    "  --check      ask the forum and print the installed version, the announced one and\n"
    "               whether it would be offered, without a window; the status is 0 when\n"
    "               it would be offered, 1 when not, 2 when the check failed\n"
    "  --home DIR   the program folder the update is unpacked into;\n"
    "               default: $WORDFERN_HOME, else the folder of this program\n";

// update --check PROGRAM: the window's check, told on the terminal.
int checkOnly(const std::optional<std::string>& home, const std::string& programName) {
    const std::filesystem::path exeFolder = wf::executableFolder();
    const std::filesystem::path folder = wf::resolveProgramFolder(
        home, std::getenv("WORDFERN_HOME"), exeFolder, wf::userProgramFolder());
    const std::filesystem::path program = wf::namedProgramFile(exeFolder, programName);
    if (folder.empty() || program.empty()) {
        std::fputs("update: no program folder, or no such program beside update\n", stderr);
        return 2;
    }
    wf::setProgramFolder(folder);
    const wf::UpdateCheck check = wf::checkForUpdate(program);
    std::printf("installed: %s\n", check.installedVersion.c_str());
    if (check.pageText.empty()) {
        std::fputs("update: the forum did not answer (data/services.ini [forum] address)\n",
                   stderr);
        return 2;
    }
    std::printf("announced: %s\n", check.announcedVersion.c_str());
    std::printf("offered: %s\n", check.offer ? "yes" : "no");
    return check.offer ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> home;
    std::optional<std::string> checkProgram;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("update %s\n", WORDFERN_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--check") {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            checkProgram = argv[++i];
            continue;
        }
        if (arg == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (arg.rfind("--home=", 0) == 0) {
            home = std::string(arg.substr(7));
        } else {
            arguments.emplace_back(arg);
        }
    }
    if (checkProgram) return checkOnly(home, *checkProgram);
    const wf::UpdaterArguments parsed = wf::parseUpdaterArguments(arguments);
    if (parsed.quitAtOnce) return 0;

    const std::filesystem::path exeFolder = wf::executableFolder();
    // An installed Wordfern is updated by whatever installed it; unpacking over a system
    // folder, or a copy of the program into a learner's data folder, would help nobody.
    if (wf::isInstalledProgram(exeFolder)) {
        std::fputs("update: an installed Wordfern is updated by its package manager\n", stderr);
        return 0;
    }

    QApplication app(argc, argv);
    wf::installQtChineseTranslations(app);
    wf::useReadableFonts();
    wf::setProgramFolder(
        wf::resolveProgramFolder(home, std::getenv("WORDFERN_HOME"), exeFolder, {}));

    // An update that was killed half way is undone before any program's version is read.
    if (wf::recoverInterruptedUpdate(wf::programFolder())) {
        std::fputs("update: an interrupted update was undone\n", stderr);
    }

    wf::QtDialogs dialogs;
    // The main program is the one beside this program: that is the file whose version counts
    // and whose running copy is ended.
    wf::UpdateWindow window(dialogs, wf::programFolder(),
                            wf::namedProgramFile(exeFolder, parsed.programName),
                            wf::updatePublicKeyText());
    QObject::connect(&window, &wf::UpdateWindow::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    app.setQuitOnLastWindowClosed(false);
    if (parsed.mode == wf::UpdaterMode::None) {
        window.show();
    } else {
        window.startCheck(parsed.mode);
    }
    app.exec();
    return 0;
}
