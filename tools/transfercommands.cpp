/*
 * Implements three transfer commands: exporting a word file as a flash-card package, writing a
 * backup of the program folder's data, and checking and restoring such a backup. Each run function
 * reads its own argument vector and answers --help or -h with its help text. It reports bad
 * arguments through usageError with status 2. Only then does it resolve the program folder with
 * useProgramFolder and call the transfer routines (writeAnkiPackage, writeBackup, inspectBackup,
 * restoreBackup). Results go to standard output and failures to standard error. The status is 1
 * when the work itself failed, and 3 only for an unconfirmed restore.
 */
#include "tools/transfercommands.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "home/programfolder.h"
#include "online/phonetics.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "tools/registercommands.h"
#include "transfer/ankipackage.h"
#include "transfer/backup.h"
#include "vocab/wordfile.h"

namespace wf::cli {
namespace fs = std::filesystem;

// Declared extern in the header, so it is visible outside this file. runExportApkg prints it on
// --help to standard output, and after each of its usage errors to standard error.
const char* const kApkgHelp =
    "Usage: wordfern-cli export --format apkg [--with-history] [--user NAME] [--home DIR]\n"
    "                           FILE OUT.apkg\n"
    "\n"
    "Writes the words of FILE as a flash-card package (.apkg) to OUT.apkg: one note per word\n"
    "with its phonetic line (data/phonetics.dat), recording (when the file lies in the program\n"
    "folder) and two cards, English to Chinese and Chinese to English, in a deck named after\n"
    "the list. With --with-history the learner's review log goes in and the cards are due when\n"
    "Wordfern's memory says; the learner is NAME, else the one whose words or study file FILE\n"
    "is (NAME-words.xml). Importing a newer package updates the notes of an older one.\n"
    "Exits with 1 when nothing was written (an older OUT.apkg stays as it was), 2 on bad\n"
    "arguments.\n";

const char* const kBackupHelp =
    "Usage: wordfern-cli backup [--home DIR] [--no-recordings] OUT\n"
    "\n"
    "Writes sc.ini and school/ (word lists, study, words and collection files, review logs and,\n"
    "unless --no-recordings, the recordings) with a manifest into OUT: a zip when OUT ends in\n"
    ".zip, else a zstd-compressed tar (.tar.zst). OUT is written under a temporary name and\n"
    "renamed when complete. Exits with 1 when it could not be written, 2 on bad arguments.\n";

const char* const kRestoreHelp =
    "Usage: wordfern-cli restore [--home DIR] [--check] [--yes] ARCHIVE\n"
    "\n"
    "Checks the backup ARCHIVE whole (paths, links, the manifest's sizes and digests), prints\n"
    "what it holds and, asked on the terminal or with --yes, puts its sc.ini and school/ in\n"
    "place. The data they replace is kept as school.before-restore-STAMP and\n"
    "sc.ini.before-restore-STAMP. --check only checks and prints. Exits with 1 when the\n"
    "archive is refused or the restore failed (nothing changed), 2 on bad arguments, 3 when\n"
    "the restore was not confirmed.\n";

namespace {

// Writes the message and the whole help text to standard error and returns 2, so each caller can
// end with return usageError(...) and exit with the bad-arguments status in one line.
int usageError(const std::string& message, const char* help) {
    std::cerr << "wordfern-cli: " << message << "\n" << help;
    return 2;
}

// Any --help or -h anywhere wins, even where an option expects a value. For example, backup --home
// --help prints the help and returns 0 instead of taking --help as the folder.
bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

// The list a word file belongs to: school/LIST/unit/..., school/LIST/unitN/..., or a collection
// file named after it; else the file's own name.
std::string listNameOf(const fs::path& file) {
    // Made absolute and normalized first, so a bare relative name such as unit1/a.xml still has a
    // parent folder and a folder above that to take the list name from.
    const fs::path absolute = fs::absolute(file).lexically_normal();
    const fs::path folder = absolute.parent_path();
    const std::string folderName = folder.filename().string();
    // Example: school/LIST/collection/foo.xml gives foo, while school/LIST/unit3/words.xml gives
    // LIST through the next test.
    if (folderName == "collection") return absolute.stem().string();
    // rfind at position 0 is a prefix test, so unit, unit3 and units all match. has_parent_path
    // keeps a unit folder at the root from giving an empty list name.
    if (folderName.rfind("unit", 0) == 0 && folder.has_parent_path())
        return folder.parent_path().filename().string();
    return absolute.stem().string();
}

// "NAME" of NAME-words.xml or NAME-study.xml.
std::optional<std::string> learnerOf(const fs::path& file) {
    const std::string name = file.filename().string();
    // The two endings are tried in order. The strict size test means a file named exactly
    // -words.xml gives no learner instead of an empty name. Example: x-study.xml gives x.
    for (const char* tail : {"-words.xml", "-study.xml"}) {
        const std::string t = tail;
        if (name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0)
            return name.substr(0, name.size() - t.size());
    }
    return std::nullopt;
}

}  // namespace

// Parses the arguments and reads FILE. With --with-history it adds the learner's scheduler and
// review log. It then writes the package and prints counts. The status is 0 on success, 1 on a
// read or write failure, and 2 on bad arguments.
int runExportApkg(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kApkgHelp;
        return 0;
    }
    std::optional<std::string> home, user;
    std::vector<std::string> paths;
    bool withHistory = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--format") {
            ++i;  // apkg, as the caller checked
        } else if (a.rfind("--format=", 0) == 0) {
        } else if (a == "--with-history") {
            withHistory = true;
        } else if (a == "--home" || a == "--user") {
            // Both options take the next argument and skip it. An option given last is a usage
            // error, not an empty setting.
            if (i + 1 >= args.size()) return usageError(a + " needs a value", kApkgHelp);
            (a == "--home" ? home : user) = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            // Checked after the known options, so any other word starting with -- is refused
            // instead of being taken as a path.
            return usageError("unknown option " + a, kApkgHelp);
        } else {
            // Everything else is positional. Exactly two are required below, FILE first, then OUT.
            paths.push_back(a);
        }
    }
    // Three or more paths fail here as well as fewer than two.
    if (paths.size() != 2) return usageError("apkg needs a FILE and an OUT.apkg", kApkgHelp);
    const fs::path file = paths[0];
    const fs::path out = paths[1];
    // An explicit --user wins. Otherwise the learner comes from a NAME-words.xml or NAME-study.xml
    // file name, and any other name leaves it unset, which the next line turns into a usage error.
    if (withHistory && !user) user = learnerOf(file);
    if (withHistory && !user)
        return usageError("--with-history needs --user NAME for " + file.string(), kApkgHelp);
    // Resolved only after all argument checks, so bad arguments never depend on the folder. A
    // failure returns 1 with no further message here.
    if (!useProgramFolder(home)) return 1;

    // Only Missing, Unreadable and CannotRead stop the export. Any other error value goes on with
    // the words that were read.
    const WordFileRead read = readWordFile(file);
    if (read.error == WordFileError::Missing || read.error == WordFileError::Unreadable ||
        read.error == WordFileError::CannotRead) {
        std::cerr << "wordfern-cli: " << read.detail << "\n";
        return 1;
    }
    AnkiDeck deck;
    deck.name = listNameOf(file);
    // The words are copied into the deck, since read stays const.
    deck.words = read.words;
    deck.withHistory = withHistory;
    if (withHistory) {
        deck.fsrs = fsrsFor(*user);
        // The review log lies next to FILE as USER-reviews.tsv, so the history follows the file's
        // own folder and not the program folder.
        const fs::path log = fs::absolute(file).parent_path() / (*user + "-reviews.tsv");
        std::error_code ec;
        // With the error_code overload a failing check counts as absent instead of throwing, so
        // the export goes on with every card new.
        if (fs::exists(log, ec)) {
            const std::optional<std::string> bytes = readFileBytes(log);
            // A failed byte read is treated like a log that does not parse. Both give readable
            // false and stop the export with status 1 before anything is written.
            ReviewLogContents contents = bytes ? parseReviewLog(*bytes) : ReviewLogContents{false};
            if (!contents.readable) {
                std::cerr << "wordfern-cli: the review log " << log.string() << " cannot be read\n";
                return 1;
            }
            deck.answers = std::move(contents.answers);
        } else {
            // Not an error: the package is still written with new cards, and the status stays 0.
            std::cerr << "wordfern-cli: no review log " << log.string() << ": every card is new\n";
        }
    }
    AnkiExportOptions options;
    options.programFolder = programFolder();
    // The clock is read once, and that one time is used for the whole package.
    options.now = SystemClock().now();
    // Phonetic lines come from offlinePhonetic only, so no lookup over the network is made for the
    // package.
    options.phonetic = [](const std::string& word) { return offlinePhonetic(word); };
    const AnkiExportResult result = writeAnkiPackage(deck, out, options);
    // On failure nothing is printed to standard output, and the status is 1.
    if (!result.ok) {
        std::cerr << "wordfern-cli: " << result.error << "\n";
        return 1;
    }
    std::cout << out.string() << ": " << result.notes << " notes, " << result.cards << " cards, "
              << result.media << " recordings, " << result.reviews << " reviews\n";
    // Left-out recordings only add a warning. The package still counts as written, and the status
    // stays 0.
    if (result.refusedRecordings)
        std::cerr << "wordfern-cli: " << result.refusedRecordings
                  << " recordings left out (outside the program folder, too large or not MP3)\n";
    return 0;
}

// Takes the two options and at most one positional OUT. The archive format and the temporary name
// are left to writeBackup.
int runBackup(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kBackupHelp;
        return 0;
    }
    std::optional<std::string> home;
    std::optional<fs::path> out;
    BackupOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home") {
            if (i + 1 >= args.size()) return usageError("--home needs a folder", kBackupHelp);
            home = args[++i];
        } else if (a == "--no-recordings") {
            // Only the recordings are left out. The other data files are still written.
            options.recordings = false;
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a, kBackupHelp);
        } else if (!out) {
            // The first non-option argument is OUT. A second one is refused on the next branch.
            out = a;
        } else {
            return usageError("more than one OUT", kBackupHelp);
        }
    }
    if (!out) return usageError("backup needs an OUT file", kBackupHelp);
    // The program folder is resolved after the arguments, so a usage error never reports a missing
    // folder.
    if (!useProgramFolder(home)) return 1;
    options.now = SystemClock().now();
    // The whole program folder is handed over. writeBackup decides which of its files go in.
    const BackupResult result = writeBackup(programFolder(), *out, options);
    if (!result.ok) {
        std::cerr << "wordfern-cli: " << result.error << "\n";
        return 1;
    }
    // Printed only after writeBackup reports success, with its count of files and bytes.
    std::cout << out->string() << ": " << result.files << " files, " << result.bytes << " bytes\n";
    return 0;
}

// Flow: parse, inspect the archive, print what it holds, stop for --check, resolve the program
// folder, confirm, then restore. Statuses: 0 done, 1 refused or failed, 2 bad arguments, 3 not
// confirmed.
int runRestore(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kRestoreHelp;
        return 0;
    }
    std::optional<std::string> home;
    std::optional<fs::path> archive;
    bool checkOnly = false, yes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home") {
            if (i + 1 >= args.size()) return usageError("--home needs a folder", kRestoreHelp);
            home = args[++i];
        } else if (a == "--check") {
            checkOnly = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a, kRestoreHelp);
        } else if (!archive) {
            archive = a;
        } else {
            return usageError("more than one ARCHIVE", kRestoreHelp);
        }
    }
    if (!archive) return usageError("restore needs an ARCHIVE", kRestoreHelp);
    // The archive is checked before the program folder is resolved. So --check works without a
    // program folder, and a refused archive exits 1 before anything in the folder is touched.
    const BackupContents contents = inspectBackup(*archive);
    if (!contents.ok) {
        std::cerr << "wordfern-cli: " << contents.error << "\n";
        return 1;
    }
    std::cout << describeBackup(contents) << "\n";
    // --check ends here with status 0 after printing, and never asks or restores.
    if (checkOnly) return 0;
    if (!useProgramFolder(home)) return 1;
    if (!yes) {
        // Without --yes the command asks only when standard input is a terminal. With piped or
        // redirected input it refuses with status 3 instead of reading the answer from that input.
        if (!::isatty(STDIN_FILENO)) {
            std::cerr << "wordfern-cli: give --yes to replace the data of "
                      << programFolder().string() << "\n";
            return 3;
        }
        // Flushed so the question shows before getline waits for the answer.
        std::cout << "Replace the data of " << programFolder().string() << "? [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        // Only y, Y and yes confirm. An empty line, end of input or any other text exits 3 with
        // nothing changed.
        if (answer != "y" && answer != "Y" && answer != "yes") return 3;
    }
    // The current time is passed in with the archive and the folder.
    const RestoreResult result = restoreBackup(*archive, programFolder(), SystemClock().now());
    if (!result.ok) {
        std::cerr << "wordfern-cli: " << result.error << "\n";
        return 1;
    }
    std::cout << "restored " << result.files << " files";
    // keptAside is empty when no old data was set aside, and the clause about it is then left out.
    if (!result.keptAside.empty())
        std::cout << "; the old data is in " << result.keptAside.string();
    std::cout << "\n";
    return 0;
}

}  // namespace wf::cli
