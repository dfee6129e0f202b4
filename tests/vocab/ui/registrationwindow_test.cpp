// The registration window driven through its controls, with scripted dialogs and a loopback
// server for the built-in list.
#include "vocab/ui/registrationwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/profile.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/windows.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "vocab/gradedlists.h"
#include "vocab/vocabtree.h"

namespace wf {

using Kind = test::FakeDialogs::Kind;

// Test fixture for the registration window. Before each slot, init gives it a fresh temporary
// program folder. A slot opens the window through open(). cleanup deletes whatever window is left,
// joins every worker the window handed over, and then removes the folder.
class RegistrationWindowTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_home;
    test::FakeDialogs m_dialogs;
    QPointer<RegistrationWindow> m_window;
    // checkOnline returns this value. init resets it to false, so a slot is offline unless it sets
    // this before calling open().
    bool m_online = false;
    // Counts windowGone calls. The tests read it as the number of times the main window was
    // brought back.
    int m_mainWindowsLoaded = 0;
    // Workers the window gives up through keepWorker. They are joined in cleanup before the folder
    // is removed, because a worker that outlives its window may still be writing files there.
    std::vector<std::jthread> m_kept;

    // The spy is created before show(), so a connectionChecked signal emitted during show is still
    // caught. Waiting for it means the list box already reflects the online state when a test
    // reads it. If no signal arrives within 5 s, qFatal stops the whole run.
    RegistrationWindow* open() {
        RegistrationWindow::Services services;
        services.dialogs = &m_dialogs;
        services.checkOnline = [this](std::stop_token) { return m_online; };
        services.keepWorker = [this](std::jthread worker) { m_kept.push_back(std::move(worker)); };
        services.windowGone = [this] { ++m_mainWindowsLoaded; };
        m_window = new RegistrationWindow(std::move(services));
        QSignalSpy checked(m_window.data(), &RegistrationWindow::connectionChecked);
        m_window->show();
        if (!checked.wait(5000)) qFatal("the connectivity check did not come back");
        return m_window;
    }
    template <typename T>
    T* control(const char* name) {
        return test::control<T>(m_window, name);
    }
    QStringList items(const char* combo) {
        QStringList texts;
        QComboBox* box = control<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    // Keeps only the recorded dialogs of one kind, in the order they were shown.
    QStringList shown(Kind kind) {
        QStringList texts;
        for (const auto& s : m_dialogs.shown()) {
            if (s.kind == kind) texts << QString::fromStdString(s.text);
        }
        return texts;
    }
    // Writes a three-entry word-class table in GB18030 with CR LF line ends, the format the
    // reference loaders read.
    void writeWordClasses() {
        test::writeGb(m_home / "data" / "word class.dat", "adj.---形容词\r\nn.---名词\r\nv.---动词\r\n");
    }
    // The name answer must be queued before the click, because the fake dialogs answer from their
    // script. The result is true only if workerFinished arrives within 20 s and its first argument
    // is true. On a timeout, the && stops before first() is reached on an empty spy.
    bool registerAs(const char* name) {
        QSignalSpy finished(m_window.data(), &RegistrationWindow::workerFinished);
        m_dialogs.answerInput(std::string(name));
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        return finished.wait(20000) && finished.first().first().toBool();
    }

  private slots:
    // Replacing m_dialogs discards answers and records left over from the previous slot.
    void init() {
        m_home = test::makeTempDir("wordfern-registration-");
        setProgramFolder(m_home);
        writeWordClasses();
        m_online = false;
        m_mainWindowsLoaded = 0;
        m_dialogs = test::FakeDialogs();
    }
    void cleanup() {
        // The QPointer is null if the window already deleted itself, and deleting null does
        // nothing.
        delete m_window.data();
        for (std::jthread& worker : m_kept) worker.join();
        m_kept.clear();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of cleanup.
        std::filesystem::remove_all(m_home, ec);
    }

    // Offline, the window shows one information message and offers only the eleven graded lists.
    // It also checks that every widget Qt did not create itself carries an accessible name.
    void openingWithoutConnectionOffersTheGradedListsAndTheDailyCounts() {
        open();
        QCOMPARE(m_window->windowTitle(), QString("选择要被的单词类型 Wordfern"));
        QCOMPARE(shown(Kind::Message), QStringList{"无法联网，不能下载单词"});
        QCOMPARE(m_dialogs.shown()[0].icon, Icon::Information);
        QCOMPARE(items("组合框1"),
                 (QStringList{"常用英语1000词", "常用英语3000词", "常用英语5000词", "中考词汇",
                              "高考词汇", "大学英语四级词汇", "大学英语六级词汇",
                              "考研英语词汇", "雅思词汇", "托福词汇", "GRE词汇"}));
        QCOMPARE(control<QComboBox>("组合框1")->currentIndex(), 0);
        QStringList counts = items("组合框2");
        // Counts run from 5 to 150 in steps of one: 150 − 5 + 1 = 146 entries.
        QCOMPARE(counts.size(), 146);
        QCOMPARE(counts.first(), QString("5"));
        QCOMPARE(counts.last(), QString("150"));
        QCOMPARE(control<QComboBox>("组合框2")->currentText(), QString("20"));
        QCOMPARE(control<QGroupBox>("分组框1")->title(), QString("选择要被的单词"));
        QCOMPARE(control<QGroupBox>("分组框2")->title(), QString("每天要被单词数量"));
        QCOMPARE(control<QPushButton>("按钮_自定义")->text(), QString("导入自定义单词"));
        QCOMPARE(control<QPushButton>("按钮1")->text(), QString("注册"));
        QVERIFY(control<QLabel>("标签1")->text().isEmpty());
        for (QWidget* widget : m_window->findChildren<QWidget*>()) {
            if (widget->objectName().startsWith("qt_")) continue;  // Qt's own inner parts
            QVERIFY2(!widget->accessibleName().isEmpty(),
                     qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
        }
    }

    // address.dat has a '#' line and one entry. Only the entry appears, after the eleven graded
    // lists.
    void openingWithConnectionAddsTheBuiltInLists() {
        test::writeGb(m_home / "data" / "address.dat",
                      "# 说明行\r\n四级词汇---http://127.0.0.1:1/list?page=\r\n");
        m_online = true;
        open();
        QVERIFY(shown(Kind::Message).isEmpty());
        QCOMPARE(items("组合框1"),
                 (QStringList{"常用英语1000词", "常用英语3000词", "常用英语5000词", "中考词汇",
                              "高考词汇", "大学英语四级词汇", "大学英语六级词汇",
                              "考研英语词汇", "雅思词汇", "托福词汇", "GRE词汇",
                              "四级词汇"}));
    }

    // Both a cancelled name box and a name of only spaces lead to the "empty name" message.
    // Neither starts a worker or writes settings.
    void cancellingTheNameBoxStartsNothing() {
        open();
        m_dialogs.clear();
        m_dialogs.answerInput(std::nullopt);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        m_dialogs.answerInput(std::string("   "));
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QCOMPARE(shown(Kind::Input), (QStringList{"如何称呼你？", "如何称呼你？"}));
        QCOMPARE(m_dialogs.shown()[0].title, std::string("取个名字"));
        QCOMPARE(shown(Kind::Message), (QStringList{"用户名不能为空", "用户名不能为空"}));
        // Enter in a list registers as the button does.
        m_dialogs.answerInput(std::nullopt);
        QApplication::setActiveWindow(m_window);
        QTest::keyClick(control<QComboBox>("组合框2"), Qt::Key_Return);
        // A third name box proves that Return in the count box started registration, just as the
        // button does.
        QCOMPARE(shown(Kind::Input).size(), 3);
        // Entry 1 is the first message after the first name box, and it is shown as a warning.
        QCOMPARE(m_dialogs.shown()[1].icon, Icon::Warning);
        QVERIFY(!m_window->workerRunning());
        QVERIFY(control<QPushButton>("按钮1")->isEnabled());
        QVERIFY(!std::filesystem::exists(settingsPath()));
    }

    // Graded list index 1 and count index 0 ("5") are stored under the user's name. The three-word
    // file yields unit 1. Success closes the window and brings the main window back once.
    void aGradedListRegistersOfflineAndBringsTheMainWindowBack() {
        test::writeGb(gradedWordsFile(), "time---n. 时间\r\ngood---adj. 好的\r\ngo---v. 去\r\n");
        open();
        control<QComboBox>("组合框1")->setCurrentIndex(1);
        control<QComboBox>("组合框2")->setCurrentIndex(0);  // "5"
        m_dialogs.clear();
        QVERIFY(registerAs("小明"));
        QCOMPARE(shown(Kind::Message), QStringList{"添加成功!"});
        QCOMPARE(shown(Kind::Ask), QStringList{});  // no question beyond the name box
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(m_mainWindowsLoaded, 1);
        QCOMPARE(readSetting("小明", "class", ""), std::string("常用英语3000词"));
        QCOMPARE(readSetting("小明", "words", ""), std::string("5"));
        QVERIFY(unitExists("常用英语3000词", 1));
    }

    // The imported file starts with a UTF-8 byte-order mark and has three lines. The list name
    // comes from the file name without its extension, and the progress bar ends at 3 of 3. Unlike
    // a graded list, this case keeps the window open, disables the register button and does not
    // load the main window.
    void aChosenFileIsImportedAndTheWindowStaysOpen() {
        std::filesystem::path file = m_home / "我的单词.txt";
        test::writeBytes(file, "\xEF\xBB\xBF" "apple 苹果\nbook n. 书\ncat 猫\n");
        open();
        m_dialogs.clear();
        m_dialogs.answerOpenFile(file);
        QTest::mouseClick(control<QPushButton>("按钮_自定义"), Qt::LeftButton);
        QCOMPARE(m_dialogs.shown()[0].title, std::string("选择要被的单词"));
        QVERIFY(registerAs("小红"));
        QCOMPARE(control<QLabel>("标签1")->text(), QString("任务完成"));
        QCOMPARE(control<QProgressBar>("进度条")->value(), 3);
        QCOMPARE(control<QProgressBar>("进度条")->maximum(), 3);
        QVERIFY(!control<QPushButton>("按钮1")->isEnabled());
        QVERIFY(m_window->isVisible());
        QCOMPARE(shown(Kind::Message), QStringList{"添加成功!"});
        QCOMPARE(readSetting("小红", "class", ""), std::string("我的单词"));
        QCOMPARE(m_mainWindowsLoaded, 0);
    }

    // The loopback server holds /page1 back for 1.5 s, so the worker is still waiting while the
    // window is closed.
    void closingWhileAWorkerRunsAsksAndTheWorkerFinishesItsFiles() {
        test::LoopbackServer server;
        test::Reply slow{200, "<span title=\"tree\"><span title=\"树\">", "text/html"};
        slow.delayMs = 1500;
        server.on("/page1", slow);
        test::writeGb(m_home / "data" / "address.dat", "慢词库---" + server.url("/page") + "\r\n");
        m_online = true;
        open();
        // An index equal to the number of graded lists selects the first entry after them, here
        // the one from address.dat.
        control<QComboBox>("组合框1")->setCurrentIndex(static_cast<int>(std::size(kGradedLists)));
        // Answers are used in queue order, so this No goes to the question about downloading
        // recordings.
        m_dialogs.answerAsk(DialogButton::No);  // no recordings
        m_dialogs.answerInput(std::string("小刚"));
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QTRY_COMPARE(shown(Kind::Ask), QStringList{"是否下载听力"});
        QVERIFY(m_window->workerRunning());

        // The window answers while the worker waits for its page.
        m_dialogs.answerAsk(DialogButton::No);
        // The queued No refuses the close, so close() returns false and the window stays visible.
        QVERIFY(!m_window->close());
        QCOMPARE(shown(Kind::Ask).last(), QString("正在缓存背单词数据是否关闭？"));
        QCOMPARE(m_dialogs.shown().back().icon, Icon::Question);
        QVERIFY(m_window->isVisible());
        m_dialogs.answerAsk(DialogButton::Yes);
        QVERIFY(m_window->close());
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(m_mainWindowsLoaded, 1);

        // The worker goes on without its window and registers the user at the end; its last
        // message is still shown by the window thread.
        QCOMPARE(m_kept.size(), std::size_t{2});
        // A 10 s wait allows for the delayed page. The user is registered only once the worker
        // reaches its end.
        QTRY_VERIFY_WITH_TIMEOUT(readSetting("小刚", "class", "") == "慢词库", 10000);
        QVERIFY(unitExists("慢词库", 1));
        QTRY_VERIFY(shown(Kind::Message).contains("所需文件下载完毕。"));
        QCOMPARE(m_mainWindowsLoaded, 1);
    }
};

}  // namespace wf

// QTEST_MAIN supplies main: it creates the QApplication and runs every private slot, with init and
// cleanup around each one.
QTEST_MAIN(wf::RegistrationWindowTest)
#include "registrationwindow_test.moc"
