/*
 * Derives per-waveform constants and the LFO rates for the two chorus engines. Waveform indices
 * are clamped to 0–4, so any int picks a table row. An engine's base rate comes from its rate
 * control, either mapped through rateNormToHz or, when tempo-locked, turned into one of 19 note
 * divisions at the host tempo. computeEngineLfoRate then detunes engine 0 down and engine 1 up and
 * clamps the result to 0.01–50 Hz. The update methods hand that rate to each engine's lfoRateHz
 * smoother.
 */
#include "engine/SignalPath.h"

#include "core/Parameters.h"

namespace dravmok
{
namespace
{
constexpr float tapPhaseTable[5][4] = {
    { 0.0f, 0.5f, 0.25f, 0.75f },   // Sine
    { 0.0f, 0.41f, 0.22f, 0.69f },  // Triangle
    { 0.0f, 0.37f, 0.61f, 0.83f },  // Saw
    { 0.0f, 0.26f, 0.53f, 0.79f },  // Square
    { 0.0f, 0.34f, 0.57f, 0.88f },  // Random
};

int clampWaveform (int w) noexcept { return juce::jlimit (0, 4, w); }
} // namespace

// Tap is clamped to 0–3, and engine 1 adds a fixed 0.137 shift that frac wraps back into 0–1: Saw
// tap 3 on engine 1 gives frac (0.83 + 0.137) = 0.967.
float quadTapPhaseOffset (int waveform, int engine, int tap) noexcept
{
    return frac (tapPhaseTable[clampWaveform (waveform)][juce::jlimit (0, 3, tap)] + (engine == 1 ? 0.137f : 0.0f));
}


float baseDelayForWaveform (int waveform) noexcept
{
    constexpr float table[5] = { 0.03f, 0.035f, 0.045f, 0.06f, 0.055f };
    return table[clampWaveform (waveform)];
}

float stereoSpreadForWaveform (int waveform) noexcept
{
    constexpr float table[5] = { 0.36f, 0.44f, 0.58f, 0.72f, 0.62f };
    return table[clampWaveform (waveform)];
}

// Worked example: at 120 bpm, index 5 is a quarter-note triplet, so beat = 0.5 s, length = 0.25 ×
// 2/3 = 1/6 beat and period ≈ 0.0833 s, giving 12 Hz. An index outside 0–18 falls back to one
// beat, and a tempo of zero or below counts as 120 bpm.
float tempoSyncedRateHz (double bpm, int index) noexcept
{
    // Note lengths in beats: straight values, triplets at 2/3 and dotted at 1.5 times.
    static constexpr double straight[19] = { 1.0 / 16, 1.0 / 16, 1.0 / 8, 1.0 / 8, 1.0 / 8, 1.0 / 4, 1.0 / 4,
                                             1.0 / 4,  1.0 / 2,  1.0 / 2, 1.0 / 2, 1.0,     1.0,     1.0,
                                             2.0,      2.0,      2.0,     4.0,     8.0 };
    static constexpr int kind[19] = { 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 0, 0 }; // 1 triplet, 2 dotted

    const double beat = 60.0 / (bpm <= 0.0 ? 120.0 : bpm);
    double length = 1.0;
    if (index >= 0 && index < 19)
    {
        length = straight[index];
        if (kind[index] == 1)
            length = length * 2.0 / 3.0;
        else if (kind[index] == 2)
            length = length * 1.5;
    }
    const double period = beat * length;
    // Periods of 1 ms or less return the 50 Hz ceiling instead of dividing.
    return period <= 0.001 ? 50.0f : (float) (1.0 / period);
}

// Spreads the clamped 0–1 control over the 19 division slots: 0.5 gives 9.0, which is index 9, and
// 0.25 gives 4.5, which lands on 4.
int divisionIndexFromValue (float v) noexcept
{
    const double x = (double) clamp01 (v) * 18.0;
    // Halves go to the even neighbour.
    const double r = std::nearbyint (x);
    return juce::jlimit (0, 18, (int) r);
}

// Reads the tempo parameter when tempo-locked and the free rate otherwise; a missing parameter
// yields the midpoint 0.5.
float ChorusEngine::getRateControl() const noexcept
{
    const auto* p = isTempoLocked() ? params.rateBpm : params.rate;
    return p != nullptr ? clamp01 (p->load (std::memory_order_relaxed)) : 0.5f;
}
} // namespace dravmok

using namespace dravmok;

// Callers pass only 0 or 1, because the index goes straight into engines without a check.
float DravMOKSignalPath::computeBaseLfoRate (int e) const noexcept
{
    const auto& engine = engines[(size_t) e];
    const float c = engine.getRateControl();
    if (engine.isTempoLocked())
        return tempoSyncedRateHz (hostBpm <= 0.0 ? 120.0 : hostBpm, divisionIndexFromValue (c));
    return dravmok::rateNormToHz (c);
}

float DravMOKSignalPath::computeEngineLfoRate (int e) const noexcept
{
    const auto& engine = engines[(size_t) e];
    float base = computeBaseLfoRate (e);
    const float d = clamp01 (readParam (engine.params.detune, 0.0f));
    if (d > 0.0f)
    {
        // At most 24 cents either side; engine One goes down, engine Two up.
        const float sign = e == 0 ? -1.0f : 1.0f;
        // The cents offset is smoothstep (d) × (22d + 2). Where that reaches 24 cents, a 1 Hz base
        // becomes 2^(−24/1200) ≈ 0.986 Hz on engine 0 and ≈ 1.014 Hz on engine 1.
        base *= std::pow (2.0f, smoothstep (d) * (22.0f * d + 2.0f) * sign / 1200.0f);
    }
    return juce::jlimit (0.01f, 50.0f, base);
}

// Unless forced, this re-aims the smoother only when the new rate differs from its current target
// by more than 0.001 Hz. Indices other than 0 and 1 are ignored.
void DravMOKSignalPath::updateEngineLfoRate (int engineIndex, bool forced)
{
    if (engineIndex != 0 && engineIndex != 1)
        return;
    auto& engine = engines[(size_t) engineIndex];
    const float f = computeEngineLfoRate (engineIndex);
    if (forced || std::abs (engine.lfoRateHz.getTargetValue() - f) > 0.001f)
        aimSmoother (engine.lfoRateHz, f);
}

// Aims both engines' smoothers every time, with no change threshold.
void DravMOKSignalPath::updateLfoRates()
{
    for (int e = 0; e < 2; ++e)
        aimSmoother (engines[(size_t) e].lfoRateHz, computeEngineLfoRate (e));
}

// A time parameter above 0.5 means tempo-locked; a missing parameter or a bad index reads as
// free-running.
bool DravMOKSignalPath::isTempoLocked (int engineIndex) const noexcept
{
    if (engineIndex != 0 && engineIndex != 1)
        return false;
    auto* p = timeParams[engineIndex];
    return p != nullptr && p->load (std::memory_order_relaxed) > 0.5f;
}

// Caps Random::nextFloat just below 1 so results stay in [0, 1).
float DravMOKSignalPath::nextRandom() noexcept
{
    return juce::jmin (random.nextFloat(), 0.9999999f);
}

