/*
 * Keeps a record as one byte block and a list of fields, each an offset and width that is found by
 * its name. create must come first, because addField refuses fields until then. Each field goes at
 * the current end and the block grows in whole growth steps, so the order of the fields fixes
 * every offset. free returns the record to the uncreated state.
 */
#include "downloads/packedrecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace wf {
namespace {

std::uint32_t crcOf(std::string_view name) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

}  // namespace

bool PackedRecord::create(const Settings& settings) {
    free();
    m_settings = settings;
    // Both values divide in addField's arithmetic, so a zero falls back to a usable value.
    if (m_settings.alignment == 0) m_settings.alignment = 1;
    if (m_settings.growth == 0) m_settings.growth = 1024;
    try {
        m_block.assign(settings.initialSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_created = true;
    return true;
}

void PackedRecord::free() {
    m_block.clear();
    m_block.shrink_to_fit();
    m_fields.clear();
    m_end = 0;
    m_created = false;
}

const PackedRecord::Field* PackedRecord::find(std::string_view name) const {
    const std::uint32_t crc = crcOf(name);
    for (const Field& f : m_fields) {
        // The CRC lets most fields be skipped without a string comparison, and the full name
        // comparison still tells apart two names whose CRCs collide.
        if (f.crc == crc && f.name == name) return &f;
    }
    return nullptr;
}

bool PackedRecord::addField(std::string_view name, std::size_t width, std::string_view initial) {
    if (!m_created || find(name)) return false;
    const std::size_t align = m_settings.alignment;
    // The width is rounded up to the alignment: width 5 with alignment 4 takes 8 bytes, and the
    // last 3 of them are padding.
    const std::size_t padded = (width + align - 1) / align * align;
    const std::size_t needed = m_end + padded;
    try {
        if (needed > m_block.size()) {
            // The block grows in whole steps: a 1024-byte block that needs 1100 bytes with growth
            // 1024 takes one step, to 2048, and the new bytes are zero.
            std::size_t steps = (needed - m_block.size() + m_settings.growth - 1) / m_settings.growth;
            m_block.resize(m_block.size() + steps * m_settings.growth, 0);
        }
        m_fields.push_back({crcOf(name), std::string(name), m_end, width});
    } catch (const std::bad_alloc&) {
        return false;
    }
    unsigned char* at = m_block.data() + m_end;
    if (!initial.empty()) std::memcpy(at, initial.data(), std::min(initial.size(), width));
    std::memset(at + width, m_settings.padding, padded - width);
    m_end = needed;
    return true;
}

std::optional<std::string> PackedRecord::read(std::string_view name) const {
    const Field* f = find(name);
    if (!f) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(m_block.data() + f->offset), f->width);
}

bool PackedRecord::write(std::string_view name, std::string_view bytes) {
    const Field* f = find(name);
    if (!f) return false;
    if (!bytes.empty()) {
        // Bytes past the given length keep what the field held before, so a caller that wants the
        // field replaced passes its full width.
        std::memcpy(m_block.data() + f->offset, bytes.data(), std::min(bytes.size(), f->width));
    }
    return true;
}

std::optional<std::size_t> PackedRecord::offsetOf(std::string_view name) const {
    const Field* f = find(name);
    if (!f) return std::nullopt;
    return f->offset;
}

}  // namespace wf
