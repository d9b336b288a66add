// The plug-in window in a real host window: a virtual X server, the built bundle loaded through
// the framework's VST3 hosting, and audio running on its own thread the whole time. These tests
// skip without a display; the build runs them under Xvfb (see tests/host/CMakeLists.txt).

#include "HostDisplay.h"
#include "HostedPluginTest.h"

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
    explicit HostPluginWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("dravMOK", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        setResizable (editor.isResizable(), false);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void closeButtonPressed() override {}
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
    explicit OpenWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
            window = std::make_unique<HostPluginWindow> (*editor);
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
}
} // namespace
