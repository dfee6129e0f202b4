/*
 * Drives WordChainGame directly, without a window. A Table holds the shared memory, a map-backed
 * dictionary that records each lookup, and the sounds played, while ScriptedRandom supplies the
 * coin toss, pauses and letters in a fixed order. Each test calls start first, then alternates
 * userMove with systemMove or systemMoveAfterPause, and checks the returned GameStep fields and
 * the memory texts. Some tests run the system's move on another thread to check that a user move
 * waits for it. The last test builds the game's dictionary from two translation engines.
 */
#include "game/wordchain.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <map>
#include <thread>

#include "online/translationengine.h"

namespace wf {
namespace {

// Hands out the draws a test scripted, in order, and records what was asked.
class ScriptedRandom : public Random {
  public:
    explicit ScriptedRandom(std::deque<int> draws) : m_draws(std::move(draws)) {}
    // Every requested range is recorded before a value is drawn, so tests can check which ranges
    // the game asked for. Once the script runs out, uniform returns low; for example,
    // uniform(1000, 2000) then gives 1000.
    int uniform(int low, int high) override {
        asked.emplace_back(low, high);
        if (m_draws.empty()) return low;
        int value = m_draws.front();
        m_draws.pop_front();
        return value;
    }
    // Ranges in call order; in OpeningWithALetterNoWordStartsWithLosesAtOnce, index 1 is the pause
    // range and index 2 the letter range.
    std::vector<std::pair<int, int>> asked;

  private:
    std::deque<int> m_draws;
};

// Builds a WordList from (en, ch) pairs, keeping the order given.
WordList library(std::initializer_list<std::pair<const char*, const char*>> words) {
    WordList list;
    for (auto [en, ch] : words) list.push_back(WordEntry{.en = en, .ch = ch});
    return list;
}

// Memory may outlive any one game built from this Table, as the reopening test relies on. meanings
// decides which words the dictionary knows, and lookedUp and sounds record what the game asked for
// and played.
struct Table {
    WordChainMemory memory;
    std::map<std::string, std::string> meanings;
    std::vector<std::string> lookedUp;
    std::vector<GameSound> sounds;

    // Every asked word is recorded, known or not. A word missing from meanings gets an empty
    // meaning, and the word is echoed back as its form.
    GameDictionary dictionary() {
        return [this](const std::string& word, std::stop_token) {
            lookedUp.push_back(word);
            auto found = meanings.find(word);
            return GameLookup{found == meanings.end() ? std::string() : found->second, word};
        };
    }
    // Both callbacks capture this, so the Table must outlive the returned game.
    WordChainGame game(WordList words, Random& random) {
        return WordChainGame(memory, std::move(words), dictionary(), random,
                             [this](GameSound s) { sounds.push_back(s); });
    }
};

// Coin-toss draws: the opening messages in the tests show that 1 lets the user open and 0 lets the
// system open.
constexpr int kUserFirst = 1;
constexpr int kSystemFirst = 0;

// Index 7 is the choice with no round limit, and its limit reads as 0.
TEST(WordChainRounds, ChoicesGiveTheirLimitsAndTheLastHasNone) {
    ASSERT_EQ(WordChainGame::roundChoices().size(), 8u);
    const int limits[] = {5, 10, 15, 20, 25, 30, 100, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(WordChainGame::roundLimitFor(i), limits[i]) << i;
}

TEST(WordChainRounds, FifteenAcceptedWordsWinTheFifteenRoundGame) {
    // User words end in x, the system's in y, so each answer starts with the other's last letter.
    Table t;
    WordList words;
    std::vector<std::string> userWords = {"box"};
    // For c = 'a', the system word is xay and the user word is yax. In round 2 the user types yax,
    // which starts with y, the last letter of the system's xay, after xay answered box.
    for (char c = 'a'; c < 'a' + 15; ++c) {
        words.push_back(WordEntry{.en = std::string("x") + c + "y", .ch = "系统"});
        userWords.push_back(std::string("y") + c + "x");
    }
    for (const std::string& w : userWords) t.meanings[w] = "释义";
    ScriptedRandom random({kUserFirst});
    WordChainGame game = t.game(words, random);
    // Choice 2 gives a 15-round limit.
    WordChainGame::Opening opening = game.start(2);
    EXPECT_TRUE(opening.userFirst);
    EXPECT_EQ(opening.message, "抛硬币决定，你先开始");
    EXPECT_EQ(opening.caption, "请输入单词");
    EXPECT_EQ(game.roundLimit(), 15);

    // The 15th accepted user word ends the game as UserWon, so no system move follows it.
    for (int round = 1; round <= 15; ++round) {
        GameStep step = game.userMove(userWords[round - 1]);
        EXPECT_EQ(step.listLine, userWords[round - 1] + "---释义");
        if (round < 15) {
            ASSERT_EQ(step.kind, GameStep::Accepted) << round << " " << step.label;
            ASSERT_TRUE(step.systemMoves);
            // The draws run out after the coin toss, so any later uniform call returns its low
            // bound.
            GameStep answer = game.systemMove();
            ASSERT_EQ(answer.kind, GameStep::SystemWord) << round;
            EXPECT_EQ(answer.label, words[round - 1].en);
            EXPECT_EQ(answer.listLine, words[round - 1].en + "---系统");
        } else {
            EXPECT_EQ(step.kind, GameStep::UserWon);
            EXPECT_FALSE(step.systemMoves);
            EXPECT_EQ(step.endText, "挑战成功，顺利15回合，下次继续努力");
        }
    }
    EXPECT_TRUE(game.over());
    EXPECT_EQ(t.sounds.front(), GameSound::Start);
    EXPECT_EQ(t.sounds.back(), GameSound::Won);
    // Enter after the end does nothing.
    EXPECT_EQ(game.userMove("yzx").kind, GameStep::Ignored);
}

TEST(WordChainRounds, WithoutALimitTheGameEndsOnlyWhenTheSystemFindsNoWord) {
    Table t;
    t.meanings = {{"cat", "猫"}, {"dog", "狗"}, {"egg", "蛋"}};
    ScriptedRandom random({kUserFirst});
    WordChainGame game = t.game(library({{"tad", "x"}, {"goose", "鹅"}}), random);
    game.start(7);
    EXPECT_EQ(game.userMove("cat").kind, GameStep::Accepted);
    EXPECT_EQ(game.systemMove().label, "tad");
    EXPECT_EQ(game.userMove("dog").kind, GameStep::Accepted);
    EXPECT_EQ(game.systemMove().label, "goose");
    // After egg the only g word, goose, is already used, so the system has nothing to play and
    // loses. The three accepted user words give 3 rounds.
    GameStep last = game.userMove("egg");
    ASSERT_TRUE(last.systemMoves);
    GameStep end = game.systemMove();
    EXPECT_EQ(end.kind, GameStep::SystemBeaten);
    EXPECT_EQ(end.endText, "胜利        系统被你打败了，你共用了：3回合");
    EXPECT_TRUE(game.over());
}

TEST(WordChainRefusals, EachRefusalNamesTheSystemsWordAndChangesNothing) {
    Table t;
    t.meanings = {{"egg", "蛋"}, {"pple", "?"}, {"apple", "苹果"}};
    // The system opens with the letter a, then answers the user's g.
    ScriptedRandom random({kSystemFirst, 1500, 0, 1500});
    WordChainGame game = t.game(library({{"apple", "苹果"}, {"grape", "葡萄"}}), random);
    WordChainGame::Opening opening = game.start(0);
    EXPECT_FALSE(opening.userFirst);
    EXPECT_EQ(opening.message, "抛硬币决定，系统先开始");
    // The move is made with an empty stop token and no wait callback, and it still returns the
    // system's word.
    EXPECT_EQ(game.systemMoveAfterPause({}, nullptr).label, "apple");

    // Before the first accepted word any letter will do, but a used word is still refused,
    // also when it is only the end of a used word.
    EXPECT_EQ(game.userMove("pple").label, "该单词使用过了 apple 请接招");
    EXPECT_EQ(game.userMove("egg").kind, GameStep::Accepted);
    EXPECT_EQ(game.systemMoveAfterPause({}, nullptr).label, "grape");

    struct Case {
        const char* typed;
        const char* label;
    } cases[] = {
        {"Egg", "开始的字母不正确 grape 请接招"},  // the case counts
        {"banana", "开始的字母不正确 grape 请接招"},
        {"  egg ", "该单词使用过了 grape 请接招"},
        {"eel", "无效单词 grape 请接招"},
        {"   ", "开始的字母不正确 grape 请接招"},
    };
    // eel starts with e, the last letter of grape, so it passes the letter check but is unknown to
    // the dictionary. Egg fails the letter check because E is not e.
    for (const Case& c : cases) {
        t.sounds.clear();
        GameStep step = game.userMove(c.typed);
        EXPECT_EQ(step.kind, GameStep::Refused) << c.typed;
        EXPECT_EQ(step.label, c.label) << c.typed;
        EXPECT_TRUE(step.listLine.empty());
        EXPECT_FALSE(step.systemMoves);
        EXPECT_EQ(t.sounds.back(), GameSound::Wrong);
    }
    // Only egg was accepted, so the refusals added no round, and the memory texts below show they
    // stored nothing.
    EXPECT_EQ(game.roundCount(), 1);
    // Each stored word is written as a blank, the word and a dot, appended in order.
    EXPECT_EQ(t.memory.userUsedText, " egg.");
    EXPECT_EQ(t.memory.systemUsedText, " apple. grape.");
    // An empty box is no move at all.
    EXPECT_EQ(game.userMove("").kind, GameStep::Ignored);
}

TEST(WordChainRefusals, OnlyEnglishWordsReachTheDictionary) {
    Table t;
    t.meanings = {{"苹果", "n. apple"}, {"well-known", "adj. 有名的"}};
    ScriptedRandom random({kUserFirst, kUserFirst});
    WordChainGame game = t.game({}, random);
    game.start(0);
    // Chinese text, a digit, an inner blank and percent signs are each refused before any lookup,
    // while the hyphen in well-known passes. The label has nothing between its two blanks because
    // no system word has been played yet.
    for (const char* typed : {"苹果", "egg2", "a b", "%E8%8B%B9"}) {
        EXPECT_EQ(game.userMove(typed).label, "无效单词  请接招") << typed;
    }
    EXPECT_TRUE(t.lookedUp.empty());
    EXPECT_TRUE(t.memory.userUsedText.empty());
    EXPECT_EQ(game.userMove("well-known").kind, GameStep::Accepted);
}

// The game keeps the dictionary's form of the word, as it lists and remembers it.
TEST(WordChainRefusals, TheDictionaryFormOfTheWordIsKept) {
    Table t;
    ScriptedRandom random({kUserFirst, kUserFirst});
    // The lookup answers Egg for any word, and that form, not the typed egg, goes into the list
    // line and the memory.
    WordChainGame game(t.memory, {}, [](const std::string& word, std::stop_token) {
        return GameLookup{"n. 蛋", "Egg"};
    }, random, nullptr);
    game.start(0);
    EXPECT_EQ(game.userMove("egg").listLine, "Egg---n. 蛋");
    EXPECT_EQ(t.memory.userUsedText, " Egg.");
}

TEST(WordChainRefusals, BlanksOnlyBeforeTheFirstWord) {
    // Nothing used yet: the empty word goes to the dictionary and is refused there.
    Table fresh;
    ScriptedRandom random({kUserFirst, kUserFirst});
    WordChainGame first = fresh.game({}, random);
    first.start(0);
    EXPECT_EQ(first.userMove("   ").label, "无效单词  请接招");
    // The three blanks reach the dictionary as the empty string.
    EXPECT_EQ(fresh.lookedUp, std::vector<std::string>{""});
    // Once any word is used the empty word is found in the used text.
    fresh.memory.systemUsedText = " apple.";
    // The empty word is now found because it matches any non-empty used text.
    EXPECT_EQ(first.userMove("   ").label, "该单词使用过了  请接招");
}

TEST(WordChainSystem, OpeningWithALetterNoWordStartsWithLosesAtOnce) {
    Table t;
    // The draw 'q' - 'a' = 16 picks the letter q. Queen starts with a capital Q, so no word
    // matches and the system loses with 0 rounds played.
    ScriptedRandom random({kSystemFirst, 1200, 'q' - 'a'});
    WordChainGame game = t.game(library({{"apple", "苹果"}, {"Queen", "女王"}}), random);
    game.start(0);
    // The pause is the second draw, taken from the range 1000 to 2000, as asked[1] confirms below.
    EXPECT_EQ(game.thinkingPause(), 1200);
    GameStep step = game.systemMove();
    EXPECT_EQ(step.kind, GameStep::SystemBeaten);
    EXPECT_EQ(step.endText, "胜利        系统被你打败了，你共用了：0回合");
    EXPECT_EQ(t.sounds.back(), GameSound::Won);
    EXPECT_EQ(random.asked[1], std::make_pair(1000, 2000));
    EXPECT_EQ(random.asked[2], std::make_pair(0, 25));
}

TEST(WordChainSystem, UsedWordsOutliveTheWindowButTheLibraryComesBack) {
    Table t;
    WordList words = library({{"apple", "苹果"}, {"ant", "蚂蚁"}});
    {
        // After the pause draw of 0 the script is spent, so the letter draw returns its low bound,
        // a.
        ScriptedRandom random({kSystemFirst, 0});
        WordChainGame game = t.game(words, random);
        game.start(0);
        EXPECT_EQ(game.systemMove().label, "apple");
        EXPECT_EQ(game.systemWordCount(), 1u);
    }
    ScriptedRandom random({kSystemFirst, 0});
    WordChainGame again = t.game(words, random);
    // The count is 2 again because the library is reloaded in full. apple stays used in the shared
    // memory, so the system skips it and plays ant.
    EXPECT_EQ(again.systemWordCount(), 2u);
    again.start(0);
    EXPECT_EQ(again.systemMove().label, "ant");
    EXPECT_EQ(t.memory.lastWord, "ant");
}

TEST(WordChainSystem, AUserMoveWaitsForTheSystemsMoveToFinish) {
    Table t;
    t.meanings = {{"tea", "茶"}};
    ScriptedRandom random({kSystemFirst, 1000, 0});
    WordChainGame game = t.game(library({{"apple", "苹果"}}), random);
    game.start(0);
    std::promise<void> pausing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The system move runs on its own thread and blocks in its wait callback until release is set.
    std::jthread system([&] {
        game.systemMoveAfterPause({}, [&](int, std::stop_token) {
            pausing.set_value();
            released.wait();
        });
    });
    // Waiting until the pause has begun makes sure the user's move starts while the system's move
    // is still in progress.
    pausing.get_future().wait();
    std::future<GameStep> user =
        std::async(std::launch::async, [&] { return game.userMove("tea"); });
    // The user move must still be blocked 100 ms later, because the system's move has not
    // finished.
    EXPECT_EQ(user.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(user.get().kind, GameStep::Accepted);
    // The user's move began (its waiting music) only after the system's word was played.
    using enum GameSound;
    EXPECT_EQ(t.sounds, (std::vector<GameSound>{Start, Waiting, Next, Waiting, Next}));
}

TEST(WordChainSystem, AStopDuringThePauseDropsTheMove) {
    Table t;
    ScriptedRandom random({kSystemFirst, 1000, 0});
    WordChainGame game = t.game(library({{"apple", "苹果"}}), random);
    game.start(0);
    std::stop_source stop;
    // The wait callback requests the stop itself, so the stop is already set when the pause
    // returns.
    GameStep step = game.systemMoveAfterPause(
        stop.get_token(), [&](int, std::stop_token) { stop.request_stop(); });
    EXPECT_EQ(step.kind, GameStep::Ignored);
    EXPECT_TRUE(t.memory.systemUsedText.empty());
}

// An engine that answers what it was given, and says how it went.
class CannedEngine : public TranslationEngine {
  public:
    CannedEngine(std::string answer, LookupOutcome outcome)
        : m_answer(std::move(answer)), m_outcome(outcome) {}
    std::string name() const override { return "canned"; }
    LookupResult lookup(const LookupRequest& request) override {
        asked.push_back(request.text);
        // encodedText echoes the request with a prefix, so a test can tell which field the
        // dictionary's word form comes from.
        return {.text = m_answer, .outcome = m_outcome, .encodedText = "encoded:" + request.text};
    }
    std::vector<std::string> asked;

  private:
    std::string m_answer;
    LookupOutcome m_outcome;
};

TEST(WordChainDictionary, OnlineSecondLineElseTheOfflineDictionary) {
    CannedEngine online("apple\r\n\r\nn. 苹果\r\n", LookupOutcome::Answered);
    CannedEngine offline("n. 苹果树", LookupOutcome::Answered);
    GameDictionary dictionary = makeGameDictionary(online, offline);
    // The online text splits at CRLF into apple, a blank line and n. 苹果. The meaning comes from
    // that text and the word from encodedText, so the offline engine is never asked.
    GameLookup found = dictionary("apple", {});
    EXPECT_EQ(found.meaning, "n. 苹果");
    EXPECT_EQ(found.word, "encoded:apple");
    EXPECT_TRUE(offline.asked.empty());

    // A NoAnswer outcome from the online engine sends the lookup to the offline one.
    CannedEngine down("", LookupOutcome::NoAnswer);
    GameDictionary offlineOnly = makeGameDictionary(down, offline);
    EXPECT_EQ(offlineOnly("apple", {}).meaning, "n. 苹果树");
    EXPECT_EQ(offline.asked, std::vector<std::string>{"apple"});

    CannedEngine nothing("", LookupOutcome::Answered);
    GameDictionary neither = makeGameDictionary(down, nothing);
    // Both engines answer with empty text, so the meaning stays empty.
    EXPECT_EQ(neither("qzx", {}).meaning, "");
}

}  // namespace
}  // namespace wf
