// A review log of a year of study for the benchmarks: ten answers each for `words` words named
// word0, word1, …, learnt on one of the year's days and reviewed at growing gaps, mostly right.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "study/reviewlog.h"

namespace wf::bench {

inline constexpr std::int64_t kLogStart = 1767607200;  // 2026-01-05T10:00:00Z

inline std::string yearOfReviewLog(int words, int answersPerWord = 10) {
    std::mt19937 random(7);
    std::vector<ReviewAnswer> answers;
    answers.reserve(static_cast<std::size_t>(words) * static_cast<std::size_t>(answersPerWord));
    for (int w = 0; w < words; ++w) {
        std::int64_t time = kLogStart + (w % 365) * 86400 + (w % 600) * 60;
        for (int i = 0; i < answersPerWord; ++i) {
            const int roll = static_cast<int>(random() % 20);
            const int rating = roll < 3 ? 1 : roll < 5 ? 2 : roll < 18 ? 3 : 4;
            answers.push_back({time, "word" + std::to_string(w), rating,
                               i == 0 ? AnswerKind::Learn : AnswerKind::Review,
                               static_cast<std::int64_t>(1000 + random() % 9000)});
            time +=
                (i < 2 ? 600 : 86400 * (1 + i * i)) + static_cast<std::int64_t>(random() % 3600);
        }
    }
    std::stable_sort(answers.begin(), answers.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::string bytes = std::string(kReviewLogHeader) + "\n";
    for (const auto& a : answers) bytes += *reviewLogLine(a);
    return bytes;
}

}  // namespace wf::bench
