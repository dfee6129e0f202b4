/*
 * Drives a ListeningPlaylist from a QTimer owned by the window. Each 300 ms timeout advances the
 * playlist, and the timer stops itself once tick returns false.
 */
#include "study/ui/listeningplaylisttimer.h"

#include <QTimer>

#include "platform/qt/mediaplayercontrol.h"

namespace wf {

ListeningPlaylistTimer::ListeningPlaylistTimer(MediaPlayerControl& control, QObject* window)
    : QObject(window), m_playlist(control.player()) {
    m_timer = new QTimer(window);
    m_timer->setObjectName("播放听力_时钟");
    m_timer->setInterval(kPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_playlist.tick()) m_timer->stop();
    });
}

void ListeningPlaylistTimer::play(std::vector<std::string> files) {
    m_timer->stop();
    // The old run's timer stops first, and it restarts only when start accepts the new files.
    if (m_playlist.start(std::move(files))) m_timer->start();
}

void ListeningPlaylistTimer::stop() {
    m_timer->stop();
    m_playlist.stop();
}

}  // namespace wf
