// The three engine adapters over fake engines: the value conversions, enumeration capacities,
// selection rules, device bounds, the pitch markup and the end-of-text reports.
#include <gtest/gtest.h>

#include <optional>

#include "platform/codec.h"
#include "speech/chinesettsapi.h"
#include "speech/eciapi.h"
#include "speech/espeakengine.h"
#include "speech/fliteengine.h"
#include "speech/synthspeechservice.h"
#include "speech/ibmchstts.h"
#include "speech/kvsynthtextcore.h"
#include "speech/speechservice.h"
#include "speech/spvoice.h"
#include "speech/viavoicetts.h"

namespace wf::test {
namespace {

// Counts end-of-text reports, which is the only thing these tests check about a notify target.
struct CountingNotify : IKVNotify {
    int calls = 0;
    void Notify(std::intptr_t, IKVSynthText*) override { ++calls; }
};

// ---- the system speech service -------------------------------------------------------------

struct ServiceRecord {
    // Shared with FakeService, which stores every setting the adapter sends here and answers
    // queries from these fields. Tests fill voices, outputs and state before calling the adapter.
    std::vector<SpeechToken> voices;
    std::vector<SpeechToken> outputs;
    int rate = 0;
    int volume = 100;
    int state = SpeechService::kRunDone;
    // The outer optional stays empty until setOutput is called, so a call with no token can be
    // told apart from no call at all.
    std::optional<std::optional<std::size_t>> output;  // last setOutput
    std::optional<std::size_t> voice;
    std::vector<std::pair<std::u16string, unsigned>> spoken;
    // The handler the adapter installs; tests call it directly to raise service events.
    std::function<void(int)> handler;
    bool paused = false;
};

class FakeService : public SpeechService {
  public:
    // Holds a reference to a record owned by the test, which must outlive the fake.
    explicit FakeService(ServiceRecord& record) : m_record(record) {}
    bool createVoice() override { return true; }
    void releaseVoice() override {}
    void setEventHandler(std::function<void(int)> handler) override {
        m_record.handler = std::move(handler);
    }
    std::optional<std::vector<SpeechToken>> voiceTokens() override { return m_record.voices; }
    std::optional<std::vector<SpeechToken>> outputTokens() override { return m_record.outputs; }
    int setVoice(std::size_t token) override {
        m_record.voice = token;
        return 0;
    }
    int setOutput(std::optional<std::size_t> token) override {
        m_record.output = token;
        return 0;
    }
    std::optional<SpeechToken> currentOutput() override { return std::nullopt; }
    int speak(std::u16string_view text, unsigned flags) override {
        m_record.spoken.emplace_back(std::u16string(text), flags);
        return 0;
    }
    int pause() override {
        m_record.paused = true;
        return 0;
    }
    int resume() override { return 0; }
    // Reports whatever state the test put in the record; that state decides whether an
    // end-of-stream event is passed on.
    int runningState(int* state) override {
        *state = m_record.state;
        return 0;
    }
    int setVolume(int volume) override {
        m_record.volume = volume;
        return 0;
    }
    int getVolume(int* volume) override {
        *volume = m_record.volume;
        return 0;
    }
    int setRate(int rate) override {
        m_record.rate = rate;
        return 0;
    }
    int getRate(int* rate) override {
        *rate = m_record.rate;
        return 0;
    }

  private:
    ServiceRecord& m_record;
};

class SpVoiceTest : public ::testing::Test {
  protected:
    // Two voices and three outputs, the first output being the default. The first voice also has a
    // second name entry under 804, which is listed once the language becomes 0x804.
    void SetUp() override {
        record.voices = {{{{u"", u"English (America)"}, {u"804", u"英语（美国）"}}},
                         {{{u"", u"Chinese"}}}};
        record.outputs = {{{{u"", u"Default"}}}, {{{u"", u"Speakers"}}}, {{{u"", u"Headset"}}}};
        ASSERT_EQ(voice.Init(nullptr), kVoiceOk);
    }
    // The interface language returned by the adapter's second callback; tests change it to switch
    // name lists.
    std::uint16_t language = 0x409;
    ServiceRecord record;
    // Every service the adapter creates writes into the one record owned by the fixture.
    CSpVoice voice{[this] { return std::make_unique<FakeService>(record); },
                   [this] { return language; }};
};

TEST_F(SpVoiceTest, SpeedMapsToRateAroundFifty) {
    // Speed 0..100 maps to rate -10..10 around 50: 75 gives 5 and 100 gives 10. Both 47 and 52
    // land on 0, so small offsets near the middle change nothing.
    const std::pair<int, int> cases[] = {{52, 0}, {47, 0}, {100, 10}, {0, -10}, {50, 0}, {75, 5}};
    for (auto [speed, rate] : cases) {
        EXPECT_EQ(voice.SetSpeed(speed), kVoiceOk);
        EXPECT_EQ(record.rate, rate) << speed;
    }
    // Setting 0 and reading it back checks that GetSpeed reports the speed, not the rate -10.
    voice.SetSpeed(0);
    int speed = -1;
    EXPECT_EQ(voice.GetSpeed(&speed), kVoiceOk);
    EXPECT_EQ(speed, 0);
}

TEST_F(SpVoiceTest, PitchIsKeptAndSentAsMarkup) {
    struct Case {
        int set, stored, reported;
    };
    // Each case is the percentage set, the stored step and the percentage reported. A set p stores
    // (p - 50) / 5 cut toward zero, so 1 gives -9 and 99 gives 9, and 250 is held at 10. The
    // report is the step times five plus 50, so -9 reads back as 5.
    for (Case c : {Case{1, -9, 5}, Case{0, -10, 0}, Case{99, 9, 95}, Case{100, 10, 100},
                   Case{250, 10, 100}}) {
        EXPECT_EQ(voice.SetPitch(c.set), kVoiceOk);
        EXPECT_EQ(voice.pitch(), c.stored) << c.set;
        int reported = -1;
        voice.GetPitch(&reported);
        EXPECT_EQ(reported, c.reported) << c.set;
    }
    voice.SetPitch(1);
    voice.Speak(u"hello");
    ASSERT_EQ(record.spoken.size(), 1u);
    // The stored pitch goes in front of every text as an empty pitch element, and the text is sent
    // asynchronously as XML.
    EXPECT_EQ(record.spoken[0].first, u"<pitch middle=\"-9\" />hello");
    EXPECT_EQ(record.spoken[0].second, SpeechService::kSpeakAsync | SpeechService::kSpeakXml);
}

TEST_F(SpVoiceTest, TextThatIsNotMarkupIsSpokenAsWritten) {
    struct Case {
        std::u16string text, sent;
        std::string heard;
    };
    // Each case gives the text, what reaches the service after the pitch prefix, and what the
    // markup reader hears. A stray < or & is escaped, and so is &nbsp;, which is not an XML
    // entity.
    const Case cases[] = {
        {u"a < b", u"a &lt; b", "a < b"},
        {u"Tom & Jerry", u"Tom &amp; Jerry", "Tom & Jerry"},
        {u"x &nbsp; y", u"x &amp;nbsp; y", "x &nbsp; y"},
        {u"<b>bold", u"&lt;b&gt;bold", "<b>bold"},
        // Well-formed markup stays markup and acts on the engine.
        {u"fish &amp; chips", u"fish &amp; chips", "fish & chips"},
        {u"<pitch middle=\"5\">up</pitch>", u"<pitch middle=\"5\">up</pitch>", "up"},
    };
    for (const Case& c : cases) {
        record.spoken.clear();
        voice.Speak(c.text.c_str());
        ASSERT_EQ(record.spoken.size(), 1u);
        EXPECT_EQ(record.spoken[0].first, u"<pitch middle=\"0\" />" + c.sent)
            << utf16ToUtf8(c.text);
        // readMarkup turns the sent text back into what the engine would speak, showing that the
        // escaping round-trips.
        EXPECT_EQ(SynthSpeechService::readMarkup(record.spoken[0].first, 0).text, c.heard);
    }
    // The reader also takes the pitch element's value.
    EXPECT_EQ(SynthSpeechService::readMarkup(u"<pitch middle=\"5\">up</pitch>", 0).pitch, 5);
}

TEST_F(SpVoiceTest, SetDeviceCountsFromTheTokenAfterTheDefault) {
    // Three output tokens: the default and two devices.
    struct Case {
        int device;
        int result;
        std::optional<std::size_t> token;
    };
    // Device 0 is output token 1 and device 1 is token 2, the first ones after the default.
    // Devices 2 and 3 still succeed, but with no token.
    for (Case c : {Case{0, kVoiceOk, 1}, Case{1, kVoiceOk, 2}, Case{2, kVoiceOk, std::nullopt},
                   Case{3, kVoiceOk, std::nullopt}}) {
        record.output.reset();
        EXPECT_EQ(voice.SetDevice(c.device), c.result) << c.device;
        ASSERT_TRUE(record.output.has_value()) << c.device;
        EXPECT_EQ(*record.output, c.token) << c.device;
    }
    record.output.reset();
    // Device 4 fails without calling setOutput at all.
    EXPECT_EQ(voice.SetDevice(4), kVoiceFailed);
    EXPECT_FALSE(record.output.has_value());
}

TEST_F(SpVoiceTest, VoiceNamesFollowTheInterfaceLanguage) {
    // Names are written into fixed slots of kVoiceNameSlot characters, one slot per voice.
    char16_t names[2 * kVoiceNameSlot] = {};
    int count = 0;
    // A null buffer with capacity 0 only reports how many voices there are.
    EXPECT_EQ(voice.EnumVoices(nullptr, 0, &count), kVoiceOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(voice.EnumVoices(names, 2, &count), kVoiceOk);
    EXPECT_EQ(std::u16string(names), u"English (America)");
    EXPECT_EQ(std::u16string(names + kVoiceNameSlot), u"Chinese");

    // With language 0x804 the first voice's alternate name is listed, and selection then matches
    // only names from that list.
    language = 0x804;
    EXPECT_EQ(voice.EnumVoices(names, 2, &count), kVoiceOk);
    EXPECT_EQ(std::u16string(names), u"英语（美国）");
    EXPECT_EQ(voice.SelectVoice(u"Chinese"), kVoiceOk);
    EXPECT_EQ(record.voice, 1u);
    EXPECT_EQ(*record.output, 1u);  // selection returns the output to device 0
    EXPECT_EQ(voice.SelectVoice(u"English (America)"), kVoiceFailed);
    // An empty name matches no voice.
    EXPECT_EQ(voice.SelectVoice(u""), kVoiceFailed);
}

TEST_F(SpVoiceTest, EndOfStreamIsReportedOnlyWhileSpeaking) {
    CountingNotify target;
    // The end-of-stream event is passed on only while the service reports speaking, and other
    // event codes are ignored. Of the three events raised below, one reaches the target.
    voice.SetNotify(&target, 0, nullptr);
    record.state = SpeechService::kRunIsSpeaking;
    record.handler(SpeechService::kEventEndInputStream);
    record.handler(1);
    record.state = SpeechService::kRunDone;
    record.handler(SpeechService::kEventEndInputStream);
    EXPECT_EQ(target.calls, 1);

    EXPECT_EQ(voice.Pause(), kVoiceOk);  // nothing is spoken: nothing to pause
    EXPECT_FALSE(record.paused);
    // After Uninit, Speak and SetSpeed report kEFail, while SetDevice reports kVoiceFailed.
    voice.Uninit();
    EXPECT_EQ(voice.Speak(u"x"), kEFail);
    EXPECT_EQ(voice.SetSpeed(50), kEFail);
    EXPECT_EQ(voice.SetDevice(0), kVoiceFailed);
}

TEST(SynthSpeechService, RateStepsAroundTheNormalSpeed) {
    // Rate 0 is 175 words per minute, rising to 450 at 10 and falling to 80 at -10.
    EXPECT_EQ(SynthSpeechService::wordsPerMinute(0), 175);
    EXPECT_EQ(SynthSpeechService::wordsPerMinute(10), 450);
    EXPECT_EQ(SynthSpeechService::wordsPerMinute(-10), 80);
    EXPECT_LT(SynthSpeechService::wordsPerMinute(-1), 175);
    EXPECT_GT(SynthSpeechService::wordsPerMinute(1), 175);
    // The Mandarin voice is at its natural pace at the top of the scale, its profile's default.
    EXPECT_EQ(SynthSpeechService::wordsPerMinute(10, 10, 150), 150);
    EXPECT_EQ(SynthSpeechService::wordsPerMinute(0, 10, 150), 80);
}

TEST(SynthSpeechService, TheMandarinVoiceSaysTheSampleSentenceAtANaturalPaceByDefault) {
    // The Chinese profile's default speed 100 is rate 10 on the service's scale.
    const auto seconds = [](int rate) {
        std::size_t samples = 0;
        EspeakEngine::Synthesis job;
        job.voice = "cmn-latn-pinyin";
        job.text = "bu4 ji1 kui3 bu4 wu2 yi3 zhi4 qian1 li3";
        job.wordsPerMinute = SynthSpeechService::wordsPerMinute(rate, 10, 150);
        // The sink counts samples and returns true to keep synthesis going. Duration is the sample
        // count over the engine's sample rate.
        job.sink = [&](const short*, int count) {
            samples += static_cast<std::size_t>(count);
            return true;
        };
        EspeakEngine::instance().synthesizeNow(std::move(job));
        return double(samples) / EspeakEngine::instance().sampleRate();
    };
    const double natural = seconds(10);
    // The nine syllables take two to four seconds at the natural pace, and rate 0 must take at
    // least half as long again.
    EXPECT_GT(natural, 2.0);
    EXPECT_LT(natural, 4.0);
    EXPECT_GT(seconds(0), natural * 1.5) << "lower speeds are slower";
}

TEST(EspeakEngine, GivesTheIpaOfEnglishWordsForTheirPhoneticLine) {
    EspeakEngine& engine = EspeakEngine::instance();
    // phonemes returns espeak-ng's IPA string for the text in the named voice.
    const std::string water = engine.phonemes("en-us", "water");
    // espeak-ng's own symbols: the stress mark before the vowel, the American r-coloured ending.
    EXPECT_NE(water.find("ˈɔ"), std::string::npos) << water;
    EXPECT_NE(water.find("ɚ"), std::string::npos) << water;
    EXPECT_EQ(engine.phonemes("en-us", "good morning").find(' ') != std::string::npos, true);
    // An unknown voice gives an empty string instead of failing.
    EXPECT_EQ(engine.phonemes("no-such-voice", "water"), "");
    // Synthesis after it still speaks with its own voice.
    std::size_t samples = 0;
    EspeakEngine::Synthesis job;
    job.voice = "en-us";
    job.text = "water";
    job.sink = [&](const short*, int count) {
        samples += static_cast<std::size_t>(count);
        return true;
    };
    engine.synthesizeNow(std::move(job));
    // More than 1000 samples shows that real audio was produced after the phoneme calls.
    EXPECT_GT(samples, 1000u);
}

TEST(FliteEngine, ScalesMeetTheVoicesOwnPaceAndPitchInTheMiddle) {
    // durationStretch halves duration at 10 and doubles it at -10, and it stays at 2.0 below -10.
    // pitchFactor is 1 at 0 and rises with the value.
    EXPECT_DOUBLE_EQ(FliteEngine::durationStretch(0), 1.0);
    EXPECT_DOUBLE_EQ(FliteEngine::durationStretch(10), 0.5);
    EXPECT_DOUBLE_EQ(FliteEngine::durationStretch(-10), 2.0);
    EXPECT_DOUBLE_EQ(FliteEngine::durationStretch(-40), 2.0);
    EXPECT_DOUBLE_EQ(FliteEngine::pitchFactor(0), 1.0);
    EXPECT_GT(FliteEngine::pitchFactor(1), 1.0);
    EXPECT_LT(FliteEngine::pitchFactor(-10), FliteEngine::pitchFactor(-9));
}

struct Rendered {
    std::size_t samples = 0;
    long peak = 0;
};

// Synthesizes text with one Flite voice and returns the sample count and the largest absolute
// sample. A nonzero stopAfter makes the sink refuse more once that many samples have arrived.
Rendered renderFlite(const std::string& voice, const std::string& text, double stretch,
                     double gain = 1.0, std::size_t stopAfter = 0) {
    Rendered out;
    FliteEngine::Synthesis job;
    job.voice = voice;
    job.text = text;
    job.durationStretch = stretch;
    job.gain = gain;
    job.sink = [&](const short* samples, int count) {
        out.samples += static_cast<std::size_t>(count);
        for (int i = 0; i < count; ++i) out.peak = std::max(out.peak, std::labs(samples[i]));
        return stopAfter == 0 || out.samples < stopAfter;
    };
    FliteEngine::instance().synthesizeNow(std::move(job));
    return out;
}

TEST(FliteEngine, SaysTextsWithEveryVoiceAtTheAskedPaceAndVolume) {
    // Each linked voice must take 1.3 to 3.5 seconds for the sentence, peak above 3000, give about
    // twice the samples at stretch 2.0, and be silent at gain 0.
    for (const std::string& voice : FliteEngine::voices()) {
        const Rendered normal = renderFlite(voice, "Rome was not built in one day.", 1.0);
        const double seconds = double(normal.samples) / FliteEngine::kSampleRate;
        EXPECT_GT(seconds, 1.3) << voice;
        EXPECT_LT(seconds, 3.5) << voice;
        EXPECT_GT(normal.peak, 3000) << voice;
        const Rendered slow = renderFlite(voice, "Rome was not built in one day.", 2.0);
        EXPECT_NEAR(double(slow.samples) / normal.samples, 2.0, 0.3) << voice;
        EXPECT_EQ(renderFlite(voice, "Rome was not built in one day.", 1.0, 0.0).peak, 0) << voice;
    }
    EXPECT_EQ(renderFlite("cmu_us_kal", "hello", 1.0).samples, 0u);  // not linked in
    // Empty text produces no samples.
    EXPECT_EQ(renderFlite("cmu_us_rms", "", 1.0).samples, 0u);
    // A sink that refuses more stops the text.
    EXPECT_LT(renderFlite("cmu_us_rms", "Rome was not built in one day.", 1.0, 1.0, 100).samples,
              4000u);
}

// ---- the ECI engine ---------------------------------------------------------------------------

struct EciRecord {
    // Shared by FakeEci and the test. calls logs each engine call in order as text, params holds
    // voice parameters by number, and callback with data keep what the adapter registered.
    std::vector<std::string> calls;
    int params[16] = {};
    EciApi::Callback callback = nullptr;
    void* data = nullptr;
    // When false, create returns a null handle, as for an engine that is not installed.
    bool installed = true;
};

class FakeEci : public EciApi {
  public:
    explicit FakeEci(EciRecord& record) : m_record(record) {}
    Handle create() override { return m_record.installed ? &m_record : nullptr; }
    void destroy(Handle) override { m_record.calls.push_back("delete"); }
    void setParam(Handle, int param, int value) override {
        m_record.calls.push_back("param " + std::to_string(param) + "=" + std::to_string(value));
    }
    void copyVoice(Handle, int from, int to) override {
        m_record.calls.push_back("copy " + std::to_string(from) + ">" + std::to_string(to));
    }
    bool voiceName(Handle, int voice, char* buffer) override {
        // Voice 3 reports no name: its slot stays empty but it is still counted.
        if (voice == 3) return false;
        // Voice 2 has a Chinese name in GB18030 ("中文"); voice 8 fills all 30 bytes.
        const std::string name = voice == 2   ? std::string("\xD6\xD0\xCE\xC4")
                                 : voice == 8 ? std::string(30, 'x')
                                              : "Voice " + std::to_string(voice);
        // No terminator is copied, so the 30-byte name of voice 8 fills the buffer, and the
        // adapter must still read it as 30 characters.
        std::copy(name.begin(), name.end(), buffer);
        return true;
    }
    int getVoiceParam(Handle, int, int param) override { return m_record.params[param]; }
    int setVoiceParam(Handle, int, int param, int value) override {
        m_record.params[param] = value;
        return param == kParamVolume ? 0 : 1;  // what the adapter reads as success
    }
    void addText(Handle, const char* text) override {
        m_record.calls.push_back("add " + std::string(text));
    }
    void insertIndex(Handle, int index) override {
        m_record.calls.push_back("index " + std::to_string(index));
    }
    void synthesize(Handle) override { m_record.calls.push_back("synthesize"); }
    void stop(Handle) override { m_record.calls.push_back("stop"); }
    // Only device 0 exists.
    bool setOutputDevice(Handle, int device) override { return device == 0; }
    void pause(Handle, bool on) override { m_record.calls.push_back(on ? "pause" : "resume"); }
    void registerCallback(Handle, Callback callback, void* data) override {
        m_record.callback = callback;
        m_record.data = data;
    }

  private:
    EciRecord& m_record;
};

class ViavoiceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(voice.Init(nullptr), kVoiceOk); }
    EciRecord record;
    CViavoiceTts voice{[this] { return std::make_unique<FakeEci>(record); }};
};

TEST_F(ViavoiceTest, SpeedIsScaledByTwoAndAHalf) {
    // 33 times 2.5 is 82.5, stored as 82. Reading back, 82 divided by 2.5 is 32.8, which gives 32,
    // so a speed does not survive the round trip exactly.
    EXPECT_EQ(voice.SetSpeed(33), kVoiceOk);
    EXPECT_EQ(record.params[EciApi::kParamSpeed], 82);
    int speed = 0;
    EXPECT_EQ(voice.GetSpeed(&speed), kVoiceOk);
    EXPECT_EQ(speed, 32);
    // Volume and pitch read back as set, without the speed's scaling.
    voice.SetVolume(70);
    voice.SetPitch(20);
    int value = 0;
    voice.GetVolume(&value);
    EXPECT_EQ(value, 70);
    voice.GetPitch(&value);
    EXPECT_EQ(value, 20);
}

TEST_F(ViavoiceTest, EnumerationHonoursTheCapacity) {
    char16_t names[10 * kVoiceNameSlot] = {};
    int count = -1;
    // A null buffer with capacity 0 reports all eight voices, but a real buffer with capacity 0
    // fails and reports none.
    EXPECT_EQ(voice.EnumVoices(nullptr, 0, &count), kVoiceOk);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(voice.EnumVoices(names, 0, &count), kVoiceFailed);
    EXPECT_EQ(count, 0);
    // Capacity 3 fills three slots and leaves the fourth untouched, so nothing is written past the
    // capacity.
    EXPECT_EQ(voice.EnumVoices(names, 3, &count), kVoiceOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names[3 * kVoiceNameSlot], 0);
    EXPECT_EQ(voice.EnumVoices(names, 10, &count), kVoiceOk);
    EXPECT_EQ(count, 8);
    // The GB18030 name of voice 2 arrives converted to UTF-16.
    EXPECT_EQ(std::u16string(names), u"Voice 1");
    EXPECT_EQ(std::u16string(names + kVoiceNameSlot), u"中文");
    EXPECT_EQ(std::u16string(names + 2 * kVoiceNameSlot), u"");  // not delivered
    EXPECT_EQ(std::u16string(names + 7 * kVoiceNameSlot), std::u16string(30, u'x'));
}

TEST_F(ViavoiceTest, SelectionSpeakingAndEndReports) {
    record.calls.clear();
    // The adapter numbers the Chinese voice 1, while the engine numbers it 2.
    EXPECT_EQ(voice.SelectVoice(u"中文"), kVoiceOk);
    EXPECT_EQ(voice.selectedVoice(), 1);
    EXPECT_EQ(voice.SelectVoice(u"nobody"), kVoiceOk);  // succeeds, changes nothing
    EXPECT_EQ(voice.selectedVoice(), 1);
    // Speaking copies engine voice 2 to voice 0 and stops what is playing. It then adds the text
    // as GB18030 bytes, followed by index 0 and an empty text, and finally starts synthesis.
    EXPECT_EQ(voice.SpeakNow(u"你好"), kVoiceOk);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"copy 2>0", "stop", "add \xC4\xE3\xBA\xC3",
                                                      "index 0", "add ", "synthesize"}));
    EXPECT_EQ(voice.SetDevice(0), kVoiceOk);
    EXPECT_EQ(voice.SetDevice(1), kVoiceFailed);

    CountingNotify target;
    voice.SetNotify(&target, 0, nullptr);
    ASSERT_NE(record.callback, nullptr);
    // The callback answers 1 to each message, but only an index reply carrying the adapter's data
    // pointer reaches the target. A different message, or a null data pointer, is not passed on.
    EXPECT_EQ(record.callback(&record, EciApi::kMessageIndexReply, 0, record.data), 1);
    EXPECT_EQ(record.callback(&record, 1, 0, record.data), 1);
    EXPECT_EQ(record.callback(&record, EciApi::kMessageIndexReply, 0, nullptr), 1);
    EXPECT_EQ(target.calls, 1);
}

TEST(Viavoice, AbsentEngineOffersNothing) {
    EciRecord record;
    record.installed = false;
    CViavoiceTts voice{[&] { return std::make_unique<FakeEci>(record); }};
    // Without an engine handle Init fails, and enumeration and speaking then fail too.
    EXPECT_EQ(voice.Init(nullptr), kVoiceFailed);
    int count = 0;
    EXPECT_EQ(voice.EnumVoices(nullptr, 0, &count), kVoiceFailed);
    EXPECT_EQ(voice.Speak(u"x"), kVoiceFailed);
}

// ---- the IBM Chinese engine -------------------------------------------------------------------

struct ChineseRecord {
    bool female = true;
    bool male = true;
    bool open = false;
    std::u16string openMode;
    std::uint32_t volume = 0, speed = 0;
    std::uint16_t pitch = 0;
    std::uint32_t volumeMin = 0, volumeMax = 0xFFFF;
    std::uint16_t pitchMin = 100, pitchMax = 300;
    std::vector<std::u16string> spoken;
    bool reportLater = false;  // the engine keeps the sink and reports when told
    // The sink the engine keeps while reportLater is set, still holding the reference textData
    // added.
    CIbmChsttsNotifySink* heldSink = nullptr;
};

// Derives from AbsentChineseTts, so calls not overridden here keep the absent engine's behaviour.
class FakeChineseTts : public AbsentChineseTts {
  public:
    explicit FakeChineseTts(ChineseRecord& record) : m_record(record) {}
    bool openEnumerator() override { return true; }
    std::optional<TtsModeInfo> findMode(std::u16string_view name) override {
        if ((name == CIbmChstts::kFemaleMode && m_record.female) ||
            (name == CIbmChstts::kMaleMode && m_record.male)) {
            return TtsModeInfo{std::u16string(name), u"id"};
        }
        return std::nullopt;
    }
    int openMode(const TtsModeInfo& mode) override {
        m_record.open = true;
        m_record.openMode = mode.modeName;
        return 0;
    }
    bool holderOpen() const override { return m_record.open; }
    void destroyHolder() override { m_record.open = false; }
    int textData(std::u16string_view text, CIbmChsttsNotifySink* sink) override {
        m_record.spoken.emplace_back(text);
        // The engine takes its own reference for the call. Without reportLater it reports done and
        // releases at once, so Speak sees the report before it returns.
        sink->AddRef();
        if (m_record.reportLater) {
            m_record.heldSink = sink;
            return 0;
        }
        sink->TextDataDone();
        sink->Release();
        return 0;
    }
    int audioReset() override { return 0; }
    // The engine keeps values inside its range, as the real one does.
    int volumeSet(std::uint32_t v) override {
        m_record.volume = std::clamp(v, m_record.volumeMin, m_record.volumeMax);
        return 0;
    }
    int volumeGet(std::uint32_t* v) override {
        *v = m_record.volume;
        return 0;
    }
    int pitchSet(std::uint16_t v) override {
        m_record.pitch = std::clamp(v, m_record.pitchMin, m_record.pitchMax);
        return 0;
    }
    int pitchGet(std::uint16_t* v) override {
        *v = m_record.pitch;
        return 0;
    }

  private:
    ChineseRecord& m_record;
};

TEST(IbmChstts, NeedsBothModes) {
    ChineseRecord record;
    record.male = false;
    CIbmChstts voice{[&] { return std::make_unique<FakeChineseTts>(record); }};
    // Init fails when either mode is missing, and enumeration then fails as well.
    EXPECT_EQ(voice.Init(nullptr), kVoiceFailed);
    int count = 0;
    EXPECT_EQ(voice.EnumVoices(nullptr, 0, &count), kVoiceFailed);

    // The plain absent engine finds no mode at all.
    CIbmChstts absent{[] { return std::make_unique<AbsentChineseTts>(); }};
    EXPECT_EQ(absent.Init(nullptr), kVoiceFailed);
}

TEST(IbmChstts, VoicesParametersAndSelection) {
    ChineseRecord record;
    CIbmChstts voice{[&] { return std::make_unique<FakeChineseTts>(record); }};
    ASSERT_EQ(voice.Init(nullptr), kVoiceOk);
    // Init opens the female mode.
    EXPECT_EQ(record.openMode, CIbmChstts::kFemaleMode);
    char16_t names[2 * kVoiceNameSlot] = {};
    int count = 0;
    EXPECT_EQ(voice.EnumVoices(names, 1, &count), kVoiceOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(voice.EnumVoices(names, 2, &count), kVoiceOk);
    EXPECT_EQ(std::u16string(names + kVoiceNameSlot), CIbmChstts::kMaleMode);

    // Percentages over the engine's own range: volume 0..0xFFFF, pitch 100..300.
    EXPECT_EQ(voice.SetVolume(50), kVoiceOk);
    // 50 percent of 0..0xFFFF is 32767.5, stored as 32767.
    EXPECT_EQ(record.volume, 32767u);
    int value = 0;
    EXPECT_EQ(voice.GetVolume(&value), kVoiceOk);
    // 32767 over the 0..0xFFFF range gives 49.99, reported as 49. Probing the range moves the
    // engine volume, and the adapter then sets it back.
    EXPECT_EQ(value, 49);
    EXPECT_EQ(record.volume, 32767u);  // restored after the range was probed
    EXPECT_EQ(voice.SetPitch(25), kVoiceOk);
    // 25 percent of 100..300 is 100 + 50 = 150, and it reads back as exactly 25.
    EXPECT_EQ(record.pitch, 150);
    EXPECT_EQ(voice.GetPitch(&value), kVoiceOk);
    EXPECT_EQ(value, 25);

    CountingNotify target;
    voice.SetNotify(&target, 0, nullptr);
    EXPECT_EQ(voice.Speak(u"你好"), kVoiceOk);
    // The fake reports done during textData, so the target is told before Speak returns.
    EXPECT_EQ(target.calls, 1);

    EXPECT_EQ(voice.SelectVoice(CIbmChstts::kMaleMode), kVoiceOk);
    EXPECT_EQ(record.openMode, CIbmChstts::kMaleMode);
    // An unknown name leaves an empty holder: speaking fails until a voice is selected.
    EXPECT_EQ(voice.SelectVoice(u"Someone"), kVoiceFailed);
    // An unknown name leaves no mode open, so this Speak fails; selecting the female mode again
    // lets the next Speak succeed.
    EXPECT_EQ(voice.Speak(u"你好"), kVoiceFailed);
    EXPECT_EQ(voice.SelectVoice(CIbmChstts::kFemaleMode), kVoiceOk);
    EXPECT_EQ(voice.Speak(u"你好"), kVoiceOk);
}

// The engine holds its reference to the sink past the adapter's end: a late report reaches
// nobody.
TEST(IbmChstts, ReportsAfterUnloadingGoNowhere) {
    ChineseRecord record;
    record.reportLater = true;
    CountingNotify target;
    auto voice =
        std::make_unique<CIbmChstts>([&] { return std::make_unique<FakeChineseTts>(record); });
    ASSERT_EQ(voice->Init(nullptr), kVoiceOk);
    voice->SetNotify(&target, 0, nullptr);
    EXPECT_EQ(voice->Speak(u"你好"), kVoiceOk);
    ASSERT_NE(record.heldSink, nullptr);
    voice.reset();
    // With the adapter gone, the held sink still answers TextDataDone with 0, and its last Release
    // drops the count to 0 without reaching the target.
    EXPECT_EQ(record.heldSink->TextDataDone(), 0);
    EXPECT_EQ(record.heldSink->Release(), 0);
    EXPECT_EQ(target.calls, 0);
}

}  // namespace
}  // namespace wf::test
