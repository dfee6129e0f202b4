/*
 * Checks detached Ed25519 signatures with OpenSSL. The constructor turns PEM text into an
 * EVP_PKEY, held by a shared_ptr that frees it, and keeps it only when it is Ed25519. verify
 * decodes the base64 signature and checks it in one call over all the bytes, and verifyFile maps a
 * regular file and hands its bytes to verify.
 */
#include "updater/signature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

constexpr std::size_t kSignatureBytes = 64;
// Far above the base64 of one signature, so a page in its place is not decoded at length.
constexpr std::size_t kMaxSignatureText = 1024;

}  // namespace

SignatureCheck::SignatureCheck(std::string_view publicKeyPem) {
    // Empty key text, or more than 16 KiB of it, is not parsed and leaves m_key null, so every
    // verify then answers false.
    if (publicKeyPem.empty() || publicKeyPem.size() > 16 * 1024) return;
    BIO* bio = BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
    if (!bio) return;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        m_key.reset(key, EVP_PKEY_free);
    } else {
        // Any other key type, or a failed parse, is freed at once.
        EVP_PKEY_free(key);
    }
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string compact;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        compact += c;
    }
    // The length must be a whole number of 4-character groups, so unpadded text is refused. A
    // 64-byte signature is 88 characters ending in "==": out gets 66 bytes, decoded is 66, and
    // removing the 2 padding bytes leaves 64.
    if (compact.size() % 4 != 0) return std::nullopt;
    std::string out(compact.size() / 4 * 3, '\0');
    if (compact.empty()) return out;
    // EVP_DecodeBlock refuses anything outside the alphabet but counts padding as bytes.
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(compact.data()),
                                        static_cast<int>(compact.size()));
    if (decoded < 0) return std::nullopt;
    // At most two '=' are counted, from the end.
    std::size_t padding = 0;
    while (padding < 2 && compact[compact.size() - 1 - padding] == '=') ++padding;
    // '=' only at the end.
    if (compact.find('=') < compact.size() - padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(decoded) - padding);
    return out;
}

bool SignatureCheck::verify(std::string_view bytes, std::string_view signatureText) const {
    // Oversized text is refused before it is decoded.
    if (!m_key || signatureText.size() > kMaxSignatureText) return false;
    const std::optional<std::string> signature = decodeBase64(signatureText);
    if (!signature || signature->size() != kSignatureBytes) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) return false;
    // Ed25519 signs the message itself: no digest, one call over all of it.
    bool ok =
        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, m_key.get()) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature->data()),
                         signature->size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size()) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

bool SignatureCheck::verifyFile(const std::filesystem::path& file,
                                std::string_view signatureText) const {
    if (!m_key) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = false;
    // The size comes from fstat on the descriptor already open, so it belongs to the very file
    // that is mapped; only regular files are checked.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::size_t>(info.st_size);
        // A zero-length mapping fails, so an empty file is verified as empty bytes instead.
        if (size == 0) {
            ok = verify({}, signatureText);
        } else {
            // Mapped, not read: the one-shot check needs all bytes at once, and an archive may
            // be large.
            void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            // A file that cannot be mapped verifies as false.
            if (mapped != MAP_FAILED) {
                ok =
                    verify(std::string_view(static_cast<const char*>(mapped), size), signatureText);
                ::munmap(mapped, size);
            }
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace wf
