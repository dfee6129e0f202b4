// Sound through GStreamer into a fake sink that keeps real time ("fakesink sync=true").
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "platform/audio/gstreamer.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/mciinterpreter.h"
#include "platform/audio/mediaplayer.h"
#include "platform/audio/playlistplayer.h"
#include "platform/audio/waveplayer.h"
#include "platform/soundcues.h"
#include "tests/support/audiosupport.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using namespace std::chrono_literals;

using test::encodeMp3;
using test::eventually;

// Builds a PCM WAVE with a 44-byte header in memory, where frames = rate*ms/1000. For example,
// 11025 Hz, 16-bit mono for 400 ms gives 4410 frames of 2 bytes, 8820 data bytes, and a RIFF size
// of 36 + 8820.
std::string makeWave(int rate, int bitsPerSample, int channels, int milliseconds) {
    const int frames = rate * milliseconds / 1000;
    const int bytesPerFrame = channels * bitsPerSample / 8;
    std::string data(static_cast<std::size_t>(frames * bytesPerFrame), '\0');
    // The samples are a repeating ramp rather than silence, and & 0x3f keeps each byte in 0..63.
    for (int i = 0; i < frames * bytesPerFrame; ++i) data[i] = static_cast<char>((i * 7) & 0x3f);
    // Writes v as n little-endian bytes, the byte order that every field of the WAVE header uses.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
        return out;
    };
    return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) +
           le(channels, 2) + le(rate, 4) + le(rate * bytesPerFrame, 4) + le(bytesPerFrame, 2) +
           le(bitsPerSample, 2) + "data" + le(data.size(), 4) + data;
}

// Sound goes to a fake sink that plays at real speed, so positions and endings take real time. The
// MP3 files are encoded once per suite in a temporary folder, one of them under names with blanks
// to test quoting.
class AudioTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Set before any player is built; the test that changes the sink restores this value at
        // its end.
        setenv("WORDFERN_AUDIO_SINK", "fakesink sync=true", 1);
        s_folder = new std::filesystem::path(test::makeTempDir("wordfern-audio-"));
        std::filesystem::create_directories(mp3().parent_path());
        encodeMp3(mp3(), 40);  // 40 * 1102 samples at 44.1 kHz: 1 s
        // 12 frames of 1102 samples at 44.1 kHz is about 300 ms, the length the MCI test expects
        // for it.
        encodeMp3(*s_folder / "short.mp3", 12);
    }
    static void TearDownTestSuite() {
        // Closes every alias still open, so no pipeline still uses the folder that is removed
        // next.
        mciInterpreter().send("close all");
        std::error_code ec;
        std::filesystem::remove_all(*s_folder, ec);
        delete s_folder;
    }
    static std::filesystem::path mp3() { return *s_folder / "with blanks" / "one second.mp3"; }
    static std::filesystem::path shortMp3() { return *s_folder / "short.mp3"; }
    // Held on the heap and declared inline so both static path functions share it; the suite hooks
    // create and free it.
    static inline std::filesystem::path* s_folder = nullptr;
};

// Words split on blanks and tabs; a quoted part is one word without its quotes, and an unclosed
// quote runs to the end of the text.
TEST(MciCommandWords, QuotedPartsAreOneWord) {
    EXPECT_EQ(splitMciCommand("open \"/a b/c d.mp3\" alias x"),
              (std::vector<std::string>{"open", "/a b/c d.mp3", "alias", "x"}));
    EXPECT_EQ(splitMciCommand("  status  x\tposition "),
              (std::vector<std::string>{"status", "x", "position"}));
    EXPECT_EQ(splitMciCommand("open \"unclosed"), (std::vector<std::string>{"open", "unclosed"}));
    EXPECT_TRUE(splitMciCommand("").empty());
}

// mciPlay sends close, then open with the path in quotes, then play, so any file under the alias
// is closed first. Once playback stops, position equals length exactly.
TEST_F(AudioTest, MciPlaysToTheEndWithPositionLengthAndMode) {
    MciInterpreter& mci = mciInterpreter();
    mci.setRecording(true);
    mci.clearRecordedCommands();
    const std::string alias = "Wordfern_听力";

    ASSERT_TRUE(mciPlay(mp3().string(), alias));
    EXPECT_EQ(
        mci.recordedCommands(),
        (std::vector<std::string>{
            "close " + alias, "open \"" + mp3().string() + "\" alias " + alias, "play " + alias}));
    EXPECT_NEAR(mciLength(alias), 1000, 150);
    EXPECT_EQ(mci.send("status " + alias + " mode").answer, "playing");
    EXPECT_TRUE(mciPlaying(alias));
    EXPECT_TRUE(eventually([&] { return mciPosition(alias) > 0; }));
    EXPECT_TRUE(
        eventually([&] { return mci.send("status " + alias + " mode").answer == "stopped"; }));
    EXPECT_FALSE(mciPlaying(alias));
    // The think-time music loops on exactly this comparison.
    EXPECT_EQ(mciPosition(alias), mciLength(alias));

    // A second play under the same alias replaces the file and starts from the beginning.
    ASSERT_TRUE(mciPlay(shortMp3().string(), alias));
    EXPECT_NEAR(mciLength(alias), 300, 100);
    EXPECT_LE(mciPosition(alias), mciLength(alias));

    // After close the alias is unknown: position and length read 0 and a play command fails.
    mciClose(alias);
    EXPECT_EQ(mciPosition(alias), 0);
    EXPECT_EQ(mciLength(alias), 0);
    EXPECT_FALSE(mci.send("play " + alias).ok());
    mci.setRecording(false);
}

// A cue's length, from its header: how long what follows it waits.
TEST(WaveLength, ComesFromTheHeader) {
    const struct {
        std::string_view name;
        std::span<const unsigned char> cue;
    } cues[] = {{"new word", newWordCue()}, {"correct", correctCue()}, {"wrong", wrongCue()},
                {"time up", timeUpCue()}};
    for (const auto& c : cues) {
        const int length = waveLengthMs(cueBytes(c.cue));
        EXPECT_GT(length, 30) << c.name;
        EXPECT_LT(length, 5000) << c.name;
    }
    // One second of 8 kHz 8-bit mono: 8,000 bytes after the header.
    std::string second = std::string(cueBytes(wrongCue()).substr(0, 44)) + std::string(8000, '\x80');
    // Bytes 28 to 31 hold the byte rate, little-endian: 0x40 + 0x1f*256 = 8000, so 8000 data bytes
    // last 1000 ms.
    second[28] = char(0x40);  // 8,000 bytes a second
    second[29] = char(0x1f);
    second[30] = second[31] = 0;
    EXPECT_EQ(waveLengthMs(second), 1000);
    // Data without a wave header gives a length of 0.
    EXPECT_EQ(waveLengthMs("not a wave"), 0);
}

// Failures return false or 0 without throwing. Aliases match ignoring case: opening twice after
// Twice is refused as in use, and TWICE finds it.
TEST_F(AudioTest, MciFailuresAreQuiet) {
    MciInterpreter& mci = mciInterpreter();
    EXPECT_FALSE(mciPlay((*s_folder / "missing.mp3").string(), "gone"));
    EXPECT_EQ(mciPosition("gone"), 0);
    EXPECT_EQ(mciLength("never opened"), 0);
    test::writeBytes(*s_folder / "broken.mp3", "this is no sound at all");
    EXPECT_FALSE(mciPlay((*s_folder / "broken.mp3").string(), "broken"));
    EXPECT_EQ(mci.send("fly").error, MciInterpreter::kMissingParameter);
    // With more words, the second word is looked up as an alias and is unknown.
    EXPECT_EQ(mci.send("fly me to the moon").error, MciInterpreter::kUnknownAlias);

    ASSERT_EQ(mci.send("open \"" + shortMp3().string() + "\" alias Twice").error, 0);
    EXPECT_EQ(mci.send("open \"" + shortMp3().string() + "\" alias twice").error,
              MciInterpreter::kAliasInUse);
    EXPECT_EQ(mci.send("status TWICE mode").answer, "stopped");
    EXPECT_TRUE(mci.send("close twice").ok());
}

// Uses an element name GStreamer cannot create and, where ALSA exists, a card that is not present.
// The MCI, MediaPlayer and in-memory wave paths must each report false with either sink.
TEST_F(AudioTest, NoUsableSoundDeviceMeansAPlayThatReturnsFalse) {
    std::vector<std::string> sinks{"no-such-sink-element"};
    if (GstElementFactory* alsa = gst_element_factory_find("alsasink")) {
        sinks.push_back("alsasink device=hw:77,0");  // a card that is not there
        gst_object_unref(alsa);
    }
    for (const std::string& sink : sinks) {
        setenv("WORDFERN_AUDIO_SINK", sink.c_str(), 1);
        EXPECT_FALSE(mciPlay(shortMp3().string(), "nodevice")) << sink;
        MediaPlayer player;
        EXPECT_FALSE(player.open(shortMp3().string())) << sink;
        EXPECT_FALSE(playWaveFromMemory(makeWave(11025, 8, 1, 100))) << sink;
    }
    // Restores the suite's sink for the tests that follow.
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=true", 1);
}

// Four threads each play, query and close their own alias three times, and all 12 plays must
// succeed.
TEST_F(AudioTest, MciIsSafeFromSeveralThreads) {
    std::vector<std::jthread> threads;
    std::atomic<int> played{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string alias = "thread" + std::to_string(t);
            for (int round = 0; round < 3; ++round) {
                if (mciPlay(shortMp3().string(), alias)) ++played;
                mciPosition(alias);
                mciLength(alias);
                mciClose(alias);
            }
        });
    }
    // Clearing the vector joins every jthread, so the count is final when read.
    threads.clear();
    EXPECT_EQ(played.load(), 12);
}

// resume from Stopped fails, and pause holds the position within 40 ms over a 150 ms sleep. stop
// rewinds to 0, the status is Stopped after the end, and after close play fails.
TEST_F(AudioTest, MediaPlayerPausesResumesAndStopsWithRewind) {
    MediaPlayer player;
    EXPECT_EQ(player.status(), MediaPlayer::Status::Closed);
    ASSERT_TRUE(player.open(mp3().string()));
    EXPECT_EQ(player.status(), MediaPlayer::Status::Stopped);
    EXPECT_FALSE(player.resume());
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(eventually([&] { return player.position() >= 200; }));
    ASSERT_TRUE(player.pause());
    EXPECT_EQ(player.status(), MediaPlayer::Status::Paused);
    const auto pausedAt = player.position();
    std::this_thread::sleep_for(150ms);
    EXPECT_LE(player.position(), pausedAt + 40);
    ASSERT_TRUE(player.resume());
    EXPECT_EQ(player.status(), MediaPlayer::Status::Playing);
    ASSERT_TRUE(player.stop());
    EXPECT_EQ(player.status(), MediaPlayer::Status::Stopped);
    EXPECT_EQ(player.position(), 0);
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(eventually([&] { return player.ended(); }));
    EXPECT_EQ(player.status(), MediaPlayer::Status::Stopped);
    player.close();
    EXPECT_EQ(player.status(), MediaPlayer::Status::Closed);
    EXPECT_FALSE(player.play());
}

// The missing middle file is skipped, so two files play, and the indexes seen only rise. When play
// is done, or after stop, currentIndex is -1.
TEST_F(AudioTest, PlaylistPlaysFilesInOrderAndSkipsMissingOnes) {
    PlaylistPlayer playlist;
    playlist.play({shortMp3().string(), (*s_folder / "missing.mp3").string(), shortMp3().string()});
    EXPECT_TRUE(playlist.isPlaying());
    std::vector<int> seen;
    EXPECT_TRUE(eventually([&] {
        int index = playlist.currentIndex();
        // Records each index once, when it changes, while polling until playback ends.
        if (index >= 0 && (seen.empty() || seen.back() != index)) seen.push_back(index);
        return !playlist.isPlaying();
    }));
    EXPECT_EQ(playlist.filesPlayed(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));  // in order, never back
    EXPECT_EQ(playlist.currentIndex(), -1);

    playlist.play({mp3().string(), mp3().string()});
    EXPECT_TRUE(playlist.isPlaying());
    playlist.stop();
    EXPECT_FALSE(playlist.isPlaying());
    EXPECT_EQ(playlist.currentIndex(), -1);
}

// The four sounds differ in rate, in 8 or 16 bits and in mono or stereo. A RIFF header with no
// format or data, or bytes with no header at all, are refused.
TEST_F(AudioTest, WaveFromMemoryPlaysEveryCueFormatAndRefusesOtherData) {
    WavePlayer player;
    const std::string cues[] = {makeWave(22050, 16, 1, 400), makeWave(11025, 16, 1, 400),
                                makeWave(11025, 8, 1, 400), makeWave(48000, 16, 2, 400)};
    for (const std::string& cue : cues) {
        ASSERT_TRUE(player.play(cue));
        EXPECT_TRUE(eventually([&] { return !player.isPlaying(); }));
    }
    EXPECT_FALSE(player.play("RIFF....WAVE but nothing else"));
    EXPECT_FALSE(player.play(std::string(100, 'x')));
    EXPECT_FALSE(player.isPlaying());

    ASSERT_TRUE(playWaveFromMemory(makeWave(22050, 16, 1, 3000)));
    // playWaveFromMemory replaces the 3 s sound still playing rather than queueing after it.
    ASSERT_TRUE(playWaveFromMemory(cues[0]));  // replaces the long one
    stopWave();
}

// Serves the 1 s MP3 over HTTP on a free loopback port so that mciPlay is tested with a URL; a 404
// address must make mciPlay return false.
TEST_F(AudioTest, PlaysFromALoopbackHttpServer) {
    const std::string body = test::readBytes(mp3());
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Get("/voice.mp3", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "audio/mpeg");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::jthread serving([&] { server.listen_after_bind(); });
    // Stops the server before the thread is joined, also when an assertion leaves early.
    std::unique_ptr<httplib::Server, void (*)(httplib::Server*)> stopper(
        &server, [](httplib::Server* s) { s->stop(); });
    ASSERT_TRUE(eventually([&] { return server.is_running(); }));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    ASSERT_TRUE(mciPlay(base + "/voice.mp3", "web"));
    EXPECT_TRUE(
        eventually([&] { return mciInterpreter().send("status web mode").answer == "stopped"; }));
    // A position past 500 ms shows it played well into the 1 s file instead of stopping early.
    EXPECT_GT(mciPosition("web"), 500);  // it played through
    mciClose("web");
    EXPECT_FALSE(mciPlay(base + "/missing.mp3", "web"));
}

}  // namespace
}  // namespace wf
