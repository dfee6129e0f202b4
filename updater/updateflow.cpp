#include "updater/updateflow.h"

#include <unistd.h>

#include <system_error>

#include "home/programfolder.h"
#include "online/curltransfer.h"
#include "online/services.h"
#include "online/webpageaccess.h"
#include "platform/fileio.h"
#include "updater/updatecheck.h"

namespace wf {
namespace {

struct Download {
    bool ok = false;
    std::string body;
    std::string detail;
};

Download download(const std::string& address) {
    Download result;
    // Update archives are larger than pages, and may come slowly.
    TransferLimits limits;
    limits.totalSeconds = 3600;
    limits.maxBodyBytes = std::size_t{1} << 30;
    CurlTransfer transfer(limits);
    if (!transfer.valid()) {
        result.detail = "no transfer handle";
        return result;
    }
    CURL* handle = transfer.handle();
    curl_easy_setopt(handle, CURLOPT_URL, escapeUrlBytes(address).c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A secure start is not given up on a redirect.
    if (toLowerAscii(address).rfind("https://", 0) == 0) {
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    const CURLcode rc = transfer.perform();
    const long status = transfer.status();
    if (rc != CURLE_OK) {
        result.detail = curl_easy_strerror(rc);
    } else if (status < 200 || status >= 300) {
        result.detail = "HTTP " + std::to_string(status);
    } else if (transfer.body.empty()) {
        result.detail = "empty body";
    } else {
        result.ok = true;
        result.body = std::move(transfer.body);
    }
    return result;
}

InstallOutcome failed(const char* message, std::string detail, bool openGroupPage) {
    InstallOutcome outcome;
    outcome.message = message;
    outcome.detail = std::move(detail);
    outcome.openGroupPage = openGroupPage;
    return outcome;
}

}  // namespace

UpdateCheck checkPage(std::string pageText, const std::filesystem::path& program) {
    UpdateCheck check;
    check.pageText = std::move(pageText);
    check.announcement = announcementText(check.pageText);
    check.announcedVersion = announcedVersionText(check.announcement);
    check.installedVersion = installedVersionText(runVersionQuery(program));
    check.offer = isNewerVersion(check.announcedVersion, check.installedVersion);
    return check;
}

UpdateCheck checkForUpdate(const std::filesystem::path& program) {
    const std::string address = serviceValue("forum", "address");
    std::string page = address.empty() ? std::string() : Utf8ToAnsi(WebPageAccess(address));
    return checkPage(std::move(page), program);
}

std::filesystem::path updateArchivePath(const std::filesystem::path& programFolder) {
    return tempFolder(programFolder) / "english.rar";
}

InstallOutcome installUpdate(const std::string& pageText,
                             const std::filesystem::path& programFolder) {
    const std::string address = downloadLink(pageText);
    if (address.empty()) return failed(kDownloadFailed, "no download link", true);
    if (!isAcceptedDownloadAddress(address)) {
        return failed(kDownloadFailed, "not a secure address: " + address, true);
    }
    Download fetched = download(address);
    if (!fetched.ok) return failed(kDownloadFailed, fetched.detail, true);

    const std::filesystem::path archive = updateArchivePath(programFolder);
    std::error_code ec;
    std::filesystem::create_directories(archive.parent_path(), ec);
    if (!writeFileAtomically(archive, fetched.body)) {
        return failed(kDownloadFailed, "cannot write " + archive.string(), true);
    }
    UnpackResult unpacked = unpackArchive(archive, programFolder);
    if (!unpacked.ok) {
        // An archive that was refused before anything was written is no use to unpack by
        // hand either; one that failed while writing (a full disk) is.
        const bool written = !unpacked.written.empty();
        InstallOutcome outcome = failed(written ? kUnpackFailed : kDownloadFailed,
                                        unpacked.error, !written);
        if (!written) std::filesystem::remove(archive, ec);
        outcome.unpacked = std::move(unpacked);
        return outcome;
    }
    std::filesystem::remove(archive, ec);
    InstallOutcome outcome;
    outcome.ok = true;
    outcome.message = kUpdateDone;
    outcome.unpacked = std::move(unpacked);
    return outcome;
}

}  // namespace wf
