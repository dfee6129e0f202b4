// The study window driven as a learner would, over a prepared program folder: a recording
// speech library, scripted dialogs, a loopback server for recordings, sound into a fake sink.
#include "study/ui/studywindow.h"

#include <memory>
#include <mutex>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "home/programfolder.h"
#include "home/settings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "online/download.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/mciinterpreter.h"
#include "study/reviewlog.h"
#include "study/ui/favouriteswindow.h"
#include "study/ui/learnservices.h"
#include "study/ui/listeningplaylisttimer.h"
#include "platform/qt/mediaplayercontrol.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/windows.h"
#include "tests/support/fakespeech.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

using Strings = std::vector<std::string>;

// An example block in the form the lookups return: heading, English sentence, Chinese translation,
// source line. The exercise tests expect its sentence blanked as "I * apples, * * plums." and read
// back in the analysis page.
const char* kBlock =
    "apple 的例句\r\nI like apples, pears and plums.\r\n我喜欢苹果、梨和李子。\r\n来自互联网";

// Builds a study entry with word class n. and mark count 1; sentence is an example block such as
// kBlock, mp3 is a local path or a URL, and both stay empty when not given.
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

// Drives StudyWindow and the windows around it through their controls. init points the program
// folder at a new temporary directory before each test; cleanup waits for the window's workers,
// deletes the window, then drops the services it was built on and removes the folder. A test that
// needs adjusted services sets m_services before open, so open keeps them.
class StudyWindowTest : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path m_home;
    test::FakeDialogs m_dialogs;
    // Points into the speech object owned by m_services; it is replaced whenever services() runs,
    // so it follows the latest services made.
    test::FakeSpeech* m_speech = nullptr;
    std::unique_ptr<LearnServices> m_services;
    // A QPointer, so it becomes null when the window deletes itself; several tests wait for
    // exactly that.
    QPointer<StudyWindow> m_window;

    // sc.ini with the user 小明 learning list L, and unit 1 of L holding the words.
    void prepare(const std::vector<WordEntry>& words, int daily, const char* study = "1.1") {
        // study is the learner's stage value (1.1 unless given) and daily is the words per day,
        // both written into 小明's section.
        test::writeGb(m_home / "sc.ini", std::string("[settings]\r\ndefault=小明\r\n[小明]\r\n"
                                                     "class=L\r\ngrade=1.1\r\nstudy=") +
                                             study + "\r\nwords=" + std::to_string(daily) + "\r\n");
        WordDocument unit("L");
        for (const WordEntry& w : words) unit.appendStudyEntry(w, LocalTime{2026, 1, 1, 8, 0, 0});
        std::filesystem::create_directories(unitFolder("L", 1));
        QVERIFY(unit.save(unitFilePath("L", 1)));
        // The shipped sounds (spelling) as the program folder would have them.
        std::error_code ec;
        // The error code swallows failure: a second prepare in one test finds the link already
        // there, and a test that made a real data folder first keeps its own files instead of the
        // shipped ones.
        std::filesystem::create_directory_symlink(std::filesystem::path(WF_SOURCE_DIR) / "data",
                                                  m_home / "data", ec);
    }
    // The manual clock fixes the time the window stamps on what it writes; the fake speech records
    // every call, which tests read back through m_speech.
    std::unique_ptr<LearnServices> services() {
        auto speech = std::make_unique<test::FakeSpeech>();
        m_speech = speech.get();
        return LearnServices::offline(std::move(speech),
                                      std::make_unique<ManualClock>(LocalTime{2026, 3, 5, 14, 2, 33}));
    }
    StudyWindow* open() {
        // Services are made here only when the test has not already built and adjusted its own.
        if (!m_services) m_services = services();
        m_window = new StudyWindow(*m_services, m_dialogs);
        m_window->show();
        m_window->start();
        return m_window;
    }
    template <typename T>
    T* control(const char* name) {
        return test::control<T>(m_window, name);
    }
    QListWidget* list() { return control<QListWidget>("超级列表框1"); }
    QTextEdit* box() { return control<QTextEdit>("超级编辑框1"); }
    QPushButton* nextButton() { return control<QPushButton>("下一个_按钮"); }
    QPushButton* skipButton() { return control<QPushButton>("按钮_跳过"); }
    QString prompt() { return control<QLabel>("标签")->text(); }
    // An empty string when the list has no rows, as in the sentence exercise.
    QString firstRow() { return list()->count() ? list()->item(0)->text() : QString(); }
    QStringList rows() {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    // Clicking the button follows the learner's path instead of calling the window directly;
    // click() does nothing on a disabled button.
    void next() { nextButton()->click(); }
    QAction* action(const char* name) {
        QAction* found = m_window->findChild<QAction*>(QString::fromUtf8(name));
        // A missing action stops the run at once, naming the action, instead of failing later on a
        // null pointer.
        if (!found) qFatal("no action %s", name);
        return found;
    }
    void type(const QString& text) {
        // Clearing first drops any sentence template left in the box; keyClicks then sends real
        // key events, so the box's own key handling runs.
        box()->clear();
        QTest::keyClicks(box(), text);
    }
    // The English words of the learner's study file in file order, that is, the words recorded so
    // far in this cycle.
    Strings studied() {
        Strings english;
        for (const WordEntry& w : readWordFile(studyFilePath("L", "小明")).words) english.push_back(w.en);
        return english;
    }
    std::size_t spoken() { return m_speech->calls("speak:").size(); }

    // Learns the words (none has an example) so that the window reaches the quiz.
    void learnAll(std::size_t count) {
        // Each next records one word, none of which has an example; after count of them the stored
        // phase must be Quiz, so count has to match the day's words.
        for (std::size_t i = 0; i < count; ++i) next();
        QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
    }
    // Ticks a quiz row from the keyboard, as a learner would, and lets the answer be judged.
    void tick(int row) {
        // Space on the current row toggles its check as a keyboard user would; processEvents then
        // lets the window's queued handling judge the answer before the caller looks.
        list()->setCurrentRow(row);
        QTest::keyClick(list(), Qt::Key_Space);
        QCoreApplication::processEvents();
    }
    int wrongRow() {
        // The first row whose text differs from the question's answer, or -1 when every row
        // matches it.
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->text().toStdString() != m_window->question().answer) return i;
        }
        return -1;
    }
    void writeAnswer(const QString& text) {
        type(text);
        // Return hands the typed word in, the same as a learner's Enter in the dictation.
        QTest::keyClick(box(), Qt::Key_Return);
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-study-");
        setProgramFolder(m_home);
        m_dialogs.clear();
    }
    void cleanup() {
        // The workers are waited for before the window goes, and the window goes before the
        // services it was built on; deleting a null QPointer's data is harmless.
        if (m_window) m_window->waitForWorkers();
        delete m_window.data();
        m_services.reset();
        std::filesystem::remove_all(m_home);
    }

    void fiveWordsWithoutSentencesGoFromLearnToQuizInFiveNexts() {
        const Strings english = {"one", "two", "three", "four", "five"};
        // Every word shares one shipped recording, so none is said through the speech library and
        // F12 has a file to open.
        const std::string recording =
            (std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3").string();
        std::vector<WordEntry> words;
        for (const std::string& en : english) words.push_back(word(en, "义", {}, recording));
        prepare(words, 5);
        open();
        QCOMPARE(m_window->windowTitle(), QString("Wordfern"));
        QCOMPARE(prompt(), QString("请牢记当前的单词"));
        QCOMPARE(prompt(), QString("请牢记当前的单词"));
        QCOMPARE(control<QGroupBox>("分组框1")->title(), QString("牢记"));  // the prompt once
        // The shipped phonetics give each word its line under the word.
        const QStringList phonetics = {"/wʌn/", "/tu/", "/θri/", "/fɔr/", "/faɪv/"};
        // Each word's phonetic is picked by its index, found from the element's address; every
        // word shows the same five rows: word, phonetic line, ---, word class, meaning.
        for (const std::string& en : english) {
            const QString ipa = phonetics[static_cast<int>(&en - english.data())];
            QCOMPARE(rows(), (QStringList{QString::fromStdString(en), ipa, "---", "n.", "义"}));
            QVERIFY(!box()->isEnabled());
            next();
        }
        // Five nexts record all five words in order and store Quiz with counter 1; the first
        // question may ask in either direction, and Next and Skip stay disabled in the quiz.
        QCOMPARE(studied(), english);
        ListProgress stored = loadListProgress("小明");
        QCOMPARE(stored.phase, Phase::Quiz);
        QCOMPARE(stored.counter, 1);
        QVERIFY2(prompt() == "one 中文意思?" || prompt() == "义 英文意思?", qPrintable(prompt()));
        QCOMPARE(list()->count(), 8);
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

    void theOfflinePhoneticLineStandsUnderTheWord() {
        // The real data folder made here stops prepare's link to the shipped data, so this
        // phonetics.dat, holding only apple and pear, is the one read.
        std::filesystem::create_directories(m_home / "data");
        test::writeGb(m_home / "data" / "phonetics.dat", "apple---/ˈæpəl/\r\npear---/pɛr/\r\n");
        prepare({word("apple", "苹果"), word("pear", "梨", "pear [pɛr]\r\nx"), word("plum", "李子"),
                 word("quince", "榅桲")},
                5);
        // The speech library's espeak-ng knows words the file lacks.
        m_services = services();
        // The phonemes set on the fake speech take the place of espeak-ng: quince is known only
        // there, while pear is known to the file, its own example heading and the speech library
        // alike.
        m_speech->setPhonemes("quince", "kwˈɪns");
        m_speech->setPhonemes("pear", "pˈɛɹ");
        open();
        QCOMPARE(rows(), (QStringList{"apple", "/ˈæpəl/", "---", "n.", "苹果"}));
        // Pear's example heading carries its own phonetic, so no phonetic line stands under the
        // word, neither the file's nor the speech library's.
        skipButton()->click();
        // A heading fetched with the examples brought its own phonetic line.
        QCOMPARE(rows().mid(0, 4), (QStringList{"pear", "---", "n.", "梨"}));
        skipButton()->click();
        QCOMPARE(rows(), (QStringList{"plum", "---", "n.", "李子"}));  // nobody knows it
        skipButton()->click();
        // espeak-ng's transcription, in the file's symbols and marked as machine-made.
        QCOMPARE(rows(), (QStringList{"quince", "/kwɪns/（机器注音）", "---", "n.", "榅桲"}));
        // F2 on it reads the word, never the symbols (the word's own saying may come late).
        m_window->waitForWorkers();
        // Row 1 is the machine-made phonetic line; the calls are cleared first so that only what
        // F2 sets off is checked.
        m_speech->clear();
        list()->setCurrentRow(1);
        QTest::keyClick(list(), Qt::Key_F2);
        const Strings said = m_speech->calls("speak:");
        QVERIFY(!said.empty());
        QCOMPARE(said.back(), std::string("speak:quince"));
        for (const std::string& call : said) QVERIFY2(call.find('/') == std::string::npos, call.c_str());
    }

    void theSentenceExerciseAndItsAnalysis() {
        prepare({word("apple", "苹果", kBlock), word("pear", "梨")}, 5);
        m_services = services();
        m_services->lookups.grammar = [](const std::string& typed, std::stop_token) {
            return "句子主干：" + typed.substr(0, 6) + "\r\n";
        };
        open();
        next();
        // With an example, the first next opens the exercise: the list is emptied and disabled,
        // the box holds the sentence with some words replaced by *, and the prompt pairs the
        // translation with the instruction.
        QVERIFY(box()->isEnabled());
        QVERIFY(!list()->isEnabled());
        QCOMPARE(list()->count(), 0);
        QCOMPARE(box()->toPlainText(), QString("I * apples, * * plums."));
        QCOMPARE(prompt(), QString("我喜欢苹果、梨和李子。  将句子补充完整"));
        QCOMPARE(control<QGroupBox>("分组框2")->title(), QString("句子练习"));
        QVERIFY(skipButton()->isEnabled());

        // The full sentence typed back scores 100; the page then lists the typed sentence, an
        // empty wrong-word line, the example and its translation, and after a wait the analysis,
        // with CRLF turned into line breaks.
        type("I like apples, pears and plums.");
        next();
        QVERIFY(!skipButton()->isEnabled());
        QCOMPARE(prompt(), QString("句子分析页"));
        const QString page =
            "正确率  %100\nI like apples, pears and plums.\n错误单词：\n"
            "I like apples, pears and plums.\n我喜欢苹果、梨和李子。\n\n";
        QTRY_COMPARE(box()->toPlainText(), page + "句子主干：I like\n");

        // Only after the analysis is apple written to the study file, its example block kept as it
        // was.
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
        // Skip leaves apple unrecorded; pear, which has no sentence, is recorded at once by next,
        // so the study file holds pear alone while the stored position and counter move on to 3
        // and 2.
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
        // The second half starts over with a new window, the same unit and no study file, and
        // skips from inside the exercise.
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
        // apple has no recording, so the window says it once on opening; waiting for the workers
        // and clearing the calls leaves only what the keys below set off.
        QTRY_VERIFY(spoken() == 1);  // the word has no recording: it is said
        m_window->waitForWorkers();
        m_speech->clear();
        // F2 reads the selected row, every other time with a pause at each blank.
        list()->setCurrentRow(3);  // under the word and its phonetic line
        // Two F2 presses on the word-class row: the first speaks its words joined by commas
        // (n.,a,round,fruit), the second speaks the line as it stands.
        QTest::keyClick(list(), Qt::Key_F2);
        QTest::keyClick(list(), Qt::Key_F2);
        QCOMPARE(m_speech->calls("speak:"),
                 (Strings{"speak:n.,a,round,fruit", "speak:n. a round fruit"}));
        // The phonetic line is read as the word it transcribes, not as its symbols.
        QCOMPARE(list()->item(1)->text(), QString("/ˈæpəl/"));
        m_speech->clear();
        list()->setCurrentRow(1);
        QTest::keyClick(list(), Qt::Key_F2);
        QCOMPARE(m_speech->calls("speak:"), (Strings{"speak:apple"}));
        list()->setCurrentRow(0);
        m_speech->clear();
        // F9 says the word in the current voice; F10 switches to the Mandarin voice and says the
        // meaning 苹果 as ping2 guo3.
        QTest::keyClick(list(), Qt::Key_F9);
        QTest::keyClick(list(), Qt::Key_F10);
        // The Mandarin voice is given the meaning as toned pinyin.
        QCOMPARE(m_speech->calls("speak:"), (Strings{"speak:apple", "speak:ping2 guo3"}));
        QCOMPARE(m_speech->calls("voice:"), (Strings{"voice:Chinese (Mandarin)"}));
        // F11 spells the word from the shipped letter sounds, which are reached through prepare's
        // link to the data folder.
        QTest::keyClick(list(), Qt::Key_F11);
        QTRY_COMPARE(m_window->speller().filesPlayed(), 7);  // 0 a p p 0 l e
        QTRY_VERIFY(!m_window->speller().isPlaying());

        next();  // the day's only word: the quiz comes
        QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
        m_speech->clear();
        // In the quiz, neither F9, F11 nor the TTS action speaks or spells: no speak call is made
        // and the spelling count stays at 7.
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
        // The 例句 action starts checked; unchecking it writes example=false into the setting
        // section of sc.ini, and checking it again writes true.
        QAction* examples = action("例句");
        QVERIFY(examples->isChecked());
        examples->trigger();
        QVERIFY(!examples->isChecked());
        QCOMPARE(readSetting("setting", "example", ""), std::string("false"));
        next();  // no block left: no exercise
        QCOMPARE(firstRow(), QString("pear"));
        // apple is recorded with an empty sentence, its block dropped.
        QCOMPARE(readWordFile(studyFilePath("L", "小明")).words[0].sentence, std::string());

        examples->trigger();
        QCOMPARE(readSetting("setting", "example", ""), std::string("true"));
    }

    void fetchedExamplesAreShownAndUsedByTheExercise() {
        prepare({word("apple", "苹果")}, 5);
        m_services = services();
        // With the connection up, the window fetches apple's examples through this lookup, which
        // returns a heading and three numbered examples.
        m_services->isConnected = [] { return true; };
        m_services->lookups.examples = [](const std::string& en, std::stop_token) {
            return "例句 " + en +
                   "\r\n1. An apple a day keeps the doctor away.\r\n一天一苹果，医生远离我。\r\n来自互联网"
                   "\r\n2. Apples are red.\r\n苹果是红的。\r\n来自《权威词典》"
                   "\r\n3. I ate an apple today.\r\n我今天吃了一个苹果。\r\n来自互联网\r\n";
        };
        open();
        // Fifteen rows: five word lines with the shipped phonetic, the heading, and three lines
        // for each of the three examples, 5 + 1 + 9.
        QTRY_COMPARE(list()->count(), 15);  // the shipped phonetic line under the word
        // The rows after the word lines start with the heading and Apples are red., and the
        // exercise uses that same sentence, blanking are.
        QCOMPARE(rows().mid(5, 4), (QStringList{"例句 apple", "Apples are red.", "苹果是红的。",
                                                "来自《权威词典》"}));
        next();
        QCOMPARE(box()->toPlainText(), QString("Apples * red."));
        QCOMPARE(prompt(), QString("苹果是红的。  将句子补充完整"));
    }

    void theWordsOwnRecordingIsDownloadedAndGoesIntoTheStudyFile() {
        // The loopback server hands out the shipped recording's bytes at /apple.mp3, and apple's
        // mp3 field holds that URL.
        test::LoopbackServer server;
        const std::string recording =
            test::readBytes(std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3");
        server.on("/apple.mp3", {200, recording, "audio/mpeg"});
        prepare({word("apple", "苹果", {}, server.url("/apple.mp3")), word("pear", "梨")}, 5);
        m_services = services();
        m_services->isConnected = [] { return true; };
        m_services->download = &downloadBytes;
        open();
        // The download is kept at recordingPath(L, unit 1, word 1); after the workers finish, the
        // cycle's entry holds that path, and the study file then takes it in place of the URL.
        const auto cache = recordingPath("L", 1, 1);
        QTRY_VERIFY(std::filesystem::exists(cache));
        m_window->waitForWorkers();
        QTRY_COMPARE(m_window->cycle().words()[0].mp3, cache.string());
        next();
        QCOMPARE(readWordFile(studyFilePath("L", "小明")).words[0].mp3, cache.string());
        QVERIFY(m_speech->calls("speak:").size() <= 1);  // only pear, which has no recording
    }

    // 选项 → 复习安排 writes the schedule and the retention into the learner's section, leaves
    // the words file as it is, and says so when sc.ini cannot take them.
    void theScheduleIsChosenInTheOptionsMenu() {
        prepare({word("one", "一"), word("two", "二")}, 2);
        const std::string words = "<L>\r\n</L>\r\n";
        // A words file with an empty list; its bytes are compared after OK to show that the dialog
        // leaves the file unchanged.
        test::writeBytes(wordsFilePath("L", "小明"), words);
        open();
        action("复习安排")->trigger();
        auto* dialog = m_window->findChild<QDialog*>("复习安排");
        QVERIFY(dialog && dialog->isVisible());
        auto* schedules = test::control<QComboBox>(dialog, "组合框_复习安排");
        auto* retention = test::control<QSpinBox>(dialog, "调节框_记忆保持率");
        // Registered before there was a choice: the classic schedule, retention not used.
        QCOMPARE(schedules->currentText(), QString("按复习次数（经典）"));
        QVERIFY(!retention->isEnabled());
        QCOMPARE(retention->value(), 90);
        // Index 0 is the schedule stored as fsrs; choosing it enables the retention box, which
        // runs from 70 to 97 and is stored as a fraction, 85 as 0.85.
        schedules->setCurrentIndex(0);
        QVERIFY(retention->isEnabled());
        QCOMPARE(retention->minimum(), 70);
        QCOMPARE(retention->maximum(), 97);
        retention->setValue(85);
        QTest::mouseClick(test::control<QPushButton>(dialog, "按钮_确定"), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<QDialog*>("复习安排"));
        QCOMPARE(readSetting("小明", "schedule", ""), std::string("fsrs"));
        QCOMPARE(readSetting("小明", "retention", ""), std::string("0.85"));
        QCOMPARE(test::readBytes(wordsFilePath("L", "小明")), words);

        // sc.ini read-only: told, nothing changed, the dialog stays for another try.
        std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_read);
        action("复习安排")->trigger();
        dialog = m_window->findChild<QDialog*>("复习安排");
        QVERIFY(dialog);
        test::control<QComboBox>(dialog, "组合框_复习安排")->setCurrentIndex(1);
        QTest::mouseClick(test::control<QPushButton>(dialog, "按钮_确定"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(!m_dialogs.shown().empty());
        QVERIFY(m_dialogs.shown().back().text.find("复习安排没能写入") != std::string::npos);
        QCOMPARE(readSetting("小明", "schedule", ""), std::string("fsrs"));
        // Write access is restored before Cancel, leaving sc.ini writable for the rest of the test
        // and for cleanup.
        std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_all);
        QTest::mouseClick(test::control<QPushButton>(dialog, "按钮_取消"), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<QDialog*>("复习安排"));
    }

    void aListDueForReviewHandsOverOrLearnsOn() {
        // With study value 0.1 the list is due for review; the opener is asked once as the window
        // starts, and its false keeps the learner on new words.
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
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);

        m_window->waitForWorkers();
        delete m_window.data();
        // A second round with the same services: an opener that returns true makes the window
        // delete itself without emitting closedToHome, and the stored phase becomes Review.
        prepare({word("apple", "苹果")}, 5, "0.1");
        m_window = new StudyWindow(*m_services, m_dialogs);
        bool home = false;
        connect(m_window, &StudyWindow::closedToHome, this, [&] { home = true; });
        m_window->setReviewOpener([] { return true; });
        m_window->show();
        m_window->start();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(!home);
        QCOMPARE(loadListProgress("小明").phase, Phase::Review);
    }

    void theEndOfTheListStopsSkipAndNext() {
        // Two words against a daily count of 20: once both are learned, Next and Skip are disabled
        // and the learner is told the list is done.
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
        // unnamedControls lists the controls without an object name; the mnemonic letters in the
        // button texts are checked alongside.
        const QStringList unnamed = test::unnamedControls(m_window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        QCOMPARE(skipButton()->text(), QString("跳过(&J)"));
        QCOMPARE(control<QPushButton>("按钮_收藏")->text(), QString("收藏(&A)"));
        QCOMPARE(control<QPushButton>("按钮_标记")->text(), QString("+1(&D)"));
        QCOMPARE(nextButton()->text(), QString("Next(&N)"));
        // The progress label counts the word in view against the daily 5.
        QCOMPARE(control<QLabel>("标签_进度")->text(), QString("新词 1/5"));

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
        // pear starts at mark count 1, so two clicks show +3 and store num 3.
        QCOMPARE(control<QPushButton>("按钮_标记")->text(), QString("+3(&D)"));
        QCOMPARE(m_window->cycle().currentWord()->num, std::string("3"));
    }

    void theMainWindowOpensTheStudyWindowAndComesBack() {
        prepare({word("apple", "苹果")}, 5);
        // The launcher gets the services before the main window loads; 按钮1 there opens the study
        // window, and the main window is deleted.
        WindowLauncher launcher(m_dialogs);
        launcher.setLearnServices(services());
        QPointer<MainWindow> home = launcher.loadMainWindow();
        home->findChild<QPushButton*>("按钮1")->click();
        QTRY_VERIFY(home.isNull());
        StudyWindow* study = nullptr;
        // The study window is found as the visible StudyWindow among the top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* s = qobject_cast<StudyWindow*>(w); s && s->isVisible()) study = s;
        }
        QVERIFY(study);
        QCOMPARE(study->cycle().currentWord()->en, std::string("apple"));
        // Speech is initialised once when the study window comes; closing the study window brings
        // the main window back and uninitialises speech once.
        QCOMPARE(m_speech->calls("init").size(), std::size_t(1));
        study->close();
        QTRY_VERIFY(launcher.mainWindow() && launcher.mainWindow()->isVisible());
        QTRY_COMPARE(m_speech->calls("uninit").size(), std::size_t(1));
        delete launcher.mainWindow();
    }

    void theLauncherOpensTheFavouritesOnlyWhenSomethingWasCollected() {
        WindowLauncher launcher(m_dialogs);
        launcher.setLearnServices(services());
        // With nothing collected, opening fails and the learner is told 收藏空空如也!; one collected
        // word is enough for it to succeed.
        QVERIFY(!launcher.open(AppWindow::Favourites));
        QCOMPARE(m_dialogs.shown().back().text, std::string("收藏空空如也!"));
        QVERIFY(collectWord("L", word("apple", "苹果"), LocalTime{2026, 3, 5, 14, 0, 0}, m_dialogs));
        QVERIFY(launcher.open(AppWindow::Favourites));
        QPointer<FavouritesWindow> shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<FavouritesWindow*>(w); f && f->isVisible()) shown = f;
        }
        QVERIFY(shown);
        QCOMPARE(shown->favourites().words.size(), std::size_t(1));
        // A second opening brings the same window forward.
        QVERIFY(launcher.open(AppWindow::Favourites));
        // Counting the visible favourites windows after a second open shows that no new window was
        // made.
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<FavouritesWindow*>(w) && w->isVisible()) ++open;
        }
        QCOMPARE(open, 1);
    }

    // Each stage starts clean: the quiz shows no count of the word marked last, the dictation no
    // caption of the last question.
    // F7/F8 fetch the accent of the new word on screen only: in the quiz the first row is an
    // option, whose sound would be kept under the next word's name.
    void accentKeysActOnTheNewWordOnly() {
        prepare({word("one", "一"), word("two", "二")}, 1);
        m_services = services();
        auto asked = std::make_shared<std::vector<std::string>>();
        auto lock = std::make_shared<std::mutex>();
        // Downloads may run on the window's workers, so the URLs go into a shared vector behind a
        // shared mutex, both kept alive by the lambda's copies; only requests naming youdao are
        // counted, and each gets empty bytes back.
        m_services->download = [asked, lock](const std::string& url, std::stop_token) {
            std::scoped_lock guard(*lock);
            if (url.find("youdao") != std::string::npos) asked->push_back(url);
            return std::string();
        };
        open();
        // F8 on the new word asks for one accent recording, which names one.
        QTest::keyClick(list(), Qt::Key_F8);
        m_window->waitForWorkers();
        {
            std::scoped_lock guard(*lock);
            QCOMPARE(asked->size(), std::size_t(1));
            QVERIFY(QString::fromStdString(asked->back()).contains("one"));
        }
        next();
        // With one word a day, a single next reaches the quiz, where neither F8 nor F7 sends
        // another request.
        QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
        QTest::keyClick(list(), Qt::Key_F8);
        QTest::keyClick(list(), Qt::Key_F7);
        m_window->waitForWorkers();
        std::scoped_lock guard(*lock);
        QCOMPARE(asked->size(), std::size_t(1));
    }

    void aStageShowsNothingLeftFromTheStageBefore() {
        prepare({word("one", "一"), word("two", "二")}, 2);
        open();
        // next records one and shows two, whose mark count of 1 becomes 2 with a click.
        next();
        QPushButton* mark = control<QPushButton>("按钮_标记");
        mark->click();
        QCOMPARE(mark->text(), QString("+2(&D)"));
        next();
        QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
        // In the quiz the mark button is back at +1 and disabled. slot is 1-based, so the right
        // row is slot - 1; two right ticks end the quiz, and 分组框1 no longer shows the quiz's
        // caption.
        QCOMPARE(mark->text(), QString("+1(&D)"));
        QVERIFY(!mark->isEnabled());
        for (int question = 0; question < 2; ++question) tick(m_window->question().slot - 1);
        QCOMPARE(loadListProgress("小明").phase, Phase::Dictation);
        QCOMPARE(control<QGroupBox>("分组框1")->title(), QString("牢记"));
    }

    void aWrongQuizAnswerAsksAgainAndTheDictationHintsAndGivesUp() {
        prepare({word("one", "一"), word("two", "二")}, 2);
        open();
        // learnAll(2) reaches the quiz; every question offers eight options, and the mark button
        // stays disabled.
        learnAll(2);
        QCOMPARE(m_window->question().options.size(), std::size_t(8));
        QVERIFY(!control<QPushButton>("按钮_标记")->isEnabled());
        const QString asked = prompt();
        QVERIFY(asked == "one 中文意思?" || asked == "一 英文意思?");
        QCOMPARE(control<QGroupBox>("分组框1")->title(), QString("选择答案"));
        // A wrong answer: the right row is ticked and marked, the wrong one struck out, until
        // the pause ends or the learner ticks again; then the same word, newly drawn, nothing
        // counted.
        m_window->setAnswerPause(std::chrono::hours(1));
        const int wrong = wrongRow();
        QVERIFY(wrong >= 0);
        const QString wrongText = list()->item(wrong)->text();
        // The wrong tick leaves the window showing the answer: only the right row is checked and
        // bold, and the ticked row is struck out.
        tick(wrong);
        QVERIFY(m_window->showingQuizAnswer());
        for (int i = 0; i < list()->count(); ++i) {
            QListWidgetItem* row = list()->item(i);
            const bool right = row->text().toStdString() == m_window->question().answer;
            QCOMPARE(row->checkState(), right ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(row->font().bold(), right);
            QCOMPARE(row->font().strikeOut(), row->text() == wrongText);
        }
        // The right answer is shown with the word and its meaning.
        QVERIFY(control<QLabel>("标签_正确答案")->isVisible());
        const QString shownRight = control<QLabel>("标签_正确答案")->accessibleName();
        QVERIFY2(shownRight.startsWith("正确答案：") && shownRight.contains("one") &&
                     shownRight.contains("一"),
                 qPrintable(shownRight));
        tick(0);  // ends the pause, judged as nothing
        QTRY_VERIFY(!m_window->showingQuizAnswer());
        for (int i = 0; i < list()->count(); ++i) {
            QCOMPARE(list()->item(i)->checkState(), Qt::Unchecked);
            QVERIFY(!list()->item(i)->font().strikeOut());
        }
        // A wrong answer counts nothing: no retry is pending and the counter stays at 1 until the
        // word, drawn anew, is answered right, when it becomes 2.
        QCOMPARE(m_window->retryCount(), 0);
        QCOMPARE(loadListProgress("小明").counter, 1);
        QVERIFY(prompt().startsWith("one ") || prompt().startsWith("一 "));
        tick(m_window->question().slot - 1);
        QCOMPARE(loadListProgress("小明").counter, 2);
        // Enter ticks the row in view.
        list()->setCurrentRow(m_window->question().slot - 1);
        QTest::keyClick(list(), Qt::Key_Return);
        QCoreApplication::processEvents();

        // The second right answer ends the quiz: the stored phase is Dictation with counter 1, the
        // box takes typing and the list does not.
        ListProgress stored = loadListProgress("小明");
        QCOMPARE(stored.phase, Phase::Dictation);
        QCOMPARE(stored.counter, 1);
        QVERIFY(box()->isEnabled());
        QVERIFY(!list()->isEnabled());
        QVERIFY(control<QPushButton>("按钮_标记")->isEnabled());
        QCOMPARE(prompt(), QString("一 请写出英语。"));
        QCOMPARE(control<QGroupBox>("分组框2")->title(), QString("听写训练"));
        QCOMPARE(control<QLabel>("标签_进度")->text(), QString("听写 1/2"));

        // oen misses: the prompt gains the first letter followed by one * per remaining letter,
        // o**, and the box is emptied while the attempt is shown beside it.
        writeAnswer("oen");
        QCOMPARE(prompt(), QString("o** 一 请写出英语。"));
        QCOMPARE(control<QGroupBox>("分组框2")->title(), QString("听写训练"));
        QVERIFY(box()->toPlainText().isEmpty());
        // The attempt stays in view beside the hint.
        auto* shownAnswer = control<QLabel>("标签_正确答案");
        QVERIFY(shownAnswer->isVisible());
        QCOMPARE(shownAnswer->accessibleName(), QString("你写的：oen"));
        writeAnswer("ox");  // one letter beyond the one revealed: given up
        // The word in full, the letters missed marked, while the next word is asked.
        QVERIFY(shownAnswer->isVisible());
        QVERIFY2(shownAnswer->accessibleName().startsWith("正确拼写：one") &&
                     shownAnswer->accessibleName().contains("你写的：ox"),
                 qPrintable(shownAnswer->accessibleName()));
        // The letters the learner missed are underlined and bold in the label's rich text; the
        // word given up has its mark count raised to 2, and the speller plays four files.
        QVERIFY(shownAnswer->text().contains("o<u><b>n</b></u><u><b>e</b></u>"));
        QCOMPARE(m_window->retryCount(), 0);
        QCOMPARE(m_window->cycle().words()[0].num, std::string("2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->speller().filesPlayed(), 4, 10000);  // 0, o, n, e
        QCOMPARE(prompt(), QString("二 请写出英语。"));

        // The last word written right ends the cycle: the window closes itself after the finishing
        // message.
        writeAnswer("two");
        QTRY_VERIFY(!m_window);
        QVERIFY(!m_dialogs.shown().empty());
        QCOMPARE(m_dialogs.shown().back().text,
                 std::string("嗨！尽然完成了 2个单词的学习。别忘了来复习哦！"));
        // The word given up reaches the words file as well, counted once more; the cycle starts
        // over.
        Strings written;
        for (const WordEntry& w : readWordFile(wordsFilePath("L", "小明")).words) {
            written.push_back(w.en + "/" + w.num);
        }
        // The given-up word one reaches the words file with num 2, and two with num 1.
        QCOMPARE(written, (Strings{"one/2", "two/1"}));
        // Every answer is in the review log with its rating: the quiz's word missed once is
        // Again, the other Good; the word given up Again, the word written Good.
        Strings logged;
        for (const ReviewAnswer& a :
             parseReviewLog(test::readBytes(reviewLogPath("L", "小明"))).answers) {
            logged.push_back(a.word + "/" + std::to_string(a.rating) + "/" +
                             std::string(answerKindName(a.kind)));
        }
        // Four log lines, all learn answers: the quiz and then the dictation, each word in turn,
        // with Again (1) for one and Good (3) for two.
        QCOMPARE(logged, (Strings{"one/1/learn", "two/3/learn", "one/1/learn", "two/3/learn"}));
        // The end of the cycle stores Review and deletes the study file.
        stored = loadListProgress("小明");
        QCOMPARE(stored.phase, Phase::Review);
        QVERIFY(!std::filesystem::exists(studyFilePath("L", "小明")));
    }

    void whenTheThinkTimeRunsOutTheMusicStopsAndTheQuestionStaysInBothDirections() {
        prepare({word("one", "一"), word("two", "二")}, 2);
        // With s_time set in the settings section, each question gets a think time during which
        // music plays under the alias Wordfern_later.
        writeSetting("settings", "s_time", "1");
        open();
        mciInterpreter().setRecording(true);
        mciInterpreter().clearRecordedCommands();
        learnAll(2);
        for (bool english : {false, true}) {
            // Wrong answers draw the question again until it goes the wanted way.
            for (int i = 0; i < 100 && m_window->question().englishShown != english; ++i) {
                tick(wrongRow());
            }
            QCOMPARE(m_window->question().englishShown, english);
            QVERIFY(m_window->thinking());
            const QString asked = prompt();
            const QStringList options = rows();
            mciInterpreter().clearRecordedCommands();
            // When the think time ends the music is closed, yet the question, its options, the
            // phase and the counter stay as they were.
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->thinking(), 5000);
            const Strings sent = mciInterpreter().recordedCommands();
            QVERIFY(std::find(sent.begin(), sent.end(), "close Wordfern_later") != sent.end());
            QCOMPARE(prompt(), asked);
            QCOMPARE(rows(), options);
            QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
            QCOMPARE(loadListProgress("小明").counter, 1);
        }
        // The question still takes its answer after the time is up.
        tick(m_window->question().slot - 1);
        QCOMPARE(loadListProgress("小明").counter, 2);
        mciInterpreter().send("close all");
        mciInterpreter().setRecording(false);
    }

    void withoutThinkTimeNoMusicPlays() {
        // Without s_time, no recorded command names the Wordfern_later alias.
        prepare({word("one", "一")}, 1);
        open();
        mciInterpreter().setRecording(true);
        mciInterpreter().clearRecordedCommands();
        learnAll(1);
        QVERIFY(!m_window->thinking());
        for (const std::string& command : mciInterpreter().recordedCommands()) {
            QVERIFY2(command.find("Wordfern_later") == std::string::npos, command.c_str());
        }
        mciInterpreter().setRecording(false);
    }

    void collectingDuringTheDictationTakesTheWordOnScreen() {
        prepare({word("one", "一"), word("two", "二")}, 2);
        open();
        learnAll(2);
        // Two right ticks reach the dictation; one written correctly moves on to two.
        tick(m_window->question().slot - 1);
        tick(m_window->question().slot - 1);
        writeAnswer("one");
        QCOMPARE(prompt(), QString("二 请写出英语。"));
        // The window is made active so the focus after the click can be checked; 收藏 then writes
        // two, the word on screen, to the list's collection file.
        QApplication::setActiveWindow(m_window);
        QTest::mouseClick(control<QPushButton>("按钮_收藏"), Qt::LeftButton);
        const WordFileRead collected = readWordFile(collectionFilePath("L"));
        QCOMPARE(collected.words.size(), std::size_t(1));
        QCOMPARE(collected.words[0].en, std::string("two"));
        // The focus goes back to the box: Space there types, it does not collect again.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box()));
    }

    void theFavouritesWindowShowsEachListsWordsAndSpeaksOneWithoutRecording() {
        m_services = services();
        // Before anything is collected, load fails with the 收藏空空如也! message under the title 收藏消息.
        FavouritesWindow empty(*m_services->voices, m_dialogs);
        QVERIFY(!empty.load());
        QCOMPARE(m_dialogs.shown().back().text, std::string("收藏空空如也!"));
        QCOMPARE(m_dialogs.shown().back().title, std::string("收藏消息"));

        QVERIFY(collectWord("A", word("apple", "苹果"), LocalTime{2026, 3, 5, 14, 0, 0}, m_dialogs));
        QVERIFY(collectWord("B", word("pear", "梨"), LocalTime{2026, 3, 5, 9, 0, 0}, m_dialogs));
        // prepare was never called, so data here is a plain folder, and the phonetics file written
        // into it is the test's own.
        QVERIFY(!std::filesystem::is_symlink(m_home / "data"));  // never the source tree's file
        std::filesystem::create_directories(m_home / "data");
        test::writeGb(m_home / "data" / "phonetics.dat", "apple---/ˈæpəl/\r\n");
        auto* window = new FavouritesWindow(*m_services->voices, m_dialogs);
        QVERIFY(window->load());
        window->show();
        QCOMPARE(window->windowTitle(), QString("Wordfern_收藏"));
        auto* tree = window->findChild<QTreeWidget*>("树型框1");
        auto* fields = window->findChild<QListWidget*>("列表框1");
        // One top-level item per list, A before B, each holding its words as children.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("A"));
        QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QString("pear"));
        // Enter on a list opens it; Enter on a word shows its lines, the offline phonetic under
        // the word.
        tree->setCurrentItem(tree->topLevelItem(0));
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QTest::keyClick(tree, Qt::Key_Return);
        // Six rows for a word: apple, its phonetic from the file, its meaning at row 3 and the
        // collection time at row 5, collected at 14:00.
        QCOMPARE(fields->count(), 6);
        QCOMPARE(fields->item(0)->text(), QString("apple"));
        QCOMPARE(fields->item(1)->text(), QString("/ˈæpəl/"));
        QCOMPARE(fields->item(3)->text(), QString("苹果"));
        QVERIFY2(fields->item(5)->text().startsWith("收藏时间：") &&
                     fields->item(5)->text().contains("14时"),
                 qPrintable(fields->item(5)->text()));
        QVERIFY(fields->hasFocus() || !QApplication::focusWidget());
        const std::size_t before = spoken();
        // apple has no recording, so Space in the field list and the 播放 button each speak it once.
        QTest::keyClick(fields, Qt::Key_Space);
        QCOMPARE(spoken(), before + 1);
        QTest::mouseClick(window->findChild<QPushButton*>("按钮_播放"), Qt::LeftButton);
        QCOMPARE(spoken(), before + 2);

        // Delete asks first; only Yes takes the word out of its file.
        QVERIFY(collectWord("A", word("plum", "李子"), LocalTime{2026, 3, 5, 15, 0, 0}, m_dialogs));
        QVERIFY(window->load());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // FakeDialogs answers the next question with No, then Yes: No leaves both words, Yes takes
        // apple out of A's file and the tree, and the message names the word.
        m_dialogs.answerAsk(DialogButton::No);
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(readWordFile(collectionFilePath("A")).words.size(), std::size_t(2));
        m_dialogs.answerAsk(DialogButton::Yes);
        QTest::mouseClick(window->findChild<QPushButton*>("按钮_删除"), Qt::LeftButton);
        QVERIFY(QString::fromStdString(m_dialogs.shown().back().text).contains("apple"));
        const WordFileRead left = readWordFile(collectionFilePath("A"));
        QCOMPARE(left.words.size(), std::size_t(1));
        QCOMPARE(left.words[0].en, std::string("plum"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("plum"));
        const QStringList unnamed = test::unnamedControls(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        delete window;
    }

    void aListeningPlaylistRunsOnTheWindowsTimer() {
        QWidget window;
        // The playlist drives this player with a timer it creates under the window, with a 300 ms
        // interval and the name 播放听力_时钟.
        MediaPlayerControl control("媒体播放1", &window);
        ListeningPlaylistTimer playlist(control, &window);
        QCOMPARE(playlist.timer()->interval(), 300);
        QCOMPARE(window.findChild<QTimer*>("播放听力_时钟"), playlist.timer());
        const auto data = std::filesystem::path(WF_SOURCE_DIR) / "data" / "word";
        // A single file is played at once with no timer; three files start the timer, which stops
        // by itself after the last one has played, leaving the player Closed.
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
