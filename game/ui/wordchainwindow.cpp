/*
 * Builds the word-chain window and runs a game through it. The constructor lays out the widgets,
 * loads the system's words and creates the WordChainGame. Enter on the round choice starts the
 * game, and Enter in the word box plays a word. Moves run on m_worker through runMoves, which
 * posts each GameStep back to the window for showStep and calls movesDone when the job ends.
 * m_busy and m_pending allow only one job at a time and hold back one word typed in the meantime.
 */
#include "game/ui/wordchainwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>

#include "home/programfolder.h"
#include "online/kekenetlookup.h"
#include "online/localdictionary.h"
#include "platform/audio/mcicommands.h"
#include "platform/dialogs.h"
#include "platform/qt/widgets.h"
#include "vocab/referencedata.h"

namespace wf {

namespace {

// Sets both the object name and the accessible name, so lookups by object name and accessibility
// tools see the same label.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setAccessibleName(QString::fromUtf8(name));
    return widget;
}

// Accepts both the main Return key and the keypad Enter key.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

WordChainServices WordChainServices::program() {
    WordChainServices services;
    auto online = std::make_shared<KekenetLookup>();
    auto offline = std::make_shared<LocalDictionary>(PhoneticLine::Left);  // first line: meaning
    GameDictionary lookup = makeGameDictionary(*online, *offline);
    // The engines live as long as the dictionary that uses them.
    services.dictionary = [online, offline, lookup](const std::string& word, std::stop_token stop) {
        return lookup(word, stop);
    };
    services.random = std::make_shared<SystemRandom>();
    // One alias for every game sound, so a new one replaces the one playing.
    services.play = [](GameSound sound) {
        mciPlay((programFolder() / std::string(gameSoundFile(sound))).string(), "wordchain");
    };
    services.loadWords = [](Notifier& notifier) { return loadMixedLibrary(notifier); };
    // Waits on a condition variable that nothing notifies and whose predicate stays false. It
    // therefore returns only when ms have passed or as soon as a stop is requested, because the
    // stop_token overload of wait_for wakes on a stop request.
    services.wait = [](int ms, std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    };
    return services;
}

WordChainWindow::WordChainWindow(Dialogs& dialogs, WordChainMemory& memory,
                                 WordChainServices services, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_services(std::move(services)) {
    setWindowTitle("单词接龙_Wordfern");
    // Closing the window deletes it, and the destructor then stops the worker.
    setAttribute(Qt::WA_DeleteOnClose);

    m_wordGroup = named(new QGroupBox, "分组框1");
    m_wordBox = named(new QLineEdit, "编辑框1");
    m_wordBox->setEnabled(false);
    m_wordBox->setMinimumWidth(150);
    m_label = named(new QLabel("欢迎来战标签"), "标签");
    m_label->setWordWrap(true);
    auto* roundLabel = named(new QLabel("回合"), "标签_回合");
    m_startHint = named(new QLabel("选择回合数后按回车开始"), "标签_开始提示");
    // The hint is named by what it says rather than by its object name, so it is announced by its
    // text.
    m_startHint->setAccessibleName(m_startHint->text());
    auto* wordRow = new QHBoxLayout(m_wordGroup);
    wordRow->addWidget(m_wordBox);
    wordRow->addWidget(m_label, 1);

    auto* roundGroup = named(new QGroupBox("选择对战回合"), "分组框2");
    m_rounds = named(new QComboBox, "组合框1");
    for (const std::string& choice : WordChainGame::roundChoices()) m_rounds->addItem(qt(choice));
    m_rounds->setCurrentIndex(0);
    // A combo box gives no returnPressed signal, so eventFilter catches Enter on it.
    m_rounds->installEventFilter(this);
    auto* roundRow = new QHBoxLayout(roundGroup);
    roundRow->addWidget(m_rounds);
    roundRow->addWidget(roundLabel);
    roundRow->addWidget(m_startHint);
    roundRow->addStretch(1);

    auto* resultGroup = named(new QGroupBox("结果"), "分组框3");
    m_list = named(new QListWidget, "列表框1");
    auto* resultBox = new QVBoxLayout(resultGroup);
    resultBox->addWidget(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wordGroup);
    layout->addWidget(roundGroup);
    layout->addWidget(resultGroup, 1);
    resize(380, 330);

    connect(m_wordBox, &QLineEdit::returnPressed, this, &WordChainWindow::wordEntered);

    // m_dialogs serves as the Notifier while loading. Without loadWords the list is empty, and the
    // system then finds no word on its first move and is beaten at once.
    WordList words = m_services.loadWords ? m_services.loadWords(m_dialogs) : WordList();
    // The game keeps a reference to the random source, so it must not be null. m_services holds
    // the shared_ptr for the window's whole life.
    if (!m_services.random) m_services.random = std::make_shared<SystemRandom>();
    m_game = std::make_unique<WordChainGame>(memory, std::move(words), m_services.dictionary,
                                             *m_services.random, m_services.play);
    m_rounds->setFocus();
}

// Members are destroyed in reverse order of declaration, so m_worker, which is declared last,
// stops and joins its job before m_game is destroyed.
WordChainWindow::~WordChainWindow() = default;

bool WordChainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_rounds && isEnter(event)) {
        // Returns true even when the box is disabled, so Enter after the game has started is
        // swallowed instead of reaching the combo box.
        if (m_rounds->isEnabled()) startGame();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WordChainWindow::startGame() {
    m_rounds->setEnabled(false);
    m_startHint->hide();
    m_wordBox->setEnabled(true);
    m_wordBox->setFocus();
    WordChainGame::Opening opening = m_game->start(m_rounds->currentIndex());
    m_dialogs.message(opening.message, kDefaultTitle, Icon::Information);
    if (opening.userFirst) {
        m_wordGroup->setTitle(qt(opening.caption));
    } else {
        // The coin toss gave the system the first move, so the job plays only a system move and no
        // user word.
        runMoves(std::nullopt, true);
    }
}

void WordChainWindow::wordEntered() {
    // The box becomes read-only once the game ends (see showStep), so no more words are played.
    if (m_wordBox->isReadOnly()) return;
    std::string text = m_wordBox->text().toStdString();
    if (text.empty()) return;
    m_wordBox->clear();
    // Only the latest word is kept: a second word typed while the job runs replaces the first.
    if (m_busy) {
        m_pending = std::move(text);  // the move waits for the one running
        return;
    }
    runMoves(std::move(text), false);
}

void WordChainWindow::runMoves(std::optional<std::string> userText, bool systemMoves) {
    m_busy = true;
    // The job gets the game pointer and its own copy of wait, so it never reads m_game or
    // m_services from the worker thread.
    WordChainGame* game = m_game.get();
    auto wait = m_services.wait;
    // The last job has handed over everything already: starting this one drops nothing.
    m_worker.start(
        [this, game, wait, userText, systemMoves](std::stop_token stop,
                                                  WindowWorker::ToWindow toWindow) {
            // Each step is copied into a closure that toWindow runs on the window's thread, where
            // the widgets may be touched.
            auto post = [this, toWindow](GameStep step) {
                toWindow([this, step] { showStep(step); });
            };
            bool system = systemMoves;
            if (userText) {
                GameStep step = game->userMove(*userText, stop);
                // The user's step decides whether the system answers. A refused word or a winning
                // word leaves systemMoves false.
                system = step.systemMoves;
                post(step);
            }
            // A stop request, for example from the window closing, skips the system's move.
            if (system && !stop.stop_requested()) {
                GameStep step = game->systemMoveAfterPause(stop, wait);
                // A move cut short by a stop returns an empty step, which is not posted.
                if (!stop.stop_requested()) post(step);
            }
        },
        [this] { movesDone(); });
}

// Empty fields leave their controls untouched. An Ignored step only emits moveShown.
void WordChainWindow::showStep(const GameStep& step) {
    if (!step.label.empty()) {
        m_label->setText(qt(step.label));
        m_wordGroup->setTitle(m_label->text());
    }
    if (!step.listLine.empty()) {
        m_list->addItem(qt(step.listLine));
        m_list->scrollToBottom();
    }
    if (!step.endText.empty()) {
        // From here on wordEntered ignores the box, and movesDone drops any pending word.
        m_wordBox->setReadOnly(true);
        m_wordBox->setText(qt(step.endText));
        // The box is too narrow for the whole result: it also stands beside it, where the last
        // refusal stood, and closes the list of words played.
        const QString result = qt(step.endText).simplified();
        // simplified() collapses the run of blanks in the SystemBeaten text into one space, so "胜利
        // 系统…" shows as "胜利 系统…".
        m_label->setText(result);
        m_wordGroup->setTitle(result);
        m_list->addItem(result);
        m_list->scrollToBottom();
    }
    emit moveShown();
}

// Clears m_busy first so that runMoves can set it again. A pending word is played only while the
// game is not over.
void WordChainWindow::movesDone() {
    m_busy = false;
    if (m_pending) {
        std::string next = std::move(*m_pending);
        m_pending.reset();
        if (!m_wordBox->isReadOnly()) runMoves(std::move(next), false);
    }
}

}  // namespace wf
