#include "platform/archiveapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libarchive {
namespace {

struct Loaded {
    Functions functions{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    DynamicLibrary library("libarchive.so.13");
    Functions& f = loaded.functions;
    loaded.ok =
                library.bind("archive_entry_filetype", f.entry_filetype) &&
                library.bind("archive_entry_free", f.entry_free) &&
                library.bind("archive_entry_hardlink", f.entry_hardlink) &&
                library.bind("archive_entry_hardlink_utf8", f.entry_hardlink_utf8) &&
                library.bind("archive_entry_new", f.entry_new) &&
                library.bind("archive_entry_pathname", f.entry_pathname) &&
                library.bind("archive_entry_pathname_utf8", f.entry_pathname_utf8) &&
                library.bind("archive_entry_perm", f.entry_perm) &&
                library.bind("archive_entry_set_filetype", f.entry_set_filetype) &&
                library.bind("archive_entry_set_mtime", f.entry_set_mtime) &&
                library.bind("archive_entry_set_pathname_utf8", f.entry_set_pathname_utf8) &&
                library.bind("archive_entry_set_perm", f.entry_set_perm) &&
                library.bind("archive_entry_set_size", f.entry_set_size) &&
                library.bind("archive_entry_size", f.entry_size) &&
                library.bind("archive_entry_symlink", f.entry_symlink) &&
                library.bind("archive_entry_symlink_utf8", f.entry_symlink_utf8) &&
                library.bind("archive_error_string", f.error_string) &&
                library.bind("archive_read_data", f.read_data) &&
                library.bind("archive_read_data_block", f.read_data_block) &&
                library.bind("archive_read_free", f.read_free) &&
                library.bind("archive_read_new", f.read_new) &&
                library.bind("archive_read_next_header", f.read_next_header) &&
                library.bind("archive_read_open_filename", f.read_open_filename) &&
                library.bind("archive_read_support_filter_all", f.read_support_filter_all) &&
                library.bind("archive_read_support_format_rar", f.read_support_format_rar) &&
                library.bind("archive_read_support_format_rar5", f.read_support_format_rar5) &&
                library.bind("archive_read_support_format_tar", f.read_support_format_tar) &&
                library.bind("archive_read_support_format_zip", f.read_support_format_zip) &&
                library.bind("archive_write_add_filter_zstd", f.write_add_filter_zstd) &&
                library.bind("archive_write_close", f.write_close) &&
                library.bind("archive_write_data", f.write_data) &&
                library.bind("archive_write_free", f.write_free) &&
                library.bind("archive_write_header", f.write_header) &&
                library.bind("archive_write_new", f.write_new) &&
                library.bind("archive_write_open_fd", f.write_open_fd) &&
                library.bind("archive_write_set_bytes_in_last_block", f.write_set_bytes_in_last_block) &&
                library.bind("archive_write_set_format_pax_restricted", f.write_set_format_pax_restricted) &&
                library.bind("archive_write_set_format_zip", f.write_set_format_zip) &&
                library.bind("archive_write_zip_set_compression_deflate", f.write_zip_set_compression_deflate) &&
                library.bind("archive_write_zip_set_compression_store", f.write_zip_set_compression_store);
    loaded.error = library.error();
    return loaded;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

const Functions* functions() {
    return loaded().ok ? &loaded().functions : nullptr;
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libarchive
