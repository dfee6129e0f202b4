// The words of a review test and the review counts it changes. The words file stays open in
// memory for the whole test and is written back only when the test finishes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "home/settings.h"
#include "study/progress.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "vocab/wordfile.h"

namespace wf {

inline constexpr std::string_view kNoReviewMessage = "目前暂时不需要复习，再去备点单词在来吧！";
inline constexpr int kMinimumReviewWords = 5;
inline constexpr std::string_view kNoMistakesToReviewMessage =
    "这些单词还没有写进复习用的单词文件（听写之后才会写入），暂时不能复习。";

// A word is due for review while its count is above zero.
bool isDue(const WordEntry& word);

class ReviewSession {
  public:
    ReviewSession(std::string section, Notifier& notifier);
    // The clock that says which words the memory model has due today (the system's by default).
    void setClock(const Clock& clock) { m_clock = &clock; }

    // Reads the list's progress afresh and chooses the words. Under the classic schedule: those
    // with a count above zero when the list is in its Review stage, every word otherwise. Under
    // the memory model, in any stage: those due today by the review log, the most forgotten first
    // and at most the daily limit, followed by words the log has never seen whose count is above
    // zero. With fewer than five there is no test: the user is
    // told, a list in Review moves on to Learn, and false comes back. A words file that cannot
    // be read counts as none; the user is told so, and the file is left as it is.
    bool open();

    // Asks only these words (those of them in the words file), now, whatever the list's stage
    // and schedule: the mistakes book's review. One word is enough for a test. Set before open().
    void restrictTo(std::vector<std::string> words) { m_only = std::move(words); }

    const WordList& words() const { return m_words; }
    bool openedInReview() const { return m_openedInReview; }

    // A correct answer lowers the word's count by one (no lower bound); returns the new count.
    int answeredCorrectly(std::size_t index);

    // Writes the changed counts to the words file, then moves a list in Review on to Learn. When
    // the file cannot be written the user is told, the stage stays and false comes back.
    bool finish();

  private:
    std::vector<std::size_t> dueUnderTheMemoryModel(const WordList& all);

    std::string m_section;
    Notifier& m_notifier;
    const Clock* m_clock = nullptr;
    ListProgress m_progress;
    bool m_openedInReview = false;
    std::optional<WordDocument> m_document;
    WordList m_words;
    std::vector<std::size_t> m_positions;  // of each word in m_document, which names may repeat
    std::optional<std::vector<std::string>> m_only;
};

}  // namespace wf
