/*
 * Runs the effect as a host plug-in, with stereo, mono or mono-to-stereo buses. The constructor
 * caches the raw parameter atomics, creates the preset manager, registers the tracked-parameter
 * listeners and fills the A/B slots. prepareToPlay sizes the dry buffer and the engines' sum
 * buffer to chunkSize, designs the output filters, resets the smoothers and warms the engines.
 * processBlock reads tempo and transport, then cuts the host block into passes of at most
 * chunkSize samples. Each pass runs input bounding, the engines, level gain, output filters, the
 * limiter and a final non-finite guard with the bypass crossfade, before the meters are published.
 */
#include "core/PluginProcessor.h"

#include "engine/BlockMath.h"

#include <cfloat>
#include <cmath>

namespace
{
// Input samples are bounded to this, as the wet path bounds its own input (80 dB over full scale).
constexpr float inputLimit = 10000.0f;

// Relative test: the gap must exceed the smallest normal double and DBL_EPSILON times the larger
// magnitude. For 120 against 120 plus 1e-14, the gap is under 120 × 2.2e-16 ≈ 2.7e-14, so it does
// not differ; 120 against 121 does.
bool tempoDiffers (double a, double b) noexcept
{
    const double diff = std::abs (a - b);
    return diff > DBL_MIN && diff > DBL_EPSILON * juce::jmax (std::abs (a), std::abs (b));
}

// Example: -6 dB gives 10^-0.3 ≈ 0.501 and 0 dB gives 1. Anything at or below -100 dB is an exact
// zero rather than a tiny gain.
float gainFromDb (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
}

// Inverse of gainFromDb with a -100 dB floor. A peak of 0.5 reads ≈ -6.02 dB; 1e-6 would be -120
// dB and reads -100; zero or negative reads -100.
float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}
} // namespace

// Default buses are stereo in and out; isBusesLayoutSupported decides which other layouts a host
// may choose.
DravMOKAudioProcessor::DravMOKAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "DravMOKParams", dravmok::createParameterLayout()),
      stateChangePoller ([this] { handleAsyncUpdate(); })
{
    // processBlock and prepareToPlay dereference bypassParam, levelParam and limiterModeParam
    // without a null check. Those ids must therefore exist in the parameter layout.
    bypassParam = parameterState.getRawParameterValue ("bypassOn");
    limiterModeParam = parameterState.getRawParameterValue ("safeLimiterMode");
    levelParam = parameterState.getRawParameterValue ("level");
    mixParam = parameterState.getRawParameterValue ("mix");
    depthParam = parameterState.getRawParameterValue ("depth");
    tiltParam = parameterState.getRawParameterValue ("tilt");
    satParam = parameterState.getRawParameterValue ("sat");
    widthParam = parameterState.getRawParameterValue ("width");
    hpfParam = parameterState.getRawParameterValue ("hpf");
    lpfParam = parameterState.getRawParameterValue ("lpf");
    vintageParam = parameterState.getRawParameterValue ("vintage");
    // The preset manager's constructor installs and syncs the shipped preset files on disk, so
    // this runs file I/O during construction.
    presetManager = std::make_unique<dravmok::PresetManager> (parameterState, "dravMOK");
    // A preset load must never mark the slot it lands in as modified.
    presetManager->setBeforeStateReplaceHook ([this] { suppressChangeTracking(); });

    signalPath.bindParameters (parameterState);

    // The same id list is walked in the destructor to remove this listener again.
    for (auto* id : dravmok::trackedParameterIds)
        parameterState.addParameterListener (id, this);

    dirtyMasks[0].store (0);
    dirtyMasks[1].store (0);
    activeSlot.store (0);

    // Runs after the preset manager and listeners exist; the poller starts only once the slots are
    // filled.
    loadDefaultPresetIntoSlots();

    stateChangePoller.start();
}

// The poller is stopped and any pending async update cancelled first, so handleAsyncUpdate cannot
// run while the object is being torn down.
DravMOKAudioProcessor::~DravMOKAudioProcessor()
{
    stateChangePoller.stopTimer();
    cancelPendingUpdate();
    asyncChangeRequested.store (false);

    for (auto* id : dravmok::trackedParameterIds)
        parameterState.removeParameterListener (id, this);
}

// slotLock is held for the whole prepare, so slot edits from other threads wait until the engines
// are ready.
void DravMOKAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (slotLock);

    if (! slotsInitialised)
    {
        // On the first prepare only, the inactive slot gets a copy of the current state if it has
        // none, so A and B both hold a state.
        const int inactive = activeSlot.load() == 0 ? 1 : 0;
        const juce::SpinLock::ScopedLockType bl (slotBlockLock);
        if (slotBlocks[inactive].isEmpty())
            captureSlotState (slotBlocks[inactive]);
        slotsInitialised = true;
    }

    // Clamped to at least 1 so the smoothers and filter designs never see a zero or negative rate.
    sampleRate = (float) juce::jmax (newSampleRate, 1.0);

    const auto* inBus = getBus (true, 0);
    const auto* outBus = getBus (false, 0);
    monoLayout.store (inBus != nullptr && outBus != nullptr
                          && inBus->getCurrentLayout() == juce::AudioChannelSet::mono()
                          && outBus->getCurrentLayout() == juce::AudioChannelSet::mono(),
                      std::memory_order_relaxed);
    signalPath.monoLayout = monoLayout.load (std::memory_order_relaxed);

    // The 20 ms bypass crossfade starts settled: 0 when bypassed, 1 when processing. The first
    // block after prepare therefore never fades.
    bypassGain.reset ((double) sampleRate, 0.02);
    bypassGain.setCurrentAndTargetValue (bypassParam->load() > 0.5f ? 0.0f : 1.0f);

    // Passes never exceed chunkSize samples. That is why the dry buffer and the engine sum buffer
    // need only chunkSize samples per channel.
    const int outputChannels = juce::jlimit (1, 2, getTotalNumOutputChannels());
    chunkSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // Reallocated only when the shape changes; the last setSize argument avoids shrinking the
    // allocation.
    if (bypassDryBuffer.getNumChannels() != outputChannels || bypassDryBuffer.getNumSamples() != chunkSize)
        bypassDryBuffer.setSize (outputChannels, chunkSize, false, false, true);
    auto& sum = signalPath.engineSumBuffer;
    if (sum.getNumChannels() != outputChannels || sum.getNumSamples() != chunkSize)
        sum.setSize (outputChannels, chunkSize, false, false, true);

    // The seed is saved here and restored after the warm-up, so the thrown-away silence does not
    // move the random stream.
    const auto randomSeed = signalPath.random.getSeed();
    signalPath.prepareEngines (newSampleRate, chunkSize, outputChannels);
    designOutputFilters ((double) sampleRate);
    outputLevelDb.reset ((double) sampleRate, 0.02);
    outputLevelDb.setCurrentAndTargetValue (levelParam->load());
    signalPath.updateLfoRates();

    // The processor reports zero latency and tells the host only when the previous value was not
    // zero.
    if (getLatencySamples() != 0)
    {
        setLatencySamples (0);
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }

    const int mode = juce::jlimit (0, 2, (int) limiterModeParam->load());
    signalPath.prepareLimiter (newSampleRate, mode);

    // The first block after prepare would find the engines' code and tables out of the caches
    // and take two to three times as long as a later block. Some silence, thrown away, brings them
    // in; the engines are then prepared afresh, with the random stream where it was, so the
    // first real block starts from exactly the state it always had.
    const int warmChunks = juce::jmax (1, 1024 / chunkSize);
    // bypassDryBuffer serves as the throwaway warm-up buffer; it is cleared before each pass and
    // once more at the end, so no warm-up output stays in it.
    float* scratch[2] = { bypassDryBuffer.getWritePointer (0),
                          outputChannels > 1 ? bypassDryBuffer.getWritePointer (1) : nullptr };
    // Example: chunkSize 256 gives 1024 / 256 = 4 warm-up passes; chunkSize 2048 gives 0, raised
    // to 1.
    for (int k = 0; k < warmChunks; ++k)
    {
        bypassDryBuffer.clear();
        signalPath.processEngines (scratch, outputChannels, chunkSize);
        signalPath.applySafeLimiter (scratch, outputChannels, chunkSize);
    }
    bypassDryBuffer.clear();
    signalPath.random.setSeed (randomSeed);
    signalPath.prepareEngines (newSampleRate, chunkSize, outputChannels);
    signalPath.updateLfoRates();
    signalPath.prepareLimiter (newSampleRate, mode);
}

// Both channels get a 25 Hz high-pass and a low-pass at min(19500 Hz, 0.45 × rate), each with Q
// 0.7071, and their states are cleared.
void DravMOKAudioProcessor::designOutputFilters (double rate)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<float>;
        outputHighPass[ch].setCoefficients (Design::makeHighPass (rate, 25.0f, 0.7071f));
        outputLowPass[ch].setCoefficients (Design::makeLowPass (rate, (float) juce::jmin (19500.0, rate * 0.45), 0.7071f));
        outputHighPass[ch].reset();
        outputLowPass[ch].reset();
    }
    // The low-pass runs only when 0.45 × rate exceeds 19500 Hz, i.e. above about 43.3 kHz. At 44.1
    // kHz, 0.45 × rate is 19845, so it runs at 19500 Hz. At 32 kHz the 14400 Hz design exists but
    // is never applied.
    lowPassEnabled = 0.45 * rate > 19500.0;
}

// Only the async update is dropped; the buffers and engines stay allocated for the next prepare.
void DravMOKAudioProcessor::releaseResources()
{
    cancelPendingUpdate();
    asyncChangeRequested.store (false);
}

// Also called from the audio thread by passBody after a non-finite sample. It clears the limiter
// gains, both output filter states and the engines.
void DravMOKAudioProcessor::reset()
{
    signalPath.resetLimiterGains();
    for (int ch = 0; ch < 2; ++ch)
    {
        outputHighPass[ch].reset();
        outputLowPass[ch].reset();
    }
    signalPath.resetEngines();
}

// An empty buffer is left untouched. A chunkSize of 0 means prepareToPlay has not run yet, so the
// output is silenced instead.
void DravMOKAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (chunkSize <= 0)
    {
        buffer.clear();
        return;
    }

    const int totalIn = getTotalNumInputChannels();
    const int totalOut = getTotalNumOutputChannels();
    // The mono flag is recomputed every block from the channel totals, in case the layout changed
    // since prepare.
    monoLayout.store (totalIn == 1 && totalOut == 1, std::memory_order_relaxed);
    signalPath.monoLayout = totalIn == 1 && totalOut == 1;
    // Upmix means a mono input feeding a stereo output with at least two buffer channels. In that
    // case passBody copies left into right before the engines run.
    const bool upmix = totalIn == 1 && totalOut >= 2 && numChannels >= 2;
    const int channelCount = juce::jmin (numChannels, 2);

    bypassGain.setTargetValue (bypassParam->load (std::memory_order_relaxed) > 0.5f ? 0.0f : 1.0f);
    // processingBypass stays true while the gain glides, and also while the bypass is engaged or
    // being engaged. In that state the dry input is kept and each sample is crossfaded.
    const bool processingBypass = bypassGain.isSmoothing() || bypassGain.getCurrentValue() < 0.9999f
                                  || bypassGain.getTargetValue() < 0.9999f;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const bool isPlaying = position->getIsPlaying();

            if (const auto bpm = position->getBpm())
            {
                // Only a positive, finite tempo that actually changed updates hostBpm and re-rates
                // the LFOs of tempo-locked engines.
                if (*bpm > 0.0 && std::isfinite (*bpm) && tempoDiffers (*bpm, signalPath.hostBpm))
                {
                    signalPath.hostBpm = *bpm;
                    for (int e = 0; e < 2; ++e)
                        if (signalPath.isTempoLocked (e))
                            signalPath.updateEngineLfoRate (e, true);
                }
            }

            // On the stopped-to-playing edge, transportStartSamples is raised to at least 60 ms of
            // samples. At 48 kHz that is round(48000 × 0.06) = 2880.
            if (isPlaying && ! transportWasPlaying)
                signalPath.transportStartSamples = juce::jmax (signalPath.transportStartSamples,
                                                               (int) std::round (sampleRate * 0.06f));
            transportWasPlaying = isPlaying;
        }
    }

    outputLevelDb.setTargetValue (levelParam->load (std::memory_order_relaxed));
    // When the level is not ramping, one gain taken from the current value serves the whole block.
    const bool levelRamping = outputLevelDb.isSmoothing();
    const float blockGain = gainFromDb (outputLevelDb.getCurrentValue());

    sectionGainReductionDb[0].store (0.0f, std::memory_order_relaxed);
    sectionGainReductionDb[1].store (0.0f, std::memory_order_relaxed);

    // minGain collects the smallest limiter gain over all passes; the peaks collect the largest
    // absolute output per channel.
    float minGain = 1.0f, peakLeft = 0.0f, peakRight = 0.0f;

    // Example: 1000 samples with chunkSize 256 run as passes of 256, 256, 256 and 232.
    for (int position = 0; position < numSamples; position += chunkSize)
    {
        const int length = juce::jmin (chunkSize, numSamples - position);
        processPass (buffer, position, length, channelCount, upmix, processingBypass, levelRamping, blockGain,
                     minGain, peakLeft, peakRight);
    }

    // When ramping, the per-sample reads in passBody have already advanced these smoothers.
    if (! levelRamping)
        outputLevelDb.skip (numSamples);
    if (! processingBypass)
        bypassGain.skip (numSamples);

    // With one channel the right meter mirrors the left.
    if (channelCount == 1)
        peakRight = peakLeft;

    // Gain is clamped to [1e-6, 1], so reduction stays within [-120, 0] dB. A min gain of 0.5
    // reads ≈ -6.02 dB and an untouched limiter reads 0.
    const float g = juce::jlimit (1.0e-6f, 1.0f, minGain);
    const float reduction = juce::jmax (20.0f * std::log10 (g), -120.0f);
    limiterGainReductionDb[0].store (reduction, std::memory_order_relaxed);
    limiterGainReductionDb[1].store (reduction, std::memory_order_relaxed);
    peakLevelDb[0].store (peakToDb (peakLeft), std::memory_order_relaxed);
    peakLevelDb[1].store (peakToDb (peakRight), std::memory_order_relaxed);
    // The release increment follows all meter stores, so a reader that loads the count with
    // acquire sees this block's values.
    meterUpdateCount.fetch_add (1, std::memory_order_release);
}

// Dispatches to the AVX2 build when it is compiled in and the signal path reports wide lanes;
// otherwise it runs the plain body.
void DravMOKAudioProcessor::processPass (juce::AudioBuffer<float>& buffer, int position, int length, int channelCount,
                                         bool upmix, bool processingBypass, bool levelRamping, float blockGain,
                                         float& minGain, float& peakLeft, float& peakRight) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (signalPath.wideLanes)
    {
        processPassWide (buffer, position, length, channelCount, upmix, processingBypass, levelRamping, blockGain,
                         minGain, peakLeft, peakRight);
        return;
    }
#endif
    passBody (buffer, position, length, channelCount, upmix, processingBypass, levelRamping, blockGain, minGain,
              peakLeft, peakRight);
}

#if DRAVMOK_EIGHT_LANES
DRAVMOK_BEGIN_EIGHT_LANES
// The same source built for AVX2 (the same arithmetic): three-operand instructions save copies.
__attribute__ ((flatten)) void DravMOKAudioProcessor::processPassWide (juce::AudioBuffer<float>& buffer, int position,
                                                                      int length, int channelCount, bool upmix,
                                                                      bool processingBypass, bool levelRamping,
                                                                      float blockGain, float& minGain,
                                                                      float& peakLeft, float& peakRight) noexcept
{
    // flatten makes the compiler inline passBody here, so its whole body is built with this
    // function's wider instruction set.
    passBody (buffer, position, length, channelCount, upmix, processingBypass, levelRamping, blockGain, minGain,
              peakLeft, peakRight);
}
DRAVMOK_END_EIGHT_LANES
#endif

forcedinline void DravMOKAudioProcessor::passBody (juce::AudioBuffer<float>& buffer, int position, int length,
                                                   int channelCount, bool upmix, bool processingBypass,
                                                   bool levelRamping, float blockGain, float& minGain,
                                                   float& peakLeft, float& peakRight) noexcept
{
    const int numChannels = buffer.getNumChannels();
    // The pointers are offset by position, so the whole pass works on the range position to
    // position + length. The second pointer is null for one channel.
    float* channels[2] = { buffer.getWritePointer (0, position),
                           channelCount > 1 ? buffer.getWritePointer (1, position) : nullptr };

    if (upmix)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (1, position), channels[0], length);

    // Output channels with no matching input hold leftover data and are cleared. When upmixing,
    // the right channel is spared because it already holds the copied left input.
    const int clearEnd = juce::jmin (getTotalNumOutputChannels(), numChannels);
    for (int ch = getTotalNumInputChannels(); ch < clearEnd; ++ch)
        if (! (upmix && ch == 1))
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, position), length);

    // A non-finite sample from the host is treated as silence, so it can never reach the
    // output or lodge in a filter, delay line or smoother. A huge finite one (an upstream
    // plug-in that blew up) is bounded as the wet path bounds its input, far above any real
    // signal, so the dry path and the output filters cannot overflow either.
    for (int ch = 0; ch < channelCount; ++ch)
    {
        float* const data = channels[ch];
        // Only a channel that fails this check is walked sample by sample. There, 1e6 becomes
        // 10000 and NaN becomes 0.
        if (dravmok::allWithin (data, length, inputLimit))
            continue;
        for (int i = 0; i < length; ++i)
        {
            const float x = data[i];
            data[i] = std::isfinite (x) ? juce::jlimit (-inputLimit, inputLimit, x) : 0.0f;
        }
    }

    // length never exceeds chunkSize, the dry buffer's sample count, because processBlock cuts
    // blocks into passes of at most that size.
    const int dryChannels = juce::jmin (channelCount, bypassDryBuffer.getNumChannels());
    if (processingBypass)
        for (int ch = 0; ch < dryChannels; ++ch)
            bypassDryBuffer.copyFrom (ch, 0, channels[ch], length);

    // The engines process the channels in place.
    signalPath.processEngines (channels, channelCount, length);

    if (levelRamping)
    {
        // In runs: the gains (decibels / 20, then 10^x; at or below -100 dB silence, as 10^-50
        // rounds to a float zero), then each channel.
        constexpr int run = 64;
        float gain[run];
        // Example: 200 samples run as 64, 64, 64 and 8. A glide value of -6 dB becomes an exponent
        // of -0.3 and then a gain of 10^-0.3 ≈ 0.501.
        for (int start = 0; start < length; start += run)
        {
            const int m = juce::jmin (run, length - start);
            dravmok::stepGlide (outputLevelDb, m, gain);
            for (int k = 0; k < m; ++k)
                gain[k] = gain[k] <= -100.0f ? -50.0f : gain[k] * 0.05f;
            dravmok::blockmath::exp10Block (gain, m, signalPath.wideLanes, signalPath.sixteenLanes);
            for (int ch = 0; ch < channelCount; ++ch)
                for (int k = 0; k < m; ++k)
                    channels[ch][start + k] *= gain[k];
        }
    }
    else if (blockGain != 1.0f)
    {
        // Skipped at exactly unity gain, i.e. a 0 dB level.
        for (int ch = 0; ch < channelCount; ++ch)
            juce::FloatVectorOperations::multiply (channels[ch], blockGain, length);
    }

    // Two channels with the low-pass active go through the combined stereo routine; any other case
    // runs each channel's high-pass and then, if enabled, its low-pass.
    if (channelCount == 2 && lowPassEnabled)
    {
        dravmok::processSeriesStereo (outputHighPass, outputLowPass, channels[0], channels[1], length);
    }
    else
    {
        for (int ch = 0; ch < channelCount; ++ch)
        {
            outputHighPass[ch].process (channels[ch], length);
            if (lowPassEnabled)
                outputLowPass[ch].process (channels[ch], length);
        }
    }

    // Looked for before the limiter, which turns a non-finite sample into silence and would
    // hide a wet path or output filter that is stuck.
    bool nonFinite = false;
    for (int ch = 0; ch < channelCount; ++ch)
        nonFinite = nonFinite || ! dravmok::allWithin (channels[ch], length, FLT_MAX);

    // The limiter's returned gain folds into the block minimum that feeds the gain-reduction
    // meter.
    minGain = juce::jmin (minGain, signalPath.applySafeLimiter (channels, channelCount, length));

    // The last stage: nothing non-finite leaves it, whatever happened upstream. Once the bypass
    // crossfade has ended the output is the dry input itself, not arithmetic on the wet sample.
    if (! processingBypass && ! nonFinite)
    {
        // Rechecked after the limiter. When every sample is finite and no crossfade is running,
        // the peaks come from each channel's min and max (peak = max(-min, max)) and the pass ends
        // without a per-sample loop.
        bool finite = true;
        for (int ch = 0; ch < channelCount; ++ch)
            finite = finite && dravmok::allWithin (channels[ch], length, FLT_MAX);
        if (finite)
        {
            for (int ch = 0; ch < channelCount; ++ch)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], length);
                auto& peak = ch == 0 ? peakLeft : peakRight;
                peak = juce::jmax (peak, -range.getStart(), range.getEnd());
            }
            return;
        }
    }

    // Per-sample path, used while the bypass is in play or after a non-finite value. Example: u
    // 0.25, dry 0.4, wet 0.8 gives 0.4 + 0.4 × 0.25 = 0.5; u 0 gives exactly the dry sample.
    for (int i = 0; i < length; ++i)
    {
        // bypassGain advances here only while the bypass is in play; otherwise processBlock's skip
        // covers it.
        const float u = processingBypass ? bypassGain.getNextValue() : 1.0f;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            float out = channels[ch][i];
            if (! std::isfinite (out))
            {
                nonFinite = true;
                out = 0.0f;
            }
            if (processingBypass && ch < dryChannels)
            {
                const float dry = bypassDryBuffer.getSample (ch, i);
                out = u <= 0.0f ? dry : dry + (out - dry) * u;
            }
            channels[ch][i] = out;
            auto& peak = ch == 0 ? peakLeft : peakRight;
            peak = juce::jmax (peak, std::abs (out));
        }
    }

    // A non-finite value would stay in the filter, delay and limiter states for good: start
    // them afresh instead.
    if (nonFinite)
    {
        // The reset happens after this pass's output is written, so the next pass starts from
        // cleared states. The counter lets a caller see how often it happened.
        reset();
        nonFiniteResets.fetch_add (1, std::memory_order_relaxed);
    }
}

// Accepts only mono to mono, mono to stereo, and stereo to stereo.
bool DravMOKAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == mono && (out == mono || out == stereo)) || (in == stereo && out == stereo);
}

// Exposes the plug-in's own bypass parameter so a host bypass drives the same crossfade.
juce::AudioProcessorParameter* DravMOKAudioProcessor::getBypassParameter() const
{
    return parameterState.getParameter ("bypassOn");
}

// Engine indexes other than 0 and 1 are ignored.
void DravMOKAudioProcessor::setSpaceDragging (int engineIndex, bool on) noexcept
{
    if (engineIndex == 0 || engineIndex == 1)
        signalPath.spaceDragging[engineIndex].store (on, std::memory_order_relaxed);
}

void DravMOKAudioProcessor::setSwirlDragging (int engineIndex, bool on) noexcept
{
    if (engineIndex == 0 || engineIndex == 1)
        signalPath.swirlDragging[engineIndex].store (on, std::memory_order_relaxed);
}

// Entry point the plug-in framework calls to create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DravMOKAudioProcessor();
}
