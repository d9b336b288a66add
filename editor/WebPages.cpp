#include "editor/WebPages.h"

#include "editor/PluginEditor.h"
#include "toolkit/Platform.h"

// Set by the build for this file only, so a changed address recompiles nothing else.
#ifndef DRAVMOK_MANUAL_URL
 #define DRAVMOK_MANUAL_URL ""
#endif
#ifndef DRAVMOK_WEBSITE_URL
 #define DRAVMOK_WEBSITE_URL ""
#endif
#ifndef DRAVMOK_MANUAL_SOURCE_FILE
 #define DRAVMOK_MANUAL_SOURCE_FILE ""
#endif

namespace dravmok::webpages
{
juce::File findBundledManual (const juce::File& module)
{
    const auto contents = module.getParentDirectory().getParentDirectory();
    if (contents.getFileName() != "Contents")
        return {};

    const auto manual = contents.getChildFile ("Resources").getChildFile (manualFileName);
    return manual.existsAsFile() ? manual : juce::File();
}

juce::String resolveManualAddress (const juce::String& configured, const juce::File& module)
{
    if (configured.isNotEmpty())
        return configured;

    auto manual = findBundledManual (module);

    if (manual == juce::File())
    {
        const auto sourceCopy = juce::String::fromUTF8 (DRAVMOK_MANUAL_SOURCE_FILE);
        if (juce::File::isAbsolutePath (sourceCopy) && juce::File (sourceCopy).existsAsFile())
            manual = juce::File (sourceCopy);
    }

    return manual == juce::File() ? juce::String() : qorNIX::ui::platform::makeLocalPageAddress (manual);
}

juce::String resolveWebsiteAddress (const juce::String& configured, const juce::String& manualAddress)
{
    return configured.isNotEmpty() ? configured : manualAddress;
}

juce::String manualAddress()
{
    // In a plug-in this is the module itself (the framework asks the dynamic loader which file
    // holds its code), not the host program.
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return resolveManualAddress (juce::String::fromUTF8 (DRAVMOK_MANUAL_URL), module);
}

juce::String websiteAddress()
{
    return resolveWebsiteAddress (juce::String::fromUTF8 (DRAVMOK_WEBSITE_URL), manualAddress());
}
} // namespace dravmok::webpages

juce::String DravMOKAudioProcessorEditor::getManualAddress() { return dravmok::webpages::manualAddress(); }
juce::String DravMOKAudioProcessorEditor::getWebsiteAddress() { return dravmok::webpages::websiteAddress(); }
