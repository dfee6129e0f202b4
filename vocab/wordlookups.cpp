#include "vocab/wordlookups.h"

namespace wf {

// The engines are not part of this build yet: every lookup answers nothing, so lines that hold
// only one language stay empty elements.
WordLookups registrationLookups() {
    return {};
}

}  // namespace wf
