#include "game/usedwords.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

bool plainSearch(const std::string& word, const std::string& user, const std::string& system) {
    return (user + " " + system).find(word + ".") != std::string::npos;
}

struct Case {
    const char* word;
    const char* user;
    const char* system;
    bool used;
};

TEST(UsedWords, AnswersAsTheSearchOfTheJoinedTexts) {
    const Case cases[] = {
        {"apple", " apple.", "", true},
        {"pple", " apple.", "", true},         // the end of a used word
        {"appl", " apple.", "", false},
        {"egg", "", " egg.", true},
        {" egg", "", " egg.", true},           // a blank before it: the joined text has two
        {"  egg", "", " egg.", true},
        {"cream", " ice cream.", "", true},
        {"e cream", " ice cream.", "", true},
        {"a.m", " a.m.", "", true},            // words holding "." match across it
        {"m", " a.m.", "", true},
        {"a", " a.m.", "", true},
        {"apple. egg", " apple. egg.", "", true},
        {"", "", "", false},
        {"", " x.", "", true},                 // the empty word is found in any used text
        {"x", " x", " y.", false},             // a user text without its "." joins the next
        {"x  y", " x", " y.", true},
        {"averyveryverylongword", " averyveryverylongword.", "", true},  // past the set's limit
    };
    for (const Case& c : cases) {
        wf::UsedWords used(8);
        used.update(c.user, c.system);
        EXPECT_EQ(used.contains(c.word), c.used) << '"' << c.word << '"';
        EXPECT_EQ(plainSearch(c.word, c.user, c.system), c.used) << '"' << c.word << '"';
    }
}

// Texts that grow move by move, and texts replaced by others, over a small alphabet so that
// ends, dots and blanks meet often.
TEST(UsedWords, AgreesWithTheSearchAsTextsGrowOrAreReplaced) {
    std::mt19937 random(42);
    const std::string alphabet = "ab. ";
    auto randomWord = [&](int maxLength) {
        std::string word(random() % (maxLength + 1), ' ');
        for (char& c : word) c = alphabet[random() % alphabet.size()];
        return word;
    };
    for (int game = 0; game < 200; ++game) {
        wf::UsedWords used(4);
        std::string user, system;
        for (int move = 0; move < 20; ++move) {
            if (random() % 10 == 0) {
                user = randomWord(6);  // replaced, as when the memory starts over
            } else {
                (random() % 2 ? user : system) += " " + randomWord(5) + ".";
            }
            used.update(user, system);
            for (int probe = 0; probe < 20; ++probe) {
                std::string word = randomWord(6);
                ASSERT_EQ(used.contains(word), plainSearch(word, user, system))
                    << "word \"" << word << "\" user \"" << user << "\" system \"" << system
                    << '"';
            }
        }
    }
}

}  // namespace
