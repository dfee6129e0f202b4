// wordfern-cli: look into word files and progress records, and export words for other programs.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/shippeddata.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "study/progress.h"
#include "online/translationengine.h"
#include "online/webpageaccess.h"
#include "online/winhttppageaccess.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "platform/notifier.h"
#include "study/fsrs.h"
#include "study/kvttslibrary.h"
#include "study/reviewlog.h"
#include "study/schedule.h"
#include "study/speechrecorder.h"
#include "study/statistics.h"
#include "tools/registercommands.h"
#include "tools/transfercommands.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace {

// Printed to standard output for help, and to standard error with status 2 when no command or an
// unknown one is given.
constexpr const char* kUsage =
    "Usage: wordfern-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  words FILE                       print every word of a unit, study, words or collection "
    "file\n"
    "  progress [--home DIR] [SECTION]  print the study progress of a user\n"
    "  export FILE [--format tsv|csv]   write the words as rows for flash-card and spreadsheet "
    "programs\n"
    "  export --format apkg FILE OUT    write the words as a flash-card package with sound\n"
    "  backup [--home DIR] OUT          write the learner's data (sc.ini, school/) to an archive\n"
    "  restore [--home DIR] ARCHIVE     check a backup and put its data in place\n"
    "  fetch [OPTIONS] URL              fetch an address the way Wordfern does, print the body\n"
    "  lookup [OPTIONS] ENGINE TEXT     look TEXT up with one of the translation engines\n"
    "  record [OPTIONS] [--] TEXT       say TEXT with the English voice, write it as MP3\n"
    "  import --user NAME [...] FILE    import a word list file and register NAME for it\n"
    "  register --user NAME [...] LIST  register NAME for a graded or built-in word list\n"
    "  memory [--home DIR] [--at DATE] USER  print the memory of every word USER has answered\n"
    "  stats [--home DIR] [--at DATE] USER   print USER's study statistics\n"
    "\n"
    "Run 'wordfern-cli COMMAND --help' for more. --version prints the version.\n";

constexpr const char* kWordsHelp =
    "Usage: wordfern-cli words FILE\n"
    "\n"
    "Prints every entry that Wordfern reads from FILE as one JSON object per line, with the keys\n"
    "en, ch, mp3, num, wc, sentence and entryName (UTF-8). Exits with 1 and a one-line error when\n"
    "the file is missing or cannot be parsed.\n";

constexpr const char* kProgressHelp =
    "Usage: wordfern-cli progress [--home DIR] [SECTION]\n"
    "\n"
    "Prints the progress record of user SECTION from sc.ini as one JSON object with the keys\n"
    "className, unit, position, phase, counter and dailyWords. Without SECTION the default user\n"
    "is taken. The program folder is DIR, else $WORDFERN_HOME, else the folder of this program, "
    "or\n"
    "for an installed program the user's own folder ($XDG_DATA_HOME/wordfern, by default\n"
    "~/.local/share/wordfern).\n";

constexpr const char* kExportHelp =
    "Usage: wordfern-cli export FILE [--format tsv|csv]\n"
    "       wordfern-cli export --format apkg [--with-history] FILE OUT.apkg (see --format apkg "
    "--help)\n"
    "\n"
    "Writes the words of FILE to standard output, one row per word with the columns English,\n"
    "Chinese, word class and example sentences, without a header row. tsv (the default) puts\n"
    "line breaks inside a field as <br>, which flash-card programs show as line breaks; csv\n"
    "quotes every field and keeps its line breaks.\n";

constexpr const char* kFetchHelp =
    "Usage: wordfern-cli fetch [--method N] [--post TEXT] [--cookies TEXT] [--header LINE]...\n"
    "                          [--no-redirect] [--proxy HOST:PORT] [--winhttp] [--show-headers]\n"
    "                          URL\n"
    "\n"
    "Fetches URL with Wordfern's page-access routine (with --winhttp, its second routine) and\n"
    "writes the body bytes unchanged to standard output.\n"
    "  --method N       0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT\n"
    "  --post TEXT      the request body\n"
    "  --cookies TEXT   cookies to send (\"a=1; b=2\"); given even when empty, it keeps the\n"
    "                   cookie store out of the request\n"
    "  --header LINE    one extra request header line (\"Name: value\"); may be repeated\n"
    "  --no-redirect    do not follow redirects\n"
    "  --proxy H:P      go through this HTTP proxy\n"
    "  --show-headers   write the answer's header block and the returned cookies to standard\n"
    "                   error (with --winhttp also its status and redirect target)\n"
    "Exits with 0 whatever the HTTP status, 1 when no answer came, 2 on bad arguments.\n";

constexpr const char* kLookupHelp =
    "Usage: wordfern-cli lookup [--home DIR] [--direction 0|1|2] ENGINE TEXT\n"
    "\n"
    "Looks TEXT up with one engine of the translation window and prints its answer (UTF-8).\n"
    "ENGINE is one of baidu, google, kekenet, iciba, examples, grammar, local (the offline\n"
    "dictionary, no network needed). The service addresses and credentials come from\n"
    "data/services.ini of the program folder: DIR, else $WORDFERN_HOME, else the folder of\n"
    "this program.\n"
    "  --direction N    0 automatic (default), 1 English to Chinese, 2 Chinese to English\n"
    "Exits with 0 when the engine answered, 1 when it answered nothing (the reason goes to\n"
    "standard error), 2 on bad arguments.\n";
// runRecord prints this only when --help or -h comes before --. After -- the next argument is
// taken as TEXT.
constexpr const char* kRecordHelp =
    "Usage: wordfern-cli record [--voice NAME] [--speed N] [--pitch N] [--volume N] [--] TEXT\n"
    "\n"
    "Says TEXT through the speech library (libkvtts.so) and writes the audio to standard output\n"
    "as MP3, the way Wordfern records a word that has no recording. NAME is a voice the library\n"
    "lists; without it, or when it is not installed, flite's cmu_us_rms speaks (else the best\n"
    "English voice installed). N is 1..100 (defaults 50, 50, 100). The MP3's tag names the voice.\n"
    "Exits with 1 when nothing could be said.\n";

// Printed by runMemory for --help, and passed to readLearnerLog as the text of its usage errors.
constexpr const char* kMemoryHelp =
    "Usage: wordfern-cli memory [--home DIR] [--at YYYY-MM-DD[THH:MM]] USER\n"
    "\n"
    "Replays the review log of USER's current list (the list named by key class of section USER\n"
    "in sc.ini) and prints one JSON object per line for every word answered at least once, in\n"
    "the order first answered, with the keys word, due (the local date it is due), stability\n"
    "(days), difficulty (1-10), retrievability (the chance of recall at --at), reviews (answers\n"
    "given), lapses (forgotten after being recalled on a later day) and state (learning, review\n"
    "or mastered: stability of 21 days or more). --at is local time; a date alone means 12:00\n"
    "that day; without it, now. The desired retention is the list's (key retention, default\n"
    "0.90). The program folder is found as for progress. Exits with 1 when the user has no list\n"
    "or the log cannot be read, 2 on bad arguments.\n";

// Printed by runStats for --help, and passed to readLearnerLog as the text of its usage errors.
constexpr const char* kStatsHelp =
    "Usage: wordfern-cli stats [--home DIR] [--at YYYY-MM-DD[THH:MM]] USER\n"
    "\n"
    "Prints the study statistics of USER's current list as one JSON object: today (the local\n"
    "date), newWordsToday, reviewsToday (review test answers), dueToday, streak (days in a row\n"
    "with an answer, up to today or yesterday), trueRetention (the share of review test answers\n"
    "of the last 30 days rated 2 or more; null without any) and retentionAnswers, words (new,\n"
    "learning, review, mastered), and lists of {date, count}: answersPerDay (the last 365 days,\n"
    "days with answers only), newWordsPerDay and reviewsPerDay (the last 30 days), dueNext30Days\n"
    "(today with the overdue words first). --at, the program folder and the exit status are as\n"
    "for memory.\n";

// Matches --help or -h at any position, even where an option expects its value.
bool wantsHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

// Returns 2 so callers exit with the bad-arguments status in one line. The help text follows the
// message on standard error.
int usageError(const std::string& message, const char* help) {
    std::cerr << "wordfern-cli: " << message << "\n" << help;
    return 2;
}

// The program folder as the program itself finds it; false (and why on stderr) when there is none.
std::string jsonText(const nlohmann::json& value) {
    // Compact dump with ensure_ascii off, so non-ASCII text stays as UTF-8.
    // error_handler_t::replace turns invalid UTF-8 into U+FFFD instead of throwing, so one bad
    // entry cannot abort the output.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Keys in the order they were given, as the help texts of memory and stats list them.
std::string orderedJsonText(const nlohmann::ordered_json& value) {
    // The same dump settings for ordered_json, which keeps keys in insertion order.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Only Missing and Unreadable stop here, with the detail on standard error. Any other error value
// still returns the words that were read, possibly none.
std::optional<wf::WordList> readWords(const std::string& file) {
    wf::WordFileRead read = wf::readWordFile(file);
    if (read.error == wf::WordFileError::Missing || read.error == wf::WordFileError::Unreadable) {
        std::cerr << "wordfern-cli: " << read.detail << "\n";
        return std::nullopt;
    }
    return read.words;
}

int runWords(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kWordsHelp;
        return 0;
    }
    // Exactly one positional argument. Options are not parsed, so any extra word, even one
    // starting with --, is a usage error.
    if (args.size() != 1) return usageError("words needs exactly one FILE", kWordsHelp);
    auto words = readWords(args[0]);
    if (!words) return 1;
    // One JSON line per entry. An empty word list prints nothing and still exits 0.
    for (const wf::WordEntry& w : *words) {
        nlohmann::ordered_json line = {{"en", w.en},
                                       {"ch", w.ch},
                                       {"mp3", w.mp3},
                                       {"num", w.num},
                                       {"wc", w.wc},
                                       {"sentence", w.sentence},
                                       {"entryName", w.entryName}};
        std::cout << jsonText(line) << "\n";
    }
    return 0;
}

// Reads at most one SECTION and an optional --home. It resolves the program folder, falls back to
// the default user, and prints the loaded progress as one JSON object.
int runProgress(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kProgressHelp;
        return 0;
    }
    std::optional<std::string> home;
    std::optional<std::string> section;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home") {
            if (i + 1 >= args.size()) return usageError("--home needs a folder", kProgressHelp);
            home = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("unknown option " + args[i], kProgressHelp);
        } else if (!section) {
            section = args[i];
        } else {
            return usageError("more than one SECTION", kProgressHelp);
        }
    }
    if (!wf::cli::useProgramFolder(home)) return 1;
    // The default user is looked up only when no SECTION was given. An empty result means sc.ini
    // names no user, and the command exits 1.
    if (!section) section = wf::defaultUser();
    if (section->empty()) {
        std::cerr << "wordfern-cli: no SECTION given and no default user in "
                  << wf::settingsPath().string() << "\n";
        return 1;
    }
    wf::ListProgress p = wf::loadListProgress(*section);
    // phase is an enum and goes out as its integer value.
    nlohmann::ordered_json out = {{"className", p.className}, {"unit", p.unit},
                                  {"position", p.position},   {"phase", static_cast<std::int32_t>(p.phase)},
                                  {"counter", p.counter},     {"dailyWords", p.dailyWords}};
    std::cout << jsonText(out) << "\n";
    return 0;
}

// Example: a, CR LF, b, TAB, c becomes a<br>b c. A CR LF pair gives one <br>, a lone CR or LF
// gives one each, and tabs become spaces so they cannot split the row.
std::string tsvField(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Skips the LF of a CR LF pair so the pair yields a single <br>.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br>";
        } else if (c == '\n') {
            out += "<br>";
        } else if (c == '\t') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Every field is quoted and each double quote doubled, so commas and line breaks stay inside the
// field. Example: say "hi" becomes "say ""hi""".
std::string csvField(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// apkg is looked for before --help, so export --format apkg --help shows the apkg help. The whole
// argument list, --format included, goes to runExportApkg.
int runExport(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format=apkg" || (args[i] == "--format" && i + 1 < args.size() &&
                                           args[i + 1] == "apkg")) {
            return wf::cli::runExportApkg(args);
        }
    }
    if (wantsHelp(args)) {
        std::cout << kExportHelp;
        return 0;
    }
    std::optional<std::string> file;
    std::string format = "tsv";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format") {
            if (i + 1 >= args.size()) return usageError("--format needs tsv or csv", kExportHelp);
            // Any value is taken here and checked only after the loop, so a bad format and a
            // missing FILE are reported in that order.
            format = args[++i];
        } else if (args[i].rfind("--format=", 0) == 0) {
            // substr(9) drops the nine characters of --format= and keeps the value.
            format = args[i].substr(9);
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("unknown option " + args[i], kExportHelp);
        } else if (!file) {
            file = args[i];
        } else {
            return usageError("more than one FILE", kExportHelp);
        }
    }
    if (!file) return usageError("export needs a FILE", kExportHelp);
    if (format != "tsv" && format != "csv")
        return usageError("unknown format " + format, kExportHelp);
    auto words = readWords(*file);
    if (!words) return 1;
    for (const wf::WordEntry& w : *words) {
        // The column order is fixed: English, Chinese, word class, example sentences. num, mp3 and
        // entryName are not exported.
        const std::string* fields[] = {&w.en, &w.ch, &w.wc, &w.sentence};
        std::string row;
        for (const std::string* f : fields) {
            // Puts a separator before every field but the first. The pointer test also covers an
            // empty first field, where row would still be empty at the second field.
            if (!row.empty() || f != fields[0]) row += format == "tsv" ? "\t" : ",";
            row +=
                format == "tsv" ? tsvField(wf::sanitizeUtf8(*f)) : csvField(wf::sanitizeUtf8(*f));
        }
        // CSV rows end in CR LF and TSV rows in LF, each row with four fields.
        std::cout << row << (format == "csv" ? "\r\n" : "\n");
    }
    return 0;
}

// Parses the request options and fetches URL with one of two routines. It writes the body raw to
// standard output, and with --show-headers writes the headers to standard error. The status is 0
// whenever an answer came.
int runFetch(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kFetchHelp;
        return 0;
    }
    int method = 0;
    std::string post;
    std::optional<std::string> cookies;
    std::vector<std::string> headers;
    bool noRedirect = false;
    bool winHttp = false;
    bool showHeaders = false;
    std::string proxy;
    std::optional<std::string> url;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and advances i, so the loop skips it. Returns false when the
        // option is last, which each caller turns into its own usage error.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--method") {
            if (!value(v)) return usageError("--method needs a number", kFetchHelp);
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // The whole value must be a decimal number. Text after the digits, as in 1x, leaves
            // end on a non-zero character and is refused.
            if (v.empty() || *end != '\0') return usageError("--method needs a number", kFetchHelp);
            method = static_cast<int>(n);
        } else if (a == "--post") {
            if (!value(post)) return usageError("--post needs a TEXT", kFetchHelp);
        } else if (a == "--cookies") {
            if (!value(v)) return usageError("--cookies needs a TEXT", kFetchHelp);
            // cookies stays unset unless the option is given, so --cookies "" differs from leaving
            // it out.
            cookies = v;
        } else if (a == "--header") {
            if (!value(v)) return usageError("--header needs a LINE", kFetchHelp);
            headers.push_back(v);
        } else if (a == "--proxy") {
            if (!value(proxy)) return usageError("--proxy needs HOST:PORT", kFetchHelp);
        } else if (a == "--no-redirect") {
            noRedirect = true;
        } else if (a == "--winhttp") {
            winHttp = true;
        } else if (a == "--show-headers") {
            showHeaders = true;
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a, kFetchHelp);
        } else if (!url) {
            url = a;
        } else {
            return usageError("more than one URL", kFetchHelp);
        }
    }
    if (!url) return usageError("fetch needs a URL", kFetchHelp);
    std::string block;
    // Header lines are joined with CR LF and get no trailing break. Example: A: 1 then B: 2 gives
    // A: 1, CR LF, B: 2.
    for (const std::string& h : headers) block += (block.empty() ? "" : "\r\n") + h;

    if (winHttp) {
        wf::WinHttpRequest request;
        request.method = method;
        request.postText = post;
        request.cookies = cookies;
        request.extraHeaders = block;
        request.noRedirect = noRedirect;
        request.proxy = proxy;
        // This routine returns nothing. It fills the request in place with the body, headers,
        // cookies, status and location read below.
        wf::WinHttpPageAccess(*url, request);
        const std::string& body = request.bodyBytes;
        // write with the explicit size puts out every body byte unchanged, and the flush comes
        // before anything is written to standard error.
        std::cout.write(body.data(), static_cast<std::streamsize>(body.size()));
        std::cout.flush();
        if (showHeaders) {
            std::cerr << request.returnedHeaders << "Cookies: " << request.returnedCookies << "\n"
                      << "Status: " << request.status << "\n"
                      << "Location: " << request.location << "\n";
        }
        // For this routine an empty header block alone means no answer, whatever the body. The
        // status is printed as the reason.
        if (request.returnedHeaders.empty()) {
            std::cerr << "wordfern-cli: " << request.status << "\n";
            return 1;
        }
        return 0;
    }
    wf::WebPageRequest request;
    request.method = method;
    request.postText = post;
    request.cookies = cookies;
    request.extraHeaders = block;
    request.noRedirect = noRedirect;
    request.proxy = proxy;
    std::string body = wf::WebPageAccess(*url, request);
    std::cout.write(body.data(), static_cast<std::streamsize>(body.size()));
    std::cout.flush();
    if (showHeaders) {
        std::cerr << request.returnedHeaders << "Cookies: " << request.returnedCookies << "\n";
    }
    // Here only an empty body together with no headers counts as no answer. Headers with an empty
    // body still exit 0.
    if (body.empty() && request.returnedHeaders.empty()) {
        std::cerr << "wordfern-cli: no answer from " << *url << "\n";
        return 1;
    }
    return 0;
}

// Takes ENGINE and TEXT with optional --home and --direction. It builds the engine by name, looks
// the text up and prints the answer. A blank answer exits 1 with a reason chosen from the outcome.
int runLookup(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kLookupHelp;
        return 0;
    }
    std::optional<std::string> home;
    int direction = 0;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--home") {
            if (i + 1 >= args.size()) return usageError("--home needs a folder", kLookupHelp);
            home = args[++i];
        } else if (a == "--direction") {
            // The value must be a single character from 0 to 2. Values such as 01, 3 or a missing
            // value are usage errors.
            if (i + 1 >= args.size() || args[i + 1].size() != 1 || args[i + 1][0] < '0' ||
                args[i + 1][0] > '2') {
                return usageError("--direction needs 0, 1 or 2", kLookupHelp);
            }
            // Subtracting '0' turns the checked character into 0, 1 or 2, which is later cast to
            // wf::Direction.
            direction = args[++i][0] - '0';
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a, kLookupHelp);
        } else {
            words.push_back(a);
        }
    }
    // The positionals are ENGINE then TEXT. A TEXT with spaces must arrive as one quoted argument,
    // since a third word is an error.
    if (words.size() != 2) return usageError("lookup needs an ENGINE and a TEXT", kLookupHelp);
    if (!wf::cli::useProgramFolder(home)) return 1;
    std::unique_ptr<wf::TranslationEngine> engine = wf::makeTranslationEngine(words[0]);
    // A null engine for an unknown name is reported with status 2, after the program folder has
    // been resolved.
    if (!engine) return usageError("unknown engine " + words[0], kLookupHelp);

    wf::StderrNotifier notifier;
    const wf::LookupResult found = engine->lookup({.text = words[1],
                                                   .direction = static_cast<wf::Direction>(direction),
                                                   .notifier = &notifier});
    std::string result = found.text;
    // An answer of only spaces, tabs and line breaks counts as empty. NotConfigured and NoAnswer
    // pick their own reason, and any other outcome reads found nothing.
    if (result.find_first_not_of(" \t\r\n") == std::string::npos) {
        const char* why = found.outcome == wf::LookupOutcome::NotConfigured
                              ? "is not configured (data/services.ini) or has no data"
                          : found.outcome == wf::LookupOutcome::NoAnswer ? "did not answer"
                                                                         : "found nothing";
        std::cerr << "wordfern-cli: " << engine->name() << " " << why << "\n";
        return 1;
    }
    // CR LF becomes LF, and one final LF is added only when the text lacks one.
    result = wf::replaceAll(result, "\r\n", "\n");
    std::cout << result << (result.ends_with('\n') ? "" : "\n");
    return 0;
}

// Fills a wf::RecordingRequest from the options and TEXT. It checks that the speech library loads,
// then streams the MP3 to standard output. Status 1 when the library is missing or nothing could
// be said.
int runRecord(const std::vector<std::string>& args) {
    wf::RecordingRequest request;
    std::optional<std::string> text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // -- counts only before a TEXT and must be second to last. The word after it becomes TEXT
        // even if it starts with -- or is --help, and continue with i at the end leaves the loop.
        if (!text && a == "--") {
            if (i + 2 != args.size())
                return usageError("record needs exactly one TEXT", kRecordHelp);
            text = args[++i];
            continue;
        }
        // Help is checked inside the loop instead of up front, so --help after -- or as an
        // option's value is not seen as help.
        if (a == "--help" || a == "-h") {
            std::cout << kRecordHelp;
            return 0;
        }
        // Points at the profile field the option sets, so the three numeric options share one
        // parse. Null for --voice and every other argument.
        int* number = a == "--speed"    ? &request.profile.speed
                      : a == "--pitch"  ? &request.profile.pitch
                      : a == "--volume" ? &request.profile.volume
                                        : nullptr;
        if (number || a == "--voice") {
            if (i + 1 >= args.size()) return usageError(a + " needs a value", kRecordHelp);
            const std::string& value = args[++i];
            if (number) {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // The whole value must be a decimal number. Text after the digits is refused.
                if (value.empty() || *end != '\0')
                    return usageError(a + " needs a number", kRecordHelp);
                *number = static_cast<int>(n);
            } else {
                request.profile.voice = value;
            }
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a, kRecordHelp);
        } else if (!text) {
            text = a;
        } else {
            return usageError("more than one TEXT", kRecordHelp);
        }
    }
    // An empty TEXT is refused as well as a missing one.
    if (!text || text->empty()) return usageError("record needs a TEXT", kRecordHelp);
    request.text = *text;
    wf::KvttsLibrary library;
    if (!library.available()) {
        std::cerr << "wordfern-cli: the speech library libkvtts.so cannot be loaded\n";
        return 1;
    }
    // The MP3 goes straight from the audio pipeline to standard output.
    std::cout.flush();
    // Status 1 when the audio pipeline reports failure. Some MP3 bytes may already be on standard
    // output by then.
    if (!wf::renderSpeechToStandardOutput(library, request)) {
        std::cerr << "wordfern-cli: nothing could be said\n";
        return 1;
    }
    return 0;
}

// "2026-01-05" (12:00 that day) or "2026-01-05T08:30", local time.
std::optional<wf::LocalTime> parseLocalTime(const std::string& text) {
    // hour 12 and minute 0 are the defaults for a date given without a time.
    int year, month, day, hour = 12, minute = 0;
    char tail = 0;
    // The trailing %c catches extra input. A count of exactly 3 (date) or 5 (date and time) means
    // the text ended where expected, and the lengths 10 and 16 pin the shape.
    const bool dateOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year,
                                                           &month, &day, &tail) == 3;
    const bool withTime = text.size() == 16 && text[10] == 'T' &&
                          std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &year, &month, &day,
                                      &hour, &minute, &tail) == 5;
    // %4d and %2d can stop early, so the separators are also checked at their fixed indexes 4 and
    // 7. The lengths above keep these indexes in range.
    if ((!dateOnly && !withTime) || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Only simple field ranges are checked here. A day past the end of its month is caught by the
    // round trip below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || hour < 0 ||
        minute < 0) {
        return std::nullopt;
    }
    const wf::LocalTime time{year, month, day, hour, minute, 0};
    // Rejects the 31st of a short month: the C library would carry it into the next one.
    const wf::LocalTime back = wf::localTimeAt(wf::utcSecondsOf(time));
    // Only the day is compared. For the 31st of April the round trip lands on the 1st of May, so
    // back.day is 1 and the text is refused.
    if (back.day != day) return std::nullopt;
    return time;
}

// Zero-padded year, month and day joined by dashes. The 32-byte buffer holds any three int values
// in this form.
std::string dateText(const wf::LocalTime& d) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

// The date of a UTC second count in local time, as used for a word's due day.
std::string localDate(std::int64_t utcSeconds) {
    return dateText(wf::localTimeAt(utcSeconds));
}

// The arguments shared by memory and stats, and the learner's review log read (never moved).
struct LearnerLog {
    // The USER argument as given, checked by isSafeName before it is used in a path.
    std::string user;
    // The value of key class in section USER, empty when the key is absent.
    std::string className;
    // Unset means now. See nowOr.
    std::optional<wf::LocalTime> at;
    // Default-constructed when the log file does not exist, so the answers are empty.
    wf::ReviewLogContents log;
};

// The learner's log, or the exit status when there is none to show.
std::variant<LearnerLog, int> readLearnerLog(const std::vector<std::string>& args,
                                             const char* command, const char* help) {
    // Parses --home, --at and one USER, resolves the program folder, and reads the review log of
    // the user's current list. Any failure returns the exit status instead of the LearnerLog.
    std::optional<std::string> home;
    std::optional<std::string> user;
    LearnerLog learner;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home") {
            if (i + 1 >= args.size()) return usageError("--home needs a folder", help);
            home = args[++i];
        } else if (args[i] == "--at") {
            // parseLocalTime is assigned inside the condition. A missing or unparsable value is
            // one usage error, and the ++i below skips the value.
            if (i + 1 >= args.size() || !(learner.at = parseLocalTime(args[i + 1])))
                return usageError("--at needs YYYY-MM-DD or YYYY-MM-DDTHH:MM", help);
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return usageError("unknown option " + args[i], help);
        } else if (!user) {
            user = args[i];
        } else {
            return usageError("more than one USER", help);
        }
    }
    // The command name only shapes the message, as in memory needs a USER.
    if (!user) return usageError(std::string(command) + " needs a USER", help);
    if (!wf::cli::useProgramFolder(home)) return 1;
    learner.user = *user;
    learner.className = wf::readSetting(*user, "class", "");
    // If either name fails its check, this is reported as having no word list, status 1, before
    // any log path is built from them.
    if (!wf::isSafeName(*user) || !wf::isSafeListName(learner.className)) {
        std::cerr << "wordfern-cli: " << *user << " has no word list in "
                  << wf::settingsPath().string() << "\n";
        return 1;
    }
    const std::filesystem::path logPath = wf::reviewLogPath(learner.className, *user);
    std::error_code ec;
    // A missing log is not an error. The learner comes back with no answers, so memory prints no
    // lines.
    if (!std::filesystem::exists(logPath, ec)) return learner;
    // Only read: an unreadable log is the program's to set aside, not this tool's.
    const auto bytes = wf::readFileBytes(logPath);
    // A failed byte read is treated like an unparsable log, and both end with status 1.
    learner.log = bytes ? wf::parseReviewLog(*bytes) : wf::ReviewLogContents{false};
    if (!learner.log.readable) {
        std::cerr << "wordfern-cli: the review log " << logPath.string() << " cannot be read\n";
        return 1;
    }
    return learner;
}

// The --at time when given, else the system clock's local time, read once per command.
wf::LocalTime nowOr(const std::optional<wf::LocalTime>& at) {
    return at ? *at : wf::SystemClock().now();
}

int runMemory(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kMemoryHelp;
        return 0;
    }
    auto read = readLearnerLog(args, "memory", kMemoryHelp);
    // readLearnerLog holds an int exactly when the command must end with that status.
    if (const int* status = std::get_if<int>(&read)) return *status;
    const LearnerLog& learner = std::get<LearnerLog>(read);
    const wf::Fsrs fsrs = wf::fsrsFor(learner.user);
    // One replay over all answers gives every word's memory. The loop below walks the answers
    // again only for the first-answered order.
    const wf::MemoryMap memories = wf::replayMemory(learner.log.answers, fsrs);
    const std::int64_t when = wf::utcSecondsOf(nowOr(learner.at));
    std::unordered_set<std::string> printed;
    for (const wf::ReviewAnswer& answer : learner.log.answers) {
        // insert returns false for a word already printed, so each word appears once, at its first
        // answer.
        if (!printed.insert(answer.word).second) continue;
        // at() assumes replayMemory holds an entry for every word in the answers it was given.
        const wf::WordMemory& m = memories.at(answer.word);
        nlohmann::ordered_json line = {{"word", answer.word},
                                       {"due", localDate(m.due)},
                                       {"stability", m.stability},
                                       {"difficulty", m.difficulty},
                                       {"retrievability", fsrs.retrievability(m, when)},
                                       {"reviews", m.reviews},
                                       {"lapses", m.lapses},
                                       {"state", wf::memoryStageName(wf::memoryStage(m))}};
        std::cout << orderedJsonText(line) << "\n";
    }
    return 0;
}

// Starts from an explicit empty array, so an empty list prints [] and never null.
nlohmann::ordered_json dayFigures(const std::vector<wf::DayFigure>& days) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const wf::DayFigure& d : days)
        list.push_back({{"date", dateText(d.date)}, {"count", d.count}});
    return list;
}

int runStats(const std::vector<std::string>& args) {
    if (wantsHelp(args)) {
        std::cout << kStatsHelp;
        return 0;
    }
    auto read = readLearnerLog(args, "stats", kStatsHelp);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const LearnerLog& learner = std::get<LearnerLog>(read);
    const wf::Fsrs fsrs = wf::fsrsFor(learner.user);
    // The memories are replayed from the same answers. The word count of the user's list is passed
    // along with the time from nowOr.
    const wf::StudyStatistics s =
        wf::studyStatistics(learner.log.answers, wf::replayMemory(learner.log.answers, fsrs),
                            nowOr(learner.at), wf::readListWords(learner.className).count());
    nlohmann::ordered_json out = {
        {"today", dateText(s.today)},
        {"newWordsToday", s.newWordsToday},
        {"reviewsToday", s.reviewsToday},
        {"dueToday", s.dueToday},
        {"streak", s.streak},
        {"trueRetention", s.trueRetention ? nlohmann::ordered_json(*s.trueRetention) : nullptr},
        {"retentionAnswers", s.retentionAnswers},
        {"words",
         {{"new", s.newWords},
          {"learning", s.learning},
          {"review", s.review},
          {"mastered", s.mastered}}},
        {"answersPerDay", dayFigures(s.answersPerDay)},
        {"newWordsPerDay", dayFigures(s.newWordsPerDay)},
        {"reviewsPerDay", dayFigures(s.reviewsPerDay)},
        {"dueNext30Days", dayFigures(s.dueNext30Days)}};
    std::cout << orderedJsonText(out) << "\n";
    return 0;
}

}  // namespace

// Takes the first argument as the command and dispatches on it. No arguments at all prints the
// usage to standard error with status 2.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::string command = args.front();
    // The command word is removed, so each run function sees only its own arguments.
    args.erase(args.begin());
    // Help is recognized only as the first argument here. After a command, each run function
    // handles --help itself.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        // WORDFERN_VERSION is not defined in this file.
        std::cout << "wordfern-cli " << WORDFERN_VERSION << "\n";
        return 0;
    }
    if (command == "words") return runWords(args);
    if (command == "progress") return runProgress(args);
    if (command == "export") return runExport(args);
    if (command == "fetch") return runFetch(args);
    if (command == "lookup") return runLookup(args);
    if (command == "record") return runRecord(args);
    if (command == "import") return wf::cli::runImport(args);
    if (command == "register") return wf::cli::runRegister(args);
    if (command == "memory") return runMemory(args);
    if (command == "stats") return runStats(args);
    if (command == "backup") return wf::cli::runBackup(args);
    if (command == "restore") return wf::cli::runRestore(args);
    // Any other word, including an option such as -x, is an unknown command with status 2.
    return usageError("unknown command " + command, kUsage);
}
