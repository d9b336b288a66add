#pragma once

#include <juce_core/juce_core.h>

namespace dravmok::webpages
{
// The user manual's file name inside the bundle's Contents/Resources.
inline constexpr const char* manualFileName = "dravMOK-manual.html";

// The manual inside the bundle that holds this module: a VST3 module lies in
// <name>.vst3/Contents/<architecture>/, its resources in <name>.vst3/Contents/Resources/.
juce::File findBundledManual (const juce::File& module);

// Where the MANUAL and WEBSITE buttons lead. A configured address is used as it is (the launcher
// still refuses an unsafe one); an empty one means the manual shipped with the plug-in: the
// bundle's copy, else the copy in the source tree this module was built from (test programs and
// tools run without a bundle), else nothing (an empty address, which opens nothing).
juce::String resolveManualAddress (const juce::String& configured, const juce::File& module);
juce::String resolveWebsiteAddress (const juce::String& configured, const juce::String& manualAddress);

// The addresses this build was configured with, resolved for the running module.
juce::String manualAddress();
juce::String websiteAddress();
} // namespace dravmok::webpages
