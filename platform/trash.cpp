#include "platform/trash.h"

#include <gio/gio.h>

namespace wf {

bool moveToTrash(const std::filesystem::path& file) {
    GFile* target = g_file_new_for_path(file.c_str());
    GError* error = nullptr;
    gboolean moved = g_file_trash(target, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(target);
    return moved;
}

}  // namespace wf
