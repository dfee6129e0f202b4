#include "online/curlapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libcurl {
namespace {

struct Loaded {
    detail::Functions functions{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    DynamicLibrary library("libcurl.so.4");
    detail::Functions& f = loaded.functions;
    const bool all =
        library.bind("curl_global_init", f.global_init) &&
        library.bind("curl_easy_init", f.easy_init) &&
        library.bind("curl_easy_cleanup", f.easy_cleanup) &&
        library.bind("curl_easy_perform", f.easy_perform) &&
        library.bind("curl_easy_setopt", f.easy_setopt) &&
        library.bind("curl_easy_getinfo", f.easy_getinfo) &&
        library.bind("curl_easy_strerror", f.easy_strerror) &&
        library.bind("curl_easy_escape", f.easy_escape) && library.bind("curl_free", f.free) &&
        library.bind("curl_share_init", f.share_init) &&
        library.bind("curl_share_setopt", f.share_setopt) && library.bind("curl_url", f.url) &&
        library.bind("curl_url_cleanup", f.url_cleanup) &&
        library.bind("curl_url_get", f.url_get) && library.bind("curl_url_set", f.url_set) &&
        library.bind("curl_slist_append", f.slist_append) &&
        library.bind("curl_slist_free_all", f.slist_free_all) &&
        library.bind("curl_version_info", f.version_info);
    if (!all) {
        loaded.error = library.error();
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
