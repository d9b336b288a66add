/*
 * Declares the plug-in processor, which is also a parameter listener, an async updater and a
 * change broadcaster. It owns the parameter tree, the signal path, the output filters and
 * smoothers, the bypass dry buffer, and the A/B slot data with its dirty tracking. The audio
 * thread publishes meter values in public atomics, which other threads read after first loading
 * meterUpdateCount. Slot data the parameter listener may read from any thread is atomic; slotLock
 * and slotBlockLock guard the rest. prepareToPlay must run before processBlock produces output,
 * since chunkSize stays 0 until then.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/DeveloperState.h"
#include "core/MessageThreadPoller.h"
#include "core/ParameterComparison.h"
#include "core/Parameters.h"
#include "core/PresetManager.h"
#include "engine/SignalPath.h"

#include <atomic>

class DravMOKAudioProcessor : public juce::AudioProcessor,
                              public juce::ChangeBroadcaster,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater
{
public:
    DravMOKAudioProcessor();
    ~DravMOKAudioProcessor() override;

    //== host-facing ===============================================================================
    const juce::String getName() const override { return "dravMOK"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // Also called from the audio thread by passBody when a non-finite sample appears.
    void reset() override;

    // The reported tail lets hosts keep processing for two seconds after the input stops.
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // A single fixed program; setCurrentProgram and changeProgramName ignore their arguments.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators expect the one program to have a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    //== listeners =================================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    //== dirty tracking ============================================================================
    void announceStateChange();
    void updateDirtyMask (int slot);
    void captureBaseline (int slot);
    void ensureSlotBaseline (int slot);
    void setSlotPreset (int slot, const juce::String& path);
    juce::String getSlotPresetPath (int slot) const;
    bool presetExists (const juce::String& name) const;
    bool isSlotModified (int slot) const noexcept;
    juce::uint64 getDirtyMask (int slot) const noexcept;
    bool slotHasBaseline (int slot) const noexcept;
    // The default window is 250 ms; the preset manager's hook calls this just before it replaces
    // the state.
    void suppressChangeTracking() noexcept { suppressChangeTrackingFor (250); }
    void suppressChangeTrackingFor (int milliseconds) noexcept;
    bool isChangeTrackingSuppressed() const noexcept;
    const dravmok::ParameterComparison& getParameterComparison() const noexcept { return comparison; }

    //== A/B slots =================================================================================
    void selectSlotA() { selectSlot (0); }
    void selectSlotB() { selectSlot (1); }
    bool applySlotState (const juce::MemoryBlock& block);
    void captureSlotState (juce::MemoryBlock& block);
    bool storeCurrentStateInSlot (int slot);
    bool copySlot (int fromSlot, int toSlot);
    bool getSlotState (int slot, juce::MemoryBlock& block);
    bool setSlotState (int slot, const juce::MemoryBlock& block);
    bool isValidSlotState (const juce::MemoryBlock& block) const;
    void getSlotBaseline (int slot, juce::Array<float>& values) const;
    void setSlotInfo (int slot, const juce::String& path, juce::uint64 mask, bool hasBaselineFlag,
                      const juce::Array<float>& values);
    // The same lock prepareToPlay holds while it initialises the slots and prepares the engines.
    juce::CriticalSection& getSlotLock() noexcept { return slotLock; }
    bool areSlotsInitialised() const noexcept;
    juce::MemoryBlock getSlotBlockCopy (int slot) const;

    //== host state helpers ========================================================================
    juce::MemoryBlock writeBaselineRecord (int slot) const;
    static juce::uint64 readDirtyMaskAttribute (const juce::XmlElement& element, const juce::String& name64,
                                                const juce::String& name32);
    dravmok::DeveloperState getDeveloperState() const;
    void setDeveloperState (const dravmok::DeveloperState& state);
    void receiveDeveloperState (const juce::XmlElement& root);

    // Keyboard-shortcut word: bit 0 shortcuts on, bit 1 the value is known from the preference.
    std::atomic<int> shortcutFlags { 1 };

    //== for the editor and tests ==================================================================
    dravmok::PresetManager* getPresetManager() noexcept { return presetManager.get(); }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    DravMOKSignalPath& getSignalPath() noexcept { return signalPath; }
    // Read with acquire, pairing with a release increment by the writer.
    int getStateChangeCount() const noexcept { return stateChangeCount.load (std::memory_order_acquire); }
    bool isStateA() const noexcept { return activeSlot.load (std::memory_order_relaxed) == 0; }
    void setSpaceDragging (int engineIndex, bool on) noexcept;
    void setSwirlDragging (int engineIndex, bool on) noexcept;

    // 0 until prepareToPlay sets it to at least 1; processBlock silences its output while it is 0.
    int getChunkSize() const noexcept { return chunkSize; }
    float getSampleRateValue() const noexcept { return sampleRate; }
    bool isMonoLayout() const noexcept { return monoLayout.load (std::memory_order_relaxed); }
    // True until designOutputFilters first runs; after that it is true only above about 43.3 kHz.
    bool isOutputLowPassEnabled() const noexcept { return lowPassEnabled; }
    // How often a non-finite sample in the wet path or the output stage made the audio thread
    // clear the signal state (it would otherwise stay non-finite for good).
    int getNonFiniteResetCount() const noexcept { return nonFiniteResets.load (std::memory_order_relaxed); }

    // Meter values published by the audio thread once per block; read the count first.
    std::atomic<float> sectionGainReductionDb[2] { 0.0f, 0.0f };
    // Starts at the -100 dB floor that peakToDb produces for silence.
    std::atomic<float> peakLevelDb[2] { -100.0f, -100.0f };
    // Incremented with release after each block's meter stores, which is why readers load it
    // first.
    std::atomic<int> meterUpdateCount { 0 };
    // Ranges from -120 dB to 0 dB and holds the same value for both channels, taken from the
    // block's smallest limiter gain.
    std::atomic<float> limiterGainReductionDb[2] { 0.0f, 0.0f };

private:
    void selectSlot (int slot);
    bool applyBlock (const juce::MemoryBlock& block);
    bool decodeParameterBlock (const juce::MemoryBlock& block, juce::ValueTree& tree) const;
    void encodeLiveState (juce::MemoryBlock& block);
    void setDirtyMask (int slot, juce::uint64 mask);
    void loadDefaultPresetIntoSlots();
    float liveNormalisedValue (int index) const noexcept;

    void processPass (juce::AudioBuffer<float>& buffer, int position, int length, int channelCount, bool upmix,
                      bool processingBypass, bool levelRamping, float blockGain, float& minGain,
                      float& peakLeft, float& peakRight) noexcept;
    // Works on the range position to position + length of the buffer. length must not exceed
    // chunkSize, the size of the dry buffer.
    void passBody (juce::AudioBuffer<float>& buffer, int position, int length, int channelCount, bool upmix,
                   bool processingBypass, bool levelRamping, float blockGain, float& minGain, float& peakLeft,
                   float& peakRight) noexcept;
    // The eight-lane build of processPass (the same arithmetic built for AVX2).
    void processPassWide (juce::AudioBuffer<float>& buffer, int position, int length, int channelCount, bool upmix,
                          bool processingBypass, bool levelRamping, float blockGain, float& minGain, float& peakLeft,
                          float& peakRight) noexcept;
    void designOutputFilters (double rate);

    // Must be declared before comparison: members are built in declaration order, and comparison's
    // initialiser takes this tree.
    juce::AudioProcessorValueTreeState parameterState;
    dravmok::ParameterComparison comparison { parameterState };

    // Each stays null until the constructor fetches it from parameterState.
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* limiterModeParam = nullptr;
    std::atomic<float>* levelParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* depthParam = nullptr;
    std::atomic<float>* tiltParam = nullptr;
    std::atomic<float>* satParam = nullptr;
    std::atomic<float>* widthParam = nullptr;
    std::atomic<float>* hpfParam = nullptr;
    std::atomic<float>* lpfParam = nullptr;
    std::atomic<float>* vintageParam = nullptr;

    // Declared after parameterState; the constructor binds it to the tree's parameters.
    DravMOKSignalPath signalPath;

    // One filter per channel index, redesigned and cleared by designOutputFilters at each prepare.
    dravmok::Biquad outputHighPass[2];
    dravmok::Biquad outputLowPass[2];
    bool lowPassEnabled = true;
    // Holds decibels, not a gain; passBody turns each step into 10^(dB/20).
    dravmok::LinearSmoother outputLevelDb { 0.0f }; // the framework smoother's steps, open for block loops

    dravmok::DeveloperState developerState;
    juce::CriticalSection developerStateLock;

    // Remembers the last block's play state so only the stopped-to-playing edge sets the transport
    // start delay.
    bool transportWasPlaying = false;
    std::atomic<bool> monoLayout { false };
    // Stays at 44.1 kHz until prepareToPlay stores the host rate, clamped to at least 1.
    float sampleRate = 44100.0f;

    // Holds the dry input during a bypass crossfade; prepareToPlay also uses it as scratch for the
    // engine warm-up.
    juce::AudioBuffer<float> bypassDryBuffer;
    int chunkSize = 0;
    // 1 means fully processed and 0 means the dry input; it glides between them in 20 ms.
    juce::SmoothedValue<float> bypassGain { 1.0f };
    std::atomic<int> nonFiniteResets { 0 };

    // Cleared in the destructor and in releaseResources together with the pending async update.
    std::atomic<bool> asyncChangeRequested { false };
    std::atomic<int> stateChangeCount { 0 };
    std::unique_ptr<dravmok::PresetManager> presetManager;
    std::atomic<bool> dirtyRecomputeRequested { false };
    // Its callback calls handleAsyncUpdate; it starts at the end of the constructor and stops
    // first in the destructor.
    qorNIX::rt::MessageThreadPoller stateChangePoller;

    // Slot data. What the parameter listener reads from any thread without a lock is atomic.
    juce::String presetPaths[2] { "Factory/Default", "Factory/Default" };
    // One value per tracked parameter for each slot, readable without a lock.
    std::atomic<float> baselines[2][dravmok::numTrackedParameters] {};
    std::atomic<bool> hasBaseline[2] { false, false };
    std::atomic<juce::uint64> dirtyMasks[2] { 0, 0 };
    std::atomic<juce::uint32> suppressUntilMs { 0 };
    // Guarded by slotBlockLock, as prepareToPlay shows when it fills the inactive slot.
    juce::MemoryBlock slotBlocks[2];
    juce::CriticalSection slotLock;
    juce::SpinLock slotBlockLock;
    // Set once, under slotLock, by the first prepareToPlay.
    bool slotsInitialised = false;
    // 0 is slot A and 1 is slot B; prepareToPlay fills whichever of the two is not active.
    std::atomic<int> activeSlot { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKAudioProcessor)
};
