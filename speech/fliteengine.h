// flite's English voices (rms, slt, awb), linked into the library. A voice's settings live in the
// voice object flite shares process-wide, so every call to flite runs on the one thread this
// class owns, in the order the calls were made.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "speech/enginethread.h"

struct cst_voice_struct;

namespace wf {

class FliteEngine {
  public:
    // The process's engine; it lives until the process ends.
    static FliteEngine& instance();

    // The voices linked in ("cmu_us_rms", "cmu_us_slt", "cmu_us_awb"); each is loaded on its
    // first synthesis.
    static const std::vector<std::string>& voices();
    static constexpr int kSampleRate = 16000;

    struct Synthesis {
        std::string voice;  // as voices() gives it
        std::string text;   // UTF-8, plain text
        double durationStretch = 1.0;  // above 1 slower
        double pitchFactor = 1.0;      // times the voice's own mean pitch
        double gain = 1.0;
        // Receives the samples; false stops the synthesis.
        std::function<bool(const short* samples, int count)> sink;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    // Synthesises on the engine's thread and returns at once; done follows on that thread.
    void synthesize(Synthesis synthesis, std::function<void()> done);
    // The same, waiting for the end.
    void synthesizeNow(Synthesis synthesis);

    // The scales the speech service speaks in (-10..10, 0 the voice's own) as flite's values.
    static double durationStretch(int rate);
    static double pitchFactor(int pitch);

  private:
    FliteEngine() = default;
    cst_voice_struct* voiceOnThread(const std::string& name);
    void synthesizeOnThread(Synthesis& synthesis);

    EngineThread m_thread;
    // Touched only on the engine's thread.
    bool m_initialised = false;
    std::map<std::string, cst_voice_struct*> m_loaded;
};

}  // namespace wf
