// Only window code may use Qt, and every folder includes only its own layer and the ones below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <string>

namespace {

bool isWindowCode(const std::filesystem::path& relative) {
    for (const auto& part : relative) {
        if (part == "ui" || part == "qt") return true;
    }
    return false;
}

TEST(Layout, OnlyWindowCodeIncludesQt) {
    const std::filesystem::path root = WF_SOURCE_DIR;
    const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/))");
    std::vector<std::string> offenders;
    for (const char* top : {"platform", "home", "app", "vocab", "study", "online", "game", "downloads",
                            "updater", "speech", "tools", "transfer"}) {
        if (!std::filesystem::exists(root / top)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c") continue;
            auto relative = std::filesystem::relative(entry.path(), root);
            if (isWindowCode(relative)) continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                if (std::regex_search(line, qtInclude)) offenders.push_back(relative.string() + ": " + line);
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

// The layers, lowest first: platform, home, then speech, downloads and online, vocab, study and
// game and updater, transfer (packages and backups of the learner's data), app on top (tools, the
// command line, sits beside app). Each folder names the folders below it that it may include; its
// own is always allowed.
const std::map<std::string, std::set<std::string>>& layersBelow() {
    static const std::map<std::string, std::set<std::string>> below = {
        {"platform", {}},
        {"home", {"platform"}},
        {"speech", {"home", "platform"}},
        {"downloads", {"home", "platform"}},
        {"online", {"home", "platform"}},
        {"vocab", {"online", "downloads", "home", "platform"}},
        {"study", {"vocab", "online", "downloads", "speech", "home", "platform"}},
        {"game", {"vocab", "online", "downloads", "speech", "home", "platform"}},
        {"updater", {"online", "home", "platform"}},
        {"transfer", {"study", "updater", "vocab", "online", "downloads", "speech", "home",
                      "platform"}},
        {"app", {"transfer", "study", "game", "updater", "vocab", "online", "downloads", "speech",
                 "home", "platform"}},
        {"tools", {"app", "transfer", "study", "game", "updater", "vocab", "online", "downloads",
                   "speech", "home", "platform"}},
    };
    return below;
}

// The folder of ours a path lies in, and whether it is window code (a ui/ folder, platform/qt/).
struct Place {
    std::string layer;
    bool window = false;
};

Place placeOf(const std::string& path) {
    const std::size_t slash = path.find('/');
    Place place{path.substr(0, slash)};
    place.window = path.find("/ui/") != std::string::npos || path.rfind("platform/qt/", 0) == 0;
    return place;
}

// Window code may include the windows of the layers it may include; core code no window at all.
bool includeAllowed(const std::string& file, const std::string& included) {
    const Place from = placeOf(file);
    const Place to = placeOf(included);
    const auto& below = layersBelow();
    if (!below.contains(to.layer)) return true;  // not one of our folders (tests/, a system header)
    if (to.window && !from.window) return false;
    return to.layer == from.layer || below.at(from.layer).contains(to.layer);
}

TEST(Layout, IncludeDirectionRule) {
    struct Case {
        const char* file;
        const char* included;
        bool allowed;
    } cases[] = {
        {"study/studycycle.cpp", "vocab/wordfile.h", true},
        {"study/studycycle.cpp", "home/settings.h", true},
        {"home/settings.cpp", "study/progress.h", false},  // a reach-up
        {"vocab/wordfile.cpp", "app/shippeddata.h", false},
        {"online/services.cpp", "vocab/vocabtree.h", false},
        {"updater/updateflow.cpp", "study/progress.h", false},
        {"platform/fileio.cpp", "home/programfolder.h", false},
        {"study/reviewtest.cpp", "study/ui/reviewwindow.h", false},  // core never includes windows
        {"study/ui/reviewwindow.cpp", "platform/qt/widgets.h", true},
        {"updater/ui/main.cpp", "app/ui/mainwindow.h", false},
        {"app/ui/mainwindow.cpp", "study/ui/studywindow.h", true},
        {"tools/wordfern-cli.cpp", "app/shippeddata.h", true},
        {"transfer/backup.cpp", "updater/archiveunpack.h", true},
        {"study/reviewlog.cpp", "transfer/backup.h", false},
        {"app/ui/mainwindow.cpp", "transfer/ankipackage.h", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(includeAllowed(c.file, c.included), c.allowed) << c.file << " -> " << c.included;
    }
}

TEST(Layout, EveryIncludePointsDownTheLayers) {
    const std::filesystem::path root = WF_SOURCE_DIR;
    const std::regex ourInclude(R"re(^\s*#\s*include\s*"([a-z]+/[^"]+)")re");
    std::vector<std::string> offenders;
    for (const auto& [top, below] : layersBelow()) {
        if (!std::filesystem::exists(root / top)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c") continue;
            const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, ourInclude) &&
                    !includeAllowed(file, match[1].str())) {
                    offenders.push_back(file + ": " + line);
                }
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
