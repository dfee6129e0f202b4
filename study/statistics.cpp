/*
 * Works out study figures from the review log's answers and each word's memory. studyStatistics
 * maps answer times to local days through a cache keyed by quarter hour. It counts answers and
 * review tests per day and puts each word under the day of its first answer. It derives retention
 * over the last 30 days and the current streak, and it counts memory stages and due days.
 * missedWords ranks words by lapses, misses and latest answer. readListWords gathers a list's
 * meanings from its unit files. missedWhileLearning picks out the list's words rated low while
 * being learnt.
 */
#include "study/statistics.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "vocab/vocabtree.h"

namespace wf {
namespace {

// Local day numbers of UTC seconds. A year's log has a few thousand distinct quarter hours, and
// every time zone offset and change falls on a quarter hour, so each is converted once.
class LocalDays {
  public:
    std::int64_t of(std::int64_t utcSeconds) {
        // This is floor division, so negative times fall into the right quarter: -1 second gives
        // quarter -1, which covers -900 to -1.
        const std::int64_t quarter = utcSeconds >= 0 ? utcSeconds / 900 : (utcSeconds - 899) / 900;
        // The placeholder 0 is replaced only the first time a quarter is seen; later lookups reuse
        // the stored day.
        auto [it, added] = m_days.try_emplace(quarter, 0);
        if (added) it->second = dayNumber(localTimeAt(quarter * 900));
        return it->second;
    }

  private:
    std::unordered_map<std::int64_t, std::int64_t> m_days;
};

bool isReviewTest(AnswerKind kind) {
    return kind == AnswerKind::Review || kind == AnswerKind::Relearn;
}

std::vector<DayFigure> dailyFigures(const std::map<std::int64_t, int>& counts, std::int64_t first,
                                    std::int64_t last, bool everyDay) {
    std::vector<DayFigure> figures;
    for (std::int64_t day = first; day <= last; ++day) {
        const auto it = counts.find(day);
        const int count = it == counts.end() ? 0 : it->second;
        // With everyDay false, days without answers are left out, so the 365-day series holds only
        // active days.
        if (everyDay || count > 0) figures.push_back({dateOfDayNumber(day), count});
    }
    return figures;
}

}  // namespace

StudyStatistics studyStatistics(const std::vector<ReviewAnswer>& answers, const MemoryMap& memories,
                                const LocalTime& now, int listWordCount) {
    StudyStatistics s;
    const std::int64_t today = dayNumber(now);
    s.today = dateOfDayNumber(today);
    LocalDays days;

    std::map<std::int64_t, int> answersByDay, reviewsByDay, newByDay, dueByDay;
    std::unordered_map<std::string_view, std::pair<std::int64_t, std::int64_t>> firstAnswer;
    firstAnswer.reserve(memories.size());
    int remembered = 0;
    for (const ReviewAnswer& a : answers) {
        const std::int64_t day = days.of(a.time);
        ++answersByDay[day];
        auto [it, added] = firstAnswer.try_emplace(a.word, a.time, day);
        // The earliest answer is kept even when the log is out of time order.
        if (!added && a.time < it->second.first) it->second = {a.time, day};
        if (isReviewTest(a.kind)) {
            ++reviewsByDay[day];
            // The window is today - 29 to today, 30 days. Any rating of 2 or more counts as
            // remembered.
            if (day > today - 30 && day <= today) {
                ++s.retentionAnswers;
                if (a.rating >= 2) ++remembered;
            }
        }
    }
    // Each word is counted once, on the day of its first answer.
    for (const auto& [word, first] : firstAnswer) ++newByDay[first.second];

    if (s.retentionAnswers > 0)
        s.trueRetention = static_cast<double>(remembered) / s.retentionAnswers;
    s.newWordsToday = newByDay.count(today) ? newByDay[today] : 0;
    s.reviewsToday = reviewsByDay.count(today) ? reviewsByDay[today] : 0;

    // An unanswered today does not break the streak. With answers yesterday and the day before but
    // none today, the streak is 2.
    std::int64_t day = answersByDay.count(today) ? today : today - 1;
    while (answersByDay.count(day)) {
        ++s.streak;
        --day;
    }

    for (const auto& [word, m] : memories) {
        // Memories with no reviews are skipped, so they count neither as stages nor as due.
        if (m.reviews == 0) continue;
        switch (memoryStage(m)) {
            case MemoryStage::New:
                break;
            case MemoryStage::Learning:
                ++s.learning;
                break;
            case MemoryStage::Review:
                ++s.review;
                break;
            case MemoryStage::Mastered:
                ++s.mastered;
                break;
        }
        // Overdue words count as due today. Only due days up to today + 29 are kept, matching the
        // 30-day series.
        const std::int64_t dueDay = std::max(days.of(m.due), today);
        if (dueDay == today) ++s.dueToday;
        if (dueDay < today + 30) ++dueByDay[dueDay];
    }
    const int answered = s.learning + s.review + s.mastered;
    // This is clamped at zero for when more words have memories than the list holds.
    s.newWords = std::max(0, listWordCount - answered);

    s.answersPerDay = dailyFigures(answersByDay, today - 364, today, false);
    s.newWordsPerDay = dailyFigures(newByDay, today - 29, today, true);
    s.reviewsPerDay = dailyFigures(reviewsByDay, today - 29, today, true);
    s.dueNext30Days = dailyFigures(dueByDay, today, today + 29, true);
    return s;
}

std::vector<MissedWord> missedWords(const std::vector<ReviewAnswer>& answers,
                                    const MemoryMap& memories) {
    std::unordered_map<std::string_view, MissedWord> missed;
    std::unordered_map<std::string_view, const ReviewAnswer*> last;
    for (const ReviewAnswer& a : answers) {
        const ReviewAnswer*& latest = last[a.word];
        // Because of >=, the later of two answers with the same time counts as the latest.
        if (!latest || a.time >= latest->time) latest = &a;
        // Only a rating of 1 counts as a miss; lapses come from the memories.
        if (a.rating == 1) ++missed[a.word].misses;
    }
    for (const auto& [word, m] : memories) {
        if (m.lapses > 0) missed[word].lapses = m.lapses;
    }
    std::vector<MissedWord> words;
    words.reserve(missed.size());
    for (auto& [word, entry] : missed) {
        const auto found = last.find(word);
        if (found == last.end()) continue;  // a memory without answers
        entry.word = std::string(word);
        entry.lastAnswer = *found->second;
        words.push_back(std::move(entry));
    }
    // The order is most lapses, then most misses, then the most recent answer, then the word
    // alphabetically, so equal entries always sort the same way.
    std::sort(words.begin(), words.end(), [](const MissedWord& a, const MissedWord& b) {
        if (a.lapses != b.lapses) return a.lapses > b.lapses;
        if (a.misses != b.misses) return a.misses > b.misses;
        if (a.lastAnswer.time != b.lastAnswer.time) return a.lastAnswer.time > b.lastAnswer.time;
        return a.word < b.word;
    });
    return words;
}

ListWords readListWords(std::string_view className) {
    ListWords list;
    // Units are read from 1 up to the first missing one. For a word in several units, try_emplace
    // keeps the first meaning.
    for (int unit = 1; unitExists(className, unit); ++unit) {
        for (WordEntry& w : readWordFile(unitFilePath(className, unit)).words) {
            list.meanings.try_emplace(std::move(w.en), std::move(w.ch));
        }
    }
    return list;
}

std::vector<const WordEntry*> missedWhileLearning(const WordList& words,
                                                  const std::vector<ReviewAnswer>& answers) {
    std::unordered_set<std::string> missed;
    for (const ReviewAnswer& answer : answers) {
        // Only answers given while learning and rated below 3 count here.
        if (answer.kind == AnswerKind::Learn && answer.rating < 3) missed.insert(answer.word);
    }
    std::vector<const WordEntry*> found;
    for (const WordEntry& word : words) {
        // Erasing reports each word once, in list order, even when the list repeats it.
        if (missed.erase(word.en) > 0) found.push_back(&word);
    }
    return found;
}

}  // namespace wf
