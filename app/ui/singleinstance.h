// One running Wordfern per user: the first start listens on a local socket named
// "Wordfern_english" in the user's private runtime folder; a later start tells it to show its
// window (one line: its executable name) and ends. Plain Unix sockets under the event loop: the
// toolkit's network module would bring a Kerberos and proxy library tree into every start.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QWidget;

namespace wf {

inline constexpr char kInstanceName[] = "Wordfern_english";

// The guard's socket: "Wordfern_english" in $XDG_RUNTIME_DIR, else in a folder of the user's
// own under the temporary folder. Empty when there is no such folder that only the user can
// enter (one made by someone else, or open to others, is refused rather than trusted).
QString instanceSocketPath();

class SingleInstanceGuard : public QObject {
    Q_OBJECT
  public:
    // A name without a folder is a socket in the temporary folder, for tests.
    explicit SingleInstanceGuard(QString name = instanceSocketPath(), QObject* parent = nullptr);
    // Gives the name back: the socket file goes with the instance that made it.
    ~SingleInstanceGuard() override;

    // True in the first instance, which then listens. False when a running instance answered;
    // it has been asked to show its window. A socket left behind by a crashed instance answers
    // nobody and is replaced. Without a socket path every start is a first one.
    bool claim(const QString& executableName);

  signals:
    // A later start asked for the window; it runs under this executable name.
    void activationRequested(const QString& executableName);

  private:
    void acceptWaiting();
    void readRequest(int connection);

    QString m_name;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
};

// Returns only in the first instance; a later instance ends here with status 0.
void EnsureSingleInstance(SingleInstanceGuard& guard, const QString& executableName);

// The top-level window a later start brings to the front: the given main window when it is
// visible, else any other visible window; none when every window is hidden or when the later
// start runs under another executable name (compared without letter case).
QWidget* windowToActivate(QWidget* mainWindow, const QString& ownName, const QString& requester);

}  // namespace wf
