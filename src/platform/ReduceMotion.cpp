#include "platform/ReduceMotion.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

std::function<bool()> &testAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

bool desktopReducesMotion()
{
    constexpr const char *schemaId = "org.gnome.desktop.interface";
    constexpr const char *key = "enable-animations";
    // g_settings_new aborts on a schema that is not installed, so look first.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return false;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return false;
    GSettings *settings = g_settings_new(schemaId);
    const bool animate = g_settings_get_boolean(settings, key);
    g_object_unref(settings);
    return !animate;
}

} // namespace

bool reduceMotion()
{
    if (testAnswer())
        return testAnswer()();
    return desktopReducesMotion();
}

void setReduceMotionForTesting(std::function<bool()> answer)
{
    testAnswer() = std::move(answer);
}
