// The review test window and the score page driven as a learner would, through the launcher that
// opens them, over a prepared program folder: scripted dialogs, sound into a fake sink.
#include "study/ui/reviewwindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "home/programfolder.h"
#include "home/settings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "platform/clock.h"
#include "study/studycycle.h"
#include "study/ui/learnservices.h"
#include "study/ui/listeningplaylisttimer.h"
#include "study/reviewlog.h"
#include "study/ui/mistakeswindow.h"
#include "study/ui/scorepage.h"
#include "study/ui/statisticswindow.h"
#include "study/ui/studywindow.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"
#include "tests/support/windows.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const char* const kEnglish[] = {"one", "two", "three", "four", "five"};
const char* const kChinese[] = {"一", "二", "三", "四", "五"};

using test::control;
using test::shownWindow;

}  // namespace

class ReviewWindowTest : public QObject {
    Q_OBJECT

  private:
    // Temporary folder made in init and set as the program folder, then removed in cleanup, so
    // every test slot starts from an empty home.
    fs::path m_home;
    // Scripted dialogs shared by the launcher and by the words-file writes; shown() keeps each
    // message in order, which lets tests check that nothing was said or count how often a text
    // appeared.
    test::FakeDialogs m_dialogs;
    // Built by the first launcher() call and reset in closeEverything, so no launcher, and none of
    // its windows, carries over from one test slot to the next.
    std::unique_ptr<WindowLauncher> m_launcher;

    // sc.ini with 小明 learning list L at stage study; unit 1 of L holds the five words, each
    // with its recording cached beside the unit (recordings of them: how many are there).
    void prepare(const char* study, int recordings = 5, int daily = 5) {
        // The study value sets the list's stage and daily becomes words=; for example
        // prepare("0.1") writes study=0.1 and words=5, a stage that the tests read back as
        // Phase::Review.
        test::writeGb(m_home / "sc.ini", std::string("[settings]\r\ndefault=小明\r\n[小明]\r\n"
                                                     "class=L\r\ngrade=1.1\r\nstudy=") +
                                             study + "\r\nwords=" + std::to_string(daily) + "\r\n");
        // The unit folder must exist before the recordings are copied into it and the unit file is
        // saved there.
        fs::create_directories(unitFolder("L", 1));
        WordDocument unit("L");
        for (int i = 0; i < 5; ++i) {
            const fs::path recording = recordingPath("L", 1, i + 1);
            // Only the first `recordings` words get a file, but every entry still names its path
            // in mp3; with recordings = 4, word five points at a file that does not exist.
            if (i < recordings) {
                fs::copy_file(fs::path(WF_SOURCE_DIR) / "data" / "word" / "97.mp3", recording,
                              fs::copy_options::overwrite_existing);
            }
            WordEntry w;
            w.en = kEnglish[i];
            w.ch = kChinese[i];
            w.num = "1";
            w.mp3 = recording.string();
            // The seconds field 0..4 gives each entry a distinct timestamp that rises in word
            // order.
            unit.appendStudyEntry(w, LocalTime{2026, 1, 1, 8, 0, i});
        }
        // On failure QVERIFY returns from this helper and marks the running test as failed.
        QVERIFY(unit.save(unitFilePath("L", 1)));
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, so the test goes
        // on even when the link to the source tree's data folder cannot be made.
        fs::create_directory_symlink(fs::path(WF_SOURCE_DIR) / "data", m_home / "data", ec);
    }
    // The words file of a day that is over: the unit's words, each due once.
    void prepareWordsFile(int due = 5) {
        // Rereads the unit just saved so the appended entries carry the same fields, mp3 paths
        // included.
        WordList words = readWordFile(unitFilePath("L", 1)).words;
        for (std::size_t i = 0; i < words.size(); ++i) {
            // The first `due` words get "1" and the rest "0"; for example due = 4 leaves only
            // "five" at "0".
            words[i].num = static_cast<int>(i) < due ? "1" : "0";
            // Each append uses a timestamp one second later than the one before, on the day after
            // the unit's entries were made.
            QVERIFY(appendWordEntry(wordsFilePath("L", "小明"), "L", words[i],
                                    LocalTime{2026, 1, 2, 8, 0, static_cast<int>(i) + 1},
                                    m_dialogs));
        }
    }
    // The num of each entry in the learner's words file, in file order; the tests compare the
    // result with vectors such as {"-1","0","0","-1","-1"}.
    std::vector<std::string> counts() {
        std::vector<std::string> nums;
        for (const WordEntry& w : readWordFile(wordsFilePath("L", "小明")).words) {
            nums.push_back(w.num);
        }
        return nums;
    }
    // Offline services with a fake speech sink and a manual clock, so sound and time never depend
    // on the machine running the test.
    WindowLauncher& launcher() {
        if (!m_launcher) {
            m_launcher = std::make_unique<WindowLauncher>(m_dialogs);
            m_launcher->setLearnServices(LearnServices::offline(
                std::make_unique<test::FakeSpeech>(),
                std::make_unique<ManualClock>(LocalTime{2026, 3, 5, 14, 2, 33})));
        }
        return *m_launcher;
    }
    // Null when the launcher refuses to open, when no ReviewWindow is shown, or when loading does
    // not finish within 10 s; every caller checks the result with QVERIFY.
    ReviewWindow* openReview() {
        if (!launcher().open(AppWindow::Review)) return nullptr;
        auto* review = shownWindow<ReviewWindow>();
        if (!review || !QTest::qWaitFor([&] { return review->loaded(); }, 10000)) return nullptr;
        return review;
    }
    static QTextEdit* box(ReviewWindow* w) { return control<QTextEdit>(w, "超级编辑框"); }
    static QString question(ReviewWindow* w) { return control<QLabel>(w, "标签_出题")->text(); }
    // What the question on screen accepts: the slot's letter when it is heard.
    static QString right(ReviewWindow* w) {
        // A writing question expects the word itself; any other question holds a 1-based slot
        // number, which is turned into a letter: "3" gives 'a' + 2 = 'c'.
        const ReviewQuestion& q = w->test().question();
        if (q.type == QuestionType::Writing) return QString::fromStdString(q.expected);
        return QString(QChar('a' + std::stoi(q.expected) - 1));
    }
    // Types into the answer box and presses Next, or Enter when byEnter.
    static void answer(ReviewWindow* w, const QString& text, bool byEnter) {
        // Clearing first makes sure only the new text is sent, not text left over from an earlier
        // answer.
        box(w)->clear();
        QTest::keyClicks(box(w), text);
        if (byEnter) {
            QTest::keyClick(box(w), Qt::Key_Return);
        } else {
            control<QPushButton>(w, "按钮_Next")->click();
        }
    }
    // Study windows wait for their workers before anything is deleted, then the launcher is reset.
    // QPointer turns to null for a widget already deleted along with an earlier window, and
    // deleting a null pointer does nothing.
    void closeEverything() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* study = qobject_cast<StudyWindow*>(w)) study->waitForWorkers();
        }
        m_launcher.reset();
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-review-");
        setProgramFolder(m_home);
        m_dialogs.clear();
    }
    void cleanup() {
        closeEverything();
        fs::remove_all(m_home);
    }

    // Five due words at stage 0.1; each word is asked first as a listening question and then as a
    // writing question, so the whole test takes ten answers.
    void aWholeTestThroughTheWindowEndsOnTheScorePage() {
        prepare("0.1");
        prepareWordsFile();
        ReviewWindow* w = openReview();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Wordfern测试"));
        QCOMPARE(control<QLabel>(w, "标签_复习总数")->text(), QString("测试总数：5个单词"));
        QCOMPARE(control<QLabel>(w, "标签复习位置")->text(), QString("目前测试到第1个单词"));
        QCOMPARE(question(w), QString("请选择：一"));
        QCOMPARE(control<QGroupBox>(w, "分组框_出题")->title(), QString("听力"));
        auto* pool = control<QListWidget>(w, "列表框");
        QVERIFY(!pool->isVisible());
        QCOMPARE(pool->count(), 5);
        // In this setup the hidden pool holds one row per recording, and its last row is the first
        // word's recording.
        QCOMPARE(pool->item(4)->text(), QString::fromStdString(recordingPath("L", 1, 1).string()));
        const QStringList unnamed = test::unnamedControls(w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        QVERIFY(control<QPushButton>(w, "按钮_Next")->focusPolicy() & Qt::TabFocus);
        QCOMPARE(control<QPushButton>(w, "按钮_finish")->text(), QString("完成"));

        // The letters and the recordings play on the window's timer; F5 starts them again.
        const ListeningPlaylistTimer& playlist = w->playlist();
        QVERIFY(playlist.timer()->isActive());
        // Waits until the playlist has moved past its first item, so the F5 check below can show a
        // reset to 0.
        QTRY_VERIFY_WITH_TIMEOUT(playlist.playlist().index() >= 1, 10000);
        QTest::keyClick(box(w), Qt::Key_F5);
        QCOMPARE(playlist.playlist().index(), 0);

        // An empty listening answer waits; word 1 right twice (Next, then Enter).
        control<QPushButton>(w, "按钮_Next")->click();
        QCOMPARE(question(w), QString("请选择：一"));
        QVERIFY(box(w)->hasFocus());
        // The listening question can be answered by its buttons, which say how.
        auto* choices = control<QWidget>(w, "听力选项");
        QVERIFY(choices->isVisible());
        QVERIFY(control<QLabel>(w, "标签_听力说明")->text().contains("A–D"));
        // The button's name is built from the expected letter in upper case; for example slot 3
        // gives "按钮_选C".
        const QByteArray button = ("按钮_选" + right(w).toUpper()).toUtf8();
        control<QPushButton>(w, button.constData())->click();
        // Either writing form may follow the listening question, so both are accepted here.
        QVERIFY(question(w) == "默写：一" || question(w) == "听写");
        QVERIFY(!choices->isVisible());
        QVERIFY(box(w)->toPlainText().isEmpty());
        answer(w, "one", true);
        QCOMPARE(control<QLabel>(w, "标签复习位置")->text(), QString("目前测试到第2个单词"));
        // Word 2: the slot's number instead of its letter; word 3: misspelt; the rest right.
        const QString slot = QString::fromStdString(w->test().question().expected);
        answer(w, slot, true);
        // A wrong answer shows the right one until the next answer.
        auto* shownAnswer = control<QLabel>(w, "标签_正确答案");
        QVERIFY(shownAnswer->isVisible());
        QVERIFY2(shownAnswer->text().startsWith("正确答案：第 " + slot + " 段录音"),
                 qPrintable(shownAnswer->text()));
        answer(w, "two", true);
        // The next answer hides the answer that was shown.
        QVERIFY(!shownAnswer->isVisible());
        answer(w, right(w), true);
        answer(w, "thre", false);
        QVERIFY(shownAnswer->isVisible());
        QVERIFY2(shownAnswer->text().startsWith("正确拼写：three"), qPrintable(shownAnswer->text()));
        QPointer<ReviewWindow> review = w;
        // The four remaining answers cover the listening and writing questions of words four and
        // five; even i presses Enter and odd i presses Next.
        for (int i = 0; i < 4; ++i) answer(w, right(w), i % 2 == 0);

        // The finished window is deleted, which nulls the QPointer, and the score page replaces
        // it.
        QTRY_VERIFY(review.isNull());
        ScorePage* page = shownWindow<ScorePage>();
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), QString("Wordfern成绩页"));
        auto* score = control<QTextEdit>(page, "超级编辑框1");
        QVERIFY(score->isReadOnly());
        // Two wrong answers out of ten (one listening, one writing) give 8/10, which is the 80%
        // shown; the words answered wrongly are listed with their Chinese.
        QCOMPARE(score->toPlainText(),
                 QString("听力/听写阶段测试完毕\n本次共测试单词5个其中，听力阶段错误了1个 单词\n"
                         "听写阶段错误了1个 单词\n最后正确率为：%80\n\n"
                         "答错的单词（2个）：\ntwo　二\nthree　三"));
        // A word answered right in both of its questions ends at "-1"; a word with any wrong
        // answer ends at "0".
        QCOMPARE(counts(), (std::vector<std::string>{"-1", "0", "0", "-1", "-1"}));
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);
        QVERIFY(!shownWindow<StudyWindow>());
        // A test that runs to its end shows no message box.
        QVERIFY(m_dialogs.shown().empty());

        page->close();
        // Closing the score page brings the main window back.
        QTRY_VERIFY(launcher().mainWindow() && launcher().mainWindow()->isVisible());
    }

    void closingDuringTheFirstWordBringsTheStudyWindowBackAndLaterNot() {
        prepare("0.1");
        prepareWordsFile();
        const std::string before = test::readBytes(wordsFilePath("L", "小明"));
        ReviewWindow* w = openReview();
        QVERIFY(w);
        // Only the listening question is answered, so the test is still on word one.
        answer(w, right(w), false);  // heard, not yet written: still the first word
        w->close();
        QPointer<StudyWindow> study = shownWindow<StudyWindow>();
        QVERIFY2(study, "the study window comes back");
        QVERIFY2(!shownWindow<ReviewWindow>(), "and does not hand over again");
        QCOMPARE(study->cycle().currentWord()->en, std::string("one"));
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);
        // Byte-for-byte the same as before: nothing from the unfinished test reaches the words
        // file.
        QCOMPARE(test::readBytes(wordsFilePath("L", "小明")), before);  // counts discarded
        // The learner is told that the review was left and its words stay due.
        QVERIFY(!m_dialogs.shown().empty());
        QVERIFY(QString::fromStdString(m_dialogs.shown().back().text).contains("仍然需要复习"));
        // Kept so the count can be checked again after the second close.
        const std::size_t told = m_dialogs.shown().size();

        // From the menu, outside Review: every word is asked, and an early close comes back.
        study->waitForWorkers();
        // When opened from the menu while the list is at Learn, the test asks all five words, and
        // the study window gives way to the review window.
        study->findChild<QAction*>("复习测试")->trigger();
        QTRY_VERIFY(study.isNull());
        w = shownWindow<ReviewWindow>();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(w->loaded(), 10000);
        QCOMPARE(w->test().wordCount(), std::size_t(5));
        w->close();
        study = shownWindow<StudyWindow>();
        QVERIFY(study);
        // Closing this review adds no message, because the list was not at Review.
        QCOMPARE(m_dialogs.shown().size(), told);  // outside Review nothing was left
        study->waitForWorkers();
        study->close();
        QTRY_VERIFY(launcher().mainWindow() && study.isNull());  // its progress saved

        // Past the first word, closing goes home.
        writeSetting("小明", "study", "0.1");
        delete launcher().mainWindow();
        w = openReview();
        QVERIFY(w);
        answer(w, right(w), false);
        answer(w, "one", false);
        // After two answers the index is 2, past word one; from here closing returns to the main
        // window, and both the words file and the Review phase stay as they were.
        QCOMPARE(w->test().questionIndex(), 2);
        w->close();
        QVERIFY(!shownWindow<StudyWindow>());
        QVERIFY(launcher().mainWindow() && launcher().mainWindow()->isVisible());
        QCOMPARE(test::readBytes(wordsFilePath("L", "小明")), before);
        QCOMPARE(loadListProgress("小明").phase, Phase::Review);
    }

    // A test that cannot be held is told once; the study window learns on instead of handing
    // over again.
    void aTestThatCannotBeHeldIsToldOnceAndLearningGoesOn_data() {
        // One row per reason a test cannot be held: one word lacks its recording, or only four
        // words are due, each with the message expected for it.
        QTest::addColumn<int>("recordings");
        QTest::addColumn<int>("due");
        QTest::addColumn<QString>("message");
        QTest::newRow("four recordings") << 4 << 5 << QString("未能达到测试的条件！");
        QTest::newRow("four due words") << 5 << 4 << QString("目前暂时不需要复习，再去备点单词在来吧！");
    }
    void aTestThatCannotBeHeldIsToldOnceAndLearningGoesOn() {
        QFETCH(int, recordings);
        QFETCH(int, due);
        QFETCH(QString, message);
        prepare("0.1", recordings);
        prepareWordsFile(due);
        const std::string before = test::readBytes(wordsFilePath("L", "小明"));
        m_dialogs.clear();
        // Starting from the main window's 按钮1 lets the launcher decide whether to open the review
        // test or the study window.
        QPointer<MainWindow> home = launcher().loadMainWindow();
        home->findChild<QPushButton*>("按钮1")->click();
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow<StudyWindow>() && !shownWindow<ReviewWindow>(), 10000);
        // A short wait gives a second hand-over the chance to happen before the check that none
        // did.
        QTest::qWait(300);
        QVERIFY(!shownWindow<ReviewWindow>());
        int told = 0;
        // Counts exact matches of the expected text; a repeat would make told 2.
        for (const auto& box : m_dialogs.shown()) told += QString::fromStdString(box.text) == message;
        QCOMPARE(told, 1);
        StudyWindow* study = shownWindow<StudyWindow>();
        QCOMPARE(study->cycle().phase(), Phase::Learn);
        QCOMPARE(study->cycle().currentWord()->en, std::string("one"));
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);
        QCOMPARE(test::readBytes(wordsFilePath("L", "小明")), before);
        // The main window is gone once the study window has taken over.
        QVERIFY(home.isNull());
    }

    void nextAndFinishDoNothingBeforeTheFirstQuestion() {
        prepare("0.1");
        prepareWordsFile();
        const std::string before = test::readBytes(wordsFilePath("L", "小明"));
        // Built directly rather than through the launcher, so start() can be called by hand and
        // the time before loading can be tested.
        auto* w = new ReviewWindow(m_dialogs, 1);
        QSignalSpy finished(w, &ReviewWindow::finished);
        w->show();
        auto pressBoth = [&] {
            box(w)->setPlainText("a");
            control<QPushButton>(w, "按钮_Next")->click();
            QTest::keyClick(box(w), Qt::Key_Return);
            control<QPushButton>(w, "按钮_finish")->click();
        };
        // Before start() the window holds no test, so none of the presses below may count.
        pressBoth();  // not even loading yet
        w->start();
        // During loading the presses still do nothing: the box keeps "a", finished is not emitted,
        // and the words file and the phase stay as they were.
        pressBoth();  // loading: the result comes back only through the event loop
        QVERIFY(!w->loaded());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(box(w)->toPlainText(), QString("a"));
        // This text stays as the question until loading ends.
        QCOMPARE(question(w), QString("温故而知新"));
        QCOMPARE(test::readBytes(wordsFilePath("L", "小明")), before);
        QCOMPARE(loadListProgress("小明").phase, Phase::Review);

        QTRY_VERIFY_WITH_TIMEOUT(w->loaded(), 10000);
        QCOMPARE(question(w), QString("请选择：一"));
        // 完成 before any answer: a score page that says so.
        control<QPushButton>(w, "按钮_finish")->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toString(), QString("听力/听写阶段测试完毕\r\n本次没有测试任何单词"));
    }

    // One study day from the main window: the new words, the quiz, the dictation, the score page;
    // at the next start the review test asks them and ends on its own score page.
    // 学习统计 and 错词本 read the learner's review log; 复习这些词 tests those words at once,
    // whatever the list's stage, which stays as it was.
    void theStatisticsAndTheMistakesBookShowTheLogAndReviewItsWords() {
        prepare("1.1");
        prepareWordsFile(5);
        // A log written by hand: the header, then one line per answer built by reviewLogLine.
        std::string log(kReviewLogHeader);
        log += "\n";
        auto at = [](int day, int hour) {
            return utcSecondsOf(LocalTime{2026, 3, day, hour, 0, 0});
        };
        for (const ReviewAnswer& a : {
                 ReviewAnswer{at(1, 9), "one", 3, AnswerKind::Learn, 4000},
                 ReviewAnswer{at(1, 9), "two", 1, AnswerKind::Learn, 6000},
                 ReviewAnswer{at(1, 9), "three", 3, AnswerKind::Learn, 3000},
                 ReviewAnswer{at(3, 9), "three", 3, AnswerKind::Review, 2000},
                 ReviewAnswer{at(4, 9), "one", 1, AnswerKind::Review, 9000},
             }) {
            log += *reviewLogLine(a);
        }
        test::writeBytes(reviewLogPath("L", "小明"), log);

        QVERIFY(launcher().open(AppWindow::Statistics));
        auto* statistics = shownWindow<StatisticsWindow>();
        QVERIFY(statistics);
        QCOMPARE(test::unnamedControls(statistics).join(","), QString());
        QCOMPARE(control<QLabel>(statistics, "标签_今日新词")->text(), QString("0"));
        // "one" and "three" were answered on consecutive days 3 and 4, which shows as a streak of
        // 2 days.
        QCOMPARE(control<QLabel>(statistics, "标签_连续天数")->text(), QString("2 天"));
        // Two Review answers, grade 3 for "three" and grade 1 for "one", give 1 of 2, which is the
        // 50% shown.
        QCOMPARE(control<QLabel>(statistics, "标签_记忆保持率")->accessibleName(),
                 QString("记忆保持率：50%"));
        // Each chart's figures can be read as text.
        const QString daily =
            control<QWidget>(statistics, "图表_每日学习")->accessibleDescription();
        // Day 1 has three Learn answers, so it shows "3/1 3"; day 5 has none, so it shows "3/5 0".
        QVERIFY2(daily.contains("新词：") && daily.contains("3/1 3") && daily.contains("3/5 0"),
                 qPrintable(daily));
        const QString figures =
            control<QPlainTextEdit>(statistics, "文本_统计数据")->toPlainText();
        // "four" and "five" never appear in the log, which gives an unlearned count of 2.
        QVERIFY2(figures.contains("单词状态：未学 2，"), qPrintable(figures));
        QVERIFY(figures.contains("记忆保持率（近 30 天）：50.0%（2 次复习作答）"));

        // The mistakes book: both words were missed once; the one answered last comes first.
        QTest::mouseClick(control<QPushButton>(statistics, "按钮_错词本"), Qt::LeftButton);
        auto* mistakes = shownWindow<MistakesWindow>();
        QVERIFY(mistakes);
        QCOMPARE(test::unnamedControls(mistakes), QStringList());
        // "one" and "two" each have a grade-1 answer; the grade-1 answer for "one" is the later
        // one, so "one" comes first.
        QCOMPARE(mistakes->words(), (QStringList{"one", "two"}));
        auto* tree = control<QTreeWidget>(mistakes, "树型框_错词");
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("一"));
        QCOMPARE(tree->topLevelItem(0)->text(3), QString("1"));
        QCOMPARE(tree->topLevelItem(0)->text(4), QString("2026-03-04 忘记"));

        QTest::mouseClick(control<QPushButton>(mistakes, "按钮_复习这些词"), Qt::LeftButton);
        ReviewWindow* review = nullptr;
        QTRY_VERIFY((review = shownWindow<ReviewWindow>()) && review->loaded());
        QCOMPARE(review->test().wordCount(), std::size_t(2));
        QPointer<ReviewWindow> open = review;
        // Two words with two questions each take four answers.
        for (int i = 0; i < 4; ++i) answer(review, right(review), true);
        QTRY_VERIFY(open.isNull());
        QVERIFY(shownWindow<ScorePage>());
        // The two reviewed words drop to "-1" while the other three keep their "1", and the phase
        // stays at Learn.
        QCOMPARE(counts(), (std::vector<std::string>{"-1", "-1", "1", "1", "1"}));
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);
    }

    // Without the charts' module the window still opens, says why, and keeps every figure.
    void theStatisticsWithoutTheirChartsModule() {
        prepare("1.1");
        // A path that does not exist gives no charts and a non-empty error; the real module must
        // still load, and the error text serves as the failure message if it does not.
        const LoadedCharts none = loadStatisticsCharts({"/nonexistent/libwordfern-charts.so"});
        QCOMPARE(none.charts, nullptr);
        QVERIFY(!none.error.empty());
        const LoadedCharts found = statisticsCharts();
        QVERIFY2(found.charts, found.error.c_str());
        ManualClock clock(LocalTime{2026, 3, 5, 9, 0, 0});
        test::FakeDialogs dialogs;
        // Built with the result that has no charts, so the window has no chart widget but still
        // shows its label and its figures in text.
        StatisticsWindow window("小明", clock, dialogs, none);
        QCOMPARE(test::unnamedControls(&window).join(","), QString());
        QVERIFY(!window.findChild<QWidget*>("图表_每日学习"));
        QVERIFY(control<QLabel>(&window, "标签_图表不可用")->text().contains("数据"));
        QVERIFY(control<QPlainTextEdit>(&window, "文本_统计数据")
                    ->toPlainText()
                    .contains("单词状态：未学"));
    }

    void aStudyDayAndTheNextReview() {
        prepare("1.1");
        QPointer<MainWindow> home = launcher().loadMainWindow();
        home->findChild<QPushButton*>("按钮1")->click();
        QTRY_VERIFY(shownWindow<StudyWindow>());
        QPointer<StudyWindow> study = shownWindow<StudyWindow>();
        // Each Next click below moves the current word into row 0, in unit order.
        auto* list = control<QListWidget>(study, "超级列表框1");
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(list->item(0)->text(), QString(kEnglish[i]));
            study->waitForWorkers();  // its recording is found in the cache
            control<QPushButton>(study, "下一个_按钮")->click();
        }
        QCOMPARE(loadListProgress("小明").phase, Phase::Quiz);
        for (int i = 0; i < 5; ++i) {
            // slot is 1-based and list rows are 0-based, so slot 2 selects row 1 before Space
            // answers.
            list->setCurrentRow(study->question().slot - 1);
            QTest::keyClick(list, Qt::Key_Space);
            // Processing events lets the next quiz question be set before the next loop reads
            // study->question().
            QCoreApplication::processEvents();
        }
        QCOMPARE(loadListProgress("小明").phase, Phase::Dictation);
        for (int i = 0; i < 5; ++i) {
            auto* dictation = control<QTextEdit>(study, "超级编辑框1");
            dictation->clear();
            QTest::keyClicks(dictation, kEnglish[i]);
            QTest::keyClick(dictation, Qt::Key_Return);
        }
        // After the fifth dictation answer the study window deletes itself, and the score page
        // follows.
        QTRY_VERIFY(study.isNull());
        ScorePage* page = shownWindow<ScorePage>();
        QVERIFY(page);
        QCOMPARE(control<QTextEdit>(page, "超级编辑框1")->toPlainText(),
                 QString("嗨！尽然完成了 5个单词的学习。别忘了来复习哦！"));
        // While the score page is shown there is no main window.
        QVERIFY(!launcher().mainWindow());
        QVERIFY(m_dialogs.shown().empty());
        page->close();
        QTRY_VERIFY(launcher().mainWindow() && launcher().mainWindow()->isVisible());
        // After one day each word's count is "1", which makes all five due at the next start.
        QCOMPARE(counts(), std::vector<std::string>(5, "1"));

        // The next start: the list is due for review and the test takes over.
        launcher().mainWindow()->findChild<QPushButton*>("按钮1")->click();
        QTRY_VERIFY(shownWindow<ReviewWindow>());
        ReviewWindow* w = shownWindow<ReviewWindow>();
        QTRY_VERIFY_WITH_TIMEOUT(w->loaded(), 10000);
        QVERIFY(!shownWindow<StudyWindow>());
        QPointer<ReviewWindow> review = w;
        // Five words with two questions each take ten answers, all of them right.
        for (int i = 0; i < 10; ++i) answer(w, right(w), true);
        QTRY_VERIFY(review.isNull());
        page = shownWindow<ScorePage>();
        QVERIFY(page);
        QVERIFY(control<QTextEdit>(page, "超级编辑框1")->toPlainText().endsWith("%100"));
        // Every word answered right moves to "-1", and the list goes back to Learn.
        QCOMPARE(counts(), std::vector<std::string>(5, "-1"));
        QCOMPARE(loadListProgress("小明").phase, Phase::Learn);
    }
};

}  // namespace wf

// QTEST_MAIN builds the QApplication and runs each private slot between init and cleanup;
// including the .moc file is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(wf::ReviewWindowTest)
#include "reviewwindow_test.moc"
