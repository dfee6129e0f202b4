// Helpers for tests that play or make sound through GStreamer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace wf::test {

// Waits generously for a condition: the machine may be busy, and nothing here measures speed.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs a gst-launch style pipeline to its end (fails the test on an error).
void runPipeline(const std::string& description);

// An MP3 of buffers * 25 ms, made with the encoder GStreamer ships.
void encodeMp3(const std::filesystem::path& path, int buffers);

}  // namespace wf::test
