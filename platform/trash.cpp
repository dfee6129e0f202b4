/*
 * Moves a file to the trash through GIO functions looked up at run time; without them the answer
 * is false.
 */
#include "platform/trash.h"

#include "platform/gioapi.h"

namespace wf {

bool moveToTrash(const std::filesystem::path& file) {
    const libgio::Functions* g = libgio::functions();
    if (!g) return false;
    GFile* target = g->file_new_for_path(file.c_str());
    GError* error = nullptr;
    gboolean moved = g->file_trash(target, nullptr, &error);
    if (error) g_error_free(error);
    g->object_unref(target);
    return moved;
}

}  // namespace wf
