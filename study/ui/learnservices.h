// What the study and voice windows share for the whole run of the program: the speech library
// with the two voice profiles, the spoken-recording helper, the online lookups and the network.
// The program makes the real ones; window tests put fakes in.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/clock.h"
#include "study/sentencelookups.h"
#include "study/speechapi.h"
#include "study/speechrecorder.h"
#include "study/voiceprofiles.h"

namespace wf {

struct LearnServices {
    std::unique_ptr<SpeechApi> speech;
    std::unique_ptr<VoiceProfiles> voices;  // over speech
    std::unique_ptr<SpeechRecorder> recorder;  // may be empty: words without recording are only said
    SentenceLookups lookups;
    std::function<bool()> isConnected;
    std::function<std::string(const std::string& url, std::stop_token stop)> download;
    std::unique_ptr<Clock> clock;

    // libkvtts.so, wordfern-cli as the recording helper, the program's lookups, the real
    // network and the system clock.
    static std::unique_ptr<LearnServices> program();
    // Speech through the given library, everything else absent or offline; tests fill in more.
    static std::unique_ptr<LearnServices> offline(std::unique_ptr<SpeechApi> speech,
                                                  std::unique_ptr<Clock> clock);
};

}  // namespace wf
