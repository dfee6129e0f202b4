// The record format of the shipped reference files: GB18030 text of "field 1---field 2" lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

struct ReferenceRecord {
    std::string field1;
    std::string field2;
    bool operator==(const ReferenceRecord&) const = default;
};

// Splits text into lines (CR LF, or a bare LF) and keeps the lines that split at "---" into
// exactly two parts; an empty part after the last separator does not count.
std::vector<ReferenceRecord> parseReferenceRecords(std::string_view bytes);
// The same split without copies, handing each record's two fields to take; the separators are
// ASCII, so it serves decoded text and GB18030 bytes alike.
void forEachReferenceRecord(std::string_view text,
                            const std::function<void(std::string_view, std::string_view)>& take);

}  // namespace wf
