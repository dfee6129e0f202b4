/*
 * Sets GStreamer up once per process and chooses the sink element every sound plays through.
 * audioOutputs() and refreshAudioOutputs() fill one process-wide OutputList under its mutex from a
 * device monitor's audio sinks. The list puts the system default first, as entry 0 with no device,
 * and holds a reference to each other device. createAudioSink() reads that list by index, takes
 * its own reference to the chosen device and builds its element, falling back to the automatic
 * sink. An environment pipeline description overrides both, and every entry point calls
 * ensureGstreamer() before it uses gst().
 */
#include "platform/audio/gstreamer.h"

#include "platform/audio/gstapi.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace wf {

// call_once runs the library load and gst_init_check at most once, even when callers race. A
// failure is kept, so every later call returns false without retrying.
bool ensureGstreamer() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // Without a function table there is nothing to initialise, and ok stays false.
        if (!libgst::functions()) return;
        GError* error = nullptr;
        // Null argc/argv passes no command-line options to GStreamer. The error is freed unread
        // because only the boolean is kept.
        ok = gst().init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
    });
    return ok;
}

namespace {

// Returns the audio sinks found, each with a reference that the caller now owns and must drop. The
// result is empty when the monitor cannot start.
std::vector<GstDevice*> monitorDevices() {
    std::vector<GstDevice*> devices;
    GstDeviceMonitor* monitor = gst().device_monitor_new();
    gst().device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    if (gst().device_monitor_start(monitor)) {
        GList* list = gst().device_monitor_get_devices(monitor);
        for (GList* l = list; l; l = l->next) devices.push_back(GST_DEVICE(l->data));
        g_list_free(list);  // the devices' references move into the vector
        // The monitor is only used for this one snapshot, so it is stopped as soon as the list is
        // taken.
        gst().device_monitor_stop(monitor);
    }
    gst().object_unref(monitor);
    return devices;
}

bool isDefaultDevice(GstDevice* device) {
    gboolean isDefault = FALSE;
    if (GstStructure* props = gst().device_get_properties(device)) {
        // The providers that know the system's default output mark it so.
        if (!gst().structure_get_boolean(props, "is-default", &isDefault)) isDefault = FALSE;
        gst().structure_free(props);
    }
    return isDefault;
}

// id starts as the display name and is replaced by the first of the listed property keys that is
// present, tried in that order. For example, a device with both "device.name" and "udev.id" gets
// its device.name.
AudioOutputInfo describe(GstDevice* device) {
    AudioOutputInfo info;
    gchar* name = gst().device_get_display_name(device);
    info.name = name ? name : "";
    g_free(name);
    info.id = info.name;
    if (GstStructure* props = gst().device_get_properties(device)) {
        for (const char* key : {"node.name", "device.name", "alsa.card_name", "udev.id"}) {
            if (const gchar* value = gst().structure_get_string(props, key)) {
                info.id = value;
                break;
            }
        }
        gst().structure_free(props);
    }
    return info;
}

// The outputs as last looked for. Entry 0 is the default output and has no device of its own:
// it is played through the automatic sink.
struct OutputList {
    std::mutex mutex;
    bool probed = false;
    std::vector<AudioOutputInfo> outputs;
    std::vector<GstDevice*> devices;  // one per output, owned; null for the default
};

OutputList& outputList() {
    static OutputList* list = new OutputList;  // never destroyed: sinks may be made at exit
    return *list;
}

// The caller must hold list.mutex. The previous devices' references are dropped first, so a
// refresh does not leak them. For example, if the monitor finds A, B (marked default) and C,
// outputs becomes [B, A, C] and devices becomes [null, A, C]. B's reference is dropped, since the
// default plays through the automatic sink.
void probeLocked(OutputList& list) {
    for (GstDevice* device : list.devices) {
        if (device) gst().object_unref(device);
    }
    list.outputs.clear();
    list.devices.clear();
    // probed is set before the search, so an empty result is not searched for again on every
    // audioOutputs() call.
    list.probed = true;
    std::vector<GstDevice*> found = monitorDevices();
    if (found.empty()) return;
    auto byDefault = std::find_if(found.begin(), found.end(), isDefaultDevice);
    if (byDefault != found.end()) {
        list.outputs.push_back(describe(*byDefault));
        gst().object_unref(*byDefault);
        found.erase(byDefault);
    } else {
        list.outputs.push_back({});  // a default that no device is marked as
    }
    list.devices.push_back(nullptr);
    for (GstDevice* device : found) {
        list.outputs.push_back(describe(device));
        list.devices.push_back(device);
    }
}

}  // namespace

// Index 0 and negative indices skip the list and give the automatic sink. An index past the end of
// the list does the same. For example, index 2 in a list of three picks devices[2].
GstElement* createAudioSink(int outputIndex) {
    if (!ensureGstreamer()) return nullptr;
    if (const char* description = std::getenv("WORDFERN_AUDIO_SINK"); description && *description) {
        GError* error = nullptr;
        // TRUE ghost-pads the bin's unlinked pads, so the parsed description can be linked as a
        // single sink element.
        GstElement* sink = gst().parse_bin_from_description(description, TRUE, &error);
        // Any parse error rejects the description, even when a partial element came back with it.
        if (error) {
            g_error_free(error);
            if (sink) gst().object_unref(sink);
            return nullptr;
        }
        return sink;
    }
    GstDevice* device = nullptr;
    if (outputIndex > 0) {
        OutputList& list = outputList();
        std::lock_guard lock(list.mutex);
        if (static_cast<std::size_t>(outputIndex) < list.devices.size()) {
            device = list.devices[static_cast<std::size_t>(outputIndex)];
            // This extra reference keeps the device alive after the lock is released, even if a
            // refresh drops the list's own reference meanwhile.
            if (device) gst().object_ref(device);
        }
    }
    if (device) {
        GstElement* sink = gst().device_create_element(device, nullptr);
        gst().object_unref(device);
        // A device that cannot make an element falls through to the automatic sink.
        if (sink) return sink;
    }
    return gst().element_factory_make("autoaudiosink", nullptr);
}

std::vector<AudioOutputInfo> audioOutputs() {
    if (!ensureGstreamer()) return {};
    OutputList& list = outputList();
    std::lock_guard lock(list.mutex);
    // Only the first call probes; every later call returns a copy of the kept list.
    if (!list.probed) probeLocked(list);
    return list.outputs;
}

std::vector<AudioOutputInfo> refreshAudioOutputs() {
    if (!ensureGstreamer()) return {};
    OutputList& list = outputList();
    std::lock_guard lock(list.mutex);
    // Always probes again and replaces the list, so an index handed out earlier may now name a
    // different device.
    probeLocked(list);
    return list.outputs;
}

}  // namespace wf
