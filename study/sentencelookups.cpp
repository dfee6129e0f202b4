#include "study/sentencelookups.h"

namespace wf {

SentenceLookups programSentenceLookups() {
    // The translation engines' example and grammar lookups are connected here; until then
    // both answer nothing: words show only their stored examples and the analysis page has no
    // grammar part.
    return {};
}

}  // namespace wf
