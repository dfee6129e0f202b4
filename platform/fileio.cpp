/*
 * File helpers built on POSIX calls. They cover whole-file reads, link resolution and a write that
 * replaces a file through a temporary in the same folder and a rename. There are also case-blind
 * lookups, recursive listings, an MP3 header check, and removal of the temporaries and .part files
 * that an interrupted write leaves. removeLeftoverFiles recognises exactly the temporary names
 * writeFileAtomically creates, so the two patterns must change together.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/profile.h"

namespace wf {

std::optional<std::string> readFileBytes(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat st {};
    // The size only reserves room; the loop reads to end of file regardless, so a file whose size
    // is reported as 0 is still read whole.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    } else if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried; any other error discards what was read.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<std::filesystem::path> symlinkTarget(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    std::error_code ec;
    // As many links as the kernel follows before it gives up with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        // A path that is missing or cannot be examined does not count as a link and is returned as
        // it stands.
        if (!std::filesystem::is_symlink(target, ec)) return target;
        std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) return std::nullopt;
        // A relative target is taken relative to the folder holding the link, not the current
        // directory.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    // More hops than that are treated as a loop.
    return std::nullopt;
}

bool isReadOnlyFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // The owner may write past the mode bits (root does): a file nobody may write is
    // read-only by the user's choice all the same.
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool writeFileAtomically(const std::filesystem::path& requested, std::string_view bytes) {
    // A link is written through, so that it stays a link to the file the user put elsewhere.
    auto resolved = symlinkTarget(requested);
    if (!resolved || isReadOnlyFile(*resolved)) return false;
    const std::filesystem::path& path = *resolved;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string name = path.filename().string();
    // /d/notes.txt gets the template /d/.notes.txt.XXXXXX; staying in the same folder keeps the
    // final rename on one file system, so the file is replaced in one step.
    name.insert(0, 1, '.');
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    // mkstemp fills in the Xs and creates the file with mode 0600, which is why permissions are
    // set afterwards.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = true;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (ok && left > 0) {
        // write may take only part of the data; the loop advances past what was written.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Keep the permissions of the file being replaced; new files follow the umask.
    struct stat old {};
    if (ok && ::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else if (ok) {
        // The umask can only be read by setting it, so it is set to 0 and restored at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // Flushed before the rename, so the name never points at contents not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    // close always runs, and its failure counts too.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(pattern.c_str(), path.c_str()) != 0) ok = false;
    // On any failure the temporary is removed and the original file is left as it was.
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

std::filesystem::path entryIgnoringCase(const std::filesystem::path& folder,
                                        std::string_view name) {
    std::filesystem::path exact = folder / std::string(name);
    std::error_code ec;
    // When existence cannot be checked, the exact path is returned without scanning the folder.
    if (std::filesystem::exists(exact, ec) || ec) return exact;
    std::optional<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& candidate = entry.path();
        // Several spellings of one name: the first by byte order, so every call picks the same.
        if (equalsIgnoringCase(candidate.filename().string(), name) &&
            (!found || candidate < *found)) {
            found = candidate;
        }
    }
    // With no case-blind match, the exact spelling asked for is returned, for a caller that
    // creates the entry.
    return found ? *found : exact;
}

std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& folder,
                                                      std::string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Unreadable folders are skipped; any other iteration error ends the listing with what was
    // found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // extension() keeps the leading dot, so it is compared with the dot included.
        if (equalsIgnoringCase(it->path().extension().string(), extension) &&
            it->is_regular_file(ec)) {
            files.push_back(it->path());
        }
    }
    // Sorted so the result does not depend on the order in which the directory lists its entries.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// The name writeFileAtomically gives its temporary file: "." NAME "." and six characters.
bool isAtomicWriteTemporary(const std::string& name) {
    // ".a.txt.Ab3xYz" passes: a leading dot, a dot seven from the end and six letters or digits.
    // Nine characters is the shortest such name, for a one-character file name.
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    return std::all_of(name.end() - 6, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

bool looksLikeMp3(std::string_view bytes) {
    // An ID3 tag at the start is enough; otherwise the first bytes must form an MPEG frame header.
    if (bytes.substr(0, 3) == "ID3") return true;
    if (bytes.size() < 4) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    const auto b2 = static_cast<unsigned char>(bytes[2]);
    // Frame sync, a known MPEG version and layer, a bit rate index that is not "bad".
    return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x18) != 0x08 && (b1 & 0x06) != 0 &&
           (b2 & 0xF0) != 0xF0;
}

int removeLeftoverFiles(const std::filesystem::path& folder) {
    // Paths are collected first and removed after the walk, so no entries vanish under the
    // iterator.
    std::vector<std::filesystem::path> leftovers;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Links are left alone, even ones that point at a matching file.
        if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
            (name.ends_with(".part") || isAtomicWriteTemporary(name))) {
            leftovers.push_back(it->path());
        }
    }
    int removed = 0;
    // Counts only the files actually removed; failures are passed over.
    for (const auto& path : leftovers) removed += std::filesystem::remove(path, ec) ? 1 : 0;
    return removed;
}

std::optional<std::filesystem::path> keepUnreadableFile(const std::filesystem::path& path,
                                                        std::string_view timestamp) {
    // notes.txt with stamp T becomes notes.txt.unreadable-T, then notes.txt.unreadable-T-2, -3 and
    // so on while those names are taken.
    const std::string base = path.filename().string() + ".unreadable-" + std::string(timestamp);
    std::filesystem::path target = path.parent_path() / base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec); ++n) {
        target = path.parent_path() / (base + "-" + std::to_string(n));
    }
    // The file is moved, not copied, so nothing unreadable is left at path; nothing is returned
    // when the move fails.
    std::filesystem::rename(path, target, ec);
    if (ec) return std::nullopt;
    return target;
}

}  // namespace wf
