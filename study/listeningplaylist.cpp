/*
 * Drives the shared media player through a file list, one file at a time. An index of -1 marks an
 * idle list, and tick() stops the list once the index passes the last file.
 */
#include "study/listeningplaylist.h"

#include "platform/audio/mediaplayer.h"

namespace wf {

bool ListeningPlaylist::start(std::vector<std::string> files) {
    m_player.close();
    m_files = std::move(files);
    m_index = -1;
    if (m_files.empty()) return false;
    m_index = 0;
    if (m_player.open(m_files[0])) m_player.play();
    // A single file plays but returns false, as no timer is needed.
    return m_files.size() > 1;
}

bool ListeningPlaylist::tick() {
    if (m_index < 0) return false;
    const MediaPlayer::Status status = m_player.status();
    // Any status other than Closed or Stopped counts as still playing.
    if (status != MediaPlayer::Status::Closed && status != MediaPlayer::Status::Stopped) {
        return true;
    }
    ++m_index;
    if (m_index >= static_cast<int>(m_files.size())) {
        stop();
        return false;
    }
    if (m_player.open(m_files[static_cast<std::size_t>(m_index)])) m_player.play();
    return true;
}

void ListeningPlaylist::stop() {
    m_player.close();
    m_files.clear();
    m_index = -1;
}

}  // namespace wf
