// The desktop session's message bus, where there may be none (a bare X server, a remote
// display, the tests' and benchmarks' virtual screens).
#pragma once

namespace wf {

// Whether a session bus can be there: its address is given, or the runtime folder holds its
// socket. A GNOME or KDE session always has one.
bool sessionBusKnown();

// While it lives, and no session bus is known, the D-Bus libraries are told that there is none
// (DBUS_SESSION_BUS_ADDRESS=disabled:): otherwise the first one to connect, the toolkit's
// accessibility bridge, starts a bus through dbus-launch and waits for it, and a screen reader
// cannot be there without a bus anyway. Programs started after it ends get the environment as it
// was.
class NoSessionBusLaunch {
  public:
    NoSessionBusLaunch();
    ~NoSessionBusLaunch() { end(); }
    NoSessionBusLaunch(const NoSessionBusLaunch&) = delete;
    NoSessionBusLaunch& operator=(const NoSessionBusLaunch&) = delete;

    void end();

  private:
    bool m_set = false;
};

}  // namespace wf
