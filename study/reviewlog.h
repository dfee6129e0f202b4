// The review log: every answer a learner gives on a list, one line each, appended and never
// rewritten. It is the memory's source of truth; schedules are replayed from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/notifier.h"

namespace wf {

enum class AnswerKind { Learn, Review, Relearn, Manual };

struct ReviewAnswer {
    std::int64_t time = 0;  // seconds since 1970-01-01 00:00 UTC
    std::string word;       // the entry's English text
    int rating = 0;         // 1 Again, 2 Hard, 3 Good, 4 Easy
    AnswerKind kind = AnswerKind::Learn;
    std::int64_t durationMs = 0;  // from the question shown to the answer
    bool operator==(const ReviewAnswer&) const = default;
};

inline constexpr std::string_view kReviewLogHeader = "time\tword\trating\tkind\tduration_ms";

std::string_view answerKindName(AnswerKind kind);
std::optional<AnswerKind> answerKindNamed(std::string_view name);

// "2026-01-05T10:00:00Z" and back; nothing for text that is not exactly that form.
std::string utcStamp(std::int64_t utcSeconds);
std::optional<std::int64_t> parseUtcStamp(std::string_view text);

// One line of the log with its line end; nothing for an answer the log cannot hold (an empty
// word, a word with a tab or line break or invalid UTF-8, a rating outside 1-4, a negative
// duration).
std::optional<std::string> reviewLogLine(const ReviewAnswer& answer);

struct ReviewLogContents {
    bool readable = true;  // false: the first line is not the log's header
    std::vector<ReviewAnswer> answers;
    std::size_t skippedLines = 0;  // lines that are not answers, the torn last line among them
};

// The answers of a log's bytes in file order. Lines that are not answers are skipped, and so is a
// last line without its line end: a crash left it half written. Empty bytes, or the beginning
// of the header alone, are an empty log.
ReviewLogContents parseReviewLog(std::string_view bytes);

// school/<className>/unit/<section>-reviews.tsv, beside the words file.
std::filesystem::path reviewLogPath(std::string_view className, std::string_view section);

// One learner's log of one list. A log that cannot be read is kept beside it as
// NAME.unreadable-TIMESTAMP and a new one started; that, and answers that cannot be written,
// are told to the learner once per ReviewLog, and studying goes on.
class ReviewLog {
  public:
    ReviewLog(std::filesystem::path path, const Clock& clock, Notifier& notifier);

    const std::filesystem::path& path() const { return m_path; }

    // Every answer in the log; none when it is missing or was unreadable (and is now kept aside).
    std::vector<ReviewAnswer> answers();

    // Appends one answer with a single write of the whole line; false when it was not written.
    bool append(const ReviewAnswer& answer);

  private:
    // False when the log is unreadable and could not be moved out of the way.
    bool setAsideIfUnreadable();
    void tell(bool& told, const std::string& text, Icon icon);

    std::filesystem::path m_path;
    const Clock& m_clock;
    Notifier& m_notifier;
    bool m_checked = false;
    bool m_toldUnreadable = false;
    bool m_toldUnwritable = false;
};

}  // namespace wf
