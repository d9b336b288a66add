/*
 * Prepares, restarts and measures the two chorus engines and the stages they share. bindParameters
 * fills each engine's parameter pointers by stem plus an "One" or "Two" suffix. prepareEngines
 * sizes every line and buffer from the sample rate and lands every smoother on its parameter's
 * value. resetEngines returns the same state to rest at the already prepared rate without resizing
 * anything. Both end each engine with seedTapsAndPhases, which draws from the shared random
 * generator, so the order of calls and engines decides the seeded phases; getMemoryBytes sums the
 * storage, and the two CPU checks report which wide lane paths may run.
 */
#include "engine/SignalPath.h"

#include "core/Parameters.h"

using namespace dravmok;

namespace
{
// Per-tap constants indexed by tap 0 to 3; seedTapsAndPhases copies entry t into each engine's tap
// t, so every tap gets its own rate factor, gain, offset and pan, and the pans alternate left and
// right.
constexpr float tapRateFactors[4] = { 1.0f, 1.037f, 0.961f, 1.071f };
constexpr float tapGains[4] = { 1.0f, 0.92f, 0.78f, 0.65f };
constexpr float tapOffsetsMs[4] = { 0.0f, 1.7f, 3.1f, 4.6f };
constexpr float tapPans[4] = { -0.75f, 0.75f, -0.35f, 0.35f };

// Delay reach of the Weave lines (longest delay plus modulation, with headroom).
constexpr double shortStageReachSeconds = 0.070;
constexpr double longStageReachSeconds = 0.150;
constexpr double diffuserReachSeconds = 0.016;

// Converts a reach in seconds to samples plus 8 of headroom, capped at the main line's length;
// e.g. at 48000 Hz the short stages get ceil (3360) + 8 = 3368 samples, well under the cap of
// 26400.
int reachSamples (float fs, double seconds, int maxDelay)
{
    return juce::jmin (maxDelay, (int) std::ceil (fs * seconds) + 8);
}
} // namespace

DravMOKSignalPath::DravMOKSignalPath() = default;
DravMOKSignalPath::~DravMOKSignalPath() = default;

// The lambda appends the engine's suffix, so engine 1 asks for "timeTwo"; JUCE returns nullptr for
// an ID the state does not hold, which the readers below guard against or handle with defaults.
void DravMOKSignalPath::bindParameters (juce::AudioProcessorValueTreeState& state)
{
    const char* suffixes[2] = { "One", "Two" };
    for (int e = 0; e < 2; ++e)
    {
        auto get = [&] (const char* stem) -> const std::atomic<float>* {
            return state.getRawParameterValue (juce::String (stem) + suffixes[e]);
        };
        auto& p = engines[(size_t) e].params;
        p.power = get ("power");
        p.phase = get ("phase");
        p.time = get ("time");
        p.waveform = get ("waveform");
        p.quad = get ("quad");
        p.rate = get ("rate");
        p.rateBpm = get ("rateBpm");
        p.depth = get ("depth");
        p.detune = get ("detune");
        p.react = get ("react");
        p.space = get ("space");
        p.swirl = get ("swirl");
        p.pan = get ("pan");
        p.level = get ("level");
        // The same pointer as p.time, also kept in a flat array indexed by engine.
        timeParams[e] = state.getRawParameterValue (juce::String ("time") + suffixes[e]);
    }

    widthParam = state.getRawParameterValue ("width");
    mixParam = state.getRawParameterValue ("mix");
    depthParam = state.getRawParameterValue ("depth");
    tiltParam = state.getRawParameterValue ("tilt");
    satParam = state.getRawParameterValue ("sat");
    hpfParam = state.getRawParameterValue ("hpf");
    lpfParam = state.getRawParameterValue ("lpf");
    vintageParam = state.getRawParameterValue ("vintage");
    levelParam = state.getRawParameterValue ("level");
    limiterModeParam = state.getRawParameterValue ("safeLimiterMode");
}

// An index other than 0 or 1 is ignored, and the waveform is clamped to 0..4 (7 becomes 4); the
// relaxed store publishes only this value, with no ordering against other writes.
void DravMOKSignalPath::setWaveformRequested (int engineIndex, int waveformIndex) noexcept
{
    if (engineIndex == 0 || engineIndex == 1)
        engines[(size_t) engineIndex].waveformRequested.store (juce::jlimit (0, 4, waveformIndex),
                                                               std::memory_order_relaxed);
}

// The centre delay is clamped to 1..100 ms before it reaches the unit; rate, depth and feedback
// pass as given.
void dravmok::applyChorusSettingsImmediately (StereoChorusUnit& chorus, float rate, float depth, float centreMs,
                                              float feedback)
{
    chorus.setRate (rate);
    chorus.setDepth (depth);
    chorus.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreMs));
    chorus.setFeedback (feedback);
    // The unit's glides would start from whatever they held; a reset lands them on the new settings.
    chorus.reset();
}

// Passing setSmoother makes every macro smoother jump straight to its Swirl target instead of
// gliding there, which suits prepare and reset.
void DravMOKSignalPath::setMacroSmoothers (ChorusEngine& engine, float swirlValue)
{
    applyMacroTargets (engine, swirlValue, [] (Smoother& s, float v) { setSmoother (s, v); });
}

// Reads engine.waveform and sampleRate, so both must be set before the call; the tap smoothers get
// their 25 ms ramp here, before their values.
void DravMOKSignalPath::seedTapsAndPhases (int e)
{
    auto& engine = engines[(size_t) e];
    const int w = engine.waveform;

    (void) nextRandom(); // advances the shared generator; the value is not used
    for (int t = 0; t < 4; ++t)
    {
        auto& tap = engine.taps[(size_t) t];
        // The random draw is centred and scaled by 0.018, so a draw in 0..1 moves a tap's start at
        // most 0.009 of a cycle either way, then wraps into 0..1.
        tap.phase = frac ((nextRandom() - 0.5f) * 0.018f);
        tap.phaseOffset = quadTapPhaseOffset (w, e, t);
        tap.rateFactor = tapRateFactors[t];
        tap.gain = tapGains[t];
        tap.offsetMs = tapOffsetsMs[t];
        tap.pan = tapPans[t];
        tap.polarity = tapPolarity (w, t);
        tap.randomValue = 2.0f * nextRandom() - 1.0f;
        setRamp (tap.target, sampleRate, 0.025);
        // The target smoother and the tap's output both start on the shaped, polarity-signed LFO
        // value, so the first block has no step from zero.
        const float v = lfoShape (w, tap.phase + tap.phaseOffset) * tap.polarity;
        setSmoother (tap.target, v);
        tap.output = v;
    }

    const float fs = sampleRate;
    // Each stage k starts at a phase stepped by (k + 1) plus an offset per engine; e.g. short
    // bank, stage 0, engine 1: phaseA = frac (0.173 + 0.219) = 0.392. All four delays and their
    // pending values start at the stage's depth in samples, 10 ms at 48000 Hz giving 480, with no
    // crossfade running.
    auto seedBank = [&] (auto& bank, float stepA, float engineA, float stepB, float engineB) {
        for (int k = 0; k < bank.count; ++k)
        {
            bank.phaseA[k] = frac ((float) (k + 1) * stepA + (float) e * engineA);
            bank.phaseB[k] = frac ((float) (k + 1) * stepB + (float) e * engineB);
            bank.delayA[k] = bank.delayB[k] = bank.pendingA[k] = bank.pendingB[k] = fs * bank.depthMs[k] * 0.001f;
            bank.fadeRemaining[k] = 0.0f;
            bank.fadeLength[k] = 1.0f;
        }
    };
    seedBank (engine.shortBank, 0.173f, 0.219f, 0.311f, 0.137f);
    seedBank (engine.longBank, 0.097f, 0.263f, 0.421f, 0.071f);
    // Engine 0 starts the Weave LFOs at 0.19 and 0.61, engine 1 at 0.50 and 0.78, so the two
    // engines never begin in step.
    engine.weaveLfoPhaseA = frac (0.31f * (float) e + 0.19f);
    engine.weaveLfoPhaseB = frac (0.17f * (float) e + 0.61f);
}

namespace
{
// Clears the Weave network's control state (prepare, reset).
void restartWeaveControls (ChorusEngine& engine)
{
    setSmoother (engine.weaveDiffusion, 0.0f);
    setSmoother (engine.weaveDriveMix, 0.0f);
    setSmoother (engine.weaveFeedback, 0.0f);
    setSmoother (engine.weaveFade, 0.0f);
    setSmoother (engine.weaveDrive, 1.0f);
    setSmoother (engine.shortBankNorm, 1.0f);
    engine.longSumL = engine.longSumR = 0.0f;
    engine.weaveFeedbackL = engine.weaveFeedbackR = 0.0f;
    engine.diffusersCleared = SIZE_MAX; // the callers have just cleared the diffusers
    engine.pairSectionRan = false;      // ... and reset the pair section
}

// Puts the voice's delay, drag and Weave-activity state at rest for a Space of spaceMs (prepare, reset).
void restartVoiceState (ChorusEngine& engine, float spaceMs, int waveform, float fs)
{
    // All four delay smoothers take the Space time in samples: 5 ms at 48000 Hz gives 240, and
    // lastSpaceMs keeps the value for a later reset.
    setSmoother (engine.spaceMs, spaceMs);
    engine.lastSpaceMs = spaceMs;
    for (auto* s : { &engine.delayFromL, &engine.delayFromR, &engine.delayToL, &engine.delayToR })
        setSmoother (*s, spaceMs * 0.001f * fs);
    setSmoother (engine.swirlFade, 1.0f);
    setSmoother (engine.sideMod, baseDelayForWaveform (waveform));
    setSmoother (engine.stereoOffset, 0.0f);
    setSmoother (engine.spaceJump, 0.0f);
    setSmoother (engine.dragDuck, 1.0f);
    engine.randomPushSign = 1.0f;
    engine.dragHold = 0;
    engine.weaveHold = 0;
    engine.weaveReady = false;
    engine.weaveActive = false;
}

// Publishing w as the requested waveform as well leaves no request pending that would start a
// morph; morph sits at 1 with source and destination equal.
void settleWaveform (ChorusEngine& engine, int w)
{
    engine.waveformRequested.store (w, std::memory_order_relaxed);
    engine.waveform = engine.morphFrom = engine.morphTo = w;
    setSmoother (engine.morph, 1.0f);
    engine.morphing = false;
}
} // namespace

// The third argument is unused. The rate is floored at 1 Hz so the exp (-1 / (time * fs))
// coefficients below never divide by zero.
void DravMOKSignalPath::prepareEngines (double newSampleRate, int maxBlockSize, int)
{
    hostBpm = 120.0;
    const float fs = (float) juce::jmax (newSampleRate, 1.0);
    sampleRate = fs;
    const int block = juce::jmax (1, maxBlockSize);

    // One-pole coefficients per waveform, from 3 ms for waveform 0 to 16 ms for waveform 4; e.g. 3
    // ms at 48000 Hz gives exp (-1 / 144), about 0.9931.
    constexpr float smoothingMs[5] = { 3.0f, 4.5f, 7.0f, 10.0f, 16.0f };
    for (int w = 0; w < 5; ++w)
        waveformSmoothing[w] = std::exp (-1.0f / (smoothingMs[w] * 0.001f * fs));
    enhanceAttack = std::exp (-1.0f / (fs * 0.006f));
    enhanceRelease = std::exp (-1.0f / (fs * 0.09f));

    const juce::dsp::ProcessSpec stereoSpec { (double) fs, (juce::uint32) block, 2 };
    maxDelaySamples = juce::jmax (1, (int) std::ceil (0.55f * fs));
    maxWowSamples = juce::jmax (1, (int) std::ceil (0.05f * fs));
    const int D = maxDelaySamples;

    wowLineL.prepare (maxWowSamples);
    wowLineR.prepare (maxWowSamples);
    wowPhase = nextRandom();

    for (int e = 0; e < 2; ++e)
    {
        auto& engine = engines[(size_t) e];
        const auto& p = engine.params;

        // Falls back to waveform 0 when the parameter is unbound.
        const int w = p.waveform != nullptr ? juce::jlimit (0, 4, (int) p.waveform->load()) : 0;
        setRamp (engine.morph, fs, 0.025);
        settleWaveform (engine, w);

        engine.mainLineL.prepare (D);
        engine.mainLineR.prepare (D);

        initialiseStageTables (engine, e);
        engine.shortBank.prepare (reachSamples (fs, shortStageReachSeconds, D));
        engine.shortBank.level.reset (fs, 0.03);
        engine.longBank.prepare (reachSamples (fs, longStageReachSeconds, D));
        engine.longBank.level.reset (fs, 0.045);
        prepareWeaveFades (engine, weaveFades, fs);
        // Every stage starts silent, so the Weave banks fade in rather than start at full level.
        for (int k = 0; k < ChorusEngine::numShortStages; ++k)
            engine.shortBank.level.set (k, 0.0f);
        for (int k = 0; k < ChorusEngine::numLongStages; ++k)
            engine.longBank.level.set (k, 0.0f);

        constexpr float diffuserMs[4] = { 6.0f, 8.0f, 11.5f, 15.0f };
        for (int i = 0; i < 4; ++i)
        {
            engine.diffusers[i].prepare (reachSamples (fs, diffuserReachSeconds, D));
            // 6 ms at 48000 Hz gives 288 samples; the clamp keeps each diffuser delay within
            // 1..D-1.
            engine.diffuserDelays[i] = juce::jlimit (1.0f, (float) (D - 1), fs * diffuserMs[i] / 1000.0f);
        }

        for (auto& hp : engine.weaveHighPass)
        {
            designHighPass80 (hp, (double) fs, 80.0, 0.707);
            hp.reset();
        }

        prepareChorusPairSection (engine.pairSection, (double) fs);

        // The Swirl macro keeps the units' centre delays at or below 31.8 ms (A) and 44.4 ms (B);
        // both get the same lines, so they can run side by side.
        engine.chorusA.prepare (stereoSpec.sampleRate, 45.0f);
        engine.chorusB.prepare (stereoSpec.sampleRate, 45.0f);
        applyChorusSettingsImmediately (engine.chorusA, 0.14f, 0.84f, 14.5f, 0.22f);
        applyChorusSettingsImmediately (engine.chorusB, 0.22f, 0.94f, 23.0f, 0.31f);

        for (auto* b : { &engine.mainOut, &engine.chorusInA, &engine.chorusInB })
        {
            // The buffers are resized only when their shape differs, with reallocation avoided
            // where possible, and always cleared.
            if (b->getNumChannels() != 2 || b->getNumSamples() != block)
                b->setSize (2, block, false, false, true);
            b->clear();
        }

        // Ramps, then values.
        setRamp (engine.depth, fs, 0.065);
        setRamp (engine.detune, fs, 0.085);
        setRamp (engine.reactFast, fs, 0.06);
        setRamp (engine.reactSlow, fs, 0.14);
        setRamp (engine.spaceMs, fs, 0.11);
        setRamp (engine.swirl, fs, 0.085);
        setRamp (engine.pan, fs, 0.02);
        setRamp (engine.levelDb, fs, 0.02);
        setRamp (engine.lfoRateHz, fs, 0.09);
        setRamp (engine.power, fs, 0.035);
        setRamp (engine.polarity, fs, 0.035);
        setRamp (engine.quad, fs, 0.08);
        setRamp (engine.feedback, fs, 0.14);
        setRamp (engine.spaceJump, fs, 0.025);
        for (auto* s : { &engine.delayFromL, &engine.delayFromR, &engine.delayToL, &engine.delayToR })
            setRamp (*s, fs, 0.025);
        setRamp (engine.swirlFade, fs, 0.055);
        setRamp (engine.sideMod, fs, 0.015);
        setRamp (engine.stereoOffset, fs, 0.04);
        setRamp (engine.dragDuck, fs, 0.01);
        for (auto* s : { &engine.chorusRateA, &engine.chorusRateB, &engine.chorusDepthA, &engine.chorusDepthB,
                         &engine.chorusCentreA, &engine.chorusCentreB, &engine.chorusFeedbackA, &engine.chorusFeedbackB })
            setRamp (*s, fs, 0.08);
        setRamp (engine.weaveDiffusion, fs, 0.085);
        setRamp (engine.weaveDriveMix, fs, 0.06);
        setRamp (engine.weaveDrive, fs, 0.06);
        setRamp (engine.weaveFeedback, fs, 0.12);
        setRamp (engine.weaveFade, fs, 0.06);
        setRamp (engine.shortBankNorm, fs, 0.08);

        setSmoother (engine.depth, readParam (p.depth, 1.0f));
        setSmoother (engine.detune, readParam (p.detune, 0.0f));
        setSmoother (engine.reactFast, readParam (p.react, 0.0f));
        setSmoother (engine.reactSlow, readParam (p.react, 0.0f));
        restartVoiceState (engine, readParam (p.space, 5.0f), w, fs);
        setSmoother (engine.pan, readParam (p.pan, 0.0f));
        setSmoother (engine.levelDb, readParam (p.level, 0.0f));
        setSmoother (engine.swirl, readParam (p.swirl, 0.0f));
        // Switch parameters are snapped: power below 0.5 is off, phase above 0.5 flips polarity to
        // -1, quad above 0.5 is on.
        setSmoother (engine.power, readParam (p.power, 1.0f) < 0.5f ? 0.0f : 1.0f);
        setSmoother (engine.polarity, readParam (p.phase, 0.0f) > 0.5f ? -1.0f : 1.0f);
        setSmoother (engine.quad, readParam (p.quad, 0.0f) > 0.5f ? 1.0f : 0.0f);
        restartWeaveControls (engine);

        updateEngineLfoRate (e, true);
        // The LFO rate smoother lands on its target, floored at 0.01 Hz.
        setSmoother (engine.lfoRateHz, juce::jmax (engine.lfoRateHz.getTargetValue(), 0.01f));

        const float swirlValue = readParam (p.swirl, 0.0f);
        // Source, destination and current Swirl agree and no fade runs, so the macro starts
        // settled.
        engine.swirlFrom = engine.swirlTo = engine.swirlNow = swirlValue;
        engine.swirlFading = false;
        setMacroSmoothers (engine, swirlValue);

        seedTapsAndPhases (e);
    }

    // Runs once after both engines, at the floored rate.
    prepareGlobalStages ((double) fs);
}

// Uses the rate of the last prepare and resizes nothing; unlike prepare it leaves depth, pan,
// level, power, polarity and quad smoothers as they are.
void DravMOKSignalPath::resetEngines()
{
    setSmoother (enhanceSign, 1.0f);
    enhanceEnvelope = enhanceState = 0.0f;
    hostBpm = 120.0;
    // Zeroing the countdowns and drag flags drops any pending parameter work and any drag in
    // progress.
    depthCountdown = tiltCountdown = vintageCountdown = satCountdown = 0;
    for (auto& f : spaceDragging)
        f.store (false, std::memory_order_relaxed);
    for (auto& f : swirlDragging)
        f.store (false, std::memory_order_relaxed);
    wowLineL.reset();
    wowLineR.reset();
    wowPhase = nextRandom();

    const float fs = sampleRate;
    for (int e = 0; e < 2; ++e)
    {
        auto& engine = engines[(size_t) e];
        const auto& p = engine.params;

        engine.mainLineL.reset();
        engine.mainLineR.reset();
        engine.shortBank.clear();
        engine.longBank.clear();
        for (auto& d : engine.diffusers)
            d.reset();
        for (auto& hp : engine.weaveHighPass)
            hp.reset();
        resetChorusPairSection (engine.pairSection);
        restartWeaveControls (engine);
        // Feedback returns to prepare's starting values before each reset, so the units restart
        // from the same settings.
        engine.chorusA.setFeedback (0.22f);
        engine.chorusA.reset();
        engine.chorusB.setFeedback (0.31f);
        engine.chorusB.reset();
        engine.mainOut.clear();
        engine.chorusInA.clear();
        engine.chorusInB.clear();

        // Keeps the current waveform when the parameter is unbound.
        const int w = p.waveform != nullptr ? juce::jlimit (0, 4, (int) p.waveform->load()) : engine.waveform;
        settleWaveform (engine, w);

        setSmoother (engine.detune, readParam (p.detune, 0.0f));
        setSmoother (engine.reactFast, readParam (p.react, 0.0f));
        setSmoother (engine.reactSlow, readParam (p.react, 0.0f));
        // Falls back to the last Space time when the parameter is unbound.
        restartVoiceState (engine, readParam (p.space, engine.lastSpaceMs), w, fs);

        // Swirl is clamped to 0..1 and falls back to the smoother's current value.
        const float s = clamp01 (p.swirl != nullptr ? p.swirl->load() : engine.swirl.getCurrentValue());
        setSmoother (engine.swirl, s);
        engine.swirlFrom = engine.swirlTo = engine.swirlNow = s;
        engine.swirlFading = false;
        setMacroSmoothers (engine, s);

        seedTapsAndPhases (e);
    }

    resetGlobalStages();
}

size_t DravMOKSignalPath::getMemoryBytes() const noexcept
{
    size_t bytes = wowLineL.getMemoryBytes() + wowLineR.getMemoryBytes();
    bytes += (size_t) engineSumBuffer.getNumChannels() * (size_t) engineSumBuffer.getNumSamples() * sizeof (float);
    for (const auto& table : weaveFades)
        bytes += table.weights.size() * sizeof (float);
    for (const auto& engine : engines)
    {
        bytes += engine.mainLineL.getMemoryBytes() + engine.mainLineR.getMemoryBytes();
        bytes += engine.shortBank.getMemoryBytes() + engine.longBank.getMemoryBytes();
        for (const auto& d : engine.diffusers)
            bytes += d.getMemoryBytes();
        bytes += engine.chorusA.getMemoryBytes() + engine.chorusB.getMemoryBytes();
        bytes += engine.pairSection.blendLine.getMemoryBytes() + engine.pairSection.chorusA.getMemoryBytes()
                 + engine.pairSection.chorusB.getMemoryBytes();
        // Three times the size of mainOut counts mainOut, chorusInA and chorusInB, which
        // prepareEngines gives the same shape.
        bytes += 3 * (size_t) engine.mainOut.getNumChannels() * (size_t) engine.mainOut.getNumSamples() * sizeof (float);
    }
    return bytes;
}

bool dravmok::cpuHasSixteenLanes() noexcept
{
#if DRAVMOK_SIXTEEN_LANES
    // The first AVX-512 generations lower the core's clock while 512-bit arithmetic runs, which
    // would slow everything else on the audio thread; the later ones (those with VBMI2) do not to a
    // degree that matters, so only they take these paths.
    __builtin_cpu_init();
    // All three features must be present; without the build macro the answer is always false.
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("avx512f") != 0
           && __builtin_cpu_supports ("avx512vbmi2") != 0;
#else
    return false;
#endif
}

bool dravmok::cpuHasEightLanes() noexcept
{
#if DRAVMOK_EIGHT_LANES
    // The library's check also asks whether the operating system saves the wide registers.
    __builtin_cpu_init();
    // AVX2 alone enables the eight-lane paths, such as the limiter's wide variant.
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}
