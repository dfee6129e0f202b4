/*
 * Holds the English and Chinese voice profiles, loads and saves them under one settings section
 * per language, and pushes them into the speech API. Every public method takes m_mutex, and the
 * Locked helpers expect it to be held already, so one thread's apply-then-speak cannot interleave
 * with another thread's. m_applied records which profile the library currently holds. speakText
 * and selectLanguage re-apply only when it differs, and openSpeech and closeSpeech clear it. The
 * library is given the stored voice when that voice is installed, otherwise a name-based best
 * match. Chinese text is turned into toned pinyin only for the voices readsTonedPinyin accepts.
 */
#include "study/voiceprofiles.h"

#include <algorithm>
#include <initializer_list>

#include "home/settings.h"
#include "online/dictionaryfile.h"
#include "online/pinyinreading.h"

namespace wf {
namespace {

// Key names shared by load and save inside each language's section.
constexpr const char* kVoiceKey = "角色";
constexpr const char* kSpeedKey = "语速";
constexpr const char* kPitchKey = "音高";
constexpr const char* kVolumeKey = "音量";

// Lowercases only ASCII letters, byte by byte, so the bytes of Chinese text pass through
// unchanged, and each part must already be lowercase to match. For example, "Chinese (Mandarin)"
// becomes "chinese (mandarin)", which contains "mandarin".
bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view part) { return lower.find(part) != std::string::npos; });
}

}  // namespace

VoiceProfile defaultVoiceProfile(Language language) {
    // Fields follow the struct order voice, speed, pitch, volume: the Chinese default is speed
    // 100, pitch 66, volume 100.
    if (language == Language::Chinese) return {"IBM Female Voice SC", 100, 66, 100};
    return {std::string(kDefaultEnglishVoice), 50, 50, 100};
}

std::string_view voiceSection(Language language) {
    return language == Language::Chinese ? "中文引擎" : "英文引擎";
}

std::string_view sampleSentence(Language language) {
    return language == Language::Chinese ? "不积跬步无以至千里" : "Rome was not built in one day.";
}

// Each tier scans the whole list before the next, looser tier is tried. A list entry that comes
// earlier wins only within the same tier.
std::optional<std::string> bestVoiceFor(Language language, const std::vector<std::string>& voices) {
    // Names as the library gives them, in English or (in a Chinese locale) in Chinese.
    const auto first = [&](std::initializer_list<std::string_view> parts) -> std::optional<std::string> {
        for (const std::string& voice : voices) {
            if (containsAny(voice, parts)) return voice;
        }
        return std::nullopt;
    };
    if (language == Language::Chinese) {
        // Mandarin is preferred over any other Chinese voice: "Chinese (Cantonese)" listed before
        // "Chinese (Mandarin)" still loses, because it matches only the second tier.
        if (auto voice = first({"mandarin", "普通话"})) return voice;
        return first({"chinese", "汉语", "中文", "国语"});
    }
    // flite's voices are understood best; their names are the same in every language.
    if (auto voice = first({"cmu_us_rms"})) return voice;
    if (auto voice = first({"cmu_us_slt"})) return voice;
    if (auto voice = first({"america", "united states", "美国", "美式"})) return voice;
    return first({"english", "英语", "英文"});
}

VoiceProfiles::VoiceProfiles(SpeechApi& speech) : m_speech(speech) {
    // Indexed by enum value, English 0 and Chinese 1, the same way slot() indexes.
    m_profiles[0] = defaultVoiceProfile(Language::English);
    m_profiles[1] = defaultVoiceProfile(Language::Chinese);
}

void VoiceProfiles::openSpeech() {
    std::lock_guard lock(m_mutex);
    // init runs on every opening, not only the first, so each opening re-reads the voice list and
    // clears m_applied.
    m_speech.init();
    m_voices = m_speech.voices();
    m_applied.reset();
    ++m_users;
}

void VoiceProfiles::closeSpeech() {
    std::lock_guard lock(m_mutex);
    // An unmatched close is ignored, so the user count never goes below zero.
    if (m_users == 0) return;
    if (--m_users == 0) {
        m_speech.uninit();
        m_applied.reset();
    }
}

void VoiceProfiles::load() {
    std::lock_guard lock(m_mutex);
    // A missing key falls back to the language default, turned into text so that settingToInt
    // reads it back the same way as a stored value.
    for (Language language : {Language::Chinese, Language::English}) {
        const VoiceProfile defaults = defaultVoiceProfile(language);
        const std::string_view section = voiceSection(language);
        VoiceProfile& profile = slot(language);
        profile.voice = readSetting(section, kVoiceKey, defaults.voice);
        profile.speed = settingToInt(readSetting(section, kSpeedKey, std::to_string(defaults.speed)));
        profile.pitch = settingToInt(readSetting(section, kPitchKey, std::to_string(defaults.pitch)));
        profile.volume =
            settingToInt(readSetting(section, kVolumeKey, std::to_string(defaults.volume)));
    }
    // English is applied last, so afterwards the library holds the English profile and m_applied
    // is English.
    applyLocked(Language::Chinese);
    applyLocked(Language::English);
}

bool VoiceProfiles::save() {
    std::lock_guard lock(m_mutex);
    bool ok = true;
    for (Language language : {Language::Chinese, Language::English}) {
        const VoiceProfile& profile = slot(language);
        const std::string_view section = voiceSection(language);
        // Putting the call before "&& ok" keeps every write running after one fails; ok ends false
        // if any write failed.
        ok = writeSetting(section, kVoiceKey, profile.voice) && ok;
        ok = writeSetting(section, kSpeedKey, std::to_string(profile.speed)) && ok;
        ok = writeSetting(section, kPitchKey, std::to_string(profile.pitch)) && ok;
        ok = writeSetting(section, kVolumeKey, std::to_string(profile.volume)) && ok;
    }
    return ok;
}

void VoiceProfiles::selectLanguage(Language language) {
    std::lock_guard lock(m_mutex);
    // An empty m_applied never equals a language, so the first call after a start always applies.
    if (m_applied == language) return;
    m_speech.stop();
    applyLocked(language);
}

bool VoiceProfiles::speakText(Language language, const std::string& text) {
    std::lock_guard lock(m_mutex);
    // The same check as selectLanguage, repeated here so that applying and speaking happen under a
    // single lock.
    if (m_applied != language) {
        m_speech.stop();
        applyLocked(language);
    }
    return m_speech.speak(spokenFormLocked(language, text));
}

// Compares whole names, so a voice whose name merely contains "Mandarin" does not qualify.
bool readsTonedPinyin(std::string_view voice) {
    return voice == "Chinese (Mandarin)" || voice == "汉语（普通话）";
}

void VoiceProfiles::setChineseReading(std::function<std::string(const std::string&)> reading) {
    std::lock_guard lock(m_mutex);
    m_chineseReading = std::move(reading);
}

std::string VoiceProfiles::spokenFormLocked(Language language, const std::string& text) const {
    // The check uses the effective voice, not the stored one, so a substituted Mandarin voice also
    // gets pinyin.
    if (language != Language::Chinese || !readsTonedPinyin(effectiveVoiceLocked(language))) {
        return text;
    }
    // A reading set through setChineseReading replaces the default dictionary-based one.
    if (m_chineseReading) return m_chineseReading(text);
    return pinyinReading(text, DictionaryFile::shared().get());
}

VoiceProfile VoiceProfiles::profile(Language language) const {
    std::lock_guard lock(m_mutex);
    return m_profiles[static_cast<int>(language)];
}

std::optional<Language> VoiceProfiles::currentLanguage() const {
    std::lock_guard lock(m_mutex);
    return m_applied;
}

std::vector<std::string> VoiceProfiles::voices() const {
    std::lock_guard lock(m_mutex);
    return m_voices;
}

std::string VoiceProfiles::effectiveVoice(Language language) const {
    std::lock_guard lock(m_mutex);
    return effectiveVoiceLocked(language);
}

std::string VoiceProfiles::effectiveVoiceLocked(Language language) const {
    const std::string& stored = m_profiles[static_cast<int>(language)].voice;
    // The stored name must equal an installed voice exactly. Otherwise bestVoiceFor decides, and
    // if it finds nothing the stored name is passed on unchanged.
    if (std::find(m_voices.begin(), m_voices.end(), stored) != m_voices.end()) return stored;
    return bestVoiceFor(language, m_voices).value_or(stored);
}

void VoiceProfiles::applyLocked(Language language) {
    const VoiceProfile& profile = slot(language);
    // Voice first, then speed, volume and pitch; the language is recorded only after all four are
    // set.
    m_speech.setVoice(effectiveVoiceLocked(language));
    m_speech.setSpeed(profile.speed);
    m_speech.setVolume(profile.volume);
    m_speech.setPitch(profile.pitch);
    m_applied = language;
}

void VoiceProfiles::changedLocked(Language language) {
    applyLocked(language);
    m_speech.speak(spokenFormLocked(language, std::string(sampleSentence(language))));
}

// Each setter changes the profile only in memory until save() writes it.
void VoiceProfiles::setVoice(Language language, std::string voice) {
    std::lock_guard lock(m_mutex);
    slot(language).voice = std::move(voice);
    changedLocked(language);
}

void VoiceProfiles::setSpeed(Language language, int speed) {
    std::lock_guard lock(m_mutex);
    slot(language).speed = speed;
    changedLocked(language);
}

void VoiceProfiles::setPitch(Language language, int pitch) {
    std::lock_guard lock(m_mutex);
    slot(language).pitch = pitch;
    changedLocked(language);
}

void VoiceProfiles::setVolume(Language language, int volume) {
    std::lock_guard lock(m_mutex);
    slot(language).volume = volume;
    changedLocked(language);
}

}  // namespace wf
