/*
 * Turns text into a line of pinyin with tone digits ("ni2 hao3") for a voice to read.
 * pinyinReading strips word-class marks, decodes the text into code points and, at each Han
 * character, takes the longest dictionary headword from there. It picks that headword's reading
 * through commonReadings or wordReading. Syllables gather in a run until a pause, then appendRun
 * applies spoken tone changes and writes each syllable as sound plus digit. Letters, digits and
 * unknown characters are copied as they stand. toneDigits converts marked pinyin alone, with no
 * dictionary and no tone changes.
 */
#include "online/pinyinreading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "online/dictionaryfile.h"

namespace wf {
namespace {

// The longest stretch of Han characters tried as one headword; a longer stretch is cut into
// headwords from its left end.
constexpr std::size_t kLongestWord = 8;

// bytes views the decoded text, so the output can copy each character's original UTF-8; the text
// must outlive the vector.
struct CodePoint {
    char32_t value;
    std::string_view bytes;
};

// Decodes by lead byte alone, without checking continuation bytes: "中" (E4 B8 AD) gives length 3,
// value 0xE4 & 0x0F = 4, then 0x138, then 0x4E2D. A sequence cut short at the end stops decoding
// and drops the rest.
std::vector<CodePoint> codePoints(std::string_view text) {
    std::vector<CodePoint> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A stray continuation byte (0x80–0xBF) counts as one unit of its own.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > text.size()) break;
        // 0x7F >> length keeps the payload bits of the lead byte: five for two bytes, four for
        // three, three for four.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back({value, text.substr(i, length)});
        i += length;
    }
    return out;
}

// The CJK unified ideographs, extension A, the compatibility ideographs and all of plane 2.
bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The abbreviations of word classes that dictionaries put before a meaning.
bool isWordClassMark(std::string_view word) {
    static constexpr std::array<std::string_view, 20> kMarks = {
        "n",   "v",    "vt",   "vi",    "a",   "adj", "adv", "prep", "conj", "pron",
        "int", "interj", "num", "art",  "aux", "abbr", "pl", "det",  "modal", "phr"};
    // Lowered, so "Adj" and "ADJ" count as marks too.
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kMarks.begin(), kMarks.end(), lower) != kMarks.end();
}

// A whole ASCII word from the list followed by "." becomes one space: "vt.study" gives " study",
// "n. 书" gives "  书". Only whole words are checked, so "xadj." is kept.
std::string withoutWordClassMarks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (isAsciiLetter(text[i]) && (i == 0 || !isAsciiLetter(text[i - 1]))) {
            std::size_t end = i;
            while (end < text.size() && isAsciiLetter(text[end])) ++end;
            if (end < text.size() && text[end] == '.' && isWordClassMark(text.substr(i, end - i))) {
                out += ' ';
                i = end + 1;
                continue;
            }
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// character views the text's bytes; lastOfWord and wordOfOne are set by pinyinReading for the rule
// on 一.
struct Syllable {
    std::string sound;  // without tone: "yin", "lv"
    int tone = 5;       // 1..4, 5 neutral
    std::string_view character;
    bool lastOfWord = false;
    bool wordOfOne = false;
};

// One marked pinyin syllable as sound and tone.
Syllable readSyllable(std::string_view marked) {
    // Marked vowels, each as its UTF-8 form, plain letter and tone.
    struct Mark {
        std::string_view utf8;
        char letter;
        int tone;
    };
    // ü carries tone 5, so it changes the letter to v but never the tone; capital marked vowels
    // give the lower-case letter.
    static constexpr Mark kMarks[] = {
        {"ā", 'a', 1}, {"á", 'a', 2}, {"ǎ", 'a', 3}, {"à", 'a', 4}, {"ē", 'e', 1}, {"é", 'e', 2},
        {"ě", 'e', 3}, {"è", 'e', 4}, {"ī", 'i', 1}, {"í", 'i', 2}, {"ǐ", 'i', 3}, {"ì", 'i', 4},
        {"ō", 'o', 1}, {"ó", 'o', 2}, {"ǒ", 'o', 3}, {"ò", 'o', 4}, {"ū", 'u', 1}, {"ú", 'u', 2},
        {"ǔ", 'u', 3}, {"ù", 'u', 4}, {"ǖ", 'v', 1}, {"ǘ", 'v', 2}, {"ǚ", 'v', 3}, {"ǜ", 'v', 4},
        {"ü", 'v', 5}, {"Ā", 'a', 1}, {"Á", 'a', 2}, {"Ǎ", 'a', 3}, {"À", 'a', 4}, {"Ē", 'e', 1},
        {"É", 'e', 2}, {"Ě", 'e', 3}, {"È", 'e', 4}, {"Ō", 'o', 1}, {"Ó", 'o', 2}, {"Ǒ", 'o', 3},
        {"Ò", 'o', 4}, {"ń", 'n', 2}, {"ň", 'n', 3}, {"ǹ", 'n', 4}, {"ḿ", 'm', 2},
    };
    Syllable syllable;
    for (std::size_t i = 0; i < marked.size();) {
        const char c = marked[i];
        if (isAsciiLetter(c)) {
            syllable.sound += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        bool found = false;
        for (const Mark& mark : kMarks) {
            // Compared at byte offset i; several marks in one syllable leave the last one's tone.
            // "lǜ" gives sound "lv", tone 4; a syllable without marks keeps tone 5.
            if (marked.substr(i, mark.utf8.size()) == mark.utf8) {
                syllable.sound += mark.letter;
                if (mark.tone != 5) syllable.tone = mark.tone;
                i += mark.utf8.size();
                found = true;
                break;
            }
        }
        // Bytes that are no letter and no listed mark are dropped.
        if (!found) ++i;  // "·", apostrophes and the like
    }
    return syllable;
}

// Splits at spaces and commas; a piece left with no letters is dropped, so "nǐ, hǎo" gives two
// syllables.
std::vector<Syllable> readSyllables(std::string_view pinyin) {
    std::vector<Syllable> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pinyin.size(); ++i) {
        if (i < pinyin.size() && pinyin[i] != ' ' && pinyin[i] != ',') continue;
        if (i > start) {
            Syllable syllable = readSyllable(pinyin.substr(start, i - start));
            if (!syllable.sound.empty()) out.push_back(std::move(syllable));
        }
        start = i + 1;
    }
    return out;
}

struct Reading {
    std::string pinyin;  // marked, as the entry gives it
    std::string senses;
};

// Each line of the entries is read as "headword [pinyin] senses". A line without " [" followed by
// "] " is skipped. A trailing CR is cut so the senses end cleanly.
std::vector<Reading> readings(const std::string& entries) {
    std::vector<Reading> out;
    std::size_t start = 0;
    while (start < entries.size()) {
        std::size_t end = entries.find('\n', start);
        if (end == std::string::npos) end = entries.size();
        std::string_view line(entries.data() + start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t open = line.find(" [");
        const std::size_t close = open == std::string_view::npos ? open : line.find("] ", open);
        if (close != std::string_view::npos) {
            out.push_back({std::string(line.substr(open + 2, close - open - 2)),
                           std::string(line.substr(close + 2))});
        }
        start = end + 1;
    }
    return out;
}

// Proper names are the readings whose pinyin starts with a capital letter.
bool isProperName(const Reading& reading) {
    return !reading.pinyin.empty() && reading.pinyin[0] >= 'A' && reading.pinyin[0] <= 'Z';
}

bool isMarginal(const Reading& reading) {
    for (std::string_view prefix : {"used in", "variant of", "old variant", "unofficial variant",
                                    "surname", "archaic", "(archaic)", "Japanese variant"}) {
        if (reading.senses.starts_with(prefix)) return true;
    }
    return false;
}

// The usual reading of characters whose dictionary entries list a rarer one first, or whose
// common use alone is another than inside words.
const std::unordered_map<std::string_view, std::string_view>& commonReadings() {
    // Consulted only for a single character, and before the dictionary, so 了 reads "le" with tone
    // 5 even when its entries list "liǎo" first.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"读", "dú"},   {"重", "zhòng"}, {"着", "zhe"},   {"要", "yào"},   {"行", "xíng"},
        {"长", "cháng"}, {"乐", "lè"},   {"得", "de"},    {"地", "de"},    {"了", "le"},
        {"的", "de"},   {"只", "zhǐ"},   {"种", "zhǒng"}, {"数", "shù"},   {"便", "biàn"},
        {"干", "gàn"},  {"几", "jǐ"},    {"少", "shǎo"},  {"相", "xiāng"}, {"当", "dāng"},
        {"差", "chà"},  {"空", "kōng"},  {"发", "fā"},    {"觉", "jué"},   {"调", "diào"},
        {"朝", "cháo"}, {"传", "chuán"}, {"假", "jiǎ"},   {"教", "jiāo"},  {"量", "liàng"},
        {"难", "nán"},  {"处", "chù"},   {"分", "fēn"},   {"和", "hé"},    {"为", "wèi"},
        {"没", "méi"},  {"还", "hái"},   {"都", "dōu"},   {"好", "hǎo"},   {"看", "kàn"},
        {"中", "zhōng"}, {"大", "dà"},   {"给", "gěi"},   {"背", "bèi"},   {"转", "zhuǎn"},
        {"倒", "dào"},  {"应", "yīng"},  {"省", "shěng"}, {"弹", "tán"},   {"结", "jié"},
        {"血", "xuè"},  {"薄", "báo"},   {"称", "chēng"}, {"冲", "chōng"}, {"担", "dān"},
        {"尽", "jìn"},  {"累", "lèi"},   {"落", "luò"},   {"强", "qiáng"}, {"切", "qiē"},
        {"散", "sàn"},  {"似", "sì"},    {"号", "hào"},   {"喝", "hē"},    {"划", "huá"},
        {"间", "jiān"}, {"将", "jiāng"}, {"角", "jiǎo"},  {"卡", "kǎ"},    {"兴", "xìng"},
        {"系", "xì"},   {"与", "yǔ"},    {"载", "zài"},   {"正", "zhèng"}, {"作", "zuò"},
        {"么", "me"},   {"吗", "ma"},    {"呢", "ne"},    {"吧", "ba"},    {"啊", "a"},
        {"们", "men"},  {"哪", "nǎ"},    {"那", "nà"},    {"什", "shén"},  {"会", "huì"},
        {"藏", "cáng"}, {"奇", "qí"},    {"降", "jiàng"}, {"盛", "shèng"}, {"露", "lù"},
        {"曾", "céng"}, {"参", "cān"},   {"供", "gōng"},  {"模", "mó"},    {"鲜", "xiān"},
    };
    return table;
}

// The reading of a headword of count characters; nothing when the entries give none that fits.
std::optional<std::vector<Syllable>> wordReading(const std::string& entries, std::size_t count) {
    // Only a reading with exactly count syllables is taken. For no such reading the result is
    // nothing, and the caller tries a shorter headword.
    const std::vector<Reading> all = readings(entries);
    // Pass 0 skips proper names and marginal senses, pass 1 only marginal ones, pass 2 none;
    // within a pass the first fitting line wins.
    for (int pass = 0; pass < 3; ++pass) {
        for (const Reading& reading : all) {
            // First the common readings, then proper names, then anything.
            if (pass == 0 && (isProperName(reading) || isMarginal(reading))) continue;
            if (pass == 1 && isMarginal(reading)) continue;
            std::vector<Syllable> syllables = readSyllables(reading.pinyin);
            if (syllables.size() == count) return syllables;
        }
    }
    return std::nullopt;
}

bool isNumeral(std::string_view c) {
    // 第 is listed so that ordinals such as 第一 keep 一 in the first tone.
    static constexpr std::array<std::string_view, 14> kNumerals = {
        "零", "一", "二", "两", "三", "四", "五", "六", "七", "八", "九", "十", "百", "第"};
    return std::find(kNumerals.begin(), kNumerals.end(), c) != kNumerals.end();
}

// The tone changes of spoken Mandarin inside a stretch of syllables without a pause.
void changeTones(std::vector<Syllable>& run) {
    // Stops before the last syllable, since both rules look at the tone after.
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        Syllable& s = run[i];
        const int next = run[i + 1].tone;
        // 一 before a fourth or neutral tone becomes second (一样 yi2 yang4), before any other tone
        // fourth (一天 yi4 tian1).
        if (s.character == "一" && s.sound == "yi" && s.tone == 1) {
            // Counting and ordinals keep the first tone, as does 一 ending a word (统一).
            const bool counted = (i > 0 && isNumeral(run[i - 1].character)) ||
                                 isNumeral(run[i + 1].character);
            // 一 closing a word of two or more characters keeps its tone; 一 as a word of its own
            // still changes.
            if (counted || (s.lastOfWord && !s.wordOfOne)) continue;
            // Before a neutral tone it is mostly 个, at heart a fourth tone.
            s.tone = next == 4 || next == 5 ? 2 : 4;
        } else if (s.character == "不" && s.sound == "bu" && s.tone == 4 && next == 4) {
            // 不要 is read bu2 yao4.
            s.tone = 2;
        }
    }
    // A run of third tones: all but the last are said in the second.
    for (std::size_t i = 0; i < run.size();) {
        // Runs of third tones are found after the rules above, so their new tones never count as
        // third: 我很好 becomes wo2 hen2 hao3.
        std::size_t end = i;
        while (end < run.size() && run[end].tone == 3) ++end;
        for (std::size_t k = i; end > i && k + 1 < end; ++k) run[k].tone = 2;
        // Steps past a run, or one syllable when none starts here.
        i = end > i ? end : i + 1;
    }
}

// Tone changes never cross a pause because each run is flushed and cleared here; an empty run
// writes nothing.
void appendRun(std::string& out, std::vector<Syllable>& run) {
    changeTones(run);
    for (const Syllable& s : run) {
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += s.sound;
        out += static_cast<char>('0' + s.tone);
    }
    run.clear();
}

}  // namespace

// "nǐ hǎo" gives "ni3 hao3".
std::string toneDigits(std::string_view markedPinyin) {
    std::string out;
    for (const Syllable& s : readSyllables(markedPinyin)) {
        if (!out.empty()) out += ' ';
        out += s.sound;
        out += static_cast<char>('0' + s.tone);
    }
    return out;
}

std::string pinyinReading(std::string_view text, const DictionaryFile* dictionary) {
    const std::string plain = withoutWordClassMarks(text);
    // Without a dictionary, only the word-class marks are removed.
    if (!dictionary) return plain;
    const std::vector<CodePoint> points = codePoints(plain);
    std::string out;
    std::vector<Syllable> run;  // syllables since the last pause
    for (std::size_t i = 0; i < points.size();) {
        if (!isHan(points[i].value)) {
            const char32_t c = points[i].value;
            const bool pause = c == U'，' || c == U'、' || c == U'；' || c == U'：' || c == U'。' ||
                               c == U'！' || c == U'？' || c == U',' || c == U';' || c == U':' ||
                               c == U'.' || c == U'!' || c == U'?' || c == U'\n';
            if (pause) {
                appendRun(out, run);
                const bool full = c == U'。' || c == U'！' || c == U'？' || c == U'.' ||
                                  c == U'!' || c == U'?';
                while (!out.empty() && out.back() == ' ') out.pop_back();
                if (!out.empty() && out.back() != ',' && out.back() != '.') out += full ? ". " : ", ";
            } else if (c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\r') {
                // A blank between words is no pause for the tones.
            } else {
                // Letters and digits are read by the voice as they stand.
                appendRun(out, run);
                // An ASCII letter or digit right after another stays glued to it, so "abc" remains
                // one word for the voice.
                const bool wordGoesOn = i > 0 && points[i - 1].value < 0x80 &&
                                        std::isalnum(static_cast<int>(points[i - 1].value));
                if (!out.empty() && out.back() != ' ' && !wordGoesOn) out += ' ';
                out.append(points[i].bytes);
                if (i + 1 < points.size() && isHan(points[i + 1].value)) out += ' ';
            }
            ++i;
            continue;
        }
        // The longest headword from here.
        std::size_t end = i;
        while (end < points.size() && end - i < kLongestWord && isHan(points[end].value)) ++end;
        std::size_t taken = 0;
        std::vector<Syllable> word;
        // Tries the longest piece first: in "你好吗" the three characters fail, then "你好" is taken
        // with n = 2.
        for (std::size_t n = end - i; n >= 1 && !taken; --n) {
            std::string piece;
            for (std::size_t k = i; k < i + n; ++k) piece.append(points[k].bytes);
            if (n == 1) {
                if (auto common = commonReadings().find(piece); common != commonReadings().end()) {
                    word = readSyllables(common->second);
                    taken = 1;
                    break;
                }
            }
            const std::optional<std::string> entries = dictionary->chinese(piece);
            // A piece that is no headword leaves the loop to try one character fewer.
            if (!entries) continue;
            if (auto syllables = wordReading(*entries, n)) {
                word = std::move(*syllables);
                taken = n;
            }
        }
        // A character neither table nor dictionary knows is written as itself, set apart by
        // spaces, and the run is flushed before it.
        if (!taken) {
            // Unknown to the dictionary: the voice reads the character itself.
            appendRun(out, run);
            if (!out.empty() && out.back() != ' ') out += ' ';
            out.append(points[i].bytes);
            out += ' ';
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < word.size(); ++k) {
            // Readings of n syllables were only taken for n characters, so points[i + k] stays
            // within the headword.
            word[k].character = points[i + k].bytes;
            word[k].lastOfWord = k + 1 == word.size();
            word[k].wordOfOne = word.size() == 1;
            run.push_back(std::move(word[k]));
        }
        i += taken;
    }
    // The last run is flushed; a closing comma is trimmed, but a full stop keeps its ".".
    appendRun(out, run);
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    return out;
}

}  // namespace wf
