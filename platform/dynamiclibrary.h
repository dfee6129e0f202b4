// A system library opened when it is first needed rather than when the program starts: each
// library in the start-up tree costs every start its loading and relocation, and a window that
// shows before it is needed should not wait for it.
#pragma once

#include <string>

namespace wf {

class DynamicLibrary {
  public:
    // Opens the library by its soname; a library that cannot be opened leaves error() set.
    // It is never closed: its handles and global state live until the process ends.
    explicit DynamicLibrary(const char* soname);

    bool isOpen() const { return m_handle != nullptr; }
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

    void* m_handle = nullptr;
    std::string m_soname;
    std::string m_error;
};

}  // namespace wf
