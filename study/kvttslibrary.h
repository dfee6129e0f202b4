// libkvtts.so bound by name at the first call. Every call is serialised: the library's exports
// may be reached from the window thread and from the pronunciation worker at once.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "study/speechapi.h"

namespace wf {

class KvttsLibrary : public SpeechApi {
  public:
    // Where the library is looked for, in order: beside the executable, the build tree of a
    // development build, then by name on the system's library path.
    static std::vector<std::filesystem::path> defaultLocations();

    explicit KvttsLibrary(std::vector<std::filesystem::path> locations = defaultLocations());
    ~KvttsLibrary() override;
    KvttsLibrary(const KvttsLibrary&) = delete;
    KvttsLibrary& operator=(const KvttsLibrary&) = delete;

    // True when the library and all the exports used here were found.
    bool available();
    // The file the library was loaded from; empty until then.
    std::string loadedFrom();

    bool init() override;
    void uninit() override;
    std::vector<std::string> voices() override;
    bool setVoice(const std::string& name) override;
    bool setSpeed(int value) override;
    bool setPitch(int value) override;
    bool setVolume(int value) override;
    bool speak(const std::string& text) override;
    bool stop() override;
    std::string phonemes(const std::string& word) override;

    // Says text and waits until it has been heard (the library's completion callback), at most
    // timeout. False when speaking did not start or did not end in time.
    bool speakAndWait(const std::string& text, std::chrono::milliseconds timeout);

  private:
    struct Exports;
    Exports* bind();  // m_mutex held

    std::vector<std::filesystem::path> m_locations;
    std::mutex m_mutex;
    bool m_tried = false;
    std::unique_ptr<Exports> m_exports;
    std::string m_loadedFrom;
};

}  // namespace wf
