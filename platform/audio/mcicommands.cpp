/*
 * Formats media-control command strings for the one shared MciInterpreter and turns its replies
 * into numbers and flags. Each helper sends its own commands; nothing is kept between calls apart
 * from what the interpreter holds for each alias.
 */
#include "platform/audio/mcicommands.h"

#include <charconv>
#include <string>

#include "platform/audio/mciinterpreter.h"

namespace wf {
namespace {

// A failed command gives 0, and so does an answer that is not a number, because from_chars leaves
// value untouched when it fails. An answer of "1234" gives 1234, and "12.5" stops at the dot and
// gives 12.
int statusNumber(std::string_view alias, std::string_view item) {
    MciReply result =
        mciInterpreter().send("status " + std::string(alias) + " " + std::string(item));
    if (!result.ok()) return 0;
    int value = 0;
    const std::string& answer = result.answer;
    std::from_chars(answer.data(), answer.data() + answer.size(), value);
    return value;
}

}  // namespace

MciInterpreter& mciInterpreter() {
    // Never destroyed: threads may still send commands while the program exits.
    static MciInterpreter* interpreter = new MciInterpreter;
    return *interpreter;
}

bool mciPlay(std::string_view path, std::string_view alias) {
    MciInterpreter& mci = mciInterpreter();
    const std::string name(alias);
    // The close lets the same alias be reused for a new file. The replies to close and open are
    // ignored; only the play result is reported.
    mci.send("close " + name);
    mci.send("open \"" + std::string(path) + "\" alias " + name);
    return mci.send("play " + name).ok();
}

void mciClose(std::string_view alias) {
    mciInterpreter().send("close " + std::string(alias));
}

int mciPosition(std::string_view alias) {
    return statusNumber(alias, "position");
}

int mciLength(std::string_view alias) {
    return statusNumber(alias, "length");
}

bool mciPlaying(std::string_view alias) {
    const MciReply result = mciInterpreter().send("status " + std::string(alias) + " mode");
    return result.ok() && result.answer == "playing";
}

}  // namespace wf
