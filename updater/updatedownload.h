// The updater's downloads: the forum page and the signature into memory, the archive streamed
// into a file. Each has a size and a time limit and can be called off; a transfer that starts
// secure is never redirected to a clear-text address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace wf {

struct DownloadLimits {
    std::uint64_t maxBytes = std::uint64_t{512} << 20;
    long totalSeconds = 30 * 60;
    long stallSeconds = 60;  // no byte for this long ends the transfer
    long connectSeconds = 30;
};

struct DownloadResult {
    bool ok = false;
    bool stopped = false;
    std::string detail;  // what went wrong, for the log
};

// True for an https address, or an http address on this machine (a local mirror, the tests):
// an update replaces programs, so neither the page that names it nor the archive travels in
// clear text over a network.
bool isAcceptedUpdateAddress(std::string_view address);

// A body of at most limits.maxBytes in memory; nothing on any failure or a non-2xx status.
std::optional<std::string> fetchUpdateText(const std::string& address, const DownloadLimits& limits,
                                           std::stop_token stop = {});

// Streams the body into file (created anew). progress gets the bytes so far and the announced
// total (0 when unknown). On any failure the file is removed.
DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file,
                              const DownloadLimits& limits, std::stop_token stop = {},
                              std::function<void(std::uint64_t, std::uint64_t)> progress = {});

}  // namespace wf
