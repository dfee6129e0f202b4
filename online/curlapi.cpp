/*
 * Binds each libcurl function that the header's wrappers call from the shared library, then runs
 * curl_global_init on the result. The first call to functions(), available() or loadError()
 * triggers this, and every later call reads the same stored outcome.
 */
#include "online/curlapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libcurl {
namespace {

using Loaded = LoadedFunctions<detail::Functions>;

Loaded load() {
    // The && chain stops at the first symbol that fails to bind, so the lambda reports false as
    // soon as any one is missing.
    Loaded loaded = loadFunctions<detail::Functions>("libcurl.so.4", [](DynamicLibrary& l,
                                                                        detail::Functions& f) {
        return l.bind("curl_global_init", f.global_init) && l.bind("curl_easy_init", f.easy_init) &&
               l.bind("curl_easy_cleanup", f.easy_cleanup) &&
               l.bind("curl_easy_perform", f.easy_perform) &&
               l.bind("curl_easy_setopt", f.easy_setopt) &&
               l.bind("curl_easy_getinfo", f.easy_getinfo) &&
               l.bind("curl_easy_strerror", f.easy_strerror) &&
               l.bind("curl_easy_escape", f.easy_escape) && l.bind("curl_free", f.free) &&
               l.bind("curl_share_init", f.share_init) &&
               l.bind("curl_share_setopt", f.share_setopt) && l.bind("curl_url", f.url) &&
               l.bind("curl_url_cleanup", f.url_cleanup) && l.bind("curl_url_get", f.url_get) &&
               l.bind("curl_url_set", f.url_set) && l.bind("curl_slist_append", f.slist_append) &&
               l.bind("curl_slist_free_all", f.slist_free_all) &&
               l.bind("curl_version_info", f.version_info);
    });
    // A library that loads but will not initialise is marked not ok, so available() is false and
    // loadError() gives this message.
    if (loaded.ok && loaded.functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.ok = false;
        loaded.error = "libcurl could not be initialised";
    }
    return loaded;
}

const Loaded& loaded() {
    // A function-local static: C++ runs load() once even when the first calls race, and a failed
    // load is not retried.
    static const Loaded once = load();
    return once;
}

}  // namespace

const detail::Functions* detail::functions() {
    return loaded().table();
}

bool available() {
    return loaded().ok;
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libcurl
