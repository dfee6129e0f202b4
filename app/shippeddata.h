// The files that ship with the program: data/ and the documents the About menu opens. They reach
// a program folder on its first start and again whenever a newer version of them ships.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

class Notifier;

// Where shipped data may be found, in order of preference: data/ beside the executable, an
// installed share/wordfern/data, and in development builds the source tree's data/.
std::vector<std::filesystem::path> shippedDataFolders(
    const std::filesystem::path& executableFolder);

// The manual and the change log that the About menu opens from the program folder.
inline constexpr const char* kShippedDocuments[] = {"说明.txt", "更新日志.txt"};

// Where they may be found: beside the executable, an installed share/wordfern, and in
// development builds the source tree's dist/.
std::vector<std::filesystem::path> shippedDocumentFolders(
    const std::filesystem::path& executableFolder);

// The shipped data's version stamp, data/manifest.sha256 (written by tools/stamp-data):
//   version N
//   SHA256  PATH            each shipped file, PATH relative to the program folder
//   earlier SHA256  PATH    contents of PATH that earlier versions shipped
// Lines starting with "#" are comments. A program folder keeps the manifest it was last
// filled from in the same place.
inline constexpr char kManifestName[] = "manifest.sha256";

struct ShippedManifest {
    int version = 0;
    std::map<std::string, std::string> files;  // path -> SHA-256
    std::map<std::string, std::set<std::string>> earlier;
};

// Nothing when the text is not a manifest or names a path outside data/ and the program
// folder's own documents (the user's files, school/ and sc.ini are never shipped).
std::optional<ShippedManifest> parseShippedManifest(std::string_view text);

struct ShippedFilesUpdate {
    std::vector<std::string> written;  // missing, or as an earlier version shipped them
    std::vector<std::string> kept;     // changed by the user: left alone
    std::vector<std::string> failed;   // could not be written; tried again at the next start
};

// Brings the program folder's shipped files to the version of the first data source (one that
// is not the program folder's own data/). Only when that version is newer than the folder's:
// each listed file that is missing, or whose content is one that was shipped (the folder's
// manifest or an earlier version says so), is replaced atomically; any other content is the
// user's and is kept, and the user is told once which files were kept. The folder's manifest is
// replaced last, and only when no write failed, so a failed update is finished at a later start
// (a shipped copy that is missing or damaged is skipped and reported in failed). A source
// without a manifest is copied as before: data/ as a whole when the folder has none, documents
// only when missing.
ShippedFilesUpdate updateShippedFiles(const std::filesystem::path& programFolder,
                                      const std::vector<std::filesystem::path>& dataSources,
                                      const std::vector<std::filesystem::path>& documentSources,
                                      Notifier& notifier);

// What every program of ours does with a program folder before it uses it: the shipped files of
// the sources found from the executable's folder, brought up to date.
ShippedFilesUpdate prepareProgramFolder(const std::filesystem::path& programFolder,
                                        const std::filesystem::path& executableFolder,
                                        Notifier& notifier);

// Gives the program folder a data/ copied from the first existing source when it has none.
// The copy goes to a temporary folder first and is renamed into place, so an interrupted copy
// never leaves a half data/ behind. True when data/ exists afterwards.
bool installShippedData(const std::filesystem::path& programFolder,
                        const std::vector<std::filesystem::path>& sources);

// Copies each shipped document the program folder lacks from the first source that has it
// (written atomically). Documents already there, edited or not, are kept.
void installShippedDocuments(const std::filesystem::path& programFolder,
                             const std::vector<std::filesystem::path>& sources);

}  // namespace wf
