#include "updater/archiveunpack.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "home/programfolder.h"
#include "online/webpageaccess.h"
#include "platform/archiveapi.h"
#include "platform/fileio.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// Where the entries wait before they are moved in, and where replaced files wait until the
// update is complete. Both are the updater's own: an archive may not name them.
constexpr const char* kStagingFolder = ".update-staging";
constexpr const char* kBackupFolder = ".update-backup";
constexpr const char* kJournal = "journal";
// Beyond the unpacked bytes: room for folders and the file system's own needs.
constexpr std::uint64_t kSpareBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t kSpareFiles = 64;
// Links followed while a link target is resolved, as the kernel allows.
constexpr int kMaxLinkHops = 40;

ArchivePtr openArchive(const fs::path& file) {
    if (!libarchive::functions()) return ArchivePtr(nullptr, nullptr);
    ArchivePtr reader(archives().read_new(), archives().read_free);
    if (!reader) return reader;
    archives().read_support_format_rar(reader.get());
    archives().read_support_format_rar5(reader.get());
    archives().read_support_format_zip(reader.get());
    archives().read_support_format_tar(reader.get());
    archives().read_support_filter_all(reader.get());
    if (archives().read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return ArchivePtr(nullptr, archives().read_free);
    }
    return reader;
}

std::string entryPath(archive_entry* entry) {
    const char* utf8 = archives().entry_pathname_utf8(entry);
    if (utf8) return utf8;
    const char* plain = archives().entry_pathname(entry);
    return plain ? plain : "";
}

std::string linkTarget(archive_entry* entry, bool hard) {
    const char* utf8 = hard ? archives().entry_hardlink_utf8(entry) : archives().entry_symlink_utf8(entry);
    if (utf8) return utf8;
    const char* plain = hard ? archives().entry_hardlink(entry) : archives().entry_symlink(entry);
    return plain ? plain : "";
}

// A symbolic link may only point down from its own folder: relative, without "..".
bool isSafeSymlinkTarget(std::string_view target) {
    if (target.empty() || target.front() == '/' || target.front() == '\\') return false;
    for (const std::string& part : splitText(replaceAll(target, "\\", "/"), "/")) {
        if (part == "..") return false;
    }
    return true;
}

enum class Kind { File, Folder, Symlink, Hardlink, Refused };

struct Checked {
    Kind kind = Kind::Refused;
    std::string path;
    std::string target;  // a symbolic link's text, or a hard link's entry path
    std::string error;
};

Checked checkEntry(archive_entry* entry) {
    Checked checked;
    const std::string raw = entryPath(entry);
    checked.path = safeEntryPath(raw);
    if (checked.path.empty()) {
        checked.error = "不安全的路径：" + raw;
        return checked;
    }
    const std::string first = checked.path.substr(0, checked.path.find('/'));
    if (first == kStagingFolder || first == kBackupFolder) {
        checked.error = "不安全的路径：" + raw;
        return checked;
    }
    if (const char* hard = archives().entry_hardlink(entry); hard && *hard) {
        checked.target = safeEntryPath(linkTarget(entry, true));
        if (checked.target.empty()) checked.error = "指向外部的链接：" + raw;
        else checked.kind = Kind::Hardlink;
        return checked;
    }
    switch (archives().entry_filetype(entry)) {
        case AE_IFREG: checked.kind = Kind::File; break;
        case AE_IFDIR: checked.kind = Kind::Folder; break;
        case AE_IFLNK:
            checked.target = linkTarget(entry, false);
            if (isSafeSymlinkTarget(checked.target)) checked.kind = Kind::Symlink;
            else checked.error = "指向外部的链接：" + raw;
            break;
        default: checked.error = "不支持的文件类型：" + raw; break;
    }
    return checked;
}

std::string parentOf(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Every folder above relative, nearest the root first ("a", "a/b" for "a/b/c").
std::vector<std::string> foldersAbove(const std::string& relative) {
    std::vector<std::string> folders;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        folders.push_back(relative.substr(0, slash));
    }
    return folders;
}

enum class OnDisk { Missing, Folder, File, Link, Other };

OnDisk onDisk(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return OnDisk::Missing;
    if (S_ISDIR(info.st_mode)) return OnDisk::Folder;
    if (S_ISREG(info.st_mode)) return OnDisk::File;
    if (S_ISLNK(info.st_mode)) return OnDisk::Link;
    return OnDisk::Other;
}

// One entry as it will be written.
struct Planned {
    Kind kind = Kind::File;
    std::string path;
    std::string target;
    mode_t mode = 0644;
    std::int64_t size = 0;
};

// What the folder will look like, as far as the update decides it: the last entry for each path.
class Plan {
  public:
    Plan(const fs::path& root, const std::vector<Planned>& entries) : m_root(root) {
        for (const Planned& entry : entries) m_latest[entry.path] = &entry;
    }
    const Planned* planned(const std::string& path) const {
        auto it = m_latest.find(path);
        return it == m_latest.end() ? nullptr : it->second;
    }
    // The symbolic link's text when path will be (or stay) a link; nothing otherwise.
    std::optional<std::string> linkAt(const std::string& path) const {
        if (const Planned* entry = planned(path)) {
            if (entry->kind == Kind::Symlink) return entry->target;
            return std::nullopt;
        }
        std::error_code ec;
        if (onDisk(m_root / path) != OnDisk::Link) return std::nullopt;
        fs::path text = fs::read_symlink(m_root / path, ec);
        if (ec) return std::string("/");  // unreadable: treated as leaving the folder
        return text.string();
    }
    bool isFile(const std::string& path) const {
        if (const Planned* entry = planned(path)) return entry->kind == Kind::File;
        return onDisk(m_root / path) == OnDisk::File;
    }

    // Where path leads once every link on its way, the archive's and the folder's, is replaced
    // by its text; read, never followed. Nothing when it leaves the folder or loops; learner is
    // set when any step lies in the learner's data.
    std::optional<std::string> resolve(const std::string& path, bool& learner) const {
        std::deque<std::string> rest;
        for (const std::string& part : splitText(path, "/")) rest.push_back(part);
        std::string at;
        int hops = 0;
        while (!rest.empty()) {
            const std::string part = rest.front();
            rest.pop_front();
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                if (at.empty()) return std::nullopt;
                at = parentOf(at);
                continue;
            }
            const std::string next = joined(at, part);
            if (isLearnerData(next)) learner = true;
            if (std::optional<std::string> text = linkAt(next)) {
                const std::string unified = replaceAll(*text, "\\", "/");
                if (++hops > kMaxLinkHops || unified.empty() || unified.front() == '/') {
                    return std::nullopt;
                }
                std::vector<std::string> parts = splitText(unified, "/");
                rest.insert(rest.begin(), parts.begin(), parts.end());
                continue;
            }
            at = next;
        }
        return at;
    }

  private:
    fs::path m_root;
    std::map<std::string, const Planned*> m_latest;
};

// Checks the plan against itself and the folder before anything is written: what each entry
// replaces is of its own kind, each entry's folders are folders, and links stay inside the
// program's own files.
std::string checkPlan(const std::vector<Planned>& entries, const fs::path& root) {
    const Plan plan(root, entries);
    std::map<std::string, Kind> kinds;
    for (const Planned& entry : entries) {
        const auto [it, added] = kinds.emplace(entry.path, entry.kind);
        const bool folder = entry.kind == Kind::Folder;
        if (!added && (it->second == Kind::Folder) != folder) {
            return "更新包中有冲突的条目：" + entry.path;
        }
        for (const std::string& above : foldersAbove(entry.path)) {
            if (const Planned* planned = plan.planned(above)) {
                if (planned->kind != Kind::Folder) return "更新包中有冲突的条目：" + entry.path;
                continue;
            }
            const OnDisk there = onDisk(root / above);
            if (there != OnDisk::Missing && there != OnDisk::Folder) {
                return "程序文件夹中已有同名文件或链接：" + above;
            }
        }
        const OnDisk there = onDisk(root / entry.path);
        if (folder ? (there != OnDisk::Missing && there != OnDisk::Folder)
                   : (there == OnDisk::Folder || there == OnDisk::Other)) {
            return "程序文件夹中已有不同类型的同名项：" + entry.path;
        }
        if (entry.kind == Kind::Symlink) {
            bool learner = false;
            const auto target = plan.resolve(joined(parentOf(entry.path), entry.target), learner);
            if (!target || learner) return "指向外部的链接：" + entry.path;
        }
        if (entry.kind == Kind::Hardlink) {
            // A hard link names its target directly: no link on the way, a file of the update
            // or of the program, never the learner's.
            bool learner = false;
            const auto target = plan.resolve(entry.target, learner);
            if (!target || learner || *target != entry.target || !plan.isFile(entry.target)) {
                return "链接的目标无效：" + entry.path;
            }
        }
    }
    return {};
}

// Reads every entry's header and checks it; visit sees the entries that pass and returns an
// error text to stop. Returns the first error, empty when the archive was read to its end.
template <typename Visit>
std::string walkArchive(const fs::path& archiveFile, Visit visit) {
    ArchivePtr reader = openArchive(archiveFile);
    if (!reader) return "更新包无法打开";
    archive_entry* entry = nullptr;
    for (;;) {
        int rc = archives().read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF) return {};
        if (rc < ARCHIVE_WARN) return "更新包已损坏";
        Checked checked = checkEntry(entry);
        if (checked.kind == Kind::Refused) return checked.error;
        if (std::string error = visit(reader.get(), entry, checked); !error.empty()) return error;
    }
}

// Creates the folders of relative below root; none of them may be a symbolic link, so that no
// write follows a link out of the folder.
bool makeFolders(const fs::path& root, const std::string& relative) {
    if (relative.empty()) return true;
    std::vector<std::string> all = foldersAbove(relative);
    all.push_back(relative);
    for (const std::string& folder : all) {
        const OnDisk there = onDisk(root / folder);
        if (there == OnDisk::Folder) continue;
        if (there != OnDisk::Missing || ::mkdir((root / folder).c_str(), 0755) != 0) return false;
    }
    return true;
}

mode_t fileMode(archive_entry* entry) {
    mode_t mode = (archives().entry_perm(entry) & 0777) | 0600;
    if (!(archives().entry_perm(entry) & 0111)) mode &= 0666;
    return mode;
}

bool writeFile(archive* reader, const fs::path& target, mode_t mode, std::int64_t size) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    bool ok = true;
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    la_int64_t written = 0;
    for (;;) {
        int rc = archives().read_data_block(reader, &block, &length, &offset);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {
            ok = false;
            break;
        }
        // Sparse entries leave gaps between blocks.
        if (offset > written && ::ftruncate(fd, offset) != 0) ok = false;
        const char* bytes = static_cast<const char*>(block);
        size_t done = 0;
        while (ok && done < length) {
            ssize_t put =
                ::pwrite(fd, bytes + done, length - done, offset + static_cast<la_int64_t>(done));
            if (put <= 0) ok = false;
            else done += static_cast<size_t>(put);
        }
        if (!ok) break;
        written = offset + static_cast<la_int64_t>(length);
    }
    if (ok && written < size && ::ftruncate(fd, size) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) ::chmod(target.c_str(), mode);
    return ok;
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool undoInterruptedUpdate(const fs::path& programFolder) {
    const fs::path backups = programFolder / kBackupFolder;
    bool recovered = false;
    if (std::optional<std::string> journal = readFileBytes(backups / kJournal)) {
        const std::vector<std::string> lines = splitText(*journal, "\n");
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->size() < 3 || (*it)[1] != ' ') continue;
            const std::string path = it->substr(2);
            // Only names an update could have written.
            if (safeEntryPath(path) != path || isLearnerData(path)) continue;
            const fs::path target = programFolder / path;
            switch ((*it)[0]) {
                case 'R':
                    if (onDisk(backups / path) != OnDisk::Missing) {
                        ::rename((backups / path).c_str(), target.c_str());
                    }
                    break;
                case 'N':
                    if (onDisk(target) != OnDisk::Folder) ::unlink(target.c_str());
                    break;
                case 'D': ::rmdir(target.c_str()); break;
                default: break;
            }
        }
        recovered = true;
    }
    removeQuietly(programFolder / kStagingFolder);
    removeQuietly(backups);
    return recovered;
}

// A lock on the program folder itself, held while an update works on it, so that a second
// updater neither unpacks at the same time nor takes the first one's swap for an interrupted
// one. Not held when another updater has it.
class UpdateLock {
  public:
    explicit UpdateLock(const fs::path& programFolder)
        : m_fd(::open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~UpdateLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return m_held; }

  private:
    int m_fd;
    bool m_held = false;
};

// Moves the staged entries into the folder. A journal written first names what each step
// changes: a replaced file is linked into the backup folder before the new one is renamed over
// it, so that on a failure here, or after a kill at any point, undoInterruptedUpdate puts
// the folder back as it was. Removing the journal is the moment the update is complete.
class Swap {
  public:
    explicit Swap(const fs::path& root) : m_root(root), m_backups(root / kBackupFolder) {}

    bool apply(const std::vector<const Planned*>& order,
               const std::function<void(std::size_t, std::size_t)>& moved) {
        if (!writeJournal(order)) {
            undoInterruptedUpdate(m_root);
            return false;
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (!applyOne(*order[i])) {
                undoInterruptedUpdate(m_root);
                return false;
            }
            if (moved) moved(i + 1, order.size());
        }
        if (::unlink((m_backups / kJournal).c_str()) != 0) {
            undoInterruptedUpdate(m_root);
            return false;
        }
        syncFolder(m_backups);
        return true;
    }

  private:
    bool writeJournal(const std::vector<const Planned*>& order) {
        std::string journal;
        std::map<std::string, bool> made;
        for (const Planned* entry : order) {
            std::vector<std::string> folders = foldersAbove(entry->path);
            if (entry->kind == Kind::Folder) folders.push_back(entry->path);
            for (const std::string& folder : folders) {
                if (made[folder] || onDisk(m_root / folder) == OnDisk::Folder) continue;
                made[folder] = true;
                journal += "D " + folder + "\n";
            }
            if (entry->kind == Kind::Folder) continue;
            const bool replaced = onDisk(m_root / entry->path) != OnDisk::Missing;
            journal += (replaced ? "R " : "N ") + entry->path + "\n";
        }
        return ::mkdir(m_backups.c_str(), 0700) == 0 &&
               writeFileAtomically(m_backups / kJournal, journal) && syncFolder(m_backups) &&
               syncFolder(m_root);
    }

    bool applyOne(const Planned& entry) {
        const std::string folder = entry.kind == Kind::Folder ? entry.path : parentOf(entry.path);
        if (!makeFolders(m_root, folder)) return false;
        if (entry.kind == Kind::Folder) return true;
        const fs::path target = m_root / entry.path;
        if (onDisk(target) != OnDisk::Missing) {
            const fs::path backup = m_backups / entry.path;
            if (!makeFolders(m_backups, parentOf(entry.path)) ||
                ::link(target.c_str(), backup.c_str()) != 0) {
                return false;
            }
        }
        return ::rename((m_root / kStagingFolder / entry.path).c_str(), target.c_str()) == 0;
    }

    static bool syncFolder(const fs::path& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }

    fs::path m_root;
    fs::path m_backups;
};

struct Checking {
    std::string error;
    std::vector<Planned> entries;  // what will be written, in archive order
};

// The first pass: every entry is read to its end, counted and checked, and the whole checked
// against the folder and its room; nothing is written. Learner-data entries go to kept.
Checking checkArchive(const fs::path& archiveFile, const fs::path& destination,
                      const UnpackOptions& options, std::vector<std::string>& kept) {
    Checking checking;
    std::size_t count = 0;
    std::uint64_t total = 0;
    checking.error = walkArchive(
        archiveFile,
        [&](archive* reader, archive_entry* entry, const Checked& checked) -> std::string {
            if (++count > options.maxEntries) return "更新包的条目太多";
            if (options.stop.stop_requested()) return "stopped";
            const std::int64_t declared = std::max<la_int64_t>(0, archives().entry_size(entry));
            std::uint64_t read = 0;
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int rc;
            while ((rc = archives().read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK ||
                   rc == ARCHIVE_WARN) {
                read = std::max<std::uint64_t>(read, static_cast<std::uint64_t>(offset) + size);
                if (total + read > options.maxBytes) return "更新包太大";
            }
            if (rc != ARCHIVE_EOF) return "更新包已损坏";
            // A sparse entry takes its declared size on disk, whatever few bytes it carries.
            total += std::max<std::uint64_t>(read, static_cast<std::uint64_t>(declared));
            if (total > options.maxBytes) return "更新包太大";
            if (isLearnerData(checked.path)) {
                kept.push_back(checked.path);
                return {};
            }
            checking.entries.push_back(
                {checked.kind, checked.path, checked.target, fileMode(entry), declared});
            return {};
        });
    if (checking.error.empty() && count == 0) checking.error = "更新包是空的";
    if (checking.error.empty()) checking.error = checkPlan(checking.entries, destination);
    if (checking.error.empty()) {
        const FolderRoom room = options.room(destination);
        if (room.bytes < total + kSpareBytes ||
            room.files < checking.entries.size() + kSpareFiles) {
            checking.error = "磁盘空间不足";
        }
    }
    return checking;
}

// The second pass: the checked entries into the staging folder, nothing into the folder itself.
std::string stageArchive(const fs::path& archiveFile, const fs::path& destination,
                         const std::vector<Planned>& entries, std::stop_token stop) {
    const fs::path staging = destination / kStagingFolder;
    if (::mkdir(staging.c_str(), 0700) != 0) return "无法创建文件夹：" + staging.string();
    std::size_t next = 0;
    return walkArchive(
        archiveFile, [&](archive* reader, archive_entry*, const Checked& checked) -> std::string {
            if (stop.stop_requested()) return "stopped";
            if (isLearnerData(checked.path)) return {};
            if (next >= entries.size() || entries[next].path != checked.path) return "更新包已改变";
            const Planned& entry = entries[next++];
            const fs::path target = staging / entry.path;
            if (entry.kind == Kind::Folder) {
                return makeFolders(staging, entry.path) ? "" : "无法创建文件夹：" + entry.path;
            }
            if (!makeFolders(staging, parentOf(entry.path))) return "无法创建文件夹：" + entry.path;
            // A later entry of the same name wins.
            ::unlink(target.c_str());
            bool ok = false;
            if (entry.kind == Kind::File) {
                ok = writeFile(reader, target, entry.mode, entry.size);
            } else if (entry.kind == Kind::Symlink) {
                ok = ::symlink(entry.target.c_str(), target.c_str()) == 0;
            } else {
                const fs::path stagedSource = staging / entry.target;
                const fs::path source = onDisk(stagedSource) == OnDisk::File
                                            ? stagedSource
                                            : destination / entry.target;
                ok = onDisk(source) == OnDisk::File && ::link(source.c_str(), target.c_str()) == 0;
            }
            return ok ? "" : "无法写入：" + entry.path;
        });
}

// Everything staged on the disk before the first rename: one flush of the file system rather
// than one per file, which for thousands of files takes minutes.
bool flushStaging(const fs::path& staging) {
    const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

// Each path once, where it first appears, as its last entry has it.
std::vector<const Planned*> swapOrder(const std::vector<Planned>& entries,
                                      const fs::path& destination) {
    const Plan plan(destination, entries);
    std::vector<const Planned*> order;
    std::map<std::string, bool> seen;
    for (const Planned& entry : entries) {
        if (!seen[entry.path]) order.push_back(plan.planned(entry.path));
        seen[entry.path] = true;
    }
    return order;
}

}  // namespace

FolderRoom roomIn(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
            static_cast<std::uint64_t>(info.f_favail)};
}

std::string safeEntryPath(std::string_view entryPath) {
    const std::string unified = replaceAll(entryPath, "\\", "/");
    if (unified.empty() || unified.front() == '/') return {};
    std::string path;
    for (const std::string& part : splitText(unified, "/")) {
        if (part.empty() || part == ".") continue;
        // ".." would climb out; "C:" would name a drive on the system the archive came from.
        if (part == ".." || part.find(':') != std::string::npos) return {};
        // Control characters name no program file (and would break the journal's lines).
        for (char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
        }
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

bool isLearnerData(std::string_view path) {
    const std::string first = toLowerAscii(path.substr(0, path.find('/')));
    const bool inFolder = path.find('/') != std::string_view::npos;
    return first == kSchoolFolderName || first == kTempFolderName ||
           (!inFolder && first == kSettingsFileName);
}

bool recoverInterruptedUpdate(const fs::path& programFolder) {
    const UpdateLock lock(programFolder);
    return lock.held() && undoInterruptedUpdate(programFolder);
}

UnpackResult unpackArchive(const fs::path& archiveFile, const fs::path& destination,
                           const UnpackOptions& options) {
    UnpackResult result;
    const fs::path staging = destination / kStagingFolder;
    auto stopped = [&] {
        removeQuietly(staging);
        result.stopped = true;
        result.error = "stopped";
        return result;
    };

    const UpdateLock lock(destination);
    if (!lock.held()) {
        result.error = "另一个更新正在进行";
        return result;
    }
    // An update killed while it moved its files in is undone first; what it left goes too.
    undoInterruptedUpdate(destination);
    Checking checking = checkArchive(archiveFile, destination, options, result.kept);
    if (options.stop.stop_requested()) return stopped();
    if (!checking.error.empty()) {
        result.error = checking.error;
        return result;
    }
    result.accepted = true;

    result.error = stageArchive(archiveFile, destination, checking.entries, options.stop);
    if (result.error.empty() && !flushStaging(staging)) result.error = "无法写入：" + staging.string();
    if (options.stop.stop_requested()) return stopped();
    if (!result.error.empty()) {
        removeQuietly(staging);
        return result;
    }

    // The last chance to call it off: a stop requested before replacing() returns counts, a
    // later one does not (the caller stops asking once it has been told).
    if (options.replacing) options.replacing();
    if (options.stop.stop_requested()) return stopped();
    const std::vector<const Planned*> order = swapOrder(checking.entries, destination);
    Swap swap(destination);
    const bool swapped = swap.apply(order, options.moved);
    removeQuietly(staging);
    removeQuietly(destination / kBackupFolder);
    if (!swapped) {
        result.error = "无法写入程序文件夹，已恢复原来的文件";
        return result;
    }
    for (const Planned* entry : order) result.written.push_back(entry->path);
    result.ok = true;
    return result;
}

}  // namespace wf
