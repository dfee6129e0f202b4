// The GStreamer base that every sound in the program goes through: one initialisation, one rule
// for choosing the audio sink, and the list of the system's audio outputs.
#pragma once

#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace wf {

// Initialises GStreamer once per process (thread-safe); false when that failed.
bool ensureGstreamer();

// A new audio sink element (floating reference): the pipeline described by
// $WORDFERN_AUDIO_SINK when set (tests use "fakesink sync=true"), else the output with the given
// index of audioOutputs() when it is not the default one, else the automatic sink, which plays
// where every other sound of the system plays. Nothing when no sink can be made. Never looks
// for devices: it uses the list audioOutputs() keeps.
GstElement* createAudioSink(int outputIndex = -1);

struct AudioOutputInfo {
    std::string name;  // what the system calls it; empty for a default it does not name
    std::string id;    // stable identifier of the device
};

// The system's audio outputs: first its default output (the automatic sink's), then the other
// devices in the order GstDeviceMonitor lists them; empty when there is none. Looked for once,
// on first use, and kept.
std::vector<AudioOutputInfo> audioOutputs();
// Looks for the outputs again (devices come and go) and keeps the new list.
std::vector<AudioOutputInfo> refreshAudioOutputs();

}  // namespace wf
