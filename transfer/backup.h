// A backup of the learner's data (sc.ini and school/) as one archive with a manifest, and its
// restore. A restore checks the archive whole before it changes anything, and keeps the data it
// replaces beside it: school.before-restore-STAMP and sc.ini.before-restore-STAMP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace wf {

inline constexpr std::string_view kBackupManifestName = "manifest.json";
inline constexpr std::string_view kBeforeRestoreSuffix = ".before-restore-";

struct BackupOptions {
    bool recordings = true;  // the MP3 files under school/
    LocalTime now;           // written into the manifest
    // After each file: how many are in, of how many.
    std::function<void(std::size_t, std::size_t)> progress;
    std::stop_token stop;
};

struct BackupResult {
    bool ok = false;
    bool stopped = false;
    std::string error;  // in Chinese, for the learner
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

// Writes the archive (.zip, else .tar.zst) to a temporary name beside out and renames it into
// place; a failure leaves an older backup of that name and the data as they were.
BackupResult writeBackup(const std::filesystem::path& programFolder,
                         const std::filesystem::path& out, const BackupOptions& options);

struct BackupLimits {
    std::uint64_t maxBytes = std::uint64_t{16} << 30;  // unpacked, all files together
    std::size_t maxEntries = 500000;
};

struct BackupContents {
    bool ok = false;
    std::string error;    // why the archive is refused, in Chinese
    std::string created;  // local time of the backup, as the manifest says
    std::string program;  // the version that wrote it
    bool recordings = false;
    bool hasSettings = false;
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> lists;  // the folders directly under school/
};

// Reads the whole archive: every entry must be sc.ini, the manifest or lie under school/, be a
// file or a folder (no links, devices, absolute paths or ".."), and every file must match the
// manifest's size and digest.
// A stop ends the reading between entries (the archive then counts as refused).
BackupContents inspectBackup(const std::filesystem::path& archive, const BackupLimits& limits = {},
                             std::stop_token stop = {});

// What the learner is asked before a restore: the backup's date, lists and counts.
std::string describeBackup(const BackupContents& contents);

struct RestoreResult {
    bool ok = false;
    std::string error;
    std::filesystem::path keptAside;  // the replaced school/, empty when there was none
    std::size_t files = 0;
};

// Unpacks into a staging folder inside the program folder, checking as inspectBackup does; only
// a complete, checked copy takes the place of school/ and sc.ini, whose old versions are kept
// aside. Anything refused or failed leaves the folder as it was.
RestoreResult restoreBackup(const std::filesystem::path& archive,
                            const std::filesystem::path& programFolder, const LocalTime& now,
                            const BackupLimits& limits = {});

}  // namespace wf
