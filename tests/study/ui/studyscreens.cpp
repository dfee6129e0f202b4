// Pictures of the study window's screens, the voice and favourites windows, the review test and
// the score page, for scripts/screenshot --study: study_screens OUT_FOLDER writes new-word.png,
// exercise.png, analysis.png, voice.png, quiz.png, dictation-hint.png, favourites.png,
// quiz-answer.png, review-listening.png, review-writing.png, review-answer.png, score.png,
// score-cycle.png, statistics.png, statistics-calendar.png, mistakes.png, and the study window's
// menus and its 选项 → 复习安排 dialog: menu-options.png, menu-reading.png and schedule.png.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdio>
#include <random>

#include "platform/qt/colorscheme.h"
#include "platform/qt/fonts.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/clock.h"
#include "study/reviewlog.h"
#include "study/reviewtest.h"
#include "study/studycycle.h"
#include "study/ui/learnservices.h"
#include "study/ui/favouriteswindow.h"
#include "study/ui/mistakeswindow.h"
#include "study/ui/reviewwindow.h"
#include "study/ui/scorepage.h"
#include "study/ui/statisticswindow.h"
#include "study/ui/studywindow.h"
#include "study/ui/voicewindow.h"
#include "tests/support/screenshots.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

// Builds a temporary program folder with one learner and a one-word unit, drives each learning
// window to the state worth showing, and saves a picture of each into OUT_FOLDER. One FakeDialogs
// and one offline LearnServices serve every window: fake speech, a connection reported as up, and
// example and grammar lookups that answer with fixed text. Between windows, sc.ini's study value
// is rewritten and study, words, favourites and review-log files are added, so the next window
// opens at the stage its pictures need. Each capture's result is folded into ok, so a failed
// picture makes the exit status 1 while the rest are still written.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    wf::useReadableFonts();
    wf::ColorSchemeFollower colorScheme;  // WORDFERN_COLOR_SCHEME=dark for the dark pictures
    // Without an output folder nothing is made: the usage line goes to stderr and the exit status
    // is 2, kept apart from the 1 used when a picture fails.
    if (argc < 2) {
        std::fputs("usage: study_screens OUT_FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // Every file written below, sc.ini included, lands in this fresh temporary folder, which is
    // made the program folder before any path helper such as unitFolder or studyFilePath is
    // called; it is removed again at the end.
    const std::filesystem::path home = wf::test::makeTempDir("wordfern-screens-");
    wf::setProgramFolder(home);
    // Makes 小明 the default learner on list 四级词汇 with 20 words a day; the study value written here
    // is replaced below by 2.1, 3.1 and 0.1 so that each new window opens at a different stage.
    wf::test::writeGb(home / "sc.ini",
                      "[settings]\r\ndefault=小明\r\n[小明]\r\nclass=四级词汇\r\ngrade=1.1\r\n"
                      "study=1.1\r\nwords=20\r\n");
    // Unit 1 of the list starts with apple alone; the same document later takes pear and plum and
    // is saved again as the learner's study file, so all three words share apple's fields.
    wf::WordDocument unit("四级词汇");
    wf::WordEntry apple;
    apple.en = "apple";
    apple.ch = "苹果；苹果树";
    apple.wc = "n. 名词";
    apple.num = "1";
    unit.appendStudyEntry(apple, wf::LocalTime{2026, 1, 1, 8, 0, 0});
    std::filesystem::create_directories(wf::unitFolder("四级词汇", 1));
    unit.save(wf::unitFilePath("四级词汇", 1));

    wf::test::FakeDialogs dialogs;
    auto services = wf::LearnServices::offline(
        std::make_unique<wf::test::FakeSpeech>(), std::make_unique<wf::SystemClock>());
    // With the connection reported as up, the window can use the two lookups below, which answer
    // at once with fixed text, so the pictures do not depend on the network.
    services->isConnected = [] { return true; };
    // The block keeps the layout the window reads: a heading line, then for each numbered example
    // its English sentence, its Chinese translation and a source line, all separated by CRLF.
    services->lookups.examples = [](const std::string&, std::stop_token) {
        return std::string(
            "apple 的双语例句\r\n"
            "1. I like apples, pears and plums.\r\n我喜欢苹果、梨和李子。\r\n来自互联网\r\n"
            "2. An apple a day keeps the doctor away.\r\n一天一苹果，医生远离我。\r\n来自《权威词典》\r\n"
            "3. She picked the reddest apple from the tree.\r\n她从树上摘下了最红的苹果。\r\n"
            "来自互联网\r\n");
    };
    // The analysis ignores the sentence it is given; its 主语 line is what the wait before
    // analysis.png looks for.
    services->lookups.grammar = [](const std::string&, std::stop_token) {
        return std::string("句子主干：I like apples\r\n主语：I\r\n谓语：like\r\n宾语：apples, pears and plums\r\n");
    };

    bool ok = true;
    auto* study = new wf::StudyWindow(*services, dialogs);
    study->show();
    study->start();
    // The list is found by its object name, and the capture waits until it holds more than four
    // rows, so the picture is not taken of a half-filled list.
    auto* list = study->findChild<QListWidget*>("超级列表框1");
    wf::test::settle([&] { return list->count() > 4; });
    // The capture comes before && ok, so every picture is still attempted after an earlier one has
    // failed; a single failure is enough to make the exit status 1.
    ok = wf::test::saveScreenshot(study, out / "new-word.png") && ok;

    // Menus drawn by the widget itself: a popup on a display without a window manager comes out
    // black.
    for (const auto& [menuName, file] : {std::pair{"选项", "menu-options.png"},
                                         std::pair{"朗读", "menu-reading.png"}}) {
        // Each menu is looked up by an object name equal to its title and popped up at the
        // window's own top-left corner.
        auto* menu = study->menuBar()->findChild<QMenu*>(menuName);
        menu->popup(study->mapToGlobal(QPoint(0, 0)));
        // The last row as under the pointer: its icon on the highlight is in the picture too.
        menu->setActiveAction(menu->actions().constLast());
        wf::test::settle();
        ok = wf::test::saveScreenshot(menu, out / file) && ok;
        // Hidden again so the next menu and the schedule dialog are not captured with it open on
        // top.
        menu->hide();
    }
    study->findChild<QAction*>("复习安排")->trigger();
    QDialog* schedule = nullptr;
    // The dialog opens without blocking the trigger, so the wait looks for the first QDialog
    // child; if none appears, schedule stays null, the && skips the capture, ok becomes false and
    // reject is not called.
    wf::test::settle([&] { return (schedule = study->findChild<QDialog*>()) != nullptr; });
    ok = schedule && wf::test::saveScreenshot(schedule, out / "schedule.png") && ok;
    if (schedule) schedule->reject();

    // The first next leaves the new word for the sentence exercise; the text typed after the
    // capture matches the first example except for apple in place of apples.
    study->next();
    auto* box = study->findChild<QTextEdit*>("超级编辑框1");
    wf::test::settle();
    ok = wf::test::saveScreenshot(study, out / "exercise.png") && ok;
    box->clear();
    QTest::keyClicks(box, "I like apple, pears and plums.");

    study->next();
    // The analysis page fills in only after the grammar lookup answers, so the wait is for its 主语
    // line to reach the box rather than for a fixed time.
    wf::test::settle([&] { return box->toPlainText().contains("主语"); });
    ok = wf::test::saveScreenshot(study, out / "analysis.png") && ok;

    auto* voices = new wf::VoiceWindow(*services->voices);
    voices->show();
    wf::test::settle();
    ok = wf::test::saveScreenshot(voices, out / "voice.png") && ok;

    // The voice window goes first; waitForWorkers then lets the study window's background work
    // finish before that window is deleted.
    delete voices;
    study->waitForWorkers();
    delete study;

    // The quiz and a dictation hint over a study file of the day's words.
    for (const char* en : {"pear", "plum"}) {
        wf::WordEntry more = apple;
        more.en = en;
        more.ch = std::string(en) == "pear" ? "梨；梨树" : "李子；梅子";
        unit.appendStudyEntry(more, wf::LocalTime{2026, 1, 1, 8, 0, 0});
    }
    std::filesystem::create_directories(wf::studyFilePath("四级词汇", "小明").parent_path());
    unit.save(wf::studyFilePath("四级词汇", "小明"));
    // Study value 2.1 makes the next study window open at the quiz over those three words.
    wf::writeSetting("小明", "study", "2.1");
    auto* quiz = new wf::StudyWindow(*services, dialogs);
    quiz->show();
    quiz->start();
    wf::test::settle();
    ok = wf::test::saveScreenshot(quiz, out / "quiz.png") && ok;
    // A wrong tick: the right option marked before the question comes again.
    quiz->setAnswerPause(std::chrono::hours(1));
    auto* options = quiz->findChild<QListWidget*>("超级列表框1");
    // The first option whose text is not the question's answer is ticked directly, giving the
    // wrong answer that quiz-answer.png shows.
    for (int i = 0; i < options->count(); ++i) {
        if (options->item(i)->text().toStdString() != quiz->question().answer) {
            options->item(i)->setCheckState(Qt::Checked);
            break;
        }
    }
    wf::test::settle();
    ok = wf::test::saveScreenshot(quiz, out / "quiz-answer.png") && ok;
    delete quiz;

    // Study value 3.1 opens the dictation; checkDictation with the misspelling aplpe brings up the
    // hint that is captured.
    wf::writeSetting("小明", "study", "3.1");
    auto* dictation = new wf::StudyWindow(*services, dialogs);
    dictation->show();
    dictation->start();
    dictation->checkDictation("aplpe");
    wf::test::settle();
    ok = wf::test::saveScreenshot(dictation, out / "dictation-hint.png") && ok;
    delete dictation;

    // Collecting apple gives the favourites window something to load; a false load makes ok false,
    // but the picture is still taken.
    wf::collectWord("四级词汇", apple, wf::LocalTime{2026, 3, 5, 14, 0, 0}, dialogs);
    auto* favourites = new wf::FavouritesWindow(*services->voices, dialogs);
    ok = favourites->load() && ok;
    favourites->show();
    // The tree is expanded and the first list's first word selected; Return on it fills the field
    // list, as a learner's Enter would.
    auto* tree = favourites->findChild<QTreeWidget*>("树型框1");
    tree->expandAll();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    QTest::keyClick(tree, Qt::Key_Return);
    wf::test::settle();
    ok = wf::test::saveScreenshot(favourites, out / "favourites.png") && ok;
    delete favourites;

    // The review test over a words file of five words with their recordings, then its score.
    const char* const english[] = {"apple", "pear", "plum", "peach", "watermelon"};
    const char* const chinese[] = {"苹果；苹果树", "梨；梨树", "李子；梅子", "桃子；桃树",
                                   "西瓜（一种葫芦科植物的大型多汁果实）"};
    // Each of the five words gets its own copy of one shipped recording at recordingPath(list,
    // unit 1, i + 1), overwriting any copy left over, and is appended to the learner's words file
    // one second after the word before it.
    for (int i = 0; i < 5; ++i) {
        wf::WordEntry word = apple;
        word.en = english[i];
        word.ch = chinese[i];
        word.mp3 = wf::recordingPath("四级词汇", 1, i + 1).string();
        std::filesystem::copy_file(std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / "97.mp3",
                                   word.mp3, std::filesystem::copy_options::overwrite_existing);
        wf::appendWordEntry(wf::wordsFilePath("四级词汇", "小明"), "四级词汇", word,
                            wf::LocalTime{2026, 1, 2, 8, 0, i + 1}, dialogs);
    }
    // Study value 0.1 is the review stage; the ReviewWindow reads the five words written above.
    wf::writeSetting("小明", "study", "0.1");
    auto* review = new wf::ReviewWindow(dialogs, 3);
    QString score;
    // The finished signal hands over the score text; the answering loop below runs until that text
    // has arrived.
    QObject::connect(review, &wf::ReviewWindow::finished, [&](const QString& text) { score = text; });
    review->show();
    review->start();
    wf::test::settle([&] { return review->loaded(); });
    ok = wf::test::saveScreenshot(review, out / "review-listening.png") && ok;
    auto* answerBox = review->findChild<QTextEdit*>("超级编辑框");
    // Each answer is put into the answer box and handed in with next, the same path a learner's
    // Next takes.
    auto answer = [&](const QString& text) {
        answerBox->setPlainText(text);
        review->next();
    };
    // b answers the first question by letter; the misspelt aple is then put into the writing
    // question and captured before it is handed in.
    answer("b");
    answerBox->setPlainText("aple");
    wf::test::settle();
    ok = wf::test::saveScreenshot(review, out / "review-writing.png") && ok;
    review->next();  // "aple": the right spelling is shown
    wf::test::settle();
    ok = wf::test::saveScreenshot(review, out / "review-answer.png") && ok;
    // The remaining questions are answered correctly: a writing question takes its expected text,
    // and any other question turns its 1-based expected number into a letter, e.g. "3" gives 'a' +
    // 3 - 1 = 'c'.
    while (score.isEmpty()) {
        const wf::ReviewQuestion& q = review->test().question();
        answer(q.type == wf::QuestionType::Writing
                   ? QString::fromStdString(q.expected)
                   : QString(QChar('a' + std::stoi(q.expected) - 1)));
    }
    // score.png shows the text the review finished with; score-cycle.png shows a fixed
    // end-of-cycle message followed by missedWordsText over apple and a watermelon entry.
    auto* page = new wf::ScorePage(score.toStdString());
    page->show();
    wf::test::settle();
    ok = wf::test::saveScreenshot(page, out / "score.png") && ok;
    delete page;
    const wf::WordList missed = {apple, wf::WordEntry{.en = "watermelon", .ch = "西瓜"}};
    auto* cycle = new wf::ScorePage("嗨！尽然完成了 20个单词的学习。别忘了来复习哦！" +
                                    wf::missedWordsText({&missed[0], &missed[1]}));
    cycle->show();
    wf::test::settle();
    ok = wf::test::saveScreenshot(cycle, out / "score-cycle.png") && ok;
    delete cycle;
    // 学习统计 and 错词本 over four months of a made-up but plausible log: a few new words most
    // days, their reviews, now and then a word forgotten.
    {
        // Twenty more words are saved as unit 2, so every word the log below names also stands in
        // a unit of the list.
        const std::vector<std::pair<const char*, const char*>> more = {
            {"borrow", "v. 借，借用"}, {"climate", "n. 气候"}, {"degree", "n. 程度；度数；学位"},
            {"eager", "adj. 渴望的"}, {"fierce", "adj. 凶猛的；激烈的"}, {"gather", "v. 聚集"},
            {"harvest", "n. 收获；收成"}, {"island", "n. 岛"}, {"journey", "n. 旅行，旅程"},
            {"kindness", "n. 仁慈；好意"}, {"ladder", "n. 梯子"}, {"medal", "n. 奖章"},
            {"narrow", "adj. 窄的"}, {"ocean", "n. 海洋"}, {"patient", "adj. 耐心的 n. 病人"},
            {"quarrel", "v./n. 争吵"}, {"rescue", "v./n. 营救"}, {"shallow", "adj. 浅的"},
            {"tender", "adj. 温柔的"}, {"urgent", "adj. 紧急的"}};
        wf::WordDocument all("四级词汇");
        for (const auto& [en, ch] : more) {
            wf::WordEntry w;
            w.en = en;
            w.ch = ch;
            w.num = "1";
            all.appendStudyEntry(w, wf::LocalTime{2026, 1, 1, 8, 0, 0});
        }
        std::filesystem::create_directories(wf::unitFolder("四级词汇", 2));
        all.save(wf::unitFilePath("四级词汇", 2));
        // The log is kReviewLogHeader followed by one line per answer; the fixed seed 11 gives the
        // same log, and so the same pictures, on every run.
        std::string log(wf::kReviewLogHeader);
        log += "\n";
        std::mt19937 random(11);
        const wf::LocalTime today{2026, 3, 5, 20, 0, 0};
        // Word i is learned at 09:00 on day 5 × i after the start, which lies 120 days before
        // today: word 0 on the first day, word 19 on day 95.
        const std::int64_t start = wf::utcSecondsOf(today) - 120 * 86400;
        for (std::size_t i = 0; i < more.size(); ++i) {
            std::int64_t t = start + static_cast<std::int64_t>(i) * 5 * 86400 + 9 * 3600;
            int rating = 3;
            // The gap doubles after each line; the first line is a Learn and the rest are Reviews,
            // until a line would fall on or after today. Each later rating is Again (1) with a
            // chance of 1 in 8, else Good (3), and it also sets the wait before its line: one day
            // after an Again, else twice the gap, e.g. 2, 4, 8 and 16 days for a word never
            // forgotten.
            for (int gap = 1; t < wf::utcSecondsOf(today); gap *= 2) {
                const wf::AnswerKind kind = gap == 1 ? wf::AnswerKind::Learn : wf::AnswerKind::Review;
                log += *wf::reviewLogLine({t, more[i].first, rating, kind, 4000});
                rating = std::uniform_int_distribution<int>(1, 8)(random) == 1 ? 1 : 3;
                t += static_cast<std::int64_t>(rating == 1 ? 1 : gap * 2) * 86400;
            }
        }
        wf::test::writeBytes(wf::reviewLogPath("四级词汇", "小明"), log);
        // The manual clock stands at the same today the log was built back from, so both windows
        // count days against it.
        wf::ManualClock clock(today);
        auto* statistics = new wf::StatisticsWindow("小明", clock, dialogs);
        statistics->show();
        wf::test::settle();
        ok = wf::test::saveScreenshot(statistics, out / "statistics.png") && ok;
        // Tab 2 of 选项卡_图表 is the one captured as statistics-calendar.png.
        statistics->findChild<QTabWidget*>("选项卡_图表")->setCurrentIndex(2);
        wf::test::settle();
        ok = wf::test::saveScreenshot(statistics, out / "statistics-calendar.png") && ok;
        delete statistics;
        auto* mistakes = new wf::MistakesWindow("小明", clock, dialogs);
        mistakes->show();
        wf::test::settle();
        ok = wf::test::saveScreenshot(mistakes, out / "mistakes.png") && ok;
        delete mistakes;
    }
    std::error_code ec;
    // remove_all takes an error_code, so a folder that cannot be removed does not throw, and the
    // exit status depends on the pictures alone.
    std::filesystem::remove_all(home, ec);
    return ok ? 0 : 1;
}
