// Ends the event loop when the session ends or someone asks the program to stop (SIGTERM,
// SIGINT, SIGHUP), so the windows are taken down in order and save what they hold, as on a
// normal quit. The handler only writes a byte; the quit itself runs on the window thread.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace wf {

class QuitOnSignal : public QObject {
  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

  private:
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace wf
