// Unpacks an update archive (RAR 4/5, zip, tar) over the program folder with libarchive.
// The whole archive is read and checked before anything is written: an archive that does not
// read to its end, holds an entry that could leave the folder (absolute path, "..", a link
// pointing out of it or into the learner's data, a device or other special file), outgrows the
// limits or the free space, or would put an entry where the folder has something of another
// kind (a file over a folder, a link named like a folder), is refused as a whole. The learner's
// data (school/, sc.ini, temp/) is never written.
// The entries are unpacked into a staging folder inside the program folder first; only then are
// they are moved into place, each replaced file kept until the end, so that a failure while
// moving, or a kill, puts every replaced file back: the folder ends up all old or all new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace wf {

struct UnpackResult {
    bool ok = false;
    bool stopped = false;              // called off before anything was replaced
    bool accepted = false;             // passed every check; a failure after it was the disk's
    std::string error;                 // why nothing was written
    std::vector<std::string> written;  // entries written, in archive order
    std::vector<std::string> kept;     // entries left out because they name learner data
};

// Room left on a folder's file system.
struct FolderRoom {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};
FolderRoom roomIn(const std::filesystem::path& folder);

struct UnpackOptions {
    std::uint64_t maxBytes = std::uint64_t{512} << 20;  // unpacked, all entries together
    std::size_t maxEntries = 20000;
    // Honoured until the first file of the folder is replaced.
    std::stop_token stop;
    // Called once before the first file of the folder is replaced; a stop requested before it
    // returns still calls the update off, a later one is not looked at.
    std::function<void()> replacing;
    // After each entry moved into the folder: how many are in, of how many.
    std::function<void(std::size_t, std::size_t)> moved;
    std::function<FolderRoom(const std::filesystem::path&)> room = roomIn;
};

// The entry path as a safe relative path ("a/b"), or empty when it must be refused.
std::string safeEntryPath(std::string_view entryPath);
// True when path (as safeEntryPath gives it) lies in the learner's data.
bool isLearnerData(std::string_view path);

// Puts back what an update that was killed while moving its files in had replaced, removes
// what it had added, and removes its staging and backup folders. Returns true when there was
// such an update to undo. Run before anything reads the program folder's programs; an update
// still at work in another updater is left alone.
bool recoverInterruptedUpdate(const std::filesystem::path& programFolder);

UnpackResult unpackArchive(const std::filesystem::path& archive,
                           const std::filesystem::path& destination,
                           const UnpackOptions& options = {});

}  // namespace wf
