// One sound at a time: what follows waits for the sound before it, the learner's own request
// stops the sequence, and a sound that never plays does not hold up the rest.
#include "platform/qt/soundsequence.h"

#include <QtTest>
#include <map>
#include <string>

namespace wf {

class SoundSequenceTest : public QObject {
    Q_OBJECT

    QStringList m_events;
    // What each fake sound answers when the sequence asks whether it is still playing. Tests set
    // an entry to false to end that sound.
    std::map<QString, bool> m_playing;

    // Builds a Sound from three callbacks (start, playing check and stop) that log to m_events.
    // With startsPlaying false, the sound reports not playing right after its start.
    Sound sound(const QString& name, bool startsPlaying = true) {
        return {[this, name, startsPlaying] {
                    m_events << "start " + name;
                    m_playing[name] = startsPlaying;
                },
                [this, name] { return m_playing[name]; },
                [this, name] {
                    m_events << "stop " + name;
                    m_playing[name] = false;
                }};
    }

  private slots:
    // Runs before each test, so events and playing states never carry over from one test to the
    // next.
    void init() {
        m_events.clear();
        m_playing.clear();
    }

    void eachSoundWaitsForTheOneBefore() {
        SoundSequence sounds;
        sounds.append(sound("cue"));
        sounds.append(sound("spelling"));
        sounds.append(sound("next word"));
        // Appending to an idle sequence starts the first sound at once; the others wait in order.
        QCOMPARE(m_events, QStringList{"start cue"});
        QTest::qWait(100);
        QCOMPARE(m_events, QStringList{"start cue"});  // still playing: the rest waits
        // Once the cue ends, the next sound starts on a later turn of the event loop, which is why
        // QTRY_COMPARE is used.
        m_playing["cue"] = false;
        QTRY_COMPARE(m_events, (QStringList{"start cue", "start spelling"}));
        m_playing["spelling"] = false;
        QTRY_COMPARE(m_events, (QStringList{"start cue", "start spelling", "start next word"}));
        m_playing["next word"] = false;
        QTRY_VERIFY(sounds.idle());
    }

    void theLearnersRequestStopsTheSequence() {
        SoundSequence sounds;
        sounds.append(sound("cue"));
        sounds.append(sound("next word"));
        // Stopping ends only the playing sound and drops the queued one, which is never started.
        sounds.stop();
        QCOMPARE(m_events, (QStringList{"start cue", "stop cue"}));
        QVERIFY(sounds.idle());
        QTest::qWait(100);
        QCOMPARE(m_events, (QStringList{"start cue", "stop cue"}));  // nothing left to come
    }

    void aSoundThatNeverPlaysIsPassedOver() {
        SoundSequence sounds;
        sounds.append(sound("missing file", false));
        sounds.append(sound("next word"));
        // The longer timeout leaves time for the sequence to find that the first sound is not
        // playing and move on.
        QTRY_COMPARE_WITH_TIMEOUT(m_events, (QStringList{"start missing file", "start next word"}),
                                  2000);
    }
};

}  // namespace wf

QTEST_MAIN(wf::SoundSequenceTest)
#include "soundsequence_test.moc"
