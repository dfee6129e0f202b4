// From pressing the translate button to the answer in the edit box, against a loopback
// service, beside the engine's own lookup of the same answer on the calling thread: the
// difference is what the window adds (worker start, queued hand-over, showing the text).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "online/grammaranalysis.h"
#include "online/ui/translationwindow.h"
#include "platform/dialogs.h"
#include "tests/support/loopbackserver.h"

namespace {

// Each dialog answers as if it were dismissed (Cancel, no input, no file), so no modal ever waits
// for a user during a run.
class SilentDialogs : public wf::Dialogs {
  public:
    void message(std::string_view, std::string_view, wf::Icon) override {}
    wf::DialogButton ask(std::string_view, std::string_view, wf::DialogButtons,
                         std::optional<wf::Icon>) override {
        return wf::DialogButton::Cancel;
    }
    std::optional<std::string> input(std::string_view, std::string_view,
                                     std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> openFile(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

wf::test::LoopbackServer& server() {
    static wf::test::LoopbackServer s;
    // The route is registered only once, however many times server() is called; every request to
    // it gets the same fixed reply.
    static bool ready = [] {
        s.on("/sentence/getsenG.aspx",
             wf::test::Reply{200, "<p>***#******#***主语 I=**=</p><p>***#**** 简单句</p>"});
        return true;
    }();
    (void)ready;
    return s;
}

wf::ServiceConfig service() {
    wf::ServiceConfig config;
    config.address = server().url("/");
    // Removes the last character, the slash of the "/" path, so that the engine's own paths are
    // appended directly to the address.
    config.address.pop_back();
    return config;
}

void engineAlone(benchmark::State& state) {
    wf::GrammarAnalysis engine(service());
    for (auto _ : state) {
        // The lookup runs synchronously on this thread; DoNotOptimize keeps its result from being
        // discarded by the compiler.
        benchmark::DoNotOptimize(engine.lookup({.text = "I run."}));
    }
}
BENCHMARK(engineAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void buttonToResultShown(benchmark::State& state) {
    SilentDialogs dialogs;
    std::vector<std::unique_ptr<wf::TranslationEngine>> engines;
    engines.push_back(std::make_unique<wf::GrammarAnalysis>(service()));
    wf::TranslationWindow window(dialogs, std::move(engines));
    window.setCuePlayer({});
    window.show();
    auto* edit = window.findChild<QTextEdit*>("超级编辑框1");
    auto* button = window.findChild<QPushButton*>("按钮1");
    // The wait below ends only when the edit box holds exactly this text, the engine's rendering
    // of the loopback reply.
    const QString expected = "主语 I\n简单句";
    for (auto _ : state) {
        // Putting the input back replaces the previous answer, so the loop cannot match a result
        // left over from the last iteration.
        edit->setPlainText("I run.");
        button->click();
        while (edit->toPlainText() != expected) {
            // WaitForMoreEvents blocks until the worker's queued hand-over arrives, instead of
            // spinning the CPU while it waits.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // The window is a local object, so the attribute is cleared before its destructor runs at the
    // end of scope.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
}
BENCHMARK(buttonToResultShown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike study_bench, this overwrites any platform already set in the environment, so the
    // windows never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
