#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/MessageThreadPoller.h"
#include "core/Parameters.h"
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
    void reset() override;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    //== listeners =================================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    //== for the editor and tests ==================================================================
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    DravMOKSignalPath& getSignalPath() noexcept { return signalPath; }
    int getStateChangeCount() const noexcept { return stateChangeCount.load (std::memory_order_acquire); }
    bool isStateA() const noexcept { return activeSlot.load (std::memory_order_relaxed) == 0; }
    void setSpaceDragging (int engineIndex, bool on) noexcept;
    void setSwirlDragging (int engineIndex, bool on) noexcept;

    int getChunkSize() const noexcept { return chunkSize; }
    float getSampleRateValue() const noexcept { return sampleRate; }
    bool isMonoLayout() const noexcept { return monoLayout; }
    bool isOutputLowPassEnabled() const noexcept { return lowPassEnabled; }

    // Meter values published by the audio thread once per block; read the count first.
    std::atomic<float> sectionGainReductionDb[2] { 0.0f, 0.0f };
    std::atomic<float> peakLevelDb[2] { -100.0f, -100.0f };
    std::atomic<int> meterUpdateCount { 0 };
    std::atomic<float> limiterGainReductionDb[2] { 0.0f, 0.0f };

private:
    void processPass (juce::AudioBuffer<float>& buffer, int position, int length, int channelCount, bool upmix,
                      bool processingBypass, bool levelRamping, float blockGain, float& minGain,
                      float& peakLeft, float& peakRight) noexcept;
    void designOutputFilters (double rate);

    juce::AudioProcessorValueTreeState parameterState;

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

    DravMOKSignalPath signalPath;

    juce::dsp::IIR::Filter<float> outputHighPass[2];
    juce::dsp::IIR::Filter<float> outputLowPass[2];
    bool lowPassEnabled = true;
    juce::SmoothedValue<float> outputLevelDb { 0.0f };

    bool transportWasPlaying = false;
    bool monoLayout = false;
    float sampleRate = 44100.0f;

    juce::AudioBuffer<float> bypassDryBuffer;
    int chunkSize = 0;
    juce::SmoothedValue<float> bypassGain { 1.0f };

    std::atomic<bool> asyncChangeRequested { false };
    std::atomic<int> stateChangeCount { 0 };
    std::atomic<bool> dirtyRecomputeRequested { false };
    qorNIX::rt::MessageThreadPoller stateChangePoller;

    juce::CriticalSection slotLock;
    bool slotsInitialised = false;
    std::atomic<int> activeSlot { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKAudioProcessor)
};
