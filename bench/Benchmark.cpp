// Renders seeded stereo noise through the plug-in's processor in several scenarios and, on the
// same audio in the same run, through a plain framework chorus; prints the real-time factor,
// the worst block time as a share of the block's real-time budget (overall, within the first
// 2 s after prepare, and for the block in which Weave wakes) and the memory of one instance.
// Times are the processing thread's own CPU time, so other load on the machine does not count.
// Each case runs several times on a fresh instance; a block's time is its fastest run, so a
// block that is slow every time (a wake, the first blocks after prepare) still shows, while an
// interrupt or a cache flush by another process in one run does not.
#include "core/PluginProcessor.h"
#include "core/Randomiser.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdio>
#if defined(__GLIBC__)
 #include <malloc.h>
#endif
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>

namespace
{
struct Result
{
    double realTimeFactor = 0.0;
    double worstBlockShare = 0.0;
    double worstEarlyShare = 0.0; // within the first 2 s
    double markedBlockShare = 0.0; // the block at markBlock, when asked for
    double totalSeconds = 0.0;
    std::vector<double> blockSeconds;
};

int repeats = 3;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

juce::AudioBuffer<float> makeNoise (int numSamples, juce::int64 seed)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
    return noise;
}

// beforeBlock (block index) runs outside the timed region.
Result run (const juce::AudioBuffer<float>& source, double sampleRate, int blockSize,
            const std::function<void (juce::AudioBuffer<float>&)>& processBlock,
            const std::function<void (int)>& beforeBlock = {}, int markBlock = -1)
{
    juce::AudioBuffer<float> block (2, blockSize);
    const int total = source.getNumSamples();
    const double budgetSeconds = blockSize / sampleRate;
    const int earlyBlocks = (int) (2.0 * sampleRate / blockSize);
    Result r;
    // Room for every block's time up front: a reallocation between blocks would push the next
    // block's working set out of the caches and show as a slow block that the engine never causes.
    r.blockSeconds.reserve ((size_t) (total / blockSize));
    double worst = 0.0, worstEarly = 0.0, elapsed = 0.0;

    int index = 0;
    for (int pos = 0; pos + blockSize <= total; pos += blockSize, ++index)
    {
        if (beforeBlock)
            beforeBlock (index);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, pos, blockSize);
        const double start = threadSeconds();
        processBlock (block);
        const double seconds = threadSeconds() - start;
        r.blockSeconds.push_back (seconds);
        elapsed += seconds;
        worst = std::max (worst, seconds);
        if (index < earlyBlocks)
            worstEarly = std::max (worstEarly, seconds);
        if (index == markBlock)
            r.markedBlockShare = seconds / budgetSeconds;
    }

    const double audioSeconds = (total / blockSize) * blockSize / sampleRate;
    r.realTimeFactor = elapsed > 0.0 ? audioSeconds / elapsed : 0.0;
    r.worstBlockShare = worst / budgetSeconds;
    r.worstEarlyShare = worstEarly / budgetSeconds;
    r.totalSeconds = elapsed;
    return r;
}

// Folds the runs of one case: the real-time factor of the fastest run, and every block at its
// fastest time across the runs.
Result fastestOf (const std::vector<Result>& runs, double sampleRate, int blockSize, int markBlock = -1)
{
    Result r;
    if (runs.empty())
        return r;
    const double budgetSeconds = blockSize / sampleRate;
    const int earlyBlocks = (int) (2.0 * sampleRate / blockSize);
    r.realTimeFactor = runs.front().realTimeFactor;
    r.totalSeconds = runs.front().totalSeconds;
    r.blockSeconds = runs.front().blockSeconds;
    for (const auto& run : runs)
    {
        if (run.realTimeFactor > r.realTimeFactor)
        {
            r.realTimeFactor = run.realTimeFactor;
            r.totalSeconds = run.totalSeconds;
        }
        for (size_t i = 0; i < r.blockSeconds.size() && i < run.blockSeconds.size(); ++i)
            r.blockSeconds[i] = std::min (r.blockSeconds[i], run.blockSeconds[i]);
    }
    for (size_t i = 0; i < r.blockSeconds.size(); ++i)
    {
        const double share = r.blockSeconds[i] / budgetSeconds;
        r.worstBlockShare = std::max (r.worstBlockShare, share);
        if ((int) i < earlyBlocks)
            r.worstEarlyShare = std::max (r.worstEarlyShare, share);
        if ((int) i == markBlock)
            r.markedBlockShare = share;
    }
    // Where the slow blocks are (block 0 is the first after prepare).
    if (std::getenv ("DRAVMOK_BENCH_TOP") != nullptr && ! r.blockSeconds.empty())
    {
        std::vector<size_t> order (r.blockSeconds.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const size_t shown = std::min<size_t> (8, order.size());
        std::partial_sort (order.begin(), order.begin() + (std::ptrdiff_t) shown, order.end(),
                           [&] (size_t a, size_t b) { return r.blockSeconds[a] > r.blockSeconds[b]; });
        double mean = 0.0;
        for (auto s : r.blockSeconds)
            mean += s;
        mean /= (double) r.blockSeconds.size();
        std::printf ("   mean block %.2f%%  slowest:", mean / budgetSeconds * 100.0);
        for (size_t j = 0; j < shown; ++j)
            std::printf (" #%zu %.1f%%", order[j], r.blockSeconds[order[j]] / budgetSeconds * 100.0);
        std::printf ("\n");
    }
    return r;
}

void setParam (DravMOKAudioProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.getParameterState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void applyWeaveMax (DravMOKAudioProcessor& p)
{
    for (const char* e : { "One", "Two" })
    {
        const juce::String s (e);
        setParam (p, "react" + s, 1.0f);
        setParam (p, "swirl" + s, 0.7f);
        setParam (p, "depth" + s, 1.0f);
        setParam (p, "detune" + s, 1.0f);
        setParam (p, "quad" + s, 1.0f);
        setParam (p, "power" + s, 1.0f);
    }
    setParam (p, "vintage", 1.0f);
    setParam (p, "sat", 0.5f);
    setParam (p, "hpf", 120.0f);
    setParam (p, "lpf", 9000.0f);
}

// A random preset: every parameter at a seeded random value, then the randomiser's own choices
// on top (it leaves Weave and the power switches alone, so those stay random); bypass off.
void applyRandomPreset (DravMOKAudioProcessor& p, juce::int64 seed)
{
    juce::Random r (seed);
    for (auto* param : p.getParameters())
        if (param != p.getBypassParameter())
            param->setValueNotifyingHost (r.nextFloat());
    dravmok::randomiseParameters (p, r);
}

// Every parameter moves every block; waveforms change, swirl and space jump.
void stormStep (DravMOKAudioProcessor& p, juce::Random& r, int block)
{
    for (auto* param : p.getParameters())
        if (param != p.getBypassParameter())
            param->setValueNotifyingHost (r.nextFloat());
    if (block % 7 == 0)
        for (const char* e : { "One", "Two" })
        {
            setParam (p, juce::String ("swirl") + e, (block / 7) % 2 ? 1.0f : 0.0f);
            setParam (p, juce::String ("space") + e, (block / 7) % 2 ? 400.0f : 2.0f);
        }
    p.setSpaceDragging (block % 2, (block / 5) % 2 == 0);
    p.setSwirlDragging (block % 2, (block / 9) % 2 == 0);
}

// Bytes the allocator has handed out and not had back (0 where the C library cannot say).
size_t heapBytes()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * 4096;
}

// reference: the framework chorus's real-time factor in the same run (0 = not measured).
void printRow (const char* what, double rate, int block, const Result& r, double reference = 0.0)
{
    std::printf ("%-26s %6.0f Hz  block %4d  %8.1fx real time", what, rate, block, r.realTimeFactor);
    if (reference > 0.0 && r.realTimeFactor > 0.0)
        std::printf ("  1/%-5.1f of the chorus", reference / r.realTimeFactor);
    std::printf ("  worst block %6.2f%%  first 2 s %6.2f%%", r.worstBlockShare * 100.0, r.worstEarlyShare * 100.0);
    if (r.markedBlockShare > 0.0)
        std::printf ("  wake block %6.2f%%", r.markedBlockShare * 100.0);
    std::printf ("\n");
}

// DRAVMOK_BENCH_MARK=<first>[-<last>] sends those blocks (0 = the first after prepare) through
// markedBlock, so a profiler can count them alone, e.g. under callgrind with
// --collect-atstart=no --toggle-collect='*markedBlock*'.
void markedBlock (DravMOKAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processor.processBlock (buffer, midi);
}

// Called through a volatile pointer so it stays a function of its own.
void (*volatile markedCall) (DravMOKAudioProcessor&, juce::AudioBuffer<float>&, juce::MidiBuffer&) = markedBlock;

std::pair<int, int> markedRange()
{
    const char* text = std::getenv ("DRAVMOK_BENCH_MARK");
    if (text == nullptr)
        return { -1, -2 };
    const juce::String s (text);
    const int first = s.upToFirstOccurrenceOf ("-", false, false).getIntValue();
    const int last = s.contains ("-") ? s.fromFirstOccurrenceOf ("-", false, false).getIntValue() : first;
    return { first, last };
}

Result runScenario (const juce::AudioBuffer<float>& noise, double rate, int block,
                    const std::function<void (DravMOKAudioProcessor&)>& setup,
                    const std::function<void (DravMOKAudioProcessor&, int)>& perBlock = {}, int markBlock = -1)
{
    static const auto marked = markedRange();
    std::vector<Result> runs;
    for (int k = 0; k < repeats; ++k)
    {
        DravMOKAudioProcessor processor;
        processor.getSignalPath().random.setSeed (42);
        if (setup)
            setup (processor);
        processor.setPlayConfigDetails (2, 2, rate, block);
        processor.prepareToPlay (rate, block);
        juce::MidiBuffer midi;
        int current = -1;
        runs.push_back (run (
            noise, rate, block,
            [&] (auto& b) {
                if (current >= marked.first && current <= marked.second)
                    markedCall (processor, b, midi);
                else
                    processor.processBlock (b, midi);
            },
            [&] (int index) {
                current = index;
                if (perBlock)
                    perBlock (processor, index);
            },
            markBlock));
        processor.releaseResources();
    }
    return fastestOf (runs, rate, block, markBlock);
}

Result runChorus (const juce::AudioBuffer<float>& noise, double rate, int block)
{
    std::vector<Result> runs;
    for (int k = 0; k < repeats; ++k)
    {
        juce::dsp::Chorus<float> chorus;
        chorus.prepare ({ rate, (juce::uint32) block, 2 });
        runs.push_back (run (noise, rate, block, [&] (auto& b) {
            juce::dsp::AudioBlock<float> audio (b);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }));
    }
    return fastestOf (runs, rate, block);
}
} // namespace

// Renders the benchmark scenarios (5 s each at 48 kHz / 512) and, with a reference file, prints
// how far the output moved from it: the largest sample difference and the difference's RMS, both
// relative to the reference's RMS. Without a reference file the render is written to path.
int renderAndCompare (const char* path, bool writeReference)
{
    const double rate = 48000.0;
    const int block = 512;
    const auto noise = makeNoise ((int) (rate * 5.0), 1234);

    struct Case
    {
        const char* name;
        std::function<void (DravMOKAudioProcessor&)> setup;
        std::function<void (DravMOKAudioProcessor&, int)> perBlock;
    };
    auto stormRandom = std::make_shared<juce::Random> (5);
    const int wakeBlock = (int) (1.0 * rate / block);
    const Case cases[] = {
        { "defaults", {}, {} },
        { "Weave max", applyWeaveMax, {} },
        { "Weave wakes at 1 s", {}, [wakeBlock] (DravMOKAudioProcessor& p, int i) { if (i == wakeBlock) applyWeaveMax (p); } },
        { "Weave 0.5", [] (DravMOKAudioProcessor& p) { setParam (p, "reactOne", 0.5f); setParam (p, "reactTwo", 0.3f); setParam (p, "detuneOne", 0.4f); }, {} },
        { "automation storm", {}, [stormRandom] (DravMOKAudioProcessor& p, int i) { stormStep (p, *stormRandom, i); } },
    };

    std::vector<float> all;
    std::vector<std::pair<size_t, size_t>> ranges;
    for (const auto& c : cases)
    {
        DravMOKAudioProcessor processor;
        processor.getSignalPath().random.setSeed (42);
        if (c.setup)
            c.setup (processor);
        processor.setPlayConfigDetails (2, 2, rate, block);
        processor.prepareToPlay (rate, block);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> b (2, block);
        const size_t start = all.size();
        int index = 0;
        for (int pos = 0; pos + block <= noise.getNumSamples(); pos += block, ++index)
        {
            if (c.perBlock)
                c.perBlock (processor, index);
            for (int ch = 0; ch < 2; ++ch)
                b.copyFrom (ch, 0, noise, ch, pos, block);
            processor.processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                all.insert (all.end(), b.getReadPointer (ch), b.getReadPointer (ch) + block);
        }
        ranges.push_back ({ start, all.size() });
    }

    if (writeReference)
    {
        juce::File (path).replaceWithData (all.data(), all.size() * sizeof (float));
        std::printf ("wrote %zu samples to %s\n", all.size(), path);
        return 0;
    }

    juce::MemoryBlock ref;
    if (! juce::File (path).loadFileAsData (ref) || ref.getSize() != all.size() * sizeof (float))
    {
        std::printf ("reference %s missing or of another length\n", path);
        return 1;
    }
    const auto* r = static_cast<const float*> (ref.getData());
    for (size_t c = 0; c < ranges.size(); ++c)
    {
        double sumRef = 0.0, sumDiff = 0.0, maxDiff = 0.0;
        for (size_t i = ranges[c].first; i < ranges[c].second; ++i)
        {
            const double d = (double) all[i] - (double) r[i];
            sumRef += (double) r[i] * r[i];
            sumDiff += d * d;
            maxDiff = std::max (maxDiff, std::abs (d));
        }
        const double n = (double) (ranges[c].second - ranges[c].first);
        const double refRms = std::sqrt (sumRef / n);
        auto db = [] (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; };
        std::printf ("%-20s  peak difference %8.1f dB  rms difference %8.1f dB  (relative to the reference rms)\n",
                     cases[c].name, db (maxDiff / refRms), db (std::sqrt (sumDiff / n) / refRms));
    }
    return 0;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 2 && (juce::String (argv[1]) == "render" || juce::String (argv[1]) == "compare"))
        return renderAndCompare (argv[2], juce::String (argv[1]) == "render");
    const double seconds = argc > 1 ? juce::jmax (3.0, std::atof (argv[1])) : 10.0;
    const bool allRates = argc > 2 && juce::String (argv[2]) == "all";

    // A profiling run (DRAVMOK_BENCH_ONLY) processes each case once, so instruction counts stay per pass.
    if (std::getenv ("DRAVMOK_BENCH_ONLY") != nullptr)
        repeats = 1;
    if (const char* r = std::getenv ("DRAVMOK_BENCH_REPEATS"))
        repeats = juce::jlimit (1, 20, std::atoi (r));
    std::printf ("dravMOK benchmark: %.1f s of seeded stereo noise per case, one core, each block's fastest of %d runs\n",
                 seconds, repeats);
    std::printf ("eight-lane paths: %s\n", dravmok::cpuHasEightLanes() ? "on (this CPU has AVX2)" : "off");
    std::printf ("sixteen-lane paths: %s\n", dravmok::cpuHasEightLanes() && dravmok::cpuHasSixteenLanes() ? "on (this CPU has AVX-512 with VBMI2)" : "off");

    // Memory of one prepared instance at 48 kHz / 512.
    {
        const long before = residentBytes();
        const size_t heapBefore = heapBytes();
        auto processor = std::make_unique<DravMOKAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        const long after = residentBytes();
        const size_t heapAfter = heapBytes();
        std::printf ("memory per instance at 48 kHz: %.2f MB resident, %.2f MB heap (delay lines and work buffers %.2f MB)\n",
                     (after - before) / 1048576.0, (double) (heapAfter - heapBefore) / 1048576.0,
                     processor->getSignalPath().getMemoryBytes() / 1048576.0);
    }

    std::vector<double> rates { 48000.0 };
    if (allRates)
        rates = { 44100.0, 48000.0, 96000.0, 192000.0 };
    // DRAVMOK_BENCH_RATE / DRAVMOK_BENCH_BLOCK pick one configuration (for profiling).
    const int onlyBlock = std::getenv ("DRAVMOK_BENCH_BLOCK") != nullptr ? std::atoi (std::getenv ("DRAVMOK_BENCH_BLOCK")) : 0;
    if (const char* r = std::getenv ("DRAVMOK_BENCH_RATE"))
        rates = { std::atof (r) };

    for (double rate : rates)
    {
        const auto noise = makeNoise ((int) (rate * seconds), 1234);
        for (int block : { 512, 32 })
        {
            if (onlyBlock > 0 ? block != onlyBlock : (block == 32 && ! allRates))
                continue;

            // DRAVMOK_BENCH_ONLY=<case> runs that one case without the chorus, for profiling
            // (chorus, defaults, weave, wake, storm, random); under callgrind, count the processBlock
            // calls alone with --collect-atstart=no --toggle-collect='DravMOKAudioProcessor::processBlock*'.
            const juce::String only (std::getenv ("DRAVMOK_BENCH_ONLY") != nullptr ? std::getenv ("DRAVMOK_BENCH_ONLY") : "");
            const int wakeBlock = (int) (1.0 * rate / block);
            auto runCase = [&] (const juce::String& name) -> Result {
                if (name == "weave")
                    return runScenario (noise, rate, block, applyWeaveMax);
                if (name == "wake")
                    return runScenario (noise, rate, block, {}, [wakeBlock] (DravMOKAudioProcessor& p, int index) {
                        if (index == wakeBlock)
                            applyWeaveMax (p);
                    }, wakeBlock);
                if (name == "storm")
                {
                    juce::Random stormRandom (5);
                    return runScenario (noise, rate, block, {}, [&stormRandom] (DravMOKAudioProcessor& p, int index) {
                        stormStep (p, stormRandom, index);
                    });
                }
                if (name == "random")
                {
                    // Three seeded presets, timed together.
                    Result total;
                    double seconds = 0.0;
                    for (juce::int64 seed : { 11, 22, 33 })
                    {
                        const auto r = runScenario (noise, rate, block, [seed] (DravMOKAudioProcessor& p) { applyRandomPreset (p, seed); });
                        seconds += 1.0 / r.realTimeFactor;
                        total.worstBlockShare = std::max (total.worstBlockShare, r.worstBlockShare);
                        total.worstEarlyShare = std::max (total.worstEarlyShare, r.worstEarlyShare);
                    }
                    total.realTimeFactor = 3.0 / seconds;
                    return total;
                }
                return runScenario (noise, rate, block, {});
            };

            if (only == "chorus")
            {
                printRow ("juce::dsp::Chorus", rate, block, runChorus (noise, rate, block));
                continue;
            }
            if (only.isNotEmpty())
            {
                printRow (("dravMOK " + only).toRawUTF8(), rate, block, runCase (only));
                continue;
            }

            const auto reference = runChorus (noise, rate, block);
            const double ref = reference.realTimeFactor;

            printRow ("juce::dsp::Chorus", rate, block, reference);
            printRow ("dravMOK defaults", rate, block, runCase ("defaults"), ref);
            printRow ("dravMOK Weave max", rate, block, runCase ("weave"), ref);
            printRow ("dravMOK Weave wakes at 1 s", rate, block, runCase ("wake"), ref);
            printRow ("dravMOK random preset", rate, block, runCase ("random"), ref);
            printRow ("dravMOK automation storm", rate, block, runCase ("storm"), ref);
        }
    }
    return 0;
}
