// libarchive, loaded the first time a backup, an Anki package or an update is read or written:
// its library tree (ACL, bzip2, Nettle, LZ4, …) would otherwise cost every start.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace wf::libarchive {

struct Functions {
    decltype(&::archive_entry_filetype) entry_filetype;
    decltype(&::archive_entry_free) entry_free;
    decltype(&::archive_entry_hardlink) entry_hardlink;
    decltype(&::archive_entry_hardlink_utf8) entry_hardlink_utf8;
    decltype(&::archive_entry_new) entry_new;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
    decltype(&::archive_entry_perm) entry_perm;
    decltype(&::archive_entry_set_filetype) entry_set_filetype;
    decltype(&::archive_entry_set_mtime) entry_set_mtime;
    decltype(&::archive_entry_set_pathname_utf8) entry_set_pathname_utf8;
    decltype(&::archive_entry_set_perm) entry_set_perm;
    decltype(&::archive_entry_set_size) entry_set_size;
    decltype(&::archive_entry_size) entry_size;
    decltype(&::archive_entry_symlink) entry_symlink;
    decltype(&::archive_entry_symlink_utf8) entry_symlink_utf8;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_read_data_block) read_data_block;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_read_open_filename) read_open_filename;
    decltype(&::archive_read_support_filter_all) read_support_filter_all;
    decltype(&::archive_read_support_format_rar) read_support_format_rar;
    decltype(&::archive_read_support_format_rar5) read_support_format_rar5;
    decltype(&::archive_read_support_format_tar) read_support_format_tar;
    decltype(&::archive_read_support_format_zip) read_support_format_zip;
    decltype(&::archive_write_add_filter_zstd) write_add_filter_zstd;
    decltype(&::archive_write_close) write_close;
    decltype(&::archive_write_data) write_data;
    decltype(&::archive_write_free) write_free;
    decltype(&::archive_write_header) write_header;
    decltype(&::archive_write_new) write_new;
    decltype(&::archive_write_open_fd) write_open_fd;
    decltype(&::archive_write_set_bytes_in_last_block) write_set_bytes_in_last_block;
    decltype(&::archive_write_set_format_pax_restricted) write_set_format_pax_restricted;
    decltype(&::archive_write_set_format_zip) write_set_format_zip;
    decltype(&::archive_write_zip_set_compression_deflate) write_zip_set_compression_deflate;
    decltype(&::archive_write_zip_set_compression_store) write_zip_set_compression_store;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded
// (loadError() says why), and the caller reports its own failure.
const Functions* functions();
std::string loadError();

}  // namespace wf::libarchive

namespace wf {

// The functions of a libarchive that libarchive::functions() has loaded.
inline const libarchive::Functions& archives() {
    return *libarchive::functions();
}

}  // namespace wf
