// A build configured without the maker's key: nothing can be verified, so nothing is installed.
#include "updater/publickey.h"

namespace wf {

std::span<const unsigned char> updatePublicKey() {
    return {};
}

}  // namespace wf
