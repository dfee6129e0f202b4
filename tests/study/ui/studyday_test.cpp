// A learner's whole study day through the real windows, as the launcher opens them, in a fresh
// program folder with the shipped data: a word list registered from a text file, the day's new
// words, the quiz, the dictation and the score page; at the next start the review test, a
// collected word and the favourites. Keys and clicks only; dialogs are scripted, sound goes
// into a fake sink. The same day is also run in a child process that is killed at random steps:
// the files stay readable, and a new start goes on from where the day stood.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <random>
#include <regex>
#include <stdexcept>
#include <thread>

#include "home/programfolder.h"
#include "home/settings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "study/reviewlog.h"
#include "study/speechrecorder.h"
#include "study/studycycle.h"
#include "study/ui/favouriteswindow.h"
#include "study/ui/learnservices.h"
#include "study/ui/reviewwindow.h"
#include "study/ui/scorepage.h"
#include "study/ui/studywindow.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"
#include "tests/support/windows.h"
#include "vocab/ui/registrationwindow.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::control;
using test::shownWindow;

constexpr const char* kUser = "小红";
constexpr const char* kList = "生词";  // the name of the imported file
const LocalTime kDayOne{2026, 3, 5, 14, 2, 33};
const LocalTime kDayTwo{2026, 3, 6, 9, 15, 0};
// Set in the child process that runs the day: the program folder to run it in.
constexpr const char* kChildHome = "WORDFERN_TEST_DAY_HOME";

// One word a line; the import takes the meanings from the offline dictionary where a line has
// none.
constexpr const char* kWordFile =
    "apple\nwater\nbook 书\nhouse\nriver\nmoney\ngarden\nwindow\nletter\ndoctor\nwinter\nanimal\n";

fs::path wordFile() {
    return programFolder() / (std::string(kList) + ".txt");
}

// A fresh program folder with the shipped data. The services point nowhere, so that the program
// knows at once that it is offline instead of waiting for a network that is not there.
void makeProgramFolder(const fs::path& home) {
    setProgramFolder(home);
    const fs::path shipped = fs::path(WF_SOURCE_DIR) / "data";
    fs::create_directories(home / "data");
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
        if (entry.path().filename() == "services.ini") continue;
        fs::create_symlink(entry.path(), home / "data" / entry.path().filename());
    }
    test::writeBytes(home / "data" / "services.ini", "[probe]\r\naddress=\r\n");
    test::writeBytes(wordFile(), kWordFile);
}

// The recordings the speech helper would make: one shipped sound for every word.
class ShippedSoundRecorder : public SpeechRecorder {
  public:
    std::optional<std::string> record(const std::string&, std::stop_token) override {
        return test::readBytes(fs::path(WF_SOURCE_DIR) / "data" / "word" / "100.mp3");
    }
};

Phase storedPhase() {
    return loadListProgress(kUser).phase;
}

// The day's first cycle is over once words passed the dictation and the list is back in review
// (or, after the review, learning again): from then on it is the next day.
bool secondDay() {
    return fs::exists(wordsFilePath(kList, kUser)) &&
           (storedPhase() == Phase::Review || storedPhase() == Phase::Learn);
}

// What is wrong with the layout of a study, words or collection file; empty when nothing.
std::string layoutFault(const fs::path& path, bool collection) {
    const DecodeResult decoded = decodeGb18030(test::readBytes(path));
    if (!decoded.ok()) return "not GB18030";
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = decoded.text.find("\r\n", from);
        lines.push_back(decoded.text.substr(from, end - from));
        if (end == std::string::npos) break;
        from = end + 2;
    }
    if (lines.size() < 3 || lines[0] != R"(<?xml version="1.0" encoding="gb18030"?>)") {
        return "declaration: " + lines[0];
    }
    const std::string list(kList);
    if (lines[1] != "<" + list + ">" || lines.back() != "</" + list + ">") {
        return "root: " + lines[1] + " ... " + lines.back();
    }
    if ((lines.size() - 3) % 7 != 0) return "an entry without its five children";
    static const char* const kStudyChildren[] = {"wc", "ch", "mp3", "en", "sentence"};
    static const char* const kCollectionChildren[] = {"mp3", "wc", "ch", "sentence", "en"};
    static const std::regex entry("\t<(Words[0-9年月日时分秒_]+)>");
    for (std::size_t i = 2; i + 1 < lines.size(); i += 7) {
        std::smatch name;
        if (!std::regex_match(lines[i], name, entry)) return "entry: " + lines[i];
        if (lines[i + 6] != "\t</" + name[1].str() + ">") return "entry end: " + lines[i + 6];
        for (int c = 0; c < 5; ++c) {
            const std::string child = (collection ? kCollectionChildren : kStudyChildren)[c];
            const bool plain = collection && child == "en";
            const std::string attribute = !collection && child == "en" ? " num=\"-?[0-9]*\"" : "";
            const std::string value = plain ? "[^<]+" : R"(<!\[CDATA\[[\s\S]*?\]\]>)";
            const std::regex line("\t\t<" + child + attribute + "(/>|>" + value + "</" + child +
                                  ">)");
            if (!std::regex_match(lines[i + 1 + c], line)) return "child: " + lines[i + 1 + c];
        }
    }
    return {};
}

// What is wrong with the day's files: sc.ini, the unit, the study, words and collection files
// must read, and the last three keep their layouts. Empty when nothing.
std::string filesFault() {
    if (fs::exists(settingsPath()) && !ProfileDocument::loadForEdit(settingsPath())) {
        return "sc.ini cannot be read";
    }
    const struct {
        fs::path path;
        bool layout;
        bool collection;
    } files[] = {{unitFilePath(kList, 1), false, false},
                 {studyFilePath(kList, kUser), true, false},
                 {wordsFilePath(kList, kUser), true, false},
                 {collectionFilePath(kList), true, true}};
    for (const auto& file : files) {
        if (!fs::exists(file.path)) continue;
        const WordFileRead read = readWordFile(file.path);
        if (read.error != WordFileError::None) return file.path.string() + ": " + read.detail;
        if (!file.layout) continue;
        if (std::string fault = layoutFault(file.path, file.collection); !fault.empty()) {
            return file.path.string() + ": " + fault;
        }
    }
    return {};
}

// Where the day stands on disk, in a line: the list's grade and study keys, then the words of
// the study file, the words file (each with its review count) and the collection file; "-"
// for what is not there.
std::string snapshot() {
    std::string line = readSetting(kUser, "grade", "-") + " " + readSetting(kUser, "study", "-");
    for (const fs::path& file :
         {studyFilePath(kList, kUser), wordsFilePath(kList, kUser), collectionFilePath(kList)}) {
        line += " |";
        if (!fs::exists(file)) {
            line += " -";
            continue;
        }
        for (const WordEntry& w : readWordFile(file).words) {
            line += " " + w.en + (w.num.empty() ? "" : "/" + w.num);
        }
    }
    return line;
}

// A learner at the keyboard. Each step does the next thing the window on screen asks for and
// says what it did. What it does depends only on the screen and the files, so that a new start
// after the program was killed goes on from where the day stood. Throws when the screen is not
// what a learner could go on from.
class Learner {
  public:
    // schedule: how the list is registered, "classic" or "fsrs". The two-day run (collecting a
    // word on the second) goes by the files, so that it can be killed and started again; the
    // three-day run (every quiz word missed once on the first day, five words missed in the
    // second day's review, the review again on the third) goes by its own day count.
    explicit Learner(std::string schedule = "classic", int days = 2)
        : m_launcher(std::make_unique<WindowLauncher>(m_dialogs)),
          m_schedule(std::move(schedule)),
          m_days(days) {
        auto clock = std::make_unique<ManualClock>(
            m_days == 2 && secondDay() ? kDayTwo : kDayOne);
        m_clock = clock.get();
        auto services =
            LearnServices::offline(std::make_unique<test::FakeSpeech>(), std::move(clock));
        services->recorder = std::make_unique<ShippedSoundRecorder>();
        m_launcher->setLearnServices(std::move(services));
        DailyContentServices daily;
        daily.clock = std::make_shared<ManualClock>(kDayOne);
        daily.seed = [] { return 1u; };
        daily.isConnected = [](std::stop_token) { return false; };
        daily.checkOnline = [](std::stop_token) { return false; };
        m_launcher->setDailyContent(std::move(daily));
    }
    ~Learner() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* study = qobject_cast<StudyWindow*>(w)) study->waitForWorkers();
        }
        m_launcher.reset();
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }

    // The step done; nothing once the collected word has been found in the favourites.
    std::optional<std::string> step() {
        QCoreApplication::processEvents();
        if (m_days == 3 && m_day == 3 && m_dayOver) return std::nullopt;
        if (auto* w = shownWindow<FavouritesWindow>()) return findCollectedWord(w);
        if (auto* w = shownWindow<ScorePage>()) {
            m_scores.push_back(control<QTextEdit>(w, "超级编辑框1")->toPlainText().toStdString());
            w->close();
            // A day of the three ends on the review's score, the first on the cycle's.
            m_dayOver = m_scores.back().starts_with("听力/听写") || m_day == 1;
            return "score page closed";
        }
        if (auto* w = shownWindow<ReviewWindow>()) return answerReview(w);
        if (auto* w = shownWindow<RegistrationWindow>()) return registerList(w);
        if (auto* w = shownWindow<StudyWindow>()) return study(w);
        if (auto* w = shownWindow<MainWindow>()) return fromHome(w);
        m_launcher->loadMainWindow();
        return "program started";
    }

    test::FakeDialogs& dialogs() { return m_dialogs; }
    // The words the review tests asked on a day (1-3), and those missed on purpose.
    const std::set<std::string>& asked(int day) { return m_asked[day]; }
    const std::set<std::string>& missedInReview() const { return m_missedInReview; }
    // The texts of the score pages seen, in order.
    const std::vector<std::string>& scores() const { return m_scores; }

  private:
    template <typename Condition>
    static void waitFor(Condition condition, const char* what) {
        if (!QTest::qWaitFor(condition, 30000)) throw std::runtime_error(what);
    }

    std::string fromHome(MainWindow* home) {
        if (readSetting(kUser, "class", "").empty()) {
            control<QAction>(home, "注册新的背单词")->trigger();
            return "registration opened";
        }
        if (m_days == 3) {
            if (m_dayOver) {
                delete home;
                m_dayOver = false;
                ++m_day;
                m_clock->set(LocalTime{2026, 3, 4 + m_day, 9, 0, 0});
                m_launcher->loadMainWindow();
                return "day " + std::to_string(m_day);
            }
            QTest::mouseClick(control<QPushButton>(home, "按钮1"), Qt::LeftButton);
            return "study opened";
        }
        if (secondDay() && m_clock->now().day == kDayOne.day) {
            // The program is closed for the day and started again the next morning.
            delete home;
            m_clock->set(kDayTwo);
            m_launcher->loadMainWindow();
            return "next start";
        }
        if (fs::exists(collectionFilePath(kList))) {
            control<QAction>(home, "收藏")->trigger();
            return "favourites opened";
        }
        QTest::mouseClick(control<QPushButton>(home, "按钮1"), Qt::LeftButton);
        return "study opened";
    }

    std::string registerList(RegistrationWindow* w) {
        auto* status = control<QLabel>(w, "标签1");
        if (status->text() == "任务完成") {
            w->close();
            return "registration closed";
        }
        auto* dailyCounts = control<QComboBox>(w, "组合框2");
        waitFor([&] { return dailyCounts->count() > 0; }, "the daily counts never came");
        m_dialogs.answerOpenFile(wordFile());
        QTest::mouseClick(control<QPushButton>(w, "按钮_自定义"), Qt::LeftButton);
        dailyCounts->setFocus();
        QTest::keyClick(dailyCounts, Qt::Key_Home);  // "5"
        QTest::keyClick(dailyCounts, Qt::Key_Down);  // "6"
        auto* schedules = control<QComboBox>(w, "组合框_复习安排");
        if (schedules->currentData().toString() != "fsrs") {
            throw std::runtime_error("the memory curve is not what a new list is offered first");
        }
        schedules->setCurrentIndex(schedules->findData(QString::fromStdString(m_schedule)));
        m_dialogs.answerInput(std::string(kUser));
        QTest::mouseClick(control<QPushButton>(w, "按钮1"), Qt::LeftButton);
        waitFor([&] { return status->text() == "任务完成"; }, "the import did not finish");
        return "list imported";
    }

    std::string study(StudyWindow* w) {
        w->waitForWorkers();  // the word's recording is made before it is recorded
        w->setAnswerPause(std::chrono::milliseconds(0));
        QCoreApplication::processEvents();
        const std::string en = w->cycle().currentWord() ? w->cycle().currentWord()->en : "";
        auto* list = control<QListWidget>(w, "超级列表框1");
        auto* box = control<QTextEdit>(w, "超级编辑框1");
        const int counter = w->cycle().progress().counter;
        switch (w->cycle().phase()) {
            case Phase::Learn:
                if (m_days == 3 || !secondDay()) {
                    QTest::mouseClick(control<QPushButton>(w, "下一个_按钮"), Qt::LeftButton);
                    return "learned " + en;
                }
                if (!fs::exists(collectionFilePath(kList))) {
                    QTest::mouseClick(control<QPushButton>(w, "按钮_收藏"), Qt::LeftButton);
                    return "collected " + en;
                }
                w->close();
                return "study closed";
            case Phase::Quiz: {
                waitFor([&] { return !w->showingQuizAnswer(); }, "the quiz was not asked again");
                const bool wrong = m_days == 3 ? m_day == 1 && m_quizMissed.insert(en).second
                                               : counter == 1 && !m_answeredWrong;
                int row = w->question().slot - 1;
                for (int i = 0; wrong && i < list->count(); ++i) {
                    if (list->item(i)->text().toStdString() != w->question().answer) row = i;
                }
                list->setCurrentRow(row);
                QTest::keyClick(list, Qt::Key_Space);
                QCoreApplication::processEvents();
                m_answeredWrong = m_answeredWrong || wrong;
                return "quiz: " + en + (wrong ? " answered wrong" : "");
            }
            case Phase::Dictation: {
                std::string typed = en;
                std::string result;
                if (m_days == 3) {
                    // every word written right
                } else if (counter == 1 && w->retryCount() == 0) {
                    std::swap(typed[typed.size() - 2], typed[typed.size() - 1]);
                    result = " misspelt, hint ";
                } else if (counter == 2) {
                    typed = en.substr(0, 1);  // no longer than the letters shown: given up
                    result = " given up";
                }
                box->clear();
                QTest::keyClicks(box, QString::fromStdString(typed));
                QTest::keyClick(box, Qt::Key_Return);
                QCoreApplication::processEvents();
                if (result == " misspelt, hint ") {
                    result += control<QLabel>(w, "标签")->text().section(' ', 0, 0).toStdString();
                }
                return "dictation: " + en + result;
            }
            case Phase::Review:
                break;
        }
        throw std::runtime_error("the study window stays open in review");
    }

    std::string answerReview(ReviewWindow* w) {
        QPointer<ReviewWindow> window = w;
        if (!QTest::qWaitFor([&] { return !window || window->loaded() || !window->isVisible(); },
                             30000) ||
            !window || !window->loaded()) {
            // What the learner was told says why.
            const auto& told = m_dialogs.shown();
            throw std::runtime_error("the review test did not load" +
                                     (told.empty() ? std::string() : ": " + told.back().text));
        }
        const ReviewQuestion& q = w->test().question();
        const bool heard = q.type == QuestionType::Listening;
        const std::string en = w->test().currentWord()->en;
        m_asked[m_day].insert(en);
        // On the second of three days the first five words are missed in both stages.
        const bool miss = m_days == 3 && m_day == 2 && w->test().questionIndex() <= 5;
        if (miss) m_missedInReview.insert(en);
        const int expectedSlot = heard ? std::stoi(q.expected) : 0;
        const int slot = miss ? expectedSlot % 4 + 1 : expectedSlot;
        const QString answer = heard ? QString(QChar('a' + slot - 1))
                                     : QString::fromStdString(miss ? "wrong" : q.expected);
        auto* box = control<QTextEdit>(w, "超级编辑框");
        box->clear();
        QTest::keyClicks(box, answer);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        return heard ? "review: heard" : "review: written";
    }

    std::optional<std::string> findCollectedWord(FavouritesWindow* w) {
        auto* fields = control<QListWidget>(w, "列表框1");
        // Found, with the phonetic line when the shipped file knows the word: the day is over.
        if (fields->count() >= 5 &&
            fields->item(fields->count() - 1)->text().startsWith("收藏时间：")) {
            return std::nullopt;
        }
        auto* tree = control<QTreeWidget>(w, "树型框1");
        const QList<QTreeWidgetItem*> lists = tree->findItems(kList, Qt::MatchExactly);
        if (lists.size() != 1 || lists[0]->childCount() != 1) {
            throw std::runtime_error("the list's collected word is not in the favourites");
        }
        tree->setCurrentItem(lists[0]);
        QTest::keyClick(tree, Qt::Key_Return);
        tree->setCurrentItem(lists[0]->child(0));
        QTest::keyClick(tree, Qt::Key_Return);
        QStringList shown;
        for (int i = 0; i < fields->count(); ++i) shown << fields->item(i)->text();
        return "favourites: " + shown.join(" / ").toStdString();
    }

    test::FakeDialogs m_dialogs;
    std::unique_ptr<WindowLauncher> m_launcher;
    std::string m_schedule;
    int m_days = 2;
    int m_day = 1;
    bool m_dayOver = false;
    std::set<std::string> m_quizMissed;
    std::map<int, std::set<std::string>> m_asked;
    std::set<std::string> m_missedInReview;
    ManualClock* m_clock = nullptr;
    bool m_answeredWrong = false;
    std::vector<std::string> m_scores;
};

// The child's side: runs the day in the program folder it was given and prints each step as it
// is finished, with the files' standing after it: "step TAB name TAB snapshot".
int runDayInChild(const fs::path& home) {
    setProgramFolder(home);
    try {
        Learner learner;
        while (std::optional<std::string> step = learner.step()) {
            std::printf("step\t%s\t%s\n", step->c_str(), snapshot().c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::printf("error\t%s\n", e.what());
        return 2;
    }
    std::printf("over\n");
    return 0;
}

struct ChildRun {
    std::vector<std::string> steps;
    std::vector<std::string> snapshots;  // after each step
    bool over = false;
    std::string error;
};

// Runs the day in a child process (this test program again) in home; with killAfter, kills it
// with SIGKILL delayMs after it reported that many finished steps.
ChildRun runChild(const fs::path& home, int killAfter = -1, int delayMs = 0) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildHome, QString::fromStdString(home.string()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    if (!child.waitForStarted()) {
        run.error = "the child did not start";
        return run;
    }
    bool killed = false;
    auto readLines = [&] {
        while (child.canReadLine()) {
            const QStringList fields = QString::fromUtf8(child.readLine()).trimmed().split('\t');
            if (fields[0] == "step" && fields.size() == 3) {
                run.steps.push_back(fields[1].toStdString());
                run.snapshots.push_back(fields[2].toStdString());
            } else if (fields[0] == "over") {
                run.over = true;
            } else {
                run.error = fields.join(' ').toStdString();
            }
        }
    };
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        readLines();
        if (!killed && killAfter >= 0 && static_cast<int>(run.steps.size()) >= killAfter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            killed = true;
        }
    }
    child.waitForFinished();
    readLines();
    return run;
}

}  // namespace

class StudyDayTest : public QObject {
    Q_OBJECT

  private:
    fs::path m_home;

  private slots:
    void init() {
        m_home = test::makeTempDir("wordfern-day-");
        makeProgramFolder(m_home);
    }
    void cleanup() { fs::remove_all(m_home); }

    void aWholeStudyDayAndTheNextStart() {
        // Each step and where the day stands on disk after it: grade and study of the list, the
        // study file, the words file (with the review counts) and the collection file.
        auto disk = [](const char* keys, const std::string& study, const std::string& words,
                       const char* collection) {
            return std::string(keys) + " | " + study + " | " + words + " | " + collection;
        };
        const std::string six = "apple/1 water/1 book/1 house/1 river/1 money/1";
        // The word given up in the dictation is written too, counted once more: it is due.
        const std::string written = "apple/1 water/2 book/1 house/1 river/1 money/1";
        const std::string reviewed = "apple/-1 water/0 book/-1 house/-1 river/-1 money/-1";
        const std::string dayOver = disk("1.7 0.1", "-", written, "-");
        const struct {
            std::string step;
            std::string disk;
        } day[] = {
            {"program started", disk("- -", "-", "-", "-")},
            {"registration opened", disk("- -", "-", "-", "-")},
            {"list imported", disk("1.1 -", "-", "-", "-")},
            {"registration closed", disk("1.1 -", "-", "-", "-")},
            {"study opened", disk("1.1 -", "-", "-", "-")},
            {"learned apple", disk("1.2 1.2", "apple/1", "-", "-")},
            {"learned water", disk("1.3 1.3", "apple/1 water/1", "-", "-")},
            {"learned book", disk("1.4 1.4", "apple/1 water/1 book/1", "-", "-")},
            {"learned house", disk("1.5 1.5", "apple/1 water/1 book/1 house/1", "-", "-")},
            {"learned river", disk("1.6 1.6", "apple/1 water/1 book/1 house/1 river/1", "-", "-")},
            // The day's sixth word starts the quiz; learning goes on after it next time.
            {"learned money", disk("1.7 2.1", six, "-", "-")},
            {"quiz: apple answered wrong", disk("1.7 2.1", six, "-", "-")},
            {"quiz: apple", disk("1.7 2.2", six, "-", "-")},
            {"quiz: water", disk("1.7 2.3", six, "-", "-")},
            {"quiz: book", disk("1.7 2.4", six, "-", "-")},
            {"quiz: house", disk("1.7 2.5", six, "-", "-")},
            {"quiz: river", disk("1.7 2.6", six, "-", "-")},
            {"quiz: money", disk("1.7 3.1", six, "-", "-")},
            {"dictation: apple misspelt, hint a****", disk("1.7 3.1", six, "-", "-")},
            {"dictation: apple", disk("1.7 3.2", six, "apple/1", "-")},
            // Given up: counted once more, and written like a word spelt right.
            {"dictation: water given up", disk("1.7 3.3", six, "apple/1 water/2", "-")},
            {"dictation: book", disk("1.7 3.4", six, "apple/1 water/2 book/1", "-")},
            {"dictation: house", disk("1.7 3.5", six, "apple/1 water/2 book/1 house/1", "-")},
            {"dictation: river",
             disk("1.7 3.6", six, "apple/1 water/2 book/1 house/1 river/1", "-")},
            {"dictation: money", dayOver},
            {"score page closed", dayOver},
            {"next start", dayOver},
            // The list is due: the study window hands over to the review test, which writes
            // the counts when the last word is answered.
            {"study opened", dayOver},
            {"review: heard", dayOver},
            {"review: written", dayOver},
            {"review: heard", dayOver},
            {"review: written", dayOver},
            {"review: heard", dayOver},
            {"review: written", dayOver},
            {"review: heard", dayOver},
            {"review: written", dayOver},
            {"review: heard", dayOver},
            {"review: written", dayOver},
            {"review: heard", dayOver},
            {"review: written", disk("1.7 1.1", "-", reviewed, "-")},
            {"score page closed", disk("1.7 1.1", "-", reviewed, "-")},
            {"study opened", disk("1.7 1.1", "-", reviewed, "-")},
            {"collected garden", disk("1.7 1.1", "-", reviewed, "garden")},
            {"study closed", disk("1.7 1.1", "-", reviewed, "garden")},
            {"favourites opened", disk("1.7 1.1", "-", reviewed, "garden")},
        };
        Learner learner;
        for (const auto& expected : day) {
            std::optional<std::string> step;
            try {
                step = learner.step();
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
            QVERIFY2(step, expected.step.c_str());
            QCOMPARE(QString::fromStdString(*step), QString::fromStdString(expected.step));
            QCOMPARE(QString::fromStdString(filesFault()), QString());
            QCOMPARE(QString::fromStdString(snapshot()), QString::fromStdString(expected.disk));
            if (*step == "list imported") checkRegistration();
        }
        // The collected word's five lines, the last one when it was collected.
        std::optional<std::string> found = learner.step();
        QVERIFY(found);
        QVERIFY2(found->starts_with("favourites: garden / ") &&
                     found->ends_with(" / 收藏时间：2026年3月6日9时15分"),
                 found->c_str());
        QVERIFY(!learner.step());

        // The day's score lists the words missed in the quiz or the dictation, with meanings.
        QCOMPARE(learner.scores().size(), std::size_t(2));
        const QString dayScore = QString::fromStdString(learner.scores()[0]);
        QVERIFY2(QRegularExpression("^嗨！尽然完成了 6个单词的学习。别忘了来复习哦！\n\n"
                                    "答错的单词（2个）：\napple　[^\n]*苹果[^\n]*\nwater　[^\n]+$")
                     .match(dayScore)
                     .hasMatch(),
                 qPrintable(dayScore));
        QCOMPARE(learner.scores()[1], std::string("听力/听写阶段测试完毕\n本次共测试单词6个其中，"
                                                  "听力阶段错误了0个 单词\n听写阶段错误了0个 单词\n"
                                                  "最后正确率为：%100"));
        // Nothing went wrong on the way: only what an offline registration and a collected
        // word tell (the offline notice is a box with only an OK button and no icon).
        using Kind = test::FakeDialogs::Kind;
        QStringList told;
        for (const auto& shown : learner.dialogs().shown()) {
            if (shown.kind == Kind::Message || shown.kind == Kind::Ask) {
                told << QString::fromStdString(shown.text);
            }
        }
        QCOMPARE(told,
                 (QStringList{"无法联网，不能下载单词", "网络连接，失败，自定义导入单词会受影响！",
                              "添加成功!", "收藏成功"}));
    }

    // Three days under each schedule: every word missed once in the first day's quiz, five
    // words missed in both stages of the second day's review, and on the third day those five
    // are asked again while the word answered right is not. Under the memory curve the review
    // comes first on the third day, before any new word; under the classic schedule it comes
    // after the third day's cycle, with the new words.
    void aWordMissedInTheReviewComesBackTheNextDay_data() {
        QTest::addColumn<QString>("schedule");
        QTest::newRow("classic") << "classic";
        QTest::newRow("fsrs") << "fsrs";
    }
    void aWordMissedInTheReviewComesBackTheNextDay() {
        QFETCH(QString, schedule);
        Learner learner(schedule.toStdString(), 3);
        QStringList steps;
        try {
            while (std::optional<std::string> step = learner.step()) {
                steps << QString::fromStdString(*step);
                QVERIFY2(steps.size() < 300, "the days do not end");
                QCOMPARE(QString::fromStdString(filesFault()), QString());
            }
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QString(e.what()) + " after: " + steps.join(", ")));
        }
        const std::set<std::string> dayOne = {"apple", "water", "book", "house", "river", "money"};
        QCOMPARE(learner.asked(2), dayOne);
        const std::set<std::string>& missed = learner.missedInReview();
        QCOMPARE(missed.size(), std::size_t(5));
        std::set<std::string> expected = missed;
        if (schedule == "classic") {
            // The day's new words are due by their counts beside the five.
            expected.insert({"garden", "window", "letter", "doctor", "winter", "animal"});
            QVERIFY2(steps.indexOf("learned garden") < steps.lastIndexOf("review: heard"),
                     qPrintable(steps.join(", ")));
        } else {
            // Nothing new is learned on the third day before the review. The word answered
            // right may be due as well: its first interval after the learning steps is short.
            QVERIFY2(!steps.contains("learned garden"), qPrintable(steps.join(", ")));
            for (const std::string& word : learner.asked(3)) {
                if (dayOne.contains(word)) expected.insert(word);
            }
        }
        QCOMPARE(learner.asked(3), expected);
        // Every answer is in the log: the five were relearned on the third day.
        std::set<std::string> relearned;
        for (const ReviewAnswer& a :
             parseReviewLog(test::readBytes(reviewLogPath(kList, kUser))).answers) {
            if (a.kind == AnswerKind::Relearn && localTimeAt(a.time).day == 7) {
                relearned.insert(a.word);
            }
        }
        QCOMPARE(relearned, missed);
    }

    // The program killed at random steps of the same day: every file still reads, and a new
    // start finishes the day with the files of a day that was never stopped, nothing lost and
    // nothing done twice. WORDFERN_TEST_SEED repeats a run.
    void aDayKilledAtRandomStepsGoesOnAtTheNextStart() {
        const ChildRun reference = runChild(m_home);
        QVERIFY2(reference.over, reference.error.c_str());
        const std::string finalWords = test::readBytes(wordsFilePath(kList, kUser));
        const std::string finalCollection = test::readBytes(collectionFilePath(kList));
        const std::vector<ReviewAnswer> referenceLog =
            parseReviewLog(test::readBytes(reviewLogPath(kList, kUser))).answers;
        // The steps that end with an answer in the review log.
        auto answersIn = [](const std::vector<std::string>& steps) {
            return std::count_if(steps.begin(), steps.end(), [](const std::string& step) {
                return (step.starts_with("quiz: ") && !step.ends_with(" answered wrong")) ||
                       (step.starts_with("dictation: ") && step.find("misspelt") == std::string::npos) ||
                       step == "review: written";
            });
        };

        const QByteArray given = qgetenv("WORDFERN_TEST_SEED");
        const unsigned seed =
            given.isEmpty() ? QRandomGenerator::system()->generate() : given.toUInt();
        std::mt19937 random(seed);
        const int steps = static_cast<int>(reference.steps.size());
        int kills = 0;
        for (int round = 0; round < 6; ++round) {
            // Within a step or two of the one reported, and before the last steps, which are
            // over in no time.
            const int killAfter = std::uniform_int_distribution<int>(1, steps - 8)(random);
            const int delayMs = std::uniform_int_distribution<int>(0, 40)(random);
            const QByteArray where =
                QString("seed %1, killed %2 ms after step %3 (%4)")
                    .arg(seed)
                    .arg(delayMs)
                    .arg(killAfter)
                    .arg(QString::fromStdString(reference.steps[killAfter - 1]))
                    .toUtf8();
            fs::remove_all(m_home);
            makeProgramFolder(m_home);

            const ChildRun killed = runChild(m_home, killAfter, delayMs);
            QVERIFY2(killed.error.empty(), where + " " + killed.error.c_str());
            // A fast machine ended the day before the kill came.
            if (killed.over || killed.steps.size() == reference.steps.size()) continue;
            ++kills;
            const std::size_t done = killed.steps.size();
            QVERIFY2(done >= 1 && done < reference.steps.size(), where);
            QVERIFY2(std::equal(killed.steps.begin(), killed.steps.end(), reference.steps.begin()),
                     where);
            QVERIFY2(filesFault().empty(), where + " " + filesFault().c_str());
            // Every answer given before the kill is in the log once, in order, and at most the
            // one in progress beside them.
            const ReviewLogContents log =
                parseReviewLog(test::readBytes(reviewLogPath(kList, kUser)));
            const auto answered = static_cast<std::size_t>(answersIn(killed.steps));
            QVERIFY2(log.readable, where);
            QVERIFY2(log.answers.size() >= answered && log.answers.size() <= answered + 1,
                     where + QByteArray(" log ") + QByteArray::number(qsizetype(log.answers.size())) +
                         " answers " + QByteArray::number(qsizetype(answered)));
            QVERIFY2(std::equal(log.answers.begin(), log.answers.end(), referenceLog.begin()),
                     where + " the log is not the reference day's");

            // The new start goes on from the step in progress or the one before, along the
            // reference day. Its first step only opens the main window: what it reports may be
            // a stopped step that the study window completes when it opens.
            const ChildRun again = runChild(m_home);
            QVERIFY2(again.over, where + " " + again.error.c_str());
            auto along = reference.snapshots.begin() + static_cast<std::ptrdiff_t>(done - 1);
            for (std::size_t i = 1; i < again.snapshots.size(); ++i) {
                along = std::find(along, reference.snapshots.end(), again.snapshots[i]);
                QVERIFY2(
                    along != reference.snapshots.end(),
                    where + " then " + again.steps[i].c_str() + ": " + again.snapshots[i].c_str());
            }
            QVERIFY2(snapshot() == reference.snapshots.back(), where + " " + snapshot().c_str());
            QVERIFY2(test::readBytes(wordsFilePath(kList, kUser)) == finalWords, where);
            QVERIFY2(test::readBytes(collectionFilePath(kList)) == finalCollection, where);
        }
        QVERIFY2(kills > 0, qPrintable(QString("seed %1: no kill came in time").arg(seed)));
    }

  private:
    // The import's unit file, and the user's keys in sc.ini.
    void checkRegistration() {
        QCOMPARE(readSetting("settings", "default", ""), std::string(kUser));
        QCOMPARE(readSetting(kUser, "class", ""), std::string(kList));
        QCOMPARE(readSetting(kUser, "words", ""), std::string("6"));
        QCOMPARE(readSetting(kUser, "schedule", ""), std::string("classic"));  // as chosen
        const WordFileRead unit = readWordFile(unitFilePath(kList, 1));
        QCOMPARE(unit.error, WordFileError::None);
        QCOMPARE(unit.words.size(), std::size_t(12));
        for (const WordEntry& w : unit.words) {
            QCOMPARE(w.num, std::string("1"));
            QVERIFY2(!w.ch.empty(), w.en.c_str());  // found in the offline dictionary
            QVERIFY(w.mp3.empty());                 // offline: no recordings fetched
        }
        QCOMPARE(unit.words[0].en, std::string("apple"));
        QVERIFY2(unit.words[0].ch.find("苹果") != std::string::npos, unit.words[0].ch.c_str());
        QCOMPARE(unit.words[2].ch, std::string("书"));
    }
};

}  // namespace wf

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (const char* home = std::getenv(wf::kChildHome)) return wf::runDayInChild(home);
    wf::StudyDayTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "studyday_test.moc"
