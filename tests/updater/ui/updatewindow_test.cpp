// The updater's window driven through its controls against a loopback forum, with scripted
// dialogs; and the program itself started with the command lines the main program uses.
#include "updater/ui/updatewindow.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "home/programfolder.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "tests/updater/testarchive.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

class UpdateWindowTest : public QObject {
    Q_OBJECT

    fs::path m_home;
    std::unique_ptr<test::LoopbackServer> m_server;
    std::unique_ptr<test::FakeDialogs> m_dialogs;
    std::unique_ptr<UpdateWindow> m_window;
    std::vector<std::string> m_opened;

    void servePage(const std::string& version, const std::string& link) {
        m_server->on("/thread", test::Reply{200, "<div>1楼 Kestrel Wordfern " + version +
                                                    " 发布 本帖</div><p><a href=\"" + link +
                                                    "\">下载</a></p>"});
    }
    UpdateWindow& makeWindow() {
        m_window = std::make_unique<UpdateWindow>(*m_dialogs, m_home, m_home / "wordfern");
        m_window->setOpenUrl([this](const std::string& url) { m_opened.push_back(url); });
        return *m_window;
    }
    template <typename T>
    T* control(const char* name) {
        return m_window->findChild<T*>(QString::fromUtf8(name));
    }
    QString shownText(std::size_t i) const {
        return QString::fromStdString(m_dialogs->shown().at(i).text);
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-update-");
        setProgramFolder(m_home);
        m_server = std::make_unique<test::LoopbackServer>();
        fs::create_directories(m_home / "data");
        test::writeGb(m_home / "data" / "services.ini",
                      "[forum]\r\naddress=" + m_server->url("/thread") +
                          "\r\n[chat_group]\r\naddress=https://group.example/join\r\n");
        test::writeBytes(m_home / "sc.ini", "[settings]\r\nuser=li\r\n");
        test::writeBytes(m_home / "wordfern", "#!/bin/sh\necho 'wordfern 2.6.0.0'\n");
        fs::permissions(m_home / "wordfern", fs::perms::owner_all);
        m_dialogs = std::make_unique<test::FakeDialogs>();
        m_opened.clear();
    }
    void cleanup() {
        m_window.reset();
        m_server.reset();
        fs::remove_all(m_home);
    }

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
            if (mode == UpdaterMode::Updated) {
                QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
                QCOMPARE(shownText(0), QString("已经是最新版。"));
                QCOMPARE(m_dialogs->shown()[0].title, std::string("Wordfern"));
            } else {
                QVERIFY(m_dialogs->shown().empty());
            }
        }
    }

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

    void anAcceptedOfferIsInstalledByTheButton() {
        const fs::path made = m_home / "made.zip";
        QVERIFY(test::makeArchive(made, {{"manual.txt", "new manual"}, {"sc.ini", "[x]"}}));
        m_server->on("/english.rar",
                     test::Reply{200, test::readBytes(made), "application/octet-stream"});
        fs::remove(made);
        servePage("2.7", m_server->url("/english.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        m_dialogs->answerAsk(DialogButton::Yes);
        m_window->startCheck(UpdaterMode::Updated);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QVERIFY(control<QTextEdit>("超级编辑框1")->toPlainText().contains("Wordfern 2.7 发布"));
        QVERIFY(finished.isEmpty());

        auto* button = control<QPushButton>("按钮1");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QVERIFY(finished.wait(10000));
        QCOMPARE(shownText(1), QString("更新完成。"));
        QCOMPARE(test::readBytes(m_home / "manual.txt"), std::string("new manual"));
        QCOMPARE(test::readBytes(m_home / "sc.ini"), std::string("[settings]\r\nuser=li\r\n"));
        QVERIFY(m_opened.empty());
    }

    void aFailedDownloadIsReportedAndOpensTheGroupPage() {
        servePage("2.7", m_server->url("/missing.rar"));
        makeWindow();
        QSignalSpy finished(m_window.get(), &UpdateWindow::finished);
        m_dialogs->answerAsk(DialogButton::Yes);
        m_window->startCheck(UpdaterMode::Update);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(shownText(1), QString("很抱歉，未能下载更新包，请到Wordfern群里下载。"));
        QCOMPARE(m_opened, std::vector<std::string>{"https://group.example/join"});
        QVERIFY(!fs::exists(m_home / "temp" / "english.rar"));
    }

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
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), c.output);
        }
    }
};

}  // namespace
}  // namespace wf

QTEST_MAIN(wf::UpdateWindowTest)
#include "updatewindow_test.moc"
