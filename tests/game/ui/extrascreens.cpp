// Pictures of the word-chain game after a few rounds, the updater's window, the translation
// window's offline answers and the registration window, for scripts/screenshot-extras:
// extra_screens OUT_FOLDER writes word-chain.png, update.png, translation-english.png,
// translation-chinese.png and registration.png. The game and the translation work offline over
// the shipped library and dictionary of the source tree.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <set>

#include "platform/qt/colorscheme.h"
#include "platform/qt/fonts.h"
#include "home/programfolder.h"
#include "game/ui/wordchainwindow.h"
#include "online/localdictionary.h"
#include "online/ui/translationwindow.h"
#include "online/texthelpers.h"
#include "platform/notifier.h"
#include "tests/support/screenshots.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "updater/ui/updatewindow.h"
#include "vocab/referencedata.h"
#include "vocab/ui/registrationwindow.h"

namespace {

// Plays four rounds fully offline: lookups go to the shipped local dictionary, the random source
// is seeded with 11 so the system's words repeat from run to run, and waits return at once.
bool wordChain(const std::filesystem::path& out) {
    wf::setProgramFolder(WF_SOURCE_DIR);
    wf::test::FakeDialogs dialogs;
    wf::WordChainMemory memory;
    wf::WordChainServices services = wf::WordChainServices::program();
    auto offline = std::make_shared<wf::LocalDictionary>(wf::PhoneticLine::Left);
    // The game's lookup keeps only the first line of the tidied dictionary text, paired with the
    // word itself.
    services.dictionary = [offline](const std::string& word, std::stop_token) {
        return wf::GameLookup{
            wf::LineOfText(wf::TidyLines(offline->lookup({.text = word}).text), 1), word};
    };
    services.random = std::make_shared<wf::SystemRandom>(11);
    services.wait = [](int, std::stop_token) {};
    wf::StderrNotifier notifier;
    const wf::WordList library = wf::loadMixedLibrary(notifier);

    // Held by raw pointer and deleted after the capture, so the window is gone before the next
    // picture.
    auto* window = new wf::WordChainWindow(dialogs, memory, services);
    window->show();
    auto* rounds = window->findChild<QComboBox*>("组合框1");
    auto* box = window->findChild<QLineEdit*>("编辑框1");
    auto* list = window->findChild<QListWidget*>("列表框1");
    // Picks the second entry of the rounds box, then Return starts the game; settle waits until
    // the window is no longer busy.
    rounds->setCurrentIndex(1);
    QTest::keyClick(rounds, Qt::Key_Return);
    wf::test::settle([&] { return !window->busy(); });
    std::set<std::string> tried;
    for (int round = 0; round < 4; ++round) {
        const int before = list->count();
        // The system's last word is the list's last line; the user answers from the library.
        std::string last = list->count() ? list->item(list->count() - 1)->text().toStdString()
                                         : std::string("e---");
        // The letter to chain on is the last character before "---"; if a line had no "---", find
        // gives npos and substr keeps the whole line.
        char letter = last.substr(0, last.find("---")).back();
        for (const wf::WordEntry& word : library) {
            // Words under four letters are skipped, and tried keeps a word from being offered
            // again in a later round.
            if (word.en.size() < 4 || word.en.front() != letter || tried.contains(word.en)) continue;
            tried.insert(word.en);
            box->setText(QString::fromStdString(word.en));
            QTest::keyClick(box, Qt::Key_Return);
            wf::test::settle([&] { return !window->busy(); });
            // The list grows only when the game accepted the answer, which ends this round's
            // search.
            if (list->count() > before) break;
        }
    }
    wf::test::settle([] { return true; });
    bool ok = wf::test::saveScreenshot(window, out / "word-chain.png");
    delete window;
    return ok;
}

// Runs the updater in a throwaway program folder whose forum address points at a loopback page
// linking a zip; the fake dialogs answer Yes, and the picture is taken once the window shows.
bool updater(const std::filesystem::path& out) {
    const std::filesystem::path home = wf::test::makeTempDir("wordfern-update-screens-");
    wf::setProgramFolder(home);
    wf::test::LoopbackServer server;
    server.on("/thread", wf::test::Reply{200, "<div>1楼 Kestrel Wordfern 2.7 发布 本帖</div>"
                                              "<p><a href=\"" + server.url("/english.zip") +
                                              "\">下载</a></p>"});
    std::filesystem::create_directories(home / "data");
    wf::test::writeGb(home / "data" / "services.ini",
                      "[forum]\r\naddress=" + server.url("/thread") + "\r\n");
    // A small script that prints a version line takes the program file's place, and owner_all
    // makes it runnable.
    wf::test::writeBytes(home / "wordfern", "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
    std::filesystem::permissions(home / "wordfern", std::filesystem::perms::owner_all);
    wf::test::FakeDialogs dialogs;
    dialogs.answerAsk(wf::DialogButton::Yes);
    wf::UpdateWindow window(dialogs, home, home / "wordfern", {});
    window.startCheck(wf::UpdaterMode::Update);
    wf::test::settle([&] { return window.isVisible(); });
    bool ok = wf::test::saveScreenshot(&window, out / "update.png");
    std::filesystem::remove_all(home);
    return ok;
}

// An English word gets its phonetic line, a Chinese one its pinyin.
bool translation(const std::filesystem::path& out) {
    wf::setProgramFolder(WF_SOURCE_DIR);
    wf::test::FakeDialogs dialogs;
    std::vector<std::unique_ptr<wf::TranslationEngine>> engines;
    engines.push_back(std::make_unique<wf::LocalDictionary>());
    auto* window = new wf::TranslationWindow(dialogs, std::move(engines));
    window->show();
    auto* box = window->findChild<QTextEdit*>("超级编辑框1");
    bool ok = true;
    // Each text is looked up and captured in turn; ok sits right of &&, so a failure is kept while
    // every later step still runs.
    for (const auto& [text, name] : {std::pair{"harvest", "translation-english.png"},
                                     std::pair{"银行", "translation-chinese.png"}}) {
        box->setPlainText(QString::fromUtf8(text));
        window->TranslateNow();
        // TranslateNow starts the lookup, and the capture waits until lookupRunning turns false.
        ok = wf::test::settle([&] { return !window->lookupRunning(); }) && ok;
        ok = wf::test::saveScreenshot(window, out / name) && ok;
    }
    delete window;
    return ok;
}

// Offline: the graded lists only, with the schedule's choice under them.
bool registration(const std::filesystem::path& out) {
    // Only the word-class file is copied in, so the window finds that data and nothing else from
    // the source tree.
    const std::filesystem::path home = wf::test::makeTempDir("wordfern-registration-screens-");
    std::filesystem::create_directories(home / "data");
    std::filesystem::copy_file(std::filesystem::path(WF_SOURCE_DIR) / "data" / "word class.dat",
                               home / "data" / "word class.dat");
    wf::setProgramFolder(home);
    wf::test::FakeDialogs dialogs;
    wf::RegistrationWindow::Services services;
    services.dialogs = &dialogs;
    // checkOnline answers false at once, so nothing goes to the network; the capture waits for
    // connectionChecked to fire.
    services.checkOnline = [](std::stop_token) { return false; };
    auto* window = new wf::RegistrationWindow(std::move(services));
    bool checked = false;
    QObject::connect(window, &wf::RegistrationWindow::connectionChecked, [&] { checked = true; });
    window->show();
    bool ok = wf::test::settle([&] { return checked; });
    ok = wf::test::saveScreenshot(window, out / "registration.png") && ok;
    delete window;
    std::filesystem::remove_all(home);
    return ok;
}

}  // namespace

// Attempts all four pictures even when one fails; it answers 2 without an output folder, 1 if any
// picture failed and 0 otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    wf::useReadableFonts();
    wf::ColorSchemeFollower colorScheme;  // WORDFERN_COLOR_SCHEME=dark for the dark pictures
    if (argc < 2) {
        std::fputs("usage: extra_screens OUT_FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    bool ok = wordChain(out);
    ok = updater(out) && ok;
    ok = translation(out) && ok;
    ok = registration(out) && ok;
    return ok ? 0 : 1;
}
