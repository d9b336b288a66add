#include "toolkit/Platform.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
namespace platform = qorNIX::ui::platform;

TEST (Platform, WebPagesGoToTheLauncherOnlyWhenSafe)
{
    juce::StringArray launched;
    const platform::ScopedWebPageLauncher launcher ([&launched] (const juce::URL& url) {
        launched.add (url.toString (true));
        return true;
    });

    EXPECT_TRUE (platform::openWebPage ("https://qornix.example/manual/dravMOK?v=1.5.4#start"));
    // The scheme is matched regardless of case, and the address is forwarded with its original
    // spelling.
    EXPECT_TRUE (platform::openWebPage ("HTTP://qornix.example"));

    // Anything a shell or the launcher could read as more than one web address is refused.
    for (const char* refused : { "", "https://", "file:///etc/passwd", "/usr/bin/xterm", "ftp://qornix.example",
                                 "javascript:alert(1)", "https://x.example/\"; rm -rf ~; \"",
                                 "https://x.example/$(id)", "https://x.example/`id`", "https://x.example/a b",
                                 "https://x.example/a\\b", "https://x.example/\n", "https://x.example/\xc3\xa9" })
        EXPECT_FALSE (platform::openWebPage (juce::String::fromUTF8 (refused))) << refused;

    // Only the two accepted addresses reached the launcher, in call order; no refused string was
    // forwarded.
    EXPECT_EQ (launched, juce::StringArray ({ "https://qornix.example/manual/dravMOK?v=1.5.4#start", "HTTP://qornix.example" }));
}

TEST (Platform, LocalPagesOpenOnlyAsExistingHtmlFiles)
{
    // A folder whose name a shell or a URL parser would misread if it were passed on as it is.
    const auto folder = dravmok::testing::makeTemporaryFolder ("dravMOK pages $(id) `x` \"q\" +#?");
    ASSERT_TRUE (folder.isDirectory());
    // A local struct deletes the folder on every exit from the test, including an ASSERT failure
    // that returns early.
    struct Cleanup { juce::File f; ~Cleanup() { f.deleteRecursively(); } } cleanup { folder };

    // The page name holds a space and a non-ASCII letter, so both must appear percent-encoded in
    // the address.
    const auto page = folder.getChildFile (juce::String::fromUTF8 ("manual \xc3\xa9.html"));
    ASSERT_TRUE (page.replaceWithText ("<html></html>"));
    // An existing file that is not .html, used below to show that such a file is refused.
    const auto script = folder.getChildFile ("run.sh");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"));

    // Spaces, shell characters and non-ASCII letters are all percent-encoded.
    const auto address = platform::makeLocalPageAddress (page);
    EXPECT_TRUE (address.startsWith ("file:///"));
    EXPECT_TRUE (address.endsWith ("/manual%20%C3%A9.html"));
    // Only unreserved URL characters, slash, colon and percent may appear, so no raw space, quote
    // or shell character survives.
    EXPECT_TRUE (address.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._~%:")) << address;
    EXPECT_EQ (platform::makeLocalPageAddress (juce::File()), juce::String());

    juce::StringArray launched;
    const platform::ScopedWebPageLauncher launcher ([&launched] (const juce::URL& url) {
        launched.add (url.toString (true));
        return true;
    });

    // The exact string makeLocalPageAddress produced is the one accepted spelling.
    EXPECT_TRUE (platform::openWebPage (address));

    // Each entry differs from an accepted address in one way: wrong file type, missing file, a
    // folder, an added fragment or query, another encoding of the same bytes, another scheme or
    // host spelling, or a raw unencoded path.
    const juce::String refused[] = {
        platform::makeLocalPageAddress (script),                          // not a page
        platform::makeLocalPageAddress (folder.getChildFile ("gone.html")), // not there
        platform::makeLocalPageAddress (folder),                          // a folder
        address + "#keys", address + "?x=1",                              // more than the file
        address.replace ("%20", "+"), address.replace ("%C3", "%c3"),     // other spellings
        address.replace ("file:///", "FILE:///"), address.replace ("file:///", "file://localhost/"),
        "file:///etc/../etc/passwd", "file://" + page.getFullPathName(),  // unencoded path
    };
    for (const auto& r : refused)
        EXPECT_FALSE (platform::openWebPage (r)) << r;

    // Of all the local addresses tried, only the canonical one was launched.
    EXPECT_EQ (launched, juce::StringArray (address));
}

TEST (Platform, KeyStateOverridesNestAndRestore)
{
    // Each factory builds a KeyState with one modifier set; the overrides take such a function.
    const auto withShift = [] { platform::KeyState k; k.shift = true; return k; };
    const auto withCtrl = [] { platform::KeyState k; k.ctrl = true; return k; };

    const platform::ScopedKeyStateOverride outer (withShift);
    {
        const platform::ScopedKeyStateOverride inner (withCtrl);
        // The inner override replaces the outer one entirely: shift is not merged in.
        EXPECT_TRUE (platform::readKeyState().ctrl);
        EXPECT_FALSE (platform::readKeyState().shift);
    }
    // Leaving the inner scope brings back the outer override, not the live keyboard state.
    EXPECT_TRUE (platform::readKeyState().shift);
    EXPECT_FALSE (platform::readKeyState().ctrl);
}
} // namespace
