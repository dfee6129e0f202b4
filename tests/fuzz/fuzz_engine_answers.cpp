// Service answers through the engines' own readers: the HTML renderer, the escape decoder and
// the example-section cut.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/enginetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string page(reinterpret_cast<const char*>(data), size);
    std::string html = page;
    wf::HtmlDocumentText(html);
    wf::DecodeJsonEscapes(page);
    wf::ExtractExampleText(page);
    wf::IsChineseText(page);
    return 0;
}
