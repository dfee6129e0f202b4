// GStreamer, loaded the first time a sound is made rather than when the program starts: its
// library tree (GObject, libdw, libunwind, the base, app and tag libraries, …) cost every start
// several milliseconds, and the main window makes no sound. GLib itself is there from the start
// (the toolkit's event loop uses it), so its functions are called directly; the type-checked
// casts of GStreamer's headers are plain casts here (G_DISABLE_CAST_CHECKS), as they would
// otherwise call into the library behind our back.
#pragma once

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/tag/tag.h>

#include <string>

namespace wf::libgst {

struct Functions {
    decltype(&::gst_app_src_end_of_stream) app_src_end_of_stream;
    decltype(&::gst_app_src_push_buffer) app_src_push_buffer;
    decltype(&::gst_bin_add_many) bin_add_many;
    decltype(&::gst_bin_get_by_name) bin_get_by_name;
    decltype(&::gst_buffer_fill) buffer_fill;
    decltype(&::gst_buffer_new_allocate) buffer_new_allocate;
    decltype(&::gst_buffer_new_memdup) buffer_new_memdup;
    decltype(&::gst_bus_pop_filtered) bus_pop_filtered;
    decltype(&::gst_bus_set_flushing) bus_set_flushing;
    decltype(&::gst_bus_set_sync_handler) bus_set_sync_handler;
    decltype(&::gst_caps_new_simple) caps_new_simple;
    decltype(&::gst_device_create_element) device_create_element;
    decltype(&::gst_device_get_display_name) device_get_display_name;
    decltype(&::gst_device_get_properties) device_get_properties;
    decltype(&::gst_device_monitor_add_filter) device_monitor_add_filter;
    decltype(&::gst_device_monitor_get_devices) device_monitor_get_devices;
    decltype(&::gst_device_monitor_new) device_monitor_new;
    decltype(&::gst_device_monitor_start) device_monitor_start;
    decltype(&::gst_device_monitor_stop) device_monitor_stop;
    decltype(&::gst_element_factory_make) element_factory_make;
    decltype(&::gst_element_get_bus) element_get_bus;
    decltype(&::gst_element_get_state) element_get_state;
    decltype(&::gst_element_get_static_pad) element_get_static_pad;
    decltype(&::gst_element_link_many) element_link_many;
    decltype(&::gst_element_query_duration) element_query_duration;
    decltype(&::gst_element_query_position) element_query_position;
    decltype(&::gst_element_seek_simple) element_seek_simple;
    decltype(&::gst_element_set_state) element_set_state;
    decltype(&::gst_filename_to_uri) filename_to_uri;
    decltype(&::gst_init_check) init_check;
    decltype(&::gst_mini_object_unref) mini_object_unref;
    decltype(&::gst_object_ref) object_ref;
    decltype(&::gst_object_ref_sink) object_ref_sink;
    decltype(&::gst_object_unref) object_unref;
    decltype(&::gst_pad_add_probe) pad_add_probe;
    decltype(&::gst_parse_bin_from_description) parse_bin_from_description;
    decltype(&::gst_pipeline_new) pipeline_new;
    decltype(&::gst_structure_free) structure_free;
    decltype(&::gst_structure_get_boolean) structure_get_boolean;
    decltype(&::gst_structure_get_string) structure_get_string;
    decltype(&::gst_tag_get_id3v2_tag_size) tag_get_id3v2_tag_size;
    decltype(&::gst_tag_list_from_id3v2_tag) tag_list_from_id3v2_tag;
    decltype(&::gst_tag_list_get_tag_size) tag_list_get_tag_size;
    decltype(&::gst_tag_list_peek_string_index) tag_list_peek_string_index;
    decltype(&::gst_util_uint64_scale) util_uint64_scale;
    decltype(&::gst_uri_is_valid) uri_is_valid;
    decltype(&::g_object_set) object_set;
};

// The libraries' functions, loaded on the first call; nullptr when they cannot be loaded
// (loadError() says why). ensureGstreamer() asks this first, so code that has GStreamer
// initialised uses gst().
const Functions* functions();
std::string loadError();

}  // namespace wf::libgst

namespace wf {

// The functions of a GStreamer that ensureGstreamer() has initialised.
inline const libgst::Functions& gst() {
    return *libgst::functions();
}

}  // namespace wf
