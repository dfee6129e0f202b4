#include "transfer/sqliteapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libsqlite {
namespace {

struct Loaded {
    Functions functions{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    DynamicLibrary library("libsqlite3.so.0");
    Functions& f = loaded.functions;
    loaded.ok =
                library.bind("sqlite3_bind_int64", f.bind_int64) &&
                library.bind("sqlite3_bind_text", f.bind_text) &&
                library.bind("sqlite3_clear_bindings", f.clear_bindings) &&
                library.bind("sqlite3_close", f.close) &&
                library.bind("sqlite3_exec", f.exec) &&
                library.bind("sqlite3_finalize", f.finalize) &&
                library.bind("sqlite3_free", f.free) &&
                library.bind("sqlite3_open_v2", f.open_v2) &&
                library.bind("sqlite3_prepare_v2", f.prepare_v2) &&
                library.bind("sqlite3_reset", f.reset) &&
                library.bind("sqlite3_serialize", f.serialize) &&
                library.bind("sqlite3_step", f.step);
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

}  // namespace wf::libsqlite
