// The word-chain game's rules: the user and the system take turns naming English words, each
// starting with the last letter of the other's word and never used before in this program run.
// The dictionary, the random source and the sound output are handed in, so the rules run the
// same under a window and in tests. Every move holds the one game lock, so a user's move that
// arrives while the system is thinking waits for it to finish.
#pragma once

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "game/usedwords.h"
#include "platform/random.h"
#include "vocab/wordfile.h"

namespace wf {

enum class GameSound { Start, Next, Won, Wrong, Waiting };

// The file of each sound, relative to the program folder.
std::string_view gameSoundFile(GameSound sound);

// What outlives one opening of the window: the used words and the system's last word.
struct WordChainMemory {
    std::string lastWord;
    std::string userUsedText;    // " apple. egg."
    std::string systemUsedText;
};

// What the dictionary says of the user's word: its meaning, empty when the word is not known, and
// the form of the word the game keeps (the online dictionary's URI-encoded form).
struct GameLookup {
    std::string meaning;
    std::string word;
};
using GameDictionary = std::function<GameLookup(const std::string& word, std::stop_token stop)>;

// What the window shows after a move; empty texts leave a control as it is.
struct GameStep {
    enum Kind { Ignored, Refused, Accepted, SystemWord, UserWon, SystemBeaten };
    Kind kind = Ignored;
    std::string label;      // 标签 and the caption of 分组框1
    std::string listLine;   // a new line for 列表框1
    std::string endText;    // the read-only text of 编辑框1 when the game is over
    bool systemMoves = false;  // the system's move comes next
};

class WordChainGame {
  public:
    // The drop-down's items; the last one has no round limit.
    static const std::vector<std::string>& roundChoices();
    // The number of accepted user words that wins; 0 for "一站到底": the game then ends only
    // when the system finds no word.
    static int roundLimitFor(int choiceIndex);

    // systemWords: the mixed library in file order. memory lives as long as the program.
    WordChainGame(WordChainMemory& memory, WordList systemWords, GameDictionary dictionary,
                  Random& random, std::function<void(GameSound)> play);

    struct Opening {
        bool userFirst = false;
        std::string message;  // the coin toss's message box text
        std::string caption;  // for 分组框1 when the user begins
    };
    // Starts the game with the chosen item and tosses the coin.
    Opening start(int choiceIndex);

    // The text of 编辑框1 when Enter was pressed.
    GameStep userMove(const std::string& boxText, std::stop_token stop = {});
    // The system's answer, without the thinking pause (see thinkingPause()).
    GameStep systemMove();
    // The system's answer after waiting the pause, which a stop request cuts short; the lock
    // is held throughout so no user move overtakes it.
    GameStep systemMoveAfterPause(std::stop_token stop,
                                  const std::function<void(int ms, std::stop_token)>& wait);
    // Plays the waiting music and draws the pause before the system's answer, 1000..2000 ms.
    int thinkingPause();

    int roundCount() const;
    int roundLimit() const;
    bool over() const;
    std::size_t systemWordCount() const;

  private:
    GameStep systemMoveLocked();
    GameStep refuse(std::string_view why);
    static std::size_t longestWord(const WordList& words);

    mutable std::mutex m_lock;
    WordChainMemory& m_memory;
    WordList m_systemWords;
    std::vector<bool> m_taken;  // the system has played it in this game
    std::size_t m_remaining = 0;
    // A word is used when it and "." occur anywhere in the used texts, so the end of a used
    // word counts as used too.
    UsedWords m_used;
    GameDictionary m_dictionary;
    Random& m_random;
    std::function<void(GameSound)> m_play;
    int m_roundCount = 0;
    int m_roundLimit = 5;
    std::string m_userWord;
};

// The game's dictionary: the online lookup's second line; when that gives nothing, the offline
// dictionary's first line, so the game goes on without a network.
class TranslationEngine;
GameDictionary makeGameDictionary(TranslationEngine& online, TranslationEngine& offline);

}  // namespace wf
