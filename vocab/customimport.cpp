/*
 * Turns a learner's plain-text word file into unit 1 of a list named after the file, then
 * registers the user for it. readWordListText decodes the file's bytes into UTF-8 text,
 * importLines keeps its non-blank lines, and importCustomList walks those lines in order. For each
 * line it fills in a missing English word or meaning through the lookups, asking the online
 * engines first and the offline ones second, and may fetch a recording. The listening choice ("0",
 * "1" or "2") is settled before the loop and decides whether recordings are fetched at all.
 */
#include "vocab/customimport.h"

#include <system_error>

#include "online/scriptobject.h"
#include "online/services.h"
#include "online/webpageaccess.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "vocab/vocabtree.h"
#include "vocab/wordclass.h"

namespace wf {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strips spaces, tabs, CR and LF from both ends; empty or all-blank input gives an empty string,
// so "  cat\r\n" gives "cat".
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The first line of a dictionary entry, whichever line ends the engine uses.
std::string firstLine(std::string_view entry) {
    // find gives npos when there is no LF, and substr(0, npos) then keeps the whole entry.
    entry = entry.substr(0, entry.find('\n'));
    // A CR LF ending leaves a CR before the cut, so it is removed here before trimming.
    if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
    return trimmed(entry);
}

std::string ask(const WordLookups::Lookup& lookup, const std::string& text, std::stop_token stop) {
    // An unset lookup counts as an empty answer, so the caller goes on to its next engine.
    return lookup ? lookup(text, stop) : std::string();
}

// Declining the first question gives "0" and skips the second one; otherwise Yes on the accent
// question gives "1" and any other answer gives "2".
std::string askListening(const RegistrationContext& context) {
    if (context.dialogs.ask(kAskListeningMessage, kDefaultTitle, DialogButtons::YesNo,
                            Icon::Question) != DialogButton::Yes) {
        return "0";
    }
    return context.dialogs.ask(kAskAccentMessage, kDefaultTitle, DialogButtons::YesNo,
                               Icon::Question) == DialogButton::Yes
               ? "1"
               : "2";
}

// The recording of line `line`: the voice service's answer for the word, stored whatever came
// (possibly nothing), as the unit's recording of that element.
std::string fetchRecording(std::string_view list, int line, const std::string& en,
                           const std::string& listening) {
    std::string bytes;
    // With no address for the voice service, no request is made and bytes stays empty.
    std::string voice = serviceAddress("youdao_voice");
    if (!voice.empty()) {
        bytes = httpGetBytes(voice + "/dictvoice?audio=" + en + "&type=" + listening,
                             kMaxRecordingBytes);
    }
    // An error page or anything else that is no recording is kept as nothing.
    if (!looksLikeMp3(bytes)) bytes.clear();
    std::error_code ec;
    // Errors land in ec and are not checked, so the write below runs whether or not the folder
    // could be made.
    std::filesystem::create_directories(unitFolder(list, 1), ec);
    std::filesystem::path path = std::filesystem::absolute(recordingPath(list, 1, line), ec);
    writeFileAtomically(path, bytes);
    // The path is returned even when bytes is empty, so the word still names its recording file.
    return path.string();
}

}  // namespace

// The UTF-16 marks are tested on the raw bytes before any cut at a zero byte, because UTF-16 text
// holds zero bytes inside ordinary characters.
std::optional<std::string> readWordListText(const std::filesystem::path& file) {
    std::optional<std::string> bytes = readFileBytes(file);
    if (!bytes) return std::nullopt;
    std::string_view view = *bytes;
    if (view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF") {
        // A failed decode gives empty text rather than nothing, so the import reports too few
        // lines instead of an unreadable file.
        std::string text = decodeCharset(view, "UTF-16").value_or("");
        return std::string(untilNul(text));
    }
    view = untilNul(view);
    if (view.substr(0, kUtf8Bom.size()) == kUtf8Bom) return sanitizeUtf8(view.substr(kUtf8Bom.size()));
    if (isValidUtf8(view)) return std::string(view);
    // Bytes that are not valid UTF-8 and carry no mark are taken as GB18030.
    return decodeGb18030Lenient(view);
}

// A CR LF pair counts as one break, and a lone CR or LF as one break each, so "a\r\n\r\nb" gives
// "a" and "b" and drops the empty line between them.
std::vector<std::string> importLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Only space, tab, form feed and vertical tab count as blank here; a kept line keeps its
        // own surrounding blanks.
        if (line.find_first_not_of(" \t\f\v") != std::string_view::npos) lines.emplace_back(line);
        if (end == text.size()) break;
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

RegistrationOutcome importCustomList(const CustomImport& import, const RegistrationContext& context) {
    RegistrationOutcome outcome;
    // Each failure before the loop sets enableRegister, so the window's register button works
    // again.
    context.status(kPreparingStatus);

    std::optional<std::string> text = readWordListText(import.file);
    if (!text) {
        context.dialogs.message(kUnreadableFileMessage, kDefaultTitle, Icon::Error);
        outcome.enableRegister = true;
        return outcome;
    }
    const std::vector<std::string> lines = importLines(*text);
    // Fewer than three non-blank lines is refused.
    if (lines.size() < 3) {
        context.dialogs.message(kTooFewLinesMessage, kTooFewLinesTitle, Icon::Error);
        outcome.enableRegister = true;
        return outcome;
    }
    // The list takes the file's stem, so ".../words.txt" becomes the list "words".
    const std::string list = FileBaseName(import.file.string());
    if (list.empty()) {
        context.dialogs.message(kBadListNameMessage, kDefaultTitle, Icon::Warning);
        outcome.enableRegister = true;
        return outcome;
    }
    if (!isSafeListName(list)) {
        context.dialogs.message(kReservedListNameMessage, kDefaultTitle, Icon::Warning);
        outcome.enableRegister = true;
        return outcome;
    }
    // Part files of recordings that failed, and temporary files of a write that was killed.
    removeLeftoverFiles(listFolder(list));

    // "0" is kept when offline, so an offline import never fetches recordings.
    std::string listening = "0";
    const bool online = context.online();
    if (online) {
        // A choice given in the import skips both questions.
        listening = import.listening ? *import.listening : askListening(context);
    } else {
        context.dialogs.ask(kImportOfflineMessage, kDefaultTitle, DialogButtons::Ok, std::nullopt);
    }

    std::vector<UnitWord> words;
    // One UnitWord is added per line, even when its word stays empty, so element i always belongs
    // to line i and to recording i.
    words.reserve(lines.size());
    const int total = static_cast<int>(lines.size());
    for (int i = 1; i <= total; ++i) {
        // A stop returns with nothing written and registered still false.
        if (context.stop.stop_requested()) return outcome;
        context.status(std::string(kImportingStatus) + std::to_string(i));
        UnitWord& word = words.emplace_back();
        // i counts from 1 for the status, progress and recording numbers, while the vector index
        // is i - 1.
        CustomLineWords split = splitCustomLine(lines[static_cast<std::size_t>(i - 1)], import.classes);
        std::string en = split.en;
        std::string ch = split.ch;
        std::string wc = split.wc;
        if (split.needsEnglish) {
            // Without a connection the online engines are not asked: they could only time out.
            if (online) en = trimmed(ask(import.lookups.translate, ch, context.stop));
            // The offline engine is asked when the online one gave nothing or was skipped.
            if (en.empty()) en = trimmed(ask(import.lookups.offlineEnglish, ch, context.stop));
        } else if (split.needsMeaning) {
            // Only the first line of a dictionary entry becomes the meaning.
            if (online) ch = firstLine(ask(import.lookups.dictionary, en, context.stop));
            if (ch.empty()) ch = firstLine(ask(import.lookups.offlineMeaning, en, context.stop));
            // The dictionary lookup leaves the word in its address form, and that form is kept.
            en = EncodeUri(en);
            // Word classes found in the meaning are added after those taken from the line itself.
            wc += extractWordClasses(ch, import.classes, WordClassRule::CustomImport);
        }
        en = trimmed(en);
        ch = trimmed(ch);
        // If either part is empty, the word's fields stay empty, but its place in the unit is
        // kept.
        if (!en.empty() && !ch.empty()) {
            word.en = en;
            word.ch = ch;
            word.wc = wc;
        }
        if (!en.empty() && listening != "0") word.mp3 = fetchRecording(list, i, en, listening);
        context.progress(i, total);
    }
    if (context.stop.stop_requested()) return outcome;

    // If the unit file cannot be written, no one is registered and the failure message follows.
    if (writeUnitFile(list, 1, words, UnitKind::Custom)) {
        outcome.unitFile = unitFilePath(list, 1);
        outcome.units = 1;
        outcome.registered = registerUser(context, list);
    }
    // enableRegister and closeWindow stay false past this point, so the register button stays
    // disabled and the window stays open.
    context.setDownloadRunning(false);
    if (outcome.registered) {
        context.dialogs.confirm(kAddedMessage);
    } else {
        context.dialogs.message(kAddFailedMessage, kAddFailedTitle, Icon::Error);
    }
    context.status(kTaskDoneStatus);
    return outcome;
}

}  // namespace wf
