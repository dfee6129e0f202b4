// Any bytes as the daily-sentence service's answer and as a kept answer file: reading never
// crashes or hangs, the recording address is a web address, and an answer kept today reads
// back as it was shown.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "online/dailysentence.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        const fs::path f =
            fs::temp_directory_path() / ("wordfern-fuzz-daily-" + std::to_string(::getpid()));
        fs::create_directories(f);
        // A run that ends normally takes its folder along; a crash leaves it to look at.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(
                fs::temp_directory_path() / ("wordfern-fuzz-daily-" + std::to_string(::getpid())),
                ec);
        });
        return f;
    }();
    constexpr const char* kToday = "2018-03-05";
    const std::string body(reinterpret_cast<const char*>(data), size);

    const wf::ServiceAnswer read = wf::readServiceAnswer(body);
    if (!wf::isValidUtf8(read.answer)) __builtin_trap();
    if (read.recording && read.recording->rfind("http://", 0) != 0 &&
        read.recording->rfind("https://", 0) != 0) {
        __builtin_trap();
    }
    const std::string label = wf::dailySentenceLabel(read.answer);
    if (!read.answer.empty()) {
        put(folder / (std::string(kToday) + ".ht"), wf::encodeGb18030(read.answer));
        const auto kept = wf::cachedDailySentence(folder, kToday, kToday);
        if (!kept || kept->answer != read.answer || kept->labelText != label) __builtin_trap();
    }

    // The same bytes as a kept file, damaged or written by anything.
    put(folder / (std::string(kToday) + ".ht"), body);
    if (const auto kept = wf::cachedDailySentence(folder, kToday, kToday)) {
        if (!wf::isValidUtf8(kept->labelText)) __builtin_trap();
    }
    return 0;
}
