/*
 * Opens every soname at construction and keeps the handles that loaded; one failure marks the
 * whole set closed. symbol() searches the handles in the order given.
 */
#include "platform/dynamiclibrary.h"

#include <dlfcn.h>

namespace wf {

DynamicLibrary::DynamicLibrary(std::initializer_list<const char*> sonames) {
    for (const char* soname : sonames) {
        if (!m_names.empty()) m_names += ", ";
        m_names += soname;
        // RTLD_NOW resolves all symbols at once, so a broken library fails here rather than at a
        // later call.
        if (void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
            m_handles.push_back(handle);
        } else if (m_open) {
            m_open = false;
            const char* why = dlerror();
            m_error = why ? why : std::string(soname) + " could not be loaded";
        }
    }
}

void* DynamicLibrary::symbol(const char* name) {
    if (!m_open) return nullptr;
    for (void* handle : m_handles) {
        if (void* found = dlsym(handle, name)) return found;
    }
    // Only the first error is kept.
    if (m_error.empty()) m_error = m_names + " lacks " + name;
    return nullptr;
}

}  // namespace wf
