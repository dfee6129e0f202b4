// A download that its caller can call off: the workers that fetch recordings stop within a
// moment when the learner moves on, instead of finishing a transfer nobody waits for.
#pragma once

#include <stop_token>
#include <string>

namespace wf {

// The body of a plain GET, as httpGetBytes gives it (empty when the request fails or the status
// is not 2xx); empty as soon as a stop is requested.
std::string downloadBytes(const std::string& url, std::stop_token stop);

}  // namespace wf
