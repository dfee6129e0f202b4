// 导出到 Anki…, 备份学习数据… and 恢复学习数据… from the main window's menu, with scripted dialogs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>

#include "app/ui/exportwindow.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "home/programfolder.h"
#include "online/dailysentence.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/testsupport.h"
#include "tests/support/windows.h"
#include "tests/updater/testarchive.h"

namespace wf {

namespace fs = std::filesystem;

// QtTest calls init before each private slot and cleanup after it, so every test gets a fresh
// program folder, output folder, dialogs and main window.
class DataTransferTest : public QObject {
    Q_OBJECT

  private:
    fs::path m_home, m_out;
    test::FakeDialogs* m_dialogs = nullptr;
    WindowLauncher* m_launcher = nullptr;
    QPointer<MainWindow> m_window;

    void trigger(const char* caption) {
        // Menu actions are looked up by an object name equal to their caption. A missing one stops
        // the whole run through qFatal.
        QAction* found = m_window->findChild<QAction*>(QString::fromUtf8(caption));
        if (!found) qFatal("no menu item %s", caption);
        found->trigger();
    }
    // The last message box shown, once one with that beginning has come.
    std::string waitForMessage(const std::string& start) {
        // The record is scanned from the start, and the text of the first message whose text
        // begins with start is returned. Polling lasts up to 20 seconds; on timeout only a warning
        // is logged and an empty string comes back, so the caller's find check fails.
        std::string text;
        auto arrived = [&] {
            for (const auto& shown : m_dialogs->shown()) {
                if (shown.kind == test::FakeDialogs::Kind::Message &&
                    shown.text.rfind(start, 0) == 0) {
                    text = shown.text;
                    return true;
                }
            }
            return false;
        };
        if (!QTest::qWaitFor(arrived, 20000)) qWarning("no message beginning %s", start.c_str());
        return text;
    }
    // This snapshots every file under school plus sc.ini, keyed by path relative to home, so a
    // restore can be compared with the state before it byte for byte.
    std::map<std::string, std::string> school() {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(m_home / "school"))
            if (e.is_regular_file())
                files[fs::relative(e.path(), m_home).string()] = test::readBytes(e.path());
        files["sc.ini"] = test::readBytes(m_home / "sc.ini");
        return files;
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-transfer-");
        m_out = test::makeTempDir("wordfern-transfer-out-");
        setProgramFolder(m_home);
        test::writeGb(m_home / "sc.ini",
                      "[settings]\r\ndefault=小明\r\n[小明]\r\nclass=四级词汇\r\n");
        const fs::path unit = m_home / "school" / "四级词汇" / "unit1";
        fs::create_directories(unit);
        fs::create_directories(m_home / "school" / "四级词汇" / "unit");
        // The recording begins like an ID3-tagged MP3 followed by filler bytes.
        test::writeBytes(unit / "unit1.mp3", "ID3\x03" + std::string(500, 'a'));
        test::writeGb(
            unit / "unit1.xml",
            "<?xml version=\"1.0\" encoding=\"gb18030\"?>\n<四级词汇>\n"
            "<e1><en num=\"1\"><![CDATA[abandon]]></en><ch><![CDATA[放弃]]></ch><mp3><![CDATA[" +
                (unit / "unit1.mp3").string() +
                "]]></mp3></e1>\n"
                "<e2><en num=\"1\"><![CDATA[ability]]></en><ch><![CDATA[能力]]></ch></e2>\n"
                "</四级词汇>");
        // This single review line for 小明 is what makes the export report one review record.
        test::writeBytes(m_home / "school" / "四级词汇" / "unit" / "小明-reviews.tsv",
                         "time\tword\trating\tkind\tduration_ms\n"
                         "2026-03-01T10:00:00Z\tabandon\t3\tlearn\t4000\n");
        m_dialogs = new test::FakeDialogs;
        m_launcher = new WindowLauncher(*m_dialogs);
        DailyContentServices daily;
        // A fixed clock, a fixed seed and a network reported as absent keep the main window's
        // daily content offline and repeatable.
        daily.clock = std::make_shared<ManualClock>(LocalTime{2026, 3, 5, 9, 30, 0});
        daily.seed = [] { return 7u; };
        daily.isConnected = [](std::stop_token) { return false; };
        daily.checkOnline = daily.isConnected;
        m_launcher->setDailyContent(std::move(daily));
        m_window = m_launcher->loadMainWindow();
    }
    void cleanup() {
        // m_window is a QPointer, so data() is null if a test already deleted the window, and
        // deleting null does nothing.
        delete m_window.data();
        delete m_launcher;
        delete m_dialogs;
        std::error_code ec;
        fs::remove_all(m_home, ec);
        fs::remove_all(m_out, ec);
    }

    void exportWindowWritesThePackageChosen() {
        trigger("导出到 Anki…");
        ExportWindow* window = test::shownWindow<ExportWindow>();
        QVERIFY(window);
        QVERIFY2(test::unnamedControls(window).isEmpty(),
                 qPrintable(test::unnamedControls(window).join(",")));
        for (const char* name : {"我的生词", "整个词库", "收藏夹", "包括复习记录", "导出", "关闭"})
            QVERIFY2(!test::control<QWidget>(window, name)->toolTip().isEmpty(), name);
        QVERIFY(test::control<QRadioButton>(window, "我的生词")->isChecked());

        // Cancelled at the file dialog: nothing is written, nothing is said.
        QTest::mouseClick(test::control<QPushButton>(window, "导出"), Qt::LeftButton);
        // No save answer is queued, so the dialog comes back cancelled. Its recorded text is the
        // suggested file name: the class name plus .apkg.
        QCOMPARE(m_dialogs->shown().back().kind, test::FakeDialogs::Kind::SaveFile);
        QCOMPARE(m_dialogs->shown().back().text, std::string("四级词汇.apkg"));
        QVERIFY(fs::is_empty(m_out));

        test::control<QRadioButton>(window, "整个词库")->click();
        test::control<QCheckBox>(window, "包括复习记录")->click();
        // The chosen name has no extension; the message below expects cards.apkg, so the export
        // adds it.
        m_dialogs->answerSaveFile(m_out / "cards");
        QTest::mouseClick(test::control<QPushButton>(window, "导出"), Qt::LeftButton);
        const std::string message = waitForMessage("已导出到");
        QVERIFY2(message.find((m_out / "cards.apkg").string()) != std::string::npos,
                 message.c_str());
        // The whole list with reviews gives 2 words, 4 cards, 1 recording and 1 review record.
        QVERIFY2(
            message.find("单词 2 个，卡片 4 张，录音 1 个，复习记录 1 条") != std::string::npos,
            message.c_str());
        QVERIFY(fs::exists(m_out / "cards.apkg"));
        auto* bar = test::control<QProgressBar>(window, "进度条");
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(test::control<QPushButton>(window, "导出")->isEnabled());

        // A learner without a list gets told, and no window.
        window->close();
        // The new default user has no section and no class, so the menu item is expected to show
        // only a message.
        test::writeGb(m_home / "sc.ini", "[settings]\r\ndefault=nobody\r\n");
        trigger("导出到 Anki…");
        QCOMPARE(m_dialogs->shown().back().kind, test::FakeDialogs::Kind::Message);
    }

    void backupThenRestoreFromTheMenu() {
        const auto before = school();
        // Answers are queued before the menu item fires. Yes to the question includes the
        // recordings.
        m_dialogs->answerAsk(DialogButton::Yes);  // with the recordings
        m_dialogs->answerSaveFile(m_out / "backup.zip");
        trigger("备份学习数据…");
        const std::string backedUp = waitForMessage("已备份到");
        // With the recordings included, the backup is expected to report four files.
        QVERIFY2(backedUp.find("文件 4 个") != std::string::npos, backedUp.c_str());

        test::writeBytes(m_home / "school" / "四级词汇" / "unit" / "小明-reviews.tsv", "changed");
        const auto changed = school();

        // Answered No: nothing changes.
        m_dialogs->answerOpenFile(m_out / "backup.zip");
        m_dialogs->answerAsk(DialogButton::No);
        trigger("恢复学习数据…");
        // The answer No is given to the confirmation naming the class. The short wait gives a
        // wrongly started restore time to show before the files are compared.
        QVERIFY(QTest::qWaitFor(
            [&] { return m_dialogs->shown().back().kind == test::FakeDialogs::Kind::Ask; }));
        QVERIFY2(m_dialogs->shown().back().text.find("四级词汇") != std::string::npos,
                 m_dialogs->shown().back().text.c_str());
        QTest::qWait(50);
        QCOMPARE(school(), changed);

        m_dialogs->answerOpenFile(m_out / "backup.zip");
        m_dialogs->answerAsk(DialogButton::Yes);
        trigger("恢复学习数据…");
        const std::string restored = waitForMessage("已恢复");
        // The restore is expected to name a school.before-restore- folder, where the state it
        // replaced went.
        QVERIFY2(restored.find("school.before-restore-") != std::string::npos, restored.c_str());
        QCOMPARE(school(), before);
    }

    void aHostileBackupIsRefusedBeforeAnyQuestion() {
        const auto before = school();
        // One entry climbs out with ../.., and no confirmation may appear: the archive must be
        // refused before the user is asked anything.
        QVERIFY(test::makeArchive(m_out / "hostile.tar",
                                  {{"school/x.xml", "x"}, {"../../etc/evil", "x"}}, false));
        m_dialogs->answerOpenFile(m_out / "hostile.tar");
        trigger("恢复学习数据…");
        const std::string refused = waitForMessage("这份备份不能恢复");
        QVERIFY(!refused.empty());
        for (const auto& shown : m_dialogs->shown())
            QVERIFY(shown.kind != test::FakeDialogs::Kind::Ask);
        QCOMPARE(school(), before);
    }
};

}  // namespace wf

QTEST_MAIN(wf::DataTransferTest)
#include "datatransfer_test.moc"
