// The sounds of one window, one at a time. The rule: a sound that follows from what happened
// (an answer's cue, a spelling, the next question's recording) waits until the one before it
// has ended; a sound the learner asks for stops the sequence and plays at once.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

namespace wf {

struct Sound {
    std::function<void()> start;
    // Asked while it plays; none: it plays for lengthMs.
    std::function<bool()> playing;
    std::function<void()> stop;
    int lengthMs = 0;
};

class SoundSequence : public QObject {
  public:
    explicit SoundSequence(QObject* parent = nullptr) : QObject(parent) {
        m_poll.setInterval(25);
        connect(&m_poll, &QTimer::timeout, this, [this] { advance(); });
    }

    // Plays now when nothing plays, else after the sounds before it.
    void append(Sound sound) {
        m_waiting.push_back(std::move(sound));
        advance();
    }
    // The learner asked for a sound: whatever plays or waits is dropped.
    void stop() {
        m_waiting.clear();
        if (m_current && m_current->stop) m_current->stop();
        m_current.reset();
        m_poll.stop();
    }
    bool idle() const { return !m_current && m_waiting.empty(); }

  private:
    static constexpr qint64 kLongestSoundMs = 20000;

    // A sound has ended once it was seen playing and is no more; one never seen playing within
    // a moment of its start could not be played and is passed over; none holds the rest up for
    // longer than any sound of a window lasts.
    void advance() {
        if (m_current) {
            const bool playing = m_current->playing ? m_current->playing()
                                                    : m_started.elapsed() < m_current->lengthMs;
            m_seenPlaying = m_seenPlaying || playing;
            const bool starting = !m_seenPlaying && m_started.elapsed() < 300;
            if ((playing || starting) && m_started.elapsed() < kLongestSoundMs) return;
            if (playing && m_current->stop) m_current->stop();
            m_current.reset();
        }
        if (m_waiting.empty()) {
            m_poll.stop();
            return;
        }
        m_current = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_seenPlaying = false;
        m_started.start();
        if (m_current->start) m_current->start();
        m_poll.start();
    }

    std::deque<Sound> m_waiting;
    std::optional<Sound> m_current;
    bool m_seenPlaying = false;
    QElapsedTimer m_started;
    QTimer m_poll;
};

}  // namespace wf
