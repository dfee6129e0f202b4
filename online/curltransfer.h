// One libcurl easy handle with the body and header collection both page-fetch routines share:
// body size cap, time-outs, no proxy from the environment, certificates verified.
#pragma once

#include "online/curlapi.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "online/webpageaccess.h"

namespace wf {

class CurlTransfer {
  public:
    explicit CurlTransfer(const TransferLimits& limits);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    bool valid() const { return m_handle != nullptr; }
    CURL* handle() const { return m_handle; }

    // Each line becomes one request header, any CR or LF in it a blank; "Name:" with no value
    // is sent as an empty header (libcurl would read it as "remove"). Each name in removed
    // ("Expect") keeps libcurl from sending a header of its own. Returns false when libcurl
    // refuses the list.
    bool setHeaderLines(const std::vector<std::string>& lines,
                        const std::vector<std::string>& removed = {});
    // "" keeps every proxy of the environment away; "host:port" goes through that proxy.
    bool setProxy(const std::string& proxy);
    // Makes the request send body with method (libcurl would add a form Content-Type and an
    // Expect line of its own; the caller's header lines decide those).
    bool setBody(const std::string& method, const std::string& body);

    CURLcode perform();
    long status() const;
    // True when the body outgrew the limit; the transfer was stopped.
    bool bodyTooLarge() const { return m_tooLarge; }
    // True once the final answer's header block was complete.
    bool headersComplete() const { return m_headersComplete; }

    std::string body;
    std::string headers;  // the final answer's header block, as received

  private:
    static size_t onBody(char* data, size_t size, size_t count, void* self) noexcept;
    static size_t onHeader(char* data, size_t size, size_t count, void* self) noexcept;
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose,
                                      curl_sockaddr* address) noexcept;
    static int onCloseSocket(void* self, curl_socket_t socket) noexcept;
    void shutDownSockets();

    CURL* m_handle = nullptr;
    curl_slist* m_headerList = nullptr;
    std::size_t m_maxBody;
    std::stop_token m_stop;
    bool m_tooLarge = false;
    bool m_headersComplete = false;
    // The transfer's open sockets: a stop request shuts them down, which wakes a transfer that
    // waits for a silent server at once instead of at libcurl's next progress call.
    std::mutex m_socketMutex;
    std::vector<curl_socket_t> m_sockets;
};

// An address libcurl accepts: blanks, control and non-ASCII bytes percent-encoded, and "#",
// which would otherwise cut the address short ("C#" is a word, not a fragment).
std::string escapeUrlBytes(std::string_view url);
// Text made fit for one header line: each CR and LF becomes a blank, so that no text from an
// address, a cookie or a caller can start a header line of its own.
std::string oneHeaderLine(std::string_view text);
// A header block whose only line breaks are the CR LF pairs between its lines: a CR or LF on
// its own becomes a blank.
std::string headerBlockLines(std::string_view block);

}  // namespace wf
