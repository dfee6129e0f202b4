// The engines and outputs the library uses on this system.
#include "platform/audio/gstreamer.h"
#include "platform/codec.h"
#include "speech/ecilibrary.h"
#include "speech/synthspeechservice.h"
#include "speech/ibmchstts.h"
#include "speech/kvsynthtextcore.h"
#include "speech/speechsettings.h"
#include "speech/spvoice.h"
#include "speech/viavoicetts.h"

namespace wf {

// Builds the two callbacks this system hands to the speech library: a voice factory chosen by
// kind, and a lister of audio output names.
SpeechCoreEnvironment systemSpeechEnvironment() {
    SpeechCoreEnvironment environment;
    // Each known kind gets its wrapper with a lambda that makes its engine, not a finished engine
    // object; any other kind yields nullptr, so callers must check the result.
    environment.createVoice = [](int kind) -> std::unique_ptr<IKVSpeechVoice> {
        switch (kind) {
            case kKindIbmChinese:
                return std::make_unique<CIbmChstts>(
                    [] { return std::make_unique<AbsentChineseTts>(); });
            case kKindViavoice:
                return std::make_unique<CViavoiceTts>(
                    [] { return std::make_unique<EciLibrary>(); });
            case kKindSpeechService:
                return std::make_unique<CSpVoice>(
                    [] { return std::make_unique<SynthSpeechService>(); }, userInterfaceLanguage);
            default:
                return nullptr;
        }
    };
    // Outputs are re-read on every call. Their order is kept, so name i belongs to output i. An
    // unnamed output gets the default-output name in the interface language, and the others are
    // converted from UTF-8.
    environment.audioOutputNames = [] {
        std::vector<std::u16string> names;
        const std::uint16_t language = userInterfaceLanguage();
        for (const AudioOutputInfo& output : refreshAudioOutputs()) {
            names.push_back(output.name.empty() ? SynthSpeechService::defaultOutputName(language)
                                                : utf8ToUtf16(output.name));
        }
        return names;
    };
    return environment;
}

}  // namespace wf
