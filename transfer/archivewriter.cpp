/*
 * Writes a zip or a zstd-compressed tar through the run-time loaded libarchive functions into a
 * file made by mkstemp beside the target, and on commit closes it, fsyncs it, renames it over the
 * target and flushes the folder. The constructor does all the setup, and every failing step
 * records its reason through fail. After that ok() is false, and add, addFolder and commit return
 * false at once. Callers add entries, then commit. The destructor frees the writer, closes the
 * descriptor and deletes the temporary file unless commit reached the rename.
 */
#include "transfer/archivewriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/archiveapi.h"

namespace wf {
namespace fs = std::filesystem;

// The extension is lowered first, so "BACKUP.ZIP" also gives Zip; no extension, ".tar.zst" or
// ".7z" all give TarZstd.
ArchiveFormat archiveFormatFor(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".zip" ? ArchiveFormat::Zip : ArchiveFormat::TarZstd;
}

// One timestamp, taken here at construction, becomes the mtime of every entry and folder written
// later.
ArchiveWriter::ArchiveWriter(fs::path target, ArchiveFormat format)
    : m_target(std::move(target)), m_format(format), m_time(std::time(nullptr)) {
    // The temporary is a hidden name in the target's own folder: out/deck.apkg gives
    // out/.deck.apkg.XXXXXX, with the six X filled in by mkstemp. Keeping it on the same file
    // system lets the final rename replace the target, since rename does not move across file
    // systems.
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0) {
        fail("无法在 " + folder.string() + " 中写入文件：" + std::strerror(errno));
        return;
    }
    // Recorded only after mkstemp succeeded, so the destructor removes only a file this writer
    // created.
    m_temporary = pattern;
    ::fchmod(m_fd, 0644);
    // When the library cannot be loaded, the temporary file already exists, and the destructor
    // removes it because nothing was committed.
    if (!libarchive::functions()) {
        fail("无法写入压缩包：" + libarchive::loadError());
        return;
    }
    m_writer = archives().write_new();
    if (!m_writer) {
        fail("内存不足");
        return;
    }
    int rc = ARCHIVE_OK;
    if (m_format == ArchiveFormat::Zip) {
        rc = archives().write_set_format_zip(m_writer);
    } else {
        rc = archives().write_set_format_pax_restricted(m_writer);
        if (rc == ARCHIVE_OK) rc = archives().write_add_filter_zstd(m_writer);
    }
    // Whole blocks only at the end: the last block is not padded out to 10 KiB.
    if (rc == ARCHIVE_OK) rc = archives().write_set_bytes_in_last_block(m_writer, 1);
    // The archive writes into the mkstemp descriptor; commit and the destructor close that
    // descriptor themselves.
    if (rc == ARCHIVE_OK) rc = archives().write_open_fd(m_writer, m_fd);
    if (rc != ARCHIVE_OK) fail(std::string("无法写入压缩包：") + archives().error_string(m_writer));
}

ArchiveWriter::~ArchiveWriter() {
    if (m_writer) archives().write_free(m_writer);  // closes first when still open
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temporary.empty()) {
        std::error_code ec;
        fs::remove(m_temporary, ec);
    }
}

// Keeps only the first reason, so a later failure that follows from an earlier one does not hide
// it. It always returns false so callers can write return fail(...).
bool ArchiveWriter::fail(std::string why) {
    if (m_error.empty()) m_error = std::move(why);
    return false;
}

bool ArchiveWriter::add(std::string_view entryPath, std::string_view bytes, bool compress) {
    if (!ok()) return false;
    // Only zip has per-entry compression; libarchive is told only when the wanted mode differs
    // from the one set for the previous entry.
    if (m_format == ArchiveFormat::Zip && compress != m_compressing) {
        // Taken up by the next entry's header.
        if (compress)
            archives().write_zip_set_compression_deflate(m_writer);
        else
            archives().write_zip_set_compression_store(m_writer);
        m_compressing = compress;
    }
    archive_entry* entry = archives().entry_new();
    archives().entry_set_pathname_utf8(entry, std::string(entryPath).c_str());
    archives().entry_set_filetype(entry, AE_IFREG);
    archives().entry_set_perm(entry, 0644);
    archives().entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archives().entry_set_mtime(entry, m_time, 0);
    bool written = archives().write_header(m_writer, entry) == ARCHIVE_OK;
    archives().entry_free(entry);
    // write_data may accept fewer bytes than offered, so the loop resumes at the offset; a zero or
    // negative count ends it as a failure.
    std::size_t at = 0;
    while (written && at < bytes.size()) {
        const la_ssize_t n = archives().write_data(m_writer, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            written = false;
        else
            at += static_cast<std::size_t>(n);
    }
    if (!written) return fail(std::string("无法写入压缩包：") + archives().error_string(m_writer));
    return true;
}

bool ArchiveWriter::addFolder(std::string_view entryPath) {
    if (!ok()) return false;
    archive_entry* entry = archives().entry_new();
    archives().entry_set_pathname_utf8(entry, std::string(entryPath).c_str());
    archives().entry_set_filetype(entry, AE_IFDIR);
    archives().entry_set_perm(entry, 0755);
    archives().entry_set_mtime(entry, m_time, 0);
    const bool written = archives().write_header(m_writer, entry) == ARCHIVE_OK;
    archives().entry_free(entry);
    if (!written) return fail(std::string("无法写入压缩包：") + archives().error_string(m_writer));
    return true;
}

bool ArchiveWriter::commit() {
    if (!ok()) return false;
    // Closing writes the archive's trailing structures and flushes the compression filter; only
    // after it are the file's bytes complete.
    const bool closed = archives().write_close(m_writer) == ARCHIVE_OK;
    if (!closed) return fail(std::string("无法写入压缩包：") + archives().error_string(m_writer));
    archives().write_free(m_writer);
    m_writer = nullptr;
    // The data reaches the disk before the rename, so the target never names a file whose contents
    // a crash could still lose.
    if (::fsync(m_fd) != 0) return fail(std::string("无法写入压缩包：") + std::strerror(errno));
    ::close(m_fd);
    m_fd = -1;
    std::error_code ec;
    fs::rename(m_temporary, m_target, ec);
    if (ec) return fail("无法保存 " + m_target.string() + "：" + ec.message());
    // Set right after the rename because the temporary name is gone; a failed folder flush below
    // still counts as success.
    m_committed = true;
    // The rename itself survives a crash once the folder is flushed.
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace wf
