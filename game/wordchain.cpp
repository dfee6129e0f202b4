/*
 * Implements the word-chain rules under one mutex. start sets the round limit from the drop-down
 * index and tosses the coin. userMove checks and plays the user's word, and systemMove or
 * systemMoveAfterPause picks the system's answer from its word list. Both kinds of move refresh
 * m_used from the WordChainMemory texts before checking a word, and append the words they accept
 * to those texts, so used words carry over to later games. m_roundCount counts accepted user words
 * and becomes -1 when either side wins; after that, both kinds of move return an empty step.
 */
#include "game/wordchain.h"

#include <algorithm>

#include "online/texthelpers.h"
#include "online/translationengine.h"

namespace wf {

namespace {

// The first character compared as the game has always done: byte for byte, case included.
bool startsWithLetter(std::string_view word, char letter) {
    // Case counts: after "apple" the word "Egg" is refused, because 'E' is not 'e'.
    return !word.empty() && word.front() == letter;
}

char lastCharacter(std::string_view word) {
    // An empty word gives '\0', which no nonempty word starts with.
    return word.empty() ? '\0' : word.back();
}

// Letters, with the hyphen and apostrophe of compounds and contractions.
bool isEnglishWord(std::string_view word) {
    // An empty word passes. Any non-ASCII byte, such as part of a UTF-8 character, fails.
    for (char c : word) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '-' && c != '\'') return false;
    }
    return true;
}

}  // namespace

std::string_view gameSoundFile(GameSound sound) {
    switch (sound) {
        case GameSound::Start: return "data/开始.mp3";
        case GameSound::Next: return "data/接着.mp3";
        case GameSound::Won: return "data/胜利.mp3";
        case GameSound::Wrong: return "data/错误.mp3";
        case GameSound::Waiting: return "data/bandari.mp3";
    }
    // Reached only for a value outside the enum's listed members; it yields an empty path.
    return {};
}

const std::vector<std::string>& WordChainGame::roundChoices() {
    static const std::vector<std::string> choices = {
        "5回合", "10回合", "15回合", "20回合", "25回合", "30回合", "100回合", "一站到底"};
    return choices;
}

int WordChainGame::roundLimitFor(int choiceIndex) {
    // Indexes 0..5 give 5..30; index 2, for example, gives 15. Index 7 ("一站到底") and any other
    // index give 0, which means no limit.
    if (choiceIndex >= 0 && choiceIndex <= 5) return (choiceIndex + 1) * 5;
    if (choiceIndex == 6) return 100;
    return 0;
}

WordChainGame::WordChainGame(WordChainMemory& memory, WordList systemWords,
                             GameDictionary dictionary, Random& random,
                             std::function<void(GameSound)> play)
    : m_memory(memory),
      m_systemWords(std::move(systemWords)),
      m_taken(m_systemWords.size(), false),
      m_remaining(m_systemWords.size()),
      m_used(longestWord(m_systemWords)),
      m_dictionary(std::move(dictionary)),
      m_random(random),
      m_play(std::move(play)) {
    // An empty play is replaced with a no-op, so callers never need to check it.
    if (!m_play) m_play = [](GameSound) {};
}

WordChainGame::Opening WordChainGame::start(int choiceIndex) {
    std::scoped_lock lock(m_lock);
    // m_taken is not reset here, so words the system played earlier in this game object stay out
    // of its reach.
    m_roundLimit = roundLimitFor(choiceIndex);
    m_roundCount = 0;
    m_play(GameSound::Start);
    Opening opening;
    opening.userFirst = m_random.uniform(0, 1) == 1;
    if (opening.userFirst) {
        opening.message = "抛硬币决定，你先开始";
        opening.caption = "请输入单词";
    } else {
        opening.message = "抛硬币决定，系统先开始";
    }
    return opening;
}

std::size_t WordChainGame::longestWord(const WordList& words) {
    // Starts at 1, so the limit for m_used is at least 1 even for an empty list.
    std::size_t longest = 1;
    for (const WordEntry& word : words) longest = std::max(longest, word.en.size());
    return longest;
}

GameStep WordChainGame::refuse(std::string_view why) {
    m_play(GameSound::Wrong);
    GameStep step;
    step.kind = GameStep::Refused;
    // Ends with the system's last word, the word the user must follow.
    step.label = std::string(why) + m_memory.lastWord + " 请接招";
    return step;
}

GameStep WordChainGame::userMove(const std::string& boxText, std::stop_token stop) {
    std::scoped_lock lock(m_lock);
    // An empty box, or a game that is already over, gives an Ignored step that changes nothing on
    // screen.
    if (boxText.empty() || m_roundCount == -1) return {};
    m_userWord = trimBlanks(boxText);
    m_play(GameSound::Waiting);
    // While m_roundCount is 0 no user word has been accepted yet, and the first-letter check is
    // skipped.
    if (m_roundCount != 0 && (m_userWord.empty() ||
                              !startsWithLetter(m_userWord, lastCharacter(m_memory.lastWord)))) {
        return refuse("开始的字母不正确 ");
    }
    // Refreshed first, because the system's moves and earlier games extend both texts.
    m_used.update(m_memory.userUsedText, m_memory.systemUsedText);
    if (m_used.contains(m_userWord)) return refuse("该单词使用过了 ");
    // Only English words are played: anything else would be listed in its encoded form. The
    // empty word still goes to the dictionary, which finds nothing for it.
    if (!m_userWord.empty() && !isEnglishWord(m_userWord)) return refuse("无效单词 ");
    // Without a dictionary the meaning stays empty, and the word is refused.
    GameLookup found = m_dictionary ? m_dictionary(m_userWord, stop) : GameLookup{};
    // From here on the dictionary's form of the word is the one listed, appended to the used text
    // and followed by the system.
    if (!found.word.empty()) m_userWord = std::move(found.word);
    const std::string& meaning = found.meaning;
    if (meaning.empty()) return refuse("无效单词 ");

    GameStep step;
    step.kind = GameStep::Accepted;
    step.listLine = m_userWord + "---" + meaning;
    // The form " word." matches the form UsedWords looks for in the texts.
    m_memory.userUsedText += " " + m_userWord + ".";
    m_play(GameSound::Next);
    ++m_roundCount;
    // With limit 5, the fifth accepted word makes the count 5, which is not less than 5, so the
    // user wins. A limit of 0 never ends the game by count.
    if (m_roundLimit == 0 || m_roundCount < m_roundLimit) {
        step.systemMoves = true;
        return step;
    }
    step.kind = GameStep::UserWon;
    step.endText = "挑战成功，顺利" + std::to_string(m_roundLimit) + "回合，下次继续努力";
    m_play(GameSound::Won);
    m_roundCount = -1;
    return step;
}

int WordChainGame::thinkingPause() {
    m_play(GameSound::Waiting);
    return m_random.uniform(1000, 2000);
}

GameStep WordChainGame::systemMove() {
    std::scoped_lock lock(m_lock);
    return systemMoveLocked();
}

GameStep WordChainGame::systemMoveAfterPause(
    std::stop_token stop, const std::function<void(int, std::stop_token)>& wait) {
    // The lock is held through the pause, so a user move that arrives meanwhile waits for the
    // system's answer.
    std::scoped_lock lock(m_lock);
    int pause = thinkingPause();
    if (wait) wait(pause, stop);
    // A stop during the pause returns an Ignored step, and nothing is appended.
    if (stop.stop_requested()) return {};
    return systemMoveLocked();
}

GameStep WordChainGame::systemMoveLocked() {
    if (m_roundCount == -1) return {};
    // On the opening move a random letter 'a'..'z' is drawn; after that, the system follows the
    // last character of the user's word.
    char letter = m_roundCount != 0 ? lastCharacter(m_userWord)
                                    : static_cast<char>('a' + m_random.uniform(0, 25));
    m_used.update(m_memory.userUsedText, m_memory.systemUsedText);
    for (std::size_t i = 0; i < m_systemWords.size(); ++i) {
        const WordEntry* it = &m_systemWords[i];
        // The list is scanned in file order and the first word that qualifies is played, so for a
        // given letter the choice does not depend on the random source.
        if (m_taken[i] || !startsWithLetter(it->en, letter) || m_used.contains(it->en)) continue;
        m_play(GameSound::Next);
        GameStep step;
        step.kind = GameStep::SystemWord;
        step.label = it->en;
        step.listLine = it->en + "---" + it->ch;
        m_memory.systemUsedText += " " + it->en + ".";
        m_memory.lastWord = it->en;
        m_taken[i] = true;  // marked, not erased: moving the rest up costs more than a move
        --m_remaining;
        return step;
    }
    GameStep step;
    step.kind = GameStep::SystemBeaten;
    // The number reported is the count of accepted user words.
    step.endText = "胜利        系统被你打败了，你共用了：" + std::to_string(m_roundCount) + "回合";
    m_play(GameSound::Won);
    m_roundCount = -1;
    return step;
}

int WordChainGame::roundCount() const {
    std::scoped_lock lock(m_lock);
    return m_roundCount;
}

int WordChainGame::roundLimit() const {
    std::scoped_lock lock(m_lock);
    return m_roundLimit;
}

bool WordChainGame::over() const { return roundCount() == -1; }

std::size_t WordChainGame::systemWordCount() const {
    std::scoped_lock lock(m_lock);
    return m_remaining;
}

GameDictionary makeGameDictionary(TranslationEngine& online, TranslationEngine& offline) {
    return [&online, &offline](const std::string& word, std::stop_token stop) {
        LookupResult answer = online.lookup({.text = word, .stop = stop});
        // Takes the second line of the tidied online text. The encoded form replaces the word only
        // when the engine returns one.
        GameLookup found{LineOfText(TidyLines(answer.text), 2),
                         answer.encodedText.empty() ? word : std::move(answer.encodedText)};
        // On a stop request the offline lookup is skipped, so a closing window is not held up.
        if (!found.meaning.empty() || stop.stop_requested()) return found;
        found.meaning = LineOfText(TidyLines(offline.lookup({.text = word}).text), 1);
        return found;
    };
}

}  // namespace wf
