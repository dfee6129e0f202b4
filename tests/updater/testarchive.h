// Archives made in the test with libarchive's writer: zip or tar, with whatever entries a case
// needs, including the hostile ones a real archiver would not make.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wf::test {

struct TestEntry {
    std::string path;
    std::string content;            // for files
    unsigned type = AE_IFREG;       // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO
    std::string link;               // symbolic link target
    std::string hardlink;           // hard link target (tar only)
    unsigned mode = 0644;
};

inline bool makeArchive(const std::filesystem::path& file, const std::vector<TestEntry>& entries,
                        bool zip = true) {
    archive* writer = archive_write_new();
    if (zip) archive_write_set_format_zip(writer);
    else archive_write_set_format_pax_restricted(writer);
    bool ok = archive_write_open_filename(writer, file.c_str()) == ARCHIVE_OK;
    for (const TestEntry& e : entries) {
        if (!ok) break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.mode);
        if (!e.link.empty()) archive_entry_set_symlink(entry, e.link.c_str());
        if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
        const bool hasData = e.type == AE_IFREG && e.hardlink.empty();
        archive_entry_set_size(entry, hasData ? static_cast<la_int64_t>(e.content.size()) : 0);
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        if (ok && hasData && !e.content.empty()) {
            ok = archive_write_data(writer, e.content.data(), e.content.size()) ==
                 static_cast<la_ssize_t>(e.content.size());
        }
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

}  // namespace wf::test
