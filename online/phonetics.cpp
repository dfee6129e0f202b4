#include "online/phonetics.h"

#include <algorithm>
#include <mutex>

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

}  // namespace wf
