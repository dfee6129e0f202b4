/*
 * Checks desktopSettingText on a GSettings schema compiled into a temporary folder and kept in the
 * memory backend: a string key gives its default, and a non-string key, an unknown key or an
 * uninstalled schema gives nullopt.
 */
#include "platform/desktopsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace wf {
namespace {

// A schema of our own beside the system's, read from a memory backend: the test neither needs
// a desktop nor touches the user's settings.
TEST(DesktopSettings, ReadsAStringAndAnswersNothingForWhatIsNotThere) {
    // The process id in the folder name keeps test processes running at once apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wordfern-gsettings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "org.wordfern.test.gschema.xml")
        << "<schemalist><schema id='org.wordfern.test' path='/org/wordfern/test/'>"
           "<key name='color-scheme' type='s'><default>'prefer-dark'</default></key>"
           "<key name='count' type='i'><default>3</default></key>"
           "</schema></schemalist>";
    // The tool writes the compiled schema into the same folder; if it is missing or fails, nothing
    // below could be found, so the test stops.
    ASSERT_EQ(std::system(("glib-compile-schemas " + dir.string()).c_str()), 0);
    setenv("GSETTINGS_SCHEMA_DIR", dir.c_str(), 1);
    // Both variables are set before the first lookup, replacing any values already there, so the
    // schema is read from this folder and nothing is written to the user's settings.
    setenv("GSETTINGS_BACKEND", "memory", 1);

    EXPECT_EQ(desktopSettingText("org.wordfern.test", "color-scheme"), "prefer-dark");
    EXPECT_EQ(desktopSettingText("org.wordfern.test", "count"), std::nullopt) << "not a string";
    EXPECT_EQ(desktopSettingText("org.wordfern.test", "no-such-key"), std::nullopt);
    EXPECT_EQ(desktopSettingText("org.wordfern.not-installed", "color-scheme"), std::nullopt)
        << "an uninstalled schema must not abort the program";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wf
