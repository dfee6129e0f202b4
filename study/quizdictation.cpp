#include "study/quizdictation.h"

#include <algorithm>

namespace wf {
namespace {

// Characters, not bytes: a learner's typing may hold Chinese or accented letters.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// The byte length of the first n characters of text.
std::size_t prefixBytes(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (; i < text.size() && n > 0; --n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

const std::string& field(const WordEntry& entry, bool englishShown) {
    return englishShown ? entry.ch : entry.en;
}

const WordEntry& pick(const WordList& words, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> draw(0, words.size() - 1);
    return words[draw(random)];
}

// A distractor that shows a text already on the list, or that means what the word means (film
// for movie), would make two rows right. A few draws usually find another; failing that, the
// list is searched from a random place; a list without any other gives none (nullptr).
const std::string* pickDistractor(const WordList& words, const WordEntry& word, bool englishShown,
                                  const std::vector<std::string>& options,
                                  std::mt19937& random) {
    const auto acceptable = [&](const WordEntry& entry) {
        const std::string& shown = field(entry, englishShown);
        const bool taken = std::find(options.begin(), options.end(), shown) != options.end();
        const bool synonym = field(entry, !englishShown) == field(word, !englishShown) ||
                             entry.ch == word.ch;
        return !taken && !synonym;
    };
    constexpr int kDraws = 16;
    for (int draw = 0; draw < kDraws; ++draw) {
        const WordEntry& entry = pick(words, random);
        if (acceptable(entry)) return &field(entry, englishShown);
    }
    const std::size_t start = std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const WordEntry& entry = words[(start + i) % words.size()];
        if (acceptable(entry)) return &field(entry, englishShown);
    }
    return nullptr;
}

}  // namespace

QuizQuestion drawQuizQuestion(const WordEntry& word, const WordList& library,
                              const WordList& studyWords, std::mt19937& random) {
    QuizQuestion q;
    q.englishShown = std::uniform_int_distribution<int>(0, 1)(random) != 0;
    q.slot = std::uniform_int_distribution<int>(1, kQuizOptions)(random);
    q.answer = field(word, q.englishShown);
    q.prompt = q.englishShown ? word.en + " 中文意思?" : word.ch + " 英文意思?";
    q.options.assign(kQuizOptions, {});
    q.options[static_cast<std::size_t>(q.slot - 1)] = q.answer;
    // A list too small for seven other texts leaves rows empty: a repeat, or the answer
    // itself, would be a second right row.
    int fromLibrary = 0;
    for (int i = 0; i < kQuizOptions; ++i) {
        if (i == q.slot - 1) continue;
        const std::string* distractor = nullptr;
        if (fromLibrary < kLibraryOptions && !library.empty()) {
            distractor = pickDistractor(library, word, q.englishShown, q.options, random);
            ++fromLibrary;
        }
        if (!distractor && !studyWords.empty()) {
            distractor = pickDistractor(studyWords, word, q.englishShown, q.options, random);
        }
        if (distractor) q.options[static_cast<std::size_t>(i)] = *distractor;
    }
    return q;
}

QuizVerdict judgeQuizAnswer(std::string_view chosen, const QuizQuestion& question,
                            int& retryCount) {
    if (chosen == question.answer) return QuizVerdict::Correct;
    retryCount += 1;
    if (retryCount < 2) {
        retryCount = 0;
        return QuizVerdict::AskAgain;
    }
    return QuizVerdict::OptionsStay;
}

DictationVerdict judgeDictation(std::string_view typed, std::string_view en, int& retryCount) {
    if (typed == en) {
        retryCount = 0;
        return DictationVerdict::Correct;
    }
    const auto length = static_cast<long long>(characters(typed));
    if (length - retryCount > 1) {
        retryCount += 1;
        return DictationVerdict::Hint;
    }
    retryCount = 0;
    return DictationVerdict::GiveUp;
}

std::vector<bool> missedLetters(std::string_view en, std::string_view typed) {
    std::vector<bool> missed;
    std::size_t t = 0;
    for (std::size_t e = 0; e < en.size();) {
        const std::size_t eLength = prefixBytes(en.substr(e), 1);
        const std::size_t tLength = t < typed.size() ? prefixBytes(typed.substr(t), 1) : 0;
        missed.push_back(tLength == 0 || en.substr(e, eLength) != typed.substr(t, tLength));
        e += eLength;
        t += tLength;
    }
    return missed;
}

std::string dictationHint(std::string_view en, int revealed) {
    const std::size_t total = characters(en);
    const std::size_t shown = revealed < 0 ? 0 : std::min<std::size_t>(revealed, total);
    std::string hint(en.substr(0, prefixBytes(en, shown)));
    hint.append(total - shown, '*');
    hint += ' ';
    return hint;
}

}  // namespace wf
