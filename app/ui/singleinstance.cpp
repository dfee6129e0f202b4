#include "app/ui/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace wf {

namespace {

constexpr int kConnectTimeoutMs = 1000;
// A request is one short line; a connection that says more, or nothing for this long, is
// dropped.
constexpr int kLongestRequest = 4096;
constexpr int kRequestTimeoutMs = 5000;

QByteArray socketFile(const QString& name) {
    return QFile::encodeName(name.contains('/') ? name : QDir::tempPath() + '/' + name);
}

std::optional<sockaddr_un> addressOf(const QByteArray& file) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.isEmpty() || static_cast<size_t>(file.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, file.constData(), static_cast<size_t>(file.size()));
    return address;
}

// A connection to the instance listening there; -1 when none answers in time.
int connectTo(const sockaddr_un& address) {
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return -1;
    // Bounds both the connect (a listener that accepts nobody) and the write.
    const timeval limit{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        return -1;
    }
    return connection;
}

}  // namespace

QString instanceSocketPath() {
    // Qt applies the runtime folder's rules: owned by the user, mode 0700, not a link; it makes
    // TMPDIR/runtime-USER that way when $XDG_RUNTIME_DIR is not set, and refuses one that is
    // not so. A shared path would let any local user keep Wordfern from starting.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {};
    return folder + '/' + QLatin1String(kInstanceName);
}

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_listener < 0) return;
    delete m_listening;
    ::close(m_listener);
    ::unlink(socketFile(m_name).constData());
}

bool SingleInstanceGuard::claim(const QString& executableName) {
    if (m_name.isEmpty()) {
        qWarning("wordfern: no private runtime folder; a second start will not find this one");
        return true;
    }
    const QByteArray file = socketFile(m_name);
    const std::optional<sockaddr_un> address = addressOf(file);
    if (!address) {
        qWarning("wordfern: the runtime folder's path is too long for the single-instance guard");
        return true;
    }
    if (const int running = connectTo(*address); running >= 0) {
        const QByteArray request = executableName.toUtf8() + '\n';
        [[maybe_unused]] const ssize_t sent =
            ::send(running, request.constData(), static_cast<size_t>(request.size()),
                   MSG_NOSIGNAL);
        ::close(running);
        return false;
    }
    // Nobody answered: whatever socket file is there was left by an instance that crashed.
    ::unlink(file.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A failure only loses the activation of this instance.
    if (listener < 0) return true;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(file.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener, 8) != 0) {
        ::close(listener);
        return true;
    }
    m_listener = listener;
    m_listening = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstanceGuard::acceptWaiting);
    return true;
}

void SingleInstanceGuard::acceptWaiting() {
    int connection;
    while ((connection = ::accept4(m_listener, nullptr, nullptr,
                                   SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        readRequest(connection);
    }
}

void SingleInstanceGuard::readRequest(int connection) {
    // Owns the connection until its line is read, it ends, says too much or takes too long.
    auto* reading = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    auto* said = new QByteArray;
    auto finish = [reading, said, connection] {
        if (!reading->isEnabled()) return;  // the time-out and the end may both come
        reading->setEnabled(false);
        reading->deleteLater();
        delete said;
        ::close(connection);
    };
    QTimer::singleShot(kRequestTimeoutMs, reading, [finish] { finish(); });
    connect(reading, &QSocketNotifier::activated, this, [this, said, connection, finish] {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(connection, buffer, sizeof buffer)) > 0) {
            said->append(buffer, got);
            if (said->contains('\n') || said->size() > kLongestRequest) break;
        }
        if (got < 0 && errno == EAGAIN && !said->contains('\n') &&
            said->size() <= kLongestRequest) {
            return;  // more to come
        }
        const qsizetype end = said->indexOf('\n');
        const QString requester =
            end >= 0 ? QString::fromUtf8(said->left(end)).trimmed() : QString();
        finish();
        if (end >= 0) emit activationRequested(requester);
    });
}

void EnsureSingleInstance(SingleInstanceGuard& guard, const QString& executableName) {
    if (!guard.claim(executableName)) std::exit(0);
}

QWidget* windowToActivate(QWidget* mainWindow, const QString& ownName, const QString& requester) {
    if (ownName.compare(requester, Qt::CaseInsensitive) != 0) return nullptr;
    if (mainWindow && mainWindow->isVisible()) return mainWindow;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->isVisible() && widget->windowType() == Qt::Window) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace wf
