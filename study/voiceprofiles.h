// The two voice profiles (English words, Chinese meanings): stored in sc.ini, applied to the
// speech library before each utterance, edited by the voice window. One object for the whole
// run of the program; the window thread and the pronunciation worker speak through it.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/speechapi.h"

namespace wf {

enum class Language { English = 0, Chinese = 1 };

struct VoiceProfile {
    std::string voice;
    int speed = 50;
    int pitch = 50;
    int volume = 100;
    bool operator==(const VoiceProfile&) const = default;
};

// The English profile's voice where sc.ini names none: flite's male American voice as the speech
// library lists it in an English locale (in others the best English voice stands in for it).
inline constexpr std::string_view kDefaultEnglishVoice = "cmu_us_rms - English (America), male";
VoiceProfile defaultVoiceProfile(Language language);
// "中文引擎" or "英文引擎".
std::string_view voiceSection(Language language);
// What the voice window says after each change.
std::string_view sampleSentence(Language language);
// The installed voice that speaks the language best: Mandarin for Chinese; for English flite's
// rms, then its slt, then American English; else any voice of the language; nothing when none is
// installed.
std::optional<std::string> bestVoiceFor(Language language, const std::vector<std::string>& voices);

// True for the voice that reads Chinese best from toned pinyin (espeak-ng's Mandarin): what it is
// given in Chinese is turned into pinyin with the readings of the offline dictionary first.
bool readsTonedPinyin(std::string_view voice);

class VoiceProfiles {
  public:
    explicit VoiceProfiles(SpeechApi& speech);

    // A window that speaks opens and closes the library through these: the first opening
    // starts it, every opening starts it anew (its own defaults), the last closing ends it.
    void openSpeech();
    void closeSpeech();

    // Reads both profiles from sc.ini (defaults for what is missing) and applies the Chinese
    // one, then the English one.
    void load();
    // Writes the four keys of both profiles; false when sc.ini refused a write.
    bool save();

    // Applies the language's profile unless it is the one in effect.
    void selectLanguage(Language language);
    // selectLanguage, then speaks.
    bool speakText(Language language, const std::string& text);

    VoiceProfile profile(Language language) const;
    // The language whose profile the library speaks with now.
    std::optional<Language> currentLanguage() const;
    // The voices the library listed when it was last started.
    std::vector<std::string> voices() const;
    // The voice the library is given for the profile: its own when installed, else the best
    // installed voice of the language, else its own (the library decides).
    std::string effectiveVoice(Language language) const;

    // How Chinese text becomes toned pinyin for such a voice; by default with data/dictionary.dat.
    void setChineseReading(std::function<std::string(const std::string&)> reading);

    // Voice window edits: the profile changes, is applied at once and says the sample sentence.
    void setVoice(Language language, std::string voice);
    void setSpeed(Language language, int speed);
    void setPitch(Language language, int pitch);
    void setVolume(Language language, int volume);

  private:
    VoiceProfile& slot(Language language) {
        return m_profiles[static_cast<int>(language)];
    }
    std::string effectiveVoiceLocked(Language language) const;
    void applyLocked(Language language);
    void changedLocked(Language language);
    std::string spokenFormLocked(Language language, const std::string& text) const;

    SpeechApi& m_speech;
    mutable std::mutex m_mutex;
    VoiceProfile m_profiles[2];
    std::vector<std::string> m_voices;
    // Which profile the library holds; nothing after a start, when it holds its own defaults.
    std::optional<Language> m_applied;
    int m_users = 0;
    std::function<std::string(const std::string&)> m_chineseReading;
};

}  // namespace wf
