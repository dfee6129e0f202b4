// Recorded pronunciation: the word's own recording (cached beside its unit file, played straight
// from the web while it downloads, or said and recorded by the speech library), the American and
// British recordings of the voice service, spelling letter by letter, and the think-time music.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workerslot.h"

namespace wf {

class SpeechRecorder;

// Media aliases: the study window's recordings, the recorded pronunciation outside Learn, and
// the think-time music.
inline constexpr std::string_view kListeningAlias = "Wordfern_听力";
inline constexpr std::string_view kRecordedAlias = "背单词_";
inline constexpr std::string_view kThinkMusicAlias = "Wordfern_later";

// The number a word's recording is named after: that of its element ("word7" gives 7), which
// differs from its position when a custom list has elements without a word; else position.
int recordingNumber(std::string_view entryName, int position);

// -1 when the file does not exist, else its size in KB rounded up (1 byte gives 1).
std::int64_t fileSizeKb(const std::filesystem::path& path);
// A cached recording counts when it is at least 1 KB by that measure: not empty.
bool recordingPresent(const std::filesystem::path& path);

bool isWebAddress(std::string_view text);

enum class Accent { American, British };
// school/<list>/unitU/unitP-am.mp3 (American) or -en.mp3 (British).
std::filesystem::path accentRecordingPath(std::string_view list, int unit, int position,
                                          Accent accent);
// The voice service's recording of text: base + "/dictvoice?audio=" + text + "&type=1|2"; the
// text is percent-encoded (a plain word stays as it is).
std::string voiceServiceAddress(std::string_view base, std::string_view text, Accent accent);

// The files that spell word: data/word/0.mp3 before every group of three bytes, then
// data/word/N.mp3 for each byte N.
std::vector<std::string> spellingFiles(std::string_view word, const std::filesystem::path& dataFolder);

// The recorded pronunciation outside Learn, under its own alias.
bool playRecordedPronunciation(const std::string& mp3);
bool recordedPronunciationPlaying();
void stopRecordedPronunciation();

// Think-time music of the quiz: start with a question, call keep on every think-timer tick (it
// starts the music again when it has ended), stop when the time is up.
void startThinkMusic(const std::filesystem::path& dataFolder);
void keepThinkMusicPlaying(const std::filesystem::path& dataFolder);
void stopThinkMusic();

// What the pronunciation worker reaches outside itself.
struct PronunciationServices {
    std::function<bool()> isConnected;
    std::function<std::string(const std::string& url, std::stop_token stop)> download;
    std::function<bool(const std::string& text)> speakEnglish;
    SpeechRecorder* recorder = nullptr;  // none: a word without recording is only spoken
};

struct PronunciationJob {
    std::filesystem::path cache;  // where the word's recording is kept
    std::string mp3;              // the word's mp3: a web address or a local path
    std::string en;
    // No sound of the word before this: the new word's cue plays until then.
    std::chrono::steady_clock::time_point soundFrom{};
};

// The new word's sound, on the calling thread: the cached recording; else the web address,
// played while it is downloaded into the cache; else the word said by the English voice and
// recorded into the cache. A spoken recording in the cache gives way to a download once one
// can be had. Returns the word's new mp3 (the cache) when the cache now holds its recording.
std::optional<std::string> pronounceWord(const PronunciationJob& job,
                                         const PronunciationServices& services,
                                         std::stop_token stop);

struct AccentJob {
    std::filesystem::path cache;  // accentRecordingPath
    std::string text;             // the first row of the word list
    std::string serviceBase;      // the voice service's address
    Accent accent = Accent::American;
};

// The American or British recording: from the cache, else downloaded into it. Chinese or empty
// text, no service address or a failed download stay silent. True when something played.
bool playAccentRecording(const AccentJob& job, const PronunciationServices& services,
                         std::stop_token stop);

// The study window's pronunciation worker: one job at a time, a new one stops the last.
class PronunciationWorker {
  public:
    explicit PronunciationWorker(PronunciationServices services)
        : m_services(std::move(services)) {}

    // done runs on the worker's thread with the word's new mp3, unless the job was stopped.
    void start(PronunciationJob job, std::function<void(std::string mp3)> done);
    // The American or British recording, beside the word's own job (whose download goes on).
    void startAccent(AccentJob job);
    void stop() { m_slot.stop(); }
    void stopAndWait() {
        m_slot.stopAndWait();
        m_accentSlot.stopAndWait();
    }
    void wait() {
        m_slot.wait();
        m_accentSlot.wait();
    }

  private:
    PronunciationServices m_services;
    WorkerSlot m_slot;
    WorkerSlot m_accentSlot;
};

}  // namespace wf
