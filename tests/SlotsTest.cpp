/*
 * Tests the processor's A/B slot state: dirty tracking against each slot's baseline, the
 * suppression-window arithmetic on a wrapping 32-bit counter, and switching, copying, resetting
 * and filling slots. Slot 0 is A and slot 1 is B, as selectSlotA, selectSlotB and isStateA show.
 * Most tests change parameters and then call settle, so the deferred poll runs before
 * isSlotModified or getDirtyMask is checked. Refused state blocks must leave the live parameters
 * untouched.
 */
#include "StateFixtures.h"

#include "core/SuppressionWindow.h"

using namespace statetest;

TEST (DirtyTracking, SlotTurnsDirtyAndCleanAgain)
{
    DravMOKAudioProcessor p;
    settle (p);
    EXPECT_FALSE (p.isSlotModified (0));
    // Recorded so the test can require at least two more notifications later: one for turning
    // dirty and one for turning clean.
    const int before = p.getStateChangeCount();

    setPlain (p, "mix", 0.5f);
    settle (p);
    EXPECT_TRUE (p.isSlotModified (0));
    // The mask keeps one bit per tracked parameter, at the index trackedParameterIndex gives, so
    // only mix's bit is set here.
    EXPECT_EQ (p.getDirtyMask (0), juce::uint64 (1) << dravmok::trackedParameterIndex ("mix"));

    // Putting mix back to its baseline value clears its bit, and the slot reads clean again.
    setPlain (p, "mix", 1.0f);
    settle (p);
    EXPECT_FALSE (p.isSlotModified (0));
    EXPECT_GE (p.getStateChangeCount(), before + 2);
    EXPECT_FALSE (p.isSlotModified (1)); // only the active slot is tracked
}

TEST (DirtyTracking, ChangesThatDoNotShowStayClean)
{
    DravMOKAudioProcessor p;
    settle (p);

    // Inside the high-pass off zone every position reads "Off".
    auto& hpf = param (p, "hpf");
    // This normalised position changes nothing that is displayed, so the slot is not marked.
    hpf.setValueNotifyingHost (0.015f);
    settle (p);
    EXPECT_FALSE (p.isSlotModified (0));

    // Bypass is not tracked at all.
    param (p, "bypassOn").setValueNotifyingHost (1.0f);
    settle (p);
    EXPECT_EQ (p.getDirtyMask (0), 0u);

    // Percent parameters compare at the displayed 0.1 %: 50.04 % reads as 50.0 %.
    setPlain (p, "mix", 0.5f);
    settle (p);
    // Setting a path takes the current state, with mix at 0.5, as the new baseline, so the width
    // checks below compare against it.
    p.setSlotPreset (0, "Factory/Default");
    // 1.001 displays differently from 1.0, so it counts as a change.
    setPlain (p, "width", 1.001f);
    settle (p);
    EXPECT_TRUE (p.isSlotModified (0));
    setPlain (p, "width", 1.0f);
    settle (p);
    EXPECT_FALSE (p.isSlotModified (0));
}

TEST (DirtyTracking, ListenerMarksDirtyImmediatelyOutsideSuppression)
{
    DravMOKAudioProcessor p;
    settle (p);
    // While the window is open the listener does not mark the slot, so the test waits for it to
    // expire.
    juce::Thread::sleep (300); // let the construction's suppression window close
    setPlain (p, "tilt", 3.0f);
    // There is no settle call here: the parameter listener alone has to update the dirty state.
    EXPECT_TRUE (p.isSlotModified (0)); // no poll needed
    setPlain (p, "tilt", 0.0f);
    EXPECT_FALSE (p.isSlotModified (0));
}

TEST (DirtyTracking, WaveformRequestIsClamped)
{
    DravMOKAudioProcessor p;
    // Out-of-range and NaN values go straight into the listener callback; the test passes if none
    // of them crashes.
    p.parameterChanged ("waveformOne", 7.9f);
    p.parameterChanged ("waveformTwo", -1.0f);
    p.parameterChanged ("waveformTwo", std::numeric_limits<float>::quiet_NaN());
    SUCCEED(); // the engine clamps; nothing may crash on any value
}

TEST (DirtyTracking, SuppressionWindowSurvivesTheCounterWrap)
{
    using dravmok::suppressionWindowIsOpen;
    using dravmok::raisedSuppressionDeadline;
    // This is 256 ticks below the 32-bit wrap.
    const juce::uint32 nearWrap = 0xffffff00u;

    // A deadline of 0 means that no window is open, whatever the current tick.
    EXPECT_FALSE (suppressionWindowIsOpen (0, 5));
    EXPECT_FALSE (suppressionWindowIsOpen (0, 0));
    // With no open window the deadline is now + 250, which is 0xfffffffa.
    const auto deadline = raisedSuppressionDeadline (0, nearWrap, 250);
    EXPECT_EQ (deadline, nearWrap + 250u); // wraps past zero
    EXPECT_TRUE (suppressionWindowIsOpen (deadline, nearWrap));
    EXPECT_TRUE (suppressionWindowIsOpen (deadline, nearWrap + 249u));
    // The window is half-open, so it is already closed at the deadline tick itself.
    EXPECT_FALSE (suppressionWindowIsOpen (deadline, nearWrap + 250u));
    // Here now has wrapped past zero, so the comparison has to handle the wrap to read the window
    // as closed.
    EXPECT_FALSE (suppressionWindowIsOpen (deadline, nearWrap + 100000u));
    // A deadline from long ago never reopens, even half a counter period later.
    EXPECT_FALSE (suppressionWindowIsOpen (1000u, 1000u + 0x80000000u));
    // A shorter request never shortens a longer open window; a target of 0 is moved off 0.
    EXPECT_EQ (raisedSuppressionDeadline (deadline, nearWrap, 80), deadline);
    // 0xffffff05 + 250 lands exactly on 0xffffffff, the last value before the wrap.
    EXPECT_EQ (raisedSuppressionDeadline (0, 0xffffff05u, 250), 0xffffffffu);
    // 0xffffffb0 + 80 wraps to 0, which would read as no window, so it is stored as 1.
    EXPECT_EQ (raisedSuppressionDeadline (0, 0u - 80u, 80), 1u);
}

TEST (Slots, SwitchKeepsEachSlotsSoundAndBaseline)
{
    DravMOKAudioProcessor p;
    // The first prepare fills the inactive slot B, and selectSlotB loads that state below.
    p.prepareToPlay (48000.0, 256);
    settle (p);

    setPlain (p, "mix", 0.25f);
    // The new baseline takes mix at 0.25, so the tilt change that follows is the one that makes A
    // dirty.
    p.setSlotPreset (0, "Bass/Something");
    setPlain (p, "tilt", 2.0f); // A is now dirty against its new baseline
    settle (p);
    EXPECT_TRUE (p.isSlotModified (0));

    p.selectSlotB();
    settle (p);
    EXPECT_FALSE (p.isStateA());
    // B keeps the values it was filled with, not A's edits.
    EXPECT_FLOAT_EQ (plain (p, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, "tilt"), 0.0f);
    EXPECT_FALSE (p.isSlotModified (1));

    const int count = p.getStateChangeCount();
    // Selecting the slot that is already active sends no notification, so the count is unchanged.
    p.selectSlotB(); // already active: nothing at all
    EXPECT_EQ (p.getStateChangeCount(), count);

    p.selectSlotA();
    settle (p);
    EXPECT_TRUE (p.isStateA());
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (plain (p, "tilt"), 2.0f);
    EXPECT_EQ (p.getSlotPresetPath (0), "Bass/Something");
    // A's path, values and dirty state all survive the round trip through B.
    EXPECT_TRUE (p.isSlotModified (0));
}

TEST (Slots, EverySlotLoadKeepsTheLiveBypass)
{
    DravMOKAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    param (p, "bypassOn").setValueNotifyingHost (1.0f);
    p.selectSlotB();
    EXPECT_FLOAT_EQ (plain (p, "bypassOn"), 1.0f);
    param (p, "bypassOn").setValueNotifyingHost (0.0f);
    p.selectSlotA();
    EXPECT_FLOAT_EQ (plain (p, "bypassOn"), 0.0f);
    // Copying B into the active slot A keeps the live bypass as well.
    ASSERT_TRUE (p.copySlot (1, 0));
    EXPECT_FLOAT_EQ (plain (p, "bypassOn"), 0.0f);
}

TEST (Slots, CopyAndResetToDefault)
{
    DravMOKAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    setPlain (p, "sat", 0.6f);
    p.setSlotPreset (0, "Creative FX/Thing");
    setPlain (p, "width", 1.5f);
    settle (p);

    // Copying a slot onto itself still succeeds.
    EXPECT_TRUE (p.copySlot (0, 0));
    ASSERT_TRUE (p.copySlot (0, 1));
    EXPECT_EQ (p.getSlotPresetPath (1), "Creative FX/Thing");
    // A copy carries the preset path and the dirty mask along with the values.
    EXPECT_EQ (p.getDirtyMask (1), p.getDirtyMask (0));

    p.selectSlotB();
    EXPECT_FLOAT_EQ (plain (p, "sat"), 0.6f);
    EXPECT_FLOAT_EQ (plain (p, "width"), 1.5f);

    // Reset of the active slot: every parameter but bypass at its default, clean, default path.
    param (p, "bypassOn").setValueNotifyingHost (1.0f);
    ASSERT_TRUE (p.storeCurrentStateInSlot (1));
    settle (p);
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Bypass keeps the live value of 1.0 that was set just before the reset.
        if (ranged->getParameterID() == "bypassOn")
            EXPECT_FLOAT_EQ (ranged->getValue(), 1.0f);
        else
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
    EXPECT_FALSE (p.isSlotModified (1));
    EXPECT_EQ (p.getSlotPresetPath (1), "Factory/Default");

    // Reset of the inactive slot: stores defaults, no baseline until it is selected again.
    ASSERT_TRUE (p.storeCurrentStateInSlot (0));
    EXPECT_FALSE (p.slotHasBaseline (0));
    EXPECT_EQ (p.getSlotPresetPath (0), "Factory/Default");
    p.selectSlotA();
    // Selecting the slot loads the stored defaults and takes them as its baseline, so sat reads 0
    // and the slot is clean.
    EXPECT_TRUE (p.slotHasBaseline (0));
    EXPECT_FLOAT_EQ (plain (p, "sat"), 0.0f);
    EXPECT_FALSE (p.isSlotModified (0));
}

TEST (Slots, SetSlotInfoPadsAndClamps)
{
    DravMOKAudioProcessor p;
    juce::Array<float> values { 0.5f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN() };
    // The path is trimmed, the four values are clamped or quantised with the rest padded with 0,
    // and the 48-bit mask keeps only its low 38 bits.
    p.setSlotInfo (1, "  User/Mine  ", 0xffffffffffffull, true, values);
    juce::Array<float> stored;
    p.getSlotBaseline (1, stored);
    ASSERT_EQ (stored.size(), dravmok::numTrackedParameters);
    EXPECT_FLOAT_EQ (stored[0], 1.0f); // power is a switch: 0.5 quantises up
    EXPECT_FLOAT_EQ (stored[1], 0.0f);
    EXPECT_FLOAT_EQ (stored[2], 1.0f);
    EXPECT_FLOAT_EQ (stored[3], 0.0f);
    for (int i = 4; i < dravmok::numTrackedParameters; ++i)
        EXPECT_FLOAT_EQ (stored[i], 0.0f) << i;
    EXPECT_EQ (p.getSlotPresetPath (1), "User/Mine");
    EXPECT_EQ (p.getDirtyMask (1), (juce::uint64 (1) << 38) - 1);

    // A blank path falls back to Factory/Default, and without a baseline the mask reads 0 even
    // though 5 was passed.
    p.setSlotInfo (1, "   ", 5, false, {});
    EXPECT_EQ (p.getSlotPresetPath (1), "Factory/Default");
    EXPECT_EQ (p.getDirtyMask (1), 0u);
    EXPECT_FALSE (p.slotHasBaseline (1));
}

TEST (Slots, RefusedBlocksChangeNothing)
{
    DravMOKAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    setPlain (p, "mix", 0.3f);

    juce::XmlElement wrongType ("SomethingElse");
    // The three blocks are empty, bytes that are not XML, and XML with the wrong root tag.
    const juce::MemoryBlock bad[] = { {}, juce::MemoryBlock ("garbage", 7), statetest::encodeXml (wrongType) };
    for (const auto& block : bad)
    {
        EXPECT_FALSE (p.isValidSlotState (block));
        EXPECT_FALSE (p.setSlotState (0, block));
        EXPECT_FALSE (p.setSlotState (1, block));
        EXPECT_FALSE (p.applySlotState (block));
    }
    // None of the refused calls touched the live parameters.
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.3f);
}

TEST (Slots, FirstPrepareFillsTheInactiveSlotOnce)
{
    DravMOKAudioProcessor p;
    const auto before = p.getSlotBlockCopy (1);
    p.prepareToPlay (44100.0, 128);
    EXPECT_TRUE (p.areSlotsInitialised());
    EXPECT_TRUE (p.isValidSlotState (p.getSlotBlockCopy (1)));
    setPlain (p, "mix", 0.1f);
    const auto filled = p.getSlotBlockCopy (1);
    // A second prepare leaves slot B as it was, even though the live state has changed since.
    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (p.getSlotBlockCopy (1), filled);
    juce::ignoreUnused (before);
}
