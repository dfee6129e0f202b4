// The translation window driven as a user would: controls found by their names, keys typed,
// the clipboard written by "another program", dialogs answered by FakeDialogs.
#include "online/ui/translationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <atomic>
#include <chrono>
#include <condition_variable>

#include "home/programfolder.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/mciinterpreter.h"
#include "platform/soundcues.h"
#include "tests/support/fakedialogs.h"

namespace wf {
namespace {

// An engine that answers "NAME:" + text and records what it was asked; it can be held until
// released, and can fill in the pronunciations and recordings a dictionary engine leaves.
class FakeEngine : public TranslationEngine {
  public:
    // The name given here is what every answer starts with, and what the status line is checked
    // against.
    explicit FakeEngine(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    // Records the request under the mutex, then blocks while hold is set. It wakes every 5 ms to
    // check the stop token, so a stop request ends the wait even if release is never called. A
    // stopped request returns NoAnswer with no text. Otherwise the result carries the preset
    // pronunciations, British recording and outcome.
    LookupResult lookup(const LookupRequest& request) override {
        {
            std::unique_lock lock(mutex);
            calls.push_back(request.text);
            directions.push_back(request.direction);
            // The timed wait re-checks both hold and the stop token on each wake. A plain wait
            // would sleep through a stop request, because nothing notifies the condition when the
            // token fires.
            while (hold && !request.stop.stop_requested()) {
                released.wait_for(lock, std::chrono::milliseconds(5));
            }
        }
        if (request.stop.stop_requested()) return {.outcome = LookupOutcome::NoAnswer};
        LookupResult result;
        result.pronunciations = pronunciations;
        // Only the first recording slot is filled. F1 in functionKeysStepThroughThePronunciations
        // plays this path under the 词霸发音 alias.
        result.recordings = WordRecordings{british, ""};
        result.outcome = outcome;
        // Without an answer some engines still give their line breaks.
        result.text = outcome == LookupOutcome::Answered ? m_name + ":" + request.text : "\r\n\r\n";
        return result;
    }
    // Clears hold under the same mutex the waiting lookup holds, then wakes every waiter. A held
    // lookup then falls through its loop on the next check.
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        released.notify_all();
    }
    // Read under the mutex because lookup appends to calls while holding it.
    std::size_t callCount() {
        std::lock_guard lock(mutex);
        return calls.size();
    }

    std::mutex mutex;
    std::condition_variable released;
    // Tests set this directly before starting a lookup. From then on it is only changed through
    // release, under the mutex.
    bool hold = false;
    std::vector<std::string> calls;
    // One entry per call, in the same order as calls. Tests read back() for the latest direction.
    std::vector<Direction> directions;
    std::vector<std::string> pronunciations;
    std::string british;
    LookupOutcome outcome = LookupOutcome::Answered;

  private:
    std::string m_name;
};

// Looks a child up by its object name and returns nullptr when none matches.
template <typename T>
T* find(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromUtf8(name));
}

// Which of the two cue sounds the window asked to play, as sorted by the cue player installed in
// init.
enum class Cue { Start, End };

// Qt Test runs init before and cleanup after each private slot. Every test therefore gets a fresh
// window, fresh fake engines, an empty dialog log and empty cue and MCI records.
class TranslationWindowTest : public QObject {
    Q_OBJECT

  private:
    test::FakeDialogs dialogs;
    // Non-owning pointers. The window owns the engines after init moves them in, and these stay
    // valid only while that window lives.
    FakeEngine* first = nullptr;
    FakeEngine* second = nullptr;
    // A QPointer turns null when the window deletes itself on close. Deleting a null pointer in
    // cleanup does nothing, so a test that closed the window is still cleaned up correctly.
    QPointer<TranslationWindow> window;
    std::vector<Cue> cues;

    QTextEdit* edit() { return find<QTextEdit>(window, "超级编辑框1"); }
    QPushButton* button() { return find<QPushButton>(window, "按钮1"); }
    QCheckBox* option() { return find<QCheckBox>(window, "选择框1"); }
    QLabel* status() { return find<QLabel>(window, "标签_状态"); }
    // Sends each character as a key click with Key_unknown and the character as text. Chinese
    // characters arrive as typed text rather than as key codes.
    void type(const QString& text) {
        edit()->setFocus();
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, edit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Keeps the path of each recorded command of the form open "<path>" alias <alias>, in the
    // order they were sent. The path runs from index 6, just past open and the opening quote, up
    // to the tail that starts with the closing quote.
    std::vector<std::string> opened(const char* alias) {
        std::vector<std::string> paths;
        for (const std::string& c : mciInterpreter().recordedCommands()) {
            std::string tail = std::string("\" alias ") + alias;
            if (c.rfind("open \"", 0) == 0 && c.ends_with(tail)) {
                paths.push_back(c.substr(6, c.size() - 6 - tail.size()));
            }
        }
        return paths;
    }

  private slots:
    void init() {
        // The local dictionary fallback and the window read the shipped data folder under this
        // program folder.
        setProgramFolder(WF_SOURCE_DIR);  // the shipped offline dictionary
        dialogs.clear();
        cues.clear();
        std::vector<std::unique_ptr<TranslationEngine>> engines;
        auto a = std::make_unique<FakeEngine>("甲引擎");
        auto b = std::make_unique<FakeEngine>("乙引擎");
        first = a.get();
        second = b.get();
        engines.push_back(std::move(a));
        engines.push_back(std::move(b));
        window = new TranslationWindow(dialogs, std::move(engines));
        window->setCuePlayer([this](std::span<const unsigned char> cue) {
            // Cues are told apart by the address of their bytes, not by their content. Any buffer
            // other than the start cue counts as End.
            cues.push_back(cue.data() == translationStartCue().data() ? Cue::Start : Cue::End);
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Recording starts after the window is shown and the log is cleared, so only MCI commands
        // caused by the test itself are counted.
        mciInterpreter().setRecording(true);
        mciInterpreter().clearRecordedCommands();
    }
    void cleanup() {
        delete window;
        // Clears the clipboard so the next test's clipboard watch does not start with leftover
        // text.
        QApplication::clipboard()->clear();
    }

    void controlsCarryTheirNamesAndStartOnTheFirstItems() {
        // Uses the real engine list, not the fakes, to check the order of the engine names and the
        // initial selections.
        TranslationWindow real(dialogs, makeTranslationEngines());
        QCOMPARE(real.windowTitle(), QString("Wordfern_翻译"));
        auto* engines = find<QComboBox>(&real, "组合框_翻译引擎");
        auto* directions = find<QComboBox>(&real, "组合框_翻译方向");
        QStringList names;
        for (int i = 0; i < engines->count(); ++i) names << engines->itemText(i);
        QCOMPARE(names, QStringList({"百度翻译", "谷歌翻译", "可可查词", "词霸翻译", "语法分析",
                                     "金山例句", "本地词典"}));
        QCOMPARE(engines->currentText(), QString("百度翻译"));
        QCOMPARE(directions->count(), 3);
        QCOMPARE(directions->currentText(), QString("自动"));
        QCOMPARE(find<QGroupBox>(&real, "分组框1")->title(), QString("翻译方向"));
        QCOMPARE(find<QPushButton>(&real, "按钮1")->text(), QString("翻译 (&T)"));
        QCOMPARE(find<QCheckBox>(&real, "选择框1")->text(), QString("剪贴板翻译"));
        QVERIFY(!find<QCheckBox>(&real, "选择框1")->isChecked());
        // Every named control must have an accessible name. Widgets that are windows, Qt's qt_
        // internals and unnamed widgets are skipped.
        for (QWidget* w : real.findChildren<QWidget*>()) {
            if (w->isWindow() || w->objectName().startsWith("qt_")) continue;
            if (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->buddy() &&
                w->objectName().isEmpty())
                continue;
            if (w->objectName().isEmpty()) continue;  // the widgets inside Qt's own controls
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

    void emptyInputIsToldAndNoEngineRuns() {
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(dialogs.shown().size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(dialogs.shown()[0].text), QString("没有要翻译的内容"));
        QCOMPARE(first->callCount(), std::size_t{0});
        QVERIFY(!window->lookupRunning());
    }

    void theChosenEngineAnswersInTheChosenDirection() {
        // Engine index 1 is the second fake. Direction index 2 must reach the engine as
        // ChineseToEnglish.
        find<QComboBox>(window, "组合框_翻译引擎")->setCurrentIndex(1);
        find<QComboBox>(window, "组合框_翻译方向")->setCurrentIndex(2);
        type("苹果");
        // Alt+T reaches the button through the &T mnemonic in its caption.
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(edit()->toPlainText(), QString("乙引擎:苹果"));
        QCOMPARE(first->callCount(), std::size_t{0});
        QCOMPARE(second->directions.back(), Direction::ChineseToEnglish);
        QVERIFY(status()->text().contains("乙引擎"));
        QVERIFY(edit()->hasFocus());
    }

    // With hold set, the lookup blocks until the stop token fires. A second click on the button,
    // now captioned as stop, fires it, and the window must leave the edited text as typed.
    void aLookupThatHangsLeavesTheWindowUsableAndCanBeStopped() {
        first->hold = true;
        type("apple");
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(window->lookupRunning());
        QCOMPARE(button()->text(), QString("停止 (&T)"));
        type(" pie");  // the window still takes keys
        QCOMPARE(edit()->toPlainText(), QString("apple pie"));
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(!window->lookupRunning());
        QCOMPARE(button()->text(), QString("翻译 (&T)"));
        QCOMPARE(edit()->toPlainText(), QString("apple pie"));  // nothing overwritten
    }

    void anEngineWithoutAnswerKeepsTheTextAndTheDictionaryStepsIn() {
        // The fake now returns NoAnswer with only line breaks. The window falls back to the local
        // dictionary, which finds "apples" through its base form. For "qzxv" both fail, and the
        // input text stays.
        first->outcome = LookupOutcome::NoAnswer;
        type("apples");
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(edit()->toPlainText().contains("苹果"));
        QVERIFY(status()->text().contains("本地词典"));

        edit()->clear();
        type("qzxv");  // unknown to the dictionary as well
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(status()->text().contains("没有应答"));
        QCOMPARE(edit()->toPlainText(), QString("qzxv"));
    }

    void functionKeysStepThroughThePronunciations() {
        first->pronunciations = {"/nonexistent/1.mp3", "/nonexistent/2.mp3", "/nonexistent/3.mp3"};
        // Before any lookup has answered there is nothing to play. These two presses must add no
        // open command.
        QTest::keyClick(edit(), Qt::Key_F1);  // no dictionary lookup yet: nothing plays
        QTest::keyClick(edit(), Qt::Key_F8);
        type("apple");
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(!window->lookupRunning());
        // With three pronunciations, four F8 presses open 1, 2, 3, 3 and three F7 presses then
        // open 2, 1, 1. The index stops at both ends instead of wrapping. The files do not exist,
        // and only the open commands are checked.
        for (int i = 0; i < 4; ++i) QTest::keyClick(edit(), Qt::Key_F8);
        for (int i = 0; i < 3; ++i) QTest::keyClick(edit(), Qt::Key_F7);
        const std::vector<std::string> expected = {
            "/nonexistent/1.mp3", "/nonexistent/2.mp3", "/nonexistent/3.mp3", "/nonexistent/3.mp3",
            "/nonexistent/2.mp3", "/nonexistent/1.mp3", "/nonexistent/1.mp3"};
        QTRY_COMPARE(opened("可可标识").size(), expected.size());
        QVERIFY(opened("可可标识") == expected);
        QVERIFY(opened("词霸发音").empty());

        first->british = "/nonexistent/uk.mp3";
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY(!window->lookupRunning());
        QTest::keyClick(edit(), Qt::Key_F1);
        QTRY_COMPARE(opened("词霸发音").size(), std::size_t{1});
        QCOMPARE(opened("词霸发音")[0], std::string("/nonexistent/uk.mp3"));
    }

    void aCopiedTextIsTranslatedAndWrittenBackOnce() {
        // Checking the option starts the watch. The translated text is written back to the
        // clipboard, and that write must not cause a second lookup.
        QTest::mouseClick(option(), Qt::LeftButton);
        QVERIFY(window->watchingClipboard());
        QApplication::clipboard()->setText("apple");
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("甲引擎:apple"));
        QCOMPARE(edit()->toPlainText(), QString("甲引擎:apple"));
        QTest::qWait(50);
        QCOMPARE(first->callCount(), std::size_t{1});  // its own write was not translated
        // The cue order asserted here is two Start cues, then one End.
        QVERIFY((cues == std::vector<Cue>{Cue::Start, Cue::Start, Cue::End}));

        // A picture on the clipboard: nothing to translate.
        auto* picture = new QMimeData;
        picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QApplication::clipboard()->setMimeData(picture);
        QTest::qWait(50);
        QCOMPARE(first->callCount(), std::size_t{1});

        // Unchecking ends the watch with an End cue. Later copies reach no engine.
        QTest::mouseClick(option(), Qt::LeftButton);
        QCOMPARE(cues.back(), Cue::End);
        QApplication::clipboard()->setText("pear");
        QTest::qWait(50);
        QCOMPARE(first->callCount(), std::size_t{1});
    }

    void aBurstOfCopiesStartsNoBurstOfLookups() {
        QTest::mouseClick(option(), Qt::LeftButton);
        first->hold = true;
        // Ten copies arrive while the first lookup is held. The window may run at most one more
        // lookup, for the latest text, once the held one finishes.
        for (int i = 1; i <= 10; ++i) QApplication::clipboard()->setText(QString("word%1").arg(i));
        QTRY_VERIFY(first->callCount() >= 1);
        first->release();
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("甲引擎:word10"));
        QTest::qWait(50);
        QVERIFY(first->callCount() <= 2);  // the first one, then only the latest
        QCOMPARE(edit()->toPlainText(), QString("甲引擎:word10"));
    }

    void closingWithTheOptionOnLeavesTheWatch() {
        QTest::mouseClick(option(), Qt::LeftButton);
        // The window deletes itself on close. The watch must stop with it, or the later clipboard
        // change would reach a deleted object.
        window->close();
        QTRY_VERIFY(window.isNull());
        QApplication::clipboard()->setText("after close");
        QTest::qWait(50);  // nothing may reach the deleted window
    }

    void theLauncherOpensOneWindowAndBringsItBack() {
        WindowLauncher launcher(dialogs);
        // The launcher keeps a single translation window. A second open returns the same one, and
        // after it closes a new one is made.
        QVERIFY(launcher.open(AppWindow::Translation));
        QPointer<QWidget> opened = launcher.translationWindow();
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
        QVERIFY(!opened->isModal());
        QVERIFY(launcher.open(AppWindow::Translation));
        QCOMPARE(launcher.translationWindow(), opened.data());
        opened->close();
        QTRY_VERIFY(opened.isNull());
        QVERIFY(launcher.open(AppWindow::Translation));
        QVERIFY(launcher.translationWindow() != nullptr);
        // The window opened last is deleted here so that it does not outlive the test.
        delete launcher.translationWindow();
    }
};

}  // namespace
}  // namespace wf

// Creates the QApplication and runs each private slot in turn. The moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(wf::TranslationWindowTest)
#include "translationwindow_test.moc"
