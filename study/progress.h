// Where a learner stands in a word list and in its study cycle: the user's section of sc.ini.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wf {

class ProfileDocument;

// The stage of the study cycle, stored as the first number of "study". A hand-edited file may
// hold a number that names no stage; the cycle treats that as a fresh start of Learn.
enum class Phase : std::int32_t { Review = 0, Learn = 1, Quiz = 2, Dictation = 3 };

struct ListProgress {
    std::string className;         // key "class": the list's folder under school/
    std::int32_t unit = 1;         // first number of "grade"
    std::int32_t position = 1;     // second number of "grade": 1-based word in the unit
    Phase phase = Phase::Learn;    // first number of "study"
    std::int32_t counter = 1;      // second number of "study": 1-based index within the stage
    std::int32_t dailyWords = 20;  // key "words"
    bool operator==(const ListProgress&) const = default;
};

ListProgress loadListProgress(std::string_view section);
// The same record from a settings file read once, for listing every user in one pass.
ListProgress listProgressIn(const ProfileDocument& settings, std::string_view section);
// Writes "grade" and "study" in one replacement of sc.ini, so a program stopped at any moment
// leaves both old or both new; "class" and "words" belong to the registration.
bool saveListProgress(std::string_view section, const ListProgress& progress);

// The review is over (or could not be held): the list moves on to Learn. The counter stays as it
// is; the end of the dictation has already set it to 1.
void leaveReviewStage(ListProgress& progress);

}  // namespace wf
