// The lookup helpers beside the bare library calls they wrap, and the offline dictionary.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "online/dictionaryfile.h"
#include "online/enginetext.h"
#include "online/localdictionary.h"
#include "online/phonetics.h"

namespace {

// About 1 MB of an analysis page: nested blocks, inline markup, entities, scripts.
const std::string& page() {
    // Built once by an immediately called lambda. The script holds '<p>' inside a string literal,
    // and entities, nesting and "\r\n" recur in every block.
    static const std::string text = [] {
        std::string p = "<html><head><title>t</title><script>var a = '<p>';</script></head><body>";
        int i = 0;
        // Stops at the first size of at least 1,048,576 bytes, so the last block may overshoot a
        // little.
        while (p.size() < 1024 * 1024) {
            p += "<div class=\"row\"><p>***#**** 句子 " + std::to_string(i) +
                 " &amp; <b>subject</b> <i>verb</i>&nbsp;object</p><ul><li>一</li><li>two</li>"
                 "</ul><table><tr><td>a</td><td>b</td></tr></table></div>\r\n";
            ++i;
        }
        return p + "</body></html>";
    }();
    return text;
}

void bareHtmlParse(benchmark::State& state) {
    const std::string& html = page();
    for (auto _ : state) {
        htmlDocPtr doc =
            htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET | HTML_PARSE_COMPACT);
        benchmark::DoNotOptimize(doc);
        // Freeing the tree is inside the timed loop, so it is part of the measured cost.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(bareHtmlParse)->Unit(benchmark::kMillisecond);

void htmlDocumentText(benchmark::State& state) {
    for (auto _ : state) {
        // The copy is made inside the loop, so copying about 1 MB is part of each timed iteration.
        std::string html = page();
        benchmark::DoNotOptimize(wf::HtmlDocumentText(html));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
}
BENCHMARK(htmlDocumentText)->Unit(benchmark::kMillisecond);

const std::filesystem::path kDictionary =
    std::filesystem::path(WF_SOURCE_DIR) / "data" / "dictionary.dat";

// Reports the peak resident size, in kilobytes on Linux, not the current one. So it can only grow
// over the run.
long residentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void dictionaryLoad(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto file = wf::DictionaryFile::load(kDictionary);
        // A failed load counts as 0 bytes.
        bytes = file ? file->bytes() : 0;
        benchmark::DoNotOptimize(file);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_rss_MB"] = static_cast<double>(residentKb()) / 1024;
}
BENCHMARK(dictionaryLoad)->Unit(benchmark::kMillisecond);

void dictionaryLookup(benchmark::State& state) {
    static const auto file = wf::DictionaryFile::load(kDictionary);
    const char* const words[] = {"apple", "run", "computer", "苹果", "中国", "了"};
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ % 6 cycles through the six words in turn, English and Chinese alike.
        const char* word = words[i++ % 6];
        // An ASCII first byte sends the word to the English index. A UTF-8 lead byte (0x80 or
        // above) sends it to the Chinese one.
        benchmark::DoNotOptimize(static_cast<unsigned char>(word[0]) < 0x80 ? file->english(word)
                                                                            : file->chinese(word));
    }
}
BENCHMARK(dictionaryLookup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

const std::filesystem::path kPhonetics =
    std::filesystem::path(WF_SOURCE_DIR) / "data" / "phonetics.dat";

void phoneticsLoad(benchmark::State& state) {
    std::size_t words = 0;
    for (auto _ : state) {
        auto file = wf::PhoneticFile::load(kPhonetics);
        words = file ? file->size() : 0;
        benchmark::DoNotOptimize(file);
    }
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(phoneticsLoad)->Unit(benchmark::kMillisecond);

void phoneticLookup(benchmark::State& state) {
    static const auto file = wf::PhoneticFile::load(kPhonetics);
    // The list mixes a capitalised word and "zzyzx", so lookups that may miss are timed as well.
    const char* const words[] = {"water", "Apple", "yesterday", "information", "zzyzx", "the"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(file->find(words[i++ % 6]));
}
BENCHMARK(phoneticLookup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

// A whole answer of the engine, phonetic line included.
void localDictionaryWord(benchmark::State& state) {
    // The loaded files are copied into shared pointers once, because LocalDictionary takes both
    // files as shared_ptr.
    static const auto dictionary = std::make_shared<const wf::DictionaryFile>(
        *wf::DictionaryFile::load(kDictionary));
    static const auto phonetics =
        std::make_shared<const wf::PhoneticFile>(*wf::PhoneticFile::load(kPhonetics));
    wf::LocalDictionary engine(dictionary, phonetics);
    // Includes inflected forms and "zzyzx", so lookups that may miss are timed as well.
    const char* const words[] = {"water", "went", "apples", "better", "he", "zzyzx"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.lookup({.text = words[i++ % 6]}));
    }
}
BENCHMARK(localDictionaryWord)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace
