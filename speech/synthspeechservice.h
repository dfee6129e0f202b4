// The system speech service on Linux: flite's English voices, and espeak-ng's for English and
// Mandarin, played through the project's audio output. The end of a text is reported once its
// audio has been heard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "speech/speechservice.h"

namespace wf {

class SynthSpeechService : public SpeechService {
  public:
    SynthSpeechService();
    ~SynthSpeechService() override;

    bool createVoice() override;
    void releaseVoice() override;
    void setEventHandler(std::function<void(int event)> handler) override;
    std::optional<std::vector<SpeechToken>> voiceTokens() override;
    std::optional<std::vector<SpeechToken>> outputTokens() override;
    int setVoice(std::size_t voiceToken) override;
    int setOutput(std::optional<std::size_t> outputToken) override;
    std::optional<SpeechToken> currentOutput() override;
    int speak(std::u16string_view text, unsigned flags) override;
    int pause() override;
    int resume() override;
    int runningState(int* state) override;
    int setVolume(int volume) override;
    int getVolume(int* volume) override;
    int setRate(int rate) override;
    int getRate(int* rate) override;

    struct Utterance {
        std::string text;  // UTF-8, plain
        int pitch = 0;     // -10..10
    };
    // Markup as the service reads it: pitch elements set the pitch, other elements are skipped,
    // their text is spoken; text that is not markup is spoken as it stands.
    static Utterance readMarkup(std::u16string_view markup, int pitch);
    // Speaking rate -10..10 as espeak-ng words per minute (each step about 11.6 % faster), the
    // voice speaking naturalPace words per minute at naturalRate.
    static int wordsPerMinute(int rate, int naturalRate = 0, int naturalPace = 175);
    // The system's default output where the system gives it no name, in the interface language.
    static std::u16string defaultOutputName(std::uint16_t language);

  private:
    enum class Engine { Flite, Espeak };
    struct Voice {
        Engine engine;
        std::string identifier;
        std::u16string english;
        std::u16string chinese;
        // The rate at which the voice speaks at its natural pace: the Chinese profile's default
        // speed is the top of the scale, the English one's the middle.
        int naturalRate = 0;
        int naturalPace = 175;  // espeak-ng words per minute
    };
    static const std::vector<Voice>& installedVoices();

    // What a report on its way out touches. The output's handler holds it while it delivers an
    // event, so that a handler which deletes this service frees it only once it has returned.
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace wf
