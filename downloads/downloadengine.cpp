/*
 * Loads the download library at run time and binds its four C entry points by name into function
 * pointers. The constructors choose the library: the copy beside the executable first, then the
 * dynamic loader's search by name, or a given path. bind resolves the symbols, and each XL_
 * wrapper forwards only while its pointer is set, otherwise answering 0. sharedDownloadEngine
 * holds one instance for the process, made on its first call; nothing here ever closes the
 * library.
 */
#include "downloads/downloadengine.h"

#include <dlfcn.h>

#include <system_error>

#include "home/programfolder.h"

namespace wf {
namespace {

constexpr const char* kLibraryName = "libxldl.so";

void* openLibrary(const std::filesystem::path& path) {
    // RTLD_NOW resolves every symbol at load time, so a library with unmet dependencies fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of the lookup for libraries
    // loaded afterwards.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

DownloadEngine::DownloadEngine() {
    std::error_code ec;
    const std::filesystem::path beside = executableFolder() / kLibraryName;
    // The error_code overload of exists does not throw on an unreadable folder; a file that exists
    // but fails to open still falls through to the search by name.
    void* library = std::filesystem::exists(beside, ec) ? openLibrary(beside) : nullptr;
    if (!library) library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    bind(library);
}

DownloadEngine::DownloadEngine(const std::filesystem::path& library) {
    bind(openLibrary(library));
}

void DownloadEngine::bind(void* library) {
    // With no library, all four pointers stay null and loaded() answers false.
    if (!library) return;
    m_init = reinterpret_cast<int (*)()>(dlsym(library, "XL_Init"));
    m_create = reinterpret_cast<std::uint32_t (*)(const void*)>(dlsym(library, "XL_CreateTask"));
    m_start = reinterpret_cast<int (*)(std::uint32_t)>(dlsym(library, "XL_StartTask"));
    m_query = reinterpret_cast<int (*)(std::uint32_t, void*)>(dlsym(library, "XL_QueryTaskInfoEx"));
    // A library without all four functions is no engine.
    if (!m_init || !m_create || !m_start || !m_query) {
        // All four are cleared together, so a wrapper never reaches a partly bound library.
        m_init = nullptr;
        m_create = nullptr;
        m_start = nullptr;
        m_query = nullptr;
    }
}

int DownloadEngine::XL_Init() {
    return m_init ? m_init() : 0;
}

std::uint32_t DownloadEngine::XL_CreateTask(void* taskParam) {
    // A null record is answered with 0, the same value the library gives for a task it could not
    // create.
    return m_create && taskParam ? m_create(taskParam) : 0;
}

int DownloadEngine::XL_StartTask(std::uint32_t task) {
    return m_start ? m_start(task) : 0;
}

int DownloadEngine::XL_QueryTaskInfoEx(std::uint32_t task, void* taskInfo) {
    return m_query && taskInfo ? m_query(task, taskInfo) : 0;
}

DownloadEngine& sharedDownloadEngine() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe in C++11.
    static DownloadEngine engine;
    return engine;
}

}  // namespace wf
