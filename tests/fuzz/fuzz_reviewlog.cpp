// Any bytes as a review log: reading never crashes, every answer read writes back as the same
// line, an answer appended the way the log appends comes back after all of them, and the replay
// keeps every memory within its bounds.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "study/fsrs.h"
#include "study/reviewlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const wf::ReviewLogContents read = wf::parseReviewLog(bytes);
    for (const wf::ReviewAnswer& a : read.answers) {
        const auto line = wf::reviewLogLine(a);
        if (!line) __builtin_trap();
        const std::string again = std::string(wf::kReviewLogHeader) + "\n" + *line;
        const wf::ReviewLogContents back = wf::parseReviewLog(again);
        if (back.answers.size() != 1 || !(back.answers[0] == a)) __builtin_trap();
    }
    if (read.readable) {
        const wf::ReviewAnswer added{1767607200, "appended", 3, wf::AnswerKind::Review, 5};
        std::string grown(bytes);
        const bool emptyOrTornHeader =
            read.answers.empty() && read.skippedLines == 0 && grown.find('\n') == std::string::npos;
        if (emptyOrTornHeader) {
            grown = std::string(wf::kReviewLogHeader) + "\n";
        } else if (!grown.ends_with('\n')) {
            grown += '\n';
        }
        grown += *wf::reviewLogLine(added);
        // The torn last line, once closed, may read as an answer of its own.
        const wf::ReviewLogContents after = wf::parseReviewLog(grown);
        const std::size_t n = read.answers.size();
        if (after.answers.size() < n + 1 || after.answers.size() > n + 2 ||
            !(after.answers.back() == added)) {
            __builtin_trap();
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!(after.answers[i] == read.answers[i])) __builtin_trap();
        }
    }
    const wf::Fsrs fsrs;
    for (const auto& [word, m] : wf::replayMemory(read.answers, fsrs)) {
        if (!(m.stability >= 0.001) || !(m.difficulty >= 1 && m.difficulty <= 10) ||
            m.due <= m.lastAnswer || m.intervalDays < 1 || m.intervalDays > 36500) {
            __builtin_trap();
        }
        const double r = fsrs.retrievability(m, m.lastAnswer + 86400 * 400);
        if (!(r > 0 && r <= 1)) __builtin_trap();
    }
    return 0;
}
