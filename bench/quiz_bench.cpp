// Drawing the next quiz question: eight options from a library the size of the shipped one.
#include <benchmark/benchmark.h>

#include "study/quizdictation.h"

namespace {

wf::WordList words(int n) {
    wf::WordList list;
    for (int i = 0; i < n; ++i) {
        wf::WordEntry w;
        w.en = "word" + std::to_string(i);
        w.ch = "词义" + std::to_string(i);
        list.push_back(std::move(w));
    }
    return list;
}

void BM_DrawQuizQuestion(benchmark::State& state) {
    const wf::WordList library = words(static_cast<int>(state.range(0)));
    const wf::WordList day = words(20);
    std::mt19937 random(1);
    for (auto _ : state) {
        wf::QuizQuestion q = wf::drawQuizQuestion(day[3], library, day, random);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_DrawQuizQuestion)->Arg(5000);

}  // namespace
