/*
 * Handles the updater's network side. Each address is first checked for being acceptable; then a
 * curl transfer is built from DownloadLimits, and the body is either kept in memory or streamed
 * into a file through FileSink's callbacks. downloadToFile works in a fixed order: remove any old
 * file, create it exclusively, transfer, then fsync and close. Only after all of that does it
 * decide success, and it unlinks the file on any failure.
 */
#include "updater/updatedownload.h"

#include <fcntl.h>
#include <unistd.h>

#include "online/curltransfer.h"
#include "online/webpageaccess.h"

namespace wf {
namespace {

// The stop token is moved into the transfer so a stop request can end it; maxBytes is narrowed to
// size_t for the body limit.
TransferLimits transferLimits(const DownloadLimits& limits, std::stop_token stop) {
    TransferLimits transfer;
    transfer.connectSeconds = limits.connectSeconds;
    transfer.stallSeconds = limits.stallSeconds;
    transfer.totalSeconds = limits.totalSeconds;
    transfer.maxBodyBytes = static_cast<std::size_t>(limits.maxBytes);
    transfer.stop = std::move(stop);
    return transfer;
}

// Both fetchUpdateText and downloadToFile call this before perform, so redirects, user agent and
// the https-only redirect rule are the same for page, signature and archive.
void prepare(CurlTransfer& transfer, const std::string& address) {
    CURL* handle = transfer.handle();
    libcurl::easy_setopt(handle, CURLOPT_URL, escapeUrlBytes(address).c_str());
    libcurl::easy_setopt(handle, CURLOPT_USERAGENT, userAgentFor("").c_str());
    libcurl::easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A secure start is not given up on a redirect.
    if (toLowerAscii(address).rfind("https://", 0) == 0) {
        libcurl::easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
}

// An empty string means success. A curl error takes precedence over the status, and a 404 gives
// "HTTP 404".
std::string failure(CURLcode rc, long status) {
    if (rc != CURLE_OK) return libcurl::easy_strerror(rc);
    if (status < 200 || status >= 300) return "HTTP " + std::to_string(status);
    return {};
}

// Shared by both curl callbacks through the data pointer; downloadToFile reads tooLarge and
// writeFailed after perform to choose its message.
struct FileSink {
    int fd = -1;
    std::uint64_t written = 0;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    std::stop_token stop;
    std::function<void(std::uint64_t, std::uint64_t)> progress;

    // Returning less than the chunk size makes curl abort. The limit is checked before writing, so
    // the file never grows past maxBytes: with maxBytes 100, written 90 and a 20-byte chunk,
    // nothing of the chunk is written.
    static size_t onBody(char* data, size_t size, size_t count, void* self) noexcept {
        auto* sink = static_cast<FileSink*>(self);
        const size_t bytes = size * count;
        if (sink->written + bytes > sink->maxBytes) {
            sink->tooLarge = true;
            return 0;
        }
        size_t done = 0;
        // write may put fewer bytes than asked, so it is repeated until the whole chunk is on
        // disk.
        while (done < bytes) {
            const ssize_t put = ::write(sink->fd, data + done, bytes - done);
            if (put <= 0) {
                sink->writeFailed = true;
                return 0;
            }
            done += static_cast<size_t>(put);
        }
        sink->written += bytes;
        return bytes;
    }
    // A non-zero return aborts the transfer, so a stop request is honoured even while no body
    // bytes arrive.
    static int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t,
                          curl_off_t) noexcept {
        auto* sink = static_cast<FileSink*>(self);
        if (sink->stop.stop_requested()) return 1;
        // A length announced beyond the limit is not waited for.
        if (total > 0 && static_cast<std::uint64_t>(total) > sink->maxBytes) {
            sink->tooLarge = true;
            return 1;
        }
        if (sink->progress) {
            // An exception must not leave a noexcept callback (that would terminate), so a failing
            // progress handler is ignored.
            try {
                sink->progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
            } catch (...) {
            }
        }
        return 0;
    }
};

}  // namespace

// The scheme is compared case-insensitively. https needs a non-empty host, while http is accepted
// only for the loopback names listed.
bool isAcceptedUpdateAddress(std::string_view address) {
    const std::string lower = toLowerAscii(address);
    if (lower.rfind("https://", 0) == 0) return UrlHost(address).size() > 0;
    if (lower.rfind("http://", 0) != 0) return false;
    const std::string host = toLowerAscii(UrlHost(address));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// Gives nothing when the address is refused, no handle is made, curl fails or the status is not
// 2xx.
std::optional<std::string> fetchUpdateText(const std::string& address, const DownloadLimits& limits,
                                           std::stop_token stop) {
    if (!isAcceptedUpdateAddress(address)) return std::nullopt;
    CurlTransfer transfer(transferLimits(limits, std::move(stop)));
    if (!transfer.valid()) return std::nullopt;
    prepare(transfer, address);
    const CURLcode rc = transfer.perform();
    if (!failure(rc, transfer.status()).empty()) return std::nullopt;
    return std::move(transfer.body);
}

DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file,
                              const DownloadLimits& limits, std::stop_token stop,
                              std::function<void(std::uint64_t, std::uint64_t)> progress) {
    DownloadResult result;
    if (!isAcceptedUpdateAddress(address)) {
        result.detail = "not a secure address: " + address;
        return result;
    }
    ::unlink(file.c_str());
    FileSink sink;
    sink.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (sink.fd < 0) {
        result.detail = "cannot write " + file.string();
        return result;
    }
    sink.maxBytes = limits.maxBytes;
    sink.stop = stop;
    sink.progress = std::move(progress);
    {
        CurlTransfer transfer(transferLimits(limits, stop));
        if (!transfer.valid()) {
            result.detail = "no transfer handle";
        } else {
            prepare(transfer, address);
            CURL* handle = transfer.handle();
            libcurl::easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FileSink::onBody);
            libcurl::easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
            libcurl::easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &FileSink::onProgress);
            libcurl::easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
            libcurl::easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            const CURLcode rc = transfer.perform();
            // Later checks overwrite earlier ones: a write failure beats a size overrun, which
            // beats the curl error that either one caused. "empty body" is given only when nothing
            // else failed.
            result.detail = failure(rc, transfer.status());
            if (sink.tooLarge) result.detail = "larger than the limit";
            if (sink.writeFailed) result.detail = "cannot write " + file.string();
            if (result.detail.empty() && sink.written == 0) result.detail = "empty body";
        }
    }
    // fsync lets a full disk show up here. Its failure, like close's, is kept only when no earlier
    // detail exists.
    if (::fsync(sink.fd) != 0 && result.detail.empty())
        result.detail = "cannot write " + file.string();
    if (::close(sink.fd) != 0 && result.detail.empty())
        result.detail = "cannot write " + file.string();
    // A stop replaces any other detail, since the abort it caused is expected.
    result.stopped = stop.stop_requested();
    if (result.stopped) result.detail = "called off";
    result.ok = result.detail.empty();
    // Any failure removes the file, so a half download never stays under its name.
    if (!result.ok) ::unlink(file.c_str());
    return result;
}

}  // namespace wf
