/*
 * Builds the LearnServices bundle two ways. offline puts the given speech library under a
 * VoiceProfiles, reports no connection and downloads nothing. program starts from offline and then
 * adds the recording helper, the lookups, the connection check and the download.
 */
#include "study/ui/learnservices.h"

#include "online/download.h"
#include "online/webpageaccess.h"
#include "study/kvttslibrary.h"

namespace wf {

std::unique_ptr<LearnServices> LearnServices::offline(std::unique_ptr<SpeechApi> speech,
                                                      std::unique_ptr<Clock> clock) {
    auto services = std::make_unique<LearnServices>();
    services->speech = std::move(speech);
    // voices is built from *speech after the move, so it sits on the object the bundle owns.
    services->voices = std::make_unique<VoiceProfiles>(*services->speech);
    services->isConnected = [] { return false; };
    services->download = [](const std::string&, std::stop_token) { return std::string(); };
    services->clock = std::move(clock);
    return services;
}

std::unique_ptr<LearnServices> LearnServices::program() {
    auto services =
        offline(std::make_unique<KvttsLibrary>(), std::make_unique<SystemClock>());
    // With no default helper, recorder stays empty.
    if (auto helper = HelperSpeechRecorder::defaultHelper()) {
        // The lambda keeps a raw pointer, valid only as long as the bundle keeps voices.
        VoiceProfiles* voices = services->voices.get();
        services->recorder = std::make_unique<HelperSpeechRecorder>(
            *helper, [voices] {
                // The voice the program speaks with, so that recordings name the one it uses.
                VoiceProfile profile = voices->profile(Language::English);
                profile.voice = voices->effectiveVoice(Language::English);
                return profile;
            });
    }
    services->lookups = programSentenceLookups();
    services->isConnected = [] { return IsConnected(); };
    services->download = &downloadBytes;
    return services;
}

}  // namespace wf
