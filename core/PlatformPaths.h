#pragma once

#include <juce_core/juce_core.h>

namespace dravmok::platform
{
// The per-user application-data folder: the roaming folder on Windows, $XDG_CONFIG_HOME (when
// absolute) or else ~/.config elsewhere. An empty File when it cannot be found, so callers can
// refuse to write instead of falling back to the file-system root.
juce::File getApplicationDataFolder();
} // namespace dravmok::platform
