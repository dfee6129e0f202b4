// The desktop's own settings database (GSettings), read in the process: no helper program.
#pragma once

#include <optional>
#include <string>

namespace wf {

// The string value of key in the schema, or nothing when the schema, the key or a string value
// is not there.
std::optional<std::string> desktopSettingText(const char* schema, const char* key);

}  // namespace wf
