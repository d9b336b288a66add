// The processor's A/B slots, dirty tracking and host state.
#include "core/BaselineRecord.h"
#include "core/ParameterDocument.h"
#include "core/PluginProcessor.h"
#include "core/SafeText.h"
#include "core/SuppressionWindow.h"

#include <cmath>
#include <cstdlib>

using namespace dravmok;

namespace
{
// Maps any slot number onto the two slots: negatives become 0 and anything above 1 becomes 1, so 5
// reads slot B and -3 reads slot A.
int clampSlot (int slot) noexcept { return slot < 0 ? 0 : (slot > 1 ? 1 : slot); }

// One bit per tracked parameter, lowest bits first. Every mask stored through setDirtyMask or read
// from host state is ANDed with it, so bits past the tracked parameters never survive. With 10
// tracked parameters it would be 0x3FF.
constexpr juce::uint64 trackedBits = (juce::uint64 (1) << numTrackedParameters) - 1;

bool isTag (const juce::XmlElement& e, const char* name) { return e.getTagName().equalsIgnoreCase (name); }

// Returns the first direct child whose tag matches ignoring case, or nullptr. Later children with
// the same tag are never looked at.
const juce::XmlElement* firstChildTagged (const juce::XmlElement& root, const juce::String& name)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// The fallback applies only when the attribute is absent; a present attribute is read by
// getBoolAttribute.
bool readBoolAttribute (const juce::XmlElement& e, const char* name, bool fallback)
{
    return e.hasAttribute (name) ? e.getBoolAttribute (name, fallback) : fallback;
}

// One slot as the host-state reader builds it before anything is committed.
struct StateSlot
{
    // Starts as the decoded chunk and is replaced by the completed, stripped and re-encoded tree;
    // this is what ends up in slotBlocks.
    juce::MemoryBlock block;
    juce::ValueTree tree;
    // Kept for legacy chunks and for new chunks without a presetAPath or presetBPath attribute.
    juce::String presetPath { "Factory/Default" };
    // Quantised normalised values per tracked parameter. They come from the saved baseline record
    // when it is accepted, else from the slot's own values.
    float baseline[numTrackedParameters] {};
    juce::uint64 dirtyMask = 0;
    bool valid = false;
    // Set only when a baseline record was accepted and a mask attribute was present. It decides
    // whether the restore keeps the saved mask or recomputes it.
    bool maskLoaded = false;
};
} // namespace

//==============================================================================================
// Dirty tracking and change notification

void DravMOKAudioProcessor::announceStateChange()
{
    // The counter grows on every call, but only the call that flips asyncChangeRequested from
    // false to true wakes the poller. Later calls before handleAsyncUpdate clears the flag fold
    // into the same change message.
    stateChangeCount.fetch_add (1, std::memory_order_acq_rel);
    bool expected = false;
    if (asyncChangeRequested.compare_exchange_strong (expected, true, std::memory_order_acq_rel))
        stateChangePoller.request();
}

void DravMOKAudioProcessor::suppressChangeTrackingFor (int milliseconds) noexcept
{
    // Negative windows become 0. The loop reloads the deadline whenever another thread moved it
    // between the load and the exchange. It ends once the computed deadline equals the stored one
    // or the exchange succeeds.
    const auto window = (juce::uint32) juce::jmax (0, milliseconds);
    auto current = suppressUntilMs.load (std::memory_order_acquire);
    for (;;)
    {
        const auto target = raisedSuppressionDeadline (current, juce::Time::getMillisecondCounter(), window);
        if (target == current || suppressUntilMs.compare_exchange_weak (current, target, std::memory_order_acq_rel))
            return;
    }
}

bool DravMOKAudioProcessor::isChangeTrackingSuppressed() const noexcept
{
    // Reads the shared deadline against the millisecond counter on every call, so suppression ends
    // by itself without any reset.
    return suppressionWindowIsOpen (suppressUntilMs.load (std::memory_order_acquire), juce::Time::getMillisecondCounter());
}

float DravMOKAudioProcessor::liveNormalisedValue (int index) const noexcept
{
    // Indexes without a parameter read as 0; updateDirtyMask and captureBaseline skip those
    // indexes anyway.
    auto* p = comparison.parameter (index);
    return p != nullptr ? p->getValue() : 0.0f;
}

void DravMOKAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Non-finite values select 0. Others are clamped to -1..5 and truncated toward zero, so 2.7
    // gives 2, -0.5 gives 0 and 9 gives 5.
    const auto waveformIndex = [newValue] { return std::isfinite (newValue) ? (int) juce::jlimit (-1.0f, 5.0f, newValue) : 0; };
    if (parameterID == "waveformOne")
        signalPath.setWaveformRequested (0, waveformIndex());
    else if (parameterID == "waveformTwo")
        signalPath.setWaveformRequested (1, waveformIndex());

    // While a suppression window is open no dirty bit moves here. The recompute request at the end
    // still goes out, so the mask is rebuilt from the final values afterwards.
    if (! isChangeTrackingSuppressed())
    {
        const int index = trackedParameterIndex (parameterID);
        const int slot = clampSlot (activeSlot.load (std::memory_order_acquire));
        if (index >= 0 && hasBaseline[slot].load (std::memory_order_acquire))
        {
            auto* p = comparison.parameter (index);
            // The parameter's own normalised value is preferred; newValue is only a fallback,
            // clamped into 0..1.
            const float v = p != nullptr ? p->getValue() : juce::jlimit (0.0f, 1.0f, newValue);
            const float q = comparison.quantiseNormalisedValue (index, v);
            const bool match = comparison.valuesMatchForComparison (index, q, baselines[slot][index].load (std::memory_order_relaxed));
            const juce::uint64 bit = juce::uint64 (1) << index;

            // A compare-exchange loop, so a concurrent change to another bit of the same mask is
            // never lost. On failure old is reloaded and the bit applied again.
            auto old = dirtyMasks[slot].load (std::memory_order_acquire);
            juce::uint64 updated;
            do
                updated = match ? (old & ~bit) : (old | bit);
            while (! dirtyMasks[slot].compare_exchange_weak (old, updated, std::memory_order_acq_rel));

            // Only a change between clean and modified is announced: old 0 to 0b100 announces,
            // while 0b100 to 0b110 does not.
            if ((old == 0) != (updated == 0))
                announceStateChange();
        }
    }

    // Requested on every change, suppressed or not, so the message thread later rebuilds the whole
    // mask from the live values.
    dirtyRecomputeRequested.store (true, std::memory_order_release);
    stateChangePoller.request();
}

void DravMOKAudioProcessor::handleAsyncUpdate()
{
    // A lock-free look first keeps the slot lock off the common path. The exchange under the lock
    // then decides, because setStateInformation may withdraw the request while holding the same
    // lock.
    if (dirtyRecomputeRequested.load (std::memory_order_acquire))
    {
        // Taken under the slot lock, so a host-state restore in progress can withdraw the request.
        const juce::ScopedLock sl (slotLock);
        if (dirtyRecomputeRequested.exchange (false, std::memory_order_acq_rel))
            updateDirtyMask (activeSlot.load() != 0 ? 1 : 0);
    }

    // Any nonzero latency is put back to 0 and the host is told of the change.
    if (getLatencySamples() != 0)
    {
        setLatencySamples (0);
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }

    // Clearing the flag set by announceStateChange lets the next announcement wake the poller
    // again. All announcements since the last poll yield one change message.
    if (asyncChangeRequested.exchange (false, std::memory_order_acq_rel))
        sendChangeMessage();
}

void DravMOKAudioProcessor::setDirtyMask (int slot, juce::uint64 mask)
{
    // Out-of-range slots are clamped and untracked bits dropped before the store.
    dirtyMasks[clampSlot (slot)].store (mask & trackedBits, std::memory_order_release);
}

void DravMOKAudioProcessor::updateDirtyMask (int slot)
{
    // Full recompute against the slot's baseline; a slot without a baseline always reads as clean.
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    if (! hasBaseline[s].load())
    {
        setDirtyMask (s, 0);
        return;
    }

    juce::uint64 mask = 0;
    for (int i = 0; i < numTrackedParameters; ++i)
    {
        // Indexes without a parameter keep their bit clear.
        if (comparison.parameter (i) == nullptr)
            continue;
        const float q = comparison.quantiseNormalisedValue (i, liveNormalisedValue (i));
        if (! comparison.valuesMatchForComparison (i, q, baselines[s][i].load()))
            mask |= juce::uint64 (1) << i;
    }

    // Unlike parameterChanged, any difference from the previous mask is announced, not only a
    // clean/modified flip.
    if (dirtyMasks[s].exchange (mask, std::memory_order_acq_rel) != mask)
        announceStateChange();
}

void DravMOKAudioProcessor::captureBaseline (int slot)
{
    // Baselines hold quantised values, the same form parameterChanged and updateDirtyMask compare
    // against. An index without a parameter keeps its earlier baseline value. Capturing always
    // clears the mask and announces.
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    for (int i = 0; i < numTrackedParameters; ++i)
        if (comparison.parameter (i) != nullptr)
            baselines[s][i].store (comparison.quantiseNormalisedValue (i, liveNormalisedValue (i)));
    hasBaseline[s].store (true);
    setDirtyMask (s, 0);
    announceStateChange();
}

void DravMOKAudioProcessor::ensureSlotBaseline (int slot)
{
    // Does nothing once the slot has a baseline. Otherwise it captures from the live values, so
    // the slot's own state must already be applied, as selectSlot does before calling it.
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    if (hasBaseline[s].load())
        return;

    // An empty path becomes "Factory/Default" when that preset resolves to a file. Otherwise it
    // becomes the first listed preset name (sorted ignoring case), or still "Factory/Default" when
    // the library lists nothing.
    if (presetPaths[s].isEmpty())
    {
        juce::String path ("Factory/Default");
        if (! presetExists (path))
        {
            const auto names = presetManager->listPresets();
            if (! names.isEmpty())
                path = names[0];
        }
        presetPaths[s] = path;
    }
    captureBaseline (s);
}

void DravMOKAudioProcessor::setSlotPreset (int slot, const juce::String& path)
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    // Trimmed so " User/Pad " and "User/Pad" count as the same path. Only a real change is
    // announced, but the baseline is always retaken from the live values.
    const auto trimmed = path.trim();
    if (trimmed != presetPaths[s])
    {
        presetPaths[s] = trimmed;
        announceStateChange();
    }
    captureBaseline (s);
}

juce::String DravMOKAudioProcessor::getSlotPresetPath (int slot) const
{
    const juce::ScopedLock sl (slotLock);
    return presetPaths[clampSlot (slot)];
}

bool DravMOKAudioProcessor::presetExists (const juce::String& name) const
{
    const auto file = presetManager->resolvePresetFile (name);
    // resolvePresetFile gives an empty File for an unacceptable name, which is checked before
    // asking the file system.
    return file != juce::File() && file.existsAsFile();
}

bool DravMOKAudioProcessor::isSlotModified (int slot) const noexcept
{
    return getDirtyMask (slot) != 0;
}

juce::uint64 DravMOKAudioProcessor::getDirtyMask (int slot) const noexcept
{
    return dirtyMasks[clampSlot (slot)].load (std::memory_order_acquire);
}

bool DravMOKAudioProcessor::slotHasBaseline (int slot) const noexcept
{
    return hasBaseline[clampSlot (slot)].load();
}

//==============================================================================================
// A/B slots

bool DravMOKAudioProcessor::decodeParameterBlock (const juce::MemoryBlock& block, juce::ValueTree& tree) const
{
    // An empty block is refused outright; this is also how a slot whose capture failed reads as
    // invalid.
    if (block.isEmpty())
        return false;
    const auto xml = parseXmlFromBinary (block.getData(), block.getSize());
    if (xml == nullptr)
        return false;
    tree = juce::ValueTree::fromXml (*xml);
    // The root type must match the live state's type, so a chunk of some other tree is refused.
    // tree may already hold the parsed value when false is returned.
    return tree.isValid() && tree.getType() == parameterState.state.getType();
}

bool DravMOKAudioProcessor::isValidSlotState (const juce::MemoryBlock& block) const
{
    juce::ValueTree tree;
    return decodeParameterBlock (block, tree);
}

bool DravMOKAudioProcessor::applyBlock (const juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (slotLock);
    juce::ValueTree loaded;
    if (! decodeParameterBlock (block, loaded))
        return false;

    // Suppression comes first so the parameter changes caused by replaceState do not mark the slot
    // dirty.
    suppressChangeTracking();
    // Taken before the replace, since it is the only source for the bypass value carried over
    // below.
    const auto live = parameterState.copyState();
    addMissingTrackedParams (parameterState, loaded);
    snapStateTreeValues (parameterState, loaded);
    stripSlotProperties (loaded);
    copyParamElement (live, loaded, "bypassOn"); // the live bypass survives every slot load

    parameterState.replaceState (loaded);
    // Undo history is cleared because its steps refer to the state that was just replaced.
    if (auto* undo = parameterState.undoManager)
        undo->clearUndoHistory();

    if (getLatencySamples() != 0)
    {
        setLatencySamples (0);
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }
    return true;
}

bool DravMOKAudioProcessor::applySlotState (const juce::MemoryBlock& block)
{
    return applyBlock (block);
}

void DravMOKAudioProcessor::captureSlotState (juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (slotLock);
    // Writes into the caller's block only; callers passing a slotBlocks entry hold slotBlockLock
    // for it.
    auto live = parameterState.copyState();
    addMissingTrackedParams (parameterState, live);
    stripSlotProperties (live);
    // A failed encoding leaves an empty block, which decodeParameterBlock later refuses.
    if (! encodeStateTree (live, block))
        block.reset();
}

void DravMOKAudioProcessor::selectSlot (int target)
{
    const juce::ScopedLock sl (slotLock);
    const int current = clampSlot (activeSlot.load());
    if (current == target)
        return;

    // Opens an 80 ms window so the parameter changes of the switch are not tracked.
    suppressChangeTrackingFor (80);
    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        // The outgoing slot's block is refreshed from the live values first, so its edits survive
        // the switch.
        captureSlotState (slotBlocks[current]);
    }
    juce::MemoryBlock local;
    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        local = slotBlocks[target];
    }

    // The target becomes active before loading, so a recompute requested by the load's own changes
    // runs against the target slot.
    activeSlot.store (target);
    if (! applyBlock (local))
    {
        // applyBlock refuses before touching the live state, so restoring the index is enough to
        // leave everything as it was.
        activeSlot.store (current);
        return;
    }

    // A target that never had a baseline takes one from the state just applied; then its mask is
    // rebuilt against that baseline.
    ensureSlotBaseline (target);
    updateDirtyMask (target);
    announceStateChange();
}

bool DravMOKAudioProcessor::getSlotState (int slot, juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    // The active slot's stored block can lag behind the live values, so it is captured fresh into
    // the caller's block instead of read from slotBlocks.
    if (s == activeSlot.load())
    {
        captureSlotState (block);
        return isValidSlotState (block);
    }

    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        block = slotBlocks[s];
    }
    return isValidSlotState (block);
}

bool DravMOKAudioProcessor::setSlotState (int slot, const juce::MemoryBlock& block)
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);

    juce::ValueTree tree;
    if (! decodeParameterBlock (block, tree))
        return false;
    // The block is completed, snapped, stripped and re-encoded before storing, so every stored
    // block decodes. A refused block leaves the slot untouched.
    addMissingTrackedParams (parameterState, tree);
    snapStateTreeValues (parameterState, tree);
    stripSlotProperties (tree);

    juce::MemoryBlock normalised;
    if (! encodeStateTree (tree, normalised))
        return false;

    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        slotBlocks[s] = normalised;
    }

    // Only the active slot is applied to the live state. If that apply fails, the normalised block
    // stays stored and false is returned.
    if (s == activeSlot.load())
        return applyBlock (normalised);
    return true;
}

bool DravMOKAudioProcessor::copySlot (int fromSlot, int toSlot)
{
    const juce::ScopedLock sl (slotLock);
    const int f = clampSlot (fromSlot), t = clampSlot (toSlot);
    // Copying a slot onto itself succeeds without doing anything.
    if (f == t)
        return true;

    juce::MemoryBlock block;
    if (! getSlotState (f, block))
        return false;

    // The source's baseline, path, mask and flag are read before the target is overwritten.
    // setSlotInfo then writes them onto the target, so it shows the same path and modified state
    // as the source.
    juce::Array<float> values;
    getSlotBaseline (f, values);
    const auto path = presetPaths[f];
    const auto mask = getDirtyMask (f);
    const bool flag = hasBaseline[f].load();

    if (! setSlotState (t, block))
        return false;
    setSlotInfo (t, path, mask, flag, values);
    return true;
}

void DravMOKAudioProcessor::getSlotBaseline (int slot, juce::Array<float>& values) const
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    // Always fills exactly numTrackedParameters values, including indexes without a parameter.
    values.clearQuick();
    for (int i = 0; i < numTrackedParameters; ++i)
        values.add (baselines[s][i].load());
}

void DravMOKAudioProcessor::setSlotInfo (int slot, const juce::String& path, juce::uint64 mask, bool hasBaselineFlag,
                                         const juce::Array<float>& values)
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    const auto trimmed = path.trim();
    // An empty or blank path falls back to "Factory/Default".
    presetPaths[s] = trimmed.isEmpty() ? juce::String ("Factory/Default") : trimmed;

    for (int i = 0; i < numTrackedParameters; ++i)
    {
        // Missing, negative and NaN entries become 0, and values above 1 become 1. So {1.7, -0.2,
        // NaN} stores 1, 0, 0 before quantising.
        float v = i < values.size() && values[i] >= 0.0f ? values[i] : 0.0f; // NaN fails the test too
        v = juce::jmin (v, 1.0f);
        baselines[s][i].store (comparison.quantiseNormalisedValue (i, v));
    }

    hasBaseline[s].store (hasBaselineFlag);
    // A mask only counts with a baseline; without one the slot is stored clean.
    setDirtyMask (s, hasBaselineFlag ? mask : 0);
    announceStateChange();
}

bool DravMOKAudioProcessor::storeCurrentStateInSlot (int slot)
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);

    auto tree = parameterState.copyState();
    writeDefaultValuesToTree (tree, parameterState);
    stripSlotProperties (tree);
    juce::MemoryBlock block;
    if (! encodeStateTree (tree, block) || ! setSlotState (s, block))
        return false;

    // The active slot's baseline is retaken from the live values. An inactive slot loses its
    // baseline, so ensureSlotBaseline captures one from its stored state the next time it is
    // selected.
    if (s == activeSlot.load())
        captureBaseline (s);
    else
        hasBaseline[s].store (false);

    // The path is reset whatever preset the slot named before.
    presetPaths[s] = "Factory/Default";
    setDirtyMask (s, 0);
    announceStateChange();
    return true;
}

bool DravMOKAudioProcessor::areSlotsInitialised() const noexcept
{
    const juce::ScopedLock sl (slotLock);
    return slotsInitialised;
}

juce::MemoryBlock DravMOKAudioProcessor::getSlotBlockCopy (int slot) const
{
    const juce::ScopedLock sl (slotLock);
    // Same lock order as elsewhere: slotLock first, then the spin lock.
    const juce::SpinLock::ScopedLockType bl (slotBlockLock);
    return slotBlocks[clampSlot (slot)];
}

void DravMOKAudioProcessor::loadDefaultPresetIntoSlots()
{
    const juce::ScopedLock sl (slotLock);
    const auto file = presetManager->resolvePresetFile ("Factory/Default");

    // Both slots are filled and marked initialised only when the default preset file exists.
    // Otherwise blocks, paths and the initialised flag stay as they were.
    if (file != juce::File() && file.existsAsFile())
    {
        suppressChangeTracking();
        // The result is not checked: a refused preset leaves the live state as it was, and that
        // state is then captured into both slots.
        presetManager->loadPresetFile (file);
        {
            const juce::SpinLock::ScopedLockType bl (slotBlockLock);
            captureSlotState (slotBlocks[0]);
            slotBlocks[1] = slotBlocks[0];
        }
        activeSlot.store (0);
        slotsInitialised = true;
        presetPaths[0] = presetPaths[1] = "Factory/Default";
    }

    // Runs in either case. Slot A's baseline comes from the live values and is copied to B, so
    // both slots start clean with the same baseline.
    captureBaseline (0);
    for (int i = 0; i < numTrackedParameters; ++i)
        baselines[1][i].store (baselines[0][i].load());
    hasBaseline[1].store (true);
    setDirtyMask (0, 0);
    setDirtyMask (1, 0);
}

//==============================================================================================
// Host state

juce::MemoryBlock DravMOKAudioProcessor::writeBaselineRecord (int slot) const
{
    const juce::ScopedLock sl (slotLock);
    const int s = clampSlot (slot);
    float values[numTrackedParameters];
    for (int i = 0; i < numTrackedParameters; ++i)
        values[i] = baselines[s][i].load();
    // The namespace qualifier selects the free function; unqualified, lookup inside this member
    // would find the member itself.
    return dravmok::writeBaselineRecord (values);
}

juce::uint64 DravMOKAudioProcessor::readDirtyMaskAttribute (const juce::XmlElement& element, const juce::String& name64,
                                                            const juce::String& name32)
{
    // The 64-bit attribute wins when both exist. strtoull parses leading decimal digits, so
    // "12abc" gives 12, while text with no digits gives 0 because end stays at start.
    if (element.hasAttribute (name64))
    {
        const auto text = element.getStringAttribute (name64).trim();
        const char* start = text.toRawUTF8();
        char* end = nullptr;
        const auto value = std::strtoull (start, &end, 10);
        return end == start ? 0 : (juce::uint64) value;
    }
    if (element.hasAttribute (name32))
        return (juce::uint64) (juce::uint32) std::atoi (element.getStringAttribute (name32).toRawUTF8());
    return 0;
}

dravmok::DeveloperState DravMOKAudioProcessor::getDeveloperState() const
{
    const juce::ScopedLock sl (developerStateLock);
    return developerState;
}

void DravMOKAudioProcessor::setDeveloperState (const dravmok::DeveloperState& state)
{
    const juce::ScopedLock sl (developerStateLock);
    developerState = state;
}

void DravMOKAudioProcessor::receiveDeveloperState (const juce::XmlElement& root)
{
    const juce::ScopedLock sl (developerStateLock);
    applyDeveloperState (developerState, root);
}

void DravMOKAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (slotLock);
    const int active = clampSlot (activeSlot.load());

    juce::XmlElement root ("DravMOKState");
    // Flags are written as "1" or "0"; only bit 0 of shortcutFlags is saved as the shortcut
    // setting.
    root.setAttribute ("isStateA", active == 0 ? "1" : "0");
    root.setAttribute ("controlsLocked", presetManager->isControlsLocked() ? "1" : "0");
    root.setAttribute ("uiShortcutsEnabled", (shortcutFlags.load() & 1) != 0 ? "1" : "0");
    root.setAttribute ("globalBypassOn", bypassParam->load() > 0.5f ? "1" : "0");

    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        // The active slot's block is refreshed from the live values; the inactive one is saved as
        // stored.
        captureSlotState (slotBlocks[active]);
    }

    // The saved mask describes the saved values: a recompute still owed is done now, so two saves
    // in a row give the same chunk whenever the message thread happens to poll.
    if (dirtyRecomputeRequested.exchange (false, std::memory_order_acq_rel))
        updateDirtyMask (active);

    // Each slot block is saved as base64 text in its own child, the form setStateInformation
    // decodes.
    for (int s = 0; s < 2; ++s)
    {
        auto* child = root.createNewChildElement (s == 0 ? "STATE_A" : "STATE_B");
        child->addTextElement (slotBlocks[s].toBase64Encoding());
    }

    root.setAttribute ("presetAPath", presetPaths[0]);
    root.setAttribute ("presetBPath", presetPaths[1]);
    root.setAttribute ("dirtyMaskA64", juce::String (getDirtyMask (0)));
    root.setAttribute ("dirtyMaskB64", juce::String (getDirtyMask (1)));

    for (int s = 0; s < 2; ++s)
    {
        auto* child = root.createNewChildElement (s == 0 ? "BASELINE_A" : "BASELINE_B");
        child->addTextElement (writeBaselineRecord (s).toBase64Encoding());
    }

    {
        // Taken inside slotLock, so the order is slotLock, then developerStateLock.
        const juce::ScopedLock dl (developerStateLock);
        writeDeveloperState (developerState, root);
    }

    root.setAttribute ("pluginVersion", "1.5.4");
    copyXmlToBinary (root, destData);
}

void DravMOKAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl (slotLock);
    // Null or empty data is ignored and the current state stays as it is, as with anything that
    // fails to parse.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto root = parseXmlFromBinary (data, (size_t) sizeInBytes);
    if (root == nullptr)
        return;

    // A root tagged like the parameter tree is a legacy chunk. The whole root is then the single
    // parameter tree used for both slots, and no paths, masks, baselines or other flags are read.
    bool legacy = false;
    if (isTag (*root, "DravMOKState"))
        legacy = false;
    else if (root->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        legacy = true;
    else
        return;

    // Everything is decoded into these records first; nothing live changes unless at least one
    // slot proves valid.
    StateSlot records[2];
    bool legacyBypass = false;
    const char letters[2] = { 'A', 'B' };

    for (int s = 0; s < 2; ++s)
    {
        auto& record = records[s];
        const juce::String letter = juce::String::charToString (letters[s]);

        std::unique_ptr<juce::XmlElement> source;
        if (legacy)
        {
            // A legacy root is the source for both slots, each parsing its own copy.
            source = std::make_unique<juce::XmlElement> (*root);
        }
        else if (auto* child = firstChildTagged (*root, "STATE_" + letter))
        {
            juce::MemoryBlock decoded;
            // A child that is not valid base64 or decodes to nothing leaves the slot invalid.
            if (decoded.fromBase64Encoding (child->getAllSubText()) && ! decoded.isEmpty())
            {
                source = parseXmlFromBinary (decoded.getData(), decoded.getSize());
                record.block = decoded;
            }
        }

        if (source == nullptr || ! isValidParameterXml (*source, parameterState))
            continue;
        record.tree = juce::ValueTree::fromXml (*source);

        if (legacy)
        {
            // The legacy bypass is read from the raw PARAM before completion. Its value is clamped
            // into range and snapped, and above 0.5 counts as on, so 0.7 turns bypass on. Only the
            // first bypassOn PARAM whose value parses counts.
            for (auto* param : source->getChildIterator())
            {
                double v = 0.0;
                if (param->getStringAttribute ("id") == "bypassOn" && parseStrictNumber (param->getStringAttribute ("value"), v))
                {
                    auto* bypass = parameterState.getParameter ("bypassOn");
                    const auto& range = bypass->getNormalisableRange();
                    const float snapped = range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) v));
                    legacyBypass = snapped > 0.5f;
                    break;
                }
            }
        }

        if (! completeParameterTree (record.tree, parameterState, { "bypassOn" }))
            continue;
        stripSlotProperties (record.tree);
        // The block is replaced by the completed, stripped tree, so what is stored is normalised
        // whatever the chunk held.
        if (! encodeStateTree (record.tree, record.block))
            continue;
        record.valid = true;

        float own[numTrackedParameters];
        for (int i = 0; i < numTrackedParameters; ++i)
        {
            own[i] = 0.0f;
            if (auto* p = comparison.parameter (i))
            {
                const auto param = record.tree.getChildWithProperty ("id", trackedParameterIds[(size_t) i]);
                const auto& range = p->getNormalisableRange();
                const double plain = param.isValid() ? (double) param.getProperty ("value") : (double) range.convertFrom0to1 (p->getDefaultValue());
                own[i] = comparison.quantiseNormalisedValue (i, range.convertTo0to1 (range.snapToLegalValue ((float) plain)));
            }
            record.baseline[i] = own[i];
        }

        if (! legacy)
        {
            const auto pathAttribute = "preset" + letter + "Path";
            record.presetPath = root->hasAttribute (pathAttribute) ? root->getStringAttribute (pathAttribute)
                                                                   : juce::String ("Factory/Default");

            // A saved baseline record is used only if it decodes and readBaselineRecord accepts
            // it; otherwise the slot's own values serve as baseline.
            bool recordAccepted = false;
            if (auto* child = firstChildTagged (*root, "BASELINE_" + letter))
            {
                juce::MemoryBlock bytes;
                if (bytes.fromBase64Encoding (child->getAllSubText()))
                    recordAccepted = readBaselineRecord (bytes.getData(), bytes.getSize(), comparison, record.baseline);
            }
            if (! recordAccepted)
                std::copy (std::begin (own), std::end (own), std::begin (record.baseline));

            const auto name64 = "dirtyMask" + letter + "64";
            const auto name32 = "dirtyMask" + letter;
            // A saved mask describes differences from the saved baseline, so it is trusted only
            // together with an accepted record. Otherwise the mask is recomputed after the
            // restore.
            if (recordAccepted && (root->hasAttribute (name64) || root->hasAttribute (name32)))
            {
                record.maskLoaded = true;
                record.dirtyMask = readDirtyMaskAttribute (*root, name64, name32) & trackedBits;
            }
        }
    }

    if (! records[0].valid && ! records[1].valid)
        return;

    // isStateA defaults to slot A, and legacy chunks always pick A. If the wanted slot is invalid
    // the other one is used, and an invalid slot gets a copy of the active record. For example,
    // isStateA="0" with only A valid gives active A, and B becomes a copy of A.
    const int wanted = legacy ? 0 : (readBoolAttribute (*root, "isStateA", true) ? 0 : 1);
    const int active = records[wanted].valid ? wanted : 1 - wanted;
    if (! records[1 - active].valid)
        records[1 - active] = records[active];

    // For new chunks without globalBypassOn the live bypass is kept.
    const bool bypassOn = legacy ? legacyBypass : readBoolAttribute (*root, "globalBypassOn", bypassParam->load() > 0.5f);

    // Tracking is suppressed before anything live changes, so the restore itself marks nothing
    // dirty.
    suppressChangeTracking();
    {
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        slotBlocks[0] = records[0].block;
        slotBlocks[1] = records[1].block;
    }
    activeSlot.store (active);
    // Legacy chunks and chunks without the attribute lock the controls.
    presetManager->setControlsLocked (legacy ? true : readBoolAttribute (*root, "controlsLocked", true));

    if (! legacy)
    {
        const int enabled = readBoolAttribute (*root, "uiShortcutsEnabled", true) ? 1 : 0;
        auto flags = shortcutFlags.load();
        // While bit 1 of shortcutFlags is set, the saved setting is not applied. Otherwise the
        // loop stores it as the whole value (0 or 1), retrying when another thread changed the
        // flags meanwhile.
        while ((flags & 2) == 0 && ! shortcutFlags.compare_exchange_weak (flags, enabled))
        {
        }
        receiveDeveloperState (*root);
    }

    // The result is not checked; the record's block was encoded from a valid tree just above.
    applySlotState (records[active].block);

    // applyBlock keeps the live bypass, so the restored bypass is set here, after the slot is
    // applied.
    if (auto* bypass = parameterState.getParameter ("bypassOn"))
        bypass->setValueNotifyingHost (bypassOn ? 1.0f : 0.0f);

    for (int s = 0; s < 2; ++s)
    {
        presetPaths[s] = records[s].presetPath;
        for (int i = 0; i < numTrackedParameters; ++i)
            baselines[s][i].store (records[s].baseline[i]);
        setDirtyMask (s, records[s].dirtyMask);
        // After a restore every slot has a baseline, taken from the saved record or from its own
        // values.
        hasBaseline[s].store (true);
    }
    slotsInitialised = true;

    // The restore's own parameter changes asked for a recompute; a mask that came with the
    // state is kept as it was saved.
    if (records[active].maskLoaded)
        dirtyRecomputeRequested.store (false, std::memory_order_release);
    else
        updateDirtyMask (active);
    // Announced once, after the whole restore is committed.
    announceStateChange();
}
