#include "tests/support/loopbackserver.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "tests/support/testsupport.h"

namespace wf::test {
namespace {

// Compares ASCII letters without regard to case, for header names; strings of different lengths
// never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

RecordedRequest recordOf(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    r.path = req.path;
    std::size_t q = req.target.find('?');
    // The query is everything after the first "?" of the raw target; without a "?" it stays empty.
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    // Each header is copied as its own pair, so repeated headers survive and headerCount can count
    // them.
    for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
    r.body = req.body;
    return r;
}

}  // namespace

// Returns the first header whose name matches; a repeated header's later values are reachable only
// through headers.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (equalsNoCase(n, name)) return v;
    }
    return std::nullopt;
}

std::size_t RecordedRequest::headerCount(std::string_view name) const {
    std::size_t count = 0;
    for (const auto& h : headers) count += equalsNoCase(h.first, name) ? 1 : 0;
    return count;
}

LoopbackServer::LoopbackServer(bool tls) : m_tls(tls) {
    if (tls) {
        std::string cert = fixturePath("online/selfsigned.crt").string();
        std::string key = fixturePath("online/selfsigned.key").string();
        m_server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_server->set_tcp_nodelay(true);
    // Up to 100 requests may share a kept-alive connection.
    m_server->set_keep_alive_max_count(100);
    // Room for many clients at once (a unit's recordings all start together): enough threads,
    // and a listen queue longer than the library's, so no connection waits for a SYN resend.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    int listening = -1;
    // The callback keeps the socket it is given so that listen can be called again below with a
    // backlog of 512.
    m_server->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r = recordOf(req);
        record(r);
        // The request is recorded before it is answered, so even a hung or delayed reply shows up
        // in requests().
        answer(r, req.path, &res);
    };
    // ".*" matches every path, so each method reaches the same handler.
    const std::string any = ".*";
    m_server->Get(any, handler);
    m_server->Post(any, handler);
    m_server->Put(any, handler);
    m_server->Delete(any, handler);
    m_server->Options(any, handler);
    m_server->Patch(any, handler);
    // Methods the library has no handlers for (CONNECT, TRACE) are recorded and refused here.
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "CONNECT" && req.method != "TRACE")
            return httplib::Server::HandlerResponse::Unhandled;
        record(recordOf(req));
        res.status = 405;
        return httplib::Server::HandlerResponse::Handled;
    });
    // Port 0 is never asked for; bind_to_any_port takes whatever free port the system assigns and
    // returns it.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (listening >= 0) ::listen(listening, 512);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only works on a running server.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the lock and then notifying means a handler about to wait cannot
        // miss the stop.
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string LoopbackServer::url(std::string_view path) const {
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) +
           std::string(path);
}

std::string LoopbackServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

// A later call for the same path replaces the earlier reply; paths are matched without their query
// string.
void LoopbackServer::on(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

void LoopbackServer::serveFile(const std::string& path, const std::string& fixture,
                               std::string contentType) {
    Reply reply;
    // The file is read once, when the reply is registered, not on each request.
    reply.body = readBytes(fixturePath(fixture));
    reply.contentType = std::move(contentType);
    on(path, std::move(reply));
}

void LoopbackServer::redirect(const std::string& from, const std::string& to, int status) {
    Reply reply;
    reply.status = status;
    reply.body = "moved";
    reply.headers.emplace_back("Location", to);
    on(from, std::move(reply));
}

void LoopbackServer::record(RecordedRequest request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RecordedRequest LoopbackServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? RecordedRequest{} : m_requests.back();
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LoopbackServer::answer(const RecordedRequest&, const std::string& path, void* response) {
    auto& res = *static_cast<httplib::Response*>(response);
    Reply reply;
    {
        // The reply is copied under the lock, so an on() call made while a response is being sent
        // does not change it.
        std::unique_lock lock(m_mutex);
        auto it = m_replies.find(path);
        if (it == m_replies.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        reply = it->second;
        if (reply.hang) {
            // A hung request gets no answer set here until the server shuts down.
            m_stopped.wait(lock, [this] { return m_stopping; });
            return;
        }
        if (reply.delayMs > 0) {
            // The delay ends early if the server stops, and the reply is then sent as usual.
            m_stopped.wait_for(lock, std::chrono::milliseconds(reply.delayMs),
                               [this] { return m_stopping; });
        }
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.headers.emplace(name, value);
    // The full size is declared but only cutBodyAt bytes are written: with a 1000-byte body cut at
    // 400, the first call writes 400 bytes, and the next, at offset 400, returns false.
    if (reply.cutBodyAt > 0) {
        auto body = std::make_shared<std::string>(reply.body);
        std::size_t cut = reply.cutBodyAt;
        res.set_content_provider(body->size(), reply.contentType,
                                 [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= cut) return false;  // break the connection
                                     sink.write(body->data() + offset, cut - offset);
                                     return true;
                                 });
        return;
    }
    if (reply.pieceBytes > 0) {
        auto body = std::make_shared<std::string>(reply.body);
        const std::size_t piece = reply.pieceBytes;
        const auto delay = std::chrono::milliseconds(reply.pieceDelayMs);
        // Each call waits pieceDelayMs, or gives up on stop, then writes at most pieceBytes; a
        // 10-byte body in pieces of 4 goes out as 4, 4 and 2 bytes.
        res.set_content_provider(
            body->size(), reply.contentType,
            [this, body, piece, delay](size_t offset, size_t, httplib::DataSink& sink) {
                {
                    std::unique_lock lock(m_mutex);
                    if (m_stopped.wait_for(lock, delay, [this] { return m_stopping; }))
                        return false;
                }
                return sink.write(body->data() + offset, std::min(piece, body->size() - offset));
            });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

// The zeroed address leaves port 0, so the system picks a port, and getsockname reads it back; on
// any failure the test is failed and no thread starts.
RawLoopbackServer::RawLoopbackServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "raw loopback server: no listening socket";
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

RawLoopbackServer::~RawLoopbackServer() {
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
}

std::string RawLoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::string RawLoopbackServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> RawLoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Splits the last request's head into lines at each CRLF, stopping at the blank line (or the end
// if there is none); with no request recorded, the result is empty.
std::vector<std::string> RawLoopbackServer::lastHeadLines() const {
    std::string last;
    {
        std::lock_guard lock(m_mutex);
        if (!m_requests.empty()) last = m_requests.back();
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t headEnd = last.find("\r\n\r\n");
    if (headEnd == std::string::npos) headEnd = last.size();
    while (start < headEnd) {
        std::size_t end = last.find("\r\n", start);
        if (end == std::string::npos || end > headEnd) end = headEnd;
        lines.push_back(last.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void RawLoopbackServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Connections are handled one at a time, and polling for 20 ms at a time lets the loop notice
// m_stopping.
void RawLoopbackServer::serve() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        handle(connection);
        ::close(connection);
    }
}

// Reading stops once the head and its declared body have arrived, or after 2 s of silence, at end
// of stream, or on stop; whatever arrived is recorded, even if incomplete.
void RawLoopbackServer::handle(int connection) {
    // The head ends at the first empty line; a Content-Length says how much body follows.
    std::string bytes;
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (!m_stopping && bytes.size() < wanted) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) break;
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        std::size_t headEnd = bytes.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            std::size_t body = 0;
            std::string head = bytes.substr(0, headEnd);
            for (char& ch : head)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // The search includes the leading CRLF, so the request line cannot match, and 17 skips
            // that CRLF plus "content-length:"; a 100-byte head declaring 20 gives 100 + 4 + 20 =
            // 124 wanted bytes.
            std::size_t field = head.find("\r\ncontent-length:");
            if (field != std::string::npos)
                body = std::strtoul(head.c_str() + field + 17, nullptr, 10);
            wanted = headEnd + 4 + body;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(bytes);
    }
    // The answer is fixed, and SHUT_WR ends it; MSG_NOSIGNAL turns a vanished client into an error
    // return instead of a SIGPIPE.
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
        "Connection: close\r\n\r\nraw";
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(connection, SHUT_WR);
}

}  // namespace wf::test
