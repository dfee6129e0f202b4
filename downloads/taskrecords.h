// The two records the download engine exchanges with its caller: the task parameters handed to
// XL_CreateTask and the task information XL_QueryTaskInfoEx fills. Texts are program text here
// and UTF-16 with a terminating zero in the record, cut to fit their field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "downloads/packedrecord.h"

namespace wf {

// Byte sizes of the two records; the engine reads and writes the record memory directly, so these
// values have to match its layout.
inline constexpr std::size_t kTaskParamSize = 26564;
inline constexpr std::size_t kTaskInfoSize = 1429;

// Task states as the callers read them; any other value means the download is going on.
inline constexpr std::int32_t kTaskFailed = 1;
// Fresh records are set to this value: TaskInfoWrapper::Create writes stat 2, so a record the
// engine has not filled yet reads as stopped rather than as a running download.
inline constexpr std::int32_t kTaskStopped = 2;
inline constexpr std::int32_t kTaskComplete = 4;

// Owns one task-parameter record and reaches its fields by name through PackedRecord. Each getter
// and setter of a field use the same name string, so the two must be spelled alike. The setters
// return whatever setText or setFlag report.
class TaskParamWrapper {
  public:
    // False when the record's memory cannot be had.
    bool Create(std::string_view url, std::string_view fileName, std::string_view savePath,
                std::string_view refUrl = {}, std::string_view cookies = {},
                bool onlyOriginal = false, bool disableAutoRename = false, bool resume = true);
    // Give this to XL_CreateTask after Create succeeds. The memory belongs to m_record, so the
    // pointer is good only while this wrapper lives.
    void* Pointer() { return m_record.data(); }
    void Free() { m_record.free(); }

    std::string szTaskUrl() const { return text("szTaskUrl"); }
    bool szTaskUrl(std::string_view value) { return setText("szTaskUrl", value); }
    std::string szRefUrl() const { return text("szRefUrl"); }
    bool szRefUrl(std::string_view value) { return setText("szRefUrl", value); }
    std::string szCookies() const { return text("szCookies"); }
    bool szCookies(std::string_view value) { return setText("szCookies", value); }
    std::string szFilename() const { return text("szFilename"); }
    bool szFilename(std::string_view value) { return setText("szFilename", value); }
    std::string szSavePath() const { return text("szSavePath"); }
    bool szSavePath(std::string_view value) { return setText("szSavePath", value); }
    // Flag fields are read and written through flag and setFlag, in the same way as the text
    // fields above.
    bool IsOnlyOriginal() const { return flag("IsOnlyOriginal"); }
    bool IsOnlyOriginal(bool value) { return setFlag("IsOnlyOriginal", value); }
    bool DisableAutoRename() const { return flag("DisableAutoRename"); }
    bool DisableAutoRename(bool value) { return setFlag("DisableAutoRename", value); }
    bool IsResume() const { return flag("IsResume"); }
    bool IsResume(bool value) { return setFlag("IsResume", value); }

    // A read-only view of the whole record, next to the writable pointer from Pointer().
    const PackedRecord& record() const { return m_record; }

  private:
    std::string text(std::string_view field) const;
    bool setText(std::string_view field, std::string_view value);
    bool flag(std::string_view field) const;
    bool setFlag(std::string_view field, bool value);

    PackedRecord m_record;
};

// Owns the record that XL_QueryTaskInfoEx fills. The caller creates it, passes Pointer() to the
// query, then reads the fields by name. Integer fields go through int64 and setInt with the width
// each field has in the record: 4 bytes for the int32 fields, 8 for the sizes and the donation
// counters, and 1 for bIsOriginUsable.
class TaskInfoWrapper {
  public:
    // The record with stat 2 and every other field zero.
    bool Create();
    void* Pointer() { return m_record.data(); }
    void Free() { m_record.free(); }

    // Compare stat with kTaskFailed, kTaskStopped and kTaskComplete to tell how the task ended.
    std::int32_t stat() const { return int32("stat"); }
    bool stat(std::int32_t value) { return setInt("stat", value, 4); }
    std::int32_t fail_code() const { return int32("fail_code"); }
    bool fail_code(std::int32_t value) { return setInt("fail_code", value, 4); }
    std::string szFilename() const;
    bool szFilename(std::string_view value);
    std::int64_t nTotalSize() const { return int64("nTotalSize"); }
    bool nTotalSize(std::int64_t value) { return setInt("nTotalSize", value, 8); }
    std::int64_t nTotalDownload() const { return int64("nTotalDownload"); }
    bool nTotalDownload(std::int64_t value) { return setInt("nTotalDownload", value, 8); }
    float fPercent() const;
    bool fPercent(float value);
    std::int32_t nSrcTotal() const { return int32("nSrcTotal"); }
    bool nSrcTotal(std::int32_t value) { return setInt("nSrcTotal", value, 4); }
    std::int32_t nSrcUsing() const { return int32("nSrcUsing"); }
    bool nSrcUsing(std::int32_t value) { return setInt("nSrcUsing", value, 4); }
    std::int64_t nDonationP2P() const { return int64("nDonationP2P"); }
    bool nDonationP2P(std::int64_t value) { return setInt("nDonationP2P", value, 8); }
    std::int64_t nDonationOrgin() const { return int64("nDonationOrgin"); }
    bool nDonationOrgin(std::int64_t value) { return setInt("nDonationOrgin", value, 8); }
    std::int64_t nDonationP2S() const { return int64("nDonationP2S"); }
    bool nDonationP2S(std::int64_t value) { return setInt("nDonationP2S", value, 8); }
    std::int32_t nSpeed() const { return int32("nSpeed"); }
    bool nSpeed(std::int32_t value) { return setInt("nSpeed", value, 4); }
    std::int32_t nSpeedP2S() const { return int32("nSpeedP2S"); }
    bool nSpeedP2S(std::int32_t value) { return setInt("nSpeedP2S", value, 4); }
    std::int32_t nSpeedP2P() const { return int32("nSpeedP2P"); }
    bool nSpeedP2P(std::int32_t value) { return setInt("nSpeedP2P", value, 4); }
    // This field is one byte wide, and int64 reads it as a signed 1-byte number. Any nonzero byte
    // therefore counts as true; the byte 0x80, for example, reads as -128.
    bool bIsOriginUsable() const { return int64("bIsOriginUsable") != 0; }
    bool bIsOriginUsable(bool value) { return setInt("bIsOriginUsable", value ? 1 : 0, 1); }
    // Kept as an int32, not as a bool, so the caller sees the raw value the engine stored.
    std::int32_t IsCreatingFile() const { return int32("IsCreatingFile"); }
    bool IsCreatingFile(std::int32_t value) { return setInt("IsCreatingFile", value, 4); }

    const PackedRecord& record() const { return m_record; }

  private:
    // Narrows int64's result without loss for 4-byte fields, because their signed value already
    // fits. For example, the bytes FF FF FF FF read as -1 and stay -1.
    std::int32_t int32(std::string_view field) const {
        return static_cast<std::int32_t>(int64(field));
    }
    // The field's little-endian bytes as a signed number of its width.
    std::int64_t int64(std::string_view field) const;
    // Every caller passes the width its getter reads: 4 for int32 fields, 8 for int64 fields, and
    // 1 for bIsOriginUsable.
    bool setInt(std::string_view field, std::int64_t value, int width);

    PackedRecord m_record;
};

}  // namespace wf
