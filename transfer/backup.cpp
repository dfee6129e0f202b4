/*
 * Backs up the learner's sc.ini and school/ folder into one archive with a JSON manifest of each
 * file's size and SHA-256, and restores such an archive. writeBackup collects the paths, streams
 * each file into an ArchiveWriter, then adds the manifest last and commits. walkBackup is the one
 * reader. inspectBackup runs it with no visitors to check an archive, and restoreBackup runs it
 * with visitors that write each accepted entry into a fresh staging folder. restoreBackup then
 * swaps the staged data in with renames, undoing them if one fails.
 */
#include "transfer/backup.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "home/programfolder.h"
#include "platform/archiveapi.h"
#include "platform/codec.h"
#include "platform/digest.h"
#include "platform/fileio.h"
#include "transfer/archivewriter.h"
#include "updater/archiveunpack.h"

namespace wf {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kFormatName = "wordfern-backup";
constexpr int kFormatVersion = 1;
// 1 GiB: no single file in a backup may unpack larger, whatever the overall limit.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;
constexpr const char* kStagingPrefix = ".restore-staging-";

// Zero-padded fields, four digits for the year and two for the rest, so the text sorts as the time
// does.
std::string timeText(const LocalTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buffer;
}

// Case is ignored, so "word.MP3" counts as a recording; recordings are stored uncompressed and can
// be left out of a backup.
bool isRecording(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mp3";
}

// The files of the learner's data, as archive paths in a stable order: sc.ini, then school/'s
// files and folders. Links are not followed: they are no part of the data the program writes.
struct Collected {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// symlink_status is used throughout, so a link named sc.ini or school is skipped, and a link
// inside school/ is neither file nor folder and is left out. A missing school/ is no error; then
// only sc.ini, if present, is collected. Folders and files are sorted separately, so the same data
// always gives the same archive order.
bool collect(const fs::path& root, bool recordings, Collected& out, std::string& error) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(settingsFile(root), ec)))
        out.files.push_back(std::string(kSettingsFileName));
    const fs::path school = schoolFolder(root);
    if (!fs::is_directory(fs::symlink_status(school, ec))) return true;
    // school itself is listed even when empty, so a restore recreates it.
    out.folders.push_back(std::string(kSchoolFolderName));
    fs::recursive_directory_iterator it(school, ec), end;
    if (ec) {
        error = "无法读取 " + school.string() + "：" + ec.message();
        return false;
    }
    std::vector<std::string> folders, files;
    // increment(ec) rather than ++, so an unreadable subfolder yields an error message instead of
    // an exception.
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "无法读取 " + school.string() + "：" + ec.message();
            return false;
        }
        const fs::file_status status = it->symlink_status(ec);
        // generic_string gives '/' separators, the form the archive entries and the manifest use.
        const std::string relative = std::string(kSchoolFolderName) + "/" +
                                     fs::relative(it->path(), school, ec).generic_string();
        if (fs::is_directory(status))
            folders.push_back(relative);
        else if (fs::is_regular_file(status) && (recordings || !isRecording(it->path())))
            files.push_back(relative);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    out.folders.insert(out.folders.end(), folders.begin(), folders.end());
    out.files.insert(out.files.end(), files.begin(), files.end());
    return true;
}

using ReaderPtr = std::unique_ptr<archive, int (*)(archive*)>;

// Zip and tar with any filter are accepted, so both formats writeBackup makes are read without
// going by the file name. A null reader means libarchive is not loaded, allocation failed or the
// file would not open.
ReaderPtr openReader(const fs::path& file) {
    if (!libarchive::functions()) return ReaderPtr(nullptr, nullptr);
    ReaderPtr reader(archives().read_new(), archives().read_free);
    if (!reader) return reader;
    archives().read_support_format_zip(reader.get());
    archives().read_support_format_tar(reader.get());
    archives().read_support_filter_all(reader.get());
    if (archives().read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
        return ReaderPtr(nullptr, archives().read_free);
    return reader;
}

// Prefers the UTF-8 name, falls back to the raw one, and gives an empty string when the entry has
// neither.
std::string rawPath(archive_entry* entry) {
    if (const char* utf8 = archives().entry_pathname_utf8(entry)) return utf8;
    const char* plain = archives().entry_pathname(entry);
    return plain ? plain : "";
}

// Where an entry may go: the manifest and sc.ini at the top, everything else under school/.
bool allowedPlace(const std::string& path, bool folder) {
    // The manifest and sc.ini may only be files; a folder of either name is refused.
    if (path == kBackupManifestName || path == kSettingsFileName) return !folder;
    if (path == kSchoolFolderName) return folder;
    // Any path starting with "school/" passes; a bare "school" passes only as a folder.
    return path.rfind(std::string(kSchoolFolderName) + "/", 0) == 0;
}

struct Visitors {
    std::function<bool(const std::string&)> folder;
    std::function<bool(const std::string&, const std::string&)> file;
};

// Reads the whole archive and checks every entry; visitors see those that pass (the manifest
// excluded). The result is ok only when the archive was read to its end and matched its manifest.
BackupContents walkBackup(const fs::path& file, const BackupLimits& limits, const Visitors& visit,
                          std::stop_token stop = {}) {
    // Held for the whole walk so that entry names decode as UTF-8.
    const Utf8Names names;
    BackupContents contents;
    // Marks the contents refused with the reason. Every refusal ends the walk at once, so visitors
    // may already have written earlier entries.
    auto refuse = [&contents](std::string why) {
        contents.ok = false;
        contents.error = std::move(why);
        return contents;
    };
    ReaderPtr reader = openReader(file);
    if (!reader) return refuse("备份文件无法打开：" + file.string());
    // Keyed by the cleaned path, so two raw names that clean to the same path count as duplicates.
    std::map<std::string, std::pair<std::uint64_t, std::string>> seen;  // size, digest
    std::set<std::string> folders;
    std::string manifestText;
    bool manifestSeen = false;
    std::size_t entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archives().read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        // Warnings are read past; only a failed or fatal header refuses the archive.
        if (rc < ARCHIVE_WARN) return refuse("备份文件已损坏");
        // A stop is checked once per entry, so a large file already begun is read to its end
        // first.
        if (stop.stop_requested()) return refuse("检查已取消");
        if (++entries > limits.maxEntries) return refuse("备份中的条目过多");
        const std::string raw = rawPath(entry);
        const std::string path = safeEntryPath(raw);
        if (path.empty()) return refuse("备份中有不安全的路径：" + raw);
        const char* hard = archives().entry_hardlink(entry);
        const auto type = archives().entry_filetype(entry);
        if ((hard && *hard) || type == AE_IFLNK) return refuse("备份中有链接：" + raw);
        if (type != AE_IFREG && type != AE_IFDIR) return refuse("备份中有不支持的文件类型：" + raw);
        const bool folder = type == AE_IFDIR;
        if (!allowedPlace(path, folder)) return refuse("备份中有不属于学习数据的条目：" + raw);
        // A path already seen as a file or as a folder is refused, as is a second manifest.
        if (seen.contains(path) || folders.contains(path) ||
            (path == kBackupManifestName && manifestSeen))
            return refuse("备份中有重复的条目：" + raw);
        if (folder) {
            folders.insert(path);
            if (visit.folder && !visit.folder(path)) return refuse("无法写入恢复的文件：" + path);
            continue;
        }
        std::string bytes;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archives().read_data(reader.get(), buffer, sizeof buffer);
            if (n < 0) return refuse("备份文件已损坏");
            if (n == 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            // Checked after each 64 KiB chunk, so a file is refused as soon as it passes 1 GiB or
            // the running total plus this file passes maxBytes. The manifest is held to both
            // checks while it is read, but it is not added to the total.
            if (bytes.size() > kMaxFileBytes || contents.bytes + bytes.size() > limits.maxBytes)
                return refuse("备份中的文件过大");
        }
        if (path == kBackupManifestName) {
            manifestSeen = true;
            manifestText = std::move(bytes);
            continue;
        }
        contents.bytes += bytes.size();
        seen[path] = {bytes.size(), sha256Hex(bytes)};
        if (visit.file && !visit.file(path, bytes)) return refuse("无法写入恢复的文件：" + path);
    }
    // A file whose folders are files of the archive cannot be put in place.
    for (const auto& [path, _] : seen) {
        // Each prefix ending before a slash is tried. For school/a/b.txt these are school and
        // school/a; if either was stored as a file, the folder could not be created.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            if (seen.contains(path.substr(0, slash))) return refuse("备份中有冲突的条目：" + path);
        }
    }
    if (!manifestSeen) return refuse("这不是 Wordfern 的学习数据备份（缺少 manifest.json）");
    // Parsed without exceptions; broken JSON gives a discarded value and so a refusal.
    const Json manifest = Json::parse(manifestText, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() ||
        manifest.value("format", "") != kFormatName || !manifest.contains("files") ||
        !manifest["files"].is_array()) {
        return refuse("备份的清单无法读取");
    }
    // A missing version reads as 0 and passes; only a number higher than this code writes is
    // refused.
    if (manifest.value("version", 0) > kFormatVersion)
        return refuse("这份备份来自更新版本的 Wordfern");
    std::size_t listed = 0;
    // Every listed path must be a file that was read, with matching size and hex SHA-256. A path
    // listed twice counts twice, which makes listed exceed seen.size() below.
    for (const Json& f : manifest["files"]) {
        if (!f.is_object() || !f.contains("path") || !f["path"].is_string())
            return refuse("备份的清单无法读取");
        const std::string path = f["path"].get<std::string>();
        auto it = seen.find(path);
        if (it == seen.end()) return refuse("备份不完整，缺少：" + path);
        if (f.value("size", std::uint64_t{0}) != it->second.first ||
            f.value("sha256", "") != it->second.second) {
            return refuse("备份中的文件已损坏：" + path);
        }
        ++listed;
    }
    // With the lookups above, this makes the manifest and the archive's files one set: three files
    // and a manifest naming two of them is refused.
    if (listed != seen.size()) return refuse("备份中有清单之外的文件");
    contents.ok = true;
    contents.created = manifest.value("created", "");
    contents.program = manifest.value("program", "");
    contents.recordings = manifest.value("recordings", false);
    contents.hasSettings = seen.contains(std::string(kSettingsFileName));
    contents.files = seen.size();
    std::set<std::string> lists;
    // Takes the first component under school/ from any path one level deeper. Folders get a
    // trailing slash so that school/list itself yields list, while a file lying directly in
    // school/ names no list.
    auto addList = [&lists](const std::string& path) {
        const std::string prefix = std::string(kSchoolFolderName) + "/";
        if (path.rfind(prefix, 0) != 0) return;
        const std::string rest = path.substr(prefix.size());
        if (rest.find('/') != std::string::npos) lists.insert(rest.substr(0, rest.find('/')));
    };
    for (const auto& [path, _] : seen) addList(path);
    for (const std::string& path : folders) addList(path + "/");
    contents.lists.assign(lists.begin(), lists.end());
    return contents;
}

bool writeNewFile(const fs::path& path, const std::string& bytes) {
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, a link included, already exists at
    // the path, instead of writing through it. A short write, a failed fsync or a failed close
    // gives false.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    const bool ok = at == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// A fresh name beside base: base + suffix, then "-2", "-3" ... when taken.
fs::path freeName(const fs::path& base, const std::string& suffix) {
    std::error_code ec;
    // school with suffix ".before-restore-X" gives school.before-restore-X, then
    // school.before-restore-X-2 if that is taken. symlink_status makes a dangling link count as
    // taken too.
    fs::path candidate = base.string() + suffix;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = base.string() + suffix + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

// Folders go in first, then files in collected order, then the manifest as the last entry. A stop
// or an unreadable file returns before commit, and the writer's destructor deletes the temporary
// archive.
BackupResult writeBackup(const fs::path& programFolder, const fs::path& out,
                         const BackupOptions& options) {
    BackupResult result;
    Collected data;
    if (!collect(programFolder, options.recordings, data, result.error)) return result;
    if (data.files.empty() && data.folders.empty()) {
        result.error = "没有可以备份的学习数据";
        return result;
    }
    ArchiveWriter writer(out, archiveFormatFor(out));
    Json files = Json::array();
    // Results are not checked here: a failed add leaves the writer failed, and commit then returns
    // that first error.
    for (const std::string& folder : data.folders) writer.addFolder(folder);
    std::size_t done = 0;
    for (const std::string& file : data.files) {
        if (options.stop.stop_requested()) {
            result.stopped = true;
            result.error = "备份已取消";
            return result;
        }
        const std::optional<std::string> bytes = readFileBytes(programFolder / file);
        if (!bytes) {
            result.error = "无法读取 " + (programFolder / file).string();
            return result;
        }
        // Recordings are stored as they are and everything else deflated; for a tar the flag has
        // no effect.
        if (!writer.add(file, *bytes, !isRecording(file))) break;
        files.push_back({{"path", file}, {"size", bytes->size()}, {"sha256", sha256Hex(*bytes)}});
        result.bytes += bytes->size();
        if (options.progress) options.progress(++done, data.files.size());
    }
    const Json manifest = {{"format", kFormatName},
                           {"version", kFormatVersion},
                           {"program", WORDFERN_VERSION},
                           {"created", timeText(options.now)},
                           {"recordings", options.recordings},
                           {"files", files}};
    // Tab-indented with ensure_ascii off so Chinese stays readable; invalid UTF-8 is replaced
    // rather than thrown.
    writer.add(kBackupManifestName, manifest.dump(1, '\t', false, Json::error_handler_t::replace));
    if (!writer.commit()) {
        result.error = writer.error();
        return result;
    }
    result.ok = true;
    result.files = data.files.size();
    return result;
}

BackupContents inspectBackup(const fs::path& archive, const BackupLimits& limits,
                             std::stop_token stop) {
    return walkBackup(archive, limits, {}, std::move(stop));
}

std::string describeBackup(const BackupContents& c) {
    std::string text = "备份时间：" + (c.created.empty() ? std::string("未知") : c.created) + "\n";
    text += "词库：";
    if (c.lists.empty()) text += "无";
    for (std::size_t i = 0; i < c.lists.size(); ++i) text += (i ? "、" : "") + c.lists[i];
    text += "\n文件：" + std::to_string(c.files) + " 个，共 " +
            std::to_string((c.bytes + 1023) / 1024) + " KB";
    text += c.recordings ? "，包括录音" : "，不包括录音";
    if (!c.hasSettings) text += "\n（备份中没有 sc.ini）";
    return text;
}

namespace {

// A restore that was killed leaves its staging copy behind; one untouched for an hour is no
// other restore's work in progress.
void removeStaleStaging(const fs::path& programFolder) {
    std::error_code ec;
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // A listing error ends the loop quietly; an entry that cannot be checked or removed is
    // skipped.
    for (fs::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it->path().filename().string().starts_with(kStagingPrefix) &&
            it->is_directory(ignored) && !it->is_symlink(ignored) &&
            fs::last_write_time(it->path(), ignored) < hourAgo) {
            fs::remove_all(it->path(), ignored);
        }
    }
}

}  // namespace

RestoreResult restoreBackup(const fs::path& archive, const fs::path& programFolder,
                            const LocalTime& now, const BackupLimits& limits) {
    RestoreResult result;
    // Runs before mkdtemp, so the staging folder made below is never among those removed.
    removeStaleStaging(programFolder);
    std::string pattern = (programFolder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    // Inside the program folder so the staged school/ and sc.ini can later be renamed into place
    // on the same file system.
    if (!::mkdtemp(pattern.data())) {
        result.error = "无法在程序文件夹中写入：" + programFolder.string();
        return result;
    }
    const fs::path staging = pattern;
    // Removes the staging folder on every return; after a successful swap, the moved items are no
    // longer in it.
    struct RemoveStaging {
        fs::path path;
        ~RemoveStaging() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{staging};

    // The folders above a file are made as it comes: an archive need not list them.
    auto makeFolders = [&staging](const std::string& relative) {
        std::error_code ec;
        fs::create_directories(staging / relative, ec);
        return !ec;
    };
    Visitors visit;
    visit.folder = makeFolders;
    // Parent folders are made first, since an archive may hold a file before its folder entry or
    // without one.
    visit.file = [&](const std::string& path, const std::string& bytes) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && !makeFolders(path.substr(0, slash))) return false;
        return writeNewFile(staging / path, bytes);
    };
    // No stop token is passed: a restore is read to its end or refused.
    const BackupContents contents = walkBackup(archive, limits, visit);
    if (!contents.ok) {
        result.error = contents.error;
        return result;
    }
    // The checked copy takes the old data's place; the old data is kept aside.
    const std::string suffix = std::string(kBeforeRestoreSuffix) + fileStamp(now);
    const fs::path school = schoolFolder(programFolder);
    const fs::path settings = settingsFile(programFolder);
    std::error_code ec;
    // symlink_status, so a link at either name is itself moved aside rather than followed.
    const bool hadSchool = fs::exists(fs::symlink_status(school, ec));
    const bool hadSettings = fs::exists(fs::symlink_status(settings, ec));
    const fs::path schoolAside = freeName(school, suffix);
    const fs::path settingsAside = freeName(settings, suffix);
    // Each successful rename is recorded so that a failure undoes them newest first.
    std::vector<std::pair<fs::path, fs::path>> done;  // renames made, to undo on failure
    auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (!ec) done.emplace_back(from, to);
        return !ec;
    };
    bool ok = (!hadSchool || move(school, schoolAside)) &&
              (!hadSettings || move(settings, settingsAside));
    // A backup holding only sc.ini stages no school/, so after the restore school/ is absent and
    // its old copy stays aside.
    if (ok && fs::exists(staging / kSchoolFolderName))
        ok = move(staging / kSchoolFolderName, school);
    if (ok && contents.hasSettings) ok = move(staging / kSettingsFileName, settings);
    // If school was moved aside but sc.ini could not be, the single recorded rename is undone and
    // school returns to its place.
    if (!ok) {
        result.error = "无法替换学习数据：" + ec.message();
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            std::error_code undo;
            fs::rename(it->second, it->first, undo);
        }
        return result;
    }
    // Flushes the program folder so that the renames survive a crash.
    if (int dir = ::open(programFolder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    result.ok = true;
    result.files = contents.files;
    // Only the school/ copy is reported; an old sc.ini is kept at its own aside name.
    if (hadSchool) result.keptAside = schoolAside;
    return result;
}

}  // namespace wf
