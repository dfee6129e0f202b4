/*
 * Makes spoken MP3 recordings and recognises them later. The program's side runs the helper
 * executable with the voice profile. It accepts the helper's standard output only when the output
 * carries this code's ID3 comment. The helper's side points the speech library's audio output at a
 * GStreamer pipeline that tags the sound, encodes it to MP3 and writes it to standard output, then
 * speaks and waits. Recognition reads the ID3v2 tag through GStreamer: the comment marks a
 * recording as spoken, and the artist names its voice.
 */
#include "study/speechrecorder.h"


#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "home/programfolder.h"
#include "platform/audio/gstapi.h"
#include "platform/audio/gstreamer.h"
#include "platform/process.h"
#include "study/kvttslibrary.h"

namespace wf {
namespace {

// The comment every spoken recording carries in its ID3 tag.
constexpr const char* kSpokenComment = "wordfern-speech";

}  // namespace

std::string recordingSinkDescription(std::string_view voice) {
    // The name goes inside a quoted structure string inside a quoted property value.
    std::string name;
    // Quotes and backslashes are dropped so the name cannot close either level of quoting around
    // it.
    for (char c : voice) {
        if (c != '"' && c != '\\') name += c;
    }
    std::string tags = std::string("comment=") + kSpokenComment;
    // The artist's quotes are escaped because they sit inside the double-quoted tags value. With
    // no usable name, only the comment is tagged.
    if (!name.empty()) tags += ",artist=\\\"" + name + "\\\"";
    // The encoder's best variable-rate quality: at its default the speech voices' 16 kHz
    // lost words a recogniser heard in the same voice unencoded; a word grows by about a quarter
    // (some 9 KB).
    return "audioconvert ! audioresample ! taginject tags=\"" + tags +
           "\" ! lamemp3enc quality=0 ! id3v2mux ! fdsink fd=1 sync=false";
}

std::optional<std::string> spokenRecordingVoiceBytes(std::string_view bytes) {
    // An ID3v2 header is 10 bytes and begins with "ID3"; anything shorter, any other start, or no
    // GStreamer gives nothing.
    if (bytes.size() < 10 || bytes.substr(0, 3) != "ID3" || !ensureGstreamer()) return std::nullopt;
    GstBuffer* header = gst().buffer_new_memdup(bytes.data(), 10);
    // The header states the whole tag's size. A size of zero, or one larger than the bytes given,
    // gives nothing, because the tag is parsed only from bytes in hand.
    const guint tagSize = gst().tag_get_id3v2_tag_size(header);
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(header));
    if (tagSize == 0 || tagSize > bytes.size()) return std::nullopt;
    GstBuffer* tag = gst().buffer_new_memdup(bytes.data(), tagSize);
    GstTagList* tags = gst().tag_list_from_id3v2_tag(tag);
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(tag));
    if (!tags) return std::nullopt;
    bool spoken = false;
    const guint comments = gst().tag_list_get_tag_size(tags, GST_TAG_COMMENT);
    // The first comment equal to kSpokenComment marks the recording as spoken; other comments are
    // skipped.
    for (guint i = 0; i < comments && !spoken; ++i) {
        const gchar* comment = nullptr;
        if (gst().tag_list_peek_string_index(tags, GST_TAG_COMMENT, i, &comment) && comment) {
            spoken = std::string_view(comment) == kSpokenComment;
        }
    }
    std::optional<std::string> voice;
    if (spoken) {
        const gchar* artist = nullptr;
        // A spoken recording without an artist gives an empty string, not nothing, so it still
        // counts as spoken.
        voice = gst().tag_list_peek_string_index(tags, GST_TAG_ARTIST, 0, &artist) && artist
                    ? std::string(artist)
                    : std::string();
    }
    gst().mini_object_unref(GST_MINI_OBJECT_CAST(tags));
    return voice;
}

bool isSpokenRecordingBytes(std::string_view bytes) {
    return spokenRecordingVoiceBytes(bytes).has_value();
}

std::optional<std::string> spokenRecordingVoice(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The tag of a spoken recording is small; its header says how long it is.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return spokenRecordingVoiceBytes(head);
}

bool isSpokenRecording(const std::filesystem::path& path) {
    return spokenRecordingVoice(path).has_value();
}

bool renderSpeechToStandardOutput(KvttsLibrary& library, const RecordingRequest& request) {
    // Empty text, or a library that fails to start, returns false before the environment is
    // touched.
    if (request.text.empty() || !library.init()) return false;
    const std::vector<std::string> voices = library.voices();
    std::string voice = request.profile.voice;
    if (std::find(voices.begin(), voices.end(), voice) == voices.end()) {
        // If the requested voice is not installed, the best English voice is used instead; if
        // there is none, the requested name stays.
        voice = bestVoiceFor(Language::English, voices).value_or(voice);
    }
    // Read by the library's audio output for every stream it starts.
    setenv("WORDFERN_AUDIO_SINK", recordingSinkDescription(voice).c_str(), 1);
    library.setVoice(voice);
    library.setSpeed(request.profile.speed);
    library.setVolume(request.profile.volume);
    library.setPitch(request.profile.pitch);
    const bool spoken = library.speakAndWait(request.text, HelperSpeechRecorder::kTimeout);
    // The library is ended whether or not the speech succeeded.
    library.uninit();
    return spoken;
}

std::optional<std::filesystem::path> HelperSpeechRecorder::defaultHelper() {
    // The copy beside the executable is tried before the build tree's; the first one that is a
    // regular file wins.
    std::vector<std::filesystem::path> candidates{executableFolder() / "wordfern-cli"};
#ifdef WF_BUILD_CLI_PATH
    candidates.emplace_back(WF_BUILD_CLI_PATH);
#endif
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::string HelperSpeechRecorder::voice() {
    // Without a profile callback, the English default voice is reported, as record would use it.
    return m_profile ? m_profile().voice : defaultVoiceProfile(Language::English).voice;
}

HelperSpeechRecorder::HelperSpeechRecorder(std::filesystem::path helper,
                                           std::function<VoiceProfile()> profile)
    : m_helper(std::move(helper)), m_profile(std::move(profile)) {}

std::optional<std::string> HelperSpeechRecorder::record(const std::string& text,
                                                        std::stop_token stop) {
    if (text.empty()) return std::nullopt;
    const VoiceProfile profile =
        m_profile ? m_profile() : defaultVoiceProfile(Language::English);
    // The "--" keeps text that starts with a dash from being read as an option. The stop token and
    // kTimeout bound the helper's run.
    ProcessResult result = runProcess(
        m_helper,
        {"record", "--voice", profile.voice, "--speed", std::to_string(profile.speed), "--pitch",
         std::to_string(profile.pitch), "--volume", std::to_string(profile.volume), "--", text},
        {}, stop, kTimeout);
    // Less than a kilobyte would not even count as a recording in the cache.
    if (!result.succeeded() || stop.stop_requested() || result.output.size() < 1024 ||
        !isSpokenRecordingBytes(result.output)) {
        return std::nullopt;
    }
    return std::move(result.output);
}

}  // namespace wf
