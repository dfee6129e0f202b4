// The main window driven through its controls, with settings fixtures and scripted dialogs.
#include "app/ui/mainwindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/mainscreen.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/qt/qttranslations.h"
#include "app/ui/shell.h"
#include "app/ui/singleinstance.h"
#include "app/ui/windowlauncher.h"
#include "online/dailysentence.h"
#include "platform/audio/mediaplayer.h"
#include "platform/profile.h"
#include "platform/qt/mediaplayercontrol.h"
#include "platform/random.h"
#include "tests/support/dailypages.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/windows.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

// Records which windows were asked for; "opens" those it is told to.
class RecordingLauncher : public WindowLauncher {
  public:
    using WindowLauncher::WindowLauncher;
    // Every request is recorded. true is returned only for windows listed in opens, and the main
    // window treats true as the other window having taken over.
    bool open(AppWindow window) override {
        opened.push_back(window);
        return opens.count(window) > 0;
    }
    std::vector<AppWindow> opened;
    std::set<AppWindow> opens;
};

// 小明 and bob have a class and are listed as users. progressonly has progress but no class, and the
// settings, setting and engine sections are not users. A grade of 3.12 reads as unit 3, word 12;
// 1.7 reads as unit 1, word 7.
const char* kTwoUsers =
    "[settings]\r\ndefault=小明\r\ns_time=0\r\n"
    "[setting]\r\nexample=true\r\n"
    "[中文引擎]\r\n角色=IBM Female Voice SC\r\n"
    "[英文引擎]\r\n语速=50\r\n"
    "[小明]\r\nclass=四级词汇\r\ngrade=3.12\r\nstudy=2.1\r\nwords=20\r\n"
    "[progressonly]\r\ngrade=2.2\r\nstudy=1.1\r\n"
    "[bob]\r\nclass=cet6\r\ngrade=1.7\r\n";

// This builds a mono 16-bit PCM WAVE at 11025 Hz. For 50 ms: frames = 11025*50/1000 = 551, the
// data is 1102 bytes of 0x10, and the RIFF size is 36 + 1102 = 1138.
std::string makeWaveFile(int milliseconds) {
    const int rate = 11025, frames = rate * milliseconds / 1000;
    std::string data(static_cast<std::size_t>(frames * 2), '\x10');
    // le writes the n lowest bytes of v, least significant first, as the RIFF format requires.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
        return out;
    };
    // This is the 44-byte header: a 16-byte fmt chunk, format 1, one channel, the rate, a byte
    // rate of rate*2, block align 2 and 16 bits per sample.
    return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) +
           data;
}

}  // namespace

// init gives each slot a fresh home, dialogs, launcher and offline flag. Each test loads the
// window itself through load(), after writing the settings it needs.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_home;
    test::FakeDialogs* m_dialogs = nullptr;
    RecordingLauncher* m_launcher = nullptr;
    QPointer<MainWindow> m_window;
    // Whether the connectivity checks find the network; off unless a test goes online.
    std::shared_ptr<std::atomic<bool>> m_online;
    std::unique_ptr<test::LoopbackServer> m_server;

    // The daily-sentence service, the two sites and the audio server, all on one loopback
    // server, and the network reachable.
    test::LoopbackServer& goOnline() {
        m_server = std::make_unique<test::LoopbackServer>();
        std::string base = m_server->url("/");
        // The trailing "/" is dropped so that appended paths start with a single slash.
        base.pop_back();
        std::filesystem::create_directories(m_home / "data");
        for (const char* service : {"iciba_daily", "kekenet", "iciba_news", "kekenet_audio"}) {
            profileWrite(m_home / "data" / "services.ini", service, "address", base);
        }
        // The day's answer is served before the network is reported reachable, so the first fetch
        // finds it.
        serveDay(test::kDailyContent);
        *m_online = true;
        return *m_server;
    }
    // The service's answer for whatever date is asked next, with a recording.
    void serveDay(const char* content, const std::string& date = "2018-03-05", int delayMs = 0) {
        // The answer embeds the recording's server URL for that date, and a 50 ms wave is served
        // there. delayMs holds back the answer to simulate a slow service.
        test::Reply answer{200,
                           test::dailyAnswer(date, m_server->url("/tts/" + date + ".mp3"), content),
                           "text/json"};
        answer.delayMs = delayMs;
        m_server->on("/dsapi/", answer);
        m_server->on("/tts/" + date + ".mp3", {200, makeWaveFile(50), "audio/x-wav"});
    }
    int requestsFor(const std::string& path) {
        int count = 0;
        // Only exact path matches are counted, so a page request such as List_3.shtml does not
        // count towards the list path.
        for (const auto& request : m_server->requests()) count += request.path == path;
        return count;
    }
    QString label() { return control<QLabel>("标签_每日一句")->text(); }
    static QString shown(const std::string& text) {
        // The label is compared as the user sees it, with CRLF turned into LF.
        return QString::fromStdString(text).replace("\r\n", "\n");
    }
    std::filesystem::path cache() { return m_home / "temp" / "daily"; }
    QTreeWidget* articles() { return control<QTreeWidget>("超级列表框2"); }
    QStringList articleRows() {
        QStringList rows;
        for (int i = 0; i < articles()->topLevelItemCount(); ++i)
            rows << articles()->topLevelItem(i)->text(0).trimmed();
        return rows;
    }
    void chooseRow(const QString& text) {
        for (int i = 0; i < articles()->topLevelItemCount(); ++i) {
            if (articles()->topLevelItem(i)->text(0).trimmed() == text) {
                articles()->setCurrentItem(articles()->topLevelItem(i));
                return;
            }
        }
        // A missing row ends the whole run, because the rest of the test would be meaningless.
        qFatal("no row %s", qPrintable(text));
    }

    void settings(const char* text) { test::writeGb(m_home / "sc.ini", text); }
    MainWindow* load() {
        m_window = m_launcher->loadMainWindow();
        return m_window;
    }
    template <typename T>
    T* control(const char* name) {
        return test::control<T>(m_window, name);
    }
    QTreeWidget* users() { return control<QTreeWidget>("超级列表框1"); }
    QString welcome() { return control<QTextEdit>("超级编辑框1")->toPlainText(); }
    QStringList rowNames() {
        QStringList names;
        for (int i = 0; i < users()->topLevelItemCount(); ++i)
            names << users()->topLevelItem(i)->text(0);
        return names;
    }
    // The click goes to the centre of the row inside the viewport. Because the handler runs after
    // the click, the wait lasts until a new dialog is recorded; each click on a user is expected
    // to show one.
    void clickRow(int row) {
        QTreeWidgetItem* item = users()->topLevelItem(row);
        QRect rect = users()->visualItemRect(item);
        const auto shown = m_dialogs->shown().size();
        QTest::mouseClick(users()->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(m_dialogs->shown().size() > shown);  // the handler runs after the click
    }
    QAction* action(const char* caption) {
        QAction* found = m_window->findChild<QAction*>(QString::fromUtf8(caption));
        if (!found) qFatal("no menu item %s", caption);
        return found;
    }

  private slots:
    // At the end of the program the kept workers are asked to stop; one that ignores the request
    // is left behind after the wait instead of holding the program.
    void workersAreStoppedAtTheEndAndOneThatCannotStopIsLeft() {
        test::FakeDialogs dialogs;
        WindowLauncher launcher(dialogs);
        // The first worker watches its stop_token, so it ends once stopping is requested, and 30
        // seconds is plenty.
        launcher.keepWorker(std::jthread([](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
        QVERIFY(launcher.stopWorkers(std::chrono::seconds(30)));
        // After a successful stop no workers remain, so a zero wait also succeeds.
        QVERIFY(launcher.stopWorkers(std::chrono::milliseconds(0)));  // none left

        auto release = std::make_shared<std::atomic<bool>>(false);
        // This worker takes no stop_token and runs until release is set, so a 50 ms wait must
        // report that it could not be stopped.
        launcher.keepWorker(std::jthread([release] {
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
        QVERIFY(!launcher.stopWorkers(std::chrono::milliseconds(50)));
        *release = true;  // so that this test program ends in order
    }

    void init() {
        m_home = test::makeTempDir("wordfern-window-");
        setProgramFolder(m_home);
        m_dialogs = new test::FakeDialogs;
        m_launcher = new RecordingLauncher(*m_dialogs);
        m_online = std::make_shared<std::atomic<bool>>(false);
        DailyContentServices daily;
        daily.clock = std::make_shared<ManualClock>(LocalTime{2018, 3, 5, 9, 30, 0});
        daily.seed = [] { return 7u; };
        // The lambda holds the shared flag and reads it on every call, so a test can change
        // connectivity after the window is loaded.
        daily.isConnected = [online = m_online](std::stop_token) { return online->load(); };
        daily.checkOnline = daily.isConnected;
        m_launcher->setDailyContent(std::move(daily));
    }
    void cleanup() {
        // QPointer makes this delete a no-op when a test already deleted or replaced the window.
        delete m_window.data();
        delete m_launcher;
        delete m_dialogs;
        m_server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    void controlsMenusAndGenericGreeting() {
        load();
        // Sound, the desktop's GIO, archives and SQLite are loaded on first use, not on the way
        // to the first window.
        for (const char* library : {"libgstreamer-1.0.so.0", "libgio-2.0.so.0",
                                    "libarchive.so.13", "libsqlite3.so.0"}) {
            // With RTLD_NOLOAD, dlopen returns a handle only if the library is already loaded.
            // Non-null therefore means that loading the window pulled the library in.
            QVERIFY2(!dlopen(library, RTLD_NOW | RTLD_NOLOAD), library);
        }
        QCOMPARE(m_window->windowTitle(), QString("Wordfern"));
        QVERIFY(m_window->isVisible());
        // No group number is named unless data/services.ini names one.
        QCOMPARE(welcome(),
                 QString("欢迎你的到来，你可以在菜单里注册你要被的单词或者看看英语沙龙"));
        QVERIFY(!control<QPushButton>("按钮1")->isEnabled());
        QCOMPARE(control<QPushButton>("按钮1")->text(), QString("开始背单词"));
        QCOMPARE(control<QPushButton>("按钮2")->text(), QString("阅览"));
        QCOMPARE(control<QGroupBox>("分组框_超级列表框1")->title(), QString("用户选择"));
        QCOMPARE(control<QGroupBox>("分组框_组合框1")->title(), QString("英语沙龙"));
        QCOMPARE(control<QGroupBox>("分组框_超级列表框2")->title(), QString("内容"));
        control<QLabel>("标签_每日一句");
        control<QComboBox>("组合框1");
        control<QTreeWidget>("超级列表框2");
        control<MediaPlayerControl>("媒体播放");
        QCOMPARE(users()->columnCount(), 4);
        QStringList headers;
        for (int c = 0; c < 4; ++c) {
            headers << users()->headerItem()->text(c);
            // Each column is at least 50 px wide and at least as wide as its header text.
            QVERIFY2(users()->columnWidth(c) >= 50, qPrintable(QString::number(c)));
            QVERIFY(users()->columnWidth(c) >=
                    users()->fontMetrics().horizontalAdvance(headers.last()));
        }
        QCOMPARE(headers, (QStringList{"用户名", "类型", "单元", "单词"}));
        QCOMPARE(users()->topLevelItemCount(), 0);

        // The expected item texts put shortcuts after a tab, and the empty string is the
        // separator's text.
        const QList<QPair<QString, QStringList>> menus = {
            {"选项", {"注册新的背单词", "单词接龙\tCtrl+Z", "翻译\tCtrl+T", "收藏\tCtrl+C",
                      "学习统计\tCtrl+I", "错词本\tCtrl+M", "导出到 Anki…\tCtrl+E",
                      "备份学习数据…\tCtrl+B", "恢复学习数据…\tCtrl+Shift+B", "",
                      "只在状态栏显示成功消息"}},
            {"播放控制", {"播放\tF5", "暂停_继续播放\tF6", "停止播放\tF7"}},
            {"关于", {"说明文档", "更新日志", "加入QQ群", "打开在Lanternhall的页面", "检查更新"}},
        };
        const QList<QAction*> bar = m_window->menuBar()->actions();
        QCOMPARE(bar.size(), menus.size());
        for (int m = 0; m < menus.size(); ++m) {
            QCOMPARE(bar[m]->text(), menus[m].first);
            QStringList items;
            for (QAction* item : bar[m]->menu()->actions()) items << item->text();
            QCOMPARE(items, menus[m].second);
        }
        QCOMPARE(action("单词接龙")->shortcut(), QKeySequence("Ctrl+Z"));
        QCOMPARE(action("暂停_继续播放")->shortcut(), QKeySequence(Qt::Key_F6));
        for (const char* name :
             {"超级编辑框1", "按钮1", "超级列表框1", "分组框_超级列表框1", "标签_每日一句",
              "组合框1", "分组框_组合框1", "按钮2", "超级列表框2", "分组框_超级列表框2"}) {
            // Every named control must carry an accessible name.
            QVERIFY2(!control<QWidget>(name)->accessibleName().isEmpty(), name);
        }
        // The daily sentence's double-click is reachable from the keyboard too.
        QVERIFY(control<QLabel>("标签_每日一句")->focusPolicy() & Qt::TabFocus);

        // From the keyboard: F10 opens the first menu, the arrows move on, Enter chooses.
        m_window->show();
        // Key presses reach the menu bar only once the window is shown and active.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_F10);
        QMenu* options = bar[0]->menu();
        QTRY_VERIFY(options->isVisible());
        QTest::keyClick(options, Qt::Key_Right);
        QTRY_VERIFY(bar[1]->menu()->isVisible());
        QTest::keyClick(bar[1]->menu(), Qt::Key_Escape);
    }

    void greetsDefaultUserAndListsOnlyUsers() {
        settings(kTwoUsers);
        load();
        // Grade 3.12 produces 地3单元 and 地12个单词 in the greeting.
        QCOMPARE(welcome(),
                 QString("欢迎 小明 的到来\n\n四级词汇\n背单词，被到了 地3单元 地12个单词"));
        QVERIFY(control<QPushButton>("按钮1")->isEnabled());
        QCOMPARE(rowNames(), (QStringList{"小明", "bob"}));
        QTreeWidgetItem* bob = users()->topLevelItem(1);
        QCOMPARE(bob->text(1), QString("cet6"));
        QCOMPARE(bob->text(2), QString("1"));
        QCOMPARE(bob->text(3), QString("7"));
        // A class name wider than 50 pixels is not cut off.
        QVERIFY(users()->columnWidth(1) >= users()->fontMetrics().horizontalAdvance("四级词汇"));
    }

    void defaultUserWithoutListAndAUserNamedSettings() {
        // A default user without a class gets a greeting with no class line, a disabled start
        // button and no rows.
        settings("[settings]\r\ndefault=progressonly\r\n[progressonly]\r\ngrade=2.2\r\n");
        load();
        QCOMPARE(welcome(), QString("欢迎 progressonly 的到来\n\n"));
        QVERIFY(!control<QPushButton>("按钮1")->isEnabled());
        QCOMPARE(users()->topLevelItemCount(), 0);
        delete m_window.data();

        // A user section can be named settings; with a class it is listed and can start.
        settings("[settings]\r\ndefault=settings\r\nclass=cet4\r\ngrade=2.5\r\n");
        load();
        QCOMPARE(rowNames(), (QStringList{"settings"}));
        QVERIFY(control<QPushButton>("按钮1")->isEnabled());
    }

    void clickAndEnterSetTheDefaultWithAMessage() {
        settings(kTwoUsers);
        load();
        // Clicking bob makes him the default and rewrites the greeting. Clicking him again changes
        // nothing but shows the message again, so two messages are recorded.
        clickRow(1);
        QCOMPARE(QString::fromStdString(defaultUser()), QString("bob"));
        QCOMPARE(welcome(), QString("欢迎 bob 的到来\n\ncet6\n背单词，被到了 地1单元 地7个单词"));
        QCOMPARE(rowNames(), (QStringList{"小明", "bob"}));
        clickRow(1);
        QCOMPARE(rowNames(), (QStringList{"小明", "bob"}));
        QCOMPARE(int(m_dialogs->shown().size()), 2);
        for (const auto& shown : m_dialogs->shown()) {
            QCOMPARE(QString::fromStdString(shown.text), QString("cet6 设为默认背单词"));
            QCOMPARE(QString::fromStdString(shown.title), QString("Wordfern"));
            QVERIFY(shown.kind == test::FakeDialogs::Kind::Message);
            QVERIFY(shown.icon == Icon::Information);
        }

        users()->setCurrentItem(users()->topLevelItem(0));
        // Return on the current row does what a click does.
        QTest::keyClick(users(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(defaultUser()), QString("小明"));
        QCOMPARE(QString::fromStdString(m_dialogs->shown().back().text),
                 QString("四级词汇 设为默认背单词"));
    }

    // Choosing a user changes the users alone: the daily sentence on show stays, and neither the
    // sentence nor the network is asked again.
    void choosingAUserLeavesTheDailySentenceAlone() {
        goOnline();
        settings(kTwoUsers);
        load();
        QTRY_COMPARE(label(), shown(test::dailyLabel("2018-03-05")));
        QTRY_VERIFY(control<QComboBox>("组合框1")->isEnabled());
        // Requests are cleared and the network is turned off after the first fetch. Any new fetch
        // or network check would show up as a request or as a disabled salon list.
        m_server->clearRequests();
        *m_online = false;  // a new network check would disable the salon
        clickRow(1);
        QTest::qWait(100);
        QCOMPARE(label(), shown(test::dailyLabel("2018-03-05")));
        QVERIFY(m_server->requests().empty());
        QVERIFY(control<QComboBox>("组合框1")->isEnabled());
    }

    void deleteAsksAndRemovesOnlyOnYes() {
        settings(kTwoUsers);
        test::writeBytes(m_home / "school" / "cet6" / "unit1" / "unit1.xml", "x");
        test::writeBytes(m_home / "school" / "四级词汇" / "unit1" / "unit1.xml", "x");
        load();
        const QString greeting = welcome();

        // Delete with no row selected asks nothing and removes nothing.
        users()->setCurrentItem(nullptr);
        users()->clearSelection();
        QTest::keyClick(users(), Qt::Key_Delete);
        QVERIFY(m_dialogs->shown().empty());

        users()->setCurrentItem(users()->topLevelItem(1));
        // The No answer is queued before the key press that brings the question.
        m_dialogs->answerAsk(DialogButton::No);
        QTest::keyClick(users(), Qt::Key_Delete);
        QCOMPARE(int(m_dialogs->shown().size()), 1);
        const auto& question = m_dialogs->shown().back();
        QVERIFY(question.kind == test::FakeDialogs::Kind::Ask);
        QCOMPARE(QString::fromStdString(question.text), QString("是否删除bob 和所下载的内容"));
        QCOMPARE(QString::fromStdString(question.title), QString("Wordfern"));
        // An empty optional icon means the question is shown without one.
        QVERIFY(!question.icon);
        QVERIFY(std::filesystem::exists(m_home / "school" / "cet6" / "unit1" / "unit1.xml"));
        QCOMPARE(rowNames(), (QStringList{"小明", "bob"}));

        m_dialogs->answerAsk(DialogButton::Yes);
        QTest::keyClick(users(), Qt::Key_Delete);
        // On Yes, bob's whole class folder is removed while 小明's stays. His settings section goes,
        // so the read falls back to "gone"; the default is expected to be empty afterwards and the
        // greeting unchanged.
        QVERIFY(!std::filesystem::exists(m_home / "school" / "cet6"));
        QVERIFY(std::filesystem::exists(m_home / "school" / "四级词汇" / "unit1" / "unit1.xml"));
        QCOMPARE(rowNames(), (QStringList{"小明"}));
        QCOMPARE(QString::fromStdString(readSetting("bob", "class", "gone")), QString("gone"));
        QCOMPARE(QString::fromStdString(defaultUser()), QString());
        QCOMPARE(welcome(), greeting);
    }

    void deleteNeverLeavesSchool() {
        // The classes ".." and "../outside" point outside school. Deleting either user must remove
        // its row and section but not school/cet4 or the outside folder.
        settings("[settings]\r\ndefault=eve\r\n[eve]\r\nclass=..\r\n[mal]\r\nclass=../outside\r\n");
        test::writeBytes(m_home / "school" / "cet4" / "unit1.xml", "x");
        test::writeBytes(m_home / "outside" / "keep.txt", "x");
        load();
        QCOMPARE(rowNames(), (QStringList{"eve", "mal"}));
        // Each pass deletes row 0, so the two passes remove eve and then mal.
        for (int i = 0; i < 2; ++i) {
            users()->setCurrentItem(users()->topLevelItem(0));
            m_dialogs->answerAsk(DialogButton::Yes);
            QTest::keyClick(users(), Qt::Key_Delete);
        }
        QVERIFY(std::filesystem::exists(m_home / "school" / "cet4" / "unit1.xml"));
        QVERIFY(std::filesystem::exists(m_home / "outside" / "keep.txt"));
        QCOMPARE(users()->topLevelItemCount(), 0);
        // At most the settings section may remain.
        QVERIFY(sectionNames().size() <= 1);  // only "settings" may remain
    }

    void menusOpenWindowsThroughTheLauncher() {
        settings(kTwoUsers);
        load();
        action("单词接龙")->trigger();
        action("翻译")->trigger();
        action("收藏")->trigger();
        action("注册新的背单词")->trigger();
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        // Nothing was opened, so the launcher records each request in order and the window stays.
        QCOMPARE(m_launcher->opened,
                 (std::vector<AppWindow>{AppWindow::WordChain, AppWindow::Translation,
                                         AppWindow::Favourites, AppWindow::Registration,
                                         AppWindow::Study}));
        // Nothing opened, so the main window stays.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window);

        // A study window that opens takes over: the main window goes.
        m_launcher->opens.insert(AppWindow::Study);
        QTest::mouseClick(control<QPushButton>("按钮1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);
    }

    // Ctrl+C opens 收藏 and Ctrl+Z the game, unless a text with a selection has the focus:
    // then Ctrl+C copies it.
    void copyWinsOverTheMenuKeysWhereTextIsSelected() {
        settings(kTwoUsers);
        load();
        QTextEdit* welcome = control<QTextEdit>("超级编辑框1");
        m_window->show();
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        welcome->setFocus();
        QTest::keyClick(welcome, Qt::Key_C, Qt::ControlModifier);
        // No text is selected, so Ctrl+C goes to the menu.
        QCOMPARE(m_launcher->opened, std::vector<AppWindow>{AppWindow::Favourites});

        welcome->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(welcome, Qt::Key_C, Qt::ControlModifier);
        // With a selection, Ctrl+C copies instead and the launcher gets no new request.
        QCOMPARE(m_launcher->opened.size(), std::size_t(1));
        QCOMPARE(QGuiApplication::clipboard()->text(), welcome->toPlainText());
        // The welcome text is read-only, so Ctrl+Z has nothing to undo and goes to the menu.
        QTest::keyClick(welcome, Qt::Key_Z, Qt::ControlModifier);  // read-only: nothing to undo
        QCOMPARE(m_launcher->opened.back(), AppWindow::WordChain);
    }

    // The web items and the feedback group come from data/services.ini. What it leaves empty is
    // disabled or left out, so nobody is sent to an address or a group that nobody keeps.
    void aboutMenuOpensDocumentsAndTheConfiguredAddresses() {
        struct Case {
            const char* what;
            std::optional<std::string> services;  // data/services.ini
            QString chatGroup;                    // what 加入QQ群 opens; empty: disabled
            QString forum;
            QString greetingEnd;  // after the invitation to register
        };
        const Case cases[] = {
            {"no services file", std::nullopt, {}, {}, {}},
            {"as shipped",
             test::readBytes(std::filesystem::path(WF_SOURCE_DIR) / "data" / "services.ini"),
             {},
             {},
             {}},
            {"configured",
             "[chat_group]\r\naddress=https://chat.example/join?g=1\r\nnumber=123456\r\n"
             "[forum]\r\naddress=https://forum.example/t/1/\r\n",
             "https://chat.example/join?g=1", "https://forum.example/t/1/",
             "，对本软件有什么建议和意见请加群反馈\nWordfern:123456"},
        };
        for (const Case& c : cases) {
            // The data folder is removed before each case, so an earlier case's services file
            // cannot carry over.
            std::filesystem::remove_all(m_home / "data");
            if (c.services) test::writeBytes(m_home / "data" / "services.ini", *c.services);
            load();
            QCOMPARE(welcome(), "欢迎你的到来，你可以在菜单里注册你要被的单词或者看看英语沙龙" +
                                    c.greetingEnd);
            std::vector<std::string> opened;
            // The opener records each target instead of opening it; returning false reports that
            // nothing was opened.
            m_window->setShellOpener([&](const std::string& target) {
                opened.push_back(target);
                return false;
            });
            QCOMPARE(action("加入QQ群")->isEnabled(), !c.chatGroup.isEmpty());
            QCOMPARE(action("打开在Lanternhall的页面")->isEnabled(), !c.forum.isEmpty());
            for (const char* item :
                 {"说明文档", "更新日志", "加入QQ群", "打开在Lanternhall的页面"}) {
                action(item)->trigger();
            }
            // The two documents are always opened from the top of the program folder. A disabled
            // action's trigger emits nothing, so an address is expected only when configured.
            std::vector<std::string> expected{(m_home / "说明.txt").string(),
                                              (m_home / "更新日志.txt").string()};
            for (const QString& address : {c.chatGroup, c.forum}) {
                if (!address.isEmpty()) expected.push_back(address.toStdString());
            }
            QVERIFY2(opened == expected, c.what);
            delete m_window.data();
        }

        load();
        // Without an updater nothing is reported and the window stays.
        action("检查更新")->trigger();
        QVERIFY(m_dialogs->shown().empty());
    }

    // The updater belongs to the program, not to the data folder that --home names: it is
    // found beside the executable, or where an installation keeps its helper programs.
    void updaterIsFoundWithTheProgramNotInTheHomeFolder() {
        struct Layout {
            const char* what;
            const char* executable;
            const char* updater;
        };
        const Layout layouts[] = {
            {"beside the program", "portable/wordfern", "portable/update"},
            {"installed", "usr/bin/wordfern", "usr/lib/wordfern/update"},
        };
        const auto programs = test::makeTempDir("wordfern-programs-");
        // Writes the arguments it was given to RECORD, in one rename.
        auto writeUpdater = [](const std::filesystem::path& updater,
                               const std::filesystem::path& record) {
            // The script writes RECORD.tmp and then renames it, so the exists check never sees a
            // half-written record.
            test::writeBytes(updater, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record.string() +
                                          ".tmp\" && mv \"" + record.string() + ".tmp\" \"" +
                                          record.string() + "\"\n");
            // owner_all makes the script executable.
            std::filesystem::permissions(updater, std::filesystem::perms::owner_all);
        };
        const auto decoyRecord = m_home / "decoy-ran.txt";
        // A decoy updater sits in the home folder and must never run.
        writeUpdater(m_home / "update", decoyRecord);
        load();
        for (const Layout& layout : layouts) {
            const auto record = programs / (std::string(layout.what) + ".txt");
            writeUpdater(programs / layout.updater, record);
            test::writeBytes(programs / layout.executable, "");
            m_window->setExecutable(programs / layout.executable);
            action("检查更新")->trigger();
            QTRY_VERIFY2_WITH_TIMEOUT(std::filesystem::exists(record), layout.what, 20000);
            // Each argument is followed by "|", so the updater was called with exactly "wordfern"
            // and "updated".
            QCOMPARE(QString::fromStdString(test::readBytes(record)), QString("wordfern|updated|"));
        }
        QVERIFY(!std::filesystem::exists(decoyRecord));
        std::error_code ec;
        std::filesystem::remove_all(programs, ec);
    }

    // An installed program is updated by its package manager: the updater installed with it is
    // not started, and the user is told where updates come from.
    void anInstalledProgramPointsToThePackageManagerForUpdates() {
        const auto prefix = test::makeTempDir("wordfern-installed-");
        const auto record = prefix / "updater-ran.txt";
        // Unlike the installed layout above, this prefix also holds share/wordfern/data. With it,
        // a message is expected in place of the updater.
        test::writeBytes(prefix / "lib/wordfern/update",
                         "#!/bin/sh\ntouch \"" + record.string() + "\"\n");
        std::filesystem::permissions(prefix / "lib/wordfern/update",
                                     std::filesystem::perms::owner_all);
        test::writeBytes(prefix / "bin/wordfern", "");
        test::writeBytes(prefix / "share/wordfern/data/tt.dat", "apple---苹果");
        load();
        m_window->setExecutable(prefix / "bin/wordfern");
        action("检查更新")->trigger();
        QCOMPARE(m_dialogs->shown().size(), std::size_t{1});
        const auto& shown = m_dialogs->shown().front();
        QCOMPARE(shown.kind, test::FakeDialogs::Kind::Message);
        QCOMPARE(shown.text, std::string(kInstalledUpdatesMessage));
        QCOMPARE(shown.title, std::string("Wordfern"));
        QCOMPARE(shown.icon, std::optional<Icon>(Icon::Information));
        // The wait gives a wrongly started updater time to create the record before its absence is
        // checked.
        QTest::qWait(500);  // long enough for a started updater to leave its mark
        QVERIFY(!std::filesystem::exists(record));
        std::error_code ec;
        std::filesystem::remove_all(prefix, ec);
    }

    void playCommandsDriveTheMediaPlayer() {
        // The fake sink plays in real time, so the 20 s file is still playing while the commands
        // below run.
        qputenv("WORDFERN_AUDIO_SINK", "fakesink sync=true");
        test::writeBytes(m_home / "daily.wav", makeWaveFile(20000));
        load();
        MediaPlayer& player = control<MediaPlayerControl>("媒体播放")->player();
        action("播放")->trigger();  // nothing to play yet
        // Nothing has been given to the player, so Play leaves it closed.
        QCOMPARE(player.status(), MediaPlayer::Status::Closed);

        m_window->setContentAudio((m_home / "daily.wav").string());
        action("播放")->trigger();
        QCOMPARE(player.status(), MediaPlayer::Status::Playing);
        action("暂停_继续播放")->trigger();
        QCOMPARE(player.status(), MediaPlayer::Status::Paused);
        action("暂停_继续播放")->trigger();
        QCOMPARE(player.status(), MediaPlayer::Status::Playing);
        action("停止播放")->trigger();
        QCOMPARE(player.status(), MediaPlayer::Status::Stopped);
        // Stop rewinds to position 0.
        QCOMPARE(player.position(), 0);
        action("暂停_继续播放")->trigger();  // stopped: neither pause nor play
        QCOMPARE(player.status(), MediaPlayer::Status::Stopped);
    }

    void programSurvivesTheMainWindowBeingReplaced() {
        // The window shown during the handover keeps the application from having no visible window
        // while the main window is deleted and loaded again.
        QWidget standIn;  // the window that takes over, as the registration window will
        bool aliveAfterHandover = false;
        QTimer::singleShot(0, [&] {
            load();
            standIn.show();
            delete m_window.data();
            load();
            standIn.close();
        });
        // Closing the new window closes the last one, which ends exec with 0. The window is
        // expected to be deleted once closed.
        QTimer::singleShot(100, [&] {
            aliveAfterHandover = true;
            m_window->close();  // the last window: the program ends
        });
        QTimer safety;
        safety.setSingleShot(true);
        // If the loop never ends, the safety timer exits with 2 after 60 s and the comparison
        // fails.
        connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        safety.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(aliveAfterHandover);
        QVERIFY(!m_window);
    }

    void standardButtonsSpeakChinese() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(folder + "/qtbase_zh_CN.qm")) {
            QSKIP(
                qPrintable("Qt's Chinese translations are not installed (package "
                           "qt6-translations-l10n, no qtbase_zh_CN.qm in " +
                           folder + ")"));
        }
        QTranslator* translator = installQtChineseTranslations(*qApp);
        QVERIFY(translator);
        QMessageBox box(QMessageBox::Question, "Wordfern", "?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        const QPair<QMessageBox::StandardButton, QString> buttons[] = {
            {QMessageBox::Yes, "是"},
            {QMessageBox::No, "否"},
            {QMessageBox::Ok, "确定"},
            {QMessageBox::Cancel, "取消"},
        };
        for (const auto& [button, text] : buttons) {
            // startsWith accepts a translated text that continues after the expected word.
            QVERIFY2(box.button(button)->text().startsWith(text),
                     qPrintable(box.button(button)->text()));
        }
        // The translator is removed so that later tests see untranslated buttons.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // The answer is taken on a worker and reaches the label only through the window thread; a
    // second start on the same day shows the kept answer at once and asks the service nothing.
    void dailySentenceArrivesByQueuedCallAndIsKeptForTheDay() {
        goOnline();
        load();
        // This is the label's design-time text, before any answer has arrived.
        const QString design = label();
        // Nothing goes online before the window has painted ...
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(m_server->requests().size(), 0);
        // ... and it starts right after, without any other event being handled.
        m_window->grab();
        QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
        // No event is handled here: however far the worker gets, the label cannot change.
        const auto recording = cache() / "2018-03-05.mp3";
        for (int i = 0; i < 1000 && !std::filesystem::exists(recording); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QVERIFY(std::filesystem::exists(recording));
        // Even 200 ms later the label is unchanged: the answer can reach it only through a queued
        // call on the window thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QCOMPARE(label(), design);
        // QTRY processes events, so the queued call runs and the label takes the sentence.
        QTRY_COMPARE(label(), shown(test::dailyLabel("2018-03-05")));
        QVERIFY(std::filesystem::exists(cache() / "2018-03-05.ht"));
        QCOMPARE(requestsFor("/dsapi/"), 1);
        // A screen reader gets the sentence, not only the label's name.
        QAccessibleInterface* face =
            QAccessible::queryAccessibleInterface(control<QLabel>("标签_每日一句"));
        QVERIFY(face);
        QVERIFY(face->text(QAccessible::Description).startsWith(label()));

        // The window is reloaded on the same day, so the label comes from the kept .ht file at
        // once and no request is made within 200 ms.
        delete m_window.data();
        m_server->clearRequests();
        load();
        QCOMPARE(label(), shown(test::dailyLabel("2018-03-05")));
        QTest::qWait(200);
        QCOMPARE(requestsFor("/dsapi/"), 0);
    }

    // A date chosen while the opening fetch is still waiting for a slow service: the later
    // fetch's answer is the one on show, also after the earlier answer would have come.
    void aLaterFetchTakesThePlaceOfAnEarlierSlowOne() {
        goOnline();
        serveDay("The slow answer of the opening fetch.", "2018-03-05", 1500);
        load();
        // The wait lasts until the slow opening request has reached the server, so the later fetch
        // really overtakes it.
        QTRY_COMPARE(requestsFor("/dsapi/"), 1);
        serveDay(test::kDailyContent, "2017-01-01");
        auto* sentence = control<QLabel>("标签_每日一句");
        m_dialogs->answerInput("2017-01-01");
        // The first double-click copies and plays; the second asks for a date and takes the queued
        // answer.
        QTest::mouseDClick(sentence, Qt::LeftButton);
        QTest::mouseDClick(sentence, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(m_window->dateText()), QString("2017-01-01"));
        QTRY_COMPARE(label(), shown(test::dailyLabel("2017-01-01")));
        // After 2 s, well past the slow answer's 1.5 s delay, the later date must still be on
        // show.
        QTest::qWait(2000);
        QCOMPARE(label(), shown(test::dailyLabel("2017-01-01")));
        QVERIFY(std::filesystem::exists(cache() / "2017-01-01.ht"));
        QVERIFY(std::filesystem::exists(cache() / "2017-01-01.mp3"));
    }

    void doubleClickPlaysCopiesThenAsksForADateByMouseOrKeyboard() {
        qputenv("WORDFERN_AUDIO_SINK", "fakesink sync=false");
        // Today's answer and recording are already in the cache, so the label needs no network.
        test::writeGb(cache() / "2018-03-05.ht", test::keptAnswer("2018-03-05"));
        test::writeBytes(cache() / "2018-03-05.mp3", makeWaveFile(200));
        load();
        QCOMPARE(label(), shown(test::dailyLabel("2018-03-05")));  // at once, from the cache
        auto* sentence = control<QLabel>("标签_每日一句");
        // The salon's network check starts once the window has painted and tells its result in
        // the status line: it is over before the line is read below.
        QTRY_COMPARE(control<QComboBox>("组合框1")->toolTip(),
                     QString("没有网络连接：英语沙龙的文章需要联网才能阅览"));

        // The first double-click copies the label text and loads today's kept recording. No dialog
        // appears, and showMode stays true.
        QTest::mouseDClick(sentence, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), label());
        QCOMPARE(m_window->contentAudio(), (cache() / "2018-03-05.mp3").string());
        QVERIFY(m_window->showMode());
        QVERIFY(m_dialogs->shown().empty());

        // Cancelled: the next double-click asks again.
        QTest::mouseDClick(sentence, Qt::LeftButton);
        QCOMPARE(int(m_dialogs->shown().size()), 1);
        const auto asked = m_dialogs->shown().back();
        QCOMPARE(asked.kind, test::FakeDialogs::Kind::Input);
        QCOMPARE(QString::fromStdString(asked.text), QString("请根据所给的日期格式进行填写"));
        QCOMPARE(QString::fromStdString(asked.title), QString("查看过去的每日一句"));
        QVERIFY(m_window->showMode());

        // Enter does what the double-click does. What is no date is refused: nothing fetched,
        // no file named after it, and the next Enter asks again.
        sentence->setFocus();
        // Each entry is refused: an impossible day, slashes, a climbing path, an added query and
        // an empty answer. After clear, the input and the warning make two records.
        for (const char* typed : {"2017-02-30", "2017/01/01", "../../sc", "2017-01-01&x=1", ""}) {
            m_dialogs->clear();
            m_dialogs->answerInput(typed);
            QTest::keyClick(sentence, Qt::Key_Return);
            QCOMPARE(int(m_dialogs->shown().size()), 2);
            QCOMPARE(m_dialogs->shown().back().kind, test::FakeDialogs::Kind::Message);
            QCOMPARE(m_dialogs->shown().back().icon, std::optional<Icon>(Icon::Warning));
            QVERIFY(m_window->showMode());
            QCOMPARE(QString::fromStdString(m_window->dateText()), QString("2018-03-05"));
        }
        // The cache still holds only today's .ht and .mp3, so no refused text became a file name.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(cache()), {}), 2);

        // Offline, a past date that was never kept: the kept day is shown, and the status line
        // says which day that is instead; its own recording is what plays next.
        m_dialogs->answerInput(" 2017-01-01 ");
        QTest::keyClick(sentence, Qt::Key_Return);
        QVERIFY(!m_window->showMode());
        QCOMPARE(QString::fromStdString(m_window->dateText()), QString("2017-01-01"));
        QStatusBar* status = m_window->findChild<QStatusBar*>("状态栏");
        QTRY_VERIFY(status->currentMessage().contains("2017-01-01"));
        QVERIFY(status->currentMessage().contains("2018-03-05"));
        QCOMPARE(label(), shown(test::dailyLabel("2018-03-05")));
        // That date has no kept recording, so Space plays today's.
        QTest::keyClick(sentence, Qt::Key_Space);
        QCOMPARE(m_window->contentAudio(), (cache() / "2018-03-05.mp3").string());
    }

    void offlineTheSalonIsDisabledAndAKeptSentenceShows() {
        load();
        const QString design = label();
        QStatusBar* status = m_window->findChild<QStatusBar*>("状态栏");
        // The wait lasts until the salon's tooltip no longer says the check is under way.
        QTRY_VERIFY(!control<QComboBox>("组合框1")->toolTip().contains("正在"));
        for (const char* name : {"组合框1", "按钮2", "超级列表框2"}) {
            QVERIFY2(!control<QWidget>(name)->isEnabled(), name);
            QVERIFY2(control<QWidget>(name)->toolTip().contains("网络"), name);
        }
        QCOMPARE(control<QComboBox>("组合框1")->count(), 0);
        QTRY_VERIFY(status->currentMessage().contains("网络"));
        // The cache is empty, so the label keeps its design-time text.
        QCOMPARE(label(), design);  // nothing kept: the label keeps its own text
        delete m_window.data();

        // Kept answers of other days: one of them, drawn with the fixed seed.
        for (const char* date : {"2017-01-01", "2017-06-30", "2018-01-01"}) {
            test::writeGb(cache() / (std::string(date) + ".ht"),
                          test::keptAnswer(date, std::string("Kept on ") + date));
        }
        // The expected label is computed with the same seed 7 that the launcher's seed returns,
        // over the same cache, so the window must pick the same kept day.
        SystemRandom sameSeed(7);
        DailySentenceSource source;
        source.cacheFolder = cache();
        source.isConnected = [] { return false; };
        source.random = &sameSeed;
        const DailySentence expected = FetchDailySentence("2018-03-05", "2018-03-05", source);
        QVERIFY(!expected.labelText.empty());
        load();
        QTRY_COMPARE(label(), shown(expected.labelText));
        delete m_window.data();

        // Today's kept answer counts offline too.
        test::writeGb(cache() / "2018-03-05.ht", test::keptAnswer("2018-03-05"));
        load();
        QCOMPARE(label(), shown(test::dailyLabel("2018-03-05")));
    }

    // The list comes from a slow site on a worker: the window goes on handling events, the list
    // says it is loading, and the page jump, the refused numbers and an article follow.
    void kekenetListLoadsWithoutBlockingAndJumpsToAPage() {
        qputenv("WORDFERN_AUDIO_SINK", "fakesink sync=false");
        test::LoopbackServer& server = goOnline();
        // The list page answers after 800 ms, long enough to see the window keep handling events.
        test::Reply slowList{200, test::kekenetListPage(10, 35)};
        slowList.delayMs = 800;
        server.on("/menu/14244/", slowList);
        // Page 3 is served with issue numbers starting at 21.
        server.on("/menu/14244/List_3.shtml", {200, test::kekenetListPage(10, 35, "\r\n", 21)});
        server.on("/menu/201803/5423.shtml", {200, test::kekenetArticlePage("Sound/phrase.mp3")});
        load();
        auto* sources = control<QComboBox>("组合框1");
        QTRY_VERIFY(sources->isEnabled());
        QCOMPARE(sources->count(), 2);
        QCOMPARE(sources->itemText(0), QString("每日短语"));
        QCOMPARE(sources->itemText(1), QString("BBC-今日短语"));
        QCOMPARE(sources->currentIndex(), 0);

        // The timer ticks every 20 ms only while the event loop runs; at least 5 ticks during the
        // load prove the loop was not blocked.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        QCOMPARE(articleRows(), QStringList{"正在加载…"});
        // Eleven rows are expected: 10 articles plus the page-jump row.
        QTRY_COMPARE_WITH_TIMEOUT(articles()->topLevelItemCount(), 11, 20000);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));  // it never stood still
        QCOMPARE(articles()->headerItem()->text(1), QString("摘要"));
        QCOMPARE(articleRows().first(), QString("每日短语第1期"));
        QCOMPARE(articleRows().last(), QString("页码跳转-35"));
        QCOMPARE(m_window->maxPage(), 35);
        QCOMPARE(int(m_window->articleLinks().size()), 10);

        chooseRow("页码跳转-35");
        const auto before = server.requests().size();
        // Zero, negative, non-numeric and fractional page numbers each get a warning and send no
        // request.
        for (const char* typed : {"0", "-3", "three", "2.5"}) {
            m_dialogs->answerInput(typed);
            QTest::keyClick(articles(), Qt::Key_Return);
            QCOMPARE(m_dialogs->shown().back().icon, std::optional<Icon>(Icon::Warning));
        }
        QCOMPARE(server.requests().size(), before);
        m_dialogs->clear();
        m_dialogs->answerInput("3");
        QTest::keyClick(articles(), Qt::Key_Return);
        // After clear, the first record is the input dialog, whose text states the maximum page.
        QCOMPARE(QString::fromStdString(m_dialogs->shown().front().text), QString("最大页码为35"));
        QCOMPARE(QString::fromStdString(m_dialogs->shown().front().title), QString("页码跳转"));
        QTRY_COMPARE(articleRows().last(), QString("当前页码：3"));
        QCOMPARE(requestsFor("/menu/14244/List_3.shtml"), 1);
        QCOMPARE(articleRows().first(), QString("每日短语第21期"));
        // On the new page the jump row follows the 10 articles, and the current-page row comes
        // last.
        QCOMPARE(articleRows().at(10), QString("页码跳转-35"));

        chooseRow("每日短语第23期");
        const QRect rect = articles()->visualItemRect(articles()->currentItem());
        QTest::mouseClick(articles()->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_COMPARE(welcome(), QString("今日短语Break a leg祝你好运"));
        // The article's relative recording path is resolved against the server, giving an absolute
        // URL.
        QCOMPARE(m_window->contentAudio(), m_server->url("/Sound/phrase.mp3"));
    }

    void icibaListTakesOverFromASlowerOneAndOpensOnlyWebLinks() {
        test::LoopbackServer& server = goOnline();
        test::Reply slowList{200, test::kekenetListPage(10, 35)};
        // The first source's list answers only after 1.5 s, and the other source's list is chosen
        // while it is pending.
        slowList.delayMs = 1500;
        server.on("/menu/14244/", slowList);
        server.on("/study/todays_phrase/", {200, test::icibaListPage("\r\n")});
        server.on("/study/todays_phrase/1203.shtml", {200, test::icibaArticlePage()});
        load();
        auto* sources = control<QComboBox>("组合框1");
        QTRY_VERIFY(sources->isEnabled());
        QTest::mouseClick(control<QPushButton>("按钮2"), Qt::LeftButton);
        // Switching sources waits until the slow request has reached the server.
        QTRY_COMPARE(requestsFor("/menu/14244/"), 1);
        sources->setCurrentIndex(1);
        QTest::keyClick(sources, Qt::Key_Return);
        // The row that is not a web link is listed but must not be opened; the last row is the
        // jump row.
        const QStringList rows{"Break the ice 打破僵局", "Piece of cake 小菜一碟",
                               "Hit the books 用功读书", "Click me", "输入页码跳转12"};
        QTRY_COMPARE(articleRows(), rows);
        QCOMPARE(articles()->columnCount(), 1);
        QCOMPARE(articles()->headerItem()->text(0), QString("标题"));
        // After 1.7 s, past the slow list's 1.5 s delay, the chosen list must still be on show.
        QTest::qWait(1700);  // long after the slow list would have come
        QCOMPARE(articleRows(), rows);

        chooseRow("Click me");
        const auto before = server.requests().size();
        // Return on the row that is not a web link warns and sends no request.
        QTest::keyClick(articles(), Qt::Key_Return);
        QCOMPARE(m_dialogs->shown().back().icon, std::optional<Icon>(Icon::Warning));
        QCOMPARE(server.requests().size(), before);

        chooseRow("Hit the books 用功读书");
        QTest::keyClick(articles(), Qt::Key_Return);
        QTRY_VERIFY(welcome().startsWith("Hit the books\n用功读书，准备考试。"));
        // After trimming, the text holds exactly one line break: the phrase line and its
        // explanation.
        QCOMPARE(welcome().trimmed().count('\n'), 1);
    }

    void laterStartActivatesTheVisibleWindowOfTheSameProgram() {
        load();
        m_window->showMinimized();
        // A minimized visible window is found when the names match in any case and not found under
        // another name.
        QCOMPARE(windowToActivate(m_window, "wordfern", "WordFern"),
                 static_cast<QWidget*>(m_window));
        QCOMPARE(windowToActivate(m_window, "wordfern", "renamed"), static_cast<QWidget*>(nullptr));
        ActivateWindow(windowToActivate(m_window, "wordfern", "wordfern"));
        QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
        QVERIFY(m_window->isVisible());

        m_window->hide();
        // A hidden window is never chosen.
        QCOMPARE(windowToActivate(m_window, "wordfern", "wordfern"),
                 static_cast<QWidget*>(nullptr));

        // The process id keeps the guard name apart from other runs.
        const QString name = QString("wordfern-test-%1").arg(QCoreApplication::applicationPid());
        SingleInstanceGuard first(name), second(name);
        QVERIFY(first.claim("wordfern"));
        QSignalSpy asked(&first, &SingleInstanceGuard::activationRequested);
        // The second claim fails and passes its name to the first guard, which emits
        // activationRequested with it.
        QVERIFY(!second.claim("WordFern"));
        QVERIFY(asked.wait(20000));
        QCOMPARE(asked.first().first().toString(), QString("WordFern"));
    }

    // Only the user may knock; a connection that says nothing, or floods without a line, keeps
    // no later start from being heard; the name goes with the instance.
    void theGuardHearsOnlyRequests() {
        const QString name = QString("wordfern-guard-%1").arg(QCoreApplication::applicationPid());
        // This is the socket file in the temporary folder that the guard named name listens on.
        const QByteArray file = QFile::encodeName(QDir::tempPath() + "/" + name);
        // knock opens a raw connection to the guard and returns its descriptor, or -1 if the
        // connection fails.
        auto knock = [&file] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, file.constData(), static_cast<size_t>(file.size()));
            const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
                ::close(connection);
                return -1;
            }
            return connection;
        };
        {
            SingleInstanceGuard first(name);
            QVERIFY(first.claim("wordfern"));
            struct stat info{};
            QCOMPARE(::stat(file.constData(), &info), 0);
            // The socket is readable and writable by its owner alone.
            QCOMPARE(info.st_mode & 0777, 0600u);
            QSignalSpy asked(&first, &SingleInstanceGuard::activationRequested);
            // One connection sends nothing, and the other sends 8192 bytes without a line end.
            const int silent = knock();
            const int flood = knock();
            QVERIFY(silent >= 0 && flood >= 0);
            const QByteArray noLine(8192, 'x');
            QVERIFY(::send(flood, noLine.constData(), noLine.size(), MSG_NOSIGNAL) > 0);
            QTest::qWait(50);
            SingleInstanceGuard second(name);
            // Despite both connections, the second start's request is heard, and heard only once.
            QVERIFY(!second.claim("wordfern"));
            QVERIFY(asked.wait(20000));
            QTest::qWait(50);
            QCOMPARE(asked.count(), 1);
            QCOMPARE(asked.first().first().toString(), QString("wordfern"));
            ::close(silent);
            ::close(flood);
        }
        // The socket file goes with the first guard, so a new guard can claim the name.
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(file)));
        SingleInstanceGuard again(name);
        QVERIFY(again.claim("wordfern"));
    }
};

}  // namespace wf

QTEST_MAIN(wf::MainWindowTest)
#include "mainwindow_test.moc"
