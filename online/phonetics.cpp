#include "online/phonetics.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "home/programfolder.h"
#include "platform/codec.h"
#include "platform/fileio.h"
#include "platform/referencerecords.h"

namespace wf {
namespace {

// Keys are lower-case ASCII words; anything longer is no word of the file.
constexpr std::size_t kLongestWord = 64;

bool isBlankOrStop(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.' || c == ',' || c == '!' ||
           c == '?' || c == ';' || c == ':' || c == '"';
}

}  // namespace

PhoneticFile PhoneticFile::fromBytes(std::string_view bytes) {
    // The bytes as they are and offsets into them: the file has tens of thousands of short
    // lines. GB18030 never uses "-", CR or LF inside a character, so the split is safe undecoded;
    // only the phonetic line found is decoded.
    PhoneticFile file;
    file.m_text = std::string(untilNul(bytes));
    if (file.m_text.size() > UINT32_MAX) return {};
    const char* start = file.m_text.data();
    forEachReferenceRecord(file.m_text, [&](std::string_view word, std::string_view ipa) {
        if (word.empty() || ipa.empty()) return;
        file.m_entries.push_back({static_cast<std::uint32_t>(word.data() - start),
                                  static_cast<std::uint32_t>(word.size()),
                                  static_cast<std::uint32_t>(ipa.data() - start),
                                  static_cast<std::uint32_t>(ipa.size())});
    });
    // The generator writes the file sorted; a hand-edited one is sorted here, first line winning.
    auto byWord = [&](const Entry& a, const Entry& b) { return file.word(a) < file.word(b); };
    if (!std::is_sorted(file.m_entries.begin(), file.m_entries.end(), byWord)) {
        std::stable_sort(file.m_entries.begin(), file.m_entries.end(), byWord);
    }
    return file;
}

std::optional<PhoneticFile> PhoneticFile::load(const std::filesystem::path& path) {
    std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes) return std::nullopt;
    return fromBytes(*bytes);
}

std::shared_ptr<const PhoneticFile> PhoneticFile::shared() {
    static std::mutex mutex;
    static std::filesystem::path loadedFrom;
    static std::shared_ptr<const PhoneticFile> loaded;
    std::filesystem::path path = dataFile("phonetics.dat");
    std::lock_guard lock(mutex);
    if (loaded && loadedFrom == path) return loaded;
    std::optional<PhoneticFile> file = load(path);
    if (!file) return nullptr;
    loaded = std::make_shared<const PhoneticFile>(std::move(*file));
    loadedFrom = path;
    return loaded;
}

std::optional<std::string> PhoneticFile::find(std::string_view text) const {
    while (!text.empty() && isBlankOrStop(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankOrStop(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > kLongestWord) return std::nullopt;
    char buffer[kLongestWord];
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    std::string_view key(buffer, text.size());
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [&](const Entry& e, std::string_view k) { return word(e) < k; });
    if (it == m_entries.end() || word(*it) != key) return std::nullopt;
    return decodeGb18030Lenient(std::string_view(m_text).substr(it->ipaAt, it->ipaLength));
}

std::optional<std::string> offlinePhonetic(std::string_view word) {
    std::shared_ptr<const PhoneticFile> file = PhoneticFile::shared();
    if (!file) return std::nullopt;
    return file->find(word);
}

namespace {

bool isVowel(char16_t c) {
    return std::u16string_view(u"iɪeɛæaɑɒɔoʊuʌəɚɝɜɐᵻ").find(c) != std::u16string_view::npos;
}

// Consonant groups that may begin an English syllable besides any single consonant but ŋ, as
// the data generator's phonetics cut CMUdict's words.
bool legalOnset(const std::vector<std::u16string>& group) {
    static const std::array<std::u16string_view, 42> kOnsets = {
        u"p l", u"b l", u"k l", u"ɡ l", u"f l", u"s l", u"p r", u"b r", u"t r", u"d r", u"k r",
        u"ɡ r", u"f r", u"θ r", u"ʃ r", u"t w", u"d w", u"k w", u"ɡ w", u"s w", u"θ w", u"s p",
        u"s t", u"s k", u"s m", u"s n", u"s f", u"s p l", u"s p r", u"s t r", u"s k r", u"s k w",
        u"s k l", u"p j", u"b j", u"k j", u"ɡ j", u"f j", u"v j", u"m j", u"h j", u"s k j"};
    if (group.empty()) return true;
    if (group.size() == 1) return group[0] != u"ŋ";
    std::u16string joined;
    for (const std::u16string& phone : group) joined += (joined.empty() ? u"" : u" ") + phone;
    return std::find(kOnsets.begin(), kOnsets.end(), joined) != kOnsets.end() ||
           joined == u"s p j";
}

// espeak-ng's symbols as the file's: the flap and glottal stop are t, ɹ is r, ᵻ ɪ, ɐ ə, ɜ ɝ.
std::optional<std::u16string> plainSymbols(std::u16string_view in) {
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        const char16_t next = i + 1 < in.size() ? in[i + 1] : u'\0';
        switch (c) {
            case u'ː': case u'ˑ': case u'\u0361': case u'‿': case u'-': case u'_': break;
            case u'ɹ': case u'r': out += u'r'; break;
            case u'ɾ': case u'ʔ': out += u't'; break;
            case u'ᵻ': out += u'ɪ'; break;
            case u'ɐ': out += u'ə'; break;
            case u'ɜ':
                out += u'ɝ';
                // espeak-ng may write the r after it: bird, ˈɜːɹ.
                while (i + 1 < in.size() && (in[i + 1] == u'ː' || in[i + 1] == u'ɹ')) ++i;
                break;
            case u'ɒ': out += u'ɑ'; break;
            case u'a': out += (next == u'ɪ' || next == u'ʊ') ? u'a' : u'ɑ'; break;
            case u'e': out += next == u'ɪ' ? u"e" : u"ɛ"; break;
            case u'o': {
                // four, fˈoːɹ: the r-coloured vowel the file writes ɔr.
                const char16_t after = next == u'ː' && i + 2 < in.size() ? in[i + 2] : next;
                out += next == u'ʊ' ? u"o" : after == u'ɹ' ? u"ɔ" : u"oʊ";
                break;
            }
            case u'g': out += u'ɡ'; break;
            case u'ɫ': out += u'l'; break;
            case u'ʍ': out += u'w'; break;
            case u'\u0329':  // a syllabic consonant: button, ˈbʌʔn̩, is /ˈbʌtən/
                if (!out.empty()) {
                    const char16_t consonant = out.back();
                    out.back() = u'ə';
                    out += consonant;
                }
                break;
            default:
                if (std::u16string_view(u"iɪɛæɑɔʊuʌəɚɝbdfhjklmnŋprstvwzðθʃʒɡˈˌ ").find(c) ==
                    std::u16string_view::npos) {
                    return std::nullopt;
                }
                out += c;
        }
    }
    return out;
}

// One word: the stress marks moved from the vowel to the syllable's onset.
std::optional<std::u16string> stressedWord(std::u16string_view word) {
    struct Unit {
        std::u16string text;
        bool vowel = false;
        char16_t stress = 0;  // of a vowel: the mark espeak-ng put before it
    };
    std::vector<Unit> units;
    char16_t pending = 0;
    for (std::size_t i = 0; i < word.size();) {
        const char16_t c = word[i];
        if (c == u'ˈ' || c == u'ˌ') {
            if (pending != u'ˈ') pending = c;
            ++i;
        } else if (isVowel(c)) {
            // One vowel, or a diphthong (aɪ, aʊ, eɪ, oʊ, ɔɪ); a vowel after it is a syllable of
            // its own (our, ˈaʊɚ).
            std::size_t end = i + 1;
            if (end < word.size() && std::u16string_view(u"aeoɔ").find(c) != std::u16string_view::npos &&
                (word[end] == u'ɪ' || word[end] == u'ʊ')) {
                ++end;
            }
            units.push_back({std::u16string(word.substr(i, end - i)), true, pending});
            pending = 0;
            i = end;
        } else {
            std::size_t length = 1;
            if ((c == u't' || c == u'd') && i + 1 < word.size() &&
                word[i + 1] == (c == u't' ? u'ʃ' : u'ʒ')) {
                length = 2;
            }
            units.push_back({std::u16string(word.substr(i, length)), false, 0});
            i += length;
        }
    }
    std::vector<std::size_t> vowels;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].vowel) vowels.push_back(i);
    }
    if (vowels.empty()) return std::nullopt;
    std::vector<std::size_t> starts = {0};
    for (std::size_t k = 1; k < vowels.size(); ++k) {
        std::vector<std::u16string> cluster;
        for (std::size_t i = vowels[k - 1] + 1; i < vowels[k]; ++i) cluster.push_back(units[i].text);
        std::size_t cut = 0;
        while (!legalOnset({cluster.begin() + static_cast<std::ptrdiff_t>(cut), cluster.end()})) {
            ++cut;
        }
        starts.push_back(vowels[k - 1] + 1 + cut);
    }
    std::size_t primary = vowels.size();
    for (std::size_t k = 0; k < vowels.size(); ++k) {
        if (units[vowels[k]].stress == u'ˈ') {
            primary = k;
            break;
        }
    }
    // A word read with a secondary stress only (our, ˌaʊɚ): that one is its main stress.
    for (std::size_t k = 0; k < vowels.size() && primary == vowels.size(); ++k) {
        if (units[vowels[k]].stress == u'ˌ') primary = k;
    }
    std::vector<char16_t> marks(units.size() + 1, 0);
    if (vowels.size() > 1) {
        for (std::size_t k = 0; k < vowels.size(); ++k) {
            if (k == primary) marks[starts[k]] = u'ˈ';
            else if (units[vowels[k]].stress == u'ˌ' && k + 1 < primary) marks[starts[k]] = u'ˌ';
        }
    }
    std::u16string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (marks[i]) out += marks[i];
        out += units[i].text;
    }
    return out;
}

}  // namespace

std::optional<std::string> phoneticFromEspeak(std::string_view espeakIpa) {
    if (espeakIpa.empty() || espeakIpa.size() > 1024 || !isValidUtf8(espeakIpa)) return std::nullopt;
    std::optional<std::u16string> plain = plainSymbols(utf8ToUtf16(espeakIpa));
    if (!plain) return std::nullopt;
    std::u16string result;
    std::size_t at = 0;
    while (at <= plain->size()) {
        std::size_t end = plain->find(u' ', at);
        if (end == std::u16string::npos) end = plain->size();
        if (end > at) {
            std::optional<std::u16string> word =
                stressedWord(std::u16string_view(*plain).substr(at, end - at));
            if (!word) return std::nullopt;
            if (!result.empty()) result += u' ';
            result += *word;
        }
        at = end + 1;
    }
    if (result.empty()) return std::nullopt;
    return "/" + utf16ToUtf8(result) + "/";
}

}  // namespace wf
