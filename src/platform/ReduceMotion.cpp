#include "platform/ReduceMotion.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

constexpr const char *AnimationsKey = "enable-animations";

std::function<bool()> &testAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

// The desktop's interface settings, looked up once: making a GSettings
// object costs far more than reading a key, and painting asks on every frame.
// None when the schema or its key is not installed (g_settings_new aborts on
// a missing schema). GSettings follows later changes on its own.
GSettings *interfaceSettings()
{
    static GSettings *const settings = [] () -> GSettings * {
        constexpr const char *schemaId = "org.gnome.desktop.interface";
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
        if (!schema)
            return nullptr;
        const bool hasKey = g_settings_schema_has_key(schema, AnimationsKey);
        g_settings_schema_unref(schema);
        return hasKey ? g_settings_new(schemaId) : nullptr;
    }();
    return settings;
}

bool desktopReducesMotion()
{
    GSettings *settings = interfaceSettings();
    return settings && !g_settings_get_boolean(settings, AnimationsKey);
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
