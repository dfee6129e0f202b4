/*
 * Makes signatures for the tests. signWithTestKey loads the private key from the path compiled in
 * as WF_TEST_UPDATE_PRIVATE_KEY, and StrangerKey holds a freshly generated Ed25519 key. Both sign
 * through signWith, which returns the signature as unbroken base64 text, or an empty string when
 * any step fails.
 */
#include "tests/updater/testsigning.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace wf::test {
namespace {

std::string signWith(EVP_PKEY* key, std::string_view bytes) {
    // 64 bytes is the Ed25519 signature size; length enters as the buffer size and leaves as the
    // bytes written.
    unsigned char signature[64];
    size_t length = sizeof signature;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // A null digest is passed because Ed25519 signs the message in one EVP_DigestSign call. The &&
    // chain stops at the first failure.
    const bool ok =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(context, signature, &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    // The context is freed on both the success and failure paths before returning.
    EVP_MD_CTX_free(context);
    if (!ok) return {};
    // For 64 bytes: 4 * ((64 + 2) / 3) + 1 = 89, which is 88 base64 characters plus the NUL that
    // EVP_EncodeBlock writes. The resize drops the NUL.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), signature,
                                        static_cast<int>(length));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

}  // namespace

std::string signWithTestKey(std::string_view bytes) {
    // Every failure (unreadable file or unparsable PEM) returns an empty string, which no
    // signature check will accept.
    FILE* file = std::fopen(WF_TEST_UPDATE_PRIVATE_KEY, "r");
    if (!file) return {};
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key) return {};
    std::string signature = signWith(key, bytes);
    EVP_PKEY_free(key);
    return signature;
}

// Each StrangerKey generates a new Ed25519 key, so its signatures never match the tests' public
// key.
StrangerKey::StrangerKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

std::string StrangerKey::publicKeyPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string pem;
    // The PEM string stays empty if the BIO cannot be made or the key cannot be written.
    if (bio && PEM_write_bio_PUBKEY(bio, m_key.get()) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(bio);
    return pem;
}

std::string StrangerKey::sign(std::string_view bytes) const {
    return signWith(m_key.get(), bytes);
}

}  // namespace wf::test
