/*
 * Decides whether a session bus can be found; while one cannot, it sets the bus address variable
 * to "disabled:" and unsets it again only if this object set it.
 */
#include "platform/sessionbus.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace wf {

namespace {
constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";
constexpr std::string_view kDisabled = "disabled:";
}  // namespace

bool sessionBusKnown() {
    if (const char* address = std::getenv(kAddress); address && *address) {
        return std::string_view(address) != kDisabled;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error-code form of exists does not throw; an error counts as no socket.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

NoSessionBusLaunch::NoSessionBusLaunch() {
    if (sessionBusKnown()) return;
    m_set = ::setenv(kAddress, kDisabled.data(), 1) == 0;
}

void NoSessionBusLaunch::end() {
    if (!m_set) return;
    ::unsetenv(kAddress);
    m_set = false;
}

}  // namespace wf
