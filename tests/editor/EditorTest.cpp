/*
 * Tests the plugin editor without a host: control layout and stacking, how host parameter changes
 * reach the controls, mouse clicks and key shortcuts, closing during a drag, the mono width state,
 * scaling, the help panel, typed value entry and the waveform menu. Window owns a processor and an
 * editor built on it, with helpers that read raw parameter values, set a parameter from the host
 * in plain units, and run the editor's poll directly. WriteCounter counts the value changes and
 * gesture starts of one parameter for as long as it exists, so a test can prove the window wrote
 * only as often as it should. Several tests drive the editor through a desktop window with a
 * simulated mouse and keys. The scaling test writes the shared saved-size setting and leaves it at
 * 100 when it ends.
 */
#include "editor/PluginEditor.h"
#include "editor/ValueTexts.h"
#include "toolkit/CalloutMenus.h"
#include "support/CommaLocale.h"
#include "support/GuiTestKit.h"
#include "toolkit/Rescale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
struct Window
{
    // Declared before editor, so the processor is built first and outlives the editor built on it.
    DravMOKAudioProcessor processor;
    std::unique_ptr<DravMOKAudioProcessorEditor> editor;

    Window() { open(); }
    // Replacing the editor lets a test change processor state first and then check how a freshly
    // opened window reads that state.
    void open() { editor = std::make_unique<DravMOKAudioProcessorEditor> (processor); }

    DravMOKAudioProcessorEditor::Controls& c() { return editor->getControls(); }

    // The returned pointer is dereferenced without a check, so the id must exist in the parameter
    // state.
    juce::RangedAudioParameter& param (const char* id) { return *processor.getParameterState().getParameter (id); }
    float raw (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }

    // The value is given in the parameter's own units and converted to the normalised 0..1 form
    // that setValueNotifyingHost expects, so callers write 0.25 for mix or 2 for a mode index.
    void setFromHost (const char* id, float plainValue)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // Runs the window's 16 ms poll once, as its timer would.
    void poll() { editor->handleAsyncUpdate(); }
};

// Counts the values a parameter takes after the test starts listening.
struct WriteCounter : juce::AudioProcessorParameter::Listener
{
    // Registration in the constructor and removal in the destructor make counting cover exactly
    // the object's lifetime, so it must not outlive the parameter.
    explicit WriteCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~WriteCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++writes; }
    // Only gesture starts are counted, so one click that begins and ends a gesture adds exactly
    // one.
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

    juce::AudioProcessorParameter& parameter;
    // These counters are atomic because listener callbacks run on whichever thread sets the value.
    std::atomic<int> writes { 0 }, gestures { 0 };
};
} // namespace

// All positions are given on the 848 by 640 base canvas, and getBounds reports each one relative
// to the component's own parent.
TEST (EditorLayout, EveryControlSitsAtItsBaseBounds)
{
    Window w;
    auto& c = w.c();
    EXPECT_EQ (w.editor->getWidth(), 848);
    EXPECT_EQ (w.editor->getHeight(), 640);

    struct Row { juce::Component* component; juce::Rectangle<int> bounds; };
    const Row rows[] = {
        { &c.previousButton, { 172, 15, 34, 34 } }, { &c.presetDisplay, { 206, 15, 372, 34 } }, { &c.nextButton, { 578, 15, 34, 34 } },
        { &c.slotAButton, { 624, 15, 34, 34 } }, { &c.slotBButton, { 658, 15, 34, 34 } }, { &c.infoButton, { 704, 15, 34, 34 } },
        { &c.bypassButton, { 750, 15, 50, 34 } },
        { &c.infoPanel, { 616, 72, 224, 216 } }, { &c.developerPanel, { 408, 164, 192, 192 } }, { &c.helpPanel, { 8, 72, 240, 288 } },
        { &c.lockButton, { 48, 20, 128, 32 } }, { &c.randomButton, { 48, 60, 128, 32 } }, { &c.vintageButton, { 48, 100, 128, 32 } },
        { &c.safeButton, { 48, 140, 128, 32 } }, { &c.versionLabel, { 16, 184, 192, 16 } },
        { &c.satOneButton, { 32, 24, 128, 32 } }, { &c.satTwoButton, { 32, 64, 128, 32 } }, { &c.filterTopologyButton, { 32, 104, 128, 32 } },
        { &c.manualButton, { 56, 152, 128, 32 } }, { &c.websiteButton, { 56, 192, 128, 32 } }, { &c.shortcutsButton, { 56, 232, 128, 32 } },
        { &c.powerOne, { 48, 128, 32, 32 } }, { &c.phaseOne, { 256, 128, 32, 32 } }, { &c.timeOne, { 112, 360, 48, 48 } },
        { &c.waveformOne, { 176, 360, 48, 48 } }, { &c.quadOne, { 240, 360, 48, 48 } },
        { &c.powerTwo, { 560, 128, 32, 32 } }, { &c.phaseTwo, { 768, 128, 32, 32 } }, { &c.timeTwo, { 560, 360, 48, 48 } },
        { &c.waveformTwo, { 624, 360, 48, 48 } }, { &c.quadTwo, { 688, 360, 48, 48 } },
        { &c.sat, { 360, 96, 48, 168 } }, { &c.width, { 440, 96, 48, 168 } }, { &c.widthDimOverlay, { 440, 96, 48, 168 } },
        { &c.panOne, { 96, 112, 64, 64 } }, { &c.levelOne, { 176, 112, 64, 64 } }, { &c.panTwo, { 608, 112, 64, 64 } },
        { &c.levelTwo, { 688, 112, 64, 64 } }, { &c.level, { 352, 288, 64, 64 } }, { &c.mix, { 432, 288, 64, 64 } },
        { &c.depth, { 352, 400, 64, 64 } }, { &c.tilt, { 432, 400, 64, 64 } }, { &c.hpf, { 352, 512, 64, 64 } }, { &c.lpf, { 432, 512, 64, 64 } },
        { &c.panLevelCaptions[0], { 96, 180, 64, 24 } }, { &c.panLevelCaptions[3], { 688, 180, 64, 24 } },
        { &c.globalCaptions[0], { 344, 363, 80, 24 } }, { &c.globalCaptions[1], { 424, 363, 80, 24 } },
        { &c.globalCaptions[2], { 344, 475, 80, 24 } }, { &c.globalCaptions[3], { 424, 475, 80, 24 } },
        { &c.satCaption, { 344, 248, 80, 24 } }, { &c.widthCaption, { 424, 248, 80, 24 } },
        { &c.bypassDimOverlay, { 0, 64, 848, 576 } },
    };
    // The component's name in the failure message identifies which row did not match.
    for (const auto& row : rows)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.component->getName();

    // Each caption row sits 7 pixels above its slider row, for example 203 against 196. Slider
    // rows step by 48, with a larger gap between the third and fourth rows (299 to 427).
    const int engineRows[] = { 203, 251, 299, 427, 475, 523 };
    const int captionRows[] = { 196, 244, 292, 420, 468, 516 };
    for (size_t i = 0; i < 6; ++i)
    {
        // Index 0 is engine One's column at x 96 and index 1 is engine Two's at x 544, with their
        // captions outside them at 16 and 752.
        EXPECT_EQ (c.engineSliders (0)[i]->getBounds(), juce::Rectangle<int> (96, engineRows[i], 224, 48));
        EXPECT_EQ (c.engineSliders (1)[i]->getBounds(), juce::Rectangle<int> (544, engineRows[i], 224, 48));
        EXPECT_EQ (c.captionsOne[i].getBounds(), juce::Rectangle<int> (16, captionRows[i], 80, 48));
        EXPECT_EQ (c.captionsTwo[i].getBounds(), juce::Rectangle<int> (752, captionRows[i], 80, 48));
    }

    // The meters and the width range sliders are owned but never shown.
    EXPECT_EQ (c.outputMeter.getParentComponent(), nullptr);
    // A null parent means the component was never added to any parent, not merely hidden.
    EXPECT_EQ (c.widthRangeOne.getParentComponent(), nullptr);
}

// Bypass is switched on and the info panel opened so that both the dim overlay and a panel are
// showing before the order is read. A higher child index paints above a lower one.
TEST (EditorLayout, HeaderStaysAboveTheDimAndPanels)
{
    Window w;
    auto& c = w.c();
    w.setFromHost ("bypassOn", 1.0f);
    w.poll();
    c.infoButton.setToggleState (true, juce::sendNotificationSync);

    auto indexOf = [&] (juce::Component& child) { return w.editor->getIndexOfChildComponent (&child); };
    EXPECT_GT (indexOf (c.bypassDimOverlay), indexOf (c.sat));
    EXPECT_GT (indexOf (c.infoPanel), indexOf (c.bypassDimOverlay));
    EXPECT_GT (indexOf (c.bypassButton), indexOf (c.infoPanel));
    EXPECT_GT (indexOf (c.satCaption), indexOf (c.sat));
    EXPECT_EQ (indexOf (*w.editor->getChildComponent (0)), 0);
}

// The state is changed on the processor before the editor is reopened. The checks therefore show
// that the window reads bypass and slot B while it is being built, with no poll.
TEST (EditorOpening, ShowsBypassAndTheActiveSlotAtOnce)
{
    Window w;
    w.setFromHost ("bypassOn", 1.0f);
    w.processor.selectSlotB();
    w.open();

    auto& c = w.c();
    EXPECT_TRUE (c.bypassDimOverlay.isVisible());
    // 0.8 is the overlay's alpha while bypass is on.
    EXPECT_NEAR (c.bypassDimOverlay.getAlpha(), 0.8f, 0.01f);
    EXPECT_TRUE (c.slotBButton.isActive());
    EXPECT_FALSE (c.slotAButton.isActive());
    EXPECT_FALSE (c.infoPanel.isVisible());
    EXPECT_FALSE (c.developerPanel.isVisible());
    EXPECT_FALSE (c.helpPanel.isVisible());
}

// The host writes come from a separate thread, and the test then pumps the message loop and polls
// once, so an update can arrive through either path.
TEST (EditorParameters, HostChangesReachTheControlsWithoutWritingBack)
{
    Window w;
    auto& c = w.c();
    WriteCounter mixWrites (w.param ("mix"));
    WriteCounter bypassWrites (w.param ("bypassOn"));

    // From another thread, as an automating host would.
    std::thread host ([&] {
        w.setFromHost ("mix", 0.25f);
        w.setFromHost ("bypassOn", 1.0f);
        w.setFromHost ("vintage", 1.0f);
        w.setFromHost ("safeLimiterMode", 2.0f);
        w.setFromHost ("waveformOne", 3.0f);
    });
    host.join();
    testkit::pumpMessages (40);
    w.poll();

    EXPECT_NEAR (c.mix.getValue(), 0.25, 1.0e-6);
    EXPECT_TRUE (c.bypassButton.getToggleState());
    EXPECT_TRUE (c.vintageButton.getToggleState());
    // Mode 2 shows as AGGRO, the third text in the OFF, SAFE, AGGRO cycle checked in the commands
    // test.
    EXPECT_EQ (c.safeButton.getButtonText(), "AGGRO");
    // The waveform display keeps its index in a component property rather than in its text.
    EXPECT_EQ ((int) c.waveformOne.getProperties()["waveformIndex"], 3);

    // The host's own writes only: the window answered none of them with a write of its own.
    EXPECT_EQ (mixWrites.writes.load(), 1);
    // A single write on each counter is the host's own write. It shows the controls took the new
    // values without sending anything back.
    EXPECT_EQ (bypassWrites.writes.load(), 1);
    // vintage has no counter; its raw value only confirms that the host write landed.
    EXPECT_NEAR (w.raw ("vintage"), 1.0f, 1.0e-6f);
}

TEST (EditorCommands, PanelButtonsCycleTheirParametersOncePerClick)
{
    Window w;
    auto& c = w.c();
    // A desktop window and a simulated mouse send clicks through real hit-testing at editor
    // coordinates.
    testkit::DesktopWindow window (*w.editor);
    testkit::Mouse mouse (window);
    c.infoButton.setToggleState (true, juce::sendNotificationSync);

    WriteCounter vintageWrites (w.param ("vintage"));
    mouse.click (testkit::centreIn (c.vintageButton, *w.editor));
    EXPECT_NEAR (w.raw ("vintage"), 1.0f, 1.0e-6f);
    EXPECT_EQ (vintageWrites.writes.load(), 1);
    // One gesture start for one click shows that the write is wrapped in a begin/end gesture pair.
    EXPECT_EQ (vintageWrites.gestures.load(), 1);
    EXPECT_TRUE (c.vintageButton.getToggleState());

    // OFF -> SAFE -> AGGRO -> OFF, from whatever mode the window opened in.
    const juce::StringArray cycle { "OFF", "SAFE", "AGGRO" };
    // The cycle starts from the button's current text, so the test works whatever mode the
    // processor opens in. For example, starting at SAFE (index 1), three clicks give AGGRO, OFF
    // and SAFE, which are modes 2, 0 and 1.
    const int start = cycle.indexOf (c.safeButton.getButtonText());
    ASSERT_GE (start, 0);
    for (int i = 1; i <= 3; ++i)
    {
        mouse.click (testkit::centreIn (c.safeButton, *w.editor));
        EXPECT_EQ (c.safeButton.getButtonText(), cycle[(start + i) % 3]);
        EXPECT_EQ ((int) w.raw ("safeLimiterMode"), (start + i) % 3);
    }

    // From index 4, one click wraps the waveform back to 0.
    w.setFromHost ("waveformTwo", 4.0f);
    mouse.click (testkit::centreIn (c.waveformTwo, *w.editor));
    EXPECT_EQ ((int) w.raw ("waveformTwo"), 0);
}

TEST (EditorKeys, ShortcutsFollowThePreferenceAndStopBehindADialog)
{
    Window w;
    auto& c = w.c();
    testkit::DesktopWindow window (*w.editor);
    // Keys sent through the focused window take the same route as a user's typing; pressKey
    // returns whether the key was consumed.
    window.focus();

    // A plain a leaves slot A and shows slot B active, and Ctrl+A returns to A.
    EXPECT_TRUE (window.pressKey ('a'));
    EXPECT_FALSE (w.processor.isStateA());
    EXPECT_TRUE (c.slotBButton.isActive());
    EXPECT_TRUE (window.pressKey ('a', juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (w.processor.isStateA());

    EXPECT_TRUE (window.pressKey ('b'));
    EXPECT_GT (w.raw ("bypassOn"), 0.5f);
    // The second b switches bypass off again, so the checks behind the dialog below start with
    // bypass off.
    EXPECT_TRUE (window.pressKey ('b'));

    // Ctrl+N and Alt+N never randomise.
    const auto before = w.raw ("depthOne");
    EXPECT_FALSE (window.pressKey ('n', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (window.pressKey ('n', juce::ModifierKeys::altModifier));
    // Exact equality is intended: any randomising pass would have moved depthOne.
    EXPECT_EQ (w.raw ("depthOne"), before);

    // A dialog takes the keys: nothing acts behind it.
    auto* host = w.editor->pushOverlay (std::make_unique<juce::Component>());
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 1);
    for (auto key : { 'a', 'b', 'c', 'p', 'i', 'n' })
        EXPECT_FALSE (testkit::pressKey (*w.editor, testkit::makeKey (key))) << (char) key;
    EXPECT_TRUE (w.processor.isStateA());
    EXPECT_LT (w.raw ("bypassOn"), 0.5f);
    EXPECT_FALSE (c.infoButton.getToggleState());
    EXPECT_TRUE (testkit::pressKey (*w.editor, testkit::makeKey ('g'))); // the developer panel still answers
    w.editor->removeOverlay (host);
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);

    // With shortcuts off only g is consumed.
    w.processor.shortcutFlags = 2;
    // A value of 2 clears bit 0, the bit the SHORTCUTS button toggles in the help test. With that
    // bit clear, the letters and Shift+Right go unconsumed.
    for (auto key : { 'a', 'b', 'c', 'p', 'i', 'n' })
        EXPECT_FALSE (testkit::pressKey (*w.editor, testkit::makeKey (key))) << (char) key;
    EXPECT_FALSE (testkit::pressKey (*w.editor, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (testkit::pressKey (*w.editor, testkit::makeKey ('g')));
}

TEST (EditorKeys, InfoKeyTogglesThePanel)
{
    Window w;
    auto& c = w.c();
    // The i key toggles the info button, and the panel's visibility and the button's + or - text
    // follow the button's state.
    EXPECT_TRUE (testkit::pressKey (*w.editor, testkit::makeKey ('i')));
    EXPECT_TRUE (c.infoButton.getToggleState());
    EXPECT_EQ (c.infoButton.getButtonText(), "-");
    EXPECT_TRUE (c.infoPanel.isVisible());
    EXPECT_TRUE (testkit::pressKey (*w.editor, testkit::makeKey ('i')));
    EXPECT_FALSE (c.infoPanel.isVisible());
    EXPECT_EQ (c.infoButton.getButtonText(), "+");
}

TEST (EditorClosing, ADragInProgressLeavesNoDragFlagBehind)
{
    Window w;
    auto& c = w.c();
    {
        testkit::DesktopWindow window (*w.editor);
        testkit::Mouse mouse (window);
        mouse.press (testkit::centreIn (c.spaceOne, *w.editor));
        mouse.dragTo (testkit::centreIn (c.spaceOne, *w.editor) + juce::Point<float> (30.0f, 0.0f));
        EXPECT_TRUE (w.processor.getSignalPath().spaceDragging[0].load());
        // With no mouse-up, only the editor's teardown can clear the drag flag held in the
        // processor's signal path.
        w.editor.reset();
    }
    EXPECT_FALSE (w.processor.getSignalPath().spaceDragging[0].load());
    EXPECT_FALSE (w.processor.getSignalPath().swirlDragging[0].load());
}

TEST (EditorWidth, MonoDimsAndLocksTheWidthSlider)
{
    Window w;
    auto& c = w.c();
    EXPECT_TRUE (c.width.isEnabled());

    // Switching to one channel and processing a silent block gives the processor a chance to take
    // the mono layout. refreshWidthSection then updates the editor without waiting for a poll.
    w.processor.setPlayConfigDetails (1, 1, 48000.0, 512);
    w.processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    juce::MidiBuffer midi;
    w.processor.processBlock (block, midi);
    w.editor->refreshWidthSection();

    // The test skips rather than fails when the processor keeps a stereo layout, because the width
    // checks have no meaning then.
    if (! w.processor.isMonoLayout())
        GTEST_SKIP() << "the processor did not take the mono layout";
    EXPECT_FALSE (c.width.isEnabled());
    EXPECT_NEAR (c.widthCaption.getAlpha(), 0.7f, 0.01f) << c.widthCaption.getAlpha();
    EXPECT_TRUE (c.widthDimOverlay.isVisible());
}

TEST (EditorScaling, ClicksLandOnTheScaledControlsAtEverySize)
{
    const auto settings = qorRescale::getSettingsFile ("Rescale-dravMOK");
    // Each pass writes a saved size and then builds a fresh processor and editor, which open at
    // that size: 75 percent gives 636 by 480 and 200 gives 1696 by 1280. The last pass writes 100,
    // leaving the setting at the base size.
    for (int percent : { 75, 150, 200, 100 })
    {
        ASSERT_TRUE (qorRescale::writeSavedPercent (settings, percent));
        DravMOKAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> outer (processor.createEditor());
        const float scale = (float) percent / 100.0f;
        EXPECT_EQ (outer->getWidth(), juce::roundToInt (848 * scale)) << percent;
        EXPECT_EQ (outer->getHeight(), juce::roundToInt (640 * scale)) << percent;

        testkit::DesktopWindow window (*outer);
        testkit::Mouse mouse (window);
        auto* bypass = processor.getParameterState().getRawParameterValue ("bypassOn");
        const auto before = bypass->load();

        // "BYP" sits at (750, 15, 50, 34) on the base canvas.
        mouse.click ({ 775.0f * scale, 32.0f * scale });
        // (775, 32) is the base centre of BYP, since 750 + 50/2 = 775 and 15 + 34/2 = 32, so at
        // 150 percent the click lands at (1162.5, 48). The check passes when the bypass state
        // flips, whatever it was before.
        EXPECT_NE (bypass->load() > 0.5f, before > 0.5f) << "at " << percent << " %";
    }
}

TEST (EditorKeys, AClickAnywhereGivesTheWindowTheKeys)
{
    DravMOKAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> outer (processor.createEditor());
    testkit::DesktopWindow window (*outer);
    testkit::Mouse mouse (window);

    // A click on a knob, which takes no focus itself, hands the focus to the window.
    mouse.click ({ 384.0f, 320.0f });
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    // dynamic_cast confirms that the focused component is the editor itself, not one of its
    // children.
    EXPECT_NE (dynamic_cast<DravMOKAudioProcessorEditor*> (focused), nullptr);

    EXPECT_TRUE (window.pressKey ('b'));
    EXPECT_GT (processor.getParameterState().getRawParameterValue ("bypassOn")->load(), 0.5f);
}

TEST (EditorHelp, TheHelpButtonOpensThePanelAndAClickElsewhereClosesIt)
{
    Window w;
    auto& c = w.c();
    testkit::DesktopWindow window (*w.editor);
    testkit::Mouse mouse (window);
    EXPECT_EQ (c.helpButton.getBounds(), juce::Rectangle<int> (126, 15, 34, 34));
    EXPECT_FALSE (c.helpPanel.isVisible());

    mouse.click (testkit::centreIn (c.helpButton, *w.editor));
    ASSERT_TRUE (c.helpPanel.isVisible());

    // A click inside the panel keeps it; SHORTCUTS there toggles the shared preference.
    const auto flagsBefore = w.processor.shortcutFlags.load();
    // Bit 0 of shortcutFlags is the preference, and after the click the button's toggle state
    // mirrors that bit.
    mouse.click (testkit::centreIn (c.shortcutsButton, *w.editor));
    EXPECT_TRUE (c.helpPanel.isVisible());
    EXPECT_NE (flagsBefore & 1, w.processor.shortcutFlags.load() & 1);
    EXPECT_EQ (c.shortcutsButton.getToggleState(), (w.processor.shortcutFlags.load() & 1) != 0);

    // (420, 600) lies outside the help panel at (8, 72, 240, 288), whose right edge is 248.
    mouse.click ({ 420.0f, 600.0f });
    EXPECT_FALSE (c.helpPanel.isVisible());

    // Two clicks open and then close the panel, so the button toggles rather than only opening.
    mouse.click (testkit::centreIn (c.helpButton, *w.editor));
    mouse.click (testkit::centreIn (c.helpButton, *w.editor));
    EXPECT_FALSE (c.helpPanel.isVisible());
}

// What the user types lands as they mean it: every form the controls take, the filters' units,
// and text that does not parse leaves the control where it was.
TEST (EditorValueEntry, TypedTextLandsAsMeantAndTextThatDoesNotParseChangesNothing)
{
    Window w;
    auto& c = w.c();
    w.setFromHost ("timeTwo", 1.0f); // engine Two's rate follows the tempo
    // bindRateSlider(1) runs after timeTwo is set to 1, so rateTwo parses text in its tempo form
    // for the cases below.
    w.editor->bindRateSlider (1);

    // NaN marks an expected unchanged value because no real result equals it; the loop checks for
    // it with isnan instead of comparing against it.
    constexpr double unchanged = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        InteractiveSlider& slider;
        const char* typed;
        double expected; // the slider's value, or unchanged
    };
    // Tempo rate values come in eighteenths: 1/8t is 7/18, a bare 0.5 is read as the knob position
    // 9/18, and 7 clamps to 1. Off reads as each filter's outer end: 0 for the high-pass and 20001
    // for the low-pass.
    const Case cases[] = {
        // Text that does not parse.
        { "depth, letters", c.depthOne, "abc", unchanged },
        { "pan, a side letter", c.panOne, "L50", unchanged },
        { "free rate, a division", c.rateOne, "1/4", unchanged },
        { "tempo rate, a word", c.rateTwo, "quarter", unchanged },
        { "space, a decimal comma", c.spaceOne, "12,5", unchanged },
        { "LEVEL, garbage", c.level, "loud!", unchanged },
        { "high-pass, a word", c.hpf, "low", unchanged },
        // A unit counts only after the number, at the end.
        { "LEVEL, decibels inside", c.level, "1dB2", unchanged },
        { "space, milliseconds inside", c.spaceOne, "2ms5", unchanged },
        { "tilt, hertz inside", c.tilt, "1Hz5", unchanged },
        { "depth, percent inside", c.depthOne, "3%0", unchanged },
        { "MIX, percent inside", c.mix, "1%00", unchanged },
        { "LEVEL, unit first", c.level, "dB 3", unchanged },
        { "LEVEL, two units", c.level, "3 dB dB", unchanged },
        // Forms accepted before stay accepted.
        { "depth, percent", c.depthOne, "50 %", 0.5 },
        { "pan, negative", c.panOne, "-25", -0.25 },
        { "LEVEL, decibels", c.level, "-6 dB", -6.0 },
        { "LEVEL, decibels without a space", c.level, "-6dB", -6.0 },
        { "LEVEL, decibels after a whole number", c.level, "2 dB", 2.0 },
        { "MIX, percent", c.mix, "50 %", 0.5 },
        { "space, milliseconds", c.spaceOne, "5 ms", 5.0 },
        { "free rate, hertz", c.rateOne, "2hz", valuetext::rateHzToNormalised (2.0) },
        { "tempo rate, a division", c.rateTwo, "1/8t", 7.0 / 18.0 },
        { "tempo rate, a knob position", c.rateTwo, "0.5", 9.0 / 18.0 },
        { "tempo rate, beyond the knob's end", c.rateTwo, "7", 1.0 },
        { "width, percent", c.width, "150%", 1.5 },
        // The filters take their unit and a kilo, in any letter case.
        { "high-pass, bare", c.hpf, "200", 200.0 },
        { "high-pass, Hz", c.hpf, "200 Hz", 200.0 },
        { "high-pass, hz", c.hpf, "200hz", 200.0 },
        { "high-pass, k", c.hpf, "1k", 1000.0 },
        { "high-pass, kHz", c.hpf, "1 kHz", 1000.0 },
        { "high-pass, decimal k", c.hpf, "1.5k", 1500.0 },
        { "high-pass, Off", c.hpf, "Off", 0.0 },
        { "low-pass, KHZ", c.lpf, "12 KHZ", 12000.0 },
        { "low-pass, off", c.lpf, "OFF", 20001.0 },
    };

    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.name);
        // Away from where an unreadable text used to put it (the bottom of the range, or 0).
        t.slider.setValue (t.slider.getMinimum() + 0.37 * (t.slider.getMaximum() - t.slider.getMinimum()),
                           juce::sendNotificationSync);
        // getValueFromText is called directly. For an unchanged case, the result must equal the
        // slider's current value; for a -1 to 1 range that is -1 + 0.37 × 2 = -0.26.
        const auto result = t.slider.getValueFromText (t.typed);
        if (std::isnan (t.expected))
            EXPECT_EQ (result, t.slider.getValue());
        else
            EXPECT_NEAR (result, t.expected, 1.0e-9);
    }
}

// Hosts set LC_NUMERIC from the desktop: a typed "12.5" is 12.5 under a decimal-comma locale too,
// and the value texts keep their point.
TEST (EditorValueEntry, TypedNumbersReadTheSameUnderADecimalCommaLocale)
{
    Window w;
    auto& c = w.c();
    dravmok::testing::ScopedCommaLocale comma;
    // This is an assertion rather than a skip, so a machine that cannot build the locale fails the
    // test visibly.
    ASSERT_TRUE (comma.isActive()) << "no decimal-comma locale could be made (localedef and the locale sources)";

    struct Case { const char* name; InteractiveSlider& slider; const char* typed; double expected; };
    const Case cases[] = {
        { "LEVEL", c.level, "-12.5", -12.5 },
        { "engine One's level, decibels", c.levelOne, "-3.25 dB", -3.25 },
        { "MIX, percent", c.mix, "50.5%", 0.505 },
        { "space", c.spaceOne, "12.5", 12.5 },
        { "free rate, hertz", c.rateOne, "0.5 Hz", valuetext::rateHzToNormalised (0.5) },
        { "free rate, bare hertz", c.rateOne, "0.5", valuetext::rateHzToNormalised (0.5) },
        { "high-pass, decimal k", c.hpf, "1.5k", 1500.0 },
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.name);
        t.slider.setValue (t.slider.getMinimum() + 0.37 * (t.slider.getMaximum() - t.slider.getMinimum()),
                           juce::sendNotificationSync);
        EXPECT_NEAR (t.slider.getValueFromText (t.typed), t.expected, 1.0e-9);
    }

    // The comma is no decimal point here either: the value stays.
    c.spaceOne.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (c.spaceOne.getValueFromText ("12,5"), 7.0);

    // Under the comma locale the value texts still use a point: 12.5 ms, 50.5%, and the rate with
    // two decimals.
    EXPECT_EQ (c.spaceOne.getTextFromValue (12.5), "12.5 ms");
    EXPECT_EQ (c.mix.getTextFromValue (0.505), "50.5%");
    EXPECT_EQ (c.rateOne.getTextFromValue (valuetext::rateHzToNormalised (2.5)), "2.50 Hz");

    // The host's own texts of the parameters read and write the same way.
    auto& level = w.param ("level");
    // The 1e-4 tolerance allows for the value's round trip through the float 0..1 normalisation.
    EXPECT_NEAR (level.convertFrom0to1 (level.getValueForText ("-12.5")), -12.5, 1.0e-4);
    // contains rather than equality leaves room for a sign or unit around 12.5 in the host text.
    EXPECT_TRUE (level.getText (level.convertTo0to1 (-12.5f), 16).contains ("12.5"));
}

// Typed text shows whole in the entry over a caption, also in the large face of "S" and "W".
TEST (EditorValueEntry, TheEntryOverACaptionShowsSixCharactersWhole)
{
    Window w;
    auto& c = w.c();
    testkit::DesktopWindow window (*w.editor);
    testkit::Mouse mouse (window);
    // Keys go to the focused window, which passes them on to whichever inline entry is open.
    window.focus();

    for (auto* slider : { &c.width, &c.sat, &c.depthOne, &c.rateTwo })
    {
        SCOPED_TRACE (slider->getName() + " " + juce::String (slider->getX()));
        // A double-click on the slider opens its input capsule, whose text editor receives the
        // typed characters.
        mouse.doubleClick (slider->getBounds().getCentre().toFloat());
        auto* capsule = slider->getInputCapsule();
        ASSERT_NE (capsule, nullptr);
        auto& field = capsule->getEditor();

        // Each character is sent as its own key press, as typing would send it.
        for (auto ch : juce::String ("150.5%"))
            window.pressKey (juce::KeyPress (0, {}, ch));
        EXPECT_EQ (field.getText(), "150.5%");
        // Every character and the caret lie inside the field: nothing has scrolled out.
        const auto text = field.getTextBounds ({ 0, field.getText().length() }).getBounds();
        EXPECT_TRUE (field.getLocalBounds().contains (text)) << text.toString() << " in " << field.getLocalBounds().toString();
        EXPECT_TRUE (field.getLocalBounds().contains (field.getCaretRectangle()));

        // Escape and dismissInlineEditors close the entry before the next slider, so only one
        // capsule is open at a time.
        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        slider->dismissInlineEditors();
    }
}

// The waveform menu opens above its button, with the current waveform's row lit.
TEST (EditorWaveformMenu, OpensAboveItsButtonWithTheCurrentRowLit)
{
    Window w;
    auto& c = w.c();
    testkit::DesktopWindow window (*w.editor);
    window.focus();
    // waveformTwo is set to 3, and each menu's lit row is compared with its own parameter's raw
    // value.
    w.setFromHost ("waveformTwo", 3.0f);

    for (auto [display, id] : { std::pair<AnimatedDravMOKTextButton*, const char*> { &c.waveformOne, "waveformOne" },
                                { &c.waveformTwo, "waveformTwo" } })
    {
        SCOPED_TRACE (id);
        // showWaveformMenu puts a CallOutBox among the editor's children. The scan below finds it
        // and keeps the last match.
        showWaveformMenu (*w.editor, *display, id);
        testkit::pumpMessages (5); // the box settles on its content, then is put back
        juce::CallOutBox* box = nullptr;
        for (auto* child : w.editor->getChildren())
            if (auto* b = dynamic_cast<juce::CallOutBox*> (child))
                box = b;
        ASSERT_NE (box, nullptr);

        // Where it is and where its fade-in keeps it.
        for (const auto bounds : { box->getBounds(), juce::Desktop::getInstance().getAnimator().getComponentDestination (box) })
        {
            EXPECT_LE (bounds.getBottom(), display->getY()) << bounds.toString();
            EXPECT_NEAR (bounds.getCentreX(), display->getBounds().getCentreX(), 1);
        }
        auto* menu = dynamic_cast<QorDialog::WaveformMenu*> (box->getChildComponent (0));
        ASSERT_NE (menu, nullptr);
        // The lit row must equal the raw index, for example 3 for waveformTwo.
        EXPECT_EQ (menu->getSelectedIndex(), (int) w.raw (id));

        // Dismissing the box and pumping messages clears it before the next display's menu opens,
        // so the scan cannot pick up the old box.
        box->dismiss();
        testkit::pumpMessages (5);
    }
}
