// 学习统计 with a year's review log of 100,000 answers over 10,000 words: from the menu item to
// the window painted (the log read and replayed, the figures counted, the charts built and
// drawn). 错词本 over the same log beside it.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

#include "app/ui/mainwindow.h"
#include "app/ui/windowlauncher.h"
#include "bench/reviewlogfixture.h"
#include "home/programfolder.h"
#include "home/settings.h"
#include "platform/fileio.h"
#include "study/reviewlog.h"
#include "study/ui/learnservices.h"
#include "study/ui/mistakeswindow.h"
#include "study/ui/statisticswindow.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/fakespeech.h"
#include "vocab/vocabtree.h"
#include "vocab/wordfile.h"

namespace {

namespace fs = std::filesystem;
// 10,000 words make 200 units of 50, and the log gives each word ten answers, 100,000 in all.
constexpr int kWords = 10'000;

// A program folder whose learner has the 10,000 words in 200 units of 50 and the year's log.
fs::path makeProgramFolder() {
    const fs::path home = fs::temp_directory_path() / "wordfern-statistics-bench";
    // Removing the fixed folder first keeps files from an earlier run out of the measurement.
    fs::remove_all(home);
    fs::create_directories(home);
    wf::setProgramFolder(home);
    wf::writeSetting("settings", "default", "u");
    wf::writeSetting("u", "class", "L");
    wf::writeSetting("u", "study", "1.1");
    wf::writeSetting("u", "schedule", "fsrs");
    for (int unit = 1; unit <= kWords / 50; ++unit) {
        wf::WordDocument document("L");
        for (int i = 0; i < 50; ++i) {
            wf::WordEntry w;
            // The names run from word0 to word9999, the same names the review log uses, so every
            // logged answer refers to a word in the files.
            w.en = "word" + std::to_string((unit - 1) * 50 + i);
            w.ch = "词义";
            w.num = "1";
            document.appendStudyEntry(w, {2026, 1, 1, 8, 0, i});
        }
        fs::create_directories(wf::unitFolder("L", unit));
        document.save(wf::unitFilePath("L", unit));
    }
    fs::create_directories(wf::reviewLogPath("L", "u").parent_path());
    // The review log's result is checked, but the unit saves above are not.
    if (!wf::writeFileAtomically(wf::reviewLogPath("L", "u"), wf::bench::yearOfReviewLog(kWords)))
        std::fprintf(stderr, "review log not written\n");
    return home;
}

template <typename Window>
void openAndPaint(benchmark::State& state, const char* menuItem) {
    const fs::path home = makeProgramFolder();
    wf::test::FakeDialogs dialogs;
    wf::WindowLauncher launcher(dialogs);
    // Fake speech and a manual clock set to one fixed moment keep the figures the same from run to
    // run.
    launcher.setLearnServices(wf::LearnServices::offline(
        std::make_unique<wf::test::FakeSpeech>(),
        std::make_unique<wf::ManualClock>(wf::LocalTime{2026, 9, 1, 12, 0, 0})));
    wf::MainWindow* main = launcher.loadMainWindow();
    // Events queued while the main window was set up are handled before any timing starts.
    QCoreApplication::processEvents();
    // The action is looked up by its object name, the menu text passed in.
    QAction* item = main->findChild<QAction*>(menuItem);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // trigger emits at once, so any window its slot opens already exists when the top-level
        // widgets are scanned. If more than one matches, the last one found is used.
        item->trigger();
        Window* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<Window*>(w)) window = found;
        }
        if (!window) {
            state.SkipWithError("no window");
            break;
        }
        // repaint draws at once, unlike update, which would only queue the paint. That puts the
        // drawing inside the timed span.
        window->repaint();  // every child drawn, the charts among them
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // if constexpr compiles only the branch for the given window type, so each type needs only
        // the accessor it uses.
        if constexpr (std::is_same_v<Window, wf::StatisticsWindow>) {
            state.counters["daysWithAnswers"] =
                static_cast<double>(window->statistics().answersPerDay.size());
        } else {
            state.counters["words"] = window->words().size();
        }
        // Deleting the window and then handling events means the next iteration's scan finds only
        // the newly opened window.
        delete window;
        QCoreApplication::processEvents();
    }
    delete main;
    fs::remove_all(home);
}

void BM_StatisticsWindowShown(benchmark::State& state) {
    openAndPaint<wf::StatisticsWindow>(state, "学习统计");
}
BENCHMARK(BM_StatisticsWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MistakesWindowShown(benchmark::State& state) {
    openAndPaint<wf::MistakesWindow>(state, "错词本");
}
BENCHMARK(BM_MistakesWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps any platform already chosen. This must come before QApplication is
    // built, because the platform is picked then.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication takes its own options out of argc and argv before the benchmark library reads
    // the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
