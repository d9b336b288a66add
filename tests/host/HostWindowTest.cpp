// The plug-in window in a real host window: a virtual X server, the built bundle loaded through
// the framework's VST3 hosting, and audio running on its own thread the whole time. These tests
// skip without a display; the build runs them under Xvfb (see tests/host/CMakeLists.txt).

#include "HostDisplay.h"
#include "HostedPluginTest.h"

#include <algorithm>
#include <atomic>
#include <ostream>

#include <dlfcn.h>

namespace juce
{
// Readable sizes in failure messages.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

using namespace dravmok::hosting;

namespace
{
constexpr int baseWidth = 848, baseHeight = 640;

// A host's plug-in window: a document window around the editor that follows the editor's size.
class HostPluginWindow : public juce::DocumentWindow
{
public:
    HostPluginWindow (juce::AudioProcessorEditor& editor, juce::Point<int> topLeft)
        : juce::DocumentWindow ("dravMOK", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        setResizable (editor.isResizable(), false);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }

    void closeButtonPressed() override {}

    // The keys that reach the host's window.
    bool keyPressed (const juce::KeyPress& key) override
    {
        keysSeen.add (key.getKeyCode());

        // Some hosts hand the keys their window gets on to the plug-in's window.
        if (returnKeysTo != 0)
        {
            const auto keySym = key == juce::KeyPress::leftKey ? 0xff51ul : (unsigned long) key.getKeyCode();
            juce::Component::SafePointer<HostPluginWindow> self (this);
            juce::Timer::callAfterDelay (60, [self, keySym, target = returnKeysTo] {
                if (self != nullptr && sendKeyToWindow (target, keySym))
                    ++self->keysReturned;
            });
        }
        return juce::DocumentWindow::keyPressed (key);
    }

    int timesSeen (int keyCode) const { return (int) std::count (keysSeen.begin(), keysSeen.end(), keyCode); }

    juce::Array<int> keysSeen;
    unsigned long returnKeysTo = 0; // an X window, or 0: keep the keys
    int keysReturned = 0;
};

// The host's audio thread: noise blocks through the instance, a little faster than real time.
class AudioThread : private juce::Thread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : juce::Thread ("host audio"), plugin (p)
    {
        startThread (juce::Thread::Priority::high);
    }

    ~AudioThread() override { stopThread (5000); }

    int blocks() const noexcept { return processed.load(); }
    int nonFiniteSamples() const noexcept { return nonFinite.load(); }

private:
    void run() override
    {
        juce::Random random (12);
        juce::AudioBuffer<float> block (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);

        while (! threadShouldExit())
        {
            nonFinite += processNoiseBlock (plugin, block, random);
            ++processed;
            wait (2);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<int> processed { 0 }, nonFinite { 0 };
};

// One open window: the instance's editor inside a host window on the desktop.
struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft = { 40, 40 })
        : editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
            window = std::make_unique<HostPluginWindow> (*editor, topLeft);
    }

    ~OpenWindow() { close (false); }

    // A host closes the window and deletes the editor, in either order.
    void close (bool windowFirst)
    {
        if (windowFirst)
            window.reset();
        else if (window != nullptr)
            window->clearContentComponent();

        editor.reset();
        window.reset();
    }

    juce::Rectangle<int> editorSize() const { return editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostPluginWindow> window;
};

class HostWindow : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        if (! realDisplayAvailable())
            GTEST_SKIP() << "needs a display (the build runs these under Xvfb)";

        // Once loaded, the module stays for the life of the process, as hosts usually keep it:
        // the plug-in's process-wide typefaces are made to live that long and are never freed,
        // which the leak check would otherwise report when the module is unloaded at exit.
        static void* const module = dlopen (getModuleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE);
        ASSERT_NE (module, nullptr) << dlerror();

        HostedPluginTest::SetUp();

        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
    }

    // Another instance of the plug-in, ready to play like the first.
    std::unique_ptr<juce::AudioPluginInstance> createPreparedInstance()
    {
        auto other = createInstance();
        if (other != nullptr)
            other->prepareToPlay (sampleRate, blockSize);
        return other;
    }

    // Two windows side by side on the 1920 pixel screen.
    static constexpr juce::Point<int> sideBySide[] = { { 40, 40 }, { 960, 40 } };

    static juce::File settingsFile()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
            .getChildFile ("qorNIX/Rescale-dravMOK.settings");
    }

    static juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    // What the size menu leaves behind after a choice.
    static void chooseSize (int percent)
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        juce::PropertiesFile settings (settingsFile(), settingsOptions());
        settings.setValue ("percent", percent);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    static int savedSize() { return juce::PropertiesFile (settingsFile(), settingsOptions()).getIntValue ("percent", 0); }

    // The host's view of the editor, the host window around it and the plug-in's own X window all
    // reach the size, and keep it (the plug-in does not give its request up and ask for another).
    static void expectSize (OpenWindow& open, juce::Rectangle<int> wanted)
    {
        EXPECT_TRUE (pumpUntil ([&] { return open.editorSize() == wanted; }));

        auto* content = open.window->getContentComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getLocalBounds(), wanted);
        EXPECT_GE (open.window->getHeight(), wanted.getHeight());

        ASSERT_NE (open.window->getPeer(), nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return innermostWindow (*open.window->getPeer()).bounds.withZeroOrigin() == wanted; }));
        EXPECT_GE (innermostWindow (*open.window->getPeer()).depth, 2) << "no embedded plug-in window";

        pumpMessages (600);
        EXPECT_EQ (open.editorSize(), wanted);
    }
};

TEST_F (HostWindow, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    const auto xWindowsBefore = countTopLevelWindows();

    AudioThread audio (*instance);
    ASSERT_TRUE (pumpUntil ([&] { return audio.blocks() > 0; }));

    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE (i);
        OpenWindow open (*instance);
        ASSERT_NE (open.editor, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return open.window->isShowing() && ! open.editorSize().isEmpty(); }));

        // A few rounds of the loop with the window up: its timers, paints and the plug-in's own
        // event handling run against the audio thread.
        const auto blocksBefore = audio.blocks();
        pumpUntil ([&] { return audio.blocks() > blocksBefore + 2; }, 2000);
        pumpMessages (20);

        open.close (i % 2 == 0);
        pumpMessages (5);
        ASSERT_EQ (instance->getActiveEditor(), nullptr);
    }

    const auto blocksAfterLoop = audio.blocks();
    EXPECT_TRUE (pumpUntil ([&] { return audio.blocks() > blocksAfterLoop; })) << "audio stopped";
    EXPECT_EQ (audio.nonFiniteSamples(), 0);

    // Every window the host or the plug-in made is gone again.
    pumpMessages (50);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_EQ (countTopLevelWindows(), xWindowsBefore);
}

// The size menu's choice of 150 %: the host window really takes the new size, the choice is
// saved once the window has it, and the next instance opens at that size.
TEST_F (HostWindow, SizeChosenInTheMenuResizesTheHostWindowAndIsRemembered)
{
    // The menu's place below follows from the Xvfb entry's screen, where 75, 100 and 150 % fit.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea != juce::Rectangle<int> (1920, 1200))
        GTEST_SKIP() << "needs the 1920 x 1200 screen of the Xvfb entry";

    AudioThread audio (*instance);
    chooseSize (100);

    {
        OpenWindow open (*instance);
        ASSERT_NE (open.editor, nullptr);
        expectSize (open, { baseWidth, baseHeight });
        const auto plugin = innermostWindow (*open.window->getPeer());
        ASSERT_TRUE (pumpUntil ([&] { return isDrawn (plugin.id); })) << "the plug-in never drew its window";

        // The corner button opens the menu once the opening size is confirmed; a click before
        // that does nothing, so click until the menu shows.
        const juce::Rectangle<int> menuArea (728, 528, 80, 104);
        const auto before = pixelChecksum (plugin.id, menuArea);
        bool menuShown = false;

        for (int attempt = 0; attempt < 5 && ! menuShown; ++attempt)
        {
            ASSERT_TRUE (clickAt (open.editor->localPointToGlobal (juce::Point<int> { 826, 620 })));
            menuShown = pumpUntil ([&] { return pixelChecksum (plugin.id, menuArea) != before; }, 1000);
        }

        ASSERT_TRUE (menuShown) << "the size menu did not open";

        // Rows 75%, 100%, 150% from the top.
        ASSERT_TRUE (clickAt (open.editor->localPointToGlobal (juce::Point<int> { 768, 612 })));
        expectSize (open, { 1272, 960 });
        EXPECT_TRUE (pumpUntil ([] { return savedSize() == 150; })) << "the choice was not saved";
        EXPECT_EQ (audio.nonFiniteSamples(), 0);
    }

    // Remembered: a new instance's window opens at the chosen size, and the file still says 150.
    auto next = createInstance();
    ASSERT_NE (next, nullptr);
    OpenWindow open (*next);
    ASSERT_NE (open.editor, nullptr);
    expectSize (open, { 1272, 960 });
    EXPECT_EQ (savedSize(), 150);
}

// A host does not pass its key events on to a plug-in window on Linux: keys reach it only
// through the X input focus, so a click into the window must give it that focus.
TEST_F (HostWindow, AClickGivesTheWindowKeyboardFocusForItsShortcuts)
{
    chooseSize (100);
    AudioThread audio (*instance);
    OpenWindow open (*instance);
    ASSERT_NE (open.editor, nullptr);
    expectSize (open, { baseWidth, baseHeight });

    // The host window is active first, as a host's window is when it opens the plug-in.
    open.window->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return open.window->isActiveWindow(); }));

    ASSERT_NE (open.window->getPeer(), nullptr);
    const auto plugin = innermostWindow (*open.window->getPeer());
    ASSERT_GE (plugin.depth, 2) << "no embedded plug-in window";
    ASSERT_TRUE (pumpUntil ([&] { return isDrawn (plugin.id); })) << "the plug-in never drew its window";
    ASSERT_NE (focusedWindow(), plugin.id);

    // An empty spot at the top left of the window, away from every control.
    ASSERT_TRUE (clickAt (open.editor->localPointToGlobal (juce::Point<int> { 6, 6 })));
    ASSERT_TRUE (pumpUntil ([&] { return focusedWindow() == plugin.id; })) << "the click left the keyboard focus elsewhere";

    auto& bypass = parameter ("bypassOn");
    ASSERT_LT (bypass.getValue(), 0.5f);

    for (const float expected : { 1.0f, 0.0f })
    {
        ASSERT_TRUE (typeKey (0x62 /* b */));
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (bypass.getValue() - expected) < 0.01f; }))
            << "the key did not reach the plug-in window";
    }

    // A key the window does not use goes on to the host (Space starts a host's transport); the
    // ones it uses do not.
    ASSERT_TRUE (typeKey (0x20 /* space */));
    EXPECT_TRUE (pumpUntil ([&] { return open.window->keysSeen.contains (juce::KeyPress::spaceKey); }, 2000))
        << "Space did not reach the host's window";
    EXPECT_EQ (focusedWindow(), plugin.id);
    EXPECT_FALSE (open.window->keysSeen.contains ('b'));
    EXPECT_FALSE (open.window->keysSeen.contains ('B'));
}

// A key the window does not use reaches the host's window once, and every such key does, also
// from a host that hands each key back to the plug-in's window 60 ms later while the plug-in's
// window keeps the X input focus: a key a program sent is never passed on again.
TEST_F (HostWindow, UnusedKeysReachTheHostOnceEachAndNoneIsDropped)
{
    chooseSize (100);
    auto second = createPreparedInstance();
    ASSERT_NE (second, nullptr);
    juce::AudioPluginInstance* const instances[] = { instance.get(), second.get() };

    std::unique_ptr<OpenWindow> open[2];
    unsigned long plugin[2] {};
    for (int i = 0; i < 2; ++i)
    {
        open[i] = std::make_unique<OpenWindow> (*instances[i], sideBySide[i]);
        ASSERT_NE (open[i]->editor, nullptr);
        expectSize (*open[i], { baseWidth, baseHeight });
        plugin[i] = innermostWindow (*open[i]->window->getPeer()).id;
        ASSERT_TRUE (pumpUntil ([&] { return isDrawn (plugin[i]); })) << "window " << i << " never drew";
        open[i]->window->returnKeysTo = plugin[i];
    }

    // A click into each window, the first last: each window's keys then go to its editor.
    for (const int i : { 1, 0 })
    {
        ASSERT_TRUE (clickAt (open[i]->editor->localPointToGlobal (juce::Point<int> { 6, 6 })));
        ASSERT_TRUE (pumpUntil ([&] { return focusedWindow() == plugin[i]; })) << "window " << i << " took no focus";
    }
    auto& first = *open[0]->window;
    auto& other = *open[1]->window;
    constexpr unsigned long space = 0x20, left = 0xff51;

    // Space once: one Space for the host, however often the host hands it back.
    ASSERT_TRUE (typeKeyAsAPerson (space));
    ASSERT_TRUE (pumpUntil ([&] { return first.keysReturned >= 1; }, 2000)) << "Space never reached the host's window";
    pumpMessages (1000);
    EXPECT_EQ (first.timesSeen (juce::KeyPress::spaceKey), 1) << "Space went round between the windows";

    // Four presses of Left at the pace of a key's auto-repeat: four arrive.
    first.keysSeen.clear();
    ASSERT_TRUE (typeKeyAsAPerson (left, 4, 40));
    pumpMessages (1000);
    EXPECT_EQ (first.timesSeen (juce::KeyPress::leftKey), 4);

    // A Space in the first window and one in the second right after: both reach the host. (This
    // host's framework hands a key to whichever of its windows holds its own focus, which follows
    // the X focus into the second window before the first Space is read, so only the sum tells.)
    first.keysSeen.clear();
    ASSERT_TRUE (typeKeyAsAPerson (space, 1, 40, plugin[0]));
    ASSERT_TRUE (typeKeyAsAPerson (space, 1, 40, plugin[1]));
    pumpMessages (1000);
    EXPECT_EQ (first.timesSeen (juce::KeyPress::spaceKey) + other.timesSeen (juce::KeyPress::spaceKey), 2);
}

// Two instances with their windows open, as on two tracks of a session: closing one window must
// leave the other answering. The host hands both views the same run loop.
TEST_F (HostWindow, ClosingOneInstancesWindowLeavesTheOtherAnswering)
{
    chooseSize (100);
    auto second = createPreparedInstance();
    ASSERT_NE (second, nullptr);
    juce::AudioPluginInstance* const instances[] = { instance.get(), second.get() };
    const juce::Point<int> bypassButtonCentre { 775, 32 };

    for (const int closing : { 0, 1 })
    {
        SCOPED_TRACE (closing == 0 ? "the first window closes" : "the second window closes");
        std::unique_ptr<OpenWindow> open[2];

        for (int i = 0; i < 2; ++i)
        {
            open[i] = std::make_unique<OpenWindow> (*instances[i], sideBySide[i]);
            ASSERT_NE (open[i]->editor, nullptr);
            expectSize (*open[i], { baseWidth, baseHeight });
            ASSERT_TRUE (pumpUntil ([&] { return isDrawn (innermostWindow (*open[i]->window->getPeer()).id); }))
                << "window " << i << " never drew";
        }

        open[closing].reset();
        pumpMessages (100);

        const int staying = 1 - closing;
        auto& bypass = parameterOf (*instances[staying], "bypassOn");
        const auto before = bypass.getValue();
        ASSERT_TRUE (clickAt (open[staying]->editor->localPointToGlobal (bypassButtonCentre)));
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (bypass.getValue() - before) > 0.5f; }))
            << "the remaining window did not answer the click on BYP";
    }
}

// Typing a value into a control, as a user does in a host whose window manager focuses the host
// window on every click (the plug-in's window then takes the focus back). The window's shortcuts
// answer again as soon as the entry closes.
TEST_F (HostWindow, ADoubleClickedControlTakesATypedValueAndTheShortcutsAnswerAfterwards)
{
    chooseSize (100);
    AudioThread audio (*instance);
    OpenWindow open (*instance);
    ASSERT_NE (open.editor, nullptr);
    expectSize (open, { baseWidth, baseHeight });
    ASSERT_NE (open.window->getPeer(), nullptr);
    const auto frame = (unsigned long) (juce::pointer_sized_uint) open.window->getPeer()->getNativeHandle();
    const auto plugin = innermostWindow (*open.window->getPeer());
    ASSERT_TRUE (pumpUntil ([&] { return isDrawn (plugin.id); })) << "the plug-in never drew its window";
    open.window->toFront (true);

    struct Case
    {
        const char* parameterId;
        juce::Point<int> centre;   // in the window at 100 %
        const char* typed;
        float expected;            // normalised
        bool escape;               // Escape instead of Return: the value stays
    };
    const Case cases[] = {
        { "mix", { 464, 320 }, "25", 0.25f, false },       // a knob without a caption: typed over the knob
        { "depthOne", { 208, 275 }, "40", 0.4f, false },   // a slider with a caption: typed over the caption
        { "depthOne", { 208, 275 }, "90", 0.4f, true },
    };

    auto& bypass = parameter ("bypassOn");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " " + c.typed + (c.escape ? " Escape" : " Return"));
        auto& p = parameter (c.parameterId);
        const auto at = open.editor->localPointToGlobal (c.centre);

        ASSERT_TRUE (clickAt (at, frame));
        pumpMessages (60);
        ASSERT_TRUE (clickAt (at, frame));
        pumpMessages (300); // the entry fades in

        ASSERT_TRUE (typeText (c.typed));
        ASSERT_TRUE (typeKey (c.escape ? 0xff1b /* Escape */ : 0xff0d /* Return */));
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (p.getValue() - c.expected) < 0.001f; }, 2000))
            << "the value is " << p.getValue();
        pumpMessages (300); // the entry fades out

        // The keys go to the window again at once, without a click into it.
        const auto bypassBefore = bypass.getValue();
        ASSERT_TRUE (typeKey (0x62 /* b */));
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (bypass.getValue() - bypassBefore) > 0.5f; }, 2000))
            << "\"b\" did not reach the window after the entry closed";
        if (bypass.getValue() > 0.5f)
        {
            ASSERT_TRUE (typeKey (0x62));
            pumpUntil ([&] { return bypass.getValue() < 0.5f; }, 2000);
        }
    }
}
} // namespace
