// The offline phonetics data/phonetics.dat: "word---/ipa/" lines (American IPA converted from
// CMUdict by tools/datagen), kept sorted in memory and searched by binary search.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

class PhoneticFile {
  public:
    // Every "word---/ipa/" record of the bytes; other lines are skipped, as in every data file.
    static PhoneticFile fromBytes(std::string_view bytes);

    // Nothing when the file is missing or unreadable.
    static std::optional<PhoneticFile> load(const std::filesystem::path& path);
    // data/phonetics.dat of the program folder, loaded once per process and shared; nothing when
    // it cannot be loaded (tried again on the next call).
    static std::shared_ptr<const PhoneticFile> shared();

    // "/ˈwɔtɚ/" for "water", "Water" or " water. "; nothing for a word the file lacks.
    std::optional<std::string> find(std::string_view word) const;
    std::size_t size() const { return m_entries.size(); }

  private:
    struct Entry {
        std::uint32_t wordAt, wordLength, ipaAt, ipaLength;  // into m_text
    };
    std::string_view word(const Entry& e) const {
        return std::string_view(m_text).substr(e.wordAt, e.wordLength);
    }
    std::string m_text;            // the file's GB18030 bytes
    std::vector<Entry> m_entries;  // sorted by word
};

// The phonetic line of an English word from the shared file, or nothing.
std::optional<std::string> offlinePhonetic(std::string_view word);

// What follows a transcription that espeak-ng made rather than a dictionary.
inline constexpr std::string_view kMachinePhoneticMark = "（机器注音）";

// espeak-ng's American IPA ("wˈɔːɾɚ") written as the file writes CMUdict's ("/ˈwɔtɚ/"): r for ɹ,
// t for the flap and the glottal stop, no length marks, ə before a syllabic consonant, the stress
// mark before the syllable's longest English onset rather than its vowel, none on a word of one
// syllable, a secondary stress only before the main one and not next to it. Nothing when the
// text holds no vowel or a symbol that is no sound of English.
std::optional<std::string> phoneticFromEspeak(std::string_view espeakIpa);

}  // namespace wf
