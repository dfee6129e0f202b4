// The speech library as the program uses it: one call per export, program text (UTF-8) in and
// out. The real one binds libkvtts.so by name; tests give the windows a recording fake.
#pragma once

#include <string>
#include <vector>

namespace wf {

class SpeechApi {
  public:
    virtual ~SpeechApi() = default;

    // Starts the library anew with its own defaults (settings file not read).
    virtual bool init() = 0;
    // Ends it without saving its settings.
    virtual void uninit() = 0;
    // The installed voices, in the library's order.
    virtual std::vector<std::string> voices() = 0;
    virtual bool setVoice(const std::string& name) = 0;
    // Values are passed on as they are; the library clamps them.
    virtual bool setSpeed(int value) = 0;
    virtual bool setPitch(int value) = 0;
    virtual bool setVolume(int value) = 0;
    // Stops what is being said and starts saying text; returns at once.
    virtual bool speak(const std::string& text) = 0;
    virtual bool stop() = 0;
    // espeak-ng's American IPA of an English word as the library gives it ("wˈɔːɾɚ"), for words
    // no dictionary transcribes; empty when the library cannot.
    virtual std::string phonemes(const std::string& /*word*/) { return {}; }
};

}  // namespace wf
