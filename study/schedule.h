// How a learner's reviews are scheduled on a list: by the memory model over the review log, or
// by the study cycle's review counts. Kept per learner and list in the learner's sc.ini section.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/notifier.h"
#include "study/fsrs.h"

namespace wf {

enum class ScheduleMode { Classic, Fsrs };

inline constexpr std::size_t kDailyReviewLimit = 200;

// Key "schedule": "fsrs" or "classic". A learner registered before there was a choice has no key
// and keeps the classic schedule.
ScheduleMode scheduleMode(std::string_view section);
bool setScheduleMode(std::string_view section, ScheduleMode mode);
std::string_view scheduleName(ScheduleMode mode);

// Key "retention", as "0.90": the desired retention, 0.70-0.97; 0.90 when missing or not a number.
double desiredRetention(std::string_view section);
bool setDesiredRetention(std::string_view section, double retention);

// Both in one write of sc.ini; the words file is never touched, whichever the schedule.
bool saveSchedule(std::string_view section, ScheduleMode mode, double retention);

// The memory model with the learner's desired retention.
Fsrs fsrsFor(std::string_view section);

// The words of the learner's list due on the local day of the clock's time under the memory
// model, the most forgotten first, at most `limit`. An unreadable review log is kept aside and
// told (then nothing is due).
std::vector<std::string> fsrsDueWords(std::string_view section, const Clock& clock,
                                      Notifier& notifier, std::size_t limit = kDailyReviewLimit);

}  // namespace wf
