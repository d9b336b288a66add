#include "editor/PluginEditor.h"
#include "editor/WebPages.h"
#include "support/GuiTestKit.h"
#include "support/TempFolder.h"
#include "toolkit/Platform.h"

#include <gtest/gtest.h>

namespace
{
namespace webpages = dravmok::webpages;
namespace platform = qorNIX::ui::platform;

// A throw-away folder for fake bundles, in a place whose name needs encoding in an address.
struct ScratchFolder
{
    juce::File folder = dravmok::testing::makeTemporaryFolder ("dravMOK web pages");
    ~ScratchFolder() { folder.deleteRecursively(); }

    // <folder>/<plugins>/dravMOK.vst3/Contents/x86_64-linux/dravMOK.so, with or without the manual.
    juce::File makeBundle (const juce::String& plugins, bool withManual) const
    {
        const auto contents = folder.getChildFile (plugins).getChildFile ("dravMOK.vst3").getChildFile ("Contents");
        const auto module = contents.getChildFile ("x86_64-linux").getChildFile ("dravMOK.so");
        module.create();
        if (withManual)
        {
            const auto resources = contents.getChildFile ("Resources");
            resources.createDirectory();
            resources.getChildFile (webpages::manualFileName).replaceWithText ("<html></html>");
        }
        return module;
    }
};

// What an address names on disk, for addresses made by makeLocalPageAddress.
juce::File fileOf (const juce::String& address)
{
    return juce::File (juce::URL::removeEscapeChars (address.fromFirstOccurrenceOf ("file://", false, false)));
}

TEST (WebPages, EmptySettingsOpenTheManualOfTheBundleTheModuleCameFrom)
{
    const ScratchFolder scratch;
    const auto module = scratch.makeBundle ("My Plug-ins (VST3) $HOME", true);

    const auto manual = webpages::resolveManualAddress ({}, module);
    EXPECT_EQ (fileOf (manual).getFullPathName(),
               module.getParentDirectory().getSiblingFile ("Resources").getChildFile (webpages::manualFileName).getFullPathName());
    EXPECT_TRUE (manual.contains ("/My%20Plug-ins%20%28VST3%29%20%24HOME/dravMOK.vst3/Contents/Resources/")) << manual;
    EXPECT_TRUE (platform::isOpenableLocalPage (manual)) << manual;

    // The website, unset, is the same manual.
    EXPECT_EQ (webpages::resolveWebsiteAddress ({}, manual), manual);
}

TEST (WebPages, WithoutABundledManualTheSourceCopyOpens)
{
    const ScratchFolder scratch;

    // A bundle that lost its manual, and a program that is no bundle at all (the tests, the tools).
    for (const auto& module : { scratch.makeBundle ("plugins", false), juce::File::getSpecialLocation (juce::File::currentExecutableFile) })
    {
        SCOPED_TRACE (module.getFullPathName());
        const auto manual = webpages::resolveManualAddress ({}, module);
        EXPECT_TRUE (manual.endsWith ("/resources/manual/dravMOK-manual.html")) << manual;
        EXPECT_TRUE (platform::isOpenableLocalPage (manual)) << manual;
    }
}

TEST (WebPages, ConfiguredAddressesAreUsedAsTheyAre)
{
    const ScratchFolder scratch;
    const auto module = scratch.makeBundle ("plugins", true);

    EXPECT_EQ (webpages::resolveManualAddress ("https://qornix.example/dravmok/manual", module), "https://qornix.example/dravmok/manual");
    EXPECT_EQ (webpages::resolveWebsiteAddress ("https://qornix.example/dravmok", "file:///m.html"), "https://qornix.example/dravmok");

    // This build's own addresses: configured ones, or else the manual it ships.
    EXPECT_TRUE (platform::isSafeWebAddress (webpages::manualAddress()) || platform::isOpenableLocalPage (webpages::manualAddress()))
        << webpages::manualAddress();
    EXPECT_TRUE (platform::isSafeWebAddress (webpages::websiteAddress()) || platform::isOpenableLocalPage (webpages::websiteAddress()))
        << webpages::websiteAddress();
}

// The manual opens from disk in any browser, so it must stand alone: no pages, scripts, styles,
// fonts or pictures from elsewhere, and every in-page link lands on a section.
TEST (WebPages, ManualIsSelfContainedAndItsLinksLand)
{
    const auto manual = fileOf (webpages::resolveManualAddress ({}, juce::File::getSpecialLocation (juce::File::currentExecutableFile)));
    const auto html = manual.loadFileAsString();
    ASSERT_TRUE (html.startsWith ("<!DOCTYPE html>"));

    for (const char* outside : { "http:", "https:", "file:", "//", "<script", "<link", "<img", "<iframe", "@import", "url(", "src=" })
        EXPECT_FALSE (html.replace ("<!DOCTYPE html>", {}).containsIgnoreCase (outside)) << outside;

    juce::StringArray ids, targets;
    for (auto rest = html; rest.contains (" id=\""); )
    {
        rest = rest.fromFirstOccurrenceOf (" id=\"", false, false);
        ids.add (rest.upToFirstOccurrenceOf ("\"", false, false));
    }
    for (auto rest = html; rest.contains ("href=\""); )
    {
        rest = rest.fromFirstOccurrenceOf ("href=\"", false, false);
        targets.add (rest.upToFirstOccurrenceOf ("\"", false, false));
    }

    ASSERT_FALSE (targets.isEmpty());
    for (const auto& t : targets)
        EXPECT_TRUE (t.startsWith ("#") && ids.contains (t.substring (1))) << t.toStdString();
}

// The window's MANUAL and WEBSITE buttons, clicked as a user clicks them, with the launcher
// replaced so no browser starts.
TEST (WebPages, ManualAndWebsiteButtonsAskForTheirPages)
{
    juce::StringArray launched;
    const platform::ScopedWebPageLauncher launcher ([&launched] (const juce::URL& url) {
        launched.add (url.toString (true));
        return true;
    });

    DravMOKAudioProcessor processor;
    DravMOKAudioProcessorEditor editor (processor);
    auto& c = editor.getControls();
    testkit::DesktopWindow window (editor);
    testkit::Mouse mouse (window);

    c.helpPanel.setVisible (true);
    editor.refreshLayerOrder();

    mouse.click (testkit::centreIn (c.manualButton, editor));
    mouse.click (testkit::centreIn (c.websiteButton, editor));

    const auto manual = DravMOKAudioProcessorEditor::getManualAddress();
    const auto website = DravMOKAudioProcessorEditor::getWebsiteAddress();
    EXPECT_EQ (launched, juce::StringArray (manual, website));

    // Built with the default settings, both lead to the shipped manual (the test program is no
    // bundle, so the source tree's copy); a configured page is an address the launcher accepts.
    const auto shipped = webpages::resolveManualAddress ({}, juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    for (const auto& address : { manual, website })
        EXPECT_TRUE (address == shipped || platform::isSafeWebAddress (address)) << address;

    // The M key has no page of its own.
    window.focus();
    window.pressKey ('m');
    EXPECT_EQ (launched.size(), 2);
}
} // namespace
