/*
 * Renders presets through the plugin processor with a set of test signals and turns each output
 * into measurements and pass/fail requirements. SignalSet builds the input signals and their dry
 * measurements once. renderPresets prepares one Job per preset and signal on the calling thread
 * and hands the jobs to worker threads that run runJob. It collects the results back on the
 * calling thread, where checkRequirements runs once all of a preset's signals are in.
 * RenderPlayHead supplies a steady host tempo, so tempo-locked engines can be checked against
 * their expected LFO rate. The PresetResult aggregates reduce per-signal results to the figures
 * the rules compare.
 */
#include "RenderTool.h"

#include "core/PluginProcessor.h"
#include "engine/EngineMath.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dravmok::render
{
namespace
{
constexpr double limiterCeiling = 0.998848677;

// A host transport that plays at the render tempo in 4/4 from the first sample.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    // Position comes from samplePosition alone, so the transport always plays from zero in 4/4.
    // Example: if renderBpm were 120 at renderRate 48000, sample 144000 is 3 s and 6 beats, and
    // the last bar starts at floor(6 / 4) * 4 = 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (renderBpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / renderRate);
        const double beats = (double) samplePosition / renderRate * renderBpm / 60.0;
        info.setPpqPosition (beats);
        info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
        return info;
    }

    // runJob sets this before each processBlock call, and the processor reads it through
    // getPosition on the same thread.
    juce::int64 samplePosition = 0;
};

// CPU time of the calling thread: unlike the wall clock it does not count time the thread
// waited for a core, so the tail-against-playing ratio holds on a busy machine.
double threadCpuNanoseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
}

// Converts amplitude to dB; zero gives silentLoudness instead of minus infinity.
double toDb (double linear) { return linear > 0 ? 20.0 * std::log10 (linear) : silentLoudness; }

// One render job: a processor with the preset loaded, rendering one reference signal.
struct Job
{
    int presetIndex = 0;
    int signal = 0;
    std::unique_ptr<DravMOKAudioProcessor> processor;
    RenderPlayHead playHead;
    SignalResult result;
    bool loaded = false;
    // Starts at 1, so the limiter counts as on until prepareJob reads the parameter.
    int limiterMode = 1;
    int lockedEngines = 0;
    // Per-engine LFO rates. They stay 0 for engines that are not both powered and tempo-locked,
    // and collect treats an expected rate of 0 as nothing to check.
    double measuredRate[2] {}, expectedRate[2] {};
    juce::AudioBuffer<float> output; // with RenderSettings::keepOutputs
};

float rawValue (DravMOKAudioProcessor& processor, const char* id)
{
    // Unknown ids read as 0, which the callers treat as off.
    if (auto* value = processor.getParameterState().getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

void prepareJob (Job& job, const juce::String& presetPath, const RenderSettings& settings)
{
    job.processor = std::make_unique<DravMOKAudioProcessor>();
    auto& processor = *job.processor;
    auto* presets = processor.getPresetManager();
    presets->setControlsLocked (false);
    // A default-constructed presetFolder lets the preset manager resolve the path itself.
    // Otherwise the path names a file under that folder with the .qor extension.
    const auto file = settings.presetFolder == juce::File() ? presets->resolvePresetFile (presetPath)
                                                            : settings.presetFolder.getChildFile (presetPath + ".qor");
    job.loaded = file.existsAsFile() && presets->loadPresetFile (file);
    // Overrides are applied after the preset, so they win. Each value is given in the parameter's
    // own range and normalised before it is set; ids that match no parameter are skipped.
    for (const auto& id : settings.overrides.getAllKeys())
        if (auto* parameter = processor.getParameterState().getParameter (id))
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (settings.overrides[id].getFloatValue()));
    // Read after the overrides, so an override of safeLimiterMode changes which peak rule applies.
    job.limiterMode = (int) rawValue (processor, "safeLimiterMode");

    processor.setPlayHead (&job.playHead);
    // Each signal gets seed plus its index, so a given signal sees the same random sequence for
    // every preset and on every run.
    processor.getSignalPath().random.setSeed (settings.seed + job.signal);
    // Mono input is declared as one input channel. The block passed later still has two channels,
    // with the second one cleared.
    processor.setPlayConfigDetails (settings.inputChannels == 1 ? 1 : 2, 2, renderRate, renderBlock);
    processor.prepareToPlay (renderRate, renderBlock);
}

void runJob (Job& job, const SignalSet& set, const RenderSettings& settings)
{
    auto& processor = *job.processor;
    const auto& input = set.signals[job.signal];
    const int inputLength = input.getNumSamples();
    const bool fixedTail = settings.fixedTailSeconds > 0.0;
    // With a fixed tail, the render always runs for the input plus fixedTailSeconds. Otherwise
    // maxTailSeconds is only an upper bound, and the loop may stop early.
    const int maxTail = (int) std::lround ((fixedTail ? settings.fixedTailSeconds : settings.maxTailSeconds) * renderRate);
    const bool monoInput = settings.inputChannels == 1;
    juce::AudioBuffer<float> output (2, inputLength + maxTail);
    output.clear();
    juce::AudioBuffer<float> block (2, renderBlock);
    juce::MidiBuffer midi;

    double activeNs = 0, tailNs = 0;
    int tailSamples = 0;
    double referenceDb = silentLoudness;
    int quietRun = 0;
    int end = 0;

    for (int position = 0; position < inputLength + maxTail; position += renderBlock)
    {
        const int n = juce::jmin (renderBlock, inputLength + maxTail - position);
        // The last block may be short. Passing avoidReallocating keeps the existing memory, so
        // changing the block size does not allocate.
        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
        {
            // Input is copied while it lasts and zero-padded past its end; in mono mode only
            // channel 0 carries input.
            if (position < inputLength && ! (monoInput && c == 1))
            {
                const int fromInput = juce::jmin (n, inputLength - position);
                block.copyFrom (c, 0, input, c, position, fromInput);
                if (fromInput < n)
                    block.clear (c, fromInput, n - fromInput);
            }
            else
            {
                block.clear (c, 0, n);
            }
        }

        job.playHead.samplePosition = position;
        const double started = threadCpuNanoseconds();
        processor.processBlock (block, midi);
        // Only the processBlock call is timed, in thread CPU time.
        const double ns = threadCpuNanoseconds() - started;

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, position, block, c, 0, n);
        end = position + n;

        // A block that starts inside the input counts as active time even when it runs past the
        // input's end. referenceDb is taken once the whole input span is rendered, as the output's
        // RMS over that span.
        if (position < inputLength)
        {
            activeNs += ns;
            if (end >= inputLength)
                referenceDb = rmsDb (output, 0, inputLength);
            continue;
        }

        tailNs += ns;
        tailSamples += n;
        // Stop once the tail has stayed 80 dB under the playing level for a whole second.
        const double blockDb = rmsDb (output, position, n);
        // quietRun counts consecutive tail samples below referenceDb minus 80 dB and resets on any
        // louder block. An early stop also needs at least one second of tail already rendered,
        // which at 48 kHz means 48000 samples of each.
        quietRun = blockDb < referenceDb - 80.0 ? quietRun + n : 0;
        if (! fixedTail && quietRun >= (int) renderRate && position - inputLength >= (int) renderRate)
            break;
    }

    auto& r = job.result;
    // end is the rendered length, which is shorter than the buffer when the loop stopped early.
    // The measures that cover the tail stop at end.
    r.finite = allFinite (output, end);
    // Non-finite samples would poison every other measure; count them as silence there.
    if (! r.finite)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < end; ++i)
                if (! std::isfinite (output.getSample (c, i)))
                    output.setSample (c, i, 0.0f);

    // Loudness, correlation and mono loss cover only the input span, matching the dry values
    // measured over the same signal. Peak, low-band energy and decay include the tail.
    r.dryLufs = set.dryLufs[job.signal];
    r.wetLufs = integratedLoudness (output, inputLength, renderRate);
    r.deltaLu = r.wetLufs - r.dryLufs;
    const double peak = peakAbsolute (output, 0, end);
    r.peakDb = toDb (peak);
    // The ceiling check applies only with the limiter on. It allows a relative tolerance of one
    // part per million above limiterCeiling.
    r.aboveCeiling = job.limiterMode != 0 && peak > limiterCeiling * (1.0 + 1.0e-6);
    r.correlation = channelCorrelation (output, inputLength);
    r.monoLossDb = monoSumLoss (output, inputLength, renderRate);
    r.dryMonoLossDb = set.dryMonoLoss[job.signal];
    r.dryLowEnergy = set.dryLow[job.signal];
    r.wetLowEnergy = lowBandEnergy (output, end, renderRate);
    r.decaySeconds = decayTime (output, inputLength, end, referenceDb, renderRate, r.stillRinging);
    // Per-sample CPU costs let tail and active rendering be compared whatever their lengths. jmax
    // prevents division by zero for an empty input.
    r.activeNsPerSample = activeNs / juce::jmax (1, inputLength);
    r.tailNsPerSample = tailSamples > 0 ? tailNs / tailSamples : 0.0;
    if (settings.keepOutputs)
    {
        // Trims to the rendered length, keeping the contents, before moving the buffer into the
        // job.
        output.setSize (2, end, true);
        job.output = std::move (output);
    }

    // The LFO rate each tempo-locked engine settled on, against its division of the host tempo.
    for (int e = 0; e < 2; ++e)
    {
        const char* suffix = e == 0 ? "One" : "Two";
        // Engine parameter ids are the base name plus One or Two, and any value over 0.5 counts as
        // on.
        const bool powered = rawValue (processor, (juce::String ("power") + suffix).toRawUTF8()) > 0.5f;
        const bool locked = rawValue (processor, (juce::String ("time") + suffix).toRawUTF8()) > 0.5f;
        if (! (powered && locked))
            continue;
        ++job.lockedEngines;
        const int division = dravmok::divisionIndexFromValue (rawValue (processor, (juce::String ("rateBpm") + suffix).toRawUTF8()));
        job.expectedRate[e] = dravmok::tempoSyncedRateHz (renderBpm, division);
        // The current value of the smoothed LFO rate, read after the whole render has run.
        job.measuredRate[e] = processor.getSignalPath().engines[(size_t) e].lfoRateHz.getCurrentValue();
    }
    processor.releaseResources();
}
} // namespace

// Each signal is built from the shared seed, and its dry loudness, mono loss and low-band energy
// are measured here once. Jobs only read this set.
SignalSet::SignalSet (const RenderSettings& settings)
{
    for (int s = 0; s < numSignals; ++s)
    {
        signals[s] = makeSignal ((SignalKind) s, settings.signalSeconds, renderRate, settings.seed);
        const int n = signals[s].getNumSamples();
        dryLufs[s] = integratedLoudness (signals[s], n, renderRate);
        dryMonoLoss[s] = monoSumLoss (signals[s], n, renderRate);
        dryLow[s] = lowBandEnergy (signals[s], n, renderRate);
    }
}

std::vector<PresetResult> renderPresets (const juce::StringArray& paths, const SignalSet& set, const RenderSettings& settings,
                                         int threads, const std::function<void (const PresetResult&)>& onPresetDone)
{
    // Sized up front, so each job's result lands by preset index.
    std::vector<PresetResult> results ((size_t) paths.size());
    for (int p = 0; p < paths.size(); ++p)
    {
        auto& r = results[(size_t) p];
        r.path = paths[p];
        r.category = paths[p].upToFirstOccurrenceOf ("/", false, false);
        r.name = paths[p].fromFirstOccurrenceOf ("/", false, false);
    }

    // Work is ordered preset by preset, with each preset's signals in turn.
    std::vector<std::pair<int, int>> work;
    for (int p = 0; p < paths.size(); ++p)
        for (int s = 0; s < numSignals; ++s)
            work.emplace_back (p, s);

    // Processors are made and loaded on this (the message) thread and rendered by the workers;
    // a few jobs are prepared ahead so the workers never wait long.
    threads = juce::jmax (1, threads);
    // One mutex and one condition variable guard both queues and noMoreJobs. Workers and the
    // calling thread wait on the same variable for different conditions, so every wake uses
    // notify_all.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<Job>> ready, finished;
    bool noMoreJobs = false;

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&] {
            for (;;)
            {
                std::unique_ptr<Job> job;
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    // A worker exits only when the queue is empty and noMoreJobs is set, so every
                    // queued job runs before shutdown.
                    wake.wait (lock, [&] { return ! ready.empty() || noMoreJobs; });
                    if (ready.empty())
                        return;
                    job = std::move (ready.front());
                    ready.pop_front();
                }
                wake.notify_all();
                // Runs without the lock, so jobs render in parallel.
                runJob (*job, set, settings);
                {
                    std::lock_guard<std::mutex> lock (mutex);
                    finished.push_back (std::move (job));
                }
                wake.notify_all();
            }
        });

    // Counts the collected signals of each preset, to tell when a preset is complete.
    std::vector<int> signalsDone ((size_t) paths.size(), 0);
    size_t submitted = 0, collected = 0;
    auto collect = [&] (std::unique_ptr<Job> job) {
        auto& r = results[(size_t) job->presetIndex];
        r.signals[job->signal] = job->result;
        r.outputs[job->signal] = std::move (job->output);
        // Per-preset fields such as loaded, limiter mode and tempo come only from signal 0's job.
        if (job->signal == 0)
        {
            r.loaded = job->loaded;
            r.limiterMode = job->limiterMode;
            r.lockedEngines = job->lockedEngines;
            r.worstTempoCents = 0;
            for (int e = 0; e < 2; ++e)
            {
                r.measuredRateHz[e] = job->measuredRate[e];
                r.expectedRateHz[e] = job->expectedRate[e];
                if (job->expectedRate[e] > 0)
                {
                    // Deviation in cents is 1200 * log2(measured / expected), so 2.02 Hz against
                    // 2.0 Hz gives about 17.2 cents. A locked engine that reports no rate gets
                    // 9999, which fails the rule. The engine with the larger magnitude wins and
                    // keeps its sign.
                    const double cents = job->measuredRate[e] > 0 ? 1200.0 * std::log2 (job->measuredRate[e] / job->expectedRate[e])
                                                                  : 9999.0;
                    if (std::abs (cents) > std::abs (r.worstTempoCents))
                        r.worstTempoCents = cents;
                }
            }
        }
        const int presetIndex = job->presetIndex;
        // Destroys the job and its processor here on the calling thread, once its data has been
        // copied.
        job.reset();
        ++collected;
        // checkRequirements and onPresetDone run on the calling thread once per preset, in
        // completion order rather than path order.
        if (++signalsDone[(size_t) presetIndex] == numSignals)
        {
            checkRequirements (r);
            if (onPresetDone)
                onPresetDone (r);
        }
    };

    // Swaps the finished queue out under the lock and collects outside it, so workers can keep
    // pushing while results are processed. With waitForOne set, it blocks until at least one job
    // has finished.
    auto drainFinished = [&] (bool waitForOne) {
        std::deque<std::unique_ptr<Job>> done;
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (waitForOne)
                wake.wait (lock, [&] { return ! finished.empty(); });
            done.swap (finished);
        }
        for (auto& job : done)
            collect (std::move (job));
    };

    for (const auto& item : work)
    {
        auto job = std::make_unique<Job>();
        job->presetIndex = item.first;
        job->signal = item.second;
        prepareJob (*job, paths[job->presetIndex], settings);
        drainFinished (false);
        // Back-pressure: at most threads * 2 jobs may be submitted but not yet collected (8 with 4
        // threads). This limits how many prepared processors exist at once.
        while (submitted - collected >= (size_t) threads * 2)
            drainFinished (true);
        {
            std::lock_guard<std::mutex> lock (mutex);
            ready.push_back (std::move (job));
            ++submitted;
        }
        wake.notify_all();
    }
    {
        // Set under the lock, so a worker checking its wait condition cannot miss it.
        std::lock_guard<std::mutex> lock (mutex);
        noMoreJobs = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker.join();
    // Collects the jobs that finished after the loop's last drain, now that every worker has
    // joined.
    drainFinished (false);
    return results;
}

//== aggregates ===================================================================================
double PresetResult::meanDeltaLu() const
{
    // A plain mean over all signals, including any whose wet loudness came out silent.
    double sum = 0;
    for (const auto& s : signals)
        sum += s.deltaLu;
    return sum / numSignals;
}

double PresetResult::worstDeltaLu() const
{
    // Returns the signed delta with the largest magnitude, or 0 when every delta is 0.
    double worst = 0;
    for (const auto& s : signals)
        if (std::abs (s.deltaLu) > std::abs (worst))
            worst = s.deltaLu;
    return worst;
}

namespace
{
// Maximum of start and get over all signals; start is returned when no signal exceeds it.
template <typename Get>
double largestOver (const SignalResult (&signals)[numSignals], double start, Get get)
{
    for (const auto& s : signals)
        start = juce::jmax (start, get (s));
    return start;
}
} // namespace

double PresetResult::maxPeakDb() const
{
    return largestOver (signals, silentLoudness, [] (const SignalResult& s) { return s.peakDb; });
}

double PresetResult::minCorrelation() const
{
    // The minimum is computed as minus the maximum of the negated values, and the start of -1 caps
    // the result at 1.0.
    return -largestOver (signals, -1.0, [] (const SignalResult& s) { return -s.correlation; });
}

double PresetResult::maxMonoLossDb() const
{
    return largestOver (signals, -100.0, [] (const SignalResult& s) { return s.monoLossDb; });
}

double PresetResult::lowDeltaDb() const
{
    // Energies are summed over signals before taking the ratio, so longer or louder signals weigh
    // more. Wet energy twice the dry gives about 3.0 dB; no dry energy gives 0, and no wet energy
    // gives -100.
    double dry = 0, wet = 0;
    for (const auto& s : signals)
    {
        dry += s.dryLowEnergy;
        wet += s.wetLowEnergy;
    }
    if (dry <= 0)
        return 0.0;
    return wet > 0 ? 10.0 * std::log10 (wet / dry) : -100.0;
}

double PresetResult::maxDecaySeconds() const
{
    return largestOver (signals, 0.0, [] (const SignalResult& s) { return s.decaySeconds; });
}

bool PresetResult::anyRinging() const
{
    return std::any_of (std::begin (signals), std::end (signals), [] (const SignalResult& s) { return s.stillRinging; });
}

bool PresetResult::allOutputFinite() const
{
    return std::all_of (std::begin (signals), std::end (signals), [] (const SignalResult& s) { return s.finite; });
}

bool PresetResult::anyAboveCeiling() const
{
    return std::any_of (std::begin (signals), std::end (signals), [] (const SignalResult& s) { return s.aboveCeiling; });
}

double PresetResult::worstTailSlowdown() const
{
    return largestOver (signals, 0.0, [] (const SignalResult& s) {
        // Ratio of tail to active CPU cost per sample, or 0 when no active time was measured. A
        // value of 4 means the tail cost four times as much per sample.
        return s.activeNsPerSample > 0 ? s.tailNsPerSample / s.activeNsPerSample : 0.0;
    });
}

//== requirements =================================================================================
bool isFixedPreset (const juce::String& path)
{
    // Matches only these three full paths, exactly and case-sensitively.
    return path == "Factory/Default" || path == "Factory/Default Big Quad" || path == "Creative FX/Underwater Quad";
}

namespace
{
// Names that announce a level change of their own are held to it only loosely.
bool nameAsksForLevelChange (const PresetResult& r)
{
    // Case-insensitive substring checks, so a name containing "Boosted" also matches.
    return r.name.containsIgnoreCase ("Lift") || r.name.containsIgnoreCase ("Boost") || r.name.containsIgnoreCase ("Quiet");
}

bool namePromisesEndlessTail (const PresetResult& r)
{
    return r.name.containsIgnoreCase ("Infinite") || r.name.containsIgnoreCase ("Endless");
}
} // namespace

// The loudness rule is skipped entirely for any name that nameAsksForLevelChange matches.
bool levelRuleApplies (const PresetResult& r) { return ! nameAsksForLevelChange (r); }

bool monoRuleApplies (const PresetResult& r)
{
    // Category and names are compared exactly here, unlike the substring checks on names above.
    return r.category == "Bass" || r.name == "Mono Friendly" || r.name == "Mono To Stereo Soft";
}

bool lowEndRuleApplies (const PresetResult& r) { return r.category == "Bass"; }

// Covers Feedbackers presets, except those whose names promise an endless tail.
bool decayRuleApplies (const PresetResult& r) { return r.category == "Feedbackers" && ! namePromisesEndlessTail (r); }

void checkRequirements (PresetResult& r)
{
    // Failures are cleared first, so the check can run again on the same result. A preset that did
    // not load gets only that one failure, and no other rule is checked.
    r.failures.clear();
    if (! r.loaded)
    {
        r.failures.add ("did not load");
        return;
    }
    if (! r.allOutputFinite())
        r.failures.add ("non-finite output");
    if (r.anyAboveCeiling())
        r.failures.add ("peak above the limiter ceiling");
    // With the limiter off, the only peak rule is that no sample goes above 0 dBFS.
    if (r.limiterMode == 0 && r.maxPeakDb() > 0.0)
        r.failures.add ("clips with the limiter off");
    if (r.worstTailSlowdown() > 4.0)
        r.failures.add ("tail renders slowly (denormals?)");
    // Thresholds: mean loudness within 2 LU of dry, mono loss at most 1 dB, low-band change within
    // 1 dB, tempo within 1 cent.
    if (levelRuleApplies (r) && std::abs (r.meanDeltaLu()) > 2.0)
        r.failures.add ("loudness off by " + juce::String (r.meanDeltaLu(), 1) + " LU");
    if (monoRuleApplies (r) && r.maxMonoLossDb() > 1.0)
        r.failures.add ("loses " + juce::String (r.maxMonoLossDb(), 1) + " dB in mono");
    if (lowEndRuleApplies (r) && std::abs (r.lowDeltaDb()) > 1.0)
        r.failures.add ("low end changed by " + juce::String (r.lowDeltaDb(), 1) + " dB");
    if (r.lockedEngines > 0 && std::abs (r.worstTempoCents) > 1.0)
        r.failures.add ("tempo-locked LFO off its division by " + juce::String (r.worstTempoCents, 1) + " cents");
    if (r.category == "Rhythmic BPM" && r.lockedEngines == 0)
        r.failures.add ("no engine locked to the tempo");
    // Fails if any signal was still ringing at the end of its render or took more than 10 s to
    // decay.
    if (decayRuleApplies (r) && (r.anyRinging() || r.maxDecaySeconds() > 10.0))
        r.failures.add ("rings longer than 10 s");
}
} // namespace dravmok::render
