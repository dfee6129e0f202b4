/*
 * Loads SQLite's shared library once, binds the listed entry points into one table, and hands out
 * either that table or the reason loading failed.
 */
#include "transfer/sqliteapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libsqlite {
namespace {

const LoadedFunctions<Functions>& loaded() {
    // A function-local static is initialised once, on the first call, so the library is opened at
    // most once and later calls reuse that same result.
    static const auto once =
        loadFunctions<Functions>("libsqlite3.so.0", [](DynamicLibrary& l, Functions& f) {
            // The && chain stops binding at the first symbol that cannot be bound.
            return l.bind("sqlite3_bind_int64", f.bind_int64) &&
                   l.bind("sqlite3_bind_text", f.bind_text) &&
                   l.bind("sqlite3_clear_bindings", f.clear_bindings) &&
                   l.bind("sqlite3_close", f.close) && l.bind("sqlite3_exec", f.exec) &&
                   l.bind("sqlite3_finalize", f.finalize) && l.bind("sqlite3_free", f.free) &&
                   l.bind("sqlite3_open_v2", f.open_v2) &&
                   l.bind("sqlite3_prepare_v2", f.prepare_v2) && l.bind("sqlite3_reset", f.reset) &&
                   l.bind("sqlite3_serialize", f.serialize) && l.bind("sqlite3_step", f.step);
        });
    return once;
}

}  // namespace

const Functions* functions() {
    return loaded().table();
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libsqlite
