// The listening questions' playlist on a window's media player: the first file plays at once,
// the others follow one by one, each when the player has stopped. A timer of the window calls
// tick() while there are files to come.
#pragma once

#include <string>
#include <vector>

namespace wf {

class MediaPlayer;

class ListeningPlaylist {
  public:
    explicit ListeningPlaylist(MediaPlayer& player) : m_player(player) {}

    // Closes the player and plays the first file; true when more files follow (start the
    // timer), false when there is nothing more to play.
    bool start(std::vector<std::string> files);
    // One timer period: when the player has stopped, the next file plays. False once the list
    // is done (stop the timer; the player is closed).
    bool tick();
    void stop();
    // Index (0-based) of the file playing, -1 when none.
    int index() const { return m_index; }

  private:
    MediaPlayer& m_player;
    std::vector<std::string> m_files;
    int m_index = -1;
};

}  // namespace wf
