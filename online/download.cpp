/*
 * Fetches a URL's body through a curl transfer and returns an empty string in four cases: a stop
 * is requested before, during or after the transfer, the transfer fails, or the status is outside
 * 200–299.
 */
#include "online/download.h"

#include "online/curltransfer.h"

namespace wf {
namespace {

// Any nonzero return makes curl abort, so a stop requested mid-download ends the transfer at its
// next progress callback.
int onProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

std::string downloadBytes(const std::string& url, std::stop_token stop) {
    if (stop.stop_requested()) return {};
    CurlTransfer transfer{TransferLimits{}};
    if (!transfer.valid()) return {};
    CURL* h = transfer.handle();
    libcurl::easy_setopt(h, CURLOPT_URL, escapeUrlBytes(url).c_str());
    libcurl::easy_setopt(h, CURLOPT_USERAGENT, userAgentFor("").c_str());
    libcurl::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl::easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    libcurl::easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    libcurl::easy_setopt(h, CURLOPT_XFERINFODATA, &stop);
    if (transfer.perform() != CURLE_OK || stop.stop_requested()) return {};
    const long status = transfer.status();
    if (status < 200 || status >= 300) return {};
    return std::move(transfer.body);
}

}  // namespace wf
