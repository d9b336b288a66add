#pragma once

// A fresh folder for one test. ctest runs many test processes at once, so the name is made
// unique by the system (mkdtemp) rather than by looking for a name that is free: two processes
// looking at the same moment would share a folder, and the first to finish would delete it under
// the other.
#include <juce_core/juce_core.h>

#include <stdlib.h>
#include <string>

namespace dravmok::testing
{
inline juce::File makeTemporaryFolder (const juce::String& prefix)
{
    auto pattern = (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix).getFullPathName()
                    + "-XXXXXX").toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}
} // namespace dravmok::testing
