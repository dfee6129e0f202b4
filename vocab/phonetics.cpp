/*
 * Looks up a word's phonetic transcription in data/phonetics.dat. fromBytes keeps the records that
 * have both fields and sorts them by word. find cleans up the query and binary-searches the sorted
 * entries. shared keeps one parsed file behind a mutex, so every caller of offlinePhonetic uses
 * the same copy until the path changes.
 */
#include "vocab/phonetics.h"

#include <algorithm>
#include <mutex>

#include "app/programfolder.h"
#include "platform/fileio.h"
#include "vocab/referencedata.h"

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
    PhoneticFile file;
    for (ReferenceRecord& r : parseReferenceRecords(bytes)) {
        // Records missing the word or the transcription are skipped.
        if (r.field1.empty() || r.field2.empty()) continue;
        file.m_entries.emplace_back(std::move(r.field1), std::move(r.field2));
    }
    // The generator writes the file sorted; a hand-edited one is sorted here, first line winning.
    if (!std::is_sorted(file.m_entries.begin(), file.m_entries.end(),
                        [](const auto& a, const auto& b) { return a.first < b.first; })) {
        // stable_sort keeps the file's order among equal words, and lower_bound in find returns
        // the first of them, so the earliest line wins.
        std::stable_sort(file.m_entries.begin(), file.m_entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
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
    // The path is computed on every call, and a different program folder causes a reload.
    std::filesystem::path path = programFolder() / "data" / "phonetics.dat";
    std::lock_guard lock(mutex);
    if (loaded && loadedFrom == path) return loaded;
    std::optional<PhoneticFile> file = load(path);
    // A failed load returns null and leaves the older cache in place; the next call tries again.
    if (!file) return nullptr;
    loaded = std::make_shared<const PhoneticFile>(std::move(*file));
    loadedFrom = path;
    return loaded;
}

std::optional<std::string> PhoneticFile::find(std::string_view word) const {
    while (!word.empty() && isBlankOrStop(word.front())) word.remove_prefix(1);
    while (!word.empty() && isBlankOrStop(word.back())) word.remove_suffix(1);
    // Words longer than 64 bytes are refused before the copy, which keeps the copy inside buffer.
    if (word.empty() || word.size() > kLongestWord) return std::nullopt;
    char buffer[kLongestWord];
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        // Only ASCII capitals are folded, and other bytes compare as they are, so "Apple," is
        // stripped to "Apple" and looked up as "apple".
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    std::string_view key(buffer, word.size());
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    // lower_bound gives the first entry not below the key, so only an exact match counts.
    if (it == m_entries.end() || it->first != key) return std::nullopt;
    return it->second;
}

std::optional<std::string> offlinePhonetic(std::string_view word) {
    std::shared_ptr<const PhoneticFile> file = PhoneticFile::shared();
    if (!file) return std::nullopt;
    return file->find(word);
}

}  // namespace wf
