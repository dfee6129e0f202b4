/*
 * Loads the chart module from a list of candidate locations and keeps the first result for the
 * life of the process. The loader stops at the first location whose entry point binds and returns
 * a non-null table. Otherwise it keeps the last attempt's error, or a not-found message when no
 * location was tried.
 */
#include "study/ui/statisticscharts.h"

#include "home/programfolder.h"
#include "platform/dynamiclibrary.h"

namespace wf {

namespace {
constexpr char kModuleName[] = "libwordfern-charts.so";
}

LoadedCharts loadStatisticsCharts(const std::vector<std::filesystem::path>& locations) {
    LoadedCharts loaded;
    for (const std::filesystem::path& location : locations) {
        std::error_code ec;
        // A path with a folder part is tried only if it names a regular file; the error_code
        // overload keeps a failed check from throwing. A bare name goes straight to the loader.
        if (location.has_parent_path() && !std::filesystem::is_regular_file(location, ec)) {
            continue;
        }
        DynamicLibrary module(location.c_str());
        const StatisticsCharts* (*entry)() = nullptr;
        // An entry point that returns nullptr counts as a failure, so the loop records the
        // module's error and moves on.
        if (module.bind(kStatisticsChartsEntry, entry) && (loaded.charts = entry())) {
            // Clears an error left by an earlier location that failed.
            loaded.error.clear();
            return loaded;
        }
        loaded.error = module.error();
    }
    if (loaded.error.empty()) loaded.error = std::string(kModuleName) + " was not found";
    return loaded;
}

const LoadedCharts& statisticsCharts() {
    // The function-local static is initialised once, with thread-safe initialisation, and every
    // later call returns the same result, including a failure.
    static const LoadedCharts once = [] {
        std::vector<std::filesystem::path> locations{executableFolder() / kModuleName};
#ifdef WF_BUILD_CHARTS_PATH
        locations.emplace_back(WF_BUILD_CHARTS_PATH);
#endif
        locations.emplace_back(kModuleName);
        return loadStatisticsCharts(locations);
    }();
    return once;
}

}  // namespace wf
