/*
 * Reads and appends the tab-separated review log: a header line of five column names, then one
 * line per answer holding a UTC stamp, the word, a rating digit, a kind name and a duration in
 * milliseconds. reviewLogLine writes exactly the lines parseLine accepts, since both hold the word
 * to the same rule. parseReviewLog turns a file's bytes into answers and tolerates CRLF line ends,
 * extra trailing columns, a torn header and a torn last line. ReviewLog checks the file once,
 * before its first read or write, and sets aside a file it cannot read. It tells the learner about
 * each kind of failure only once.
 */
#include "study/reviewlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/codec.h"
#include "platform/fileio.h"
#include "vocab/vocabtree.h"

namespace wf {
namespace {

// Indexed by AnswerKind's value, so this order must match the enum's; answerKindName and
// answerKindNamed both rely on it.
constexpr std::array<std::string_view, 4> kKindNames = {"learn", "review", "relearn", "manual"};

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must lie in 1-12; parseUtcStamp checks the month before calling.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Digits only: from_chars alone would take a sign.
bool readDigits(std::string_view text, int& out) {
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    // An empty piece reads as 0 but is refused here; the pieces parseUtcStamp passes are four or
    // two characters long, so out stays small.
    return !text.empty();
}

bool readCount(std::string_view text, std::int64_t& out) {
    // Eighteen digits stay below the int64 maximum, so the sum below cannot overflow; a longer
    // count is refused, not wrapped.
    if (text.empty() || text.size() > 18) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

bool wordFitsTheLog(std::string_view word) {
    // A tab or line end is one of the log's own separators and would split the word across columns
    // or lines; reviewLogLine and parseLine both apply this rule, so what is written reads back.
    return !word.empty() && word.find_first_of("\t\r\n") == std::string_view::npos &&
           isValidUtf8(word);
}

std::optional<ReviewAnswer> parseLine(std::string_view line) {
    std::array<std::string_view, 5> fields;
    std::size_t start = 0;
    // Splits the line into exactly five fields. A line with only three tabs reaches its end while
    // filling the fourth field and is refused; with five or more tabs, the split stops at the
    // fifth tab.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            if (i + 1 != fields.size()) return std::nullopt;
            fields[i] = line.substr(start);
        } else {
            fields[i] = line.substr(start, tab - start);
            start = tab + 1;
            // Columns a later version adds after these are passed over.
            if (i + 1 == fields.size()) break;
        }
    }
    ReviewAnswer answer;
    auto time = parseUtcStamp(fields[0]);
    auto kind = answerKindNamed(fields[3]);
    // The rating must be one digit from 1 to 4. readCount writes durationMs straight into answer,
    // and answer is dropped if any check fails.
    if (!time || !kind || fields[2].size() != 1 || fields[2][0] < '1' || fields[2][0] > '4' ||
        !wordFitsTheLog(fields[1]) || !readCount(fields[4], answer.durationMs)) {
        return std::nullopt;
    }
    answer.time = *time;
    answer.word = std::string(fields[1]);
    answer.rating = fields[2][0] - '0';
    answer.kind = *kind;
    return answer;
}

// The header's five columns, with any a later version adds after them.
bool isHeader(std::string_view line) {
    // A line that starts with the header but is not the header itself is longer than it, so the
    // index just past the header is in range; requiring a tab there stops a longer fifth column
    // name from matching.
    return line == kReviewLogHeader ||
           (line.starts_with(kReviewLogHeader) && line[kReviewLogHeader.size()] == '\t');
}

std::string_view withoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A log torn while its header was being written holds no answers.
bool isTornHeader(std::string_view bytes) {
    const std::string header = std::string(kReviewLogHeader) + "\n";
    // True only for a proper prefix of the header and its newline, such as its first six bytes; a
    // complete header line is not torn.
    return bytes.size() < header.size() && std::string_view(header).starts_with(bytes);
}

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop resumes after the part written and
        // retries a call that a signal interrupted.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string_view answerKindName(AnswerKind kind) {
    // No range check here; reviewLogLine checks the kind against kKindNames before it calls this.
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<AnswerKind> answerKindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (kKindNames[i] == name) return static_cast<AnswerKind>(i);
    }
    return std::nullopt;
}

std::string utcStamp(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[80];
    // Fixed-width fields give the 20-character form parseUtcStamp expects, for years 0 to 9999.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<std::int64_t> parseUtcStamp(std::string_view s) {
    // The separators are checked at fixed places first, so the digit reads below can use fixed
    // substrings.
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':' || s[19] != 'Z') {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    if (!readDigits(s.substr(0, 4), year) || !readDigits(s.substr(5, 2), month) ||
        !readDigits(s.substr(8, 2), day) || !readDigits(s.substr(11, 2), hour) ||
        !readDigits(s.substr(14, 2), minute) || !readDigits(s.substr(17, 2), second)) {
        return std::nullopt;
    }
    // daysInMonth refuses February 29 outside leap years; a second of 60 is refused as well.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    return dayNumber({year, month, day}) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::string> reviewLogLine(const ReviewAnswer& a) {
    // The same rules parseLine applies on reading, so every line written here comes back from
    // parseReviewLog.
    if (!wordFitsTheLog(a.word) || a.rating < 1 || a.rating > 4 || a.durationMs < 0 ||
        static_cast<std::size_t>(a.kind) >= kKindNames.size()) {
        return std::nullopt;
    }
    std::string line = utcStamp(a.time);
    line += '\t';
    line += a.word;
    line += '\t';
    line += static_cast<char>('0' + a.rating);
    line += '\t';
    line += answerKindName(a.kind);
    line += '\t';
    line += std::to_string(a.durationMs);
    line += '\n';
    return line;
}

ReviewLogContents parseReviewLog(std::string_view bytes) {
    ReviewLogContents contents;
    // Both cases are a readable log with no answers, so ReviewLog keeps it and appends to it.
    if (bytes.empty() || isTornHeader(bytes)) return contents;
    const std::size_t headerEnd = bytes.find('\n');
    // A first line that is not the header, or bytes with no line end that are not a header prefix,
    // make the log unreadable; no answer is read from it.
    if (headerEnd == std::string_view::npos ||
        !isHeader(withoutCarriageReturn(bytes.substr(0, headerEnd)))) {
        contents.readable = false;
        return contents;
    }
    // Estimates one answer per 32 bytes; this only spares reallocations.
    contents.answers.reserve(bytes.size() / 32);
    std::size_t start = headerEnd + 1;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        // In a well-formed log nothing follows the last newline and the loop has already ended, so
        // reaching here means a half-written line.
        if (end == std::string_view::npos) {
            ++contents.skippedLines;  // torn by a crash
            break;
        }
        auto answer = parseLine(withoutCarriageReturn(bytes.substr(start, end - start)));
        if (answer) {
            contents.answers.push_back(std::move(*answer));
        } else {
            ++contents.skippedLines;
        }
        start = end + 1;
    }
    return contents;
}

std::filesystem::path reviewLogPath(std::string_view className, std::string_view section) {
    return entryIgnoringCase(listFolder(className) / "unit", std::string(section) + "-reviews.tsv");
}

ReviewLog::ReviewLog(std::filesystem::path path, const Clock& clock, Notifier& notifier)
    : m_path(std::move(path)), m_clock(clock), m_notifier(notifier) {}

void ReviewLog::tell(bool& told, const std::string& text, Icon icon) {
    if (told) return;
    told = true;
    m_notifier.notify(text, icon);
}

// A missing log is acceptable, because append creates it. An existing one that fails to read or
// lacks the header goes to keepUnreadableFile with a stamp from the clock, and the learner is told
// once whether or not a copy was kept.
bool ReviewLog::setAsideIfUnreadable() {
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) return true;
    std::string why;
    if (auto bytes = readFileBytes(m_path)) {
        if (parseReviewLog(*bytes).readable) return true;
        why = "第一行不是复习记录的表头";
    } else {
        why = "文件打不开";
    }
    const std::string name = m_path.filename().string();
    auto kept = keepUnreadableFile(m_path, fileStamp(m_clock.now()));
    if (!kept) {
        tell(m_toldUnreadable,
             "复习记录 " + name + " 无法读取（" + why + "），也无法另存，新的回答没有记入。",
             Icon::Error);
        return false;
    }
    tell(m_toldUnreadable,
         "复习记录 " + name + " 无法读取（" + why + "），已原样保留为 " +
             kept->filename().string() + "，新的回答将记入新文件。",
         Icon::Warning);
    return true;
}

std::vector<ReviewAnswer> ReviewLog::answers() {
    // Marked checked before the check runs, so a later append does not read the file again.
    m_checked = true;
    if (!setAsideIfUnreadable()) return {};
    auto bytes = readFileBytes(m_path);
    if (!bytes) return {};
    return parseReviewLog(*bytes).answers;
}

bool ReviewLog::append(const ReviewAnswer& answer) {
    const auto line = reviewLogLine(answer);
    if (!line) return false;
    // The first append without an earlier answers() makes the same check; when an unreadable file
    // could not be set aside, nothing is appended to it.
    if (!m_checked) {
        m_checked = true;
        if (!setAsideIfUnreadable()) return false;
    }
    std::error_code ec;
    // An error while creating the folder is not reported here; open then fails and its errno is
    // reported.
    std::filesystem::create_directories(m_path.parent_path(), ec);
    const int fd = ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool written = false;
    int error = 0;
    if (fd >= 0) {
        std::string bytes;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            const auto header = std::string(kReviewLogHeader) + "\n";
            // An empty file gets the header before its first line.
            if (st.st_size == 0) {
                bytes = header;
            } else if (st.st_size < static_cast<off_t>(header.size())) {
                std::string start(static_cast<std::size_t>(st.st_size), '\0');
                if (::pread(fd, start.data(), start.size(), 0) == st.st_size &&
                    isTornHeader(start) && ::ftruncate(fd, 0) == 0) {
                    bytes = header;
                }
            }
            if (bytes.empty()) {
                // A line torn by a crash is closed first, so this answer gets a line of its own.
                char last = '\n';
                // Reads the last byte; when it is not a newline, one is added before the answer.
                if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes += '\n';
            }
            bytes += *line;
            // The header or repair newline and the answer go out together in one buffer.
            written = writeAll(fd, bytes);
        }
        // errno is saved right after the failure, before close can change it; a close that fails
        // after a good write still counts as not written.
        if (!written) error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
    } else {
        error = errno;
    }
    if (!written) {
        tell(m_toldUnwritable,
             "复习记录 " + m_path.filename().string() + " 无法写入（" + errnoText(error) +
                 "），这次的回答没有记入。",
             Icon::Warning);
    }
    return written;
}

}  // namespace wf
