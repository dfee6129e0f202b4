/*
 * Copies the program's shipped data and documents into a program folder and keeps them current.
 * updateShippedFiles takes the first data source that is not the folder's own data/ and parses its
 * manifest. Without a usable manifest it falls back to the first-install copies done by
 * installShippedData and installShippedDocuments. Otherwise it compares the shipped version with
 * the manifest stamped in the folder. When the shipped version is newer, each listed file is
 * replaced only if it is missing or holds content known to have shipped, and only with bytes whose
 * hash matches the manifest. The folder's manifest is rewritten last, after every write has
 * succeeded.
 */
#include "app/shippeddata.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#include "home/programfolder.h"
#include "platform/digest.h"
#include "platform/fileio.h"
#include "platform/notifier.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Only lowercase hex passes, and hashes are later compared as plain strings.
bool isSha256(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Passing both ranges to std::equal makes strings of different lengths unequal; case is folded
// byte by byte only.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Shipped files live under data/ or are documents at the top of the program folder; nothing
// may climb out of it or reach the user's settings.
bool isShippablePath(std::string_view path) {
    // Absolute paths and backslash separators are refused before splitting.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
        return false;
    }
    std::vector<std::string_view> parts;
    // For example, "data/a/b.txt" splits into "data", "a" and "b.txt"; "data//x" or a trailing
    // slash yields an empty part, which is refused below.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::string_view part : parts) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    // One part is a top-level document, allowed unless it is the settings file in any letter case.
    // Longer paths must be under the data folder and must not be the folder's own manifest, which
    // only the update writes.
    if (parts.size() == 1) return !equalsIgnoringCase(parts[0], kSettingsFileName);
    return parts[0] == kDataFolderName && !(parts.size() == 2 && parts[1] == kManifestName);
}

// Tells data files from documents and is stripped to map a data path into the source folder.
const std::string kDataPrefix = std::string(kDataFolderName) + "/";

fs::path inFolder(const fs::path& folder, std::string_view relative) {
    return folder / fs::path(std::string(relative));
}

// A file that a user made a link or a folder of is the user's, whatever it points at.
enum class Present { No, File, Other };

// symlink_status does not follow links, so a link counts as Other even when it points at a regular
// file. Errors count as absent.
Present presence(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return Present::No;
    return fs::is_regular_file(status) ? Present::File : Present::Other;
}

// Each kept path is followed by its new version's location in brackets, unless no source was found
// for it. The heading always ends in a newline, so pop_back only drops the last line break.
std::string keptMessage(const std::vector<std::pair<std::string, fs::path>>& kept) {
    std::string text =
        "Wordfern 的数据文件已更新到新版本。以下文件你改动过，保留了你的版本，"
        "新版本在括号里的位置：\n";
    for (const auto& [path, source] : kept) {
        text += path;
        if (!source.empty()) text += "（" + source.string() + "）";
        text += '\n';
    }
    text.pop_back();
    return text;
}

}  // namespace

std::vector<std::filesystem::path> shippedDataFolders(
    const std::filesystem::path& executableFolder) {
    // The order is the order of preference.
    std::vector<std::filesystem::path> folders{
        executableFolder / "data",
        (executableFolder / ".." / "share" / "wordfern" / "data").lexically_normal(),
    };
#ifdef WF_SOURCE_DATA_DIR
    folders.emplace_back(WF_SOURCE_DATA_DIR);
#endif
    return folders;
}

ShippedFilesUpdate prepareProgramFolder(const fs::path& programFolder,
                                        const fs::path& executableFolder, Notifier& notifier) {
    return updateShippedFiles(programFolder, shippedDataFolders(executableFolder),
                              shippedDocumentFolders(executableFolder), notifier);
}

bool installShippedData(const std::filesystem::path& programFolder,
                        const std::vector<std::filesystem::path>& sources) {
    std::error_code ec;
    const fs::path target = dataFolder(programFolder);
    // An existing data/ is never touched here and counts as success.
    if (fs::is_directory(target, ec)) return true;
    for (const fs::path& source : sources) {
        if (!fs::is_directory(source, ec)) continue;
        if (fs::equivalent(source, target, ec)) continue;
        fs::create_directories(programFolder, ec);
        const fs::path partial =
            programFolder / ("data.partial-" + std::to_string(static_cast<long>(::getpid())));
        fs::remove_all(partial, ec);
        fs::copy(source, partial, fs::copy_options::recursive, ec);
        if (ec) {
            fs::remove_all(partial, ec);
            continue;
        }
        // The rename is the single step that makes data/ appear. If it fails, for instance because
        // another process placed data/ first, the partial copy is removed and the result still
        // reports whether data/ now exists.
        fs::rename(partial, target, ec);
        if (ec) fs::remove_all(partial, ec);
        // Once a source has been copied, later sources are not tried.
        return fs::is_directory(target, ec);
    }
    return false;
}

std::vector<std::filesystem::path> shippedDocumentFolders(
    const std::filesystem::path& executableFolder) {
    std::vector<std::filesystem::path> folders{
        executableFolder,
        (executableFolder / ".." / "share" / "wordfern").lexically_normal(),
    };
#ifdef WF_SOURCE_DIST_DIR
    folders.emplace_back(WF_SOURCE_DIST_DIR);
#endif
    return folders;
}

void installShippedDocuments(const std::filesystem::path& programFolder,
                             const std::vector<std::filesystem::path>& sources) {
    std::error_code ec;
    for (const char* name : kShippedDocuments) {
        const fs::path target = programFolder / name;
        // A document present in any form, edited or not, is left alone.
        if (fs::exists(target, ec)) continue;
        for (const fs::path& source : sources) {
            auto bytes = readFileBytes(source / name);
            if (!bytes) continue;
            fs::create_directories(programFolder, ec);
            // The first source that can be read supplies the document.
            writeFileAtomically(target, *bytes);
            break;
        }
    }
}

std::optional<ShippedManifest> parseShippedManifest(std::string_view text) {
    ShippedManifest manifest;
    bool versioned = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // CRLF line endings are accepted.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Exactly one "version" line with a whole non-negative number: "version 3" gives 3, while
        // "version 3a", "version -1" or a second version line reject the whole text.
        if (line.rfind("version ", 0) == 0) {
            const std::string_view number = line.substr(8);
            const auto [rest, error] =
                std::from_chars(number.data(), number.data() + number.size(), manifest.version);
            if (versioned || error != std::errc{} || rest != number.data() + number.size() ||
                manifest.version < 0) {
                return std::nullopt;
            }
            versioned = true;
            continue;
        }
        const bool earlier = line.rfind("earlier ", 0) == 0;
        if (earlier) line.remove_prefix(8);
        // Sixty-four hex characters, two spaces and at least one path character make the
        // 67-character minimum.
        if (line.size() < 67 || line.substr(64, 2) != "  ") return std::nullopt;
        const std::string_view hash = line.substr(0, 64), path = line.substr(66);
        if (!isSha256(hash) || !isShippablePath(path)) return std::nullopt;
        // An "earlier" path may repeat to collect several old hashes, but a current path listed
        // twice rejects the manifest.
        if (earlier) {
            manifest.earlier[std::string(path)].emplace(hash);
        } else if (!manifest.files.emplace(path, hash).second) {
            return std::nullopt;
        }
    }
    // Text without a version line is not a manifest.
    if (!versioned) return std::nullopt;
    return manifest;
}

ShippedFilesUpdate updateShippedFiles(const std::filesystem::path& programFolder,
                                      const std::vector<std::filesystem::path>& dataSources,
                                      const std::vector<std::filesystem::path>& documentSources,
                                      Notifier& notifier) {
    ShippedFilesUpdate update;
    std::error_code ec;
    const fs::path folderData = dataFolder(programFolder);
    fs::path source;
    for (const fs::path& candidate : dataSources) {
        // Skipping the folder's own data/ keeps a program folder beside the executable from
        // updating from itself.
        if (fs::is_directory(candidate, ec) && !fs::equivalent(candidate, folderData, ec)) {
            source = candidate;
            break;
        }
    }
    // With no source, or an unreadable manifest, or one that fails to parse, the plain copies
    // below run instead.
    const auto shippedText = source.empty() ? std::nullopt : readFileBytes(source / kManifestName);
    const auto shipped = shippedText ? parseShippedManifest(*shippedText) : std::nullopt;
    if (!shipped) {
        installShippedData(programFolder, dataSources);
        installShippedDocuments(programFolder, documentSources);
        return update;
    }
    // The common start: two small reads, no hashing.
    const auto folderText = readFileBytes(folderData / kManifestName);
    // A missing or unreadable folder manifest counts as version 0 with no recorded files, so only
    // "earlier" hashes can prove such a folder's content was shipped.
    const ShippedManifest folder =
        (folderText ? parseShippedManifest(*folderText) : std::nullopt).value_or(ShippedManifest{});
    // An equal or older shipped version does nothing, and no file is hashed.
    if (shipped->version <= folder.version) return update;

    std::vector<std::pair<std::string, fs::path>> kept;
    bool complete = true;  // every file that could be written was
    for (const auto& [path, hash] : shipped->files) {
        const fs::path target = inFolder(programFolder, path);
        fs::path from;
        // For example, "data/words/a.txt" is read from the source as "words/a.txt". A document
        // comes from the first document folder that has it as a regular file that is not the
        // target itself.
        if (path.rfind(kDataPrefix, 0) == 0) {
            from = inFolder(source, std::string_view(path).substr(kDataPrefix.size()));
        } else {
            for (const fs::path& folderOfDocuments : documentSources) {
                const fs::path candidate = inFolder(folderOfDocuments, path);
                if (fs::is_regular_file(candidate, ec) && !fs::equivalent(candidate, target, ec)) {
                    from = candidate;
                    break;
                }
            }
        }
        switch (presence(target)) {
            // A link or folder at the path is the user's: it is kept and reported.
            case Present::Other:
                kept.emplace_back(path, from);
                continue;
            case Present::File: {
                const auto current = readFileBytes(target);
                // An existing file that cannot be read makes the update incomplete, so the stamp
                // is not written and the file is retried later.
                if (!current) {
                    update.failed.push_back(path);
                    complete = false;
                    continue;
                }
                const std::string currentHash = sha256Hex(*current);
                // Content already matching the new hash is neither written nor reported.
                if (currentHash == hash) continue;
                const auto recorded = folder.files.find(path);
                const auto earlier = shipped->earlier.find(path);
                // Content counts as shipped when it equals what the folder's manifest recorded for
                // this path, or any earlier hash the new manifest lists for it.
                const bool asShipped =
                    (recorded != folder.files.end() && recorded->second == currentHash) ||
                    (earlier != shipped->earlier.end() && earlier->second.count(currentHash));
                if (!asShipped) {
                    kept.emplace_back(path, from);
                    continue;
                }
                break;
            }
            case Present::No:
                break;
        }
        // Only the content the manifest names is installed, never a damaged copy of it. A
        // shipped copy that is missing or damaged stays so until the program is reinstalled:
        // no reason to hash everything again at every start.
        const auto bytes = from.empty() ? std::nullopt : readFileBytes(from);
        // complete stays true here, so a bad shipped copy does not hold back the stamp.
        if (!bytes || sha256Hex(*bytes) != hash) {
            update.failed.push_back(path);
            continue;
        }
        // Creates the parent folders of nested data paths.
        fs::create_directories(target.parent_path(), ec);
        if (writeFileAtomically(target, *bytes)) {
            update.written.push_back(path);
        } else {
            update.failed.push_back(path);
            complete = false;
        }
    }
    // Stamped only when complete, so a write that failed is tried again at the next start.
    if (!complete || !writeFileAtomically(folderData / kManifestName, *shippedText)) {
        // Without this, a failed stamp write would not be reported; when the update is incomplete,
        // each failed file is already listed.
        if (complete) update.failed.push_back(std::string(kDataFolderName) + "/" + std::string(kManifestName));
        return update;
    }
    // Told once: the folder now carries the new stamp.
    for (const auto& entry : kept) update.kept.push_back(entry.first);
    if (!kept.empty()) notifier.notify(keptMessage(kept), Icon::Information);
    return update;
}

}  // namespace wf
