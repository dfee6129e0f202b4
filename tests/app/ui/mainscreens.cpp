// Pictures of the main window with the daily sentence and the English-salon lists, for
// scripts/screenshot-daily: main_screens OUT_FOLDER writes main-kekenet.png and main-iciba.png.
// The sentence and the lists come from a loopback server with made-up pages.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "platform/qt/colorscheme.h"
#include "platform/qt/fonts.h"
#include "home/programfolder.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "online/dailysentence.h"
#include "platform/profile.h"
#include "tests/support/screenshots.h"
#include "tests/support/dailypages.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    wf::useReadableFonts();
    // Setting WORDFERN_COLOR_SCHEME=dark before running gives the dark pictures.
    wf::ColorSchemeFollower colorScheme;  // WORDFERN_COLOR_SCHEME=dark for the dark pictures
    // The exit code is 2 for wrong usage, 1 if any wait or picture failed, and 0 otherwise.
    if (argc < 2) {
        std::fputs("usage: main_screens OUT_FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path home = wf::test::makeTempDir("wordfern-main-screens-");
    wf::setProgramFolder(home);
    wf::test::writeGb(home / "sc.ini",
                      "[settings]\r\ndefault=小明\r\n[小明]\r\nclass=四级词汇\r\ngrade=3.12\r\n"
                      "study=2.1\r\nwords=20\r\n[bob]\r\nclass=cet6\r\ngrade=1.7\r\n");

    wf::test::LoopbackServer server;
    std::string base = server.url("/");
    // The trailing "/" is dropped so that base + "/tts/..." has no doubled slash.
    base.pop_back();
    std::filesystem::create_directories(home / "data");
    // Every service address points at the loopback server.
    for (const char* service : {"iciba_daily", "kekenet", "iciba_news", "kekenet_audio"}) {
        wf::profileWrite(home / "data" / "services.ini", service, "address", base);
    }
    wf::SystemClock clock;
    // The sentence is served for today's date by the system clock, so it is taken as today's
    // sentence.
    const std::string today = wf::TodayText(clock);
    server.on("/dsapi/", {200, wf::test::dailyAnswer(today, base + "/tts/day.mp3"), "text/json"});
    server.on("/menu/14244/", {200, wf::test::kekenetListPage(10, 35, "\r\n")});
    server.on("/study/todays_phrase/", {200, wf::test::icibaListPage("\r\n")});

    wf::test::FakeDialogs dialogs;
    wf::WindowLauncher launcher(dialogs);
    wf::DailyContentServices daily;
    daily.isConnected = [](std::stop_token) { return true; };
    daily.checkOnline = daily.isConnected;
    launcher.setDailyContent(std::move(daily));
    wf::MainWindow* window = launcher.loadMainWindow();
    auto* sources = window->findChild<QComboBox*>("组合框1");
    auto* articles = window->findChild<QTreeWidget*>("超级列表框2");
    auto* sentence = window->findChild<QLabel*>("标签_每日一句");
    const QString design = sentence->text();
    // The wait ends when the salon list is enabled and the label has left its design-time text,
    // that is, when the sentence has arrived.
    bool ok = wf::test::settle([&] { return sources->isEnabled() && sentence->text() != design; });

    // Source 0 and source 1 of the list correspond to the two picture names in the same order.
    const int listFrom[] = {0, 1};
    const char* names[] = {"main-kekenet.png", "main-iciba.png"};
    for (int i = 0; i < 2; ++i) {
        sources->setCurrentIndex(listFrom[i]);
        window->openSource();
        // The wait sits before "&& ok", so it always runs even after an earlier failure. More than
        // one row means the real list replaced the single loading row.
        ok = wf::test::settle([&] { return articles->topLevelItemCount() > 1; }) && ok;
        ok = wf::test::saveScreenshot(window, out / names[i]) && ok;
    }
    delete window;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return ok ? 0 : 1;
}
