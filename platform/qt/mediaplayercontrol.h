// An invisible media player control of a window, found by its name like any other control.
#pragma once

#include <QObject>
#include <memory>

#include "platform/audio/mediaplayer.h"

namespace wf {

class MediaPlayerControl : public QObject {
    Q_OBJECT
  public:
    MediaPlayerControl(const QString& name, QObject* parent) : QObject(parent) {
        setObjectName(name);
    }
    // Sound starts only when something is opened, not when the window is made.
    MediaPlayer& player() { return *m_player; }
    // For a worker that opens a web address, which may take a while: the player lives as long
    // as the worker needs it, also when the window has gone meanwhile.
    std::shared_ptr<MediaPlayer> sharedPlayer() const { return m_player; }

  private:
    std::shared_ptr<MediaPlayer> m_player = std::make_shared<MediaPlayer>();
};

}  // namespace wf
