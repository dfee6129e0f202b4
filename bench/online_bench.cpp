// The scraping expression and the page fetch, each beside the bare library call it wraps, so
// the overhead of the wrappers shows in one run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

// PCRE2_CODE_UNIT_WIDTH must be defined before pcre2.h is included. The value 8 makes the
// unsuffixed names such as pcre2_compile and pcre2_match mean the 8-bit library, which matches the
// byte strings used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "online/regexobject.h"
#include "online/webpageaccess.h"
#include "tests/support/loopbackserver.h"

namespace {

// About 2 MB of a dictionary page: many list rows, phonetics in brackets, and the section end
// marker the lookup expression looks for.
const std::string& page() {
    // The lambda runs once, on the first call. Every later call gets the same string back. Rows
    // are added until the text reaches 2 MiB, so the finished page is a little over that.
    static const std::string text = [] {
        std::string p = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
        int i = 0;
        while (p.size() < 2 * 1024 * 1024) {
            p += "<li class=\"row\"><span title=\"例句 " + std::to_string(i) + "\">word" +
                 std::to_string(i) + "</span> 释义：一个词的意思 meaning of it</li>\r\n";
            // Rows 0, 2000, 4000 and so on each add a bracketed phonetic line that ends in the
            // subsear_2 marker. These are the places pattern 0 can match.
            if (i % 2000 == 0)
                p += "<p>[ˈwɜːd" + std::to_string(i) + "] n. 单词<div class=\"subsear_2\">\r\n";
            ++i;
        }
        return p + "</body></html>";
    }();
    return text;
}

// Both regex benchmarks pick one of these by state.range(0). Index 0 is the lookup expression,
// which runs up to the section marker. Index 1 captures each span's title.
const char* const kPatterns[] = {R"(]([\s\S]*?)<div class="subsear_2">)",
                                 R"x(<span title="(.*?)")x"};

void regexObject(benchmark::State& state) {
    const std::string& text = page();
    const char* pattern = kPatterns[state.range(0)];
    int matches = 0;
    for (auto _ : state) {
        // A fresh object is built in every iteration, so the measured time covers its construction
        // as well as Execute.
        wf::RegexObject regex;
        regex.Execute(pattern, text);
        matches = regex.MatchCount();
        benchmark::DoNotOptimize(regex.SubMatchText(matches, 1));
    }
    state.counters["matches"] = matches;
    // Each iteration is counted as scanning the whole page, so the reported rate is bytes of text
    // per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(regexObject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same expression compiled once and JIT-matched in a global loop, results not kept. With
// range(1) set the first match validates the text's UTF-8 (as any safe use must, once per
// text); without it nothing is checked at all.
void barePcre2Jit(benchmark::State& state) {
    const bool validate = state.range(1) != 0;
    const std::string& text = page();
    // The pattern goes through wf::translateJsPattern before compiling, and .value() takes its
    // result as given.
    std::string pattern = wf::translateJsPattern(kPatterns[state.range(0)]).value();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    // The page's lines end in \r\n. ANYCRLF lets either a CR or an LF count as a newline.
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_CASELESS | PCRE2_MATCH_UNSET_BACKREF, &error, &offset, cc);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* mc = pcre2_match_context_create(nullptr);
    // The JIT stack starts at 32 KiB and may grow to 64 MiB. The lazy [\s\S]*? in pattern 0 can
    // span thousands of rows between markers.
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(mc, nullptr, stack);
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        std::size_t at = 0;
        // The options are reset in each pass, so when validation is on, every pass pays for the
        // UTF-8 check once.
        uint32_t options = validate ? 0 : PCRE2_NO_UTF_CHECK;
        while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at,
                           options, data, mc) > 0) {
            // Once the first match has checked the text, the later calls on the same text skip the
            // check.
            options = PCRE2_NO_UTF_CHECK;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            ++matches;
            // The next search starts at the end of the match. An empty match moves one unit on
            // instead, so the loop cannot stall: a match spanning [40,40) makes the next search
            // start at 41.
            at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(mc);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    pcre2_compile_context_free(cc);
}
// The four runs cover both patterns, each with the UTF-8 check on and off.
BENCHMARK(barePcre2Jit)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

wf::test::LoopbackServer& server() {
    // The server is made with new and never deleted, so it serves both fetch benchmarks for the
    // whole run. Its only route answers with 1 MiB of 'b'.
    static wf::test::LoopbackServer* s = [] {
        auto* created = new wf::test::LoopbackServer;
        created->on("/body", wf::test::Reply{200, std::string(1024 * 1024, 'b')});
        return created;
    }();
    return *s;
}

void webPageAccess(benchmark::State& state) {
    std::string url = server().url("/body");
    for (auto _ : state) {
        wf::WebPageRequest request;
        std::string body = wf::WebPageAccess(url, request);
        // Any body that is not exactly 1 MiB marks the run as failed instead of timing a partial
        // transfer.
        if (body.size() != 1024 * 1024) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 1024 * 1024));
}
BENCHMARK(webPageAccess)->Unit(benchmark::kMillisecond);

// This is the libcurl write callback. It appends size × count bytes, and returning that same count
// tells curl the data was taken. Any other count aborts the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void bareCurlGet(benchmark::State& state) {
    std::string url = server().url("/body");
    for (auto _ : state) {
        std::string body;
        // A new easy handle is made and cleaned up in every iteration, so each fetch includes its
        // own connection setup.
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(h);
        curl_easy_cleanup(h);
        if (body.size() != 1024 * 1024) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 1024 * 1024));
}
BENCHMARK(bareCurlGet)->Unit(benchmark::kMillisecond);

}  // namespace
