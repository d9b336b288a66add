#pragma once

#include "engine/EngineMath.h"
#include "engine/StageBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace dravmok
{
// One of the four quad taps of an engine's LFO.
struct LfoTap
{
    float phase = 0.0f;
    float phaseOffset = 0.0f;
    float rateFactor = 1.0f;
    float gain = 1.0f;
    float offsetMs = 0.0f;
    float pan = 0.0f;
    float polarity = 1.0f;
    float randomValue = 0.0f;
    Smoother target;
    float output = 0.0f;
};

// A value that moves by a fixed step every sample between two control points.
struct ControlRamp
{
    float value = 0.0f, step = 0.0f;
    void advance() noexcept { value += step; }
};

// The framework's chorus unit at a fully wet mix, sample for sample the same (one sine LFO with
// its 50 ms frequency glide and 50 ms depth glide shared by the channels, per-channel feedback
// glides and linear-interpolated delays written before they are read), without the block and
// mixer overhead the framework unit costs, which dominates when it runs a few samples at a time.
template <int numChannels>
class ChorusUnit
{
public:
    // Allocates. Message thread. longestCentreMs (at most 100) bounds the centre delays the unit
    // will be given; its lines hold the deepest sweep around it and no more.
    void prepare (double rate, float longestCentreMs = 100.0f)
    {
        sampleRate = rate;
        oscSampleRate = (float) rate;
        maxCentreDelay = juce::jlimit (1.0f, 100.0f, longestCentreMs);
        const double perMs = std::floor (rate / 1000.0);
        wholeSamplesPerMs = perMs >= 1.0 && perMs <= 16384.0 && perMs * 1000.0 == rate ? (float) perMs : 0.0f;
        for (auto& d : delay)
            d.prepare ((int) std::ceil ((20.0 * 1.0 * 0.5 + (double) maxCentreDelay) * rate / 1000.0));
        reset();
    }

    // Clears the signal memory and lands every glide on its target.
    void reset() noexcept
    {
        phase = 0.0f;
        frequency.reset ((double) oscSampleRate, 0.05);
        oscVolume.reset (sampleRate, 0.05);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            lastOutput[ch] = 0.0f;
            delay[ch].reset();
            feedbackVolume[ch].reset (sampleRate, 0.05);
        }
    }

    void setRate (float hz) noexcept { frequency.setTargetValue (hz); }
    void setDepth (float depth) noexcept { oscVolume.setTargetValue (depth * 0.5f); }
    void setCentreDelay (float ms) noexcept { centreDelay = juce::jlimit (1.0f, maxCentreDelay, ms); }
    void setFeedback (float amount) noexcept
    {
        for (auto& f : feedbackVolume)
            f.setTargetValue (amount);
    }

    // One sample of every channel, in place.
    void processFrame (float* frame) noexcept
    {
        const float delaySamples = nextDelaySamples();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            delay[ch].write (frame[ch] - lastOutput[ch]);
            const float y = delay[ch].read (delaySamples, true);
            lastOutput[ch] = y * feedbackVolume[ch].getNextValue();
            frame[ch] = y;
        }
    }

    // The settings glides and sweep of the next n samples (n <= maxSweep), which do not depend on
    // the signal: each sample's delay in samples and each channel's feedback gain, as processFrame
    // would step them. processLanes then runs the signal through.
    static constexpr int maxSweep = 32;
    void sweep (int n, float* delays, float (*gains)[maxSweep]) noexcept
    {
        if (glidesAtRest())
        {
            sweepResting (n, delays);
            for (int ch = 0; ch < numChannels; ++ch)
                std::fill (gains[ch], gains[ch] + n, feedbackVolume[ch].getTargetValue());
            return;
        }
        // Each glide a run at a time (a resting one gives its target, as getNextValue does), then
        // the phase walk and the library sine: the glides' state stays out of the calls' way.
        alignas (16) float volumes[maxSweep];
        stepGlide (frequency, n, delays);
        stepGlide (oscVolume, n, volumes);
        for (int ch = 0; ch < numChannels; ++ch)
            stepGlide (feedbackVolume[ch], n, gains[ch]);
        for (int i = 0; i < n; ++i)
            delays[i] = nextSine ((juce::MathConstants<float>::twoPi / oscSampleRate) * delays[i]);
        sinesToDelays (delays, n, [&volumes] (int i) { return volumes[i]; });
    }

    // sweep's delays while every glide is at rest (glidesAtRest()); each channel's gain is then
    // restingGain (ch) for every sample.
    void sweepResting (int n, float* delays) noexcept
    {
        // Glides at rest return their targets: only the sweep's phase moves.
        const float step = (juce::MathConstants<float>::twoPi / oscSampleRate) * frequency.getTargetValue();
        const float volume = oscVolume.getTargetValue();
        // The sines first (the phase walk and the library sine), then every delay at once.
        for (int i = 0; i < n; ++i)
            delays[i] = nextSine (step);
        sinesToDelays (delays, n, [volume] (int) { return volume; });
    }
    float restingGain (int ch) const noexcept { return feedbackVolume[ch].getTargetValue(); }

    // Whether every settings glide sits on its target (sweep then gives each channel one gain).
    bool glidesAtRest() const noexcept
    {
        bool atRest = ! frequency.isSmoothing() && ! oscVolume.isSmoothing();
        for (auto& f : feedbackVolume)
            atRest = atRest && ! f.isSmoothing();
        return atRest;
    }

#if DRAVMOK_HAS_FLOAT4
    // Whether processLanes can run a and b: their four lines share one layout (always so after
    // prepare and reset; processFrame is the way otherwise).
    static bool lanesFit (const ChorusUnit& a, const ChorusUnit& b) noexcept
    {
        static_assert (numChannels == 2, "two stereo units");
        return a.delay[0].sharesLayoutWith (a.delay[0]) && a.delay[1].sharesLayoutWith (a.delay[0])
               && b.delay[0].sharesLayoutWith (a.delay[0]) && b.delay[1].sharesLayoutWith (a.delay[0]);
    }

    // Runs two stereo units side by side, their four delay lines as the four lanes, after each
    // unit's sweep of the same n samples; both units see the same input (inL, inR). Only when
    // lanesFit (a, b). fixedGains: every sample's gains are those of the first (both units'
    // glides at rest).
    static void processLanes (ChorusUnit& a, ChorusUnit& b, int n, const float* inL, const float* inR,
                              const float* delaysA, const float* delaysB, const float (*gainsA)[maxSweep],
                              const float (*gainsB)[maxSweep], float* outAL, float* outAR, float* outBL,
                              float* outBR, bool fixedGains = false) noexcept
    {
        if (fixedGains)
        {
            const Float4 g = { gainsA[0][0], gainsA[1][0], gainsB[0][0], gainsB[1][0] };
            runLanes (a, b, n, inL, inR, delaysA, delaysB, [g] (int) { return g; }, outAL, outAR, outBL, outBR);
        }
        else
            runLanes (a, b, n, inL, inR, delaysA, delaysB, [gainsA, gainsB] (int i) {
                return Float4 { gainsA[0][i], gainsA[1][i], gainsB[0][i], gainsB[1][i] };
            }, outAL, outAR, outBL, outBR);
    }

private:
    template <typename Gains>
    static void runLanes (ChorusUnit& a, ChorusUnit& b, int n, const float* inL, const float* inR,
                          const float* delaysA, const float* delaysB, Gains&& gains, float* outAL, float* outAR,
                          float* outBL, float* outBR) noexcept
    {
        LinearDelay* lines[4] = { &a.delay[0], &a.delay[1], &b.delay[0], &b.delay[1] };
        const auto& first = *lines[0];

        const int mask = first.getRingMask(), size = first.getRingSize();
        int pos = first.getWritePosition();
        float* r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = lines[k]->getRing();
        const Float4 maxDelay = Float4 {} + (float) first.getMaximumDelay();
        Float4 last = { a.lastOutput[0], a.lastOutput[1], b.lastOutput[0], b.lastOutput[1] };
        alignas (16) Float4 out[maxSweep];
        jassert (n <= maxSweep);

        for (int i = 0; i < n; ++i)
        {
            const Float4 x = Float4 { inL[i], inR[i], inL[i], inR[i] } - last;
            for (int k = 0; k < 4; ++k)
                r[k][pos] = x[k];
            if (pos < 3)
                for (int k = 0; k < 4; ++k)
                    r[k][size + pos] = x[k];

            Float4 d = { delaysA[i], delaysA[i], delaysB[i], delaysB[i] };
            d = clampLanes (Float4 {}, maxDelay, d);
            const Int4 di = __builtin_convertvector (d, Int4);
            const Float4 f = d - __builtin_convertvector (di, Float4);
            const Int4 at = (di + pos) & mask;
            // Each lane's neighbours in one load (the ring's tail copy keeps them side by side).
            Float4 v1 = load4 (r[0] + at[0]), v2 = load4 (r[1] + at[1]), v3 = load4 (r[2] + at[2]),
                   v4 = load4 (r[3] + at[3]);
            transpose4 (v1, v2, v3, v4);
            const Float4 y = v1 + f * (v2 - v1);
            last = y * gains (i);
            out[i] = y;
            pos = (pos - 1) & mask;
        }
        float* const outs[4] = { outAL, outAR, outBL, outBR };
        storeLanes (out, n, outs);

        for (auto* line : lines)
            line->setPositions (pos);
        a.lastOutput[0] = last[0];
        a.lastOutput[1] = last[1];
        b.lastOutput[0] = last[2];
        b.lastOutput[1] = last[3];
    }

public:
#endif

    // A channel's line and its last feedback output, for passes that run several units side by side.
    LinearDelay& lineOf (int ch) noexcept { return delay[ch]; }
    float& lastOutputOf (int ch) noexcept { return lastOutput[ch]; }

    float processSample (float x) noexcept
    {
        static_assert (numChannels == 1, "one channel only");
        processFrame (&x);
        return x;
    }

    size_t getMemoryBytes() const noexcept
    {
        size_t bytes = 0;
        for (auto& d : delay)
            bytes += d.getMemoryBytes();
        return bytes;
    }

private:
    // Steps the shared sine LFO and its glides: the delay every channel reads this sample.
    float nextDelaySamples() noexcept
    {
        const float step = (juce::MathConstants<float>::twoPi / oscSampleRate) * frequency.getNextValue();
        return nextDelaySamples (step, oscVolume.isSmoothing() ? oscVolume.getNextValue() : oscVolume.getTargetValue());
    }

    float nextDelaySamples (float phaseStep, float volume) noexcept
    {
        return delayFor (nextSine (phaseStep), volume, centreDelay, sampleRate);
    }

    // Steps the sweep's phase; the sine of the phase before the step (shifted by half a turn).
    float nextSine (float phaseStep) noexcept
    {
        constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
        const float last = phase;
        float next = last + phaseStep;
        while (next >= twoPi)
            next -= twoPi;
        phase = next;
        return std::sin (last - pi);
    }

    static float delayFor (float sine, float volume, float centre, double rate) noexcept
    {
        float mod = sine;
        mod *= volume;
        const float delayMs = juce::jmax (1.0f, 20.0f * mod + centre);
        return (float) (delayMs * rate / 1000.0);
    }

    // The delays of n sines in place (volume (i) of each); a loop the compiler runs in lanes.
    template <typename Volume>
    void sinesToDelays (float* delays, int n, Volume&& volume) const noexcept
    {
        const float centre = centreDelay;
        if (const float perMs = wholeSamplesPerMs; perMs > 0.0f)
        {
            // delayMs (24 bits) times a whole number of samples per millisecond (at most 14 bits)
            // is exact in double, so delayFor's double step gives this product rounded once.
            for (int i = 0; i < n; ++i)
                delays[i] = juce::jmax (1.0f, 20.0f * (delays[i] * volume (i)) + centre) * perMs;
            return;
        }
        const double rate = sampleRate;
        for (int i = 0; i < n; ++i)
            delays[i] = delayFor (delays[i], volume (i), centre, rate);
    }

    double sampleRate = 44100.0;
    float oscSampleRate = 44100.0f;
    LinearDelay delay[numChannels];
    Smoother frequency { 1.0f }, oscVolume { 0.125f };
    Smoother feedbackVolume[numChannels];
    float phase = 0.0f, centreDelay = 7.0f, maxCentreDelay = 100.0f;
    float lastOutput[numChannels] {};
    // The rate in samples per millisecond where that is a whole number (48, 96, 192 kHz), else 0.
    float wholeSamplesPerMs = 0.0f;
};

using MonoChorusUnit = ChorusUnit<1>;
using StereoChorusUnit = ChorusUnit<2>;

// One mono voice of the chorus pair: a mono ChorusUnit step for step (the same sine sweep, glides,
// line and feedback), with its state open so the pair's block pass can run both voices side by side.
struct PairChorusVoice
{
    // Allocates. Message thread. The lines hold the sweep around centres up to longestCentreMs.
    void prepare (double rate, float longestCentreMs);
    void reset() noexcept;
    // The glides land on their targets and the sweep restarts; the line keeps what it holds.
    void resetGlides() noexcept;

    void setRate (float hz) noexcept { frequency.setTargetValue (hz); }
    void setDepth (float depth) noexcept { oscVolume.setTargetValue (depth * 0.5f); }
    void setCentreDelay (float ms) noexcept { centreDelay = juce::jlimit (1.0f, maxCentreDelay, ms); }
    void setFeedback (float amount) noexcept { feedbackVolume.setTargetValue (amount); }
    bool glidesAtRest() const noexcept
    {
        return ! frequency.isSmoothing() && ! oscVolume.isSmoothing() && ! feedbackVolume.isSmoothing();
    }
    size_t getMemoryBytes() const noexcept { return line.getMemoryBytes(); }

    double sampleRate = 44100.0;
    float oscSampleRate = 44100.0f;
    LinearDelay line;
    Smoother frequency { 1.0f }, oscVolume { 0.125f }, feedbackVolume;
    float phase = 0.0f, centreDelay = 7.0f, lastOutput = 0.0f, maxCentreDelay = 100.0f;
    // The rate in samples per millisecond where that is a whole number (48, 96, 192 kHz; not
    // 44.1 kHz and its multiples), else 0: then delayMs * sampleRate / 1000 in double is exactly
    // this float product, so the sweep can skip the double division.
    float wholeSamplesPerMs = 0.0f;
};

// A small chorus pair that thickens the Weave cloud.
struct ChorusPairSection
{
    double sampleRate = 44100.0;
    bool prepared = false;
    bool stereo = true;
    PairChorusVoice chorusA, chorusB;
    Biquad toneShelf[2];
    LinearDelay blendLine;
    float blendDelaySamples = 1.0f;

    Smoother rate { 0.25f }, depth { 1.0f }, centreMs { 12.0f }, feedback { 0.12f }, stereoAmount { 1.0f },
        tone { 0.55f }, drive { 0.0f }, blend { 0.2f };

    float lastShelfDb = 999.0f;
    float lastRateA = -1.0f, lastRateB = -1.0f, lastDepthA = -1.0f, lastDepthB = -1.0f, lastCentreA = -1.0f,
          lastCentreB = -1.0f;
    float lastFeedbackA = 999.0f, lastFeedbackB = 999.0f;
    int updateCountdown = 0;
    bool mixSet = false;
    bool resting = false; // every glide above sits on its target (cleared whenever one is aimed)
};

// Raw parameter values of one engine (null = the reader's default).
struct EngineParameters
{
    const std::atomic<float>* power = nullptr;
    const std::atomic<float>* phase = nullptr;
    const std::atomic<float>* time = nullptr;
    const std::atomic<float>* waveform = nullptr;
    const std::atomic<float>* quad = nullptr;
    const std::atomic<float>* rate = nullptr;
    const std::atomic<float>* rateBpm = nullptr;
    const std::atomic<float>* depth = nullptr;
    const std::atomic<float>* detune = nullptr;
    const std::atomic<float>* react = nullptr;
    const std::atomic<float>* space = nullptr;
    const std::atomic<float>* swirl = nullptr;
    const std::atomic<float>* pan = nullptr;
    const std::atomic<float>* level = nullptr;
};

struct ChorusEngine
{
    static constexpr int numShortStages = 10;
    static constexpr int numLongStages = 6;
    static constexpr int numTaps = 4;

    // Written by the parameter listener from any thread.
    std::atomic<int> waveformRequested { 0 };
    int waveform = 0;
    int morphFrom = 0, morphTo = 0;
    Smoother morph;
    bool morphing = false;

    LagrangeDelay mainLineL, mainLineR;
    StereoChorusUnit chorusA, chorusB;
    juce::AudioBuffer<float> mainOut, chorusInA, chorusInB;

    // The two Weave banks: ten short stages and six long ones.
    StageBank<numShortStages> shortBank;
    StageBank<numLongStages> longBank;
    LagrangeDelay diffusers[4];
    float diffuserDelays[4] {};
    LagrangeDelay::FixedRead diffuserReads[4]; // the diffuser delays resolved (on each wake)

    using Biquad = dravmok::Biquad;
    Biquad weaveHighPass[2];
    ChorusPairSection pairSection;

    Smoother weaveDiffusion, weaveDriveMix, weaveDrive, weaveFeedback, weaveFade, shortBankNorm;
    float longSumL = 0, longSumR = 0;
    float weaveFeedbackL = 0, weaveFeedbackR = 0;
    float weaveLfoPhaseA = 0, weaveLfoPhaseB = 0;
    int weaveHold = 0;
    bool weaveReady = false;
    bool weaveActive = false;    // the network runs in the current chunk
    bool weaveIdleChunk = false; // the current chunk's Weave amount is at rest at zero
    int weaveControlCountdown = 0; // samples until the stage values are computed again
    float lastWeaveR = -1.0f;      // the Weave amount whose derived amounts are remembered
    float weaveA = 0, weaveB = 0, weaveC = 0, weaveP = 0;
    ControlRamp weaveLfoA, weaveLfoB; // the network LFOs between control points
    // Per-sample steps and gains that follow from the Weave amount at lastWeaveR (and the rate).
    alignas (16) float weaveShortIncA[StageBank<numShortStages>::lanes] {};
    alignas (16) float weaveLongIncA[StageBank<numLongStages>::lanes] {};
    alignas (16) float weaveLongIncB[StageBank<numLongStages>::lanes] {};
    float weaveNetIncA = 0, weaveNetIncB = 0, weavePlacementDepth = 0;
    float weaveDiffuserGain[4] {};
    alignas (16) float weaveDiffuserWeights[5][4] {}; // c1..c4 and f of the four diffuser reads, by weight
    float weaveLongSmoothing = 0.025f, weaveLongGain = 0.35f, weavePairGain = 0.24f; // the tail's mixing weights
    float weaveShortFade = 1, weaveLongFade = 1; // crossfade lengths (samples)
    // Floats of the four diffuser rings (taken one after another) known to be zero since the
    // network last ran; the rings are cleared a slice per block while it sleeps.
    size_t diffusersCleared = 0;
    // The pair section has run since it was last reset (until then its lines are silent and its
    // chorus units and tone shelves as the reset left them).
    bool pairSectionRan = false;
    // The Weave amount and Space the last control point found stages' targets quiet with (valid:
    // it did so with the Weave amount at rest); a chunk that keeps both keeps those findings.
    float checkedReact = 0, checkedSpace = 0;
    bool checksValid = false;
    // With vector code the Weave tail runs both channels side by side (lanes 0 and 1; lanes 2 and 3
    // idle): its state (the long sums, the feedback into the long bank, the high-pass's two state
    // values) and the high-pass's b0, b1, b2, a1, a2 per channel, all set on each wake; and the four
    // diffusers' common ring position (they share one layout and are written together).
    alignas (16) float weaveTailState[4][4] {};
    alignas (16) float weaveTailCoeffs[5][4] {};
    int weaveDiffuserPos = 0;
    // What a chunk's samples share (set as the chunk starts): Space over its range, the retarget
    // threshold and the longest line delay (samples).
    float weaveSpaceNorm = 0, weaveThreshold = 1, weaveMaxDelay = 1;
    // Bit k set where stage lane k tests its targets every sample (the banks' targetCheck > 0).
    int weaveShortCheckLanes = 0, weaveLongCheckLanes = 0;
    // The diffuser gains as the vector tail takes them: lines 0 and 1, then lines 2 and 3 (lanes 0, 1).
    alignas (16) float weaveDiffuserGainPairs[2][4] {};

    std::array<LfoTap, numTaps> taps;

    EngineParameters params;

    Smoother depth, detune, reactFast, reactSlow, spaceMs, swirl, pan, levelDb, lfoRateHz, power, polarity, quad,
        feedback, spaceJump;
    Smoother delayFromL, delayFromR, delayToL, delayToR;
    Smoother swirlFade;
    float swirlFrom = 0, swirlTo = 0, swirlNow = 0;
    bool swirlFading = false;
    Smoother sideMod;
    Smoother stereoOffset;
    float randomPushSign = 1.0f;
    Smoother dragDuck;
    Smoother chorusRateA, chorusRateB, chorusDepthA, chorusDepthB, chorusCentreA, chorusCentreB, chorusFeedbackA,
        chorusFeedbackB;
    float lastSpaceMs = 5.0f;
    int dragHold = 0;
    // Feedback amount and rotation of the samples whose line delays the voice worked out ahead
    // (their glides at rest, so one set holds for all of them).
    float heldFeedback = 0.0f, heldRotateSin = 0.0f, heldRotateCos = 1.0f, heldDrive = 1.0f;

    // Macro stages of the smoothed swirl and of the two delay layouts (per-sample look-ups).
    MacroStageMemo swirlStages, fromStages, toStages;

    // Clamp01 of "rateBpm" when tempo-locked, else of "rate"; 0.5 without a pointer.
    float getRateControl() const noexcept;
    bool isTempoLocked() const noexcept { return readParam (params.time, 0.0f) > 0.5f; }
};

// The Swirl macro's feedback and chorus-unit settings at swirl x; apply (smoother, value) sets or
// aims each of the nine smoothers.
template <typename Apply>
void applyMacroTargets (ChorusEngine& engine, float x, Apply&& apply)
{
    const auto m = computeMacroStages (x);
    apply (engine.feedback, juce::jlimit (0.0f, 0.985f, 0.68f * m.m0 + 0.18f * m.m1 + 0.06f * m.m2 + 0.025f * m.m3));
    apply (engine.chorusRateA, (1.0f + 0.22f * m.m0 + 0.9f * m.m1 + 0.9f * m.m2 + 1.25f * m.m3) * 0.14f);
    apply (engine.chorusRateB, (1.0f - 0.05f * m.m0 + 0.78f * m.m1 + 0.82f * m.m2 + 1.05f * m.m3) * 0.22f);
    apply (engine.chorusDepthA, clamp01 (0.84f + 0.06f * m.m0 + 0.15f * m.m1 + 0.08f * m.m2 + 0.07f * m.m3));
    apply (engine.chorusDepthB, clamp01 (0.94f + 0.04f * m.m0 + 0.08f * m.m1 + 0.05f * m.m2 + 0.04f * m.m3));
    apply (engine.chorusCentreA, 14.5f + 1.4f * m.m0 + 6.5f * m.m1 + 4.2f * m.m2 + 5.2f * m.m3);
    apply (engine.chorusCentreB, 23.0f + 2.0f * m.m0 + 8.0f * m.m1 + 5.2f * m.m2 + 6.2f * m.m3);
    apply (engine.chorusFeedbackA, juce::jlimit (0.2f, 0.35f, 0.22f + 0.05f * m.m1 + 0.04f * m.m2 + 0.03f * m.m3));
    apply (engine.chorusFeedbackB, juce::jlimit (0.2f, 0.35f, 0.31f + 0.03f * m.m1 + 0.02f * m.m2 + 0.01f * m.m3));
}

// Weave network helpers (Weave.cpp).
void prepareChorusPairSection (ChorusPairSection& section, double sampleRate);
void resetChorusPairSection (ChorusPairSection& section) noexcept;
void updateChorusPairSection (ChorusPairSection& section, float r, float baseRate, bool stereo) noexcept;
void processChorusPairSection (ChorusPairSection& section, float xL, float xR, float& pL, float& pR) noexcept;
// The pair over n samples of the Weave's input: the same samples as n processChorusPairSection
// calls (the pair takes nothing back from the network, so a block of it can run ahead of it).
// wideLanes: take the eight-lane build (same samples), only where cpuHasEightLanes() said yes.
void processChorusPairBlock (ChorusPairSection& section, const float* xL, const float* xR, float* pL, float* pR,
                             int n, bool wideLanes = false) noexcept;
void applyPairChorusSettings (ChorusPairSection& section, float rate, float depth, float centre, float fb) noexcept;
void updatePairToneShelf (ChorusPairSection& section) noexcept;
void designHighPass80 (ChorusEngine::Biquad& record, double sampleRate, double cutoff, double q) noexcept;
// Writes the fixed per-stage table values (gain, depth, base delay, rates) of one engine.
void initialiseStageTables (ChorusEngine& engine, int engineIndex) noexcept;
// Equal-power crossfade weights of one Weave bank by the samples a fade has left (1..length).
struct WeaveFadeTable
{
    // Cosine and sine side by side for each count, so one load fetches both weights of a lane.
    std::vector<float> weights;
};

// Sets the banks' crossfade lengths for this sample rate and fills the weight tables (short
// bank, long bank; both engines share them). Allocates: message thread.
void prepareWeaveFades (ChorusEngine& engine, WeaveFadeTable (&tables)[2], float sampleRate);

// Applies chorus settings so a unit outputs only its wet signal from the next sample on, with
// no ramp from earlier settings.
void applyChorusSettingsImmediately (StereoChorusUnit& chorus, float rate, float depth, float centreMs,
                                     float feedback);
} // namespace dravmok
