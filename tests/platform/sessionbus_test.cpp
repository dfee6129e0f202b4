/*
 * Tests sessionBusKnown and the NoSessionBusLaunch guard against the DBUS_SESSION_BUS_ADDRESS and
 * XDG_RUNTIME_DIR variables. A bus counts as known when the address is set or a bus file exists in
 * the runtime directory. Only when neither holds does the guard set the address to disabled:, and
 * end() or its destructor removes it again, so later programs see no address.
 */
#include "platform/sessionbus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/testsupport.h"

namespace wf {
namespace {

// Sets or unsets a variable for the test's length.
class Variable {
  public:
    // Remembers any earlier value so the destructor can restore it; a null value unsets the
    // variable for the test's length.
    Variable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Variable() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::optional<std::string> address() {
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SessionBus, NoLaunchOnlyWhereNoBusIsKnownAndOnlyWhileStarting) {
    const std::filesystem::path runtime = test::makeTempDir("wordfern-bus-");
    // Points the runtime directory at an empty temporary folder, so no real bus file is found.
    Variable folder("XDG_RUNTIME_DIR", runtime.c_str());
    {
        Variable none("DBUS_SESSION_BUS_ADDRESS", nullptr);
        EXPECT_FALSE(sessionBusKnown());
        NoSessionBusLaunch starting;
        EXPECT_EQ(address(), "disabled:");
        EXPECT_FALSE(sessionBusKnown());
        starting.end();
        EXPECT_EQ(address(), std::nullopt) << "programs started later see no address";
    }
    {
        Variable given("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        EXPECT_TRUE(sessionBusKnown());
        { NoSessionBusLaunch starting; }
        EXPECT_EQ(address(), "unix:path=/run/user/1000/bus");
    }
    {
        Variable none("DBUS_SESSION_BUS_ADDRESS", nullptr);
        // Even an empty file at this path makes the bus known, so the guard leaves the address
        // unset.
        test::writeBytes(runtime / "bus", "");  // where the session's bus listens
        EXPECT_TRUE(sessionBusKnown());
        NoSessionBusLaunch starting;
        EXPECT_EQ(address(), std::nullopt);
    }
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace wf
