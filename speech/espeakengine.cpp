/*
 * Drives espeak-ng in synchronous mode, making every call to it through m_thread so that they run
 * one at a time in call order. Initialisation runs once, on first need, and records the sample
 * rate and the voice identifiers; later calls reuse its outcome, a failure included. A synthesis
 * hands espeak-ng a pointer to its Synthesis as user data, so the one process-wide callback can
 * reach that request's sink and cancel flag and return 1 to make espeak-ng stop.
 */
#include "speech/espeakengine.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>

namespace wf {

namespace {

// espeak-ng calls this with each block of samples; returning 0 lets it go on, 1 aborts the
// synthesis. The user data of the first event is the Synthesis passed to espeak_Synth.
int synthCallback(short* samples, int count, espeak_EVENT* events) {
    auto* synthesis = events ? static_cast<EspeakEngine::Synthesis*>(events->user_data) : nullptr;
    if (!synthesis) return 0;
    if (synthesis->cancelled && synthesis->cancelled->load()) return 1;
    try {
        // A call with no samples (count 0) only continues, so the sink sees real blocks only.
        if (samples && count > 0 && synthesis->sink && !synthesis->sink(samples, count)) return 1;
    } catch (...) {
        return 1;  // nothing may unwind through espeak-ng's frames
    }
    return 0;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

EspeakEngine& EspeakEngine::instance() {
    // Never destroyed: its thread may still be busy when the process ends.
    static EspeakEngine* engine = new EspeakEngine;
    return *engine;
}

bool EspeakEngine::initialiseOnThread() {
    // A failed first attempt is final: m_sampleRate stays 0 and no later call retries.
    if (m_triedInit) return m_sampleRate > 0;
    m_triedInit = true;
    // DONT_EXIT: missing data must not end the host process.
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 50, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return false;
    espeak_SetSynthCallback(synthCallback);
    if (const espeak_VOICE** list = espeak_ListVoices(nullptr)) {
        for (; *list; ++list) {
            if (!(*list)->identifier) continue;
            // For example "gmw/en-US" becomes "gmw/en-us", and erasing up to the last slash (index
            // 3) leaves "en-us".
            std::string identifier = lowerCase((*list)->identifier);
            if (auto slash = identifier.rfind('/'); slash != std::string::npos) {
                identifier.erase(0, slash + 1);
            }
            m_voices.push_back(identifier);
        }
    }
    // Set last, so a positive rate means both the engine and the voice list are ready.
    m_sampleRate = rate;
    return true;
}

bool EspeakEngine::available() {
    bool ok = false;
    // run() waits for the job, so writing the caller's local by reference is sound.
    m_thread.run([&] { ok = initialiseOnThread(); });
    return ok;
}

int EspeakEngine::sampleRate() {
    int rate = 0;
    m_thread.run([&] { rate = initialiseOnThread() ? m_sampleRate : 0; });
    return rate;
}

std::vector<std::string> EspeakEngine::voices() {
    std::vector<std::string> voices;
    m_thread.run([&] {
        if (initialiseOnThread()) voices = m_voices;
    });
    return voices;
}

void EspeakEngine::synthesizeOnThread(Synthesis& synthesis) {
    if (!initialiseOnThread()) return;
    if (synthesis.cancelled && synthesis.cancelled->load()) return;
    // An unknown voice means nothing is said; synthesize() still calls done.
    if (espeak_SetVoiceByName(synthesis.voice.c_str()) != EE_OK) return;
    // Out-of-range settings are pulled to the nearest end: 500 words per minute becomes 450, a
    // volume of -5 becomes 0.
    espeak_SetParameter(espeakRATE, std::clamp(synthesis.wordsPerMinute, 80, 450), 0);
    espeak_SetParameter(espeakVOLUME, std::clamp(synthesis.volume, 0, 200), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(synthesis.pitch, 0, 100), 0);
    // The size counts the terminating NUL. In synchronous mode espeak_Synth returns only after its
    // last callback, so &synthesis outlives every use of it in synthCallback.
    espeak_Synth(synthesis.text.c_str(), synthesis.text.size() + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8, nullptr, &synthesis);
}

std::string EspeakEngine::phonemes(const std::string& voice, const std::string& text) {
    std::string result;
    m_thread.run([&] {
        if (!initialiseOnThread() || espeak_SetVoiceByName(voice.c_str()) != EE_OK) return;
        // Each call translates one clause and moves the pointer on; null after the last.
        const void* at = text.c_str();
        while (at) {
            // Each call translates one clause and moves at on; an empty clause adds nothing, so no
            // double blank appears.
            const char* clause = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, espeakPHONEMES_IPA);
            if (!clause) break;
            if (*clause) {
                if (!result.empty()) result += ' ';
                result += clause;
            }
        }
    });
    return result;
}

void EspeakEngine::synthesize(Synthesis synthesis, std::function<void()> done) {
    // The Synthesis is moved into the queued job and lives there until it runs; mutable lets it be
    // passed as a non-const reference.
    m_thread.post([this, synthesis = std::move(synthesis), done = std::move(done)]() mutable {
        synthesizeOnThread(synthesis);
        if (done) done();
    });
}

void EspeakEngine::synthesizeNow(Synthesis synthesis) {
    m_thread.run([&] { synthesizeOnThread(synthesis); });
}

}  // namespace wf
