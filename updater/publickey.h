// The maker's public key for update archives (PEM text), compiled into the updater from the file
// the build was configured with (WORDFERN_UPDATE_PUBLIC_KEY); empty when it was built without
// one, and then every archive is refused.
#pragma once

#include <span>
#include <string_view>

namespace wf {

std::span<const unsigned char> updatePublicKey();

inline std::string_view updatePublicKeyText() {
    const auto key = updatePublicKey();
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

}  // namespace wf
