// A speech library for tests: lists the voices it is given and records every call as text
// ("voice:NAME", "speed:50", "speak:TEXT", "stop", ...). Safe from several threads.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "study/speechapi.h"

namespace wf::test {

class FakeSpeech : public SpeechApi {
  public:
    explicit FakeSpeech(std::vector<std::string> voices = {"English (America)",
                                                           "English (Great Britain)",
                                                           "Chinese (Mandarin)"})
        : m_voices(std::move(voices)) {}

    bool init() override { return record("init"); }
    void uninit() override { record("uninit"); }
    std::vector<std::string> voices() override { return m_voices; }
    bool setVoice(const std::string& name) override { return record("voice:" + name); }
    bool setSpeed(int value) override { return record("speed:" + std::to_string(value)); }
    bool setPitch(int value) override { return record("pitch:" + std::to_string(value)); }
    bool setVolume(int value) override { return record("volume:" + std::to_string(value)); }
    bool speak(const std::string& text) override { return record("speak:" + text); }
    bool stop() override { return record("stop"); }
    // What espeak-ng would answer for the words given by setPhonemes; not recorded as a call.
    std::string phonemes(const std::string& word) override {
        std::lock_guard lock(m_mutex);
        auto found = m_phonemes.find(word);
        return found == m_phonemes.end() ? std::string() : found->second;
    }
    void setPhonemes(const std::string& word, std::string ipa) {
        std::lock_guard lock(m_mutex);
        m_phonemes[word] = std::move(ipa);
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Only the calls that start with prefix ("speak:").
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls()) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

  private:
    bool record(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        return true;
    }

    std::vector<std::string> m_voices;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::map<std::string, std::string> m_phonemes;
};

}  // namespace wf::test
