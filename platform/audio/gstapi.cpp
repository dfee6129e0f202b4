/*
 * Resolves every GStreamer function the audio code calls from the app and tag libraries at run
 * time, once per process, into one Functions table. loaded() keeps the result in a function-local
 * static, so the load runs on the first call and is never repeated. functions() hands out that
 * table and loadError() its message. Callers reach the table through gst() only after a path that
 * checked functions() for null.
 */
#include "platform/audio/gstapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libgst {
namespace {

// The app library brings the core, the base library and GObject with it, whose functions a
// lookup through its handle finds too; the tag library has functions of its own.
const LoadedFunctions<Functions>& loaded() {
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together. A failed load is kept like a successful one, so later calls never retry
    // it.
    static const auto once = loadFunctions<Functions>(
        {"libgstapp-1.0.so.0", "libgsttag-1.0.so.0"}, [](DynamicLibrary& l, Functions& f) {
            // The && chain returns false for the whole set at the first symbol that does not bind,
            // and the binds after it are not attempted. Every field of Functions has one bind
            // here, so adding a member means adding its bind as well.
            return l.bind("gst_app_src_end_of_stream", f.app_src_end_of_stream) &&
                   l.bind("gst_app_src_push_buffer", f.app_src_push_buffer) &&
                   l.bind("gst_bin_add_many", f.bin_add_many) &&
                   l.bind("gst_bin_get_by_name", f.bin_get_by_name) &&
                   l.bind("gst_buffer_fill", f.buffer_fill) &&
                   l.bind("gst_buffer_new_allocate", f.buffer_new_allocate) &&
                   l.bind("gst_buffer_new_memdup", f.buffer_new_memdup) &&
                   l.bind("gst_bus_pop_filtered", f.bus_pop_filtered) &&
                   l.bind("gst_bus_set_flushing", f.bus_set_flushing) &&
                   l.bind("gst_bus_set_sync_handler", f.bus_set_sync_handler) &&
                   l.bind("gst_caps_new_simple", f.caps_new_simple) &&
                   l.bind("gst_device_create_element", f.device_create_element) &&
                   l.bind("gst_device_get_display_name", f.device_get_display_name) &&
                   l.bind("gst_device_get_properties", f.device_get_properties) &&
                   l.bind("gst_device_monitor_add_filter", f.device_monitor_add_filter) &&
                   l.bind("gst_device_monitor_get_devices", f.device_monitor_get_devices) &&
                   l.bind("gst_device_monitor_new", f.device_monitor_new) &&
                   l.bind("gst_device_monitor_start", f.device_monitor_start) &&
                   l.bind("gst_device_monitor_stop", f.device_monitor_stop) &&
                   l.bind("gst_element_factory_make", f.element_factory_make) &&
                   l.bind("gst_element_get_bus", f.element_get_bus) &&
                   l.bind("gst_element_get_state", f.element_get_state) &&
                   l.bind("gst_element_get_static_pad", f.element_get_static_pad) &&
                   l.bind("gst_element_link_many", f.element_link_many) &&
                   l.bind("gst_element_query_duration", f.element_query_duration) &&
                   l.bind("gst_element_query_position", f.element_query_position) &&
                   l.bind("gst_element_seek_simple", f.element_seek_simple) &&
                   l.bind("gst_element_set_state", f.element_set_state) &&
                   l.bind("gst_filename_to_uri", f.filename_to_uri) &&
                   l.bind("gst_init_check", f.init_check) &&
                   l.bind("gst_mini_object_unref", f.mini_object_unref) &&
                   l.bind("gst_object_ref", f.object_ref) &&
                   l.bind("gst_object_ref_sink", f.object_ref_sink) &&
                   l.bind("gst_object_unref", f.object_unref) &&
                   l.bind("gst_pad_add_probe", f.pad_add_probe) &&
                   l.bind("gst_parse_bin_from_description", f.parse_bin_from_description) &&
                   l.bind("gst_pipeline_new", f.pipeline_new) &&
                   l.bind("gst_structure_free", f.structure_free) &&
                   l.bind("gst_structure_get_boolean", f.structure_get_boolean) &&
                   l.bind("gst_structure_get_string", f.structure_get_string) &&
                   l.bind("gst_util_uint64_scale", f.util_uint64_scale) &&
                   l.bind("gst_uri_is_valid", f.uri_is_valid) &&
                   l.bind("g_object_set", f.object_set) &&
                   l.bind("gst_tag_get_id3v2_tag_size", f.tag_get_id3v2_tag_size) &&
                   l.bind("gst_tag_list_from_id3v2_tag", f.tag_list_from_id3v2_tag) &&
                   l.bind("gst_tag_list_get_tag_size", f.tag_list_get_tag_size) &&
                   l.bind("gst_tag_list_peek_string_index", f.tag_list_peek_string_index);
        });
    return once;
}

}  // namespace

// Each call returns the same pointer, read from the one static built by loaded().
const Functions* functions() {
    return loaded().table();
}

// Returns the stored message by value, so callers keep their own copy apart from the static.
std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libgst
