// Message digests (OpenSSL).
#pragma once

#include <string>
#include <string_view>

namespace wf {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// SHA-1, for formats that name it (checksums, not security).
std::string sha1Hex(std::string_view bytes);

}  // namespace wf
