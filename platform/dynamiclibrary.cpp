#include "platform/dynamiclibrary.h"

#include <dlfcn.h>

namespace wf {

DynamicLibrary::DynamicLibrary(const char* soname) : m_soname(soname) {
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = why ? why : m_soname + " could not be loaded";
    }
}

void* DynamicLibrary::symbol(const char* name) {
    void* found = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!found && m_error.empty()) m_error = m_soname + " lacks " + name;
    return found;
}

}  // namespace wf
