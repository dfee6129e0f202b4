// The word-chain game's window: the round choice, the word box and the list of accepted words.
// The moves run on a worker (the user's word may wait on the network, the system thinks for a
// second or two); a word entered while the worker runs is played when it is done.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "game/wordchain.h"
#include "platform/qt/windowworker.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace wf {

class Dialogs;
class Notifier;

// What the window plays the game with; program() gives the real ones, tests their own.
struct WordChainServices {
    GameDictionary dictionary;
    std::shared_ptr<Random> random;
    std::function<void(GameSound)> play;
    std::function<WordList(Notifier&)> loadWords;
    // The system's thinking pause; returns early on a stop request.
    std::function<void(int ms, std::stop_token)> wait;

    // The online dictionary with the offline one behind it, the mixed library, the game's
    // sounds from the program folder, and a real pause.
    static WordChainServices program();
};

class WordChainWindow : public QWidget {
    Q_OBJECT
  public:
    // memory outlives the window: words used in an earlier game of this run stay used.
    WordChainWindow(Dialogs& dialogs, WordChainMemory& memory, WordChainServices services,
                    QWidget* parent = nullptr);
    ~WordChainWindow() override;

    // True while a move runs on the worker.
    bool busy() const { return m_busy; }

  signals:
    // A move finished and its result is on screen (tests wait for it).
    void moveShown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startGame();
    void wordEntered();
    void runMoves(std::optional<std::string> userText, bool systemMoves);
    void showStep(const GameStep& step);
    void movesDone();

    Dialogs& m_dialogs;
    WordChainServices m_services;
    std::unique_ptr<WordChainGame> m_game;
    bool m_busy = false;
    std::optional<std::string> m_pending;  // entered while the worker ran

    QGroupBox* m_wordGroup = nullptr;
    QLineEdit* m_wordBox = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_startHint = nullptr;
    QComboBox* m_rounds = nullptr;
    QListWidget* m_list = nullptr;

    WindowWorker m_worker;  // last: stopped and joined before the game goes
};

}  // namespace wf
