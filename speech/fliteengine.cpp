#include "speech/fliteengine.h"

// Only flite.h declares itself C; the other headers need telling.
extern "C" {
#include <flite/cst_cg.h>
#include <flite/flite.h>
}

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

extern "C" {
// The voices' own entry points; flite ships no header for them.
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
}

namespace wf {

namespace {

struct LinkedVoice {
    const char* name;
    cst_voice* (*registerVoice)(const char*);
};

constexpr LinkedVoice kLinked[] = {
    {"cmu_us_rms", register_cmu_us_rms},
    {"cmu_us_slt", register_cmu_us_slt},
    {"cmu_us_awb", register_cmu_us_awb},
};

// Samples go out in pieces, so that a stop takes effect within one of them.
constexpr int kChunk = 1600;

// flite ends the process on an internal error unless a jump target is set; here the text is
// simply not said. Nothing with a destructor may live in this frame.
cst_wave* textToWave(const char* text, cst_voice* voice) {
    static jmp_buf target;
    cst_errjmp = &target;
    cst_wave* volatile wave = nullptr;
    if (setjmp(target) == 0) wave = flite_text_to_wave(text, voice);
    cst_errjmp = nullptr;
    return wave;
}

}  // namespace

FliteEngine& FliteEngine::instance() {
    // Never destroyed: its thread may still be busy when the process ends.
    static FliteEngine* engine = new FliteEngine;
    return *engine;
}

const std::vector<std::string>& FliteEngine::voices() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const LinkedVoice& voice : kLinked) out.emplace_back(voice.name);
        return out;
    }();
    return names;
}

double FliteEngine::durationStretch(int rate) {
    // Each step about 7 % faster; the ends are half and twice the voice's own duration.
    return std::pow(2.0, -std::clamp(rate, -10, 10) / 10.0);
}

double FliteEngine::pitchFactor(int pitch) {
    // The ends are half an octave below and above the voice's own mean.
    return std::pow(2.0, std::clamp(pitch, -10, 10) / 20.0);
}

cst_voice* FliteEngine::voiceOnThread(const std::string& name) {
    if (!m_initialised) {
        flite_init();
        m_initialised = true;
    }
    if (auto found = m_loaded.find(name); found != m_loaded.end()) return found->second;
    for (const LinkedVoice& linked : kLinked) {
        if (name != linked.name) continue;
        cst_voice* voice = linked.registerVoice(nullptr);
        if (voice) m_loaded.emplace(name, voice);
        return voice;
    }
    return nullptr;
}

void FliteEngine::synthesizeOnThread(Synthesis& synthesis) {
    if (synthesis.cancelled && synthesis.cancelled->load()) return;
    cst_voice* voice = voiceOnThread(synthesis.voice);
    if (!voice || synthesis.text.empty()) return;
    feat_set_float(voice->features, "duration_stretch",
                   static_cast<float>(std::clamp(synthesis.durationStretch, 0.25, 4.0)));
    // The voice's own mean pitch is its model's; the target replaces it for this text.
    float mean = 100.0f;
    if (feat_present(voice->features, "cg_db")) {
        mean = val_cg_db(feat_val(voice->features, "cg_db"))->f0_mean;
    }
    feat_set_float(voice->features, "int_f0_target_mean",
                   mean * static_cast<float>(std::clamp(synthesis.pitchFactor, 0.25, 4.0)));
    cst_wave* wave = textToWave(synthesis.text.c_str(), voice);
    if (!wave) return;
    const double gain = std::clamp(synthesis.gain, 0.0, 2.0);
    const int total = cst_wave_num_samples(wave) * std::max(cst_wave_num_channels(wave), 1);
    std::vector<short> chunk;
    for (int start = 0; start < total; start += kChunk) {
        if (synthesis.cancelled && synthesis.cancelled->load()) break;
        const int count = std::min(kChunk, total - start);
        const short* samples = cst_wave_samples(wave) + start;
        if (gain != 1.0) {
            chunk.assign(samples, samples + count);
            for (short& sample : chunk) {
                sample = static_cast<short>(std::clamp(std::lround(sample * gain), -32768L, 32767L));
            }
            samples = chunk.data();
        }
        bool more = false;
        try {
            more = synthesis.sink && synthesis.sink(samples, count);
        } catch (...) {
            more = false;
        }
        if (!more) break;
    }
    delete_wave(wave);
}

void FliteEngine::synthesize(Synthesis synthesis, std::function<void()> done) {
    m_thread.post([this, synthesis = std::move(synthesis), done = std::move(done)]() mutable {
        synthesizeOnThread(synthesis);
        if (done) done();
    });
}

void FliteEngine::synthesizeNow(Synthesis synthesis) {
    m_thread.run([&] { synthesizeOnThread(synthesis); });
}

}  // namespace wf
