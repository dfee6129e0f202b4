/*
 * Implements SpeechService on the flite and espeak-ng engines. speak queues texts in the shared
 * State, and one utterance at a time is synthesized into a PcmOutput kept for each sample rate.
 * When that output reports its stream finished, streamFinished delivers the end event to the
 * handler and starts the next queued text. State is shared through shared_ptr, and output
 * callbacks hold only a weak reference, so a callback arriving after the service is gone does
 * nothing. Two locks order the work: delivery is held around event delivery and is always taken
 * before mutex.
 */
#include "speech/synthspeechservice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <pugixml.hpp>

#include "platform/audio/gstreamer.h"
#include "platform/audio/pcmoutput.h"
#include "platform/codec.h"
#include "speech/espeakengine.h"
#include "speech/fliteengine.h"
#include "speech/ikvspeechvoice.h"
#include "speech/speechsettings.h"

namespace wf {

namespace {

// Concatenates all text and CDATA in document order, descending into every element, so unknown
// tags are dropped but their text is kept. Each pitch element with a "middle" attribute overwrites
// pitch, so the last one reached wins. For example, middle="15" is stored as 10.
void collectText(const pugi::xml_node& node, std::string& text, int& pitch) {
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                text += child.value();
                break;
            case pugi::node_element:
                if (std::string_view(child.name()) == "pitch") {
                    if (pugi::xml_attribute middle = child.attribute("middle")) {
                        pitch = std::clamp(middle.as_int(), -10, 10);
                    }
                }
                collectText(child, text, pitch);
                break;
            default:
                break;
        }
    }
}

}  // namespace

struct SynthSpeechService::State : std::enable_shared_from_this<State> {
    // Recursive, so a handler running on the delivering thread can call back into setEventHandler
    // or purge without deadlocking.
    std::recursive_mutex delivery;  // held while an event is delivered; taken before mutex
    std::mutex mutex;
    bool created = false;
    std::function<void(int)> handler;
    // Index into installedVoices(), which is also the voice token index.
    std::size_t voice = 0;
    // Output token index: nothing or 0 means the default output, and token d + 1 means device d.
    std::optional<std::size_t> output;
    int volume = 100;
    int rate = 0;
    std::deque<Utterance> pending;
    bool inFlight = false;
    // Identifier from beginStream for the utterance now playing. 0 means none, which makes a late
    // finish notification fail the checks in streamFinished.
    std::uint64_t stream = 0;
    // Shared with every synthesis job started since the last purge. purge sets it and installs a
    // fresh flag, so running jobs see cancellation while later ones start uncancelled.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // One output per sample rate (flite's voices and espeak-ng's differ); pcm plays the stream.
    std::map<int, std::shared_ptr<PcmOutput>> outputs;
    std::shared_ptr<PcmOutput> pcm;

    std::shared_ptr<PcmOutput> outputFor(int sampleRate);

    void purge();
    // Starts the next pending text when nothing is playing; mutex held.
    int startNextLocked();
    void streamFinished(const PcmOutput* from, std::uint64_t finished);
};

SynthSpeechService::SynthSpeechService() : m_state(std::make_shared<State>()) {}

SynthSpeechService::~SynthSpeechService() {
    releaseVoice();
}

const std::vector<SynthSpeechService::Voice>& SynthSpeechService::installedVoices() {
    // flite's English voices first, the clearest; espeak-ng's English, and Mandarin read as
    // characters (the "cmn" voice reads them as pinyin with tone digits, so the pinyin voice is
    // the one that sounds Chinese).
    static const std::vector<Voice> kOffered = {
        {Engine::Flite, "cmu_us_rms", u"cmu_us_rms - English (America), male",
         u"cmu_us_rms - 英语（美国）男声"},
        {Engine::Flite, "cmu_us_slt", u"cmu_us_slt - English (America), female",
         u"cmu_us_slt - 英语（美国）女声"},
        {Engine::Flite, "cmu_us_awb", u"cmu_us_awb - English (Scotland), male",
         u"cmu_us_awb - 英语（苏格兰）男声"},
        {Engine::Espeak, "en-us", u"English (America)", u"英语（美国）"},
        {Engine::Espeak, "en", u"English (Great Britain)", u"英语（英国）"},
        {Engine::Espeak, "cmn-latn-pinyin", u"Chinese (Mandarin)", u"汉语（普通话）", 10, 150},
    };
    // Built once per process, keeping kOffered's order but only the voices the engines report.
    // Voices installed later are therefore not seen, and token indices stay stable.
    static const std::vector<Voice> installed = [] {
        std::vector<Voice> found;
        const std::vector<std::string>& flite = FliteEngine::voices();
        const std::vector<std::string> espeak = EspeakEngine::instance().voices();
        for (const Voice& voice : kOffered) {
            const std::vector<std::string>& voices = voice.engine == Engine::Flite ? flite : espeak;
            if (std::find(voices.begin(), voices.end(), voice.identifier) != voices.end()) {
                found.push_back(voice);
            }
        }
        return found;
    }();
    return installed;
}

// Succeeds only if at least one offered voice is installed.
bool SynthSpeechService::createVoice() {
    const bool ok = !installedVoices().empty();
    std::lock_guard lock(m_state->mutex);
    m_state->created = ok;
    return ok;
}

// Clearing the handler first waits out any delivery on another thread. The purge that follows then
// stops playback and drops the queue.
void SynthSpeechService::releaseVoice() {
    setEventHandler(nullptr);
    m_state->purge();
    std::map<int, std::shared_ptr<PcmOutput>> outputs;
    {
        std::lock_guard lock(m_state->mutex);
        outputs = std::move(m_state->outputs);
        // A moved-from map is only valid but unspecified, so it is cleared explicitly.
        m_state->outputs.clear();
        m_state->pcm.reset();
        m_state->created = false;
    }
    // An output may outlive this service inside a synthesis job; it must not call back here.
    for (auto& [rate, pcm] : outputs) pcm->setFinishedHandler(nullptr);
}

// Takes delivery, then mutex, in the same order as streamFinished and purge.
void SynthSpeechService::setEventHandler(std::function<void(int)> handler) {
    // Waits for an event being delivered on another thread; on this one, it is being delivered.
    std::lock_guard delivery(m_state->delivery);
    std::lock_guard lock(m_state->mutex);
    m_state->handler = std::move(handler);
}

// Each token has the English name as its unnamed default, plus the "409" and "804" named values.
// The result is never empty-optional.
std::optional<std::vector<SpeechToken>> SynthSpeechService::voiceTokens() {
    std::vector<SpeechToken> tokens;
    for (const Voice& voice : installedVoices()) {
        tokens.push_back(
            {{{u"", voice.english}, {u"409", voice.english}, {u"804", voice.chinese}}});
    }
    return tokens;
}

std::u16string SynthSpeechService::defaultOutputName(std::uint16_t language) {
    return language == kChineseSimplified ? u"默认音频输出" : u"Default audio output";
}

std::optional<std::vector<SpeechToken>> SynthSpeechService::outputTokens() {
    const SpeechToken defaultOutput{
        {{u"", defaultOutputName(kDefaultLanguage)},
         {languageIdText(kChineseSimplified), defaultOutputName(kChineseSimplified)}}};
    // The default token, then device d as token d + 1; device 0 is the default output again.
    std::vector<SpeechToken> tokens{defaultOutput};
    for (const AudioOutputInfo& output : audioOutputs()) {
        // A device with an empty name is shown as another copy of the default token, so indices
        // still line up with devices.
        tokens.push_back(output.name.empty() ? defaultOutput
                                             : SpeechToken{{{u"", utf8ToUtf16(output.name)}}});
    }
    return tokens;
}

// The bounds check comes before the created check, so an out-of-range token reports kEInvalidArg
// even before createVoice.
int SynthSpeechService::setVoice(std::size_t voiceToken) {
    if (voiceToken >= installedVoices().size()) return kEInvalidArg;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return kEFail;
    m_state->voice = voiceToken;
    return kVoiceOk;
}

int SynthSpeechService::setOutput(std::optional<std::size_t> outputToken) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return kEFail;
    m_state->output = outputToken;
    return kVoiceOk;
}

// The output is copied under the lock, but devices are enumerated without it. If the device list
// has shrunk since setOutput, the stored index falls outside it and nothing is returned.
std::optional<SpeechToken> SynthSpeechService::currentOutput() {
    std::optional<std::size_t> output;
    {
        std::lock_guard lock(m_state->mutex);
        output = m_state->output;
    }
    auto tokens = outputTokens();
    const std::size_t index = output.value_or(0);
    if (!tokens || index >= tokens->size()) return std::nullopt;
    return (*tokens)[index];
}

SynthSpeechService::Utterance SynthSpeechService::readMarkup(std::u16string_view markup,
                                                               int pitch) {
    Utterance utterance{utf16ToUtf8(markup), pitch};
    // The wrapping root lets fragments with bare text or several top-level elements parse. If
    // parsing still fails, the markup is spoken as raw text with the given pitch.
    const std::string document = "<k>" + utterance.text + "</k>";
    pugi::xml_document parsed;
    if (!parsed.load_buffer(document.data(), document.size(), pugi::parse_default,
                            pugi::encoding_utf8)) {
        return utterance;
    }
    utterance.text.clear();
    collectText(parsed.first_child(), utterance.text, utterance.pitch);
    return utterance;
}

// Scales the pace by a factor of 3 for every 10 rate steps from the voice's natural rate, then
// clamps to 80..450. With naturalRate 0 and naturalPace 175, rate 5 gives 175 × 1.732 ≈ 303, while
// rate -10 gives 58 and is raised to 80.
int SynthSpeechService::wordsPerMinute(int rate, int naturalRate, int naturalPace) {
    const double wpm =
        naturalPace * std::pow(3.0, (std::clamp(rate, -10, 10) - naturalRate) / 10.0);
    return std::clamp(static_cast<int>(std::lround(wpm)), 80, 450);
}

// The purge runs before the empty-text check, so purge plus empty text just stops speech. Markup
// is parsed outside the lock. A failure to start playback is returned from here.
int SynthSpeechService::speak(std::u16string_view text, unsigned flags) {
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        if (!state.created) return kEFail;
    }
    if (flags & kSpeakPurge) state.purge();
    if (text.empty()) return kVoiceOk;
    Utterance utterance =
        (flags & kSpeakXml) ? readMarkup(text, 0) : Utterance{utf16ToUtf8(text), 0};
    std::lock_guard lock(state.mutex);
    state.pending.push_back(std::move(utterance));
    // While something is in flight, the text waits in the queue until streamFinished starts it.
    if (!state.inFlight) return state.startNextLocked();
    return kVoiceOk;
}

// Must be called with mutex held. The voice, rate, volume and output in effect now apply to this
// utterance only, so setters affect only later utterances.
int SynthSpeechService::State::startNextLocked() {
    if (pending.empty()) {
        inFlight = false;
        return kVoiceOk;
    }
    Utterance utterance = std::move(pending.front());
    pending.pop_front();
    const Voice& spoken = installedVoices()[std::min(voice, installedVoices().size() - 1)];
    const bool flite = spoken.engine == Engine::Flite;
    const int sampleRate =
        flite ? FliteEngine::kSampleRate : EspeakEngine::instance().sampleRate();
    std::shared_ptr<PcmOutput> out = sampleRate > 0 ? outputFor(sampleRate) : nullptr;
    // Switching to an output with a different sample rate stops the previous one, so two outputs
    // never play at once.
    if (out && pcm && pcm != out) pcm->stop();
    // Maps output token k > 0 to device k - 1. The default token, or none, becomes -1.
    if (out) out->setOutput(output && *output > 0 ? static_cast<int>(*output) - 1 : -1);
    const std::uint64_t begun = out ? out->beginStream() : 0;
    // beginStream returning 0, or a missing output, both mean failure.
    if (!begun) {
        // No audio output can be built: nothing queued here can be heard.
        pending.clear();
        inFlight = false;
        return kEFail;
    }
    pcm = out;
    inFlight = true;
    stream = begun;

    // Both callbacks capture the output and this stream's identifier by value. Writes and the end
    // mark therefore go to the stream the job was started for, and the output stays alive while
    // the job runs.
    auto sink = [out, begun](const short* samples, int count) {
        return out->write(begun, samples, static_cast<std::size_t>(count));
    };
    auto done = [out, begun] { out->endStream(begun); };
    if (flite) {
        FliteEngine::Synthesis synthesis;
        synthesis.voice = spoken.identifier;
        synthesis.text = std::move(utterance.text);
        synthesis.durationStretch = FliteEngine::durationStretch(rate - spoken.naturalRate);
        synthesis.pitchFactor = FliteEngine::pitchFactor(utterance.pitch);
        synthesis.gain = volume / 100.0;
        synthesis.cancelled = cancel;
        synthesis.sink = std::move(sink);
        FliteEngine::instance().synthesize(std::move(synthesis), std::move(done));
        return kVoiceOk;
    }
    EspeakEngine::Synthesis synthesis;
    synthesis.voice = spoken.identifier;
    synthesis.text = std::move(utterance.text);
    synthesis.wordsPerMinute = wordsPerMinute(rate, spoken.naturalRate, spoken.naturalPace);
    synthesis.volume = volume;
    // Maps the markup pitch range -10..10 onto 0..100: pitch 3 gives 65.
    synthesis.pitch = 50 + 5 * utterance.pitch;
    synthesis.cancelled = cancel;
    synthesis.sink = std::move(sink);
    EspeakEngine::instance().synthesize(std::move(synthesis), std::move(done));
    return kVoiceOk;
}

// One output is created lazily per sample rate and reused afterwards. The raw pointer in the
// handler is only compared, in streamFinished, to tell which output finished.
std::shared_ptr<PcmOutput> SynthSpeechService::State::outputFor(int sampleRate) {
    std::shared_ptr<PcmOutput>& out = outputs[sampleRate];
    if (!out) {
        out = std::make_shared<PcmOutput>(sampleRate, 1);
        PcmOutput* which = out.get();
        out->setFinishedHandler([weak = weak_from_this(), which](std::uint64_t finished, bool) {
            if (std::shared_ptr<State> state = weak.lock()) state->streamFinished(which, finished);
        });
    }
    return out;
}

void SynthSpeechService::State::streamFinished(const PcmOutput* from, std::uint64_t finished) {
    std::lock_guard lockDelivery(delivery);
    std::function<void(int)> call;
    {
        std::lock_guard lock(mutex);
        // Ignores ends from an output that is no longer current, from an older stream, or from one
        // stopped by purge.
        if (from != pcm.get() || finished != stream || !inFlight) return;
        call = handler;
    }
    // Still "speaking" while the end is reported, as the adapter expects.
    if (call) call(kEventEndInputStream);
    std::lock_guard lock(mutex);
    // The handler spoke something new, stopped, or released the service: nothing more to do.
    if (from != pcm.get() || finished != stream) return;
    // Clears the finished stream before starting the next queued text under the same lock.
    stream = 0;
    inFlight = false;
    startNextLocked();
}

void SynthSpeechService::State::purge() {
    std::lock_guard lockDelivery(delivery);
    std::shared_ptr<PcmOutput> stopped;
    {
        std::lock_guard lock(mutex);
        pending.clear();
        // Setting the old flag stops jobs already running, and the new flag keeps later jobs
        // unaffected. pcm itself is kept, so pause and resume still reach it.
        cancel->store(true);
        cancel = std::make_shared<std::atomic<bool>>(false);
        inFlight = false;
        stream = 0;
        stopped = pcm;
    }
    // The output is stopped after mutex is released, with delivery still held.
    if (stopped) stopped->stop();
}

// The current output is copied under the lock and paused outside it; with nothing played yet this
// does nothing. resume works the same way.
int SynthSpeechService::pause() {
    std::shared_ptr<PcmOutput> pcm;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->created) return kEFail;
        pcm = m_state->pcm;
    }
    if (pcm) pcm->pause();
    return kVoiceOk;
}

int SynthSpeechService::resume() {
    std::shared_ptr<PcmOutput> pcm;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->created) return kEFail;
        pcm = m_state->pcm;
    }
    if (pcm) pcm->resume();
    return kVoiceOk;
}

// Reports speaking from the moment a text starts until its end has been delivered, including while
// the end handler runs.
int SynthSpeechService::runningState(int* state) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created || !state) return kEFail;
    *state = m_state->inFlight ? kRunIsSpeaking : kRunDone;
    return kVoiceOk;
}

// Out-of-range values are clamped rather than rejected, here to 0..100 and in setRate to -10..10.
int SynthSpeechService::setVolume(int volume) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return kEFail;
    m_state->volume = std::clamp(volume, 0, 100);
    return kVoiceOk;
}

int SynthSpeechService::getVolume(int* volume) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created || !volume) return kEFail;
    *volume = m_state->volume;
    return kVoiceOk;
}

int SynthSpeechService::setRate(int rate) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return kEFail;
    m_state->rate = std::clamp(rate, -10, 10);
    return kVoiceOk;
}

int SynthSpeechService::getRate(int* rate) {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created || !rate) return kEFail;
    *rate = m_state->rate;
    return kVoiceOk;
}

}  // namespace wf
