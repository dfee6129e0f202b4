// Chinese text as the Mandarin voice should read it: toned pinyin with tone digits ("yin2 hang2"),
// each word's reading taken from the offline dictionary by longest match, single characters read
// the common way, with the tone changes of spoken Mandarin (一 and 不 before other tones, a third
// tone before another). Word-class marks of a meaning ("n.", "vt.") are left out.
#pragma once

#include <string>
#include <string_view>

namespace wf {

class DictionaryFile;

// Without a dictionary the text comes back as it is, word-class marks left out.
std::string pinyinReading(std::string_view text, const DictionaryFile* dictionary);

// "yín háng" as {"yin2", "hang2"} joined by blanks: "yin2 hang2"; "lǜ" gives "lv4", a syllable
// without a mark tone 5.
std::string toneDigits(std::string_view markedPinyin);

}  // namespace wf
