// SQLite, loaded the first time an Anki package is written rather than at every start.
#pragma once

#include <sqlite3.h>
#include <string>

namespace wf::libsqlite {

struct Functions {
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_close) close;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_free) free;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_serialize) serialize;
    decltype(&::sqlite3_step) step;
};

// The library's functions, loaded on the first call; nullptr when it cannot be loaded
// (loadError() says why), and the caller reports its own failure.
const Functions* functions();
std::string loadError();

}  // namespace wf::libsqlite

namespace wf {

// The functions of an SQLite that libsqlite::functions() has loaded.
inline const libsqlite::Functions& sqlite() {
    return *libsqlite::functions();
}

}  // namespace wf
