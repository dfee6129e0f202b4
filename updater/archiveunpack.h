// Unpacks an update archive (RAR 4/5, zip, tar) over the program folder with libarchive.
// The whole archive is read and checked before anything is written: an archive that does not
// read to its end, or holds an entry that could leave the folder (absolute path, "..", a link
// pointing out of it, a device or other special file), is refused as a whole. The learner's
// data (school/, sc.ini, temp/) is never written. Each file goes to a temporary name in its
// folder and is renamed over the old one, so every file is either old or new, never half.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wf {

struct UnpackResult {
    bool ok = false;
    std::string error;                 // why nothing (or not everything) was written
    std::vector<std::string> written;  // entries written, in archive order
    std::vector<std::string> kept;     // entries left out because they name learner data
};

// The entry path as a safe relative path ("a/b"), or empty when it must be refused.
std::string safeEntryPath(std::string_view entryPath);
// True when path (as safeEntryPath gives it) lies in the learner's data.
bool isLearnerData(std::string_view path);

UnpackResult unpackArchive(const std::filesystem::path& archive,
                           const std::filesystem::path& destination);

}  // namespace wf
