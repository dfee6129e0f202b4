// A system library opened when it is first needed rather than when the program starts: each
// library in the start-up tree costs every start its loading and relocation, and a window that
// shows before it is needed should not wait for it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace wf {

class DynamicLibrary {
  public:
    // Opens the library by its soname; a library that cannot be opened leaves error() set.
    // It is never closed: its handles and global state live until the process ends.
    explicit DynamicLibrary(const char* soname) : DynamicLibrary({soname}) {}
    // Several libraries as one: a function is looked up in each in turn. Open only when all are.
    explicit DynamicLibrary(std::initializer_list<const char*> sonames);

    bool isOpen() const { return m_open; }
    const std::string& error() const { return m_error; }

    // Looks up a function by name into its slot; false, with error() naming it, when the
    // library is not open or lacks it.
    template <typename Function>
    bool bind(const char* name, Function& slot) {
        slot = reinterpret_cast<Function>(symbol(name));
        return slot != nullptr;
    }

  private:
    void* symbol(const char* name);

    std::vector<void*> m_handles;
    std::string m_names;
    bool m_open = true;
    std::string m_error;
};

// A library's table of functions, bound once: table() is nullptr when the library cannot be
// loaded or lacks one of them, and error says why.
template <typename Table>
struct LoadedFunctions {
    Table functions{};
    bool ok = false;
    std::string error;

    const Table* table() const { return ok ? &functions : nullptr; }
};

// Opens the libraries and lets bindAll(library, table) bind every function it needs.
template <typename Table, typename BindAll>
LoadedFunctions<Table> loadFunctions(std::initializer_list<const char*> sonames, BindAll bindAll) {
    LoadedFunctions<Table> loaded;
    DynamicLibrary library(sonames);
    loaded.ok = bindAll(library, loaded.functions);
    loaded.error = library.error();
    return loaded;
}

template <typename Table, typename BindAll>
LoadedFunctions<Table> loadFunctions(const char* soname, BindAll bindAll) {
    return loadFunctions<Table>({soname}, bindAll);
}

}  // namespace wf
