// The offline dictionary data/dictionary.dat, made by tools/datagen from CC-CEDICT: two sorted
// indexes (Chinese headwords, lower-case English glosses) over one block of GB18030 text, read
// into memory with one read and searched by binary search.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

class DictionaryFile {
  public:
    // The file's bytes checked and kept; nothing when the file is missing or not a dictionary.
    static std::optional<DictionaryFile> load(const std::filesystem::path& path);
    static std::optional<DictionaryFile> fromBytes(std::string bytes);
    // data/dictionary.dat of the program folder, loaded once per process and shared; nothing
    // when it cannot be loaded (tried again on the next call).
    static std::shared_ptr<const DictionaryFile> shared();

    // The entry lines of a simplified or traditional headword ("苹果（蘋果） [píng guǒ] apple").
    std::optional<std::string> chinese(std::string_view headword) const;
    // The meaning lines of a lower-case English word or phrase ("n. 苹果").
    std::optional<std::string> english(std::string_view key) const;

    std::size_t chineseKeys() const { return m_chineseCount; }
    std::size_t englishKeys() const { return m_englishCount; }
    std::size_t bytes() const { return m_bytes.size(); }

  private:
    struct Row {
        std::uint32_t keyOffset, keyLength, valueOffset, valueLength;
    };
    std::optional<std::string> find(std::size_t firstRow, std::size_t count,
                                    std::string_view key) const;
    Row row(std::size_t index) const;

    std::string m_bytes;
    std::size_t m_chineseCount = 0;
    std::size_t m_englishCount = 0;
    std::size_t m_blob = 0;  // where the text block starts
};

}  // namespace wf
