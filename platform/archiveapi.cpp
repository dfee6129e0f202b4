/*
 * Binds libarchive's functions on first use. The first call to functions() or loadError() runs
 * loaded(), whose function-local static calls loadFunctions once with the library's soname and a
 * binder that fills the Functions table by exported symbol name. Both public functions read that
 * same stored result, so later calls never reopen the library, and a failed load is not retried.
 */
#include "platform/archiveapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libarchive {
namespace {

const LoadedFunctions<Functions>& loaded() {
    // The static is initialized exactly once, and concurrent first callers wait for it under the
    // C++ rules for local statics.
    static const auto once = loadFunctions<Functions>("libarchive.so.13", [](DynamicLibrary& l,
                                                                             Functions& f) {
        // The && chain stops at the first symbol that cannot be bound and returns false to
        // loadFunctions; each name must match the exported symbol whose pointer type its member
        // declares.
        return l.bind("archive_entry_filetype", f.entry_filetype) &&
               l.bind("archive_entry_free", f.entry_free) &&
               l.bind("archive_entry_hardlink", f.entry_hardlink) &&
               l.bind("archive_entry_hardlink_utf8", f.entry_hardlink_utf8) &&
               l.bind("archive_entry_new", f.entry_new) &&
               l.bind("archive_entry_pathname", f.entry_pathname) &&
               l.bind("archive_entry_pathname_utf8", f.entry_pathname_utf8) &&
               l.bind("archive_entry_perm", f.entry_perm) &&
               l.bind("archive_entry_set_filetype", f.entry_set_filetype) &&
               l.bind("archive_entry_set_mtime", f.entry_set_mtime) &&
               l.bind("archive_entry_set_pathname_utf8", f.entry_set_pathname_utf8) &&
               l.bind("archive_entry_set_perm", f.entry_set_perm) &&
               l.bind("archive_entry_set_size", f.entry_set_size) &&
               l.bind("archive_entry_size", f.entry_size) &&
               l.bind("archive_entry_symlink", f.entry_symlink) &&
               l.bind("archive_entry_symlink_utf8", f.entry_symlink_utf8) &&
               l.bind("archive_error_string", f.error_string) &&
               l.bind("archive_read_data", f.read_data) &&
               l.bind("archive_read_data_block", f.read_data_block) &&
               l.bind("archive_read_free", f.read_free) && l.bind("archive_read_new", f.read_new) &&
               l.bind("archive_read_next_header", f.read_next_header) &&
               l.bind("archive_read_open_filename", f.read_open_filename) &&
               l.bind("archive_read_support_filter_all", f.read_support_filter_all) &&
               l.bind("archive_read_support_format_rar", f.read_support_format_rar) &&
               l.bind("archive_read_support_format_rar5", f.read_support_format_rar5) &&
               l.bind("archive_read_support_format_tar", f.read_support_format_tar) &&
               l.bind("archive_read_support_format_zip", f.read_support_format_zip) &&
               l.bind("archive_write_add_filter_zstd", f.write_add_filter_zstd) &&
               l.bind("archive_write_close", f.write_close) &&
               l.bind("archive_write_data", f.write_data) &&
               l.bind("archive_write_free", f.write_free) &&
               l.bind("archive_write_header", f.write_header) &&
               l.bind("archive_write_new", f.write_new) &&
               l.bind("archive_write_open_fd", f.write_open_fd) &&
               l.bind("archive_write_set_bytes_in_last_block", f.write_set_bytes_in_last_block) &&
               l.bind("archive_write_set_format_pax_restricted",
                      f.write_set_format_pax_restricted) &&
               l.bind("archive_write_set_format_zip", f.write_set_format_zip) &&
               l.bind("archive_write_zip_set_compression_deflate",
                      f.write_zip_set_compression_deflate) &&
               l.bind("archive_write_zip_set_compression_store", f.write_zip_set_compression_store);
    });
    return once;
}

}  // namespace

// Gives the table kept by the single load, so calling it again costs only a read.
const Functions* functions() {
    return loaded().table();
}

// Returns the text kept by the one load attempt, so it still explains a failure on later calls.
std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libarchive
