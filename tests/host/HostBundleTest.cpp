// What the VST3 bundle carries besides the module.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
TEST (HostedPluginBundle, CarriesTheUserManualInItsResources)
{
    const juce::File bundle (DRAVMOK_VST3_BUNDLE);
    const auto manual = bundle.getChildFile ("Contents/Resources/dravMOK-manual.html");

    ASSERT_TRUE (manual.existsAsFile()) << manual.getFullPathName();
    EXPECT_TRUE (manual.loadFileAsString().startsWith ("<!DOCTYPE html>"));
}
} // namespace
