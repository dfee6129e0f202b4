// Recordings from the cache, from a loopback voice server and from the speech library, played
// into GStreamer's fake sink.
#include "study/pronunciation.h"

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdlib>

#include "home/programfolder.h"
#include "online/download.h"
#include "platform/audio/mciinterpreter.h"
#include "platform/audio/mcicommands.h"
#include "platform/audio/mediaplayer.h"
#include "platform/audio/playlistplayer.h"
#include "study/listeningplaylist.h"
#include "study/speechrecorder.h"
#include "tests/support/audiosupport.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Strings = std::vector<std::string>;

// A word recording shipped with the program, named by a number.
std::filesystem::path shippedWord(int code) {
    return std::filesystem::path(WF_SOURCE_DIR) / "data" / "word" / (std::to_string(code) + ".mp3");
}

// A recording the way the speech library's helper tags it.
std::string spokenMp3(const std::filesystem::path& path, std::string_view voice = {}) {
    // The description must contain the fdsink element below. It is swapped for a filesink, so the
    // tagged mp3 lands at path.
    std::string sink = recordingSinkDescription(voice);
    const std::string fd = "fdsink fd=1 sync=false";
    sink.replace(sink.find(fd), fd.size(), "filesink location=\"" + path.string() + "\"");
    // Twenty buffers of 1102 samples at 22050 Hz make about one second of test tone.
    test::runPipeline("audiotestsrc num-buffers=20 samplesperbuffer=1102 ! "
                      "audio/x-raw,rate=22050,channels=1 ! " + sink);
    return test::readBytes(path);
}

// Records every word at once, except "slow", which takes until it is stopped.
class FakeRecorder : public SpeechRecorder {
  public:
    explicit FakeRecorder(std::string bytes) : m_bytes(std::move(bytes)) {}
    // Every call is logged under the mutex. "slow" blocks until its stop token is triggered and
    // then returns nothing, as a stopped recording would.
    std::optional<std::string> record(const std::string& text, std::stop_token stop) override {
        {
            std::lock_guard lock(m_mutex);
            recorded.push_back(text);
        }
        if (text != "slow") return m_bytes;
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is always false, so only the stop request ends the wait.
        never.wait(lock, stop, [] { return false; });
        return std::nullopt;
    }
    // Returns a copy under the lock, for polling while a worker thread may be recording.
    Strings words() {
        std::lock_guard lock(m_mutex);
        return recorded;
    }
    std::string voice() override { return voiceName; }
    // Read directly only when no worker is running.
    Strings recorded;
    std::string voiceName;

  private:
    std::mutex m_mutex;
    std::string m_bytes;
};

class Pronunciation : public test::TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        // The fake sink lets playback run without an audio device.
        setenv("WORDFERN_AUDIO_SINK", "fakesink sync=false", 1);
        // MCI commands are recorded so tests can see what was opened, played or closed.
        mciInterpreter().setRecording(true);
        mciInterpreter().clearRecordedCommands();
        // A real shipped mp3, which the loopback server serves as the word's download.
        m_recording = test::readBytes(shippedWord(100));
        ASSERT_GE(m_recording.size(), 1024u);
        m_server.on("/r/apple.mp3", {200, m_recording, "audio/mpeg"});
        // Only the cache file's folder is created; the file itself starts absent.
        m_cache = home() / "school" / "L" / "unit1" / "unit3.mp3";
        std::filesystem::create_directories(m_cache.parent_path());
    }
    void TearDown() override {
        // Closing every alias keeps playback from carrying into the next test.
        mciInterpreter().send("close all");
        mciInterpreter().setRecording(false);
        TempHome::TearDown();
    }
    PronunciationServices services(bool online) {
        // The online state is fixed, downloads are real requests to the loopback server, speaking
        // only logs the text and succeeds, and recording goes to m_recorder.
        return {[online] { return online; }, &downloadBytes,
                [this](const std::string& text) {
                    spoken.push_back(text);
                    return true;
                },
                &m_recorder};
    }
    bool opened(const std::string& what) const {
        // Looks for the exact open command under the listening alias; a playback under another
        // alias does not count.
        const std::string command = "open \"" + what + "\" alias Wordfern_听力";
        for (const std::string& c : mciInterpreter().recordedCommands()) {
            if (c == command) return true;
        }
        return false;
    }

    test::LoopbackServer m_server;
    std::string m_recording;
    std::filesystem::path m_cache;
    // Every recording it makes is 2048 bytes of 'm', easy to tell apart from the download.
    FakeRecorder m_recorder{std::string(2048, 'm')};
    Strings spoken;
};

TEST_F(Pronunciation, AnEmptyCacheFileCountsAsAbsentAndIsDownloadedAgain) {
    // An empty file counts as absent, as recordingPresent shows below for zero bytes.
    test::writeBytes(m_cache, "");
    const std::string address = m_server.url("/r/apple.mp3");
    auto mp3 = pronounceWord({m_cache, address, "apple"}, services(true), {});
    EXPECT_EQ(mp3, m_cache.string());
    EXPECT_EQ(test::readBytes(m_cache), m_recording);
    EXPECT_TRUE(opened(address)) << "the address plays while it downloads";
    EXPECT_TRUE(spoken.empty());

    // Now present: played from the cache, no request.
    m_server.clearRequests();
    mciInterpreter().clearRecordedCommands();
    // With the file present, it plays from the cache and no request reaches the server.
    EXPECT_EQ(pronounceWord({m_cache, address, "apple"}, services(true), {}), m_cache.string());
    EXPECT_TRUE(opened(m_cache.string()));
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(Pronunciation, NoAddressAndNoCacheSpeaksTheWordAndRecordsIt) {
    // With nothing to play, the word is spoken and recorded, and the recording becomes the cache
    // file.
    auto mp3 = pronounceWord({m_cache, "", "apple"}, services(false), {});
    EXPECT_EQ(spoken, Strings{"apple"});
    EXPECT_EQ(m_recorder.recorded, Strings{"apple"});
    EXPECT_EQ(mp3, m_cache.string()) << "dictation will find the recording";
    EXPECT_EQ(test::readBytes(m_cache), std::string(2048, 'm'));

    // Offline with an address: the same.
    std::filesystem::remove(m_cache);
    spoken.clear();
    // Offline, the address is never tried.
    EXPECT_EQ(pronounceWord({m_cache, m_server.url("/r/apple.mp3"), "apple"}, services(false), {}),
              m_cache.string());
    EXPECT_EQ(spoken, Strings{"apple"});
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(Pronunciation, ASpokenRecordingGivesWayToADownloadOnceOnline) {
    // The tags of the tone recording mark it as spoken, while the downloaded mp3 has none.
    const std::string spokenBytes = spokenMp3(m_cache);
    ASSERT_TRUE(isSpokenRecording(m_cache));
    EXPECT_FALSE(isSpokenRecordingBytes(m_recording));
    const std::string address = m_server.url("/r/apple.mp3");

    // Offline, it is the word's recording.
    EXPECT_EQ(pronounceWord({m_cache, address, "apple"}, services(false), {}), m_cache.string());
    EXPECT_EQ(test::readBytes(m_cache), spokenBytes);
    // Without an address nothing can replace it.
    EXPECT_EQ(pronounceWord({m_cache, "", "apple"}, services(true), {}), m_cache.string());
    EXPECT_EQ(test::readBytes(m_cache), spokenBytes);
    // Online with an address, the real one comes.
    EXPECT_EQ(pronounceWord({m_cache, address, "apple"}, services(true), {}), m_cache.string());
    EXPECT_EQ(test::readBytes(m_cache), m_recording);
    // A failed download keeps the spoken one.
    test::writeBytes(m_cache, spokenBytes);
    EXPECT_EQ(pronounceWord({m_cache, m_server.url("/missing.mp3"), "apple"}, services(true), {}),
              m_cache.string());
    EXPECT_EQ(test::readBytes(m_cache), spokenBytes);
    // Speech was never needed, since a recording existed at every step.
    EXPECT_TRUE(spoken.empty());
}

TEST_F(Pronunciation, ARecordingSaidWithAnotherVoiceIsSaidAgainWithTheCurrentOne) {
    m_recorder.voiceName = "cmu_us_rms - 英语（美国）男声";
    const std::string current = spokenMp3(m_cache, m_recorder.voiceName);
    // The voice name is read back from the recording's tags.
    EXPECT_EQ(spokenRecordingVoice(m_cache), m_recorder.voiceName);
    EXPECT_EQ(spokenRecordingVoiceBytes(m_recording), std::nullopt) << "a downloaded one";
    const std::string address = m_server.url("/r/apple.mp3");
    const std::string fresh(2048, 'm');
    struct Case {
        const char* what;
        std::string bytes;
        std::string mp3;  // the word's mp3 as the study file has it
        bool saidAgain;
    } cases[] = {
        {"another voice", spokenMp3(m_cache, "English (America)"), "", true},
        {"another voice, the mp3 naming the cache", spokenMp3(m_cache, "English (America)"),
         m_cache.string(), true},
        {"no voice named (an older recording)", spokenMp3(m_cache), address, true},
        {"the current voice", current, m_cache.string(), false},
        {"a downloaded recording", m_recording, address, false},
    };
    // Each case runs offline, so a word said again comes from the recorder, never from a download.
    for (const Case& c : cases) {
        test::writeBytes(m_cache, c.bytes);
        m_recorder.recorded.clear();
        spoken.clear();
        EXPECT_EQ(pronounceWord({m_cache, c.mp3, "apple"}, services(false), {}), m_cache.string())
            << c.what;
        EXPECT_EQ(m_recorder.recorded, c.saidAgain ? Strings{"apple"} : Strings{}) << c.what;
        // A recording said again is replaced by the recorder's bytes; otherwise the file keeps
        // what it had.
        EXPECT_EQ(test::readBytes(m_cache), c.saidAgain ? fresh : c.bytes) << c.what;
    }
    // A recorder that cannot say which voice it uses keeps what there is.
    m_recorder.voiceName.clear();
    m_recorder.recorded.clear();
    test::writeBytes(m_cache, spokenMp3(m_cache, "English (America)"));
    pronounceWord({m_cache, "", "apple"}, services(false), {});
    EXPECT_TRUE(m_recorder.recorded.empty());
}

TEST_F(Pronunciation, AStoppedRecordingLeavesNoCacheFile) {
    std::stop_source stop;
    std::optional<std::string> mp3 = "not yet";
    // The job runs on its own thread so the test can stop it while "slow" is being recorded.
    std::jthread worker([&] { mp3 = pronounceWord({m_cache, "", "slow"}, services(false), stop.get_token()); });
    // Waiting until the recorder is entered makes the stop land during the recording, not before
    // it.
    ASSERT_TRUE(test::eventually([&] { return !m_recorder.words().empty(); }));
    stop.request_stop();
    worker.join();
    EXPECT_EQ(mp3, std::nullopt);
    // The cache folder stays empty: a stopped recording writes no file, not even part of one.
    EXPECT_TRUE(std::filesystem::is_empty(m_cache.parent_path())) << "no part of a file";
}

TEST_F(Pronunciation, AccentRecordingsComeFromTheVoiceServiceExceptForChinese) {
    m_server.on("/dictvoice", {200, m_recording, "audio/mpeg"});
    // The server's root address without its trailing slash serves as the base.
    const std::string base = m_server.url("/").substr(0, m_server.url("/").size() - 1);
    const auto american = accentRecordingPath("L", 1, 3, Accent::American);
    const auto british = accentRecordingPath("L", 1, 3, Accent::British);
    EXPECT_EQ(american.filename(), "unit3-am.mp3");
    EXPECT_EQ(british.filename(), "unit3-en.mp3");

    // A first row in Chinese, or an empty one, plays nothing and sends no request.
    EXPECT_FALSE(playAccentRecording({american, "苹果", base, Accent::American}, services(true), {}));
    EXPECT_FALSE(playAccentRecording({american, "", base, Accent::American}, services(true), {}));
    EXPECT_TRUE(m_server.requests().empty()) << "a Chinese first row stays silent";
    EXPECT_FALSE(std::filesystem::exists(american));

    EXPECT_TRUE(playAccentRecording({american, "book", base, Accent::American}, services(true), {}));
    // As the two requests show, type=1 asks for the American accent and type=2 for the British.
    EXPECT_EQ(m_server.lastRequest().query, "audio=book&type=1");
    EXPECT_TRUE(playAccentRecording({british, "a lot", base, Accent::British}, services(true), {}));
    EXPECT_EQ(m_server.lastRequest().query, "audio=a%20lot&type=2") << "blanks travel encoded";
    // The downloaded accent recording is kept under the accent file name.
    EXPECT_EQ(test::readBytes(british), m_recording);

    m_server.clearRequests();
    // A second call finds the file and sends no request.
    EXPECT_TRUE(playAccentRecording({british, "a lot", base, Accent::British}, services(true), {}));
    EXPECT_TRUE(m_server.requests().empty()) << "cached";
}

TEST_F(Pronunciation, StartingAWordStopsThePreviousOne) {
    PronunciationWorker worker(services(true));
    // Callbacks come from worker jobs, so done is guarded.
    std::mutex mutex;
    Strings done;
    auto record = [&](std::string name) {
        return [&, name](std::string) {
            std::lock_guard lock(mutex);
            done.push_back(name);
        };
    };
    // The slow job blocks in the recorder until it is stopped.
    worker.start({m_cache, "", "slow"}, record("slow"));
    ASSERT_TRUE(test::eventually([&] { return !m_recorder.words().empty(); }));
    const auto second = m_cache.parent_path() / "unit4.mp3";
    // Starting the next word stops the slow job.
    worker.start({second, m_server.url("/r/apple.mp3"), "apple"}, record("apple"));
    worker.wait();
    // Only the second job's callback runs, and the stopped job leaves no cache file.
    EXPECT_EQ(done, Strings{"apple"});
    EXPECT_FALSE(std::filesystem::exists(m_cache));
    EXPECT_EQ(test::readBytes(second), m_recording);
}

// Jobs of successive words overlap: the previous word's job, asked to stop when the next word's
// began, may go on running after the next recording has started. It must then leave the
// listening alias (and the voice) alone: closing or replacing it would silence the word on
// screen or play the previous one instead.
TEST_F(Pronunciation, AStoppedJobRunningLateLeavesTheNextWordPlaying) {
    // The previous word's file and the next word's are both present, and the next one is opened
    // first as the word on screen.
    test::writeBytes(m_cache, m_recording);
    const auto next = m_cache.parent_path() / "unit4.mp3";
    test::writeBytes(next, m_recording);
    ASSERT_EQ(pronounceWord({next, "", "apple"}, services(false), {}), next.string());
    ASSERT_TRUE(opened(next.string()));

    std::stop_source previous;
    // The previous job's token is stopped before the job begins, as if the next word's start had
    // already stopped it.
    previous.request_stop();
    const std::filesystem::path unrecorded = m_cache.parent_path() / "unit5.mp3";
    for (const std::filesystem::path& cache : {m_cache, unrecorded}) {
        SCOPED_TRACE(cache.string());
        mciInterpreter().clearRecordedCommands();
        EXPECT_EQ(pronounceWord({cache, "", "pear"}, services(false), previous.get_token()),
                  std::nullopt);
        // A stopped job sends no MCI command and speaks nothing, whether or not its file exists.
        EXPECT_EQ(mciInterpreter().recordedCommands(), Strings{});
        EXPECT_TRUE(spoken.empty());
    }
}

// The new word's cue plays out before the word: no sound of the word, kept or spoken, before the
// job's start time; a stop during that wait ends the job at once, silent.
TEST_F(Pronunciation, TheWordWaitsForTheCueAndAStopEndsTheWait) {
    using Clock = std::chrono::steady_clock;
    test::writeBytes(m_cache, m_recording);
    const std::filesystem::path unrecorded = m_cache.parent_path() / "unit5.mp3";
    // Runs once with a kept recording and once with none, where the offline job must speak the
    // word.
    for (const std::filesystem::path& cache : {m_cache, unrecorded}) {
        SCOPED_TRACE(cache.string());
        mciInterpreter().clearRecordedCommands();
        spoken.clear();
        const Clock::time_point cueEnds = Clock::now() + std::chrono::milliseconds(300);
        // The cue ends 300 ms from now, and the call must not return before then.
        pronounceWord({cache, "", "pear", cueEnds}, services(false), {});
        EXPECT_GE(Clock::now(), cueEnds);
        // Either the kept file was opened or the word was spoken.
        EXPECT_TRUE(opened(cache.string()) || spoken == Strings{"pear"});
    }

    std::stop_source stop;
    const Clock::time_point started = Clock::now();
    // Stops the job 50 ms in, while it waits for a start time an hour away.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    mciInterpreter().clearRecordedCommands();
    EXPECT_EQ(pronounceWord({m_cache, "", "pear", started + std::chrono::hours(1)},
                            services(false), stop.get_token()),
              std::nullopt);
    // The wait ends at the stop, well within five seconds, and nothing was played.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(mciInterpreter().recordedCommands(), Strings{});
}

TEST_F(Pronunciation, TheThinkTimeMusicLoopsUntilTheTimeIsUp) {
    // A short piece in place of the shipped music, played in real time.
    const auto data = home() / "data";
    // The music folder of a temporary data folder holds the short piece.
    std::filesystem::create_directories(data / "music");
    const std::string music = (data / "music" / "later.mp3").string();
    test::encodeMp3(music, 40);  // 1 s
    // A syncing sink plays in real time, so the position reaches the end after about a second.
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=true", 1);
    startThinkMusic(data);
    const auto has = [](const std::string& command) {
        const Strings commands = mciInterpreter().recordedCommands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    // Starting opens the piece under the think-music alias.
    EXPECT_TRUE(has("open \"" + music + "\" alias Wordfern_later"));
    mciInterpreter().clearRecordedCommands();
    // While the piece is playing, keeping it playing sends no play command.
    keepThinkMusicPlaying(data);
    EXPECT_FALSE(has("play Wordfern_later")) << "still playing";

    // Waits until the position reaches the length, that is, until the piece has played out.
    ASSERT_TRUE(test::eventually([] {
        const int length = mciLength(kThinkMusicAlias);
        return length > 0 && mciPosition(kThinkMusicAlias) == length;
    }));
    // At the end, the same call starts it again.
    keepThinkMusicPlaying(data);
    EXPECT_TRUE(has("play Wordfern_later")) << "played again from the start";
    stopThinkMusic();
    EXPECT_TRUE(has("close Wordfern_later"));
}

TEST_F(Pronunciation, OutsideLearnTheRecordingPlaysUnderItsOwnAlias) {
    const std::string mp3 = shippedWord(100).string();
    // The recording opens under its own alias, not the listening alias.
    EXPECT_TRUE(playRecordedPronunciation(mp3));
    const Strings commands = mciInterpreter().recordedCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "open \"" + mp3 + "\" alias 背单词_"),
              commands.end());
    // An empty path plays nothing.
    EXPECT_FALSE(playRecordedPronunciation(""));
}

TEST(Recordings, SizesCountInWholeKilobytesRoundedUp) {
    auto folder = test::makeTempDir("wordfern-kb-");
    const std::pair<std::size_t, std::int64_t> cases[] = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {4096, 4}};
    for (const auto& [bytes, kb] : cases) {
        test::writeBytes(folder / "f.mp3", std::string(bytes, 'x'));
        EXPECT_EQ(fileSizeKb(folder / "f.mp3"), kb) << bytes;
        EXPECT_EQ(recordingPresent(folder / "f.mp3"), kb >= 1) << bytes;
    }
    EXPECT_EQ(fileSizeKb(folder / "none.mp3"), -1);
    std::filesystem::remove_all(folder);
}

TEST(Recordings, ARecordingIsNamedAfterItsWordElement) {
    // The number after "word" names the recording. Another prefix, no digits, trailing characters
    // or 0 give the fallback 5.
    EXPECT_EQ(recordingNumber("word7", 5), 7);
    EXPECT_EQ(recordingNumber("Words2019年3月5日", 5), 5);
    EXPECT_EQ(recordingNumber("word", 5), 5);
    EXPECT_EQ(recordingNumber("word3x", 5), 5);
    EXPECT_EQ(recordingNumber("word0", 5), 5);
}

TEST(Recordings, SpellingPlaysTheLettersInGroupsOfThree) {
    const std::filesystem::path data = "/p/data";
    Strings expected;
    // "book" gives a separator file, code 0, before each group of three letters, and each letter's
    // character code: b, o, o, then k.
    for (int code : {0, 98, 111, 111, 0, 107}) {
        expected.push_back((data / "word" / (std::to_string(code) + ".mp3")).string());
    }
    EXPECT_EQ(spellingFiles("book", data), expected);

    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=false", 1);
    PlaylistPlayer player;
    // The shipped files play in sequence until the player stops, six in all.
    player.play(spellingFiles("book", std::filesystem::path(WF_SOURCE_DIR) / "data"));
    ASSERT_TRUE(test::eventually([&] { return !player.isPlaying(); }));
    EXPECT_EQ(player.filesPlayed(), 6);
}

TEST(Recordings, APlaylistOfOnePlaysWithoutTimerAndOfThreeInOrder) {
    // A syncing sink makes each file last its real length, so the loop can see each change.
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=true", 1);
    MediaPlayer player;
    ListeningPlaylist playlist(player);
    const std::string a = shippedWord(65).string(), b = shippedWord(66).string(),
                      c = shippedWord(67).string();
    // One file is played directly, with no timer to tick.
    EXPECT_FALSE(playlist.start({a})) << "no timer for one file";
    EXPECT_EQ(player.source(), a);
    EXPECT_EQ(player.status(), MediaPlayer::Status::Playing);

    ASSERT_TRUE(playlist.start({a, b, c}));
    Strings heard{player.source()};
    // tick drives the playlist, and polling every 30 ms records each new non-empty source once.
    while (playlist.tick()) {
        if (player.source() != heard.back() && !player.source().empty()) heard.push_back(player.source());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(heard, (Strings{a, b, c}));
    EXPECT_EQ(player.status(), MediaPlayer::Status::Closed) << "closed after the last";
}

TEST(Recordings, TheHelperRecordsAWordWithTheSpeechLibrary) {
    auto folder = test::makeTempDir("wordfern-record-");
    // The recorder runs the helper program with the default English voice profile.
    HelperSpeechRecorder recorder(WF_CLI_PATH, [] { return defaultVoiceProfile(Language::English); });
    std::optional<std::string> mp3 = recorder.record("hello", {});
    ASSERT_TRUE(mp3);
    EXPECT_GE(mp3->size(), 1024u);
    // The helper's mp3 is tagged as spoken with the default English voice, and voice() reports the
    // same name.
    EXPECT_TRUE(isSpokenRecordingBytes(*mp3));
    EXPECT_EQ(spokenRecordingVoiceBytes(*mp3), std::string(kDefaultEnglishVoice));
    EXPECT_EQ(recorder.voice(), kDefaultEnglishVoice);
    test::writeBytes(folder / "hello.mp3", *mp3);
    setenv("WORDFERN_AUDIO_SINK", "fakesink sync=false", 1);
    MediaPlayer player;
    ASSERT_TRUE(player.open((folder / "hello.mp3").string()));
    // The recording opens and has a length over 200.
    EXPECT_GT(player.length(), 200) << "a word takes a moment to say";
    player.close();

    std::stop_source stopped;
    stopped.request_stop();
    // An already-stopped token, or an empty text, gives no recording.
    EXPECT_FALSE(recorder.record("hello", stopped.get_token()));
    EXPECT_FALSE(recorder.record("", {}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wf
