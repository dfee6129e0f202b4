#include "platform/gioapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libgio {
namespace {

struct Loaded {
    Functions functions{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    DynamicLibrary library("libgio-2.0.so.0");
    Functions& f = loaded.functions;
    loaded.ok = library.bind("g_object_unref", f.object_unref) &&
                library.bind("g_cancellable_new", f.cancellable_new) &&
                library.bind("g_cancellable_cancel", f.cancellable_cancel) &&
                library.bind("g_subprocess_launcher_new", f.subprocess_launcher_new) &&
                library.bind("g_subprocess_launcher_setenv", f.subprocess_launcher_setenv) &&
                library.bind("g_subprocess_launcher_spawnv", f.subprocess_launcher_spawnv) &&
                library.bind("g_subprocess_communicate", f.subprocess_communicate) &&
                library.bind("g_subprocess_wait", f.subprocess_wait) &&
                library.bind("g_subprocess_force_exit", f.subprocess_force_exit) &&
                library.bind("g_subprocess_get_if_exited", f.subprocess_get_if_exited) &&
                library.bind("g_subprocess_get_exit_status", f.subprocess_get_exit_status) &&
                library.bind("g_file_new_for_path", f.file_new_for_path) &&
                library.bind("g_file_trash", f.file_trash) &&
                library.bind("g_settings_schema_source_get_default",
                             f.settings_schema_source_get_default) &&
                library.bind("g_settings_schema_source_lookup", f.settings_schema_source_lookup) &&
                library.bind("g_settings_schema_has_key", f.settings_schema_has_key) &&
                library.bind("g_settings_schema_unref", f.settings_schema_unref) &&
                library.bind("g_settings_new_full", f.settings_new_full) &&
                library.bind("g_settings_get_value", f.settings_get_value);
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

}  // namespace wf::libgio
