/*
 * Drives the audio processor the way a host would. It checks the processor's fixed answers, the
 * bus layouts it takes, how prepareToPlay clamps its inputs, and what processBlock does with
 * unprepared, empty, odd-sized, non-finite, mono and bypassed blocks. It also checks host tempo
 * and transport and whether processing touches the heap. Most tests build the processor through
 * makePrepared, which seeds the signal path's random source and can set mix to 0. They feed it
 * fillSine blocks whose offset keeps one wave running across blocks, and they change parameters
 * only through setParam.
 */
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::allFinite;
using testsupport::FakePlayHead;

void setParam (DravMOKAudioProcessor& p, const char* id, float plainValue)
{
    // The id must name a parameter of the state. The plain value goes through that parameter's own
    // range to 0..1, so tests can work in decibels or hertz.
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// With mix at 0 the engines return their input, which isolates the block driver's own work.
std::unique_ptr<DravMOKAudioProcessor> makePrepared (double rate, int block, int inputs = 2, int outputs = 2, bool dry = true)
{
    auto p = std::make_unique<DravMOKAudioProcessor>();
    // A fixed seed makes any randomness in the engines repeat, so two processors built here give
    // the same output for the same input.
    p->getSignalPath().random.setSeed (1);
    if (dry)
        setParam (*p, "mix", 0.0f);
    juce::AudioProcessor::BusesLayout layout;
    // canonicalChannelSet gives mono for a count of 1 and stereo for 2, so the defaults make a
    // stereo in, stereo out layout.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    EXPECT_TRUE (p->setBusesLayout (layout));
    // Telling the base class the rate and block size as well as calling prepareToPlay keeps what a
    // host would see in line with what the processor was prepared for.
    p->setRateAndBufferSizeDetails (rate, block);
    p->prepareToPlay (rate, block);
    return p;
}

// Every channel gets the same sine. An offset equal to the samples already played continues the
// previous block with no phase jump.
void fillSine (juce::AudioBuffer<float>& b, double rate, double hz, float amplitude, int offset = 0)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (i + offset) / rate));
}

} // namespace

TEST (ProcessorLifeCycle, IdentityAndHostFacingAnswers)
{
    DravMOKAudioProcessor p;
    EXPECT_EQ (p.getName(), "dravMOK");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default"); // validators refuse an unnamed program
    // A fresh instance starts on state slot A and reports no latency.
    EXPECT_TRUE (p.isStateA());
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorLifeCycle, BusLayouts)
{
    DravMOKAudioProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // Only mono to mono, mono to stereo and stereo to stereo are accepted. Fewer outputs than
    // inputs, wider sets and a disabled input are all refused.
    const Case cases[] = { { mono, mono, true },      { mono, stereo, true },  { stereo, stereo, true },
                           { stereo, mono, false },   { quad, quad, false },   { stereo, quad, false },
                           { juce::AudioChannelSet::disabled(), stereo, false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorLifeCycle, PrepareClampsRateAndBlockSize)
{
    DravMOKAudioProcessor p;
    // A rate below 1 and a block size of 0 are each raised to 1.
    p.prepareToPlay (0.5, 0);
    EXPECT_FLOAT_EQ (p.getSampleRateValue(), 1.0f);
    EXPECT_EQ (p.getChunkSize(), 1);

    // Each prepareToPlay decides the output low-pass again from the new rate: off at 32 kHz, on at
    // 44.1 kHz.
    p.prepareToPlay (32000.0, 256);
    EXPECT_FALSE (p.isOutputLowPassEnabled());
    p.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (p.isOutputLowPassEnabled());
}

TEST (ProcessorLifeCycle, DragFlagsIgnoreUnknownEngines)
{
    DravMOKAudioProcessor p;
    // There are two engines, so indices 2 and -1 must leave every flag false, while index 1 sets
    // only its own flag.
    p.setSpaceDragging (2, true);
    p.setSwirlDragging (-1, true);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_FALSE (p.getSignalPath().spaceDragging[e].load());
        EXPECT_FALSE (p.getSignalPath().swirlDragging[e].load());
    }
    p.setSpaceDragging (1, true);
    EXPECT_TRUE (p.getSignalPath().spaceDragging[1].load());
}

TEST (BlockDriver, UnpreparedProcessorSilencesAndEmptyBlocksAreIgnored)
{
    DravMOKAudioProcessor p;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);
    fillSine (buffer, 44100.0, 440.0, 0.5f);
    // Without prepareToPlay the block is cleared instead of being passed through.
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    auto prepared = makePrepared (44100.0, 64);
    // meterUpdateCount rises once per processed block. An unchanged count shows that a block with
    // no samples or no channels returned before any processing.
    const int before = prepared->meterUpdateCount.load();
    juce::AudioBuffer<float> empty (2, 0);
    prepared->processBlock (empty, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    prepared->processBlock (noChannels, midi);
    EXPECT_EQ (prepared->meterUpdateCount.load(), before);
}

TEST (BlockDriver, OddBlockSizesAndChannelCountsAreSafe)
{
    auto p = makePrepared (48000.0, 256);
    juce::MidiBuffer midi;
    // Sizes below, equal to and above the prepared 256, up to 16 times it, must each give finite
    // output and exactly one meter update per call.
    for (int size : { 1, 2, 255, 256, 257, 1000, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        fillSine (buffer, 48000.0, 1000.0, 0.5f);
        const int before = p->meterUpdateCount.load();
        p->processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << size;
        EXPECT_EQ (p->meterUpdateCount.load(), before + 1);
    }

    // A host buffer with fewer or more channels than the layout promises must not crash.
    for (int channels : { 1, 3, 8 })
    {
        juce::AudioBuffer<float> buffer (channels, 300);
        fillSine (buffer, 48000.0, 1000.0, 0.5f);
        p->processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << channels;
    }
}

TEST (BlockDriver, NonFiniteInputIsSilenceAndLeavesNoTrace)
{
    // Both processors share a seed. One gets the NaN and the infinities, the other the same block
    // with those samples set to 0.
    auto reference = makePrepared (44100.0, 128);
    auto p = makePrepared (44100.0, 128);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> poisoned (2, 128);
    fillSine (poisoned, 44100.0, 300.0, 0.5f);
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
    poisoned.setSample (1, 21, -std::numeric_limits<float>::infinity());
    juce::AudioBuffer<float> clean (poisoned);
    clean.setSample (0, 10, 0.0f);
    clean.setSample (1, 20, 0.0f);
    clean.setSample (1, 21, 0.0f);

    p->processBlock (poisoned, midi);
    reference->processBlock (clean, midi);
    EXPECT_TRUE (allFinite (poisoned));

    // The next 20 blocks continue the sine from sample 128 and must match the reference to within
    // 1e-4. That holds only if the bad samples acted as zeros and left no trace in the processor's
    // state.
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> a (2, 128), b (2, 128);
        fillSine (a, 44100.0, 300.0, 0.5f, 128 * (block + 1));
        b.makeCopyOf (a);
        p->processBlock (a, midi);
        reference->processBlock (b, midi);
        ASSERT_TRUE (allFinite (a));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1.0e-4f) << "block " << block;
    }
}

TEST (BlockDriver, MonoInStereoOutCopiesTheInputToBothSides)
{
    auto p = makePrepared (44100.0, 512, 1, 2);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    fillSine (buffer, 44100.0, 1000.0, 0.5f);
    // Channel 1 holds only one stray sample, so any level above 0.1 there afterwards must be the
    // mono input copied to both sides.
    buffer.clear (1, 0, 512);
    buffer.setSample (1, 3, 0.9f); // garbage the host left in the unused channel
    p->processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (1, 0, 512), 0.1f);
    EXPECT_NEAR (p->peakLevelDb[0].load(), p->peakLevelDb[1].load(), 1.0);
}

TEST (BlockDriver, MonoLayoutReportsTheSamePeakOnBothSides)
{
    auto p = makePrepared (44100.0, 512, 1, 1);
    EXPECT_TRUE (p->isMonoLayout());
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (1, 512);
    fillSine (buffer, 44100.0, 1000.0, 0.5f);
    p->processBlock (buffer, midi);
    EXPECT_GT (p->peakLevelDb[0].load(), -20.0f);
    // A mono layout writes its one measured peak into both meter slots, so the two are exactly
    // equal.
    EXPECT_EQ (p->peakLevelDb[0].load(), p->peakLevelDb[1].load());
}

TEST (BlockDriver, SilenceGivesFloorMetersAndNoGainReduction)
{
    auto p = makePrepared (44100.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    p->processBlock (buffer, midi);
    // Silent input reads the -100 dB floor, not minus infinity, and neither the limiter nor the
    // section reports gain reduction.
    EXPECT_EQ (p->peakLevelDb[0].load(), -100.0f);
    EXPECT_EQ (p->peakLevelDb[1].load(), -100.0f);
    EXPECT_EQ (p->limiterGainReductionDb[0].load(), 0.0f);
    EXPECT_EQ (p->sectionGainReductionDb[0].load(), 0.0f);
}

TEST (BlockDriver, OutputLevelRampsInDecibels)
{
    const double rate = 48000.0;
    // 4800 samples is 100 ms at 48 kHz, so the second half of each block lies well past the 20 ms
    // ramp.
    auto p = makePrepared (rate, 4800);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> buffer (2, 4800);
    fillSine (buffer, rate, 1000.0, 0.5f);
    p->processBlock (buffer, midi);
    const float unity = buffer.getMagnitude (0, 2400, 2400);

    setParam (*p, "level", -24.0f);
    // The ramp lasts 20 ms (960 samples); after it the gain is 10^(-24/20) ~ 0.063.
    fillSine (buffer, rate, 1000.0, 0.5f, 4800);
    p->processBlock (buffer, midi);
    const float early = buffer.getMagnitude (0, 0, 100);
    const float settled = buffer.getMagnitude (0, 2400, 2400);
    // The first 100 samples are still near unity, while the settled level is about 0.063 of it. A
    // factor of 4 therefore tells a ramp apart from a jump straight to the new gain.
    EXPECT_GT (early, settled * 4.0f);
    EXPECT_NEAR (settled / unity, 0.0631f, 0.002f);
}

TEST (BlockDriver, BypassFadesToTheDryInputAndStaysThere)
{
    const double rate = 44100.0;
    // 441 samples is 10 ms at 44.1 kHz, so the 20 ms bypass fade covers exactly two blocks.
    auto p = makePrepared (rate, 441);
    setParam (*p, "level", -24.0f); // makes the effected signal easy to tell from the dry one
    juce::MidiBuffer midi;

    int offset = 0;
    auto run = [&] (juce::AudioBuffer<float>& b)
    {
        fillSine (b, rate, 1000.0, 0.5f, offset);
        offset += b.getNumSamples();
        p->processBlock (b, midi);
    };

    juce::AudioBuffer<float> buffer (2, 441);
    for (int i = 0; i < 10; ++i)
        run (buffer);
    // At -24 dB a 0.5 sine comes out near 0.5 × 0.063 ≈ 0.032, which is below 0.05.
    EXPECT_LT (buffer.getMagnitude (0, 0, 441), 0.05f);

    setParam (*p, "bypassOn", 1.0f);
    run (buffer); // first 10 ms of the 20 ms fade
    // Samples 300 to 440 lie about 7 to 10 ms into the fade, so their level must sit between the
    // effected 0.032 and the dry 0.5.
    const float mid = buffer.getMagnitude (0, 300, 141);
    EXPECT_GT (mid, 0.05f);
    EXPECT_LT (mid, 0.45f);
    run (buffer); // fade completes within this block

    for (int i = 0; i < 3; ++i)
    {
        juce::AudioBuffer<float> dry (2, 441);
        // dry is filled before run advances offset, so it holds exactly the samples run feeds in
        // next. After the fade the output must equal them bit for bit.
        fillSine (dry, rate, 1000.0, 0.5f, offset);
        run (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 441; ++s)
                ASSERT_EQ (buffer.getSample (ch, s), dry.getSample (ch, s));
    }
}

TEST (BlockDriver, TempoAndTransportFollowTheHost)
{
    auto p = makePrepared (44100.0, 64);
    FakePlayHead head;
    p->setPlayHead (&head);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);
    auto& path = p->getSignalPath();

    struct Step { juce::Optional<double> bpm; bool hasPosition; double expected; };
    // A tempo is taken only when the host gives a position and a positive value. 0, no value, -10,
    // and 140 without a position each keep the last accepted 90.
    const Step steps[] = { { 90.0, true, 90.0 }, { 0.0, true, 90.0 }, { juce::nullopt, true, 90.0 },
                           { -10.0, true, 90.0 }, { 140.0, false, 90.0 }, { 140.0, true, 140.0 } };
    for (const auto& s : steps)
    {
        head.bpm = s.bpm;
        head.hasPosition = s.hasPosition;
        buffer.clear();
        p->processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (path.hostBpm, s.expected);
    }

    // Transport start opens a 60 ms window (2646 samples at 44.1 kHz); the engine counts it down.
    path.transportStartSamples = 0;
    head.playing = true;
    p->processBlock (buffer, midi);
    // One 64-sample block counts the window down by at most 64 from 2646.
    EXPECT_GE (path.transportStartSamples, 2646 - 64);
    EXPECT_LE (path.transportStartSamples, 2646);

    // A start while a longer window is open never shortens it.
    head.playing = false;
    // A stopped block comes first so that the next playing block counts as a new start.
    p->processBlock (buffer, midi);
    path.transportStartSamples = 10000;
    head.playing = true;
    p->processBlock (buffer, midi);
    EXPECT_GE (path.transportStartSamples, 10000 - 64);
    // head is a local and the processor keeps its pointer, so it is detached before head goes
    // away.
    p->setPlayHead (nullptr);
}

TEST (RealTimeSafety, TheAllocationCounterSeesAllocations)
{
    // Where allocation counting is unavailable the test is skipped, so it cannot pass with a count
    // that was never taken.
    if (! testsupport::allocationCountingAvailable())
        GTEST_SKIP() << "sanitizer build";
    testsupport::ScopedAllocationCounter counter;
    // The volatile pointer stops the compiler from removing the new and delete pair, and the long
    // string needs the heap. At least two allocations must therefore be seen.
    auto* volatile probe = new int (3);
    delete probe;
    juce::String text ("a string long enough to need the heap, not a small buffer");
    EXPECT_GE (counter.count(), 2);
}

TEST (RealTimeSafety, ProcessingAndParameterChangesNeverAllocate)
{
    if (! testsupport::allocationCountingAvailable())
        GTEST_SKIP() << "sanitizer build";
    for (double rate : { 44100.0, 96000.0 })
    {
        auto p = makePrepared (rate, 512);
        FakePlayHead head;
        head.playing = true;
        head.bpm = 120.0;
        p->setPlayHead (&head);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (7);

        auto& params = p->getParameters();
        // The counter starts after setup, so only allocations inside the loop count.
        testsupport::ScopedAllocationCounter counter;
        for (int block = 0; block < 400; ++block)
        {
            // Every block gives each parameter a new random value, sweeps the tempo over 60 to 159
            // bpm and toggles play every 50 blocks. Parameter changes, tempo changes and transport
            // starts all run while the counter watches.
            for (auto* param : params)
                param->setValueNotifyingHost (random.nextFloat());
            head.bpm = 60.0 + block % 100;
            head.playing = (block / 50) % 2 == 0;
            fillSine (buffer, rate, 220.0, 0.5f, block * 512);
            p->processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.count(), 0) << "at " << rate << " Hz";
        p->setPlayHead (nullptr);
    }
}
