// The updater's window driven through its controls against a loopback forum, with scripted
// dialogs; and the program itself started with the command lines the main program uses.
#include "updater/ui/updatewindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <random>

#include "home/programfolder.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"
#include "tests/updater/testsigning.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The QtTest slots run one by one, each between init and cleanup. So every test gets a fresh
// temporary program folder, a loopback forum server, scripted dialogs and no window until it calls
// makeWindow.
class UpdateWindowTest : public QObject {
    Q_OBJECT

    fs::path m_home;
    // Serves the forum thread, the archives and their .sig files, and records the requests it
    // receives.
    std::unique_ptr<test::LoopbackServer> m_server;
    // Shows no real dialogs: it records each one shown and answers questions as scripted.
    std::unique_ptr<test::FakeDialogs> m_dialogs;
    std::unique_ptr<UpdateWindow> m_window;
    // Collects each URL the window asks to open, in place of a browser.
    std::vector<std::string> m_opened;

    // Builds a thread whose first-floor post announces the version, with the maker's download link
    // only when link is non-empty. An optional second-floor reply carries its own link. The page
    // is served at /thread, where init's services.ini points.
    void servePage(const std::string& version, const std::string& link,
                   const std::string& replyLink = {}) {
        std::string page = "<div>1楼 Kestrel Wordfern " + version + " 发布 本帖</div>";
        if (!link.empty()) page += "<p><a href=\"" + link + "\">下载</a></p>";
        if (!replyLink.empty()) {
            page += "<div>2楼 visitor 快的下载</div><p><a href=\"" + replyLink + "\">下载</a></p>";
        }
        m_server->on("/thread", test::Reply{200, page});
    }
    // An archive with the given entries at path; signed by the tests' key unless told not to.
    std::string serveArchive(const std::string& path, const std::vector<test::TestEntry>& entries,
                             bool signedByMaker = true, int pieceDelayMs = 0) {
        const fs::path made = m_home / "made.zip";
        // QVERIFY returns from the function it is in; the lambda returns void, so the check can be
        // used inside this function that returns a string.
        [&] { QVERIFY(test::makeArchive(made, entries)); }();
        std::string bytes = test::readBytes(made);
        fs::remove(made);
        test::Reply archive{200, bytes, "application/octet-stream"};
        // With 4096-byte pieces, a 400000-byte archive is about 98 pieces. At 50 ms each that is
        // roughly 5 seconds, and at 100 ms roughly 10.
        if (pieceDelayMs > 0) {
            archive.pieceBytes = 4096;
            archive.pieceDelayMs = pieceDelayMs;
        }
        m_server->on(path, archive);
        // The signature covers exactly the bytes served and sits at the archive path plus ".sig";
        // unsigned archives get no .sig path at all.
        if (signedByMaker)
            m_server->on(path + ".sig", test::Reply{200, test::signWithTestKey(bytes)});
        return bytes;
    }
    // A window waiting for the button, as after an accepted offer.
    void offerAccepted(QSignalSpy& finished) {
        m_dialogs->answerAsk(DialogButton::Yes);
        m_window->startCheck(UpdaterMode::Updated);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QVERIFY(finished.isEmpty());
    }
    // Checks the state init set up, plus the absence of anything an install would add. The program
    // script and sc.ini must be unchanged, and there must be no manual.txt and no finished or
    // partial archive in temp.
    void expectUntouched() {
        QCOMPARE(test::readBytes(m_home / "wordfern"),
                 std::string("#!/bin/sh\necho 'wordfern 2.6.0.0'\n"));
        QVERIFY(!fs::exists(m_home / "manual.txt"));
        QVERIFY(!fs::exists(m_home / "temp" / "english.rar"));
        QVERIFY(!fs::exists(m_home / "temp" / "english.rar.part"));
        QCOMPARE(test::readBytes(m_home / "sc.ini"), std::string("[settings]\r\nuser=li\r\n"));
    }
    // The fixed seed makes the bytes the same every run. Random bytes do not compress, so the zip
    // stays about as large as the content and the piece timing holds.
    static std::string incompressible(std::size_t size) {
        std::mt19937 random(5);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }
    UpdateWindow& makeWindow() {
        // The window checks the program at m_home/wordfern and verifies with the tests' public
        // key. URL opening is redirected into m_opened.
        m_window = std::make_unique<UpdateWindow>(*m_dialogs, m_home, m_home / "wordfern",
                                                  test::testPublicKeyText());
        m_window->setOpenUrl([this](const std::string& url) { m_opened.push_back(url); });
        return *m_window;
    }
    template <typename T>
    T* control(const char* name) {
        // Finds the widget by object name; returns null when no child has that name and type.
        return m_window->findChild<T*>(QString::fromUtf8(name));
    }
    QString shownText(std::size_t i) const {
        // at throws when fewer dialogs were shown, so a missing dialog fails loudly.
        return QString::fromStdString(m_dialogs->shown().at(i).text);
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-update-");
        setProgramFolder(m_home);
        m_server = std::make_unique<test::LoopbackServer>();
        fs::create_directories(m_home / "data");
        // The forum address points at the loopback thread. The chat_group address is the page a
        // failed download opens, as aFailedDownloadIsReportedAndOpensTheGroupPage expects.
        test::writeGb(m_home / "data" / "services.ini",
                      "[forum]\r\naddress=" + m_server->url("/thread") +
                          "\r\n[chat_group]\r\naddress=https://group.example/join\r\n");
        test::writeBytes(m_home / "sc.ini", "[settings]\r\nuser=li\r\n");
        test::writeBytes(m_home / "wordfern", "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        // Owner-only rwx makes the script runnable, so the window can ask it for its version.
        fs::permissions(m_home / "wordfern", fs::perms::owner_all);
        m_dialogs = std::make_unique<test::FakeDialogs>();
        m_opened.clear();
    }
    void cleanup() {
        // The window uses the server and the folder, so it is destroyed first and the folder is
        // removed last.
        m_window.reset();
        m_server.reset();
        fs::remove_all(m_home);
    }

    // Each of the three controls must exist under its object name, with a non-empty accessible
    // name and tooltip. The text area is read-only, and the route and button show their fixed
    // texts.
    void controlsCarryTheirNames() {
        makeWindow();
        QCOMPARE(m_window->windowTitle(), QString("更新_Wordfern"));
        auto* text = control<QTextEdit>("超级编辑框1");
        auto* route = control<QComboBox>("组合框1");
        auto* button = control<QPushButton>("按钮1");
        QVERIFY(text && route && button);
        QVERIFY(text->isReadOnly());
        QCOMPARE(route->currentText(), QString("更新线路：Lanternhall"));
        QCOMPARE(button->text(), QString("更新"));
        for (QWidget* widget : {static_cast<QWidget*>(text), static_cast<QWidget*>(route),
                                static_cast<QWidget*>(button)}) {
            QVERIFY(!widget->accessibleName().isEmpty());
            QVERIFY(!widget->toolTip().isEmpty());
        }
    }

    void nothingNewIsToldOnlyInTheUpdatedMode() {
        servePage("2.6.1", m_server->url("/english.rar"));
        for (UpdaterMode mode : {UpdaterMode::Updated, UpdaterMode::Update}) {
            m_dialogs->clear();
            makeWindow();
            QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
            m_window->startCheck(mode);
            QVERIFY(finished.wait(10000));
            QVERIFY(!m_window->isVisible());
            // Only the Updated mode reports "already up to date", in one dialog; the Update mode
            // ends silently. In neither mode is the window shown.
            if (mode == UpdaterMode::Updated) {
                QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
                QCOMPARE(shownText(0), QString("已经是最新版。"));
                QCOMPARE(m_dialogs->shown()[0].title, std::string("Wordfern"));
            } else {
                QVERIFY(m_dialogs->shown().empty());
            }
        }
    }

    // A No answer ends the updater without showing the window. The only dialog shown is the offer,
    // with its title, Information icon and version.
    void aDeclinedOfferEndsTheUpdater() {
        servePage("2.7", m_server->url("/english.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        m_dialogs->answerAsk(DialogButton::No);
        m_window->startCheck(UpdaterMode::Updated);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
        QCOMPARE(shownText(0), QString("更新，检测到有可用的更新，是否立即更新？版本：2.7"));
        QCOMPARE(m_dialogs->shown()[0].title, std::string("更新"));
        QCOMPARE(m_dialogs->shown()[0].icon, std::optional<Icon>(Icon::Information));
        QVERIFY(!m_window->isVisible());
    }

    // The archive holds a new manual and program plus an sc.ini. After install, the manual and
    // program are replaced but sc.ini keeps the user's settings.
    void anAcceptedOfferIsInstalledByTheButton() {
        serveArchive("/english.rar", {{"manual.txt", "new manual"},
                                      {"wordfern", "#!/bin/sh\necho 'wordfern 2.7.0.0'\n"},
                                      {"sc.ini", "[x]"}});
        servePage("2.7", m_server->url("/english.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        offerAccepted(finished);
        QVERIFY(control<QTextEdit>("超级编辑框1")->toPlainText().contains("Wordfern 2.7 发布"));

        auto* button = control<QPushButton>("按钮1");
        QTest::mouseClick(button, Qt::LeftButton);
        // The button is disabled straight after the click, before the download finishes.
        QVERIFY(!button->isEnabled());
        QVERIFY(finished.wait(10000));
        QCOMPARE(shownText(1), QString("更新完成。"));
        QCOMPARE(test::readBytes(m_home / "manual.txt"), std::string("new manual"));
        QCOMPARE(test::readBytes(m_home / "wordfern"),
                 std::string("#!/bin/sh\necho 'wordfern 2.7.0.0'\n"));
        QCOMPARE(test::readBytes(m_home / "sc.ini"), std::string("[settings]\r\nuser=li\r\n"));
        // A successful update opens no page.
        QVERIFY(m_opened.empty());
    }

    // The attack of a forum reply: its archive replaced the program and the window said done.
    void unsignedAndReplyLinkedUpdatesAreRefused_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("signed by a stranger") << "stranger";
        QTest::newRow("linked from a reply") << "reply";
    }
    // The first two rows serve the maker's link with no .sig or with a stranger's .sig. The third
    // leaves the maker's post without a link, and its reply links a correctly signed archive. All
    // three end in the failure dialog with nothing changed.
    void unsignedAndReplyLinkedUpdatesAreRefused() {
        QFETCH(QString, how);
        const std::vector<test::TestEntry> hostile{{"wordfern", "#!/bin/sh\necho owned\n"},
                                                   {"manual.txt", "x"}};
        if (how == "reply") {
            serveArchive("/reply.rar", hostile);
            servePage("2.7", "", m_server->url("/reply.rar"));
        } else {
            const std::string bytes = serveArchive("/english.rar", hostile, false);
            if (how == "stranger") {
                m_server->on("/english.rar.sig", test::Reply{200, test::StrangerKey().sign(bytes)});
            }
            servePage("2.7", m_server->url("/english.rar"));
        }
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        offerAccepted(finished);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_dialogs->shown().size(), std::size_t{2});
        QCOMPARE(shownText(1), QString("很抱歉，未能下载更新包，请到Wordfern群里下载。"));
        expectUntouched();
        // The reply's archive is never even requested, though its signature would verify.
        for (const auto& request : m_server->requests()) QVERIFY(request.path != "/reply.rar");
    }

    // A slow download shows its progress and can be called off, by the cancel button or by
    // closing the window; nothing is changed and nothing more is said.
    void aSlowDownloadCanBeCancelledOrClosed_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "button";
        QTest::newRow("Esc") << "key";
        QTest::newRow("closing the window") << "close";
    }
    // Before the click, the progress bar and cancel button are hidden; after it, both are visible.
    // The check at 476 needs the download still running while the value is between 0 and its
    // maximum, with the partial file in temp. Each way of stopping must end within 3 seconds, well
    // short of the roughly 5-second download.
    void aSlowDownloadCanBeCancelledOrClosed() {
        QFETCH(QString, how);
        const std::string big = incompressible(400000);
        serveArchive("/english.rar", {{"manual.txt", big}, {"wordfern", "new"}}, true, 50);
        servePage("2.7", m_server->url("/english.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        offerAccepted(finished);
        auto* progress = control<QProgressBar>("下载进度");
        auto* cancel = control<QPushButton>("取消");
        QVERIFY(progress && cancel);
        QVERIFY(!progress->isVisible() && !cancel->isVisible());
        QVERIFY(!progress->accessibleName().isEmpty() && !progress->toolTip().isEmpty());
        QVERIFY(!cancel->accessibleName().isEmpty() && !cancel->toolTip().isEmpty());

        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QVERIFY(progress->isVisible() && cancel->isVisible() && cancel->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, 10000);
        QVERIFY(progress->value() < progress->maximum());
        QVERIFY(fs::exists(m_home / "temp" / "english.rar.part"));
        QElapsedTimer timer;
        timer.start();
        if (how == "close") {
            // close returns true only if the window accepted the close event.
            QVERIFY(m_window->close());
        } else if (how == "key") {
            // A key click reaches the window only once it is active, so the test waits for
            // activation before sending Esc.
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QVERIFY(finished.wait(10000));
        QVERIFY(timer.elapsed() < 3000);
        // Cancelling shows no failure dialog, so the offer stays the only dialog.
        QCOMPARE(m_dialogs->shown().size(), std::size_t{1});  // only the offer
        expectUntouched();
        QVERIFY(m_opened.empty());
    }

    void aDownloadThatOutlastsItsTimeLimitFails() {
        const std::string big = incompressible(400000);
        serveArchive("/english.rar", {{"manual.txt", big}}, true, 100);
        servePage("2.7", m_server->url("/english.rar"));
        makeWindow();
        DownloadLimits limits;
        // At 100 ms per piece the download needs about 10 seconds, far past the 1-second total
        // limit.
        limits.totalSeconds = 1;
        m_window->setDownloadLimits(limits);
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        offerAccepted(finished);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(shownText(1), QString("很抱歉，未能下载更新包，请到Wordfern群里下载。"));
        expectUntouched();
    }

    void aFailedDownloadIsReportedAndOpensTheGroupPage() {
        // No reply is registered for /missing.rar. The check runs in Update mode and the offer is
        // accepted, then the click starts the failing download.
        servePage("2.7", m_server->url("/missing.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        m_dialogs->answerAsk(DialogButton::Yes);
        m_window->startCheck(UpdaterMode::Update);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(shownText(1), QString("很抱歉，未能下载更新包，请到Wordfern群里下载。"));
        // The failure opens the chat_group address from services.ini and nothing else.
        QCOMPARE(m_opened, std::vector<std::string>{"https://group.example/join"});
        QVERIFY(!fs::exists(m_home / "temp" / "english.rar"));
    }

    // Runs the built updater as a separate process. The empty forum address keeps every case from
    // fetching or offering anything, so each must exit normally with status 0 and print only what
    // the case lists.
    void theProgramFollowsItsCommandLine() {
        // An empty forum address: nothing is fetched, nothing offered.
        test::writeGb(m_home / "data" / "services.ini", "[forum]\r\naddress=\r\n");
        struct Case {
            QStringList arguments;
            QString output;
        } cases[] = {
            {{"updated"}, ""},  // a single argument ends at once
            {{}, ""},
            {{"--home", QString::fromStdString(m_home.string()), "wordfern", "update"}, ""},
            {{"--version"}, "update " WORDFERN_VERSION "\n"},
        };
        for (const Case& c : cases) {
            QProcess process;
            process.start(WF_UPDATE_EXE, c.arguments);
            // Gives each run up to 20 seconds, a bound the default waitForFinished wait would not
            // allow.
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), c.output);
        }
    }

    // --check asks the forum for the program beside update and tells the result by its status:
    // a patch release is offered, the same version is not, a silent forum is a failure.
    void checkTellsWhatWouldBeOfferedWithoutAWindow() {
        const QString home = QString::fromStdString(m_home.string());
        struct Case {
            std::string announced;
            int status;
            QString offered;
        } cases[] = {{"9.9.9", 0, "offered: yes"}, {WORDFERN_VERSION, 1, "offered: no"}};
        for (const Case& c : cases) {
            servePage(c.announced, m_server->url("/english.rar"));
            QProcess process;
            process.start(WF_UPDATE_EXE, {"--home", home, "--check", "wordfern"});
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitCode(), c.status);
            const QString out = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(out.contains("installed: " WORDFERN_VERSION) &&
                         out.contains(QString::fromStdString("announced: " + c.announced)) &&
                         out.contains(c.offered),
                     qPrintable(out));
        }
        // Destroying the server closes its port, so the forum address gets no answer.
        m_server.reset();  // nobody answers
        QProcess process;
        process.start(WF_UPDATE_EXE, {"--home", home, "--check", "wordfern"});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(fs::exists(m_home / "wordfern"));  // nothing was touched
    }
};

}  // namespace
}  // namespace wf

QTEST_MAIN(wf::UpdateWindowTest)
#include "updatewindow_test.moc"
