#include "vocab/builtindownload.h"

#include <algorithm>
#include <thread>

#include "downloads/downloadengine.h"
#include "downloads/taskrecords.h"
#include "online/regexobject.h"
#include "online/webpageaccess.h"
#include "vocab/vocabtree.h"
#include "vocab/wordclass.h"

namespace wf {

std::vector<BuiltInWord> parseBuiltInPage(std::string_view page,
                                          const std::vector<WordClass>& classes) {
    RegexObject titles;
    RegexObject links;
    titles.Execute(R"re(<span title="(.*?)")re", page);
    links.Execute(R"re(void.....id="(.*?)")re", page);
    std::vector<BuiltInWord> words;
    int link = 1;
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
                                    const RegistrationContext& context, int unit, bool listen) {
    const WordListSource& source = download.lists[static_cast<std::size_t>(download.listIndex - 1)];
    std::string page = Utf8ToAnsi(WebPageAccess(source.addressPrefix + std::to_string(unit)));
    std::erase_if(page, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    std::vector<BuiltInWord> words = parseBuiltInPage(page, download.classes);
    if (words.empty()) return 0;

    std::vector<UnitWord> unitWords;
    unitWords.reserve(words.size());
    for (const BuiltInWord& w : words) unitWords.push_back({w.en, w.ch, w.wc, w.mp3});
    if (!writeUnitFile(source.name, unit, unitWords, UnitKind::BuiltIn)) return std::nullopt;
    if (listen && download.engine) {
        context.status(downloadingUnitStatus(unit));
        downloadUnitRecordings(unitFolder(source.name, unit), words, *download.engine,
                               context.stop, download.pollPause);
    }
    return static_cast<int>(words.size());
}

void downloadUnitRecordings(const std::filesystem::path& folder,
                            const std::vector<BuiltInWord>& words, DownloadEngine& engine,
                            std::stop_token stop, std::chrono::milliseconds pollPause) {
    deleteFilesByPattern(folder, "*.mp3");
    std::uint32_t last = 0;
    int number = 0;
    for (const BuiltInWord& word : words) {
        ++number;
        if (stop.stop_requested()) return;
        if (word.mp3.empty() || !UrlExists(word.mp3)) continue;
        TaskParamWrapper param;
        if (!param.Create(word.mp3, "unit" + std::to_string(number) + ".mp3", folder.string())) {
            continue;
        }
        std::uint32_t task = engine.XL_CreateTask(param.Pointer());
        if (task == 0) continue;
        engine.XL_StartTask(task);
        last = task;
    }
    // A unit whose recordings all failed to start has no task to wait for.
    if (last == 0) return;
    TaskInfoWrapper info;
    if (!info.Create()) return;
    while (!stop.stop_requested()) {
        if (engine.XL_QueryTaskInfoEx(last, info.Pointer())) {
            std::int32_t stat = info.stat();
            if (stat == kTaskComplete || stat == kTaskStopped || stat == kTaskFailed) return;
        }
        std::this_thread::sleep_for(pollPause);
    }
}

RegistrationOutcome downloadBuiltInList(const BuiltInDownload& download,
                                        const RegistrationContext& context) {
    RegistrationOutcome outcome;
    if (download.listIndex < 1 || download.listIndex > static_cast<int>(download.lists.size())) {
        outcome.enableRegister = true;
        return outcome;
    }
    const std::string& name = download.lists[static_cast<std::size_t>(download.listIndex - 1)].name;
    if (!isSafeListName(name)) {
        context.dialogs.message(kReservedListNameMessage, kDefaultTitle, Icon::Warning);
        outcome.enableRegister = true;
        return outcome;
    }
    const bool listen =
        download.listen ? *download.listen
                        : context.dialogs.ask(kAskBuiltInListeningMessage, kDefaultTitle,
                                              DialogButtons::YesNo, std::nullopt) == DialogButton::Yes;

    for (int unit = 1; unit <= download.maxUnits; ++unit) {
        context.setDownloadRunning(true);
        if (context.stop.stop_requested()) return outcome;
        std::optional<int> words = downloadListUnit(download, context, unit, listen);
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

    outcome.registered = registerUser(context, name);
    if (outcome.registered) context.dialogs.message(kDownloadDoneMessage, kDefaultTitle, Icon::Information);
    context.setDownloadRunning(false);
    outcome.closeWindow = outcome.registered;
    outcome.enableRegister = !outcome.registered;
    return outcome;
}

}  // namespace wf
