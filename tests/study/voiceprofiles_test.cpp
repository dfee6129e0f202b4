/*
 * Tests VoiceProfiles over the recording FakeSpeech by comparing the exact calls it receives. Most
 * tests call openSpeech, then load, and then drive speakText, setSpeed, setPitch or save, checking
 * the sequence of "voice:", "speed:", "volume:", "pitch:", "speak:" and "stop" calls. Settings are
 * written with writeSetting before a profile is loaded, or read back with readSetting after it is
 * saved. The free functions bestVoiceFor and readsTonedPinyin are also tested on their own,
 * against voice lists in the styles of several libraries and locales.
 */
#include "study/voiceprofiles.h"

#include <gtest/gtest.h>

#include "home/settings.h"
#include "tests/support/fakespeech.h"
#include "tests/support/testsupport.h"

namespace wf {
namespace {

using Calls = std::vector<std::string>;

class Voices : public test::TempHome {
  protected:
    // Listing the default three voices: American English, British English and Mandarin.
    test::FakeSpeech m_speech;
};

// VoiceProfile fields run voice, speed, pitch, volume, while the library receives voice, speed,
// volume, pitch; for example, Chinese {…, 100, 66, 100} gives "speed:100", "volume:100",
// "pitch:66".
TEST_F(Voices, DefaultsApplyTheBestInstalledVoiceOfEachLanguage) {
    VoiceProfiles voices(m_speech);
    voices.openSpeech();
    // Clearing here drops the "init" from openSpeech, so only the calls that load made are
    // compared.
    m_speech.clear();
    voices.load();
    EXPECT_EQ(voices.profile(Language::Chinese),
              (VoiceProfile{"IBM Female Voice SC", 100, 66, 100}));
    EXPECT_EQ(voices.profile(Language::English),
              (VoiceProfile{"cmu_us_rms - English (America), male", 50, 50, 100}));
    // Neither default is installed here: Mandarin and American English stand in, while the
    // profiles keep their names.
    EXPECT_EQ(m_speech.calls(), (Calls{"voice:Chinese (Mandarin)", "speed:100", "volume:100",
                                       "pitch:66", "voice:English (America)", "speed:50",
                                       "volume:100", "pitch:50"}));
    // Load applies Chinese first and English second, which leaves English as the current language.
    EXPECT_EQ(voices.currentLanguage(), Language::English);
    EXPECT_EQ(voices.effectiveVoice(Language::Chinese), "Chinese (Mandarin)");
}

TEST_F(Voices, TheEnglishDefaultIsFlitesMaleVoiceWhereverTheLibraryListsIt) {
    const std::vector<std::string> english = {
        "cmu_us_rms - English (America), male", "cmu_us_slt - English (America), female",
        "English (America)", "Chinese (Mandarin)"};
    const std::vector<std::string> chinese = {"English (America)", "cmu_us_slt - 英语（美国）女声",
                                              "cmu_us_rms - 英语（美国）男声"};
    for (const auto& listed : {english, chinese}) {
        test::FakeSpeech speech(listed);
        VoiceProfiles voices(speech);
        voices.openSpeech();
        voices.load();
        // The Chinese-locale list has three entries, with the rms voice at index 2, and the
        // English list has four, with it at index 0; each time, the last voice applied is the rms
        // voice.
        EXPECT_EQ(speech.calls("voice:").back(), "voice:" + listed[listed.size() == 3 ? 2 : 0]);
    }
    // A profile that names a voice not installed here (the old default) gets it too.
    writeSetting("英文引擎", "角色", "Microsoft Anna - English (United States)");
    test::FakeSpeech speech(english);
    VoiceProfiles voices(speech);
    voices.openSpeech();
    voices.load();
    EXPECT_EQ(voices.effectiveVoice(Language::English), english[0]);
}

TEST_F(Voices, AnInstalledVoiceIsUsedByItsOwnName) {
    writeSetting("英文引擎", "角色", "English (Great Britain)");
    writeSetting("英文引擎", "语速", "70");
    VoiceProfiles voices(m_speech);
    voices.openSpeech();
    voices.load();
    EXPECT_EQ(m_speech.calls("voice:").back(), "voice:English (Great Britain)");
    EXPECT_EQ(m_speech.calls("speed:").back(), "speed:70");
}

TEST_F(Voices, SpeakingTheSameLanguageTwiceAppliesItsProfileOnce) {
    VoiceProfiles voices(m_speech);
    voices.openSpeech();
    voices.load();
    m_speech.clear();
    voices.speakText(Language::Chinese, "苹果");
    voices.speakText(Language::Chinese, "梨");
    voices.speakText(Language::English, "apple");
    voices.speakText(Language::English, "pear");
    // A language's profile is applied only when the language changes, and always after a "stop"; a
    // second phrase in the same language goes straight to "speak:".
    EXPECT_EQ(m_speech.calls(),
              (Calls{"stop", "voice:Chinese (Mandarin)", "speed:100", "volume:100", "pitch:66",
                     "speak:苹果", "speak:梨", "stop", "voice:English (America)", "speed:50",
                     "volume:100", "pitch:50", "speak:apple", "speak:pear"}));
}

TEST_F(Voices, TheMandarinVoiceIsGivenChineseAsTonedPinyin) {
    struct Case {
        std::vector<std::string> installed;
        // Whether Chinese text should reach the library through the reading function installed
        // with setChineseReading.
        bool pinyin;
    } cases[] = {
        {{"English (America)", "Chinese (Mandarin)"}, true},
        {{"英语（美国）", "汉语（普通话）"}, true},
        // A voice that reads characters itself gets them as they are.
        {{"English (America)", "IBM Female Voice SC", "Chinese (Mandarin)"}, false},
    };
    for (const Case& c : cases) {
        test::FakeSpeech speech(c.installed);
        VoiceProfiles voices(speech);
        // The fake reading function only adds a prefix, which makes any converted text plain to
        // see in the recorded calls.
        voices.setChineseReading([](const std::string& text) { return "pinyin of " + text; });
        voices.openSpeech();
        voices.load();
        voices.speakText(Language::Chinese, "银行");
        voices.speakText(Language::English, "bank");
        // Changing the Chinese speed speaks the Chinese sample sentence, and that sentence goes
        // through the same conversion.
        voices.setSpeed(Language::Chinese, 90);
        const std::string chinese = c.pinyin ? "pinyin of " : "";
        EXPECT_EQ(speech.calls("speak:"),
                  (Calls{"speak:" + chinese + "银行", "speak:bank",
                         "speak:" + chinese + "不积跬步无以至千里"}))
            << c.installed.back();
    }
    EXPECT_TRUE(readsTonedPinyin("Chinese (Mandarin)"));
    EXPECT_FALSE(readsTonedPinyin("Chinese (Cantonese)"));
}

TEST_F(Voices, SavingAChangedEnglishPitchIsReadBackAtTheNextStart) {
    {
        VoiceProfiles voices(m_speech);
        voices.openSpeech();
        voices.load();
        m_speech.clear();
        // The English profile is applied whole, with its voice, speed and volume as well as the
        // new pitch, before the English sample sentence is spoken.
        voices.setPitch(Language::English, 80);
        // Applied at once and heard with the sample sentence.
        EXPECT_EQ(m_speech.calls(), (Calls{"voice:English (America)", "speed:50", "volume:100",
                                           "pitch:80", "speak:Rome was not built in one day."}));
        EXPECT_TRUE(voices.save());
    }
    EXPECT_EQ(readSetting("英文引擎", "音高", ""), "80");
    // The Chinese voice is saved under its stored name, not the Mandarin voice that stood in for
    // it.
    EXPECT_EQ(readSetting("中文引擎", "角色", ""), "IBM Female Voice SC") << "stored unchanged";
    VoiceProfiles next(m_speech);
    // No openSpeech is needed to read the settings back; load alone fills the profiles.
    next.load();
    EXPECT_EQ(next.profile(Language::English).pitch, 80);
    EXPECT_EQ(next.profile(Language::Chinese), defaultVoiceProfile(Language::Chinese));
}

TEST_F(Voices, AWindowEditAppliesTheEditedProfileSoTheNextSpeechSwitchesBack) {
    VoiceProfiles voices(m_speech);
    voices.openSpeech();
    voices.load();  // English in effect
    // The edit applies the Chinese profile, so Chinese becomes the voice in effect even though
    // English was current before.
    voices.setSpeed(Language::Chinese, 30);
    m_speech.clear();
    voices.speakText(Language::English, "apple");
    EXPECT_EQ(m_speech.calls().front(), "stop") << "the Chinese voice was in effect";
    EXPECT_EQ(m_speech.calls("voice:"), (Calls{"voice:English (America)"}));
}

TEST_F(Voices, ALibraryWithoutVoicesGetsTheStoredNames) {
    test::FakeSpeech silent(std::vector<std::string>{});
    VoiceProfiles voices(silent);
    voices.openSpeech();
    voices.load();
    // With no voice list to match against, each stored name is passed to the library as it stands.
    EXPECT_EQ(silent.calls("voice:"),
              (Calls{"voice:IBM Female Voice SC", "voice:cmu_us_rms - English (America), male"}));
}

// openSpeech and closeSpeech are counted: only the close that balances the last open calls uninit,
// and an extra close does nothing.
TEST_F(Voices, TheLibraryEndsWithTheLastWindowThatSpeaks) {
    VoiceProfiles voices(m_speech);
    voices.openSpeech();  // study window
    voices.openSpeech();  // voice window
    voices.closeSpeech();
    EXPECT_TRUE(m_speech.calls("uninit").empty());
    voices.closeSpeech();
    EXPECT_EQ(m_speech.calls("uninit").size(), 1u);
    voices.closeSpeech();
    EXPECT_EQ(m_speech.calls("uninit").size(), 1u);
}

// The preferences run American English for English and Mandarin for Chinese, under English or
// Chinese-locale names; failing those, any English or Chinese voice is used, and nullopt comes
// back when there is no voice for the language.
TEST(BestVoice, MandarinForChineseAndAmericanForEnglish) {
    const std::vector<std::string> espeak = {"English (America)", "English (Great Britain)",
                                             "Chinese (Mandarin)"};
    const std::vector<std::string> chineseLocale = {"英语（英国）", "英语（美国）", "汉语（普通话）"};
    const std::vector<std::string> britishOnly = {"English (Great Britain)", "Chinese (Cantonese)"};
    EXPECT_EQ(bestVoiceFor(Language::English, espeak), "English (America)");
    EXPECT_EQ(bestVoiceFor(Language::Chinese, espeak), "Chinese (Mandarin)");
    EXPECT_EQ(bestVoiceFor(Language::English, chineseLocale), "英语（美国）");
    EXPECT_EQ(bestVoiceFor(Language::Chinese, chineseLocale), "汉语（普通话）");
    EXPECT_EQ(bestVoiceFor(Language::English, britishOnly), "English (Great Britain)");
    EXPECT_EQ(bestVoiceFor(Language::Chinese, britishOnly), "Chinese (Cantonese)");
    EXPECT_EQ(bestVoiceFor(Language::Chinese, {"English (America)"}), std::nullopt);
    const std::vector<std::string> flite = {"English (America)", "cmu_us_awb - English (Scotland), male",
                                            "cmu_us_slt - English (America), female"};
    // Flite's slt voice is preferred even over the plain "English (America)" entry in the same
    // list.
    EXPECT_EQ(bestVoiceFor(Language::English, flite), flite[2]) << "slt when rms is missing";
    EXPECT_EQ(bestVoiceFor(Language::Chinese, flite), std::nullopt);
}

}  // namespace
}  // namespace wf
