#include "engine/SignalPath.h"

DravMOKSignalPath::DravMOKSignalPath() = default;
DravMOKSignalPath::~DravMOKSignalPath() = default;

void DravMOKSignalPath::bindParameters (juce::AudioProcessorValueTreeState& state)
{
    timeParams[0] = state.getRawParameterValue ("timeOne");
    timeParams[1] = state.getRawParameterValue ("timeTwo");
}

void DravMOKSignalPath::prepareEngines (double newSampleRate, int, int)
{
    sampleRate = (float) juce::jmax (newSampleRate, 1.0);
    hostBpm = 120.0;
}

void DravMOKSignalPath::updateLfoRates() {}

void DravMOKSignalPath::resetEngines()
{
    hostBpm = 120.0;
    for (auto& f : spaceDragging) f.store (false, std::memory_order_relaxed);
    for (auto& f : swirlDragging) f.store (false, std::memory_order_relaxed);
}

void DravMOKSignalPath::updateEngineLfoRate (int, bool) {}

bool DravMOKSignalPath::isTempoLocked (int engineIndex) const noexcept
{
    auto* p = timeParams[engineIndex & 1];
    return p != nullptr && p->load (std::memory_order_relaxed) > 0.5f;
}

void DravMOKSignalPath::processEngines (float* const*, int, int) noexcept {}

void DravMOKSignalPath::prepareLimiter (double, int) {}

void DravMOKSignalPath::resetLimiterGains() noexcept {}

float DravMOKSignalPath::applySafeLimiter (float* const*, int, int) noexcept { return 1.0f; }

void DravMOKSignalPath::setWaveformRequested (int engineIndex, int waveformIndex) noexcept
{
    if (engineIndex == 0 || engineIndex == 1)
        waveformRequested[engineIndex].store (juce::jlimit (0, 4, waveformIndex), std::memory_order_relaxed);
}
