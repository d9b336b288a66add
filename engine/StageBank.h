#pragma once

#include "engine/EngineMath.h"

#include <vector>

// A Weave bank kept as one structure of arrays: each stage is a lane, so the per-sample work
// of all stages runs side by side in short fixed-length loops the compiler turns into vector code.
namespace dravmok
{
// Values that move by a fixed step every sample between two control points, one per lane.
template <int lanes>
struct LaneRamp
{
    alignas (16) float value[lanes] {};
    alignas (16) float step[lanes] {};

    void advance() noexcept
    {
        for (int k = 0; k < lanes; ++k)
            value[k] += step[k];
    }
};

// The framework's linear smoothed value (same steps, same arithmetic), one per lane.
template <int lanes>
struct LaneSmoother
{
    alignas (16) float current[lanes] {};
    alignas (16) float target[lanes] {};
    alignas (16) float step[lanes] {};
    alignas (16) float countdown[lanes] {}; // whole numbers
    int stepsToTarget = 0;
    bool ramping = false; // some lane has a ramp in progress

    void reset (float fs, double seconds) noexcept
    {
        stepsToTarget = (int) std::floor (seconds * (double) fs);
        for (int k = 0; k < lanes; ++k)
            set (k, target[k]);
    }

    void set (int k, float v) noexcept
    {
        current[k] = target[k] = v;
        countdown[k] = 0.0f;
    }

    // As aimSmoother on a framework smoother.
    void aim (int k, float v) noexcept
    {
        const float diff = std::abs (v - target[k]);
        if (diff <= FLT_MIN || diff <= FLT_EPSILON * juce::jmax (std::abs (v), std::abs (target[k])))
            return;
        if (stepsToTarget <= 0)
        {
            set (k, v);
            return;
        }
        target[k] = v;
        countdown[k] = (float) stepsToTarget;
        step[k] = (target[k] - current[k]) / (float) stepsToTarget;
        ramping = true;
    }

    // getNextValue of every lane; the values are in current.
    void advance() noexcept
    {
        // At rest every lane holds its target, and a step changes nothing.
        if (! ramping)
            return;
#if DRAVMOK_HAS_FLOAT4
        Int4 left {};
        for (int k = 0; k < lanes; k += 4)
        {
            // Whole numbers: c is -1 only where the lane had come to rest, and such a lane stays at 0.
            const Float4 c = load4 (countdown + k) - 1.0f;
            const Int4 live = c > 0.0f;
            store4 (current + k, select4 (live, load4 (current + k) + load4 (step + k), load4 (target + k)));
            store4 (countdown + k, (Float4) ((Int4) c & (c >= 0.0f)));
            left |= live;
        }
        ramping = anyLaneSet (left);
#else
        bool left = false;
        for (int k = 0; k < lanes; ++k)
        {
            const float c = countdown[k] > 0.0f ? countdown[k] - 1.0f : 0.0f;
            current[k] = c > 0.0f ? current[k] + step[k] : target[k];
            countdown[k] = c;
            left = left || c > 0.0f;
        }
        ramping = left;
#endif
    }
};

// The stages of one Weave bank. Every stage has two delay lines (A and B) of the same length;
// all lines are written once and read once per sample, so they share one position. Each line
// holds `size` samples (a power of two) followed by a copy of its first three, so the four
// neighbours an interpolated read needs always sit side by side.
template <int numStages>
struct StageBank
{
    static constexpr int count = numStages;
    static constexpr int lanes = (numStages + 3) / 4 * 4;

    // Fixed per stage (tables).
    alignas (16) float gain[lanes] {};
    alignas (16) float depthMs[lanes] {};
    alignas (16) float baseMs[lanes] {};
    alignas (16) float rateA[lanes] {};
    alignas (16) float rateB[lanes] {};
    int rateGroup[lanes] {};

    // Delay times now in use, the times being faded to and the fade's progress (whole samples).
    alignas (16) float delayA[lanes] {};
    alignas (16) float delayB[lanes] {};
    alignas (16) float pendingA[lanes] {};
    alignas (16) float pendingB[lanes] {};
    alignas (16) float fadeRemaining[lanes] {};
    alignas (16) float fadeLength[lanes] {};
    alignas (16) float phaseA[lanes] {};
    alignas (16) float phaseB[lanes] {};

    // Slow per-stage values, computed exactly every few samples and interpolated in between:
    // modulation offsets (samples), the input cross-mix, the A/B blend and the left/right output
    // weights (placement, blend normalisation and fixed scale folded in).
    LaneRamp<lanes> modA, modB, crossMix, blend, weightL, weightR;
    LaneSmoother<lanes> level;
    // 1 where the stage tests its target delays every sample (see the control point).
    alignas (16) float targetCheck[lanes] {};

    // Allocates and zero-fills. Message thread.
    void prepare (int maxDelaySamples)
    {
        maxDelay = juce::jmax (1, maxDelaySamples);
        size = juce::nextPowerOfTwo (maxDelay + 4);
        mask = size - 1;
        stride = size + 3;
        for (int k = 0; k < lanes; ++k)
        {
            laneOffset[k] = k * stride;
            laneOffsetB[k] = (numStages + k) * stride;
        }
        for (int j = 0; j < 4; ++j)
            maskLanes[j] = mask;
        limitsFor = -1.0f;
        memory.assign ((size_t) (stride * 2 * numStages), 0.0f);
        clear();
    }

    void clear() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        pos = 0;
        cleared = memory.size();
    }

    // Clearing a whole bank at once costs megabytes of writes at high sample rates, too much for
    // one short block; a resting bank is cleared a slice per block instead, so a wake usually
    // finds it silent already.
    bool isSilent() const noexcept { return cleared >= memory.size(); }
    void markWritten() noexcept { cleared = 0; }
    void clearSlice (size_t maxFloats) noexcept
    {
        const size_t n = juce::jmin (maxFloats, memory.size() - juce::jmin (cleared, memory.size()));
        std::fill (memory.begin() + (std::ptrdiff_t) cleared, memory.begin() + (std::ptrdiff_t) (cleared + n), 0.0f);
        cleared += n;
    }
    // Silent lines from here on: what remains is cleared now.
    void makeSilent() noexcept
    {
        clearSlice (memory.size());
        pos = 0;
    }

    size_t getMemoryBytes() const noexcept { return memory.size() * sizeof (float); }

    float* line (int index) noexcept { return memory.data() + (size_t) index * (size_t) stride; }

    // Third-order Lagrange read of line `index` at d samples (0..maxDelay) before this sample's
    // write; the same neighbours and weights as the engine's fractional delay lines.
    float read (int index, float d) const noexcept
    {
        int di = (int) d;
        float f = d - (float) di;
        if (di >= 1)
        {
            f += 1.0f;
            --di;
        }
        const float* s = memory.data() + (size_t) index * (size_t) stride + ((pos + di) & mask);
        const float d1 = f - 1.0f, d2 = f - 2.0f, d3 = f - 3.0f;
        const float c1 = -d1 * d2 * d3 / 6.0f;
        const float c2 = d2 * d3 * 0.5f;
        const float c3 = -d1 * d3 * 0.5f;
        const float c4 = d1 * d2 / 6.0f;
        return s[0] * c1 + f * (s[1] * c2 + s[2] * c3 + s[3] * c4);
    }

    // Writes this sample's input of line `index` (after its reads).
    void write (int index, float x) noexcept
    {
        float* s = line (index);
        s[pos] = x;
        if (pos < 3)
            s[size + pos] = x;
    }

    // Near the start of the ring each line keeps a copy of its first samples after its end: this
    // sample's copies, once every line has been written.
    void copyRingStart() noexcept
    {
        if (pos < 3)
            for (int k = 0; k < 2 * numStages; ++k)
            {
                float* s = line (k);
                s[size + pos] = s[pos];
            }
    }

    // Moves every line on by one sample, after all reads and writes of the sample.
    void advance() noexcept { pos = (pos - 1) & mask; }

    // The ring runs towards lower addresses, sixteen samples to a cache line. The part of a line
    // the writes come round to has rested since the longest read passed it and is usually out of
    // the cache by then: every sixteenth sample each line asks for the cache line it writes three
    // lines on. The reads ask for theirs on the samples where readsAhead() holds.
    void prefetchWrites() const noexcept
    {
        if ((pos & 15) != 0)
            return;
        const size_t at = (size_t) ((pos - 48) & mask);
        for (int k = 0; k < 2 * numStages; ++k)
            prefetchLine (memory.data() + (size_t) k * (size_t) stride + at);
    }
    bool readsAhead() const noexcept { return (pos & 15) == 8; }

    std::vector<float> memory;
    int size = 1, mask = 0, stride = 4, pos = 0, maxDelay = 1;
    size_t cleared = 0; // floats from the start of memory known to be zero since the bank last ran
    alignas (16) int laneOffset[lanes] {}; // where lane k's line starts after the first line read (k * stride)
    alignas (16) int laneOffsetB[lanes] {}; // the same for lane k's B line
    alignas (16) int maskLanes[4] {};        // mask, four times
    // The limits of the read delays, four times each, for the line length limitsFor (see the network).
    alignas (16) float delayLo[4] {}, delayHi[4] {};
    float limitsFor = -1.0f;
};
} // namespace dravmok
