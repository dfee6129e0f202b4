// Audio outputs as the system lists them, through a device provider of the test's own: three
// outputs, of which the system's default is not the first one listed. Nothing here plays on a
// real device.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/gstreamer.h"
#include "platform/audio/pcmoutput.h"
#include "platform/codec.h"
#include "speech/synthspeechservice.h"
#include "speech/kvsynthtextcore.h"
#include "speech/speechsettings.h"

namespace {

// Counts calls to probeTestOutputs, so a test can compare it before and after an action to tell
// whether a fresh look for devices took place.
std::atomic<int> g_probes{0};
// When false, the probe leaves the "is-default" key out entirely, so no output is marked as the
// default; SetUp sets it back to true for each test.
std::atomic<bool> g_markDefault{true};
std::mutex g_madeMutex;
// Every read and write of this map goes through g_madeMutex.
std::map<std::string, int> g_made;  // sinks made per device

}  // namespace

// Two GObject types: an audio device whose sink is a fake sink, and a provider that lists three
// such devices.
G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(WfTestOutput, wf_test_output, WF, TEST_OUTPUT, GstDevice)
G_DECLARE_FINAL_TYPE(WfTestOutputs, wf_test_outputs, WF, TEST_OUTPUTS, GstDeviceProvider)
G_END_DECLS

struct _WfTestOutput {
    GstDevice parent;
};
struct _WfTestOutputs {
    GstDeviceProvider parent;
};

G_DEFINE_TYPE(WfTestOutput, wf_test_output, GST_TYPE_DEVICE)
G_DEFINE_TYPE(WfTestOutputs, wf_test_outputs, GST_TYPE_DEVICE_PROVIDER)

// A device's sink is a fake sink named after the device.
static GstElement* testOutputElement(GstDevice* device, const gchar*) {
    // The display name is a new string, freed once it has counted the sink and named it, so
    // made("HDMI Output") counts the sinks asked of that device.
    gchar* name = gst_device_get_display_name(device);
    {
        std::lock_guard lock(g_madeMutex);
        ++g_made[name];
    }
    // A plain fakesink, so factoryOf tells a device's own sink ("fakesink") apart from the default
    // "autoaudiosink".
    GstElement* sink = gst_element_factory_make("fakesink", name);
    g_free(name);
    return sink;
}

static void wf_test_output_class_init(WfTestOutputClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = testOutputElement;
}
static void wf_test_output_init(WfTestOutput*) {}

// Builds a new list on each call; the caller owns the list and its devices.
static GList* probeTestOutputs(GstDeviceProvider*) {
    ++g_probes;
    const struct {
        const char* name;
        bool isDefault;
    } outputs[] = {{"HDMI Output", false}, {"Built-in Speakers", true}, {"USB Headset", false}};
    GList* devices = nullptr;
    for (const auto& output : outputs) {
        GstStructure* props =
            gst_structure_new("wf-test-output", "device.name", G_TYPE_STRING, output.name, nullptr);
        if (g_markDefault) {
            gst_structure_set(props, "is-default", G_TYPE_BOOLEAN, output.isDefault, nullptr);
        }
        GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
        gpointer device =
            g_object_new(wf_test_output_get_type(), "display-name", output.name, "device-class",
                         "Audio/Sink", "caps", caps, "properties", props, nullptr);
        gst_caps_unref(caps);
        gst_structure_free(props);
        // Appending keeps the listed order: HDMI, Speakers, USB.
        devices = g_list_append(devices, device);
    }
    return devices;
}

static void wf_test_outputs_class_init(WfTestOutputsClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = probeTestOutputs;
    gst_device_provider_class_set_static_metadata(provider, "Test outputs", "Sink/Audio",
                                                  "Three outputs for the tests", "Wordfern");
}

// The machine's own outputs stay out of the list.
static void wf_test_outputs_init(WfTestOutputs* self) {
    // GST_RANK_NONE as the minimum rank returns every provider factory, so every provider but this
    // one is hidden and a device monitor sees only the three test outputs.
    GList* factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
    for (GList* f = factories; f; f = f->next) {
        const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f->data));
        if (g_strcmp0(name, "wftestoutputs") != 0) {
            gst_device_provider_hide_provider(GST_DEVICE_PROVIDER(self), name);
        }
    }
    gst_plugin_feature_list_free(factories);
}

namespace wf::test {
namespace {

class AudioOutputsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // GStreamer must be set up before a provider can be registered; PRIMARY rank and no plugin
        // registers it statically for the whole run.
        ASSERT_TRUE(ensureGstreamer());
        ASSERT_TRUE(gst_device_provider_register(nullptr, "wftestoutputs", GST_RANK_PRIMARY,
                                                 wf_test_outputs_get_type()));
    }
    void SetUp() override {
        // Sinks come from the outputs, not from the tests' fake sink.
        unsetenv("WORDFERN_AUDIO_SINK");
        // Reset here because two of the tests set it to false.
        g_markDefault = true;
        std::lock_guard lock(g_madeMutex);
        g_made.clear();
    }
    static int made(const std::string& device) {
        std::lock_guard lock(g_madeMutex);
        return g_made[device];
    }
    // Takes the sink over: ref_sink then unref drops its floating reference, so each sink checked
    // is also destroyed; a null sink or one without a factory gives "".
    static std::string factoryOf(GstElement* sink) {
        std::string name = sink && gst_element_get_factory(sink)
                               ? GST_OBJECT_NAME(gst_element_get_factory(sink))
                               : "";
        if (sink) gst_object_unref(gst_object_ref_sink(sink));
        return name;
    }
};

TEST_F(AudioOutputsTest, TheDefaultOutputComesFirst) {
    struct Case {
        bool marked;  // the provider says which output is the default
        std::vector<std::string> names;
    };
    // Marked: the default first, then the rest in probe order. Unmarked: an extra entry with an
    // empty name stands for the system default at index 0, followed by all three in probe order,
    // making four.
    const Case cases[] = {
        {true, {"Built-in Speakers", "HDMI Output", "USB Headset"}},
        {false, {"", "HDMI Output", "Built-in Speakers", "USB Headset"}},
    };
    for (const Case& c : cases) {
        g_markDefault = c.marked;
        std::vector<std::string> names;
        for (const AudioOutputInfo& output : refreshAudioOutputs()) names.push_back(output.name);
        EXPECT_EQ(names, c.names) << c.marked;

        // Output 0 plays where every other sound plays; the others on their own device.
        EXPECT_EQ(factoryOf(createAudioSink(0)), "autoaudiosink");
        EXPECT_EQ(factoryOf(createAudioSink(-1)), "autoaudiosink");
        EXPECT_EQ(made("Built-in Speakers"), 0);
        EXPECT_EQ(factoryOf(createAudioSink(1)), "fakesink");
        EXPECT_EQ(made("HDMI Output"), 1);
        EXPECT_EQ(factoryOf(createAudioSink(static_cast<int>(c.names.size()))), "autoaudiosink");
        // made counts add up across cases, so they are cleared before the next one.
        std::lock_guard lock(g_madeMutex);
        g_made.clear();
    }
}

TEST_F(AudioOutputsTest, TheListIsKeptAndSpeakingNeverLooksForDevices) {
    refreshAudioOutputs();
    // Baseline after the one explicit refresh; nothing below should raise it until the next
    // refresh.
    const int probes = g_probes;
    EXPECT_EQ(audioOutputs().size(), 3u);

    PcmOutput output(16000, 1);
    std::vector<std::int16_t> samples(800);
    // With the marked list, 2 is USB Headset and 1 is HDMI Output, giving two USB sinks and one
    // HDMI sink, all drawn from the list kept by refreshAudioOutputs.
    for (int device : {2, 1, 2}) {
        output.setOutput(device);
        const std::uint64_t stream = output.beginStream();
        ASSERT_NE(stream, 0u) << device;
        output.write(stream, samples.data(), samples.size());
        output.stop();
    }
    EXPECT_EQ(made("USB Headset"), 2);
    EXPECT_EQ(made("HDMI Output"), 1);
    EXPECT_EQ(g_probes, probes);
    refreshAudioOutputs();
    EXPECT_GT(g_probes, probes);
}

// Raised by each finished-speaking notification; the test polls it to know when an utterance has
// played.
std::atomic<int> g_spoken{0};
void countSpoken(std::intptr_t, std::intptr_t, std::intptr_t) {
    ++g_spoken;
}

// Through the speech library: device 0 is the default output, and each text spoken on a device
// plays on that device without a new look for devices.
TEST_F(AudioOutputsTest, SpeechDevicesCountFromTheDefaultOutput) {
    CKVSynthTextCore core(systemSpeechEnvironment());
    ASSERT_EQ(core.Init(nullptr), 1);
    // Taken after Init, which looks for devices, so only lookups caused by speaking would raise
    // it.
    const int probes = g_probes;
    ASSERT_EQ(core.GetDeviceCount(), 3);
    char16_t name[64] = {};
    int length = 0;
    ASSERT_EQ(core.GetDeviceName(0, name, 64, &length), 1);
    EXPECT_EQ(std::u16string(name), u"Built-in Speakers");
    ASSERT_EQ(core.GetDeviceName(1, name, 64, &length), 1);
    EXPECT_EQ(std::u16string(name), u"HDMI Output");

    ASSERT_NE(core.GetVoice(), nullptr);  // espeak-ng's voices
    core.SetNotify(countSpoken, 0, 0);
    // Device 2 counts from the default at 0, so it is USB Headset.
    EXPECT_EQ(core.SetDevice(2), 0);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(core.Speak2(u"one"), 1);
        // Waits up to 20 seconds per utterance, polling every 10 ms, for the count to reach i.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_spoken < i && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(g_spoken, i);
    }
    EXPECT_EQ(made("USB Headset"), 2);
    EXPECT_EQ(g_probes, probes);
    core.Uninit();

    // Without a name from the system, the default output is called so.
    g_markDefault = false;
    ASSERT_EQ(core.Init(nullptr), 1);
    ASSERT_EQ(core.GetDeviceCount(), 4);
    ASSERT_EQ(core.GetDeviceName(0, name, 64, &length), 1);
    EXPECT_EQ(std::u16string(name),
              SynthSpeechService::defaultOutputName(userInterfaceLanguage()));
}

}  // namespace
}  // namespace wf::test
