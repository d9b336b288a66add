#pragma once

// Included by PluginEditor.h after the editor class: the meters are nested in it.

#include "toolkit/UiTicker.h"

#include <array>

// Brightness of a partly reached LED (0..1 of the way to its threshold); a reached LED is 1.
float ledBrightness (float fill);

// One row of LEDs follows the displayed value; true when any LED moved visibly.
bool updateLevelLeds (float levelDb, const float* thresholds, float* values, int count);
bool updateReductionLeds (float reductionDb, const float* thresholds, float* values, int count);

// Stereo output level: two columns of nine round LEDs.
class DravMOKAudioProcessorEditor::DravMOKLEDBar : public juce::Component, public QorUiTicker::Client
{
public:
    explicit DravMOKLEDBar (DravMOKAudioProcessor& processorToRead);
    ~DravMOKLEDBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void onTick() override;

    static constexpr int numLeds = 9;
    const float* getPeakDb() const noexcept { return peakDb; }
    float getLedValue (int channel, int led) const noexcept { return ledValue[channel][led]; }

private:
    void reset();

    DravMOKAudioProcessor* processor;
    float thresholds[numLeds] { -40.0f, -30.0f, -22.0f, -18.0f, -15.0f, -12.0f, -8.0f, -4.0f, -0.5f };
    float peakDb[2] { -100.0f, -100.0f };
    float ledValue[2][numLeds] {};
    juce::Rectangle<float> ledBounds[2][numLeds];
    juce::Colour offColour { 0xff2d2d2d };
    int lastCounter = 0;
    int staleTicks = 0;
};

// Gain reduction: one column of fifteen pill-shaped bars.
class DravMOKAudioProcessorEditor::DravMOKGRBar : public juce::Component, public QorUiTicker::Client
{
public:
    DravMOKGRBar (DravMOKAudioProcessor& processorToRead, int source);
    ~DravMOKGRBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void onTick() override;

    static constexpr int numBars = 15;
    const float* getReductionDb() const noexcept { return reductionDb; }
    float getLedValue (int channel, int bar) const noexcept { return ledValue[channel][bar]; }

private:
    void reset();

    DravMOKAudioProcessor* processor;
    int source;
    float thresholds[numBars] { -0.5f, -1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -8.0f, -10.0f, -12.0f, -14.0f, -16.0f, -18.0f, -20.0f, -24.0f };
    float reductionDb[2] { 0.0f, 0.0f };
    float ledValue[2][numBars] {};
    juce::Rectangle<float> ledBounds[2][numBars];
    juce::Colour offColour { 0xff414042 };
    int lastCounter = 0;
    int staleTicks = 0;
};
