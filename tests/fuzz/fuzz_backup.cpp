// Any bytes as a backup to restore: checking never crashes or hangs, and what it accepts
// restores into a program folder without anything landing outside sc.ini and school/.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "transfer/backup.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once per process and named by its pid, so parallel fuzzing processes never share files;
    // every input reuses it.
    static const fs::path folder = [] {
        const fs::path f =
            fs::temp_directory_path() / ("wordfern-fuzz-backup-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    const fs::path archive = folder / "input.bin";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The 64 MiB cap bounds the work per input; only what the check accepts goes on to a restore.
    const wf::BackupContents contents = wf::inspectBackup(archive, {.maxBytes = 64 << 20});
    if (!contents.ok) return 0;
    const fs::path home = folder / "home";
    // Emptied for each input, so the walks below see only what this restore wrote.
    fs::remove_all(home);
    fs::create_directories(home);
    const wf::RestoreResult restored = wf::restoreBackup(archive, home, {2026, 1, 1, 0, 0, 0});
    if (!restored.ok) return 0;
    // The top level may hold only school and sc.ini, and no symlink may appear at any depth;
    // __builtin_trap aborts so the fuzzer records the input.
    for (const auto& entry : fs::directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        if (name != "school" && name != "sc.ini") __builtin_trap();
        if (entry.is_symlink()) __builtin_trap();
    }
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.is_symlink()) __builtin_trap();
    }
    return 0;
}
