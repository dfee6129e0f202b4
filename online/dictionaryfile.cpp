/*
 * Reads a dictionary file held whole in memory. The file is an 8-byte magic, then three
 * little-endian 32-bit numbers (Chinese row count, English row count, blob size), then fixed
 * 16-byte rows, then a blob of key and value bytes. Chinese rows come first and English rows
 * follow, and each group is binary-searched by key, so each group's keys must be sorted in byte
 * order. shared() loads the program's dictionary.dat once per path and hands every caller the same
 * immutable object.
 */
#include "online/dictionaryfile.h"

#include <cstring>
#include <fstream>
#include <mutex>

#include "home/programfolder.h"
#include "platform/codec.h"

namespace wf {
namespace {

constexpr std::string_view kMagic = "WFDICT1\n";
constexpr std::size_t kHeader = 20;
constexpr std::size_t kRow = 16;

std::uint32_t le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // b[3] is widened before the shift, because an int shifted into the sign bit overflows.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

std::optional<DictionaryFile> DictionaryFile::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // Files over 2 GiB (1 << 31 bytes) are refused before any buffer is allocated.
    if (error || size > (std::uintmax_t{1} << 31)) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return fromBytes(std::move(bytes));
}

std::optional<DictionaryFile> DictionaryFile::fromBytes(std::string bytes) {
    if (bytes.size() < kHeader || std::string_view(bytes).substr(0, 8) != kMagic) {
        return std::nullopt;
    }
    DictionaryFile file;
    file.m_chineseCount = le32(bytes.data() + 8);
    file.m_englishCount = le32(bytes.data() + 12);
    // Computed in 64 bits so the size check below cannot wrap even with both counts near 2^32.
    std::uint64_t blobSize = le32(bytes.data() + 16);
    std::uint64_t rows = static_cast<std::uint64_t>(file.m_chineseCount) + file.m_englishCount;
    // The parts must fill the file exactly; every row is checked again when it is read.
    if (kHeader + rows * kRow + blobSize != bytes.size()) return std::nullopt;
    file.m_blob = kHeader + static_cast<std::size_t>(rows) * kRow;
    file.m_bytes = std::move(bytes);
    return file;
}

std::shared_ptr<const DictionaryFile> DictionaryFile::shared() {
    static std::mutex mutex;
    static std::filesystem::path loadedFrom;
    static std::shared_ptr<const DictionaryFile> loaded;
    std::filesystem::path path = dataFile("dictionary.dat");
    std::lock_guard lock(mutex);
    // A different path loads anew, and earlier holders keep their object through the shared_ptr. A
    // failed load returns nullptr but leaves the previously loaded file cached.
    if (loaded && loadedFrom == path) return loaded;
    std::optional<DictionaryFile> file = load(path);
    if (!file) return nullptr;
    loaded = std::make_shared<const DictionaryFile>(std::move(*file));
    loadedFrom = path;
    return loaded;
}

DictionaryFile::Row DictionaryFile::row(std::size_t index) const {
    // No bounds check: callers pass indices below the row counts, and fromBytes proved that those
    // rows fit the file.
    const char* p = m_bytes.data() + kHeader + index * kRow;
    return {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
}

std::optional<std::string> DictionaryFile::find(std::size_t firstRow, std::size_t count,
                                                std::string_view key) const {
    const std::size_t blobSize = m_bytes.size() - m_blob;
    // Offsets and lengths are 32-bit values added in 64 bits, so the sum cannot wrap. A row that
    // points outside the blob ends the lookup with no result.
    auto inBlob = [&](std::uint64_t offset, std::uint64_t length) {
        return offset + length <= blobSize;
    };
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        Row r = row(firstRow + middle);
        if (!inBlob(r.keyOffset, r.keyLength)) return std::nullopt;
        std::string_view candidate(m_bytes.data() + m_blob + r.keyOffset, r.keyLength);
        // std::string_view compares char as unsigned bytes, so the file must sort its keys in
        // unsigned byte order.
        int order = candidate.compare(key);
        if (order == 0) {
            if (!inBlob(r.valueOffset, r.valueLength)) return std::nullopt;
            return decodeGb18030Lenient(
                std::string_view(m_bytes.data() + m_blob + r.valueOffset, r.valueLength));
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DictionaryFile::chinese(std::string_view headword) const {
    if (headword.empty()) return std::nullopt;
    // Chinese keys are stored GB18030-encoded, so the UTF-8 headword is encoded before the search,
    // and the value is decoded back by find.
    return find(0, m_chineseCount, encodeGb18030(headword));
}

std::optional<std::string> DictionaryFile::english(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    // English keys are matched byte for byte, with no case folding, in the rows after the Chinese
    // ones.
    return find(m_chineseCount, m_englishCount, key);
}

}  // namespace wf
