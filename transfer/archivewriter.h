// An archive written with libarchive to a temporary name beside its final one and renamed into
// place when complete: a failure (a full disk, an unwritable folder) or a stop leaves no half
// file, and an older file of the same name untouched.
#pragma once

#include <locale.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct archive;

namespace wf {

enum class ArchiveFormat { Zip, TarZstd };

// libarchive converts entry names through the thread's locale; the learner's names are UTF-8
// whatever locale the program runs in. Held while an archive is read or written.
class Utf8Names {
  public:
    Utf8Names() : m_locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
        if (m_locale) m_previous = ::uselocale(m_locale);
    }
    ~Utf8Names() {
        if (!m_locale) return;
        ::uselocale(m_previous);
        ::freelocale(m_locale);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t m_locale;
    locale_t m_previous = locale_t(0);
};

// .zip is a zip; anything else a zstd-compressed tar.
ArchiveFormat archiveFormatFor(const std::filesystem::path& file);

class ArchiveWriter {
  public:
    ArchiveWriter(std::filesystem::path target, ArchiveFormat format);
    ~ArchiveWriter();  // removes the temporary file unless committed
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    bool ok() const { return m_error.empty(); }
    // Why the archive could not be written, in Chinese for the learner.
    const std::string& error() const { return m_error; }

    // A file entry holding bytes; compress false stores it as it is (recordings gain nothing).
    bool add(std::string_view entryPath, std::string_view bytes, bool compress = true);
    // A folder entry (tar keeps empty folders).
    bool addFolder(std::string_view entryPath);
    // Closes the archive, flushes it to disk and renames it to the target.
    bool commit();

  private:
    bool fail(std::string why);

    Utf8Names m_names;  // first: in force from the archive's start to its end
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    ArchiveFormat m_format;
    archive* m_writer = nullptr;
    int m_fd = -1;
    bool m_compressing = true;
    bool m_committed = false;
    std::string m_error;
    std::int64_t m_time = 0;
};

}  // namespace wf
