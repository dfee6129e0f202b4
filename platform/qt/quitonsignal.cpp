/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop through a socket pair. The
 * handler writes one byte to one end. A notifier on the other end, run by the event loop, drains
 * that end and quits. The handler finds its end through a file-level descriptor that the
 * constructor sets and the destructor clears.
 */
#include "platform/qt/quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_writeEnd = -1;

void onSignal(int) {
    if (g_writeEnd < 0) return;
    char byte = 1;
    // A full pipe already holds a request to quit.
    [[maybe_unused]] ssize_t written = ::write(g_writeEnd, &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // Non-blocking, so the handler's write never stalls and the drain loop ends once the socket is
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        std::perror("wordfern: no signal channel; a stop request ends the program unsaved");
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_writeEnd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    if (m_fds[0] < 0) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Signals go back to their default action before the descriptor is cleared and both ends are
    // closed, so no handler writes to a closed end.
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
    g_writeEnd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

}  // namespace wf
