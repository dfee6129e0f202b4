/*
 * Runs a review test that asks two questions per word. The listening question plays lettered
 * recordings and asks which one is the word's; the writing question asks for the word from its
 * meaning or its recording. A word without a recording gets only the writing question. load
 * gathers the pool of recordings and opens the ReviewSession that holds the words. answer checks
 * each reply, lowers the word's count when it is right, tallies errors and missed words, and moves
 * on; finish saves the session and builds the score text.
 */
#include "study/reviewtest.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "home/programfolder.h"
#include "platform/fileio.h"
#include "study/answerrecorder.h"

namespace wf {
namespace {

// The first character's code: a UTF-8 sequence decoded, a stray byte taken as it is.
long firstCharacterCode(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the sequence length: four bytes from 0xF0 up, three from 0xE0, two from
    // 0xC0, otherwise one.
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the text, or broken by a byte that is not a continuation,
    // yields the lead byte's own value.
    if (length > static_cast<int>(text.size())) length = 1;
    // Masks off the length marker; for a two-byte lead, 0x7F >> 2 keeps the low five bits.
    long code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return lead;
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

std::string normalPath(const std::string& path) {
    // Paths are compared in lexically normal form, so paths that differ only by . or .. parts
    // match.
    return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

std::vector<std::string> findRecordings(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const std::filesystem::path& path : filesWithExtension(folder, ".mp3")) {
        files.push_back(path.string());
    }
    return files;
}

bool hasRecording(const WordEntry& word) {
    if (word.mp3.empty()) return false;
    std::error_code ec;
    // Any error while checking the file counts as no recording.
    return std::filesystem::is_regular_file(storedFilePath(word.mp3), ec);
}

std::string listeningChoice(std::string_view typed) {
    if (typed.empty()) return {};
    long code = firstCharacterCode(typed);
    // Lowercase is folded to uppercase, so 'b' and 'B' both give 66 and the choice "2". Characters
    // before 'A' give zero or less, which no slot has; '1', for example, gives -15.
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return std::to_string(code - 64);
}

std::string missedWordsText(const std::vector<const WordEntry*>& missed) {
    if (missed.empty()) return {};
    std::string text = "\r\n\r\n答错的单词（" + std::to_string(missed.size()) + "个）：";
    for (const WordEntry* word : missed) {
        text += "\r\n" + word->en + "　" + word->ch;
    }
    return text;
}

std::string scoreText(int words, int asked, int listeningErrors, int writingErrors) {
    std::string text = "听力/听写阶段测试完毕\r\n";
    // asked and the error counts are per question, so a word with both a listening and a writing
    // question counts twice in the rate; words is only displayed.
    if (asked <= 0) return text + "本次没有测试任何单词";
    // Hundredths, rounded half up in integers so that 66.665 does not become 66.66.
    const long long correct = std::max(0, asked - listeningErrors - writingErrors);
    // correct/asked in hundredths, rounded half up: 2 of 3 gives (40000 + 3) / 6 = 6667, shown as
    // 66.67.
    const long long hundredths = (correct * 20000 + asked) / (2LL * asked);
    std::string rate = std::to_string(hundredths / 100);
    if (const long long fraction = hundredths % 100; fraction != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02lld", fraction);
        rate += ".";
        // A trailing zero is dropped: 50 hundredths show as .5, and 5 as .05.
        rate += digits[1] == '0' ? std::string(1, digits[0]) : std::string(digits);
    }
    return text + "本次共测试单词" + std::to_string(words) + "个其中，听力阶段错误了" +
           std::to_string(listeningErrors) + "个 单词\r\n听写阶段错误了" +
           std::to_string(writingErrors) + "个 单词\r\n最后正确率为：%" + rate;
}

ReviewTest::ReviewTest(std::string section, Notifier& notifier, std::mt19937& random)
    : m_session(std::move(section), notifier), m_notifier(notifier), m_random(random) {}

ReviewTest::Load ReviewTest::load() {
    m_missed.clear();
    m_pool = findRecordings(schoolFolder());
    // Listening questions draw their other recordings from this pool, so a test with fewer than
    // kMinimumRecordings stops before the session opens.
    if (m_pool.size() < kMinimumRecordings) {
        m_notifier.notify(kTooFewRecordingsMessage, Icon::Warning);
        return Load::TooFewRecordings;
    }
    // open has already told the user why.
    if (!m_session.open()) return Load::TooFewWords;
    nextQuestion();
    return Load::Ready;
}

const WordEntry* ReviewTest::currentWord() const {
    // m_questionIndex is 1-based; past the last word there is no current word and nothing is left
    // to ask.
    if (m_questionIndex < 1 || m_questionIndex > static_cast<int>(wordCount())) return nullptr;
    return &m_session.words()[static_cast<std::size_t>(m_questionIndex - 1)];
}

std::string ReviewTest::positionText() const {
    return "目前测试到第" + std::to_string(m_questionIndex) + "个单词";
}

std::string ReviewTest::totalText() const {
    return "测试总数：" + std::to_string(wordCount()) + "个单词";
}

void ReviewTest::nextQuestion() {
    ++m_questionIndex;
    m_question = {};
    m_listeningRight.reset();
    const WordEntry* word = currentWord();
    if (!word) return;
    // The recorder hears once per word, before either of its questions.
    if (m_recorder) m_recorder->questionShown();
    // Without its own recording the word could only be matched to an unrelated file.
    if (!hasRecording(*word)) {
        writingQuestion(true);
        return;
    }
    m_question.type = QuestionType::Listening;
    const int slot = std::uniform_int_distribution<int>(1, kListeningSlots)(m_random);
    m_question.expected = std::to_string(slot);

    const std::string recording = storedFilePath(word->mp3).string();
    const std::string own = normalPath(recording);
    // The word's own recording leaves the pool first so it cannot also fill another slot; it is
    // put back afterwards, so later words can use it as a distractor.
    std::erase_if(m_pool, [&](const std::string& file) { return normalPath(file) == own; });
    std::vector<std::string> slots(kListeningSlots);
    for (int i = 1; i <= kListeningSlots; ++i) {
        if (i == slot) {
            slots[static_cast<std::size_t>(i - 1)] = recording;
        } else if (!m_pool.empty()) {
            std::uniform_int_distribution<std::size_t> draw(0, m_pool.size() - 1);
            slots[static_cast<std::size_t>(i - 1)] = m_pool[draw(m_random)];
        }
    }
    m_pool.push_back(recording);

    const std::filesystem::path letters = dataFolder() / "word";
    for (int i = 1; i <= kListeningSlots; ++i) {
        // Each slot is preceded by the letter file numbered 64 + i, the same code listeningChoice
        // gives that letter; slot 1 follows 65.mp3.
        m_question.playlist.push_back((letters / (std::to_string(64 + i) + ".mp3")).string());
        m_question.playlist.push_back(slots[static_cast<std::size_t>(i - 1)]);
    }
    m_question.prompt = "请选择：" + word->ch;
}

void ReviewTest::writingQuestion(bool fromMeaning) {
    const WordEntry* word = currentWord();
    if (!word) return;
    // Drawn before any branch, so the random stream advances by one draw whichever prompt is
    // chosen.
    const int draw = std::uniform_int_distribution<int>(1, 2)(m_random);
    m_question = {};
    m_question.type = QuestionType::Writing;
    m_question.expected = word->en;
    // After a listening question fromMeaning is false and the draw chooses meaning or dictation; a
    // word without a recording always gets its meaning.
    if (fromMeaning || draw == 1 || !hasRecording(*word)) {
        m_question.prompt = "默写：" + word->ch;
    } else {
        m_question.prompt = "听写";
        m_question.playlist = {storedFilePath(word->mp3).string()};
    }
}

ReviewTest::Answer ReviewTest::check(std::string_view answer) {
    const bool correct = answer == m_question.expected;
    ++m_questionsAnswered;
    // A word's two questions count as one word answered but two questions.
    if (m_lastAnsweredIndex != m_questionIndex) {
        m_lastAnsweredIndex = m_questionIndex;
        ++m_wordsAnswered;
    }
    if (correct) {
        // Every correct question lowers the count, so a word answered right in both questions
        // loses two.
        m_session.answeredCorrectly(static_cast<std::size_t>(m_questionIndex - 1));
        return Answer::Correct;
    }
    (m_question.type == QuestionType::Listening ? m_listeningErrors : m_writingErrors) += 1;
    if (const WordEntry* word = currentWord();
        word && std::find(m_missed.begin(), m_missed.end(), word) == m_missed.end()) {
        m_missed.push_back(word);
    }
    return Answer::Wrong;
}

ReviewTest::Answer ReviewTest::answer(std::string_view typed) {
    switch (m_question.type) {
        case QuestionType::Listening: {
            // An empty reply leaves the listening question in place.
            if (typed.empty()) return Answer::Ignored;
            const Answer verdict = check(listeningChoice(typed));
            m_listeningRight = verdict == Answer::Correct;
            // A listening question is always followed by the same word's writing question.
            writingQuestion(false);
            return verdict;
        }
        case QuestionType::Writing: {
            const Answer verdict = check(typed);
            const WordEntry* word = currentWord();
            if (m_recorder && word) {
                // m_listeningRight is empty for a word without a recording, because nextQuestion
                // resets it and only a listening answer sets it.
                m_recorder->reviewed(word->en,
                                     reviewRating(m_listeningRight, verdict == Answer::Correct));
            }
            nextQuestion();
            return verdict;
        }
        case QuestionType::None:
            break;
    }
    return Answer::Ignored;
}

std::optional<std::string> ReviewTest::finish() {
    // When the counts could not be saved, the question stays and nothing is scored, so finish can
    // be tried again.
    if (!m_session.finish()) return std::nullopt;
    m_question = {};
    return scoreText(m_wordsAnswered, m_questionsAnswered, m_listeningErrors, m_writingErrors) +
           missedWordsText(m_missed);
}

}  // namespace wf
