/*
 * Tests for copying a slot's state between plug-in instances through a clipboard shared by the
 * whole process, for the state menu's actions and the slot flash they show, for copy and paste
 * racing a host's save and restore on other threads, and for the menu in real call-out boxes over
 * real windows. Instance pairs a processor with its editor, and ClipboardTest empties the
 * clipboard around each test because every instance sees the same one. The real-window tests are
 * skipped without a display, drive the mouse through the window's peer, and pump messages until
 * closed boxes are really gone.
 */
#include "core/ParameterDocument.h"
#include "editor/PluginEditor.h"
#include "editor/StateMenu.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/CalloutMenus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Converts the plain value through the parameter's own range before notifying the host. The
// ASSERT_NE leaves only this helper, so an unknown id fails the test while the caller goes on.
void setPlain (DravMOKAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Reads the parameter's normalised value back through its range, so the result is in the same
// plain units that setPlain takes.
float plain (DravMOKAudioProcessor& p, const char* id)
{
    auto* parameter = p.getParameterState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// The parameter's default, in plain units, for comparing against a slot that was reset.
float defaultPlain (DravMOKAudioProcessor& p, const char* id)
{
    auto* parameter = p.getParameterState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// Copies the slot's baseline into a fresh array so two slots' baselines can be compared with ==.
juce::Array<float> baselineOf (DravMOKAudioProcessor& p, int slot)
{
    juce::Array<float> values;
    p.getSlotBaseline (slot, values);
    return values;
}

// The dirty-mask bit of a tracked parameter is its index in trackedParameterIds: an id at index 3
// gives 1 << 3 = 8. An unknown id fails the test and returns 0, which matches no bit.
juce::uint64 trackedBit (const juce::String& id)
{
    for (size_t i = 0; i < dravmok::trackedParameterIds.size(); ++i)
        if (id == dravmok::trackedParameterIds[i])
            return juce::uint64 (1) << i;
    ADD_FAILURE() << id;
    return 0;
}

// Encodes XML in the binary form that getXmlFromBinary reads back, so hand-edited documents can be
// put on the clipboard.
juce::MemoryBlock encode (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// A distinct sound in slot A under a preset name, made dirty by one more change after the name
// was given (so the baseline is the named sound, and the mix differs from it).
void makeDirtyNamedSound (DravMOKAudioProcessor& p)
{
    setPlain (p, "rateOne", 0.35f);
    setPlain (p, "detuneTwo", 0.4f);
    setPlain (p, "tilt", -4.0f);
    // The name is given with spaces around it; the tests later expect "User/Warm Room" without
    // them.
    p.setSlotPreset (0, "  User/Warm Room ");
    // Changed after the name, so the mix is the one difference from the named baseline.
    setPlain (p, "mix", 0.25f);
    // Lets the processor poll the changes, so its dirty mask is up to date before anything is
    // copied.
    p.handleAsyncUpdate();
}

// One plug-in instance with its window.
struct Instance
{
    // Declared before the editor, so the processor is built first and destroyed last.
    DravMOKAudioProcessor processor;
    std::unique_ptr<DravMOKAudioProcessorEditor> editor = std::make_unique<DravMOKAudioProcessorEditor> (processor);

    DravMOKAudioProcessorEditor::Controls& c() { return editor->getControls(); }
    EphemeralOverlay& flash() { return c().clickFlashOverlay; }
    BarButton& slotButton (int slot) { return slot == 0 ? c().slotAButton : c().slotBButton; }

    // The slot button the slot flash is playing over, or -1.
    int flashedSlot()
    {
        auto& f = flash();
        // Only a flash that has just started, with two cycles to go and a parent of the editor
        // itself, counts; a flash that was moved into a panel reads as none.
        if (! f.isAnimating() || f.getParentComponent() != editor.get() || f.getCyclesLeft() != 2)
            return -1;
        // The flash covers exactly the bounds of the slot button it plays over.
        for (int s = 0; s < 2; ++s)
            if (f.getBounds() == slotButton (s).getBounds())
                return s;
        return -1;
    }

    // Stops and hides any running flash, so flashedSlot reads -1 until a new action starts one.
    void stopFlash()
    {
        flash().stopTimer();
        flash().setVisible (false);
    }
};

// The clipboard is shared by the whole test process: every test starts and ends with it empty.
struct ClipboardTest : ::testing::Test
{
    void SetUp() override { StateClipboard::get().clear(); }
    void TearDown() override { StateClipboard::get().clear(); }
};
} // namespace

//==============================================================================
using StateClipboardTransfer = ClipboardTest;

TEST_F (StateClipboardTransfer, CopyInOneInstancePasteInAnotherCarriesSoundPathDirtyFlagAndBaseline)
{
    Instance source, target;
    makeDirtyNamedSound (source.processor);
    // The source slot must be dirty, or the flag that is carried over would prove nothing.
    ASSERT_NE (source.processor.getDirtyMask (0), 0u);

    // An empty clipboard holds no state for any processor.
    EXPECT_FALSE (StateClipboard::get().holdsStateFor (target.processor));
    ASSERT_TRUE (source.editor->copySlotToClipboard (0));
    EXPECT_TRUE (StateClipboard::get().holdsStateFor (target.processor));

    // Into the inactive slot: only the slot changes; selecting it brings the sound.
    const float liveMixBefore = plain (target.processor, "mix");
    // Slot A is active on a new instance, so slot 1 is the inactive one here.
    ASSERT_TRUE (target.editor->pasteSlotFromClipboard (1));
    EXPECT_EQ (plain (target.processor, "mix"), liveMixBefore);
    EXPECT_EQ (target.processor.getSlotPresetPath (1), "User/Warm Room");
    EXPECT_EQ (target.processor.getDirtyMask (1), 1u); // the flag crosses, not the bits
    EXPECT_TRUE (target.processor.slotHasBaseline (1));
    EXPECT_EQ (baselineOf (target.processor, 1), baselineOf (source.processor, 0));

    // Selecting slot B loads its stored sound into the live parameters.
    target.processor.selectSlotB();
    for (auto* id : { "rateOne", "detuneTwo", "tilt", "mix" })
        EXPECT_FLOAT_EQ (plain (target.processor, id), plain (source.processor, id)) << id;
    // Against the carried baseline, exactly the mix differs.
    EXPECT_EQ (target.processor.getDirtyMask (1), trackedBit ("mix"));

    // Into the active slot the sound goes live at once, and the live bypass stays.
    Instance third;
    // Bypass is switched on live before the paste, to show that pasting into the active slot keeps
    // it.
    setPlain (third.processor, "bypassOn", 1.0f);
    ASSERT_TRUE (third.editor->pasteSlotFromClipboard (0));
    EXPECT_FLOAT_EQ (plain (third.processor, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (plain (third.processor, "bypassOn"), 1.0f);
    EXPECT_EQ (third.processor.getSlotPresetPath (0), "User/Warm Room");
}

TEST_F (StateClipboardTransfer, BlankPathIsCopiedAsTheDefaultPresetAndACleanSlotStaysClean)
{
    Instance source, target;
    juce::Array<float> none;
    // A path of nothing but spaces and no baseline, which the copy must turn into the default
    // preset's path.
    source.processor.setSlotInfo (1, "   ", 0, false, none);

    ASSERT_TRUE (source.editor->copySlotToClipboard (1));
    {
        auto& clipboard = StateClipboard::get();
        // The clipboard's fields are read directly, so they are read under its own lock.
        const juce::ScopedLock lock (clipboard.lock);
        EXPECT_EQ (clipboard.presetPath, "Factory/Default");
        EXPECT_FALSE (clipboard.dirty);
        EXPECT_FALSE (clipboard.hasBaseline);
    }

    // The target slot gets another path first, so the paste has to overwrite it.
    target.processor.setSlotPreset (1, "User/Other");
    ASSERT_TRUE (target.editor->pasteSlotFromClipboard (1));
    EXPECT_EQ (target.processor.getSlotPresetPath (1), "Factory/Default");
    EXPECT_EQ (target.processor.getDirtyMask (1), 0u);
    EXPECT_FALSE (target.processor.slotHasBaseline (1));
}

// Whatever the clipboard holds, only a parameter document this plug-in accepts reaches a slot.
TEST_F (StateClipboardTransfer, NothingButAReadableParameterDocumentReachesASlot)
{
    Instance instance;
    auto& p = instance.processor;

    juce::MemoryBlock validBlock;
    // A real slot document, which each bad case below is built from or measured against.
    ASSERT_TRUE (p.getSlotState (0, validBlock));
    const auto valid = juce::AudioProcessor::getXmlFromBinary (validBlock.getData(), (int) validBlock.getSize());
    ASSERT_NE (valid, nullptr);

    auto withParam = [&] (const juce::String& id, const juce::String& value) {
        auto xml = std::make_unique<juce::XmlElement> (*valid);
        auto* param = xml->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
        return encode (*xml);
    };

    // The first half of a valid document.
    juce::MemoryBlock truncated (validBlock.getData(), validBlock.getSize() / 2);
    juce::MemoryBlock garbage (64);
    // Sixty-four bytes of one repeated value, which are no document at all.
    garbage.fillWith (0x5a);
    auto foreignXml = std::make_unique<juce::XmlElement> (*valid);
    // The same content under another root tag.
    foreignXml->setTagName ("OtherPluginParams");
    auto nested = std::make_unique<juce::XmlElement> (*valid);
    // A valid document with an extra STATE group nested inside.
    nested->createNewChildElement ("STATE");

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "nothing copied", {} },
        { "garbage", garbage },
        { "truncated", truncated },
        { "another plug-in's document", encode (*foreignXml) },
        { "unreadable value", withParam ("mix", "lots") },
        { "unknown parameter", withParam ("feedbackOne", "0.5") },
        { "nested group", encode (*nested) },
    };

    // The live mix, slot B's stored block and path, and the state change count are recorded, so
    // each case can show that nothing moved.
    setPlain (p, "mix", 0.33f);
    const auto blockB = p.getSlotBlockCopy (1);
    const auto pathB = p.getSlotPresetPath (1);
    const int changes = p.getStateChangeCount();

    for (const auto& c : cases)
    {
        {
            auto& clipboard = StateClipboard::get();
            const juce::ScopedLock lock (clipboard.lock);
            clipboard.state = juce::MemoryBlock (c.bytes); // copy-assigning an empty block is undefined
            clipboard.presetPath = "User/Intruder";
            clipboard.dirty = true;
            clipboard.hasBaseline = true;
            // Every field but the document looks like a full copy, so only the document decides
            // whether a paste happens.
            clipboard.baseline.assign (38, 1.0f);
        }
        instance.stopFlash();

        EXPECT_FALSE (StateClipboard::get().holdsStateFor (p)) << c.name;
        // Pastes go through the menu handler into both slots, the active one and the inactive one.
        instance.editor->onStateMenuPaste (0);
        instance.editor->onStateMenuPaste (1);
        EXPECT_FLOAT_EQ (plain (p, "mix"), 0.33f) << c.name;
        EXPECT_EQ (p.getSlotBlockCopy (1), blockB) << c.name;
        EXPECT_EQ (p.getSlotPresetPath (1), pathB) << c.name;
        EXPECT_EQ (p.getStateChangeCount(), changes) << c.name;
        EXPECT_EQ (instance.flashedSlot(), -1) << c.name; // a failed action shows nothing
    }

    // The same clipboard with the untouched document pastes.
    {
        auto& clipboard = StateClipboard::get();
        const juce::ScopedLock lock (clipboard.lock);
        // Only the document is replaced; the intruding path stays, so the paste that follows shows
        // that the path comes along with it.
        clipboard.state = validBlock;
    }
    EXPECT_TRUE (StateClipboard::get().holdsStateFor (p));
    EXPECT_TRUE (instance.editor->pasteSlotFromClipboard (1));
    EXPECT_EQ (p.getSlotPresetPath (1), "User/Intruder");
}

//==============================================================================
using StateMenuActions = ClipboardTest;

TEST_F (StateMenuActions, EachRowDoesItsWorkAndFlashesTheSlotItChanged)
{
    Instance w;
    auto& p = w.processor;
    auto* editor = w.editor.get();

    struct Case
    {
        const char* name;
        std::function<void()> action;
        int flashed;
        std::function<void()> check;
    };

    // The cases run in order and build on each other: B gets "User/Ten", B is copied, A is reset,
    // the copy of B is pasted into A, and finally B is copied across over A's new "User/Mine".
    // Each case names the slot it expects to flash; copying state on B flashes B.
    const Case cases[] = {
        { "Copy A to B", [&] { setPlain (p, "mix", 0.1f); p.setSlotPreset (0, "User/Ten"); editor->onStateMenuCopyAcross (0); }, 1,
          [&] { EXPECT_EQ (p.getSlotPresetPath (1), "User/Ten"); } },
        { "Copy state on B", [&] { editor->onStateMenuCopy (1); }, 1,
          [&] { EXPECT_TRUE (StateClipboard::get().holdsStateFor (p)); } },
        { "Reset A to default", [&] { editor->onStateMenuReset (0); }, 0,
          [&] {
              EXPECT_FLOAT_EQ (plain (p, "mix"), defaultPlain (p, "mix"));
              EXPECT_EQ (p.getSlotPresetPath (0), "Factory/Default");
              EXPECT_EQ (p.getDirtyMask (0), 0u);
          } },
        { "Paste B's state into A", [&] { editor->onStateMenuPaste (0); }, 0,
          [&] {
              EXPECT_FLOAT_EQ (plain (p, "mix"), 0.1f);
              EXPECT_EQ (p.getSlotPresetPath (0), "User/Ten");
          } },
        { "Copy B to A", [&] { p.setSlotPreset (0, "User/Mine"); editor->onStateMenuCopyAcross (1); }, 0,
          [&] { EXPECT_EQ (p.getSlotPresetPath (0), "User/Ten"); } },
    };

    for (const auto& c : cases)
    {
        w.stopFlash();
        c.action();
        EXPECT_EQ (w.flashedSlot(), c.flashed) << c.name;
        c.check();
    }
}

TEST_F (StateMenuActions, SlotFlashIsADoubleWhiteFlashOverTheSlotButton)
{
    Instance w;
    auto& c = w.c();
    auto& overlay = w.flash();

    // A click flash in a panel took the overlay along; the slot flash brings it back.
    c.infoPanel.addChildComponent (overlay);

    struct Case { int argument; bool slotAActive; int flashed; };
    // Each case gives an argument, which slot is active, and the slot expected to flash: 0 and 1
    // flash that slot, while -1 and 7 flash the slot that is not active.
    const Case cases[] = { { 0, true, 0 }, { 1, true, 1 }, { -1, true, 1 }, { -1, false, 0 }, { 7, false, 0 } };

    for (const auto& k : cases)
    {
        if (k.slotAActive)
            w.processor.selectSlotA();
        else
            w.processor.selectSlotB();
        w.stopFlash();
        w.editor->playSlotFlash (k.argument);
        EXPECT_EQ (w.flashedSlot(), k.flashed) << k.argument;
    }

    // Two rises to 0.4 before the overlay hides.
    int peaks = 0;
    bool rising = true;
    float last = overlay.getAlpha();
    // Counts a peak whenever the alpha falls after rising, for at most 100 ticks or until the
    // animation stops.
    for (int tick = 0; tick < 100 && overlay.isAnimating(); ++tick)
    {
        overlay.timerCallback();
        const float now = overlay.getAlpha();
        if (rising && now < last)
        {
            ++peaks;
            EXPECT_NEAR (last, 0.4f, 0.01f);
        }
        rising = now >= last;
        last = now;
    }
    EXPECT_EQ (peaks, 2);
    EXPECT_FALSE (overlay.isVisible());

    // The hidden overlay is shown again at full alpha, so its shape and colour can be read from
    // the picture.
    auto image = testkit::renderWith (34, 34, [&] (juce::Graphics& g) {
        overlay.setVisible (true);
        overlay.setAlpha (1.0f);
        overlay.paintEntireComponent (g, true);
    });
    // White, with the corners of the "A" button: square on the right, rounded on the left.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 17, 17), juce::Colours::white, 2));
    // The top right corner is painted white and the top left is left clear, which is how the
    // square and the rounded sides are told apart.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 33, 0), juce::Colours::white, 2));
    EXPECT_EQ (testkit::pixel (image, 0, 0).getAlpha(), 0);
    EXPECT_EQ (overlay.getParentComponent(), w.editor.get());
}

//==============================================================================
// Cross-thread: copies and pastes between two instances while a host saves and restores their
// state on its own thread. Built with ThreadSanitizer this shows any race or lock-order fault.
TEST (ConcurrencyStateClipboard, CopyAndPasteWhileTheHostSavesAndRestores)
{
    StateClipboard::get().clear();
    DravMOKAudioProcessor first, second;
    setPlain (first, "mix", 0.2f);
    setPlain (second, "mix", 0.8f);
    std::atomic<bool> running { true };

    // The host thread copies the first instance's state into the second, over and over, until the
    // main thread stops it.
    std::thread host ([&] {
        while (running.load())
        {
            juce::MemoryBlock chunk;
            first.getStateInformation (chunk);
            second.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }
    });

    // A second window's thread copies slot B of the second instance and pastes it into the first,
    // while the main thread does the opposite.
    std::thread otherWindow ([&] {
        for (int i = 0; i < 100; ++i)
        {
            StateClipboard::get().copyFrom (second, 1);
            StateClipboard::get().pasteInto (first, 1);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        // Alternates between slots A and B of the first instance; every copy must succeed despite
        // the other threads.
        EXPECT_TRUE (StateClipboard::get().copyFrom (first, i % 2));
        StateClipboard::get().holdsStateFor (second);
        StateClipboard::get().pasteInto (second, 1);
    }

    // The window thread is joined first, so the host thread keeps restoring state while every copy
    // and paste is still running.
    otherWindow.join();
    running.store (false);
    host.join();

    // After the race, the clipboard still holds a state that both instances accept.
    EXPECT_TRUE (StateClipboard::get().holdsStateFor (first));
    EXPECT_TRUE (StateClipboard::get().pasteInto (second, 0));
    StateClipboard::get().clear();
}

//==============================================================================
// The menu in real call-out boxes over real windows.
namespace
{
// The mouse of a real window, through its peer (the system pointer follows).
struct PeerMouse
{
    explicit PeerMouse (juce::Component& w) : window (w) {}

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // The global modifiers are set to match the event, so components that ask about the mouse
        // buttons see the same ones.
        juce::ModifierKeys::currentModifiers = mods;
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        // Moves the system pointer as well, so anything that reads the pointer's position agrees
        // with the event.
        juce::Desktop::setMousePosition (peer->localToGlobal (at).roundToInt());
        // Each event is stamped 40 ms after the one before, so events always arrive in strictly
        // rising time order.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time += 40);
    }

    void click (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto at = testkit::centreIn (target, window);
        // A move, a press and a release, all at the centre of the target.
        send (at, {});
        send (at, button);
        send (at, {});
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

QorDialog::QorStateMenu* menuIn (juce::CallOutBox* box)
{
    // The menu is the box's first child; a null or empty box gives nullptr.
    return box != nullptr && box->getNumChildComponents() > 0 ? dynamic_cast<QorDialog::QorStateMenu*> (box->getChildComponent (0))
                                                                : nullptr;
}

struct RealWindowStateMenu : ClipboardTest
{
    void SetUp() override
    {
        // Skipped before the clipboard is touched, so a skipped test leaves it as it was.
        SKIP_WITHOUT_REAL_DISPLAY();
        ClipboardTest::SetUp();
    }

    // Right-clicks the slot's button and waits for the menu.
    static QorDialog::QorStateMenu* openMenu (Instance& w, testkit::RealWindow& window, int slot)
    {
        EXPECT_TRUE (window.bringToFrontWithFocus());
        // The right-click opens the menu at once; the box is read straight after the click,
        // without pumping.
        PeerMouse (*w.editor).click (w.slotButton (slot), juce::ModifierKeys::rightButtonModifier);
        return menuIn (w.editor->getStateMenuBox());
    }

    // A window at the editor's base size, placed 40 pixels down at the given x; tests with two
    // windows place the second at 900.
    static juce::Rectangle<int> at (int x) { return { x, 40, DravMOKAudioProcessorEditor::baseWidth, DravMOKAudioProcessorEditor::baseHeight }; }
};
} // namespace

TEST_F (RealWindowStateMenu, CopyInOneWindowAndPasteInAnother)
{
    Instance one, two;
    testkit::RealWindow windowOne (*one.editor, at (0)), windowTwo (*two.editor, at (900));
    makeDirtyNamedSound (one.processor);

    // Nothing copied yet: paste is offered in neither window.
    auto* menu = openMenu (two, windowTwo, 1);
    ASSERT_NE (menu, nullptr);
    // The menu's title row offers to copy the slot across to the other slot.
    EXPECT_EQ (menu->titleButton.getButtonText(), "Copy B to A");
    EXPECT_FALSE (menu->pasteButton.isEnabled());
    juce::Component::SafePointer<juce::CallOutBox> boxTwo (two.editor->getStateMenuBox());
    // Closing clears the editor's pointer at once, while the box itself lives on until messages
    // are pumped.
    two.editor->closeStateMenu();
    EXPECT_EQ (two.editor->getStateMenuBox(), nullptr);
    ASSERT_TRUE (testkit::pumpUntil ([&] { return boxTwo == nullptr; })); // until then it still holds the modal state

    menu = openMenu (one, windowOne, 0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->titleButton.getButtonText(), "Copy A to B");
    EXPECT_FALSE (menu->pasteButton.isEnabled());
    juce::Component::SafePointer<juce::CallOutBox> boxOne (one.editor->getStateMenuBox());
    EXPECT_EQ (boxOne->getParentComponent(), one.editor.get());
    // The menu is laid out at a fixed 160 by 128 pixels.
    EXPECT_EQ (menu->getWidth(), 160);
    EXPECT_EQ (menu->getHeight(), 128);

    // Copying flashes the slot that was copied and closes the menu.
    PeerMouse (*one.editor).click (menu->copyButton);
    EXPECT_EQ (one.flashedSlot(), 0);
    EXPECT_EQ (one.editor->getStateMenuBox(), nullptr);
    EXPECT_TRUE (testkit::pumpUntil ([&] { return boxOne == nullptr; }));

    menu = openMenu (two, windowTwo, 1);
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menu->pasteButton.isEnabled());
    // Pasting flashes the slot it filled.
    PeerMouse (*two.editor).click (menu->pasteButton);
    EXPECT_EQ (two.flashedSlot(), 1);

    EXPECT_EQ (two.processor.getSlotPresetPath (1), "User/Warm Room");
    EXPECT_EQ (two.processor.getDirtyMask (1), 1u);
    EXPECT_EQ (baselineOf (two.processor, 1), baselineOf (one.processor, 0));
    // A real click on the B button selects slot B, which brings the pasted sound live.
    PeerMouse (*two.editor).click (two.c().slotBButton);
    EXPECT_FALSE (two.processor.isStateA());
    EXPECT_FLOAT_EQ (plain (two.processor, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (plain (two.processor, "rateOne"), plain (one.processor, "rateOne"));
}

TEST_F (RealWindowStateMenu, OpeningAgainReplacesTheOpenMenu)
{
    Instance w;
    testkit::RealWindow window (*w.editor, at (0));

    ASSERT_NE (openMenu (w, window, 0), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> first (w.editor->getStateMenuBox());

    // Showing the menu again while one is open replaces it with a new box.
    w.editor->showStateMenu (1);
    auto* second = w.editor->getStateMenuBox();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first.getComponent());
    EXPECT_EQ (menuIn (second)->titleButton.getButtonText(), "Copy B to A");
    // The old box is either gone already or hidden while it waits to be deleted.
    EXPECT_TRUE (first == nullptr || ! first->isVisible());
    EXPECT_TRUE (testkit::pumpUntil ([&] { return first == nullptr; }));
    EXPECT_EQ (w.editor->getStateMenuBox(), second);

    // Asked from another thread, the close waits for the message thread.
    juce::Component::SafePointer<juce::CallOutBox> open (second);
    // The close is asked for on another thread, so the pointer still names the box until the
    // message thread handles the close.
    std::thread ([&] { w.editor->closeStateMenu(); }).join();
    EXPECT_EQ (w.editor->getStateMenuBox(), second);
    EXPECT_TRUE (testkit::pumpUntil ([&] { return open == nullptr; }));
    EXPECT_EQ (w.editor->getStateMenuBox(), nullptr);
}

TEST_F (RealWindowStateMenu, ClosingTheWindowTakesTheMenuAlongAndLeavesItsRowsInert)
{
    // Runs once with the menu still open and once with it already fading out when the window goes.
    for (const bool fading : { false, true })
    {
        // The window sits in a host's window, as a plug-in's does, and goes before it.
        Instance w;
        // The editor sits inside a host window, so it is destroyed while the real window stays on
        // screen.
        juce::Component hostWindow;
        hostWindow.setSize (w.editor->getWidth(), w.editor->getHeight());
        hostWindow.addAndMakeVisible (*w.editor);
        testkit::RealWindow window (hostWindow, at (0));

        auto* menu = openMenu (w, window, 0);
        ASSERT_NE (menu, nullptr);
        juce::Component::SafePointer<juce::CallOutBox> box (w.editor->getStateMenuBox());
        juce::Component::SafePointer<QorDialog::QorStateMenu> rows (menu);
        if (fading)
            w.editor->closeStateMenu();

        // The editor goes first, while its menu box is still a child on the screen.
        w.editor.reset();

        // The rows outlive the window until the posted dismiss arrives: they must do nothing.
        ASSERT_NE (rows, nullptr);
        // The rows' buttons are clicked after their editor is gone; nothing may reach the
        // clipboard.
        rows->copyButton.onClick();
        rows->resetButton.onClick();
        EXPECT_FALSE (StateClipboard::get().holdsStateFor (w.processor));

        testkit::pumpMessages (20); // well inside the 250 ms fade
        EXPECT_EQ (box, nullptr) << (fading ? "fading" : "open");
    }
}

// Two instances' windows in one process share the desktop's animator: closing one window must
// leave the other's menu fading in (not stuck invisible but modal), and takes its own waveform
// menu along.
TEST_F (RealWindowStateMenu, ClosingOneWindowLeavesAnotherWindowsMenuFadingIn)
{
    Instance one, two;
    // The first window sits in a host's window, as a plug-in's does, and goes before it.
    juce::Component hostOne;
    hostOne.setSize (one.editor->getWidth(), one.editor->getHeight());
    hostOne.addAndMakeVisible (*one.editor);
    testkit::RealWindow windowOne (hostOne, at (0)), windowTwo (*two.editor, at (900));

    // Opened as their buttons open them; a click into the other window would dismiss the first.
    ASSERT_TRUE (windowTwo.bringToFrontWithFocus());
    showWaveformMenu (*one.editor, one.c().waveformOne, "waveformOne");
    juce::Component::SafePointer<juce::CallOutBox> waveformBox;
    // The waveform menu is found as a call-out box among the first editor's children.
    for (auto* child : one.editor->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            waveformBox = box;
    ASSERT_NE (waveformBox, nullptr) << "the waveform menu did not open";

    two.editor->showStateMenu (0);
    juce::Component::SafePointer<juce::CallOutBox> box (two.editor->getStateMenuBox());
    ASSERT_NE (box, nullptr);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // The new state menu starts in the middle of its fade-in on the desktop's shared animator.
    ASSERT_TRUE (animator.isAnimating (box));

    // Destroying the first editor must cancel only its own menu and leave the other window's fade
    // running.
    one.editor.reset();

    EXPECT_TRUE (animator.isAnimating (box)) << "the other window's fade-in was cancelled";
    EXPECT_TRUE (testkit::pumpUntil ([&] { return box != nullptr && box->getAlpha() >= 1.0f; }));
    EXPECT_TRUE (testkit::pumpUntil ([&] { return waveformBox == nullptr; })) << "the closed window's waveform menu stayed";
}
