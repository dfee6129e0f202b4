// The listening questions' playlist on a window's media player control, driven by the window's
// timer "播放听力_时钟" (300 ms).
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "study/listeningplaylist.h"

class QTimer;

namespace wf {

class MediaPlayerControl;

class ListeningPlaylistTimer : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPeriodMs = 300;

    // The timer belongs to window, as the control does.
    ListeningPlaylistTimer(MediaPlayerControl& control, QObject* window);

    void play(std::vector<std::string> files);
    void stop();
    QTimer* timer() const { return m_timer; }
    const ListeningPlaylist& playlist() const { return m_playlist; }

  private:
    ListeningPlaylist m_playlist;
    QTimer* m_timer = nullptr;
};

}  // namespace wf
