// The study window driven as a learner would, over a prepared program folder: a recording
// speech library, scripted dialogs, a loopback server for recordings, sound into a fake sink.
#include "study/ui/studywindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/programfolder.h"
#include "app/settings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "online/download.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/mciinterpreter.h"
#include "study/ui/learnservices.h"
#include "study/ui/listeningplaylisttimer.h"
#include "platform/qt/mediaplayercontrol.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

using Strings = std::vector<std::string>;

const char* kBlock =
    "apple 的例句\r\nI like apples, pears and plums.\r\n我喜欢苹果、梨和李子。\r\n来自互联网";

WordEntry word(std::string en, std::string ch, std::string sentence = {}, std::string mp3 = {}) {
    WordEntry w;
    w.en = std::move(en);
    w.ch = std::move(ch);
    w.wc = "n.";
    w.num = "1";
    w.sentence = std::move(sentence);
    w.mp3 = std::move(mp3);
    return w;
}

}  // namespace

class StudyWindowTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_home;
    test::FakeDialogs m_dialogs;
    test::FakeSpeech* m_speech = nullptr;
    std::unique_ptr<LearnServices> m_services;
    QPointer<StudyWindow> m_window;

    // sc.ini with the user 小明 learning list L, and unit 1 of L holding the words.
    void prepare(const std::vector<WordEntry>& words, int daily, const char* study = "1.1") {
        test::writeGb(m_home / "sc.ini", std::string("[settings]\r\ndefault=小明\r\n[小明]\r\n"
                                                     "class=L\r\ngrade=1.1\r\nstudy=") +
                                             study + "\r\nwords=" + std::to_string(daily) + "\r\n");
        WordDocument unit("L");
        for (const WordEntry& w : words) unit.appendStudyEntry(w, LocalTime{2026, 1, 1, 8, 0, 0});
        std::filesystem::create_directories(unitFolder("L", 1));
        QVERIFY(unit.save(unitFilePath("L", 1)));
        // The shipped sounds (spelling) as the program folder would have them.
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::filesystem::path(WF_SOURCE_DIR) / "data",
                                                  m_home / "data", ec);
    }
    std::unique_ptr<LearnServices> services() {
        auto speech = std::make_unique<test::FakeSpeech>();
        m_speech = speech.get();
        return LearnServices::offline(std::move(speech),
                                      std::make_unique<ManualClock>(LocalTime{2026, 3, 5, 14, 2, 33}));
    }
    StudyWindow* open() {
        if (!m_services) m_services = services();
        m_window = new StudyWindow(*m_services, m_dialogs);
        m_window->show();
        m_window->start();
        return m_window;
    }
    template <typename T>
    T* control(const char* name) {
        T* widget = m_window->findChild<T*>(QString::fromUtf8(name));
        if (!widget) qFatal("no control %s", name);
        return widget;
    }
    QListWidget* list() { return control<QListWidget>("超级列表框1"); }
    QTextEdit* box() { return control<QTextEdit>("超级编辑框1"); }
    QPushButton* nextButton() { return control<QPushButton>("下一个_按钮"); }
    QPushButton* skipButton() { return control<QPushButton>("按钮_跳过"); }
    QString prompt() { return control<QLabel>("标签")->text(); }
    QString firstRow() { return list()->count() ? list()->item(0)->text() : QString(); }
    QStringList rows() {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    void next() { nextButton()->click(); }
    QAction* action(const char* name) {
        QAction* found = m_window->findChild<QAction*>(QString::fromUtf8(name));
        if (!found) qFatal("no action %s", name);
        return found;
    }
    void type(const QString& text) {
        box()->clear();
        QTest::keyClicks(box(), text);
    }
    Strings studied() {
        Strings english;
        for (const WordEntry& w : readWordFile(studyFilePath("L", "小明")).words) english.push_back(w.en);
        return english;
    }
    std::size_t spoken() { return m_speech->calls("speak:").size(); }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-study-");
        setProgramFolder(m_home);
        m_dialogs.clear();
    }
    void cleanup() {
        if (m_window) m_window->waitForWorkers();
        delete m_window.data();
        m_services.reset();
        std::filesystem::remove_all(m_home);
    }

    void fiveWordsWithoutSentencesGoFromLearnToQuizInFiveNexts() {
        const Strings english = {"one", "two", "three", "four", "five"};
        const std::string recording =
            (std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3").string();
        std::vector<WordEntry> words;
        for (const std::string& en : english) words.push_back(word(en, "义", {}, recording));
        prepare(words, 5);
        open();
        QCOMPARE(m_window->windowTitle(), QString("Wordfern"));
        QCOMPARE(prompt(), QString("请牢记当前的单词"));
        QCOMPARE(control<QGroupBox>("分组框1")->title(), QString("请牢记当前的单词"));
        for (const std::string& en : english) {
            QCOMPARE(rows(), (QStringList{QString::fromStdString(en), "---", "n.", "义"}));
            QVERIFY(!box()->isEnabled());
            next();
        }
        QCOMPARE(studied(), english);
        ListProgress stored = loadListProgress("小明");
        QCOMPARE(stored.phase, 2);
        QCOMPARE(stored.counter, 1);
        QCOMPARE(prompt(), QString("今天的新单词学完了，接下来是测验"));
        QVERIFY(!nextButton()->isEnabled());
        QVERIFY(!skipButton()->isEnabled());

        // Outside Learn, F12 plays the recording of the word the stage is at, under its alias.
        mciInterpreter().setRecording(true);
        mciInterpreter().clearRecordedCommands();
        QTest::keyClick(list(), Qt::Key_F12);
        const Strings sent = mciInterpreter().recordedCommands();
        QVERIFY(std::find(sent.begin(), sent.end(),
                          "open \"" + recording + "\" alias 背单词_") != sent.end());
        mciInterpreter().send("close all");
        mciInterpreter().setRecording(false);
    }

    void theSentenceExerciseAndItsAnalysis() {
        prepare({word("apple", "苹果", kBlock), word("pear", "梨")}, 5);
        m_services = services();
        m_services->lookups.grammar = [](const std::string& typed, std::stop_token) {
            return "句子主干：" + typed.substr(0, 6) + "\r\n";
        };
        open();
        next();
        QVERIFY(box()->isEnabled());
        QVERIFY(!list()->isEnabled());
        QCOMPARE(list()->count(), 0);
        QCOMPARE(box()->toPlainText(), QString("I * apples, * * plums."));
        QCOMPARE(prompt(), QString("我喜欢苹果、梨和李子。  将句子补充完整"));
        QCOMPARE(control<QGroupBox>("分组框2")->title(), prompt());
        QVERIFY(skipButton()->isEnabled());

        type("I like apples, pears and plums.");
        next();
        QVERIFY(!skipButton()->isEnabled());
        QCOMPARE(prompt(), QString("句子分析页"));
        const QString page =
            "正确率  %100\nI like apples, pears and plums.\n错误单词：\n"
            "I like apples, pears and plums.\n我喜欢苹果、梨和李子。\n\n";
        QTRY_COMPARE(box()->toPlainText(), page + "句子主干：I like\n");

        next();
        QCOMPARE(firstRow(), QString("pear"));
        QCOMPARE(studied(), Strings{"apple"});
        QCOMPARE(readWordFile(studyFilePath("L", "小明")).words[0].sentence, std::string(kBlock));
    }

    void fewerTypedWordsCountOnlyThePositionsBeforeTheLast() {
        prepare({word("apple", "苹果", kBlock)}, 5);
        open();
        next();
        type("I lik apples,");
        next();
        // Without a grammar service the page is complete all the same.
        QCOMPARE(box()->toPlainText(),
                 QString("正确率  %50\nI lik apples,\n错误单词：lik \n"
                         "I like apples, pears and plums.\n我喜欢苹果、梨和李子。\n\n"));
    }

    void skipRecordsNothing() {
        prepare({word("apple", "苹果", kBlock), word("pear", "梨"), word("plum", "李子")}, 5);
        open();
        skipButton()->click();
        QCOMPARE(firstRow(), QString("pear"));
        next();  // no sentence: recorded at once
        QCOMPARE(firstRow(), QString("plum"));
        QCOMPARE(studied(), Strings{"pear"});
        ListProgress stored = loadListProgress("小明");
        QCOMPARE(stored.position, 3);
        QCOMPARE(stored.counter, 2);

        // From the exercise too.
        m_window->waitForWorkers();
        delete m_window.data();
        prepare({word("apple", "苹果", kBlock), word("pear", "梨")}, 5);
        std::filesystem::remove(studyFilePath("L", "小明"));
        open();
        next();
        QVERIFY(box()->isEnabled());
        skipButton()->click();
        QCOMPARE(firstRow(), QString("pear"));
        QVERIFY(!std::filesystem::exists(studyFilePath("L", "小明")));
    }

    void speechKeysWorkOnlyInLearn() {
        WordEntry apple = word("apple", "苹果");
        apple.wc = "n. a round fruit";
        prepare({apple}, 1);
        open();
        QTRY_VERIFY(spoken() == 1);  // the word has no recording: it is said
        m_window->waitForWorkers();
        m_speech->clear();
        // F2 reads the selected row, every other time with a pause at each blank.
        list()->setCurrentRow(2);
        QTest::keyClick(list(), Qt::Key_F2);
        QTest::keyClick(list(), Qt::Key_F2);
        QCOMPARE(m_speech->calls("speak:"),
                 (Strings{"speak:n.,a,round,fruit", "speak:n. a round fruit"}));
        list()->setCurrentRow(0);
        m_speech->clear();
        QTest::keyClick(list(), Qt::Key_F9);
        QTest::keyClick(list(), Qt::Key_F10);
        QCOMPARE(m_speech->calls("speak:"), (Strings{"speak:apple", "speak:苹果"}));
        QCOMPARE(m_speech->calls("voice:"), (Strings{"voice:Chinese (Mandarin)"}));
        QTest::keyClick(list(), Qt::Key_F11);
        QTRY_COMPARE(m_window->speller().filesPlayed(), 7);  // 0 a p p 0 l e
        QTRY_VERIFY(!m_window->speller().isPlaying());

        next();  // the day's only word: the quiz comes
        QCOMPARE(loadListProgress("小明").phase, 2);
        m_speech->clear();
        QTest::keyClick(list(), Qt::Key_F9);
        QTest::keyClick(list(), Qt::Key_F11);
        action("TTS发音(&F9)")->trigger();
        QVERIFY(m_speech->calls("speak:").empty());
        QVERIFY(!m_window->speller().isPlaying());
        QCOMPARE(m_window->speller().filesPlayed(), 7);
    }

    void switchingExamplesOffEmptiesTheBlock() {
        prepare({word("apple", "苹果", kBlock), word("pear", "梨")}, 5);
        open();
        QAction* examples = action("例句");
        QVERIFY(examples->isChecked());
        examples->trigger();
        QVERIFY(!examples->isChecked());
        QCOMPARE(readSetting("setting", "example", ""), std::string("false"));
        next();  // no block left: no exercise
        QCOMPARE(firstRow(), QString("pear"));
        QCOMPARE(readWordFile(studyFilePath("L", "小明")).words[0].sentence, std::string());

        examples->trigger();
        QCOMPARE(readSetting("setting", "example", ""), std::string("true"));
    }

    void fetchedExamplesAreShownAndUsedByTheExercise() {
        prepare({word("apple", "苹果")}, 5);
        m_services = services();
        m_services->isConnected = [] { return true; };
        m_services->lookups.examples = [](const std::string& en, std::stop_token) {
            return "例句 " + en +
                   "\r\n1. An apple a day keeps the doctor away.\r\n一天一苹果，医生远离我。\r\n来自互联网"
                   "\r\n2. Apples are red.\r\n苹果是红的。\r\n来自《权威词典》"
                   "\r\n3. I ate an apple today.\r\n我今天吃了一个苹果。\r\n来自互联网\r\n";
        };
        open();
        QTRY_COMPARE(list()->count(), 14);
        QCOMPARE(rows().mid(4, 4), (QStringList{"例句 apple", "Apples are red.", "苹果是红的。",
                                                "来自《权威词典》"}));
        next();
        QCOMPARE(box()->toPlainText(), QString("Apples * red."));
        QCOMPARE(prompt(), QString("苹果是红的。  将句子补充完整"));
    }

    void theWordsOwnRecordingIsDownloadedAndGoesIntoTheStudyFile() {
        test::LoopbackServer server;
        const std::string recording =
            test::readBytes(std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3");
        server.on("/apple.mp3", {200, recording, "audio/mpeg"});
        prepare({word("apple", "苹果", {}, server.url("/apple.mp3")), word("pear", "梨")}, 5);
        m_services = services();
        m_services->isConnected = [] { return true; };
        m_services->download = &downloadBytes;
        open();
        const auto cache = recordingPath("L", 1, 1);
        QTRY_VERIFY(std::filesystem::exists(cache));
        m_window->waitForWorkers();
        QTRY_COMPARE(m_window->cycle().words()[0].mp3, cache.string());
        next();
        QCOMPARE(readWordFile(studyFilePath("L", "小明")).words[0].mp3, cache.string());
        QVERIFY(m_speech->calls("speak:").size() <= 1);  // only pear, which has no recording
    }

    void aListDueForReviewHandsOverOrLearnsOn() {
        prepare({word("apple", "苹果")}, 5, "0.1");
        m_services = services();
        m_window = new StudyWindow(*m_services, m_dialogs);
        int asked = 0;
        m_window->setReviewOpener([&] {
            ++asked;
            return false;
        });
        m_window->show();
        m_window->start();
        QCOMPARE(asked, 1);
        QCOMPARE(firstRow(), QString("apple"));
        QCOMPARE(loadListProgress("小明").phase, 1);

        m_window->waitForWorkers();
        delete m_window.data();
        prepare({word("apple", "苹果")}, 5, "0.1");
        m_window = new StudyWindow(*m_services, m_dialogs);
        bool home = false;
        connect(m_window, &StudyWindow::closedToHome, this, [&] { home = true; });
        m_window->setReviewOpener([] { return true; });
        m_window->show();
        m_window->start();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(!home);
        QCOMPARE(loadListProgress("小明").phase, 0);
    }

    void theEndOfTheListStopsSkipAndNext() {
        prepare({word("apple", "苹果"), word("pear", "梨")}, 20);
        open();
        next();
        next();
        QVERIFY(!nextButton()->isEnabled());
        QVERIFY(!skipButton()->isEnabled());
        QCOMPARE(m_dialogs.shown().back().text, std::string("L  的单词都背完了"));
    }

    void everyActionHasAKeyAndEveryControlAName() {
        prepare({word("apple", "苹果", kBlock), word("pear", "梨")}, 5);
        open();
        for (QWidget* widget : m_window->findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus && !qobject_cast<QLabel*>(widget) &&
                !qobject_cast<QGroupBox*>(widget)) {
                continue;
            }
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName()));
        }
        QCOMPARE(skipButton()->text(), QString("跳过(&J)"));
        QCOMPARE(control<QPushButton>("按钮_收藏")->text(), QString("收藏(&A)"));
        QCOMPARE(control<QPushButton>("按钮_标记")->text(), QString("+1(&D)"));
        QCOMPARE(nextButton()->text(), QString("Next(&N)"));

        // Enter in the list and in the box moves on: exercise, analysis, next word.
        QTest::keyClick(list(), Qt::Key_Return);
        QVERIFY(box()->isEnabled());
        QTest::keyClick(box(), Qt::Key_End);
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(prompt(), QString("句子分析页"));
        QVERIFY(!box()->toPlainText().contains("\n\n\n"));  // Enter types no line break
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(firstRow(), QString("pear"));

        // "+1" counts the review marks of the word in view.
        control<QPushButton>("按钮_标记")->click();
        control<QPushButton>("按钮_标记")->click();
        QCOMPARE(control<QPushButton>("按钮_标记")->text(), QString("+3(&D)"));
        QCOMPARE(m_window->cycle().currentWord()->num, std::string("3"));
    }

    void theMainWindowOpensTheStudyWindowAndComesBack() {
        prepare({word("apple", "苹果")}, 5);
        WindowLauncher launcher(m_dialogs);
        launcher.setLearnServices(services());
        QPointer<MainWindow> home = launcher.loadMainWindow();
        home->findChild<QPushButton*>("按钮1")->click();
        QTRY_VERIFY(home.isNull());
        StudyWindow* study = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* s = qobject_cast<StudyWindow*>(w); s && s->isVisible()) study = s;
        }
        QVERIFY(study);
        QCOMPARE(study->cycle().currentWord()->en, std::string("apple"));
        QCOMPARE(m_speech->calls("init").size(), std::size_t(1));
        study->close();
        QTRY_VERIFY(launcher.mainWindow() && launcher.mainWindow()->isVisible());
        QTRY_COMPARE(m_speech->calls("uninit").size(), std::size_t(1));
        delete launcher.mainWindow();
    }

    void aListeningPlaylistRunsOnTheWindowsTimer() {
        QWidget window;
        MediaPlayerControl control("媒体播放1", &window);
        ListeningPlaylistTimer playlist(control, &window);
        QCOMPARE(playlist.timer()->interval(), 300);
        QCOMPARE(window.findChild<QTimer*>("播放听力_时钟"), playlist.timer());
        const auto data = std::filesystem::path(WF_SOURCE_DIR) / "data" / "word";
        playlist.play({(data / "65.mp3").string()});
        QVERIFY(!playlist.timer()->isActive());
        QCOMPARE(control.player().source(), (data / "65.mp3").string());
        playlist.play({(data / "65.mp3").string(), (data / "66.mp3").string(),
                       (data / "67.mp3").string()});
        QVERIFY(playlist.timer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!playlist.timer()->isActive(), 20000);
        QCOMPARE(control.player().status(), MediaPlayer::Status::Closed);
    }
};

}  // namespace wf

QTEST_MAIN(wf::StudyWindowTest)
#include "studywindow_test.moc"
