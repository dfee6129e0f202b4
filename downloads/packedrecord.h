// A packed binary record built field by field: a zero-filled block, each field appended at the
// current end and found again by the CRC-32 of its name. The download engine's two records are
// made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

class PackedRecord {
  public:
    struct Settings {
        std::size_t alignment = 1;      // fields whose width is no multiple of it are padded
        unsigned char padding = 0xCC;   // the byte such padding is made of
        std::size_t initialSize = 0;    // the block's size when it is made
        std::size_t growth = 1024;      // the step it grows by when a field does not fit
    };

    PackedRecord() = default;
    // False when the memory cannot be had.
    bool create(const Settings& settings);
    void free();
    bool created() const { return m_created; }

    // Appends a field with its initial bytes (cut to the width). A name already present, or a
    // record that was not created, is refused.
    bool addField(std::string_view name, std::size_t width, std::string_view initial = {});
    // A copy of the field's bytes; nothing for an unknown field.
    std::optional<std::string> read(std::string_view name) const;
    // Copies bytes into the field from its start, never beyond its width; false for an unknown
    // field.
    bool write(std::string_view name, std::string_view bytes);

    std::optional<std::size_t> offsetOf(std::string_view name) const;
    unsigned char* data() { return m_block.empty() ? nullptr : m_block.data(); }
    std::size_t blockSize() const { return m_block.size(); }
    // Where the next field would start.
    std::size_t end() const { return m_end; }

  private:
    struct Field {
        std::uint32_t crc;
        std::string name;
        std::size_t offset;
        std::size_t width;
    };
    const Field* find(std::string_view name) const;

    Settings m_settings;
    bool m_created = false;
    std::vector<unsigned char> m_block;
    std::vector<Field> m_fields;
    std::size_t m_end = 0;
};

}  // namespace wf
