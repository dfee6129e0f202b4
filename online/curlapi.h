// libcurl, loaded the first time it is used rather than when the program starts: its library
// tree (TLS, Kerberos, LDAP, IDN, …) cost every start several milliseconds, and the window has
// no need of it before it is on screen. Each function behaves as libcurl's of the same name;
// when libcurl cannot be loaded, each fails as libcurl does when it cannot start (no handle,
// CURLE_FAILED_INIT), so every caller's error path reports it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace wf::libcurl {

namespace detail {
struct Functions {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_escape) easy_escape;
    decltype(&::curl_free) free;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_version_info) version_info;
};
// The library's functions, loaded and initialised (curl_global_init) on the first call;
// nullptr when it cannot be loaded.
const Functions* functions();
}  // namespace detail

// Whether libcurl is there; else what went wrong when loading it.
bool available();
std::string loadError();

inline CURL* easy_init() {
    const auto* f = detail::functions();
    return f ? f->easy_init() : nullptr;
}
inline void easy_cleanup(CURL* handle) {
    if (const auto* f = detail::functions(); f && handle) f->easy_cleanup(handle);
}
inline CURLcode easy_perform(CURL* handle) {
    const auto* f = detail::functions();
    return f ? f->easy_perform(handle) : CURLE_FAILED_INIT;
}
template <typename Value>
CURLcode easy_setopt(CURL* handle, CURLoption option, Value value) {
    const auto* f = detail::functions();
    return f ? f->easy_setopt(handle, option, value) : CURLE_FAILED_INIT;
}
template <typename Target>
CURLcode easy_getinfo(CURL* handle, CURLINFO info, Target* target) {
    const auto* f = detail::functions();
    return f ? f->easy_getinfo(handle, info, target) : CURLE_FAILED_INIT;
}
inline const char* easy_strerror(CURLcode code) {
    const auto* f = detail::functions();
    return f ? f->easy_strerror(code) : "libcurl could not be loaded";
}
inline char* easy_escape(CURL* handle, const char* text, int length) {
    const auto* f = detail::functions();
    return f ? f->easy_escape(handle, text, length) : nullptr;
}
inline void free(void* memory) {
    if (const auto* f = detail::functions(); f && memory) f->free(memory);
}
inline CURLSH* share_init() {
    const auto* f = detail::functions();
    return f ? f->share_init() : nullptr;
}
template <typename Value>
CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, Value value) {
    const auto* f = detail::functions();
    return f ? f->share_setopt(share, option, value) : CURLSHE_NOT_BUILT_IN;
}
inline CURLU* url() {
    const auto* f = detail::functions();
    return f ? f->url() : nullptr;
}
inline void url_cleanup(CURLU* parts) {
    if (const auto* f = detail::functions(); f && parts) f->url_cleanup(parts);
}
inline CURLUcode url_get(CURLU* parts, CURLUPart what, char** part, unsigned int flags) {
    const auto* f = detail::functions();
    return f && parts ? f->url_get(parts, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}
inline CURLUcode url_set(CURLU* parts, CURLUPart what, const char* part, unsigned int flags) {
    const auto* f = detail::functions();
    return f && parts ? f->url_set(parts, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}
inline curl_slist* slist_append(curl_slist* list, const char* text) {
    const auto* f = detail::functions();
    return f ? f->slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
    if (const auto* f = detail::functions(); f && list) f->slist_free_all(list);
}
inline const curl_version_info_data* version_info() {
    const auto* f = detail::functions();
    return f ? f->version_info(CURLVERSION_NOW) : nullptr;
}

}  // namespace wf::libcurl
