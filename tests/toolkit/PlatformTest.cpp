#include "toolkit/Platform.h"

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
    EXPECT_TRUE (platform::openWebPage ("HTTP://qornix.example"));

    // Anything a shell or the launcher could read as more than one web address is refused.
    for (const char* refused : { "", "https://", "file:///etc/passwd", "/usr/bin/xterm", "ftp://qornix.example",
                                 "javascript:alert(1)", "https://x.example/\"; rm -rf ~; \"",
                                 "https://x.example/$(id)", "https://x.example/`id`", "https://x.example/a b",
                                 "https://x.example/a\\b", "https://x.example/\n", "https://x.example/\xc3\xa9" })
        EXPECT_FALSE (platform::openWebPage (juce::String::fromUTF8 (refused))) << refused;

    EXPECT_EQ (launched, juce::StringArray ({ "https://qornix.example/manual/dravMOK?v=1.5.4#start", "HTTP://qornix.example" }));
}

TEST (Platform, KeyStateOverridesNestAndRestore)
{
    const auto withShift = [] { platform::KeyState k; k.shift = true; return k; };
    const auto withCtrl = [] { platform::KeyState k; k.ctrl = true; return k; };

    const platform::ScopedKeyStateOverride outer (withShift);
    {
        const platform::ScopedKeyStateOverride inner (withCtrl);
        EXPECT_TRUE (platform::readKeyState().ctrl);
        EXPECT_FALSE (platform::readKeyState().shift);
    }
    EXPECT_TRUE (platform::readKeyState().shift);
    EXPECT_FALSE (platform::readKeyState().ctrl);
}
} // namespace
