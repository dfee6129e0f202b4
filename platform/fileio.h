// Whole-file reads and crash-safe rewrites.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file in the same folder and renames it over path, so a crash
// leaves the old file or the new one, never half of one. Returns false on any failure, in
// which case the old file is untouched. A read-only file is not replaced; a symbolic link is
// written through to the file it names.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The file a chain of symbolic links ends at (path itself when it is no link); nothing for a
// loop.
std::optional<std::filesystem::path> symlinkTarget(const std::filesystem::path& path);

// The file exists and may not be written: its mode forbids it, even to a user who could.
bool isReadOnlyFile(const std::filesystem::path& path);

// folder / name, or the entry of folder whose name differs from name only in ASCII letter case
// when there is no exact one (names of files and folders compare as sc.ini's names do).
std::filesystem::path entryIgnoringCase(const std::filesystem::path& folder, std::string_view name);

// Every regular file under folder and its subfolders whose extension (".mp3") matches in any
// letter case, sorted so that the order is the same on every file system; unreadable folders
// are passed over.
std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& folder,
                                                      std::string_view extension);

// A word's recording is small: a few seconds of MP3. Anything larger is not one.
inline constexpr std::size_t kMaxRecordingBytes = 4u << 20;

// Whether bytes begin like an MP3 recording: an ID3 tag, or an MPEG audio frame header. An error
// page or an endless stream of anything else is not kept as a recording.
bool looksLikeMp3(std::string_view bytes);

// Removes what interrupted work left under folder: the ".part" files of downloads that failed
// and the ".NAME.XXXXXX" files of writes that were stopped before their rename. Returns how many
// went. Call it only where nothing else writes under the folder at the same time.
int removeLeftoverFiles(const std::filesystem::path& folder);

// Keeps an unreadable file beside its path as NAME.unreadable-TIMESTAMP (renamed, not copied)
// and returns the new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> keepUnreadableFile(const std::filesystem::path& path,
                                                        std::string_view timestamp);

}  // namespace wf
