// Whether an update archive comes from its maker: a detached Ed25519 signature over the
// archive's bytes, published beside it as base64 text, checked against the maker's public key
// built into the updater. Without a usable key nothing verifies, so a build without one
// refuses every archive.
#pragma once

#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

class SignatureCheck {
  public:
    // publicKeyPem: the PEM text of an Ed25519 public key; anything else leaves no key.
    explicit SignatureCheck(std::string_view publicKeyPem);

    bool hasKey() const { return m_key != nullptr; }
    // True when signatureText (base64 of the 64-byte signature; line breaks and surrounding
    // blanks allowed) signs exactly these bytes.
    bool verify(std::string_view bytes, std::string_view signatureText) const;
    // The same for a file's bytes; false when the file cannot be read.
    bool verifyFile(const std::filesystem::path& file, std::string_view signatureText) const;

  private:
    std::shared_ptr<EVP_PKEY> m_key;
};

// Decoded base64 text (line breaks and blanks ignored, padding required); nothing when the text
// holds anything else.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace wf
