// Spoken recordings: a word said by the speech library's English voice and encoded to MP3, kept
// where a downloaded recording would be, for words that have none and no network to fetch one.
// The library renders in a helper process (wordfern-cli record): its engine is one instance per
// process, and the program's own instance keeps speaking meanwhile.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "study/voiceprofiles.h"

namespace wf {

class KvttsLibrary;

class SpeechRecorder {
  public:
    virtual ~SpeechRecorder() = default;
    // The MP3 bytes of text said in English; nothing when they cannot be made or a stop was
    // requested.
    virtual std::optional<std::string> record(const std::string& text, std::stop_token stop) = 0;
    // The voice a recording made now would be said with; empty when unknown.
    virtual std::string voice() { return {}; }
};

// The GStreamer sink under which the library's audio becomes a tagged MP3 stream on standard
// output; the tag names the voice.
std::string recordingSinkDescription(std::string_view voice = {});

// True for MP3 bytes or a file made by a SpeechRecorder (its tag says so): a downloaded
// recording replaces it when one can be had.
bool isSpokenRecordingBytes(std::string_view bytes);
bool isSpokenRecording(const std::filesystem::path& path);
// The voice a spoken recording was said with (empty for one made before recordings named it);
// nothing for any other recording.
std::optional<std::string> spokenRecordingVoiceBytes(std::string_view bytes);
std::optional<std::string> spokenRecordingVoice(const std::filesystem::path& path);

// What the helper process is asked to say, and with which English profile.
struct RecordingRequest {
    std::string text;
    VoiceProfile profile = defaultVoiceProfile(Language::English);
};

// The helper's side: says the request through the library into the recording sink; the MP3
// goes to standard output. False when nothing could be said.
bool renderSpeechToStandardOutput(KvttsLibrary& library, const RecordingRequest& request);

// The program's side: runs the helper and collects the MP3.
class HelperSpeechRecorder : public SpeechRecorder {
  public:
    // wordfern-cli beside the executable, else the build tree's of a development build.
    static std::optional<std::filesystem::path> defaultHelper();

    HelperSpeechRecorder(std::filesystem::path helper, std::function<VoiceProfile()> profile);
    std::optional<std::string> record(const std::string& text, std::stop_token stop) override;
    std::string voice() override;

    static constexpr std::chrono::seconds kTimeout{20};

  private:
    std::filesystem::path m_helper;
    std::function<VoiceProfile()> m_profile;
};

}  // namespace wf
