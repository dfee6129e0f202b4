#include "platform/audio/gstapi.h"

#include "platform/dynamiclibrary.h"

namespace wf::libgst {
namespace {

struct Loaded {
    Functions functions{};
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded loaded;
    // The app library brings the core, the base library and GObject with it; a lookup through
    // its handle finds their functions too.
    DynamicLibrary core("libgstapp-1.0.so.0");
    DynamicLibrary tags("libgsttag-1.0.so.0");
    Functions& f = loaded.functions;
    loaded.ok =
           core.bind("gst_app_src_end_of_stream", f.app_src_end_of_stream) &&
           core.bind("gst_app_src_push_buffer", f.app_src_push_buffer) &&
           core.bind("gst_bin_add_many", f.bin_add_many) &&
           core.bind("gst_bin_get_by_name", f.bin_get_by_name) &&
           core.bind("gst_buffer_fill", f.buffer_fill) &&
           core.bind("gst_buffer_new_allocate", f.buffer_new_allocate) &&
           core.bind("gst_buffer_new_memdup", f.buffer_new_memdup) &&
           core.bind("gst_bus_pop_filtered", f.bus_pop_filtered) &&
           core.bind("gst_bus_set_flushing", f.bus_set_flushing) &&
           core.bind("gst_bus_set_sync_handler", f.bus_set_sync_handler) &&
           core.bind("gst_caps_new_simple", f.caps_new_simple) &&
           core.bind("gst_device_create_element", f.device_create_element) &&
           core.bind("gst_device_get_display_name", f.device_get_display_name) &&
           core.bind("gst_device_get_properties", f.device_get_properties) &&
           core.bind("gst_device_monitor_add_filter", f.device_monitor_add_filter) &&
           core.bind("gst_device_monitor_get_devices", f.device_monitor_get_devices) &&
           core.bind("gst_device_monitor_new", f.device_monitor_new) &&
           core.bind("gst_device_monitor_start", f.device_monitor_start) &&
           core.bind("gst_device_monitor_stop", f.device_monitor_stop) &&
           core.bind("gst_element_factory_make", f.element_factory_make) &&
           core.bind("gst_element_get_bus", f.element_get_bus) &&
           core.bind("gst_element_get_state", f.element_get_state) &&
           core.bind("gst_element_get_static_pad", f.element_get_static_pad) &&
           core.bind("gst_element_link_many", f.element_link_many) &&
           core.bind("gst_element_query_duration", f.element_query_duration) &&
           core.bind("gst_element_query_position", f.element_query_position) &&
           core.bind("gst_element_seek_simple", f.element_seek_simple) &&
           core.bind("gst_element_set_state", f.element_set_state) &&
           core.bind("gst_filename_to_uri", f.filename_to_uri) &&
           core.bind("gst_init_check", f.init_check) &&
           core.bind("gst_mini_object_unref", f.mini_object_unref) &&
           core.bind("gst_object_ref", f.object_ref) &&
           core.bind("gst_object_ref_sink", f.object_ref_sink) &&
           core.bind("gst_object_unref", f.object_unref) &&
           core.bind("gst_pad_add_probe", f.pad_add_probe) &&
           core.bind("gst_parse_bin_from_description", f.parse_bin_from_description) &&
           core.bind("gst_pipeline_new", f.pipeline_new) &&
           core.bind("gst_structure_free", f.structure_free) &&
           core.bind("gst_structure_get_boolean", f.structure_get_boolean) &&
           core.bind("gst_structure_get_string", f.structure_get_string) &&
           tags.bind("gst_tag_get_id3v2_tag_size", f.tag_get_id3v2_tag_size) &&
           tags.bind("gst_tag_list_from_id3v2_tag", f.tag_list_from_id3v2_tag) &&
           tags.bind("gst_tag_list_get_tag_size", f.tag_list_get_tag_size) &&
           tags.bind("gst_tag_list_peek_string_index", f.tag_list_peek_string_index) &&
           core.bind("gst_util_uint64_scale", f.util_uint64_scale) &&
           core.bind("gst_uri_is_valid", f.uri_is_valid) &&
           core.bind("g_object_set", f.object_set);
    loaded.error = !core.error().empty() ? core.error() : tags.error();
    return loaded;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

const Functions* functions() {
    return loaded().ok ? &loaded().functions : nullptr;
}

std::string loadError() {
    return loaded().error;
}

}  // namespace wf::libgst
