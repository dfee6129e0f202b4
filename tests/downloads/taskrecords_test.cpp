// The two download records byte for byte, and the packed record they are made of.
#include "downloads/taskrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace wf {
namespace {

// Checks PackedRecord and the two download records built on it by reading raw bytes at fixed
// offsets, not only through the accessors. bytesAt builds a little-endian integer by shifting in
// width bytes from the highest address down, so the byte at offset ends up least significant.
// asciiAt uses it to read UTF-16 text. Each expectation therefore pins a field's offset, width and
// byte order. The wrapper tests create a record before touching its fields; after Free, setters
// fail and getters return empty values.
std::uint64_t bytesAt(const void* record, std::size_t offset, int width) {
    const auto* p = static_cast<const unsigned char*>(record) + offset;
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The record's UTF-16 text at offset, as ASCII, up to its terminator.
std::string asciiAt(const void* record, std::size_t offset, std::size_t units) {
    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        // Each character takes two bytes; a zero unit is the terminator and ends the text even
        // when units remain.
        auto unit = bytesAt(record, offset + 2 * i, 2);
        if (unit == 0) break;
        text += static_cast<char>(unit);
    }
    return text;
}

TEST(PackedRecord, FieldsFollowEachOtherAndArePaddedToTheAlignment) {
    PackedRecord record;
    // The offsets and sizes below work out for an alignment of 4, a padding byte of 0xCC, a
    // starting block of 8 and growth steps of 16.
    ASSERT_TRUE(record.create({4, 0xCC, 8, 16}));
    ASSERT_TRUE(record.addField("a", 3, "xyzw"));  // initial bytes cut to the width
    ASSERT_TRUE(record.addField("b", 4));
    EXPECT_FALSE(record.addField("a", 2));  // a name that exists
    EXPECT_EQ(record.offsetOf("b"), 4u);
    EXPECT_EQ(record.read("a"), "xyz");
    // Field a is three bytes wide, so byte 3 is alignment padding and holds the fill byte; b
    // starts at 4.
    EXPECT_EQ(record.data()[3], 0xCC);
    // A field beyond the block grows it by whole steps.
    ASSERT_TRUE(record.addField("c", 20));
    EXPECT_EQ(record.offsetOf("c"), 8u);
    // c runs from 8 to 28, past the 8-byte block; one step of 16 gives 24, which is too small, so
    // two steps give 8 + 32 = 40.
    EXPECT_EQ(record.blockSize(), 8u + 32u);
    // Writes never pass the field's width.
    EXPECT_TRUE(record.write("b", "123456"));
    EXPECT_EQ(record.read("b"), "1234");
    // A new field's bytes start zeroed; the fill byte appears only in padding.
    EXPECT_EQ(record.read("c")->substr(0, 2), std::string(2, '\0'));
    EXPECT_FALSE(record.write("nope", "x"));
    EXPECT_FALSE(record.read("nope"));
    record.free();
    // After free, the record takes no more fields.
    EXPECT_FALSE(record.addField("d", 1));
}

TEST(TaskParamWrapper, DefaultsAndOffsetsOfTheRecord) {
    TaskParamWrapper param;
    ASSERT_TRUE(param.Create("http://example.org/a.mp3", "unit3.mp3", "/home/u/school/L/unit1"));
    const void* p = param.Pointer();
    EXPECT_EQ(param.record().end(), kTaskParamSize);
    EXPECT_EQ(asciiAt(p, 4, 2084), "http://example.org/a.mp3");
    EXPECT_EQ(asciiAt(p, 16532, 260), "unit3.mp3");
    EXPECT_EQ(asciiAt(p, 17572, 260), "/home/u/school/L/unit1");
    EXPECT_EQ(bytesAt(p, 18356, 4), 0u);  // IsOnlyOriginal
    EXPECT_EQ(bytesAt(p, 18360, 4), 5u);  // nReserved1
    EXPECT_EQ(bytesAt(p, 18364, 4), 0u);  // DisableAutoRename
    EXPECT_EQ(bytesAt(p, 18368, 4), 1u);  // IsResume
    EXPECT_TRUE(param.IsResume());
    EXPECT_FALSE(param.IsOnlyOriginal());
    EXPECT_FALSE(param.DisableAutoRename());
    // Every byte not written above is zero: the reserved fields and the unused text.
    const auto* bytes = static_cast<const unsigned char*>(p);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < kTaskParamSize; ++i) nonZero += bytes[i] != 0;
    // ASCII text in UTF-16 leaves one nonzero byte per character: 24 + 9 + 22 = 55. The values 5
    // and 1 in nReserved1 and IsResume add one byte each, giving 57.
    EXPECT_EQ(nonZero, std::string("http://example.org/a.mp3unit3.mp3/home/u/school/L/unit1").size() + 2);

    TaskParamWrapper flags;
    // The two true flags set bytes 18356 and 18364, and the false one clears the IsResume default.
    ASSERT_TRUE(flags.Create("u", "f", "/d", "http://ref/", "a=1", true, true, false));
    EXPECT_EQ(asciiAt(flags.Pointer(), 4172, 2084), "http://ref/");
    EXPECT_EQ(asciiAt(flags.Pointer(), 8340, 4096), "a=1");
    EXPECT_EQ(bytesAt(flags.Pointer(), 18356, 4), 1u);
    EXPECT_EQ(bytesAt(flags.Pointer(), 18364, 4), 1u);
    EXPECT_EQ(bytesAt(flags.Pointer(), 18368, 4), 0u);
}

TEST(TaskParamWrapper, LongTextIsCutToItsFieldWithATerminator) {
    TaskParamWrapper param;
    const std::string address = "http://x/" + std::string(3000 - 9, 'a');
    ASSERT_TRUE(param.Create(address, "f.mp3", "/tmp"));
    // The URL field holds 2084 units, so 2083 characters fit and the last unit stays a terminator
    // at 4 + 2 * 2083 = 4170.
    EXPECT_EQ(param.szTaskUrl(), address.substr(0, 2083));
    EXPECT_EQ(bytesAt(param.Pointer(), 4 + 2 * 2083, 2), 0u);
    // The next field is untouched.
    EXPECT_EQ(bytesAt(param.Pointer(), 4172, 2), 0u);
    // A character outside the basic plane is never cut in half.
    std::string name = std::string(258, 'n') + "\xF0\x9F\x98\x80";  // 258 units + a pair
    ASSERT_TRUE(param.szFilename(name));
    EXPECT_EQ(param.szFilename(), std::string(258, 'n'));
}

TEST(TaskParamWrapper, TextsReadBackAsTheyWereStored) {
    TaskParamWrapper param;
    // Non-ASCII text goes in as UTF-8, is stored as UTF-16 and must come back unchanged.
    ASSERT_TRUE(param.Create("http://例子.cn/音频?q=苹果", "单词 1.mp3", "/tmp/背单词"));
    EXPECT_EQ(param.szFilename(), "单词 1.mp3");
    EXPECT_EQ(param.szTaskUrl(), "http://例子.cn/音频?q=苹果");
    EXPECT_EQ(param.szSavePath(), "/tmp/背单词");
    EXPECT_EQ(bytesAt(param.Pointer(), 16532, 2), 0x5355u);  // 单
    // The setter reports success; the getter then reads the cleared flag.
    EXPECT_TRUE(param.IsResume(false));
    EXPECT_FALSE(param.IsResume());
    param.Free();
    EXPECT_EQ(param.Pointer(), nullptr);
    EXPECT_FALSE(param.szFilename("x"));
    EXPECT_EQ(param.szFilename(), "");
}

TEST(TaskInfoWrapper, StartsStoppedAndReadsEveryFieldAtItsOffset) {
    TaskInfoWrapper info;
    ASSERT_TRUE(info.Create());
    EXPECT_EQ(info.record().end(), kTaskInfoSize);
    // A new info record starts with stat 2.
    EXPECT_EQ(info.stat(), 2);
    EXPECT_EQ(info.fail_code(), 0);

    // Written by hand at the offsets of the record, read back through the accessors.
    auto* p = static_cast<unsigned char*>(info.Pointer());
    auto put = [p](std::size_t offset, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) p[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    put(0, 4, 4);
    put(4, 404, 4);
    put(8, 'a', 2);
    put(10, 0, 2);
    // This value needs more than 32 bits, so the check shows that nTotalSize is read as all 8
    // bytes.
    put(1048, 5'000'000'000ULL, 8);
    put(1056, 1234, 8);
    float half = 0.5f;
    std::uint32_t bits;
    std::memcpy(&bits, &half, 4);
    // fPercent is stored as the float's raw bit pattern, copied through memcpy.
    put(1064, bits, 4);
    put(1072, 3, 4);
    put(1076, 2, 4);
    put(1104, 7, 8);
    put(1120, 8, 8);
    put(1128, 9, 8);
    put(1152, 4096, 4);
    put(1156, 11, 4);
    put(1160, 12, 4);
    put(1164, 1, 1);
    // IsCreatingFile starts at 1169, right after the one-byte bIsOriginUsable and four bytes for
    // fHashPercent, so the record has no padding here.
    put(1169, 13, 4);
    EXPECT_EQ(info.stat(), 4);
    EXPECT_EQ(info.fail_code(), 404);
    EXPECT_EQ(info.szFilename(), "a");
    EXPECT_EQ(info.nTotalSize(), 5'000'000'000LL);
    EXPECT_EQ(info.nTotalDownload(), 1234);
    EXPECT_EQ(info.fPercent(), 0.5f);
    EXPECT_EQ(info.nSrcTotal(), 3);
    EXPECT_EQ(info.nSrcUsing(), 2);
    EXPECT_EQ(info.nDonationP2P(), 7);
    EXPECT_EQ(info.nDonationOrgin(), 8);
    EXPECT_EQ(info.nDonationP2S(), 9);
    EXPECT_EQ(info.nSpeed(), 4096);
    EXPECT_EQ(info.nSpeedP2S(), 11);
    EXPECT_EQ(info.nSpeedP2P(), 12);
    EXPECT_TRUE(info.bIsOriginUsable());
    EXPECT_EQ(info.IsCreatingFile(), 13);

    EXPECT_TRUE(info.stat(1));
    EXPECT_EQ(bytesAt(p, 0, 4), 1u);
    EXPECT_TRUE(info.bIsOriginUsable(false));
    EXPECT_EQ(p[1164], 0);
    // Clearing the one-byte flag must not spill into the field packed right after it.
    EXPECT_EQ(bytesAt(p, 1165, 4), 0u);  // fHashPercent, beside it, untouched
}

}  // namespace
}  // namespace wf
