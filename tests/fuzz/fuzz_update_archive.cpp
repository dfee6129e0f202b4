// Any bytes as an update archive unpacked over a small program folder: nothing lands outside
// the folder or in the learner's data, no link leads there, the updater's own folders are gone
// afterwards, and a refused or failed update leaves the folder exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/fileio.h"
#include "updater/archiveunpack.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below root, not following links: kind and content (or link text).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            tree[name] = "L" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "D";
        else
            tree[name] = "F" + wf::readFileBytes(it->path()).value_or("?");
    }
    return tree;
}

bool inside(const fs::path& path, const fs::path& root) {
    const std::string p = path.lexically_normal().string(), r = root.string() + "/";
    return p.compare(0, r.size(), r) == 0;
}

// As the updater names it: school/ and temp/ in any case, and the settings file.
bool learnerData(const std::string& name) {
    std::string first = name.substr(0, name.find('/'));
    for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return first == "school" || first == "temp" ||
           (first == "sc.ini" && name.find('/') == std::string::npos);
}

std::uintmax_t links(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_nlink : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        const fs::path f = fs::canonical(fs::temp_directory_path()) /
                           ("wordfern-fuzz-update-" + std::to_string(::getpid()));
        fs::remove_all(f);
        fs::create_directories(f);
        // A run that ends normally takes its folder along; a crash leaves it to look at.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(
                fs::temp_directory_path() / ("wordfern-fuzz-update-" + std::to_string(::getpid())),
                ec);
        });
        return f;
    }();
    const fs::path program = folder / "program", outside = folder / "outside";
    fs::remove_all(program);
    fs::remove_all(outside);
    put(program / "wordfern", "old program");
    put(program / "data" / "tt.dat", "old data");
    put(program / "school" / "cet4" / "unit1.xml", "learner words");
    put(program / "sc.ini", "[user]\n");
    fs::create_directories(program / "temp");
    put(outside / "keep.txt", "outside");
    fs::create_directory_symlink("../outside", program / "elsewhere");
    const auto before = snapshot(program);
    const auto outsideBefore = snapshot(outside);

    const fs::path archive = folder / "input.bin";
    put(archive, std::string(reinterpret_cast<const char*>(data), size));
    wf::UnpackOptions options;
    options.maxBytes = 8u << 20;
    options.maxEntries = 2000;
    options.room = [](const fs::path&) { return wf::FolderRoom{1ull << 40, 1u << 30}; };
    const wf::UnpackResult result = wf::unpackArchive(archive, program, options);

    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "program" && name != "outside" && name != "input.bin") __builtin_trap();
    }
    if (snapshot(outside) != outsideBefore || links(outside / "keep.txt") != 1) __builtin_trap();
    const auto after = snapshot(program);
    if (!result.ok && after != before) __builtin_trap();
    // The learner's data, as it was, with no second name.
    for (const auto& [name, what] : before) {
        const auto now = after.find(name);
        if (learnerData(name) && (now == after.end() || now->second != what)) __builtin_trap();
    }
    for (const auto& [name, what] : after) {
        if (!before.count(name) && learnerData(name)) __builtin_trap();
        const std::string first = name.substr(0, name.find('/'));
        if (first == ".update-staging" || first == ".update-backup") __builtin_trap();
    }
    if (links(program / "sc.ini") != 1 || links(program / "school/cet4/unit1.xml") != 1) {
        __builtin_trap();
    }
    // Links the update added lead into the program's own files.
    for (const auto& [name, what] : after) {
        if (what[0] != 'L' || before.count(name)) continue;
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(program / name, ec);
        if (ec) __builtin_trap();  // a loop, which the check refuses
        if (target == program) continue;
        if (!inside(target, program) || learnerData(fs::relative(target, program).string())) {
            __builtin_trap();
        }
    }
    return 0;
}
