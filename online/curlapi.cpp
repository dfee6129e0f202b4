#include "online/curlapi.h"

#include <dlfcn.h>

namespace wf::libcurl {
namespace {

struct Loaded {
    detail::Functions functions{};
    bool ok = false;
    std::string error;
};

template <typename Function>
bool bind(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

Loaded load() {
    Loaded loaded;
    // The library is never unloaded: handles and its global state live until the process ends.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        loaded.error = why ? why : "libcurl.so.4 could not be loaded";
        return loaded;
    }
    detail::Functions& f = loaded.functions;
    const bool all =
        bind(library, "curl_global_init", f.global_init) &&
        bind(library, "curl_easy_init", f.easy_init) &&
        bind(library, "curl_easy_cleanup", f.easy_cleanup) &&
        bind(library, "curl_easy_perform", f.easy_perform) &&
        bind(library, "curl_easy_setopt", f.easy_setopt) &&
        bind(library, "curl_easy_getinfo", f.easy_getinfo) &&
        bind(library, "curl_easy_strerror", f.easy_strerror) &&
        bind(library, "curl_easy_escape", f.easy_escape) && bind(library, "curl_free", f.free) &&
        bind(library, "curl_share_init", f.share_init) &&
        bind(library, "curl_share_setopt", f.share_setopt) && bind(library, "curl_url", f.url) &&
        bind(library, "curl_url_cleanup", f.url_cleanup) &&
        bind(library, "curl_url_get", f.url_get) && bind(library, "curl_url_set", f.url_set) &&
        bind(library, "curl_slist_append", f.slist_append) &&
        bind(library, "curl_slist_free_all", f.slist_free_all) &&
        bind(library, "curl_version_info", f.version_info);
    if (!all) {
        loaded.error = "libcurl.so.4 lacks a function Wordfern needs";
        return loaded;
    }
    if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.error = "libcurl could not be initialised";
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

const detail::Functions* detail::functions() {
    return loaded().ok ? &loaded().functions : nullptr;
}

bool available() {
    return loaded().ok;
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libcurl
