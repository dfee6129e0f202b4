/*
 * Builds the download engine's two fixed-layout records on PackedRecord. Each wrapper's Create
 * adds the fields of its table in order with alignment 1, so each offset is the sum of the widths
 * before it, and then fills in the starting values. Texts are stored as little-endian UTF-16 with
 * a zero terminator, and numbers as little-endian integers of the field's width, which are the
 * forms xldl.cpp reads byte by byte. Until Create succeeds there are no fields, so the getters
 * return empty or zero values and the setters return false.
 */
#include "downloads/taskrecords.h"

#include <cstring>

#include "platform/codec.h"

namespace wf {
namespace {

struct FieldSpec {
    const char* name;
    std::size_t width;
};

// The parameter record, in order; the offsets follow from the widths.
constexpr FieldSpec kParamFields[] = {
    {"nReserved", 4},       {"szTaskUrl", 4168},     {"szRefUrl", 4168},
    {"szCookies", 8192},    {"szFilename", 520},     {"szReserved0", 520},
    {"szSavePath", 520},    {"hReserved", 4},        {"bReserved", 4},
    {"szReserved1", 128},   {"szReserved2", 128},    {"IsOnlyOriginal", 4},
    {"nReserved1", 4},      {"DisableAutoRename", 4}, {"IsResume", 4},
    {"reserved", 8192},
};

// The running sums put fail_code at 4, szFilename at 8, nTotalSize at 1048, fPercent at 1064,
// nSpeed at 1152 and the one-byte bIsOriginUsable at 1164, which are the offsets
// XL_QueryTaskInfoEx writes.
constexpr FieldSpec kInfoFields[] = {
    {"stat", 4},          {"fail_code", 4},       {"szFilename", 520},     {"szReserved0", 520},
    {"nTotalSize", 8},    {"nTotalDownload", 8},  {"fPercent", 4},         {"nReserved0", 4},
    {"nSrcTotal", 4},     {"nSrcUsing", 4},       {"nReserved1", 4},       {"nReserved2", 4},
    {"nReserved3", 4},    {"nReserved4", 4},      {"nReserved5", 8},       {"nDonationP2P", 8},
    {"nReserved6", 8},    {"nDonationOrgin", 8},  {"nDonationP2S", 8},     {"nReserved7", 8},
    {"nReserved8", 8},    {"nSpeed", 4},          {"nSpeedP2S", 4},        {"nSpeedP2P", 4},
    {"bIsOriginUsable", 1}, {"fHashPercent", 4},  {"IsCreatingFile", 4},   {"reserved", 256},
};

std::string littleEndian(std::int64_t value, int width) {
    std::string bytes(static_cast<std::size_t>(width), '\0');
    for (int i = 0; i < width; ++i) {
        // Going through uint64_t gives a negative value its two's-complement bytes, so -1 in width
        // 4 becomes FF FF FF FF; bytes above the width are dropped.
        bytes[static_cast<std::size_t>(i)] =
            static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    return bytes;
}

// The whole field: the text cut so that it and its terminator fit (never between the halves of
// a surrogate pair), then zeros.
std::string utf16Field(std::string_view utf8, std::size_t width) {
    std::u16string text = utf8ToUtf16(utf8);
    std::size_t units = width / 2;
    // A 520-byte field has 260 units and so holds at most 259 of them; if the 259th would be a
    // high surrogate, only 258 are kept.
    std::size_t length = std::min(text.size(), units - 1);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF) {
        --length;
    }
    // The string is built at the full width, so the write replaces the whole field and clears what
    // a longer earlier text left behind.
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

std::string textOfField(const std::string& bytes) {
    std::u16string text;
    // An odd trailing byte is ignored, and the text ends at the first zero unit or at the end of
    // the field.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) break;
        text += unit;
    }
    return utf16ToUtf8(text);
}

std::size_t widthOf(const PackedRecord& record, std::string_view field) {
    // The width comes from the length of the field's copy; 0 means there is no such field, and
    // setText refuses it.
    auto bytes = record.read(field);
    return bytes ? bytes->size() : 0;
}

}  // namespace

bool TaskParamWrapper::Create(std::string_view url, std::string_view fileName,
                              std::string_view savePath, std::string_view refUrl,
                              std::string_view cookies, bool onlyOriginal, bool disableAutoRename,
                              bool resume) {
    // With alignment 1 no field gets padding, so the 0xCC byte is never written.
    if (!m_record.create({1, 0xCC, kTaskParamSize, 1024})) return false;
    // These widths put szTaskUrl at 4, szRefUrl at 4172, szCookies at 8340, szFilename at 16532,
    // szSavePath at 17572 and IsResume at 18368, which are the offsets xldl.cpp reads. Changing
    // one width or the order moves every later field.
    for (const FieldSpec& f : kParamFields) {
        if (!m_record.addField(f.name, f.width)) {
            m_record.free();
            return false;
        }
    }
    setText("szTaskUrl", url);
    setText("szRefUrl", refUrl);
    setText("szCookies", cookies);
    setText("szFilename", fileName);
    setText("szSavePath", savePath);
    setFlag("IsOnlyOriginal", onlyOriginal);
    m_record.write("nReserved1", littleEndian(5, 4));
    setFlag("DisableAutoRename", disableAutoRename);
    setFlag("IsResume", resume);
    return true;
}

std::string TaskParamWrapper::text(std::string_view field) const {
    auto bytes = m_record.read(field);
    return bytes ? textOfField(*bytes) : std::string();
}

bool TaskParamWrapper::setText(std::string_view field, std::string_view value) {
    std::size_t width = widthOf(m_record, field);
    return width > 0 && m_record.write(field, utf16Field(value, width));
}

bool TaskParamWrapper::flag(std::string_view field) const {
    auto bytes = m_record.read(field);
    // Any nonzero byte counts as set, so a stored 256 also reads as true.
    return bytes && *bytes != std::string(bytes->size(), '\0');
}

bool TaskParamWrapper::setFlag(std::string_view field, bool value) {
    return m_record.write(field, littleEndian(value ? 1 : 0, 4));
}

bool TaskInfoWrapper::Create() {
    if (!m_record.create({1, 0xCC, kTaskInfoSize, 1024})) return false;
    for (const FieldSpec& f : kInfoFields) {
        if (!m_record.addField(f.name, f.width)) {
            m_record.free();
            return false;
        }
    }
    setInt("stat", kTaskStopped, 4);
    return true;
}

std::int64_t TaskInfoWrapper::int64(std::string_view field) const {
    auto bytes = m_record.read(field);
    if (!bytes || bytes->empty()) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = bytes->size(); i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
    }
    // Sign-extend from the field's width.
    std::size_t bits = bytes->size() * 8;
    // For example, fail_code bytes FF FF FF FF read as -1 rather than 4294967295. Eight-byte
    // fields need no extension, and the empty check above keeps bits - 1 from wrapping.
    if (bits < 64 && (value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(value);
}

bool TaskInfoWrapper::setInt(std::string_view field, std::int64_t value, int width) {
    return m_record.write(field, littleEndian(value, width));
}

std::string TaskInfoWrapper::szFilename() const {
    auto bytes = m_record.read("szFilename");
    return bytes ? textOfField(*bytes) : std::string();
}

bool TaskInfoWrapper::szFilename(std::string_view value) {
    // 520 is the width szFilename has in kInfoFields, so the whole field is replaced.
    return m_record.write("szFilename", utf16Field(value, 520));
}

float TaskInfoWrapper::fPercent() const {
    auto bytes = m_record.read("fPercent");
    if (!bytes) return 0;
    // int64 sign-extends the value, but the cast back keeps only the low 32 bits, which are the
    // float's stored bit pattern.
    std::uint32_t bits = static_cast<std::uint32_t>(int64("fPercent"));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool TaskInfoWrapper::fPercent(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return setInt("fPercent", bits, 4);
}

}  // namespace wf
