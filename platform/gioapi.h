// GIO, loaded the first time a helper program, the trash or the desktop's settings are needed:
// its library tree (mount, blkid, SELinux, …) would otherwise cost every start. GLib itself is
// there from the start (the toolkit's event loop uses it), so its functions are called directly.
#pragma once

#include <gio/gio.h>

#include <string>

namespace wf::libgio {

struct Functions {
    decltype(&::g_object_unref) object_unref;
    decltype(&::g_cancellable_new) cancellable_new;
    decltype(&::g_cancellable_cancel) cancellable_cancel;
    decltype(&::g_subprocess_launcher_new) subprocess_launcher_new;
    decltype(&::g_subprocess_launcher_setenv) subprocess_launcher_setenv;
    decltype(&::g_subprocess_launcher_spawnv) subprocess_launcher_spawnv;
    decltype(&::g_subprocess_communicate) subprocess_communicate;
    decltype(&::g_subprocess_wait) subprocess_wait;
    decltype(&::g_subprocess_force_exit) subprocess_force_exit;
    decltype(&::g_subprocess_get_if_exited) subprocess_get_if_exited;
    decltype(&::g_subprocess_get_exit_status) subprocess_get_exit_status;
    decltype(&::g_file_new_for_path) file_new_for_path;
    decltype(&::g_file_trash) file_trash;
    decltype(&::g_settings_schema_source_get_default) settings_schema_source_get_default;
    decltype(&::g_settings_schema_source_lookup) settings_schema_source_lookup;
    decltype(&::g_settings_schema_has_key) settings_schema_has_key;
    decltype(&::g_settings_schema_unref) settings_schema_unref;
    decltype(&::g_settings_new_full) settings_new_full;
    decltype(&::g_settings_get_value) settings_get_value;
};

// GIO's functions, loaded on the first call; nullptr when it cannot be loaded (loadError() says
// why), and every caller then reports its own failure.
const Functions* functions();
std::string loadError();

}  // namespace wf::libgio
