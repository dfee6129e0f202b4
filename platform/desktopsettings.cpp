/*
 * Reads one string value from GSettings through the lazily loaded gio table, checking that the
 * schema and the key exist before a settings object is made.
 */
#include "platform/desktopsettings.h"

#include "platform/gioapi.h"

namespace wf {

std::optional<std::string> desktopSettingText(const char* schemaId, const char* key) {
    // Looked up first: g_settings_new on a schema that is not installed aborts the program.
    const libgio::Functions* g = libgio::functions();
    if (!g) return std::nullopt;
    GSettingsSchemaSource* source = g->settings_schema_source_get_default();
    if (!source) return std::nullopt;
    GSettingsSchema* schema = g->settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return std::nullopt;
    std::optional<std::string> text;
    // Only keys the schema declares are read; for any other key nothing is returned.
    if (g->settings_schema_has_key(schema, key)) {
        GSettings* settings = g->settings_new_full(schema, nullptr, nullptr);
        GVariant* value = g->settings_get_value(settings, key);
        // A value of another type, such as a boolean or number, yields nothing rather than a
        // printed form.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            // Copied into text before the variant that owns the string is released.
            text = g_variant_get_string(value, nullptr);
        }
        g_variant_unref(value);
        g->object_unref(settings);
    }
    g->settings_schema_unref(schema);
    return text;
}

}  // namespace wf
