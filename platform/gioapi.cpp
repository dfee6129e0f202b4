/*
 * Opens libgio-2.0.so.0 and binds the GIO functions the program calls into one Functions table.
 * The loading runs once, on the first call of either functions() or loadError(). Both then read
 * the same stored result: the table, or the reason it could not be built.
 */
#include "platform/gioapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libgio {
namespace {

const LoadedFunctions<Functions>& loaded() {
    // A function-local static, which C++ initializes once on the first call, even when several
    // threads arrive together; every later call returns the same object.
    static const auto once =
        loadFunctions<Functions>("libgio-2.0.so.0", [](DynamicLibrary& l, Functions& f) {
            // The lambda is true only when every name binds. && stops at the first symbol that is
            // missing, so one absent function makes the whole load fail.
            return l.bind("g_object_unref", f.object_unref) &&
                   l.bind("g_cancellable_new", f.cancellable_new) &&
                   l.bind("g_cancellable_cancel", f.cancellable_cancel) &&
                   l.bind("g_subprocess_launcher_new", f.subprocess_launcher_new) &&
                   l.bind("g_subprocess_launcher_setenv", f.subprocess_launcher_setenv) &&
                   l.bind("g_subprocess_launcher_spawnv", f.subprocess_launcher_spawnv) &&
                   l.bind("g_subprocess_communicate", f.subprocess_communicate) &&
                   l.bind("g_subprocess_wait", f.subprocess_wait) &&
                   l.bind("g_subprocess_force_exit", f.subprocess_force_exit) &&
                   l.bind("g_subprocess_get_if_exited", f.subprocess_get_if_exited) &&
                   l.bind("g_subprocess_get_exit_status", f.subprocess_get_exit_status) &&
                   l.bind("g_file_new_for_path", f.file_new_for_path) &&
                   l.bind("g_file_trash", f.file_trash) &&
                   l.bind("g_settings_schema_source_get_default",
                          f.settings_schema_source_get_default) &&
                   l.bind("g_settings_schema_source_lookup", f.settings_schema_source_lookup) &&
                   l.bind("g_settings_schema_has_key", f.settings_schema_has_key) &&
                   l.bind("g_settings_schema_unref", f.settings_schema_unref) &&
                   l.bind("g_settings_new_full", f.settings_new_full) &&
                   l.bind("g_settings_get_value", f.settings_get_value);
        });
    return once;
}

}  // namespace

// A caller must check for nullptr before using any member.
const Functions* functions() {
    return loaded().table();
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libgio
