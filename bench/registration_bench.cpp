// The registration's two heavy paths: importing a 1,000-line word list without network, and the
// download engine fetching a unit's 50 recordings at once beside one libcurl multi handle
// fetching the same files in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "home/programfolder.h"
#include "downloads/downloadengine.h"
#include "downloads/taskrecords.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/fakedialogs.h"
#include "vocab/customimport.h"
#include "vocab/gradedlists.h"
#include "vocab/wordlookups.h"

namespace {

namespace fs = std::filesystem;

fs::path makeFolder(const char* name) {
    fs::path folder = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A learner's list as it comes, made of the 1,000 commonest words: most lines carry both
// languages, every fifth only the English word, every seventh only the Chinese, some with a
// word-class mark or full-width letters. The lines with one language are looked up in the
// offline dictionary, as an import without network does.
std::string thousandLines() {
    std::vector<wf::BuiltInWord> words = wf::loadGradedWords({{"n.", "名词"}, {"v.", "动词"}});
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        const wf::BuiltInWord& w = words.at(static_cast<std::size_t>(i));
        std::string meaning = w.ch.substr(0, w.ch.find("，"));
        if (i % 5 == 0) {
            text += w.en;
        } else if (i % 7 == 0) {
            text += meaning;
        } else if (i % 3 == 0) {
            text += w.en + " n. " + w.ch;
        } else {
            text += "　" + w.en + "　" + meaning + "，ｍｅａｎｉｎｇ";
        }
        text += "\r\n";
    }
    return wf::encodeGb18030(text);
}

void importThousandLinesOffline(benchmark::State& state) {
    fs::path home = makeFolder("wordfern-bench-import-");
    wf::setProgramFolder(home);
    fs::create_directories(home / "data");
    for (const char* name : {"dictionary.dat", "graded.dat"}) {
        fs::create_symlink(fs::path(WF_SOURCE_DIR) / "data" / name, home / "data" / name);
    }
    fs::path file = home / "一千词.txt";
    wf::writeFileAtomically(file, thousandLines());
    wf::CustomImport import;
    import.file = file;
    import.classes = {{"adj.", "形容词"}, {"n.", "名词"}, {"v.", "动词"}};
    import.lookups = wf::registrationLookups();
    wf::test::FakeDialogs dialogs;
    wf::RegistrationContext context{dialogs, "bench", "20", {}, {}, nullptr, [] { return false; }};
    // The dictionary is read once per program; the import is what is measured.
    import.lookups.offlineMeaning("apple", {});
    for (auto _ : state) {
        wf::RegistrationOutcome outcome = wf::importCustomList(import, context);
        if (!outcome.registered) state.SkipWithError("the import registered nobody");
        dialogs.clear();
    }
    fs::remove_all(home);
}
BENCHMARK(importThousandLinesOffline)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kFiles = 50;

// Each round starts from an empty folder, as a unit's recordings do (the old ones went to the
// trash): what is measured is fetching, not replacing last round's files.
void emptyFolder(benchmark::State& state, const fs::path& folder) {
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    state.ResumeTiming();
}
constexpr std::size_t kFileSize = 20 * 1024;

wf::test::LoopbackServer& recordingServer() {
    static wf::test::LoopbackServer* server = [] {
        auto* s = new wf::test::LoopbackServer;
        for (int i = 1; i <= kFiles; ++i) {
            s->on("/r/" + std::to_string(i) + ".mp3",
                  {200, std::string(kFileSize, static_cast<char>('a' + i % 26)), "audio/mpeg"});
        }
        return s;
    }();
    return *server;
}

std::string recordingUrl(int i) {
    return recordingServer().url("/r/" + std::to_string(i) + ".mp3");
}

void xldlFiftyFilesAtOnce(benchmark::State& state) {
    wf::DownloadEngine engine{WF_XLDL_PATH};
    if (!engine.loaded()) {
        state.SkipWithError("libxldl.so did not load");
        return;
    }
    engine.XL_Init();
    fs::path folder = makeFolder("wordfern-bench-xldl-");
    for (auto _ : state) {
        emptyFolder(state, folder);
        std::vector<std::uint32_t> tasks;
        for (int i = 1; i <= kFiles; ++i) {
            wf::TaskParamWrapper param;
            param.Create(recordingUrl(i), "unit" + std::to_string(i) + ".mp3", folder.string(), {},
                         {}, false, false, false);
            std::uint32_t task = engine.XL_CreateTask(param.Pointer());
            engine.XL_StartTask(task);
            tasks.push_back(task);
        }
        // Every pending task is queried in turn, with a short pause after a pass that saw none
        // end: the engine tells a caller of the end only through its query.
        wf::TaskInfoWrapper info;
        info.Create();
        while (!tasks.empty()) {
            std::size_t before = tasks.size();
            std::erase_if(tasks, [&](std::uint32_t task) {
                if (!engine.XL_QueryTaskInfoEx(task, info.Pointer())) return false;
                int stat = info.stat();
                if (stat == wf::kTaskFailed) state.SkipWithError("a download failed");
                return stat == wf::kTaskComplete || stat == wf::kTaskFailed;
            });
            if (tasks.size() == before) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
    fs::remove_all(folder);
}
BENCHMARK(xldlFiftyFilesAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t toFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// The same 50 files through one multi handle on this thread, each written to its own file.
void curlMultiFiftyFiles(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fs::path folder = makeFolder("wordfern-bench-multi-");
    for (auto _ : state) {
        emptyFolder(state, folder);
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> handles;
        std::vector<std::FILE*> files;
        for (int i = 1; i <= kFiles; ++i) {
            std::FILE* file = std::fopen((folder / ("unit" + std::to_string(i) + ".mp3")).c_str(), "wb");
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, recordingUrl(i).c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &toFile);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
            curl_multi_add_handle(multi, easy);
            handles.push_back(easy);
            files.push_back(file);
        }
        int running = 0;
        do {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        } while (running);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            curl_multi_remove_handle(multi, handles[i]);
            curl_easy_cleanup(handles[i]);
            std::fclose(files[i]);
        }
        curl_multi_cleanup(multi);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
    fs::remove_all(folder);
}
BENCHMARK(curlMultiFiftyFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

