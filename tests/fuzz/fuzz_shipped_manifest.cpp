// Any bytes as the shipped data's manifest: reading never crashes, and a manifest that is
// accepted names only shipped places: files under data/ (not the manifest) or at the top of
// the program folder, never the settings, never a path that climbs out.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/shippeddata.h"

namespace {

bool isLowerHex64(std::string_view hash) {
    return hash.size() == 64 && hash.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void checkPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) {
        __builtin_trap();
    }
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) {
        if (lower == "sc.ini" || path == "." || path == "..") __builtin_trap();
        return;
    }
    if (path.compare(0, 5, "data/") != 0 || path == "data/manifest.sha256") __builtin_trap();
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") __builtin_trap();
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto manifest =
        wf::parseShippedManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!manifest) return 0;
    if (manifest->version < 0) __builtin_trap();
    for (const auto& [path, hash] : manifest->files) {
        checkPath(path);
        if (!isLowerHex64(hash)) __builtin_trap();
    }
    for (const auto& [path, hashes] : manifest->earlier) {
        checkPath(path);
        for (const std::string& hash : hashes) {
            if (!isLowerHex64(hash)) __builtin_trap();
        }
    }
    return 0;
}
