/*
 * Runs the import and register commands without a window. parse reads and checks the shared
 * options and prepares the program folder; contextFor then builds a RegistrationContext whose
 * status and progress lines go to standard error, and finish turns the worker's outcome into an
 * exit code. CliDialogs stands in for the windowed dialogs, printing messages and giving fixed
 * answers. runRegister tries the graded lists first, then the built-in lists loaded from the data
 * folder, and prints every known name when neither matches.
 */
#include "tools/registercommands.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/shippeddata.h"
#include "downloads/downloadengine.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "online/webpageaccess.h"
#include "platform/dialogs.h"
#include "vocab/builtindownload.h"
#include "vocab/customimport.h"
#include "vocab/gradedlists.h"
#include "vocab/wordlookups.h"

namespace wf::cli {

const char* const kImportHelp =
    "Usage: wordfern-cli import [--home DIR] --user NAME [--daily N] [--listen 0|1|2]\n"
    "                           [--schedule fsrs|classic] FILE\n"
    "\n"
    "Imports FILE (one word per line, such as \"apple 苹果\"; GB18030 or UTF-8) as unit 1 of a\n"
    "list named after the file and registers NAME for it, as the registration window does.\n"
    "Lines that hold only one language get the other from the dictionary engines, offline from\n"
    "the offline dictionary.\n"
    "  --daily N      new words per day, 5 to 150 (default 20)\n"
    "  --listen C     recordings when online: 0 none (default), 1 American, 2 British\n"
    "  --schedule S   reviews by the memory curve (fsrs, default) or by review counts\n"
    "                 (classic)\n"
    "Progress goes to standard error; the path of the unit file is printed at the end. Exits\n"
    "with 1 when nothing was registered, 2 on bad arguments.\n";

const char* const kRegisterHelp =
    "Usage: wordfern-cli register [--home DIR] --user NAME [--daily N] [--listen 0|1]\n"
    "                             [--schedule fsrs|classic] LIST\n"
    "\n"
    "Registers NAME for LIST: a graded list (常用英语1000词, 常用英语3000词, 常用英语5000词)\n"
    "or an exam list (中考词汇, 高考词汇, 大学英语四级词汇, 大学英语六级词汇, 考研英语词汇,\n"
    "雅思词汇, 托福词汇, GRE词汇), which need no network, or a built-in list of\n"
    "data/address.dat, whose pages are fetched one by one (with --listen 1 also the recordings\n"
    "of its words).\n"
    "  --daily N      new words per day, 5 to 150 (default 20)\n"
    "  --schedule S   reviews by the memory curve (fsrs, default) or by review counts\n"
    "                 (classic)\n"
    "Progress goes to standard error; the path of the list's first unit file is printed at the\n"
    "end. Exits with 1 when nothing was registered, 2 on bad arguments.\n";

namespace {

// Messages go to standard error; questions take the command line's answers, which the workers
// are given beforehand, so any question left is answered as if its box was closed.
class CliDialogs : public Dialogs {
  public:
    void message(std::string_view text, std::string_view, Icon) override {
        std::cerr << "wordfern-cli: " << text << "\n";
    }
    DialogButton ask(std::string_view text, std::string_view, DialogButtons buttons,
                     std::optional<Icon>) override {
        std::cerr << "wordfern-cli: " << text << "\n";
        // Each question gets the answer of a closed box: Ok when Ok is the only button, No for
        // Yes/No, and Cancel for any other set.
        return buttons == DialogButtons::Ok      ? DialogButton::Ok
               : buttons == DialogButtons::YesNo ? DialogButton::No
                                                 : DialogButton::Cancel;
    }
    // No text input or file choice can be given, so a worker that asks for one gets nothing back.
    std::optional<std::string> input(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> openFile(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

struct Options {
    std::optional<std::string> home;
    std::string user;
    // Kept as text until parse checks it and writes it back in plain decimal form.
    std::string daily = "20";
    std::optional<std::string> listen;
    std::string schedule = std::string(kFsrsSchedule);
    std::string target;  // FILE or LIST
};

// Prints the reason and the command's help to standard error and returns 2, the exit status for
// bad arguments.
int usage(const std::string& message, const char* help) {
    std::cerr << "wordfern-cli: " << message << "\n" << help;
    return 2;
}

// Parses the shared options; returns an exit status when the arguments are wrong.
std::optional<int> parse(const std::vector<std::string>& args, const char* help,
                         const std::vector<std::string>& listenValues, Options& options) {
    // --help is searched for first, so it wins even next to wrong options; it prints to standard
    // output and exits 0.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << help;
            return 0;
        }
    }
    bool haveTarget = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home" || a == "--user" || a == "--daily" || a == "--listen" ||
            a == "--schedule") {
            // An option in last place with no value after it is an error; it is never taken as the
            // target.
            if (i + 1 >= args.size()) return usage(a + " needs a value", help);
            std::optional<std::string> v = args[++i];
            if (a == "--home") options.home = *v;
            if (a == "--user") options.user = *v;
            if (a == "--daily") options.daily = *v;
            if (a == "--listen") options.listen = *v;
            if (a == "--schedule") options.schedule = *v;
        } else if (a.rfind("--", 0) == 0) {
            return usage("unknown option " + a, help);
        } else if (!haveTarget) {
            options.target = a;
            haveTarget = true;
        } else {
            // The two commands are told apart by comparing the help pointer, so parse must be
            // given kImportHelp itself for FILE to be named.
            return usage("more than one " + std::string(help == kImportHelp ? "FILE" : "LIST"), help);
        }
    }
    if (!haveTarget) return usage(help == kImportHelp ? "no FILE given" : "no LIST given", help);
    if (options.user.empty()) return usage("--user NAME is required", help);
    if (!isUsableUserName(options.user)) {
        return usage("the user name \"" + options.user +
                         "\" cannot be used: it may not hold / \\ [ ] or line breaks, "
                         "start or end with a blank, or be . or ..",
                     help);
    }
    char* end = nullptr;
    // Checking that end reached the terminator refuses partial numbers such as "20x"; to_string
    // below then turns an accepted "+020" into "20".
    long daily = std::strtol(options.daily.c_str(), &end, 10);
    if (options.daily.empty() || *end != '\0' || daily < 5 || daily > 150) {
        return usage("--daily takes a number from 5 to 150", help);
    }
    options.daily = std::to_string(daily);
    if (options.schedule != kFsrsSchedule && options.schedule != kClassicSchedule) {
        return usage("--schedule takes fsrs or classic", help);
    }
    if (options.listen) {
        bool known = false;
        // The allowed values come from the caller: 0, 1 and 2 for import, 0 and 1 for register.
        for (const std::string& v : listenValues) known = known || *options.listen == v;
        if (!known) return usage("--listen takes one of its listed values", help);
    }
    // The folder is prepared only after every argument has passed; when no folder is found the
    // exit status is 1, not 2.
    if (!useProgramFolder(options.home)) return 1;
    return std::nullopt;
}

RegistrationContext contextFor(Dialogs& dialogs, const Options& options) {
    RegistrationEvents events;
    events.status = [](const std::string& text) { std::cerr << text << "\n"; };
    // When total is not positive, only the done count is printed, so no "/0" line appears.
    events.progress = [](int done, int total) {
        if (total > 0) {
            std::cerr << done << "/" << total << "\n";
        } else {
            std::cerr << done << "\n";
        }
    };
    // CheckOnline is the same check runRegister calls before downloading; the schedule is set
    // after the context is built.
    RegistrationContext context{dialogs, options.user, options.daily, events, {}, nullptr,
                                CheckOnline};
    context.schedule = options.schedule;
    return context;
}

int finish(const RegistrationOutcome& outcome) {
    // When something is registered, standard output holds nothing but the unit file's path, while
    // the progress lines stay on standard error.
    if (!outcome.registered) {
        std::cerr << "wordfern-cli: nothing was registered\n";
        return 1;
    }
    std::cout << outcome.unitFile.string() << "\n";
    return 0;
}

}  // namespace

bool useProgramFolder(const std::optional<std::string>& home) {
    // The candidates are passed in the order --home, WORDFERN_HOME, the executable's folder, the
    // user's folder; an empty path back means no folder could be used.
    const std::filesystem::path folder = resolveProgramFolder(
        home, std::getenv("WORDFERN_HOME"), executableFolder(), userProgramFolder());
    if (folder.empty()) {
        std::cerr << "wordfern-cli: no program folder: HOME is not set; give --home DIR\n";
        return false;
    }
    // Set before the folder is prepared and before any loader runs, since loadWordClasses reads
    // from the folder set here.
    setProgramFolder(folder);
    // The folder gets the shipped data exactly as the program's first start gives it; the user
    // hears what came from where, and what is missing.
    StderrNotifier notifier;
    const ShippedFilesUpdate shipped =
        prepareProgramFolder(folder, executableFolder(), notifier);
    if (!shipped.written.empty()) {
        std::cerr << "wordfern-cli: " << folder.string() << " got " << shipped.written.size()
                  << " shipped files (data/, the manual)\n";
    }
    for (const std::string& path : shipped.failed) {
        std::cerr << "wordfern-cli: could not install the shipped " << path << "\n";
    }
    std::error_code ec;
    // A missing data folder only gets a warning: registration goes on without offline meanings,
    // word classes and the offline dictionary.
    if (!std::filesystem::is_directory(dataFolder(folder), ec)) {
        std::cerr << "wordfern-cli: no shipped data found for " << folder.string()
                  << ": offline meanings, word classes and the offline dictionary are missing\n";
    }
    return true;
}


int runImport(const std::vector<std::string>& args) {
    Options options;
    if (auto status = parse(args, kImportHelp, {"0", "1", "2"}, options)) return *status;
    CliDialogs dialogs;
    // The word-class table loads through CliDialogs, so any load problem is printed to standard
    // error; listen falls back to "0" when not given.
    CustomImport import{options.target, loadWordClasses(dialogs), registrationLookups(),
                        options.listen.value_or("0")};
    return finish(importCustomList(import, contextFor(dialogs, options)));
}

int runRegister(const std::vector<std::string>& args) {
    Options options;
    if (auto status = parse(args, kRegisterHelp, {"0", "1"}, options)) return *status;
    CliDialogs dialogs;
    std::vector<WordClass> classes = loadWordClasses(dialogs);
    RegistrationContext context = contextFor(dialogs, options);
    for (const GradedList& list : kGradedLists) {
        // Graded lists are matched first, by exact name, and finish without any network check.
        if (list.name == options.target) return finish(registerGradedList(list, classes, context));
    }
    BuiltInDownload download;
    download.lists = loadWordLists();
    for (std::size_t i = 0; i < download.lists.size(); ++i) {
        if (download.lists[i].name != options.target) continue;
        if (!CheckOnline()) {
            std::cerr << "wordfern-cli: 无法联网，不能下载单词\n"
                         "wordfern-cli: nothing was registered\n";
            return 1;
        }
        // listIndex counts from 1, one more than the position in download.lists.
        download.listIndex = static_cast<int>(i) + 1;
        download.classes = classes;
        download.listen = options.listen.value_or("0") == "1";
        // The shared download engine is set up only when recordings are wanted, and "1" is the
        // only value that asks for them.
        if (*download.listen) {
            download.engine = &sharedDownloadEngine();
            download.engine->XL_Init();
        }
        return finish(downloadBuiltInList(download, context));
    }
    // When no name matches, the error lists the graded names and the built-in names loaded above,
    // then exits 1.
    std::cerr << "wordfern-cli: no list named \"" << options.target << "\"; the lists are:\n";
    for (const GradedList& list : kGradedLists) std::cerr << "  " << list.name << "\n";
    for (const WordListSource& list : download.lists) std::cerr << "  " << list.name << "\n";
    return 1;
}

}  // namespace wf::cli
