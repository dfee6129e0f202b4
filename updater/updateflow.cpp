/*
 * Runs the updater's two steps. checkForUpdate fetches the forum page and hands it to checkPage,
 * which extracts the announcement and its version, asks the program for its own version and
 * compares the two. installUpdate takes the page text, fetches the signature and then the archive
 * into a .part file, and verifies it before renaming it to the archive name. Only then does it
 * unpack over the program folder. Every exit reports through an InstallOutcome.
 */
#include "updater/updateflow.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "home/programfolder.h"
#include "online/services.h"
#include "online/webpageaccess.h"
#include "updater/updatecheck.h"

namespace wf {
namespace {

// A forum page or a signature: far less than an archive.
constexpr std::uint64_t kMaxPageBytes = std::uint64_t{8} << 20;

// Keeps the caller's connect and stall limits but caps size and time: the defaults of 512 MiB and
// 1800 s become 8 MiB and 120 s.
DownloadLimits smallLimits(const DownloadLimits& limits) {
    DownloadLimits small = limits;
    small.maxBytes = std::min(limits.maxBytes, kMaxPageBytes);
    small.totalSeconds = std::min(limits.totalSeconds, 120L);
    return small;
}

// ok and cancelled stay false; openGroupPage tells the caller whether to send the user to the
// group page.
InstallOutcome failed(const char* message, std::string detail, bool openGroupPage) {
    InstallOutcome outcome;
    outcome.message = message;
    outcome.detail = std::move(detail);
    outcome.openGroupPage = openGroupPage;
    return outcome;
}

// Carries no message, so the caller has nothing to show.
InstallOutcome cancelled() {
    InstallOutcome outcome;
    outcome.cancelled = true;
    outcome.detail = "called off";
    return outcome;
}

}  // namespace

// Each field is derived from the one before it, and the installed version is queried even when the
// page is empty.
UpdateCheck checkPage(std::string pageText, const std::filesystem::path& program) {
    UpdateCheck check;
    check.pageText = std::move(pageText);
    check.announcement = announcementText(check.pageText);
    check.announcedVersion = announcedVersionText(check.announcement);
    check.installedVersion = installedVersionText(runVersionQuery(program));
    check.offer = isNewerVersion(check.announcedVersion, check.installedVersion);
    return check;
}

// An empty address or a failed fetch yields an empty page. A fetched page is converted from UTF-8
// to program text before parsing.
UpdateCheck checkForUpdate(const std::filesystem::path& program) {
    const std::string address = serviceValue("forum", "address");
    std::optional<std::string> page;
    if (!address.empty()) page = fetchUpdateText(address, smallLimits(DownloadLimits{}));
    return checkPage(page ? Utf8ToAnsi(*page) : std::string(), program);
}

std::filesystem::path updateArchivePath(const std::filesystem::path& programFolder) {
    return tempFolder(programFolder) / "english.rar";
}

InstallOutcome installUpdate(const std::string& pageText,
                             const std::filesystem::path& programFolder,
                             const SignatureCheck& signature, InstallOptions options) {
    const std::string address = downloadLink(pageText);
    // These checks need no network, so a page without a link, an insecure link or a build without
    // a key fails before anything is fetched.
    if (address.empty()) return failed(kDownloadFailed, "no download link", true);
    if (!isAcceptedUpdateAddress(address)) {
        return failed(kDownloadFailed, "not a secure address: " + address, true);
    }
    if (!signature.hasKey()) {
        return failed(kDownloadFailed, "this build has no key to check updates with", true);
    }
    // The signature first: without one there is nothing worth downloading.
    const std::optional<std::string> signatureText =
        fetchUpdateText(address + ".sig", smallLimits(options.limits), options.stop);
    if (options.stop.stop_requested()) return cancelled();
    if (!signatureText) return failed(kDownloadFailed, "no signature at " + address + ".sig", true);

    const std::filesystem::path archive = updateArchivePath(programFolder);
    // Unchecked bytes never carry the archive's name.
    const std::filesystem::path partial = archive.string() + ".part";
    std::error_code ec;
    // The error is ignored here; a folder that could not be made shows up as downloadToFile's open
    // failure.
    std::filesystem::create_directories(archive.parent_path(), ec);
    DownloadResult fetched =
        downloadToFile(address, partial, options.limits, options.stop, options.progress);
    if (fetched.stopped) return cancelled();
    if (!fetched.ok) return failed(kDownloadFailed, fetched.detail, true);
    // Verification runs on the .part file, and only a verified archive is renamed to its real
    // name.
    if (!signature.verifyFile(partial, *signatureText)) {
        std::filesystem::remove(partial, ec);
        return failed(kDownloadFailed, "the archive's signature does not verify", true);
    }
    if (std::filesystem::rename(partial, archive, ec); ec) {
        std::filesystem::remove(partial, ec);
        return failed(kDownloadFailed, "cannot write " + archive.string(), true);
    }

    // The stop token and replacing callback from options override whatever options.unpack carried.
    UnpackOptions unpack = options.unpack;
    unpack.stop = options.stop;
    unpack.replacing = options.replacing;
    UnpackResult unpacked = unpackArchive(archive, programFolder, unpack);
    // A stop during unpacking discards the archive and reports a plain cancellation.
    if (unpacked.stopped) {
        std::filesystem::remove(archive, ec);
        return cancelled();
    }
    if (!unpacked.ok) {
        // A refused archive is no use to unpack by hand either; an authentic one that could not
        // be moved into place (a full disk) is, and the folder is as it was.
        const bool authenticButUnwritten = unpacked.accepted;
        InstallOutcome outcome = failed(authenticButUnwritten ? kUnpackFailed : kDownloadFailed,
                                        unpacked.error, !authenticButUnwritten);
        if (!authenticButUnwritten) std::filesystem::remove(archive, ec);
        outcome.unpacked = std::move(unpacked);
        return outcome;
    }
    // The archive is deleted only after a complete install.
    std::filesystem::remove(archive, ec);
    InstallOutcome outcome;
    outcome.ok = true;
    outcome.message = kUpdateDone;
    outcome.unpacked = std::move(unpacked);
    return outcome;
}

}  // namespace wf
