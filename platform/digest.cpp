/*
 * Computes a one-shot OpenSSL digest of a byte string and renders it as lower-case hex; both
 * public functions take this path, differing only in the algorithm.
 */
#include "platform/digest.h"

#include <openssl/evp.h>

namespace wf {

namespace {

std::string digestHex(std::string_view bytes, const EVP_MD* type) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Failure yields an empty string, which no real digest produces.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0xAB becomes "ab".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    return digestHex(bytes, EVP_sha256());
}

std::string sha1Hex(std::string_view bytes) {
    return digestHex(bytes, EVP_sha1());
}

}  // namespace wf
