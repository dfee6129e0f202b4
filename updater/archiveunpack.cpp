#include "updater/archiveunpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <system_error>

#include "home/programfolder.h"
#include "online/webpageaccess.h"

namespace wf {
namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

ArchivePtr openArchive(const std::filesystem::path& file) {
    ArchivePtr reader(archive_read_new(), archive_read_free);
    if (!reader) return reader;
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return ArchivePtr(nullptr, archive_read_free);
    }
    return reader;
}

std::string entryPath(archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (utf8) return utf8;
    const char* plain = archive_entry_pathname(entry);
    return plain ? plain : "";
}

std::string linkTarget(archive_entry* entry, bool hard) {
    const char* utf8 = hard ? archive_entry_hardlink_utf8(entry) : archive_entry_symlink_utf8(entry);
    if (utf8) return utf8;
    const char* plain = hard ? archive_entry_hardlink(entry) : archive_entry_symlink(entry);
    return plain ? plain : "";
}

// A symbolic link may only point down from its own folder: relative, without "..", so that
// following it, or any chain of such links, stays inside the folder.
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
    std::string target;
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
    if (const char* hard = archive_entry_hardlink(entry); hard && *hard) {
        checked.target = safeEntryPath(linkTarget(entry, true));
        if (checked.target.empty()) checked.error = "指向外部的链接：" + raw;
        else checked.kind = Kind::Hardlink;
        return checked;
    }
    switch (archive_entry_filetype(entry)) {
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

// Creates the folders of relative below root; none of them may be a symbolic link, so that no
// write follows a link out of the folder.
bool makeFolders(const std::filesystem::path& root, const std::string& relative,
                 std::string& error) {
    std::filesystem::path at = root;
    for (const std::string& part : splitText(relative, "/")) {
        at /= part;
        struct stat info {};
        if (::lstat(at.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            error = "无法创建文件夹（已有同名文件或链接）：" + relative;
            return false;
        }
        if (::mkdir(at.c_str(), 0755) != 0) {
            error = "无法创建文件夹：" + relative;
            return false;
        }
    }
    return true;
}

std::string parentOf(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// A fresh temporary name beside target.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + ".update-" + std::to_string(::getpid()));
}

bool writeFile(archive* reader, archive_entry* entry, const std::filesystem::path& target,
               std::string& error) {
    const std::filesystem::path temporary = temporaryBeside(target);
    ::unlink(temporary.c_str());
    mode_t mode = (archive_entry_perm(entry) & 0777) | 0600;
    if (!(archive_entry_perm(entry) & 0111)) mode &= 0666;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = "无法写入：" + target.string();
        return false;
    }
    bool ok = true;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t written = 0;
    for (;;) {
        int rc = archive_read_data_block(reader, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {
            ok = false;
            break;
        }
        // Sparse entries leave gaps between blocks.
        if (offset > written && ::ftruncate(fd, offset) != 0) ok = false;
        const char* bytes = static_cast<const char*>(block);
        size_t done = 0;
        while (ok && done < size) {
            ssize_t put = ::pwrite(fd, bytes + done, size - done, offset + static_cast<la_int64_t>(done));
            if (put <= 0) ok = false;
            else done += static_cast<size_t>(put);
        }
        if (!ok) break;
        written = offset + static_cast<la_int64_t>(size);
    }
    if (ok && written < archive_entry_size(entry) && ::ftruncate(fd, archive_entry_size(entry)) != 0) ok = false;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) ::chmod(temporary.c_str(), mode);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "无法写入：" + target.string();
    }
    return ok;
}

bool replaceWithLink(const std::filesystem::path& target, const std::string& linkText,
                     const std::filesystem::path* hardSource, std::string& error) {
    const std::filesystem::path temporary = temporaryBeside(target);
    ::unlink(temporary.c_str());
    const int made = hardSource ? ::link(hardSource->c_str(), temporary.c_str())
                                : ::symlink(linkText.c_str(), temporary.c_str());
    if (made != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        error = "无法写入：" + target.string();
        return false;
    }
    return true;
}

}  // namespace

std::string safeEntryPath(std::string_view entryPath) {
    const std::string unified = replaceAll(entryPath, "\\", "/");
    if (unified.empty() || unified.front() == '/') return {};
    std::string path;
    for (const std::string& part : splitText(unified, "/")) {
        if (part.empty() || part == ".") continue;
        // ".." would climb out; "C:" would name a drive on the system the archive came from.
        if (part == ".." || part.find(':') != std::string::npos ||
            part.find('\0') != std::string::npos) {
            return {};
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

namespace {

// Reads every entry's header and checks it; visit sees the entries that pass and returns an
// error text to stop. Returns the first error, empty when the archive was read to its end.
std::string walkArchive(const std::filesystem::path& archiveFile,
                        const std::function<std::string(archive*, archive_entry*,
                                                        const Checked&)>& visit) {
    ArchivePtr reader = openArchive(archiveFile);
    if (!reader) return "更新包无法打开";
    archive_entry* entry = nullptr;
    for (;;) {
        int rc = archive_read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF) return {};
        if (rc < ARCHIVE_WARN) return "更新包已损坏";
        Checked checked = checkEntry(entry);
        if (checked.kind == Kind::Refused) return checked.error;
        if (std::string error = visit(reader.get(), entry, checked); !error.empty()) return error;
    }
}

}  // namespace

UnpackResult unpackArchive(const std::filesystem::path& archiveFile,
                           const std::filesystem::path& destination) {
    UnpackResult result;
    // First pass: every entry is read to its end and checked; nothing is written.
    int entries = 0;
    result.error = walkArchive(archiveFile, [&](archive* reader, archive_entry*, const Checked&) {
        ++entries;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int rc;
        while ((rc = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK ||
               rc == ARCHIVE_WARN) {
        }
        return rc == ARCHIVE_EOF ? std::string() : std::string("更新包已损坏");
    });
    if (result.error.empty() && entries == 0) result.error = "更新包是空的";
    if (!result.error.empty()) return result;

    // Second pass: write.
    result.error = walkArchive(archiveFile, [&](archive* reader, archive_entry* entry,
                                                const Checked& checked) {
        if (isLearnerData(checked.path) ||
            (checked.kind == Kind::Hardlink && isLearnerData(checked.target))) {
            result.kept.push_back(checked.path);
            return std::string();
        }
        const std::filesystem::path target = destination / checked.path;
        std::string error;
        bool ok = false;
        if (checked.kind == Kind::Folder) {
            ok = makeFolders(destination, checked.path, error);
        } else if (makeFolders(destination, parentOf(checked.path), error)) {
            if (checked.kind == Kind::File) {
                ok = writeFile(reader, entry, target, error);
            } else if (checked.kind == Kind::Symlink) {
                ok = replaceWithLink(target, checked.target, nullptr, error);
            } else {
                const std::filesystem::path source = destination / checked.target;
                struct stat info {};
                if (::lstat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                    ok = replaceWithLink(target, {}, &source, error);
                } else {
                    error = "链接的目标不存在：" + checked.path;
                }
            }
        }
        if (ok) result.written.push_back(checked.path);
        return ok ? std::string() : error;
    });
    result.ok = result.error.empty();
    return result;
}

}  // namespace wf
