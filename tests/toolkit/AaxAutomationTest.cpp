/*
 * Tests the AAX automation layer: a processor with four float parameters, an editor whose controls
 * carry parameter tags, and a key-state override so every check reads a key state built in the
 * test instead of the keyboard. The checks cover how the modifier mode follows ctrl, system key,
 * alt, shift and the mouse buttons, and that nothing switches on outside AAX. They also cover how
 * tagging stores a parameter index as a component property or clears it. Under AAX the editor's
 * gesture shield covers the editor, claims clicks only under the full gesture, and reports the
 * index of the control beneath the click.
 */
#include "support/BareProcessor.h"
#include "support/GuiTestKit.h"
#include "toolkit/AaxAutomation.h"
#include "toolkit/Platform.h"

#include <gtest/gtest.h>

namespace
{
using qorNIX::ui::platform::KeyState;
using Shield = qorAaxAutomation::Editor::GestureShield;

// A processor with a small parameter list: "mix" (0), "hidden" (1, not automatable), "low" (2),
// "high" (3).
class SmallProcessor : public testkit::BareProcessor
{
public:
    // The value tree state adds the layout's parameters to this processor in the order layout()
    // adds them, which is where the indices 0 to 3 used by the tests come from; nullptr means no
    // undo manager.
    SmallProcessor() : state (*this, nullptr, "P", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        using Attributes = juce::AudioParameterFloatAttributes;
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix", 0.0f, 1.0f, 0.5f));
        // Built with withAutomatable (false), which is what makes tagging with "hidden" clear a
        // tag and a click on a control tagged with index 1 report -1.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "hidden", 1 }, "Hidden", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                            Attributes().withAutomatable (false)));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "low", 1 }, "Low", 0.0f, 1.0f, 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "high", 1 }, "High", 0.0f, 1.0f, 1.0f));
        return l;
    }

    juce::AudioProcessorValueTreeState state;
};

// A range control: its left half stands for "low", its right half for "high".
struct RangeControl : juce::Component, qorAaxAutomation::ParameterHitTest
{
    // The test is on local x against half the 50-pixel width: an editor click at x 210 is local x
    // 10 and gives 2, and one at x 240 is local x 40 and gives 3.
    int getParameterIndexAt (juce::Point<int> p) override { return p.x < getWidth() / 2 ? 2 : 3; }
};

// An editor laid out on a 400 x 100 grid of 50-pixel cells, one control per cell:
//   (0,0) knob "mix"   (50,0) text field "mix"   (100,0) knob "hidden"   (150,0) knob tagged 99
//   (200,0) range control   (250,0) disabled knob "mix"   (300,0) panel "mix" with a bare child
//   (350,0) untagged control
class TestEditor : public qorAaxAutomation::Editor
{
public:
    explicit TestEditor (SmallProcessor& p) : Editor (p)
    {
        // The braced list must deduce one element type, juce::Component*, so the TextEditor and
        // RangeControl members are added separately below.
        for (auto* c : { &knob, &hiddenKnob, &badKnob, &disabledKnob, &panel, &plain })
            addAndMakeVisible (c);
        addAndMakeVisible (text);
        addAndMakeVisible (range);
        // panelChild has no tag of its own, so a click on it shows whether the lookup climbs to
        // the tagged panel, which reports 0.
        panel.addAndMakeVisible (panelChild);

        tag (knob, p, "mix");
        tag (text, p, "mix");
        // Tagged as "mix" and then overwritten with index 1 by hand, because tagging with "hidden"
        // directly leaves no tag at all; this gives a tag that names a parameter the host cannot
        // automate.
        tag (hiddenKnob, p, "mix");
        hiddenKnob.getProperties().set (qorAaxAutomation::qorAaxAutomationParameter, 1); // not automatable
        // 99 is past the four parameters, so a claimed click here must report -1.
        badKnob.getProperties().set (qorAaxAutomation::qorAaxAutomationParameter, 99);
        tag (disabledKnob, p, "mix");
        disabledKnob.setEnabled (false);
        tag (panel, p, "mix");

        knob.setBounds (0, 0, 50, 50);
        text.setBounds (50, 0, 50, 50);
        hiddenKnob.setBounds (100, 0, 50, 50);
        badKnob.setBounds (150, 0, 50, 50);
        range.setBounds (200, 0, 50, 50);
        disabledKnob.setBounds (250, 0, 50, 50);
        panel.setBounds (300, 0, 50, 50);
        // Bounds are relative to the panel, so the child covers editor pixels 310 to 340 in both
        // axes and the click at (325, 25) lands on it.
        panelChild.setBounds (10, 10, 30, 30);
        plain.setBounds (350, 0, 50, 50);
        // The controls fill only the top 50-pixel row, so the row from y 50 to 100 is empty editor
        // area, as used by the click at (25, 75).
        setSize (400, 100);
        setVisible (true);
    }

    static void tag (juce::Component& c, SmallProcessor& p, const char* id)
    {
        qorAaxAutomation::tagComponentWithParameter (c, p.state, id);
    }

    juce::Component knob, hiddenKnob, badKnob, disabledKnob, panel, panelChild, plain;
    juce::TextEditor text;
    RangeControl range;
};

// Ctrl, system key and left button together are the full gesture; the mode test shows this state
// gives mode 1.
KeyState automationKeys()
{
    KeyState k;
    k.ctrl = k.systemKey = k.leftButton = true;
    return k;
}

class AaxAutomation : public ::testing::Test
{
protected:
    // Every test reads the key state it set, never the real keyboard.
    KeyState keys = automationKeys();
    // The lambda reads `keys` on every query, so a test can reassign `keys` halfway through and
    // the next hit test or mode check sees it without installing a new override.
    qorNIX::ui::platform::ScopedKeyStateOverride keyOverride { [this] { return keys; } };
};

TEST_F (AaxAutomation, ModifierModeNeedsCtrlAndSystemKeyWithoutShiftOrOtherButtons)
{
    // Each case applies `change` to a fresh full-gesture state and expects a mode: 1 for ctrl plus
    // system key, 2 with alt added, and 0 once ctrl or the system key is missing or shift, right
    // or middle button is down.
    struct Case { const char* name; void (*change) (KeyState&); int mode; };
    const Case cases[] = {
        { "ctrl+system", [] (KeyState&) {}, 1 },
        { "ctrl+system+alt", [] (KeyState& k) { k.alt = true; }, 2 },
        { "left button does not matter", [] (KeyState& k) { k.leftButton = false; }, 1 },
        { "no ctrl", [] (KeyState& k) { k.ctrl = false; }, 0 },
        { "no system key", [] (KeyState& k) { k.systemKey = false; }, 0 },
        { "shift", [] (KeyState& k) { k.shift = true; }, 0 },
        { "shift+alt", [] (KeyState& k) { k.shift = k.alt = true; }, 0 },
        { "right button", [] (KeyState& k) { k.rightButton = true; }, 0 },
        { "middle button", [] (KeyState& k) { k.middleButton = true; }, 0 },
    };

    for (const auto& c : cases)
    {
        // Reset on every pass so one case's change does not carry into the next.
        keys = automationKeys();
        c.change (keys);
        EXPECT_EQ (qorAaxAutomation::getAaxModifierMode(), c.mode) << c.name;
    }
}

TEST_F (AaxAutomation, OutsideAaxNothingIsActive)
{
    SmallProcessor processor;
    // The VST3 override is in place before the editor is built, so the editor sees a non-AAX
    // wrapper from the start.
    const qorAaxAutomation::ScopedWrapperTypeOverride vst3 (juce::AudioProcessor::wrapperType_VST3);
    TestEditor editor (processor);

    // No shield, no tag property on a tagged control, -1 from any component, and the hit test
    // returns the knob itself.
    EXPECT_EQ (editor.getGestureShield(), nullptr);
    EXPECT_FALSE (editor.knob.getProperties().contains (qorAaxAutomation::qorAaxAutomationParameter));
    EXPECT_EQ (editor.getControlParameterIndex (editor.knob), -1);
    EXPECT_EQ (editor.getControlParameterIndex (editor), -1);
    EXPECT_EQ (editor.getComponentAt (25, 25), &editor.knob);
}

TEST_F (AaxAutomation, WrapperTypeComesFromTheProcessor)
{
    // setTypeOfNextNewPlugin sets the wrapper type only for processors built after it, so the two
    // processors differ without a scoped override.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    SmallProcessor underAax;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    SmallProcessor standalone;

    EXPECT_TRUE (qorAaxAutomation::isAaxWrapper (underAax));
    EXPECT_FALSE (qorAaxAutomation::isAaxWrapper (standalone));
    // No ScopedWrapperTypeOverride is active here, so the shield exists only because the editor
    // read the AAX type from its processor.
    EXPECT_NE (TestEditor (underAax).getGestureShield(), nullptr);
}

TEST_F (AaxAutomation, TaggingFollowsTheParameterList)
{
    SmallProcessor processor;
    const qorAaxAutomation::ScopedWrapperTypeOverride aax (juce::AudioProcessor::wrapperType_AAX);
    juce::Component c;
    // Reads the tag property, or "none" when it is absent.
    const auto tagOf = [&c] { return c.getProperties().getWithDefault (qorAaxAutomation::qorAaxAutomationParameter, "none"); };

    qorAaxAutomation::tagComponentWithParameter (c, processor.state, "high");
    // "high" is the fourth parameter added, index 3.
    EXPECT_EQ (tagOf(), juce::var (3));

    // A later tag for a parameter that cannot be automated, or does not exist, clears the old one.
    qorAaxAutomation::tagComponentWithParameter (c, processor.state, "hidden");
    EXPECT_EQ (tagOf(), juce::var ("none"));
    qorAaxAutomation::tagComponentWithParameter (c, processor.state, "high");
    qorAaxAutomation::tagComponentWithParameter (c, processor.state, "nothing");
    EXPECT_EQ (tagOf(), juce::var ("none"));
}

class AaxEditor : public AaxAutomation
{
protected:
    SmallProcessor processor;
    qorAaxAutomation::ScopedWrapperTypeOverride aax { juce::AudioProcessor::wrapperType_AAX };
    TestEditor editor { processor };
    // Members initialise in declaration order, so the AAX override exists before the editor is
    // built and the editor exists before this reference to its shield is bound.
    Shield& shield = *editor.getGestureShield();
    testkit::DesktopWindow window { editor };
    testkit::Mouse mouse { window };

    // What a host sees after a click at p: whether the shield took it, and the index it reports.
    std::pair<bool, int> click (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Whether the shield claims the point is read by hit-testing before the click; the index
        // comes from the shield after the click has been delivered.
        const bool claimed = editor.getComponentAt (p) == &shield;
        mouse.click (p.toFloat(), mods);
        return { claimed, editor.getControlParameterIndex (shield) };
    }
};

TEST_F (AaxEditor, ShieldCoversTheEditorAndStaysOnTop)
{
    // The shield fills the editor but takes neither keyboard focus nor accessibility, so it stays
    // invisible to keyboard and screen-reader users.
    EXPECT_EQ (shield.getBounds(), editor.getLocalBounds());
    EXPECT_FALSE (shield.getWantsKeyboardFocus());
    EXPECT_FALSE (shield.isAccessible());

    editor.setSize (500, 300);
    EXPECT_EQ (shield.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));

    juce::Component overlay;
    editor.addAndMakeVisible (overlay);
    // After another child is added the shield is still the last child, which keeps it on top of
    // every control.
    EXPECT_EQ (editor.getChildren().getLast(), &shield);
    editor.removeChildComponent (&overlay);
}

TEST_F (AaxEditor, AutomationClickFindsTheControlsParameter)
{
    // index is what the host reads after the click. Every case follows a claimed click on the
    // range control's left half (index 2), which an unclaimed click never reaches the shield to
    // replace.
    struct Case { const char* name; juce::Point<int> at; bool claimed; int index; };
    // Claimed clicks on an untaggable or out-of-range control still report -1. Unclaimed cases
    // (text field, disabled knob, untagged control, empty area) keep the 2 left by the earlier
    // click.
    const Case cases[] = {
        { "tagged knob", { 25, 25 }, true, 0 },
        { "text field", { 75, 25 }, false, 2 },
        { "parameter that cannot be automated", { 125, 25 }, true, -1 },
        { "index beyond the list", { 175, 25 }, true, -1 },
        { "left half of the range control", { 210, 25 }, true, 2 },
        { "right half of the range control", { 240, 25 }, true, 3 },
        { "disabled knob", { 275, 25 }, false, 2 },
        { "bare child of a tagged panel", { 325, 25 }, true, 0 },
        { "untagged control", { 375, 25 }, false, 2 },
        { "empty editor area", { 25, 75 }, false, 2 },
    };

    for (const auto& c : cases)
    {
        click ({ 210, 25 }); // leaves an index behind that every claimed click must replace
        const auto [claimed, index] = click (c.at);
        EXPECT_EQ (claimed, c.claimed) << c.name;
        EXPECT_EQ (index, c.index) << c.name;
    }
}

TEST_F (AaxEditor, ClicksFallThroughWithoutTheFullGesture)
{
    struct Case { const char* name; void (*change) (KeyState&); };
    const Case cases[] = {
        { "shift held", [] (KeyState& k) { k.shift = true; } },
        { "no system key", [] (KeyState& k) { k.systemKey = false; } },
        { "left button up", [] (KeyState& k) { k.leftButton = false; } },
    };

    for (const auto& c : cases)
    {
        keys = automationKeys();
        c.change (keys);
        // Unlike getAaxModifierMode, which ignores the left button, the shield claims a point only
        // while the left button is down as well.
        EXPECT_EQ (editor.getComponentAt (25, 25), &editor.knob) << c.name;
    }

    keys = automationKeys();
    keys.alt = true;
    // Alt turns the mode into 2, yet the shield still claims the knob and reports index 0.
    EXPECT_EQ (click ({ 25, 25 }), std::make_pair (true, 0)) << "alt makes no difference";

    // A right click that reaches the shield reports nothing.
    click ({ 25, 25 });
    // The click before this one leaves index 0, so the -1 shows the right-button click replaced it
    // rather than leaving it untouched.
    EXPECT_EQ (click ({ 25, 25 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier)).second, -1);
    // The tagged knob reports -1 itself; only the shield answers.
    EXPECT_EQ (editor.getControlParameterIndex (editor.knob), -1) << "only the shield answers";
}

TEST_F (AaxEditor, ModalComponentTakesPrecedence)
{
    // The dialog has no size, so it is not what the point hits; the shield stays out of the hit
    // test only while a modal component exists.
    juce::Component dialog;
    dialog.setVisible (true);
    editor.addAndMakeVisible (dialog);
    dialog.enterModalState (false);
    EXPECT_NE (editor.getComponentAt (25, 25), &shield);
    dialog.exitModalState (0);
    EXPECT_EQ (editor.getComponentAt (25, 25), &shield);
}
} // namespace
