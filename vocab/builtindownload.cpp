/*
 * Downloads a built-in word list unit by unit. Each page is fetched by number and parsed into
 * words, and the words are written as that unit's file. When listening is wanted, the engine then
 * fetches the unit's recordings at most four at a time. A page with no words ends the list, and
 * the learner is registered only after every unit is in. The context's stop token, dialogs and
 * progress are shared by all steps, and the count of missing recordings is summed across units.
 */
#include "vocab/builtindownload.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include "downloads/downloadengine.h"
#include "downloads/taskrecords.h"
#include "online/regexobject.h"
#include "online/webpageaccess.h"
#include "platform/fileio.h"
#include "vocab/vocabtree.h"
#include "vocab/wordclass.h"

namespace wf {

// The two patterns run independently: titles collects every span's title attribute, and links
// collects the id that follows "void" and five more characters.
std::vector<BuiltInWord> parseBuiltInPage(std::string_view page,
                                          const std::vector<WordClass>& classes) {
    RegexObject titles;
    RegexObject links;
    titles.Execute(R"re(<span title="(.*?)")re", page);
    links.Execute(R"re(void.....id="(.*?)")re", page);
    std::vector<BuiltInWord> words;
    int link = 1;
    // Titles are taken two at a time, a word and then its meaning, and each pair takes the next
    // link in order. Titles "apple", "苹果", "pear", "梨" give two words with the first and second
    // links. An empty word ends the list.
    for (int i = 1; i <= titles.MatchCount(); i += 2) {
        std::string en = titles.SubMatchText(i, 1);
        if (en.empty()) break;
        BuiltInWord word;
        word.en = std::move(en);
        word.ch = titles.SubMatchText(i + 1, 1);
        word.mp3 = links.SubMatchText(link++, 1);
        word.wc = extractWordClasses(word.ch, classes, WordClassRule::BuiltInList);
        words.push_back(std::move(word));
        // A meaning left empty ends the pairs as an empty word would.
        if (i + 1 <= titles.MatchCount() && titles.SubMatchText(i + 1, 1).empty()) break;
    }
    return words;
}

std::optional<int> downloadListUnit(const BuiltInDownload& download,
                                    const RegistrationContext& context, int unit, bool listen,
                                    int* missingRecordings) {
    // listIndex must lie in 1..lists.size(), since it is not checked here; downloadBuiltInList
    // checks it before calling.
    const WordListSource& source = download.lists[static_cast<std::size_t>(download.listIndex - 1)];
    WebPageRequest request;
    request.limits.stop = context.stop;
    // The page address is the source prefix followed by the decimal unit number, so unit 12
    // appends "12".
    std::string page =
        Utf8ToAnsi(WebPageAccess(source.addressPrefix + std::to_string(unit), request));
    // A stop yields 0, which the caller treats as the list's end.
    if (context.stop.stop_requested()) return 0;
    // Tabs and line breaks are removed so that a tag broken over lines still matches the patterns.
    std::erase_if(page, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    std::vector<BuiltInWord> words = parseBuiltInPage(page, download.classes);
    if (words.empty()) return 0;

    std::vector<UnitWord> unitWords;
    unitWords.reserve(words.size());
    for (const BuiltInWord& w : words) unitWords.push_back({w.en, w.ch, w.wc, w.mp3});
    // Nothing (nullopt) means the unit file failed; this differs from 0, which means no words.
    if (!writeUnitFile(source.name, unit, unitWords, UnitKind::BuiltIn)) return std::nullopt;
    // Recordings are fetched only with listening wanted and an engine given. Their failures only
    // add to the count and never fail the unit.
    if (listen && download.engine) {
        context.status(downloadingUnitStatus(unit));
        const RecordingsFetched fetched = downloadUnitRecordings(
            unitFolder(source.name, unit), words, *download.engine, context.stop,
            download.pollPause);
        if (missingRecordings) *missingRecordings += fetched.missing;
    }
    return static_cast<int>(words.size());
}

namespace {

// A downloaded file is kept as a recording only when it begins like one.
bool isRecording(const std::filesystem::path& file) {
    // Reads up to four bytes, and a shorter file passes only what was read.
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    return looksLikeMp3(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

}  // namespace

RecordingsFetched downloadUnitRecordings(const std::filesystem::path& folder,
                                         const std::vector<BuiltInWord>& words,
                                         DownloadEngine& engine, std::stop_token stop,
                                         std::chrono::milliseconds pollPause) {
    // A few at a time: a unit of thousands of words must not open thousands of connections.
    constexpr std::size_t kAtOnce = 4;
    // Earlier recordings are removed so a file from an earlier download cannot pass for one
    // fetched now.
    deleteFilesByPattern(folder, "*.mp3");
    RecordingsFetched fetched;
    struct Running {
        std::uint32_t task;
        std::string file;
    };
    std::vector<Running> running;
    // Without a task-info object, every polled task counts as failed.
    TaskInfoWrapper info;
    const bool canQuery = info.Create();
    const auto removePart = [&](const std::string& file) {
        std::error_code ec;
        std::filesystem::remove(folder / (file + ".part"), ec);
    };
    // Waits until fewer than `room` tasks run; a task that ends other than complete is missing.
    const auto waitFor = [&](std::size_t room) {
        while (running.size() >= room && !running.empty()) {
            for (auto it = running.begin(); it != running.end();) {
                std::int32_t stat = kTaskFailed;
                // A query that fails counts as failure, so a task that cannot be queried does not
                // stall the loop.
                if (canQuery && engine.XL_QueryTaskInfoEx(it->task, info.Pointer())) {
                    stat = info.stat();
                }
                if (stat == kTaskComplete || stat == kTaskStopped || stat == kTaskFailed) {
                    // A completed download that does not begin like an MP3 is deleted and counted
                    // missing.
                    if (stat == kTaskComplete && !isRecording(folder / it->file)) {
                        std::error_code ec;
                        std::filesystem::remove(folder / it->file, ec);
                        stat = kTaskFailed;
                    }
                    if (stat != kTaskComplete) {
                        ++fetched.missing;
                        removePart(it->file);
                    }
                    it = running.erase(it);
                } else {
                    ++it;
                }
            }
            if (running.size() < room || stop.stop_requested()) return;
            std::this_thread::sleep_for(pollPause);
        }
    };
    int number = 0;
    for (const BuiltInWord& word : words) {
        ++number;
        if (stop.stop_requested()) break;
        if (word.mp3.empty()) continue;
        ++fetched.wanted;
        // number counts every word, including those without a link, so the file follows the word's
        // position: the third word gives unit3.mp3 even when the second had no link.
        const std::string file = "unit" + std::to_string(number) + ".mp3";
        TaskParamWrapper param;
        std::uint32_t task = 0;
        // No task is created for a link that UrlExists rejects.
        if (UrlExists(word.mp3, stop) && param.Create(word.mp3, file, folder.string())) {
            task = engine.XL_CreateTask(param.Pointer());
        }
        // A task that cannot be created or started counts as missing at once.
        if (task == 0 || !engine.XL_StartTask(task)) {
            ++fetched.missing;
            continue;
        }
        running.push_back({task, file});
        waitFor(kAtOnce);
    }
    waitFor(1);
    // Stopped: what still runs is not waited for, and counts as missing.
    fetched.missing += static_cast<int>(running.size());
    return fetched;
}

RegistrationOutcome downloadBuiltInList(const BuiltInDownload& download,
                                        const RegistrationContext& context) {
    RegistrationOutcome outcome;
    // With an out-of-range index nothing is fetched, and the register button is enabled again.
    if (download.listIndex < 1 || download.listIndex > static_cast<int>(download.lists.size())) {
        outcome.enableRegister = true;
        return outcome;
    }
    const std::string& name = download.lists[static_cast<std::size_t>(download.listIndex - 1)].name;
    // The name is checked before it is used to build folders and files.
    if (!isSafeListName(name)) {
        context.dialogs.message(kReservedListNameMessage, kDefaultTitle, Icon::Warning);
        outcome.enableRegister = true;
        return outcome;
    }
    removeLeftoverFiles(listFolder(name));
    // A given listen value skips the question.
    const bool listen =
        download.listen ? *download.listen
                        : context.dialogs.ask(kAskBuiltInListeningMessage, kDefaultTitle,
                                              DialogButtons::YesNo, std::nullopt) == DialogButton::Yes;

    int missingRecordings = 0;
    // With units 1 to 3 holding words and unit 4 empty, units ends at 3 and unitFile names unit
    // 1's file.
    for (int unit = 1; unit <= download.maxUnits; ++unit) {
        context.setDownloadRunning(true);
        if (context.stop.stop_requested()) return outcome;
        std::optional<int> words =
            downloadListUnit(download, context, unit, listen, &missingRecordings);
        // A unit file that could not be written ends the download with a warning.
        if (!words) {
            context.dialogs.message(kUnitDocumentFailedMessage, kDefaultTitle, Icon::Warning);
            context.setDownloadRunning(false);
            outcome.enableRegister = true;
            return outcome;
        }
        if (*words == 0) break;
        if (outcome.units == 0) outcome.unitFile = unitFilePath(name, unit);
        outcome.units = unit;
        context.progress(unit, 0);
    }
    if (context.stop.stop_requested()) return outcome;

    // Registration happens only once every unit is in, and the missing-recordings warning appears
    // only after a successful registration.
    outcome.registered = registerUser(context, name);
    if (outcome.registered) {
        context.dialogs.message(kDownloadDoneMessage, kDefaultTitle, Icon::Information);
        if (missingRecordings > 0) {
            context.dialogs.message(std::to_string(missingRecordings) +
                                        " 个单词的录音没有下载下来。学习时这些单词会用合成的语音朗读，"
                                        "联网后再学到它们时会再试着下载。",
                                    kDefaultTitle, Icon::Warning);
        }
    }
    context.setDownloadRunning(false);
    // On success the window closes; otherwise the register button is enabled again.
    outcome.closeWindow = outcome.registered;
    outcome.enableRegister = !outcome.registered;
    return outcome;
}

}  // namespace wf
