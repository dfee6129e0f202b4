// The word-chain window driven as a user would: controls found by their names, Enter pressed in
// the round choice and the word box, the coin toss answered by a fixed random source.
#include "game/ui/wordchainwindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <map>
#include <mutex>

#include "tests/support/fakedialogs.h"

namespace wf {
namespace {

class ScriptedRandom : public Random {
  public:
    explicit ScriptedRandom(std::deque<int> draws) : m_draws(std::move(draws)) {}
    int uniform(int low, int high) override {
        std::scoped_lock lock(m_mutex);
        if (m_draws.empty()) return low;
        int value = m_draws.front();
        m_draws.pop_front();
        return value;
    }

  private:
    std::mutex m_mutex;
    std::deque<int> m_draws;
};

template <typename T>
T* find(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromUtf8(name));
}

}  // namespace

class WordChainWindowTest : public QObject {
    Q_OBJECT

  private:
    test::FakeDialogs dialogs;
    WordChainMemory memory;
    std::vector<GameSound> sounds;
    std::mutex soundsMutex;
    // The system's pause, held until the test lets it go.
    bool holdPause = false;
    std::mutex pauseMutex;
    std::condition_variable_any pauseReleased;

    WordChainServices services(std::deque<int> draws) {
        WordChainServices s;
        s.dictionary = [](const std::string& word, std::stop_token) {
            static const std::map<std::string, std::string> meanings = {
                {"egg", "n. 蛋"}, {"tea", "n. 茶"}, {"ear", "n. 耳朵"}};
            auto found = meanings.find(word);
            return GameLookup{found == meanings.end() ? std::string() : found->second, word};
        };
        s.random = std::make_shared<ScriptedRandom>(std::move(draws));
        s.play = [this](GameSound sound) {
            std::scoped_lock lock(soundsMutex);
            sounds.push_back(sound);
        };
        s.loadWords = [](Notifier&) {
            return WordList{{.en = "apple", .ch = "苹果"}, {.en = "grape", .ch = "葡萄"},
                            {.en = "axe", .ch = "斧"}};
        };
        s.wait = [this](int, std::stop_token stop) {
            std::unique_lock lock(pauseMutex);
            pauseReleased.wait(lock, stop, [this] { return !holdPause; });
        };
        return s;
    }
    void enter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }
    void waitIdle(WordChainWindow* window) {
        QTRY_VERIFY_WITH_TIMEOUT(!window->busy(), 5000);
    }

  private slots:
    void init() {
        dialogs.clear();
        sounds.clear();
        holdPause = false;
    }

    void controlsCarryTheirNames() {
        WordChainWindow window(dialogs, memory, services({}));
        QCOMPARE(window.windowTitle(), QString("单词接龙_Wordfern"));
        for (const char* name : {"分组框1", "编辑框1", "标签", "标签_回合", "分组框2", "组合框1",
                                 "分组框3", "列表框1"}) {
            auto* widget = find<QWidget>(&window, name);
            QVERIFY2(widget, name);
            QCOMPARE(widget->accessibleName(), QString::fromUtf8(name));
        }
        auto* rounds = find<QComboBox>(&window, "组合框1");
        QCOMPARE(rounds->count(), 8);
        QCOMPARE(rounds->currentText(), QString("5回合"));
        QCOMPARE(rounds->itemText(7), QString("一站到底"));
        QVERIFY(!find<QLineEdit>(&window, "编辑框1")->isEnabled());
        QCOMPARE(find<QLabel>(&window, "标签")->text(), QString("欢迎来战标签"));
        QCOMPARE(find<QLabel>(&window, "标签_开始提示")->text(), QString("选择回合数后按回车开始"));
    }

    void systemOpensThenTheUserPlaysAndIsRefused() {
        memory = {};
        auto* window = new WordChainWindow(dialogs, memory, services({0, 1500, 0, 1500}));
        window->show();
        auto* rounds = find<QComboBox>(window, "组合框1");
        auto* box = find<QLineEdit>(window, "编辑框1");
        auto* list = find<QListWidget>(window, "列表框1");
        rounds->setFocus();
        enter(rounds);
        QCOMPARE(dialogs.shown().at(0).text, std::string("抛硬币决定，系统先开始"));
        QVERIFY(!rounds->isEnabled());
        QVERIFY(box->isEnabled());
        waitIdle(window);
        QCOMPARE(find<QLabel>(window, "标签")->text(), QString("apple"));
        QCOMPARE(find<QGroupBox>(window, "分组框1")->title(), QString("apple"));
        QCOMPARE(list->item(0)->text(), QString("apple---苹果"));

        // The first word is free of the letter rule; the system answers with g.
        box->setText("egg");
        enter(box);
        QVERIFY(box->text().isEmpty());
        waitIdle(window);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), QString("egg---n. 蛋"));
        QCOMPARE(list->item(2)->text(), QString("grape---葡萄"));

        box->setText("Egg");
        enter(box);
        waitIdle(window);
        QCOMPARE(find<QLabel>(window, "标签")->text(), QString("开始的字母不正确 grape 请接招"));
        QCOMPARE(find<QGroupBox>(window, "分组框1")->title(),
                 QString("开始的字母不正确 grape 请接招"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(sounds.back(), GameSound::Wrong);
        // A picture of the game after a few rounds, for looking at it.
        if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
            QVERIFY(window->grab().save(qEnvironmentVariable("WF_SCREENSHOT")));
        }
        delete window;
    }

    void anEnterDuringTheSystemsMoveWaitsAndTheGameEnds() {
        memory = {};
        holdPause = true;
        auto* window = new WordChainWindow(dialogs, memory, services({1, 1000}));
        window->show();
        auto* rounds = find<QComboBox>(window, "组合框1");
        auto* box = find<QLineEdit>(window, "编辑框1");
        auto* list = find<QListWidget>(window, "列表框1");
        rounds->setCurrentIndex(7);  // no round limit
        enter(rounds);
        QCOMPARE(dialogs.shown().at(0).text, std::string("抛硬币决定，你先开始"));
        QCOMPARE(find<QGroupBox>(window, "分组框1")->title(), QString("请输入单词"));

        box->setText("tea");
        enter(box);
        QTRY_COMPARE(list->count(), 1);  // the user's word is shown; the system thinks
        QVERIFY(window->busy());
        box->setText("axe");  // typed too soon: waits for the system's answer
        enter(box);
        QTest::qWait(50);
        QCOMPARE(list->count(), 1);
        {
            std::scoped_lock lock(pauseMutex);
            holdPause = false;
        }
        pauseReleased.notify_all();
        waitIdle(window);
        // The system answered "apple"; "axe" then came and was refused: it starts with a,
        // not with e. The system had no e word to give.
        QCOMPARE(list->item(1)->text(), QString("apple---苹果"));
        QCOMPARE(find<QLabel>(window, "标签")->text(), QString("开始的字母不正确 apple 请接招"));
        box->setText("ear");
        enter(box);
        waitIdle(window);
        QCOMPARE(box->text(), QString("胜利        系统被你打败了，你共用了：2回合"));
        QVERIFY(box->isReadOnly());
        // The whole result can be read where it fits; the last refusal is gone.
        QCOMPARE(find<QLabel>(window, "标签")->text(), QString("胜利 系统被你打败了，你共用了：2回合"));
        QCOMPARE(list->item(list->count() - 1)->text(), find<QLabel>(window, "标签")->text());
        QCOMPARE(sounds.back(), GameSound::Won);
        delete window;

        // Reopened in the same run: the used words still count.
        auto* again = new WordChainWindow(dialogs, memory, services({1}));
        auto* againBox = find<QLineEdit>(again, "编辑框1");
        enter(find<QComboBox>(again, "组合框1"));
        againBox->setText("tea");
        enter(againBox);
        waitIdle(again);
        QCOMPARE(find<QLabel>(again, "标签")->text(), QString("该单词使用过了 apple 请接招"));
        delete again;
    }

    void closingDuringThePauseStopsTheWorker() {
        memory = {};
        holdPause = true;
        auto* window = new WordChainWindow(dialogs, memory, services({0, 1000, 0}));
        enter(find<QComboBox>(window, "组合框1"));
        QVERIFY(window->busy());
        delete window;  // must not hang on the held pause
        QVERIFY(memory.systemUsedText.empty());
    }
};

}  // namespace wf

QTEST_MAIN(wf::WordChainWindowTest)
#include "wordchainwindow_test.moc"
