// PlatformTestPlugin.cpp - a plug-in for the library tests: two functions, one of them also found
// by ordinal through the exported ordinal table.
#include "platform/library.h"

#define PLUGIN_API extern "C" __attribute__((visibility("default")))

PLUGIN_API int PlatformTestPluginAnswer() { return 42; }

PLUGIN_API int PlatformTestPluginEntry(int value) { return value + 240; }

PLUGIN_API const platform::library::OrdinalEntry platform_ordinal_table[] = {
    {240, "PlatformTestPluginEntry"},
    {7, "NoSuchFunction"},
    {0, nullptr},
};
