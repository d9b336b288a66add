#include "engine/SignalPath.h"

using namespace dravmok;

namespace
{
constexpr float limiterCeiling = 0.998848677f; // -0.01 dBFS
constexpr float limiterClip = 0.999654591f;    // -0.003 dBFS

float releaseCoefficient (int mode, float fs) noexcept
{
    const float tau = mode == 2 ? 0.01f : 0.5f;
    return std::exp (-1.0f / (tau * fs));
}


// One sample through the gain g, clipped, faded in by the enable weight e.
inline float limitSample (float x, float g, float e) noexcept
{
    float y = juce::jlimit (-limiterClip, limiterClip, x * g);
    if (y != y)
        y = 0.0f; // not-a-number passes the clamp; infinity times a zero gain gives one
    // Fully enabled, take y itself so rounding can never lift a sample past the clip.
    const float out = e >= 1.0f ? y : x + (y - x) * e;
    return std::isfinite (out) ? out : y;
}

#if DRAVMOK_HAS_FLOAT4
// limitSample in four lanes, step for step.
forcedinline Float4 limitLanes (Float4 x, Float4 g, Float4 e) noexcept
{
    Float4 y = clampLanes (Float4 {} - limiterClip, Float4 {} + limiterClip, x * g);
    y = select4 (y == y, y, Float4 {});
    const Float4 out = select4 (e >= 1.0f, y, x + (y - x) * e);
    return select4 (abs4 (out) <= FLT_MAX, out, y);
}
#endif
} // namespace

void DravMOKSignalPath::prepareLimiter (double rate, int mode)
{
    const float fs = (float) juce::jmax (rate, 1.0);
    setRamp (limiterEnable, fs, 0.023);
    setRamp (limiterRelease, fs, 0.023);
    limiterLastMode = mode;
    limiterLastSampleRate = (float) rate;
    setSmoother (limiterRelease, releaseCoefficient (mode, fs));
    setSmoother (limiterEnable, mode != 0 ? 1.0f : 0.0f);
    limiterGain = 1.0f;
}

void DravMOKSignalPath::resetLimiterGains() noexcept
{
    limiterGain = 1.0f;
}

float DravMOKSignalPath::applySafeLimiter (float* const* channels, int numChannels, int numSamples) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (wideLanes)
        return applySafeLimiterWide (channels, numChannels, numSamples);
#endif
    return safeLimiterBody (channels, numChannels, numSamples);
}

#if DRAVMOK_EIGHT_LANES
DRAVMOK_BEGIN_EIGHT_LANES
// The same source built for AVX2 (the same arithmetic): three-operand instructions save copies.
__attribute__ ((flatten)) float DravMOKSignalPath::applySafeLimiterWide (float* const* channels, int numChannels,
                                                                        int numSamples) noexcept
{
    return safeLimiterBody (channels, numChannels, numSamples);
}
DRAVMOK_END_EIGHT_LANES
#endif

forcedinline float DravMOKSignalPath::safeLimiterBody (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples < 1)
        return 1.0f;

    const float fs = sampleRate;
    const int mode = (int) readParam (limiterModeParam, 1.0f);
    aimSmoother (limiterEnable, mode != 0 ? 1.0f : 0.0f);
    if (mode != limiterLastMode || std::abs (fs - limiterLastSampleRate) > 0.5f)
    {
        aimSmoother (limiterRelease, releaseCoefficient (mode, fs));
        limiterLastMode = mode;
        limiterLastSampleRate = fs;
    }

    if (limiterEnable.getCurrentValue() <= 0.000001f && limiterEnable.getTargetValue() <= 0.000001f)
    {
        limiterEnable.skip (numSamples);
        limiterRelease.skip (numSamples);
        limiterGain = 1.0f;
        return 1.0f;
    }

    // Settled at unity gain with every sample finite and under the ceiling, nothing moves: the gain
    // stays exactly 1 (the release step gives (1 - c) + c) and each sample passes unchanged.
    if (limiterGain == 1.0f && ! limiterEnable.isSmoothing() && limiterEnable.getTargetValue() >= 1.0f
        && ! limiterRelease.isSmoothing())
    {
        const float c = limiterRelease.getTargetValue();
        bool under = (1.0f - c) + c == 1.0f;
        for (int ch = 0; ch < numChannels && under; ++ch)
            under = allWithin (channels[ch], numSamples, limiterCeiling);
        if (under)
            return 1.0f;
    }

    // In passes over runs of samples: the enable weights and release steps (one of each for the
    // whole pass when both are settled), the peaks and the gain's aims side by side, the gain's
    // recursion, then the gain applied side by side; the same steps as sample by sample.
    float result = 1.0f;
    constexpr int run = 64;
    float peak[run], target[run], gain[run], enable[run], release[run];
    const bool settled = ! limiterEnable.isSmoothing() && ! limiterRelease.isSmoothing();
    if (settled)
        std::fill (enable, enable + run, limiterEnable.getTargetValue());
    const auto passes = [&] (auto releaseAt) {
        for (int start = 0; start < numSamples; start += run)
        {
            const int m = juce::jmin (run, numSamples - start);
            if (! settled)
            {
                Smoother en = limiterEnable, rel = limiterRelease;
                for (int k = 0; k < m; ++k)
                {
                    enable[k] = en.getNextValue();
                    release[k] = rel.getNextValue();
                }
                limiterEnable = en;
                limiterRelease = rel;
            }
            std::fill (peak, peak + m, 0.0f);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* const x = channels[ch] + start;
                for (int k = 0; k < m; ++k)
                    peak[k] = juce::jmax (peak[k], std::abs (x[k]));
            }
            int k = 0;
#if DRAVMOK_HAS_FLOAT4
            for (; k + 4 <= m; k += 4)
            {
                const Float4 p = load4 (peak + k);
                const Int4 over = (p > limiterCeiling) & (p > 0.000000001f);
                store4 (target + k, select4 (over, limiterCeiling / select4 (over, p, Float4 {} + 1.0f), Float4 {} + 1.0f));
            }
#endif
            for (; k < m; ++k)
                target[k] = (peak[k] > limiterCeiling && peak[k] > 0.000000001f) ? limiterCeiling / peak[k] : 1.0f;
            float g = limiterGain; // in a register through the recursion
            for (k = 0; k < m; ++k)
            {
                const float c = releaseAt (k);
                if (g > target[k])
                    g = target[k]; // instant attack
                else
                    g = (1.0f - c) * target[k] + c * g;
                gain[k] = g;
            }
            limiterGain = g;
            // The smallest weighted gain (a minimum, so the order it is taken in does not matter:
            // no value here is ever NaN).
            k = 0;
#if DRAVMOK_HAS_FLOAT4
            if (m >= 4)
            {
                Float4 lowest = Float4 {} + result;
                for (; k + 4 <= m; k += 4)
                {
                    const Float4 w = (load4 (gain + k) - 1.0f) * load4 (enable + k) + 1.0f;
                    lowest = select4 (w < lowest, w, lowest);
                }
                for (int j = 0; j < 4; ++j)
                    result = juce::jmin (result, lowest[j]);
            }
#endif
            for (; k < m; ++k)
                result = juce::jmin (result, (gain[k] - 1.0f) * enable[k] + 1.0f);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                float* const x = channels[ch] + start;
                k = 0;
#if DRAVMOK_HAS_FLOAT4
                for (; k + 4 <= m; k += 4)
                    store4 (x + k, limitLanes (load4 (x + k), load4 (gain + k), load4 (enable + k)));
#endif
                for (; k < m; ++k)
                    x[k] = limitSample (x[k], gain[k], enable[k]);
            }
        }
    };
    if (settled)
    {
        const float c = limiterRelease.getTargetValue();
        passes ([c] (int) { return c; });
    }
    else
    {
        passes ([&release] (int k) { return release[k]; });
    }
    return result;
}
