/*
 * Splits reference-file text into lines and each line at "---", handing a line on as a record only
 * when it has exactly two parts. parseReferenceRecords decodes the bytes to text first and copies
 * each pair into strings, since the views handed to take point into that local text.
 */
#include "platform/referencerecords.h"

#include "platform/codec.h"

namespace wf {
namespace {

constexpr std::string_view kSeparator = "---";

}  // namespace

void forEachReferenceRecord(std::string_view text,
                            const std::function<void(std::string_view, std::string_view)>& take) {
    std::string_view rest = text;
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        parts.clear();
        std::size_t start = 0;
        for (;;) {
            std::size_t at = line.find(kSeparator, start);
            if (at == std::string_view::npos) {
                parts.push_back(line.substr(start));
                break;
            }
            parts.push_back(line.substr(start, at - start));
            start = at + kSeparator.size();
        }
        // "a---b---" counts as two parts and gives a record; "a---" drops to one part and
        // "a---b---c" stays at three, so both are skipped.
        if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
        if (parts.size() == 2) take(parts[0], parts[1]);
    }
}

std::vector<ReferenceRecord> parseReferenceRecords(std::string_view bytes) {
    std::string text = decodeGb18030Lenient(untilNul(bytes));
    std::vector<ReferenceRecord> records;
    forEachReferenceRecord(text, [&](std::string_view field1, std::string_view field2) {
        records.push_back({std::string(field1), std::string(field2)});
    });
    return records;
}

}  // namespace wf
