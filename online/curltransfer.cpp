/*
 * Wraps one libcurl easy handle. The constructor sets time-outs, the allowed protocols, the
 * redirect limit and certificate checks, and registers the callbacks that collect the body and the
 * final header block into the public strings. Callers then set headers, a proxy and a body, call
 * perform(), and read status() and the flags. When the limits carry a stop token that can be
 * stopped, a progress callback aborts the transfer. The socket callbacks track every open socket,
 * so a stop request from another thread can shut them down. The file also holds the helpers that
 * escape addresses and header text.
 */
#include "online/curltransfer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace wf {

CurlTransfer::CurlTransfer(const TransferLimits& limits)
    : m_maxBody(limits.maxBodyBytes), m_stop(limits.stop) {
    m_handle = libcurl::easy_init();
    // Without a handle every later setter would be applied to nullptr; returning here leaves
    // valid() false for the caller to check.
    if (!m_handle) return;
    // NOSIGNAL keeps libcurl from using signals for name-resolution time-outs, which matters when
    // transfers run on several threads.
    libcurl::easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    libcurl::easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    libcurl::easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    libcurl::easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    libcurl::easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    libcurl::easy_setopt(m_handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    libcurl::easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    libcurl::easy_setopt(m_handle, CURLOPT_TIMEOUT, limits.totalSeconds);
    // Together with LOW_SPEED_TIME this aborts a transfer that averages under one byte per second
    // for stallSeconds seconds.
    libcurl::easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    libcurl::easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    libcurl::easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl::easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    libcurl::easy_setopt(m_handle, CURLOPT_MAXREDIRS, 20L);
    libcurl::easy_setopt(m_handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    libcurl::easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl::easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Applied at construction, so a transfer on which nobody calls setProxy never uses a proxy
    // from the environment.
    setProxy("");
    // stop_possible() is false for a default-constructed token, so a transfer without a stop
    // source skips the progress and socket callbacks entirely.
    if (m_stop.stop_possible()) {
        libcurl::easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
        libcurl::easy_setopt(m_handle, CURLOPT_XFERINFODATA, this);
        libcurl::easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
        libcurl::easy_setopt(m_handle, CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::onOpenSocket);
        libcurl::easy_setopt(m_handle, CURLOPT_OPENSOCKETDATA, this);
        libcurl::easy_setopt(m_handle, CURLOPT_CLOSESOCKETFUNCTION, &CurlTransfer::onCloseSocket);
        libcurl::easy_setopt(m_handle, CURLOPT_CLOSESOCKETDATA, this);
    }
}

CurlTransfer::~CurlTransfer() {
    if (m_handle) libcurl::easy_cleanup(m_handle);
    libcurl::slist_free_all(m_headerList);
}

// Builds the complete new list before touching m_headerList, so a failed append frees only the
// partial list and leaves the previous headers in force.
bool CurlTransfer::setHeaderLines(const std::vector<std::string>& lines,
                                  const std::vector<std::string>& removed) {
    std::vector<std::string> all;
    for (const std::string& line : lines) {
        std::string sent = oneHeaderLine(line);
        std::size_t colon = sent.find(':');
        // Example: "X-Empty:  " has only blanks after its colon, so it becomes "X-Empty;", which
        // is libcurl's form for sending a header with an empty value.
        if (colon != std::string::npos &&
            sent.find_first_not_of(" \t", colon + 1) == std::string::npos) {
            sent = sent.substr(0, colon) + ";";
        }
        all.push_back(std::move(sent));
    }
    // A bare "Name:" tells libcurl to drop its own header of that name; "Expect" becomes
    // "Expect:".
    for (const std::string& name : removed) all.push_back(name + ":");
    curl_slist* list = nullptr;
    for (const std::string& sent : all) {
        curl_slist* grown = libcurl::slist_append(list, sent.c_str());
        if (!grown) {
            libcurl::slist_free_all(list);
            return false;
        }
        list = grown;
    }
    // libcurl keeps a pointer to the list rather than a copy, so the list must live until it is
    // replaced here or freed in the destructor.
    libcurl::slist_free_all(m_headerList);
    m_headerList = list;
    return libcurl::easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headerList) == CURLE_OK;
}

bool CurlTransfer::setProxy(const std::string& proxy) {
    bool ok = libcurl::easy_setopt(m_handle, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK;
    // A NO_PROXY of the environment must not bypass the proxy the caller named.
    ok = ok && libcurl::easy_setopt(m_handle, CURLOPT_NOPROXY, "") == CURLE_OK;
    return ok;
}

bool CurlTransfer::setBody(const std::string& method, const std::string& body) {
    // The size is set before the data, so COPYPOSTFIELDS copies exactly body.size() bytes,
    // including any NUL bytes inside the body.
    bool ok = libcurl::easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(body.size())) == CURLE_OK;
    ok = ok && libcurl::easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
    // A body alone already makes libcurl send POST. Any other method, such as PUT, replaces only
    // the verb and keeps the body.
    if (method != "POST") {
        ok = ok && libcurl::easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
    }
    return ok;
}

CURLcode CurlTransfer::perform() {
    // The callback is registered only for the duration of perform. If stop was already requested,
    // std::stop_callback runs it at once in this thread, before the transfer starts.
    std::stop_callback wake(m_stop, [this] { shutDownSockets(); });
    return libcurl::easy_perform(m_handle);
}

void CurlTransfer::shutDownSockets() {
    // Takes the same mutex as the socket callbacks, so the list cannot change while it is walked.
    // shutdown, not close, is used so that libcurl still owns each descriptor and closes it
    // itself.
    std::lock_guard lock(m_socketMutex);
    for (curl_socket_t socket : m_sockets) ::shutdown(socket, SHUT_RDWR);
}

curl_socket_t CurlTransfer::onOpenSocket(void* self, curlsocktype,
                                         curl_sockaddr* address) noexcept {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == CURL_SOCKET_BAD) return socket;
    std::lock_guard lock(transfer->m_socketMutex);
    transfer->m_sockets.push_back(socket);
    // Checked under the lock after the push. A stop that arrives after shutDownSockets has walked
    // the list still reaches this new socket, and an earlier one finds the socket in the list.
    if (transfer->m_stop.stop_requested()) ::shutdown(socket, SHUT_RDWR);
    return socket;
}

int CurlTransfer::onCloseSocket(void* self, curl_socket_t socket) noexcept {
    auto* transfer = static_cast<CurlTransfer*>(self);
    {
        // Forgotten before it is closed, so a stop never reaches a number the system reuses.
        std::lock_guard lock(transfer->m_socketMutex);
        auto& sockets = transfer->m_sockets;
        sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
    }
    return ::close(socket);
}

// Stays 0 when no response arrived or libcurl is unavailable, because easy_getinfo then leaves
// code untouched.
long CurlTransfer::status() const {
    long code = 0;
    libcurl::easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) noexcept {
    auto* transfer = static_cast<CurlTransfer*>(self);
    size_t bytes = size * count;
    try {
        // Returning a count other than bytes makes libcurl abort with a write error; m_tooLarge
        // tells the caller that the cap ended the transfer. Example: with a cap of 1,048,576 and
        // 1,048,000 bytes held, a 1,000-byte chunk gives 1,049,000, so the transfer stops.
        if (transfer->body.size() + bytes > transfer->m_maxBody) {
            transfer->m_tooLarge = true;
            return 0;
        }
        transfer->body.append(data, bytes);
        return bytes;
    } catch (...) {
        return 0;
    }
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) noexcept {
    auto* transfer = static_cast<CurlTransfer*>(self);
    size_t bytes = size * count;
    try {
        std::string_view line(data, bytes);
        // Each answer (a followed redirect, an interim 100) starts over: only the last counts.
        if (line.substr(0, 5) == "HTTP/") {
            transfer->headers.clear();
            transfer->m_headersComplete = false;
        }
        // The flag stays true only if no later status line resets it, which makes it describe the
        // last block.
        if (line == "\r\n" || line == "\n") transfer->m_headersComplete = true;
        // Keep the block bounded even against a server that never ends it.
        if (transfer->headers.size() + bytes > transfer->m_maxBody) return 0;
        transfer->headers.append(line);
        return bytes;
    } catch (...) {
        return 0;
    }
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    // Any nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<CurlTransfer*>(self)->m_stop.stop_requested() ? 1 : 0;
}

std::string escapeUrlBytes(std::string_view url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        // Example: "C# word" becomes "C%23%20word", because '#' is 0x23 and the blank is 0x20. An
        // existing '%' passes through, so an already escaped sequence is not escaped twice.
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string oneHeaderLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
}

std::string headerBlockLines(std::string_view block) {
    std::string out(block);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Example: "A: 1\r\nB: x\ry\n" gives "A: 1\r\nB: x y ". The LF of a CR LF pair is stepped
        // over, so it survives, while a lone CR or LF becomes a blank.
        bool pairStart = out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n';
        if (pairStart) {
            ++i;
        } else if (out[i] == '\r' || out[i] == '\n') {
            out[i] = ' ';
        }
    }
    return out;
}

}  // namespace wf
