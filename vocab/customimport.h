// The custom import: a plain-text file of the learner's own, one word per line, becomes unit 1
// of a list named after the file, and the learner is registered for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/referencedata.h"
#include "vocab/registration.h"
#include "vocab/wordlookups.h"

namespace wf {

struct CustomImport {
    std::filesystem::path file;
    std::vector<WordClass> classes;
    WordLookups lookups;
    // "0" no recordings, "1" American, "2" British; asked when online and not given here.
    std::optional<std::string> listening;
};

RegistrationOutcome importCustomList(const CustomImport& import, const RegistrationContext& context);

// The file as program text, whichever way an editor saved it: UTF-8 with or without a byte-order
// mark, UTF-16 with one, else GB18030. Text after a zero byte is ignored. Nothing when the file
// cannot be read.
std::optional<std::string> readWordListText(const std::filesystem::path& file);

// The lines the import numbers: split at CR LF, LF or CR, without lines that hold nothing but
// ASCII blanks. A line of ideographic spaces stays: it is a line, and becomes an empty word.
std::vector<std::string> importLines(std::string_view text);

}  // namespace wf
