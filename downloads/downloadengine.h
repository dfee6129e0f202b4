// The download engine libxldl.so, bound by name at run time. A program without the library still
// runs: every call then answers 0 and no download starts.
#pragma once

#include <cstdint>
#include <filesystem>

namespace wf {

class DownloadEngine {
  public:
    // libxldl.so beside the executable, else wherever the library path finds it.
    DownloadEngine();
    // The library at path (tests).
    explicit DownloadEngine(const std::filesystem::path& library);
    // The library stays loaded: its workers may still be writing files.
    ~DownloadEngine() = default;
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    bool loaded() const { return m_create != nullptr; }

    int XL_Init();
    std::uint32_t XL_CreateTask(void* taskParam);
    int XL_StartTask(std::uint32_t task);
    int XL_QueryTaskInfoEx(std::uint32_t task, void* taskInfo);

  private:
    void bind(void* library);

    int (*m_init)() = nullptr;
    std::uint32_t (*m_create)(const void*) = nullptr;
    int (*m_start)(std::uint32_t) = nullptr;
    int (*m_query)(std::uint32_t, void*) = nullptr;
};

// The program's engine, loaded by name on first use and kept for the life of the process.
DownloadEngine& sharedDownloadEngine();

}  // namespace wf
