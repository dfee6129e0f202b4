/*
 * Turns each test's outcome into a rating from 1 to 4 and appends answers to the review log, timed
 * from the last questionShown call. reviewed decides between relearn and review from a per-word
 * cache of last ratings. That cache is filled from the whole log the first time a review needs it,
 * then kept current by every successful record, so it follows answers made after it was built.
 */
#include "study/answerrecorder.h"

namespace wf {

int quizRating(bool rightAtFirstTick) {
    return rightAtFirstTick ? kRatingGood : kRatingAgain;
}

int dictationRating(DictationOutcome outcome) {
    switch (outcome) {
        case DictationOutcome::Right:
            return kRatingGood;
        case DictationOutcome::RightAfterHint:
            return kRatingHard;
        case DictationOutcome::GaveUp:
            return kRatingAgain;
    }
    // Reached only for a value outside the three listed outcomes, which is then scored as given
    // up.
    return kRatingAgain;
}

int reviewRating(std::optional<bool> listeningRight, bool writingRight) {
    if (!writingRight) return kRatingAgain;
    // A word with no listening part has an empty optional; value_or(true) gives it 3 when the
    // writing is right.
    return listeningRight.value_or(true) ? kRatingGood : kRatingHard;
}

AnswerRecorder::AnswerRecorder(std::filesystem::path logPath, const Clock& clock,
                               Notifier& notifier)
    : m_log(std::move(logPath), clock, notifier), m_clock(clock) {}

void AnswerRecorder::questionShown() {
    m_shownAt = m_clock.tickCount();
    m_shown = true;
}

bool AnswerRecorder::record(std::string_view word, int rating, AnswerKind kind) {
    const std::uint64_t ticks = m_clock.tickCount();
    const auto duration =
        m_shown && ticks >= m_shownAt ? static_cast<std::int64_t>(ticks - m_shownAt) : 0;
    const bool written =
        m_log.append({utcSecondsOf(m_clock.now()), std::string(word), rating, kind, duration});
    // The cache changes only after a successful append, and only once it exists, so it stays equal
    // to the log.
    if (written && m_lastRatings) (*m_lastRatings)[std::string(word)] = rating;
    return written;
}

bool AnswerRecorder::learnt(std::string_view word, int rating) {
    return record(word, rating, AnswerKind::Learn);
}

bool AnswerRecorder::reviewed(std::string_view word, int rating) {
    if (!m_lastRatings) {
        m_lastRatings.emplace();
        for (const ReviewAnswer& a : m_log.answers()) (*m_lastRatings)[a.word] = a.rating;
    }
    const auto last = m_lastRatings->find(std::string(word));
    // Only a last rating of exactly 1 makes relearn; a word never seen before counts as a review.
    const bool forgotten = last != m_lastRatings->end() && last->second == kRatingAgain;
    return record(word, rating, forgotten ? AnswerKind::Relearn : AnswerKind::Review);
}

bool AnswerRecorder::manual(std::string_view word, int rating) {
    return record(word, rating, AnswerKind::Manual);
}

}  // namespace wf
