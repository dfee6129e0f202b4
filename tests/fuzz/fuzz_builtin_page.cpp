// Any bytes as a page of a built-in word list: the words come out without crashing or hanging,
// each with an English word, in valid UTF-8.
#include <algorithm>
#include <cstdint>
#include <string>

#include "online/webpageaccess.h"
#include "platform/codec.h"
#include "vocab/builtindownload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<wf::WordClass> table = {
        {"adj.", "形容词"}, {"adv.", "副词"}, {"vt.", "及物动词"}, {"n.", "名词"}, {"v.", "动词"},
    };
    // As the download reads a page: UTF-8, without tabs and line breaks.
    std::string page = wf::Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
    std::erase_if(page, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    for (const wf::BuiltInWord& word : wf::parseBuiltInPage(page, table)) {
        if (word.en.empty()) __builtin_trap();
        for (const std::string* text : {&word.en, &word.ch, &word.mp3, &word.wc}) {
            if (!wf::isValidUtf8(*text)) __builtin_trap();
        }
    }
    return 0;
}
