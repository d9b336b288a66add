/*
 * Records the rendered outputs of the reference presets to raw float files, or compares fresh
 * renders against those files and prints the differences for each render. recordOrCompareReference
 * renders the stereo list and then the mono list through renderPresets with a fixed two-second
 * tail, so each render has a repeatable length. It then writes or reads one file per preset,
 * signal and input width, named by referenceFile. A comparison passes either on bit equality or on
 * peak and RMS differences within given dBFS limits. Any load, write, missing-file or comparison
 * failure makes the function return false.
 */
#include "RenderTool.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dravmok::render
{
juce::StringArray referencePresets()
{
    // The trailing notes say what each preset exercises. Changing this list changes which files
    // record writes and which files compare expects.
    return {
        "Factory/Default",                // the defaults
        "Factory/Default Big Quad",       // quad, Weave, tempo-locked engine
        "Creative FX/Broken Dreamer",     // Random shape, Weave, vintage, saturation, low-pass
        "Creative FX/Carousel Teeth",     // Square and Saw, phase inverted
        "Creative FX/Black Hole Chords",  // long Space, swirl, depth shelf, tilt
        "Creative FX/Wormhole Spin",      // swirl, long Space, "Aggro" limiter
        "Creative FX/Underwater Quad",    // Square quad, Weave, vintage, filters
        "Rhythmic BPM/Fast Square Chop",  // tempo-locked Square
        "Rhythmic BPM/Random Clock Garden", // tempo-locked Random
        "Rhythmic BPM/Syncopated Tri",    // tempo-locked Triangle, dotted division
        "Feedbackers/Swirl Monster 99",   // high swirl, feedback
        "Bass/Dark BBD Bass",             // vintage, saturation, high-pass and low-pass, tilt
        "Mix Tools/Highpassed Motion",    // high-pass
        "Space & Width/Wide Canyon",      // Weave with width
    };
}

// These presets are also rendered with a one-channel input, and their files get a -mono suffix.
juce::StringArray referenceMonoPresets() { return { "Factory/Default", "Creative FX/Broken Dreamer" }; }

namespace
{
juce::File referenceFile (const juce::File& folder, const juce::String& preset, int signal, bool mono)
{
    // Slash, space and ampersand each become an underscore. "Space & Width/Wide Canyon" becomes
    // Space___Width_Wide_Canyon, followed by a dash, the signal name, the optional -mono and .f32.
    const auto name = preset.replaceCharacters ("/ &", "___") + "-" + signalName ((SignalKind) signal)
                      + (mono ? "-mono" : "") + ".f32";
    return folder.getChildFile (name);
}

// Zero difference maps to -999 rather than minus infinity, so identical renders still print and
// compare as a finite number below any limit.
double toDbFs (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; }
} // namespace

bool recordOrCompareReference (const juce::File& folder, bool record, const juce::StringArray& only,
                               const RenderSettings& baseSettings, int threads, bool exact, double maxPeakDb,
                               double maxRmsDb)
{
    // Only recording creates the folder. A comparison with no folder fails render by render when
    // the files are not found.
    if (record && ! folder.createDirectory())
        return false;

    bool ok = true;
    int compared = 0, differingRenders = 0;
    double worstPeak = -999.0, worstRms = -999.0;
    juce::String worstPeakCase, worstRmsCase;

    for (const bool mono : { false, true })
    {
        juce::StringArray presets;
        for (const auto& p : mono ? referenceMonoPresets() : referencePresets())
        {
            // An empty filter keeps every preset. Otherwise a preset is kept when its path
            // contains any filter string, ignoring case.
            bool wanted = only.isEmpty();
            for (const auto& o : only)
                wanted = wanted || p.containsIgnoreCase (o);
            if (wanted)
                presets.add (p);
        }
        if (presets.isEmpty())
            continue;

        auto settings = baseSettings;
        settings.keepOutputs = true;
        // A fixed tail keeps the renderer from stopping early on silence, so the output length is
        // the same on every run and a stored file can be length-checked.
        settings.fixedTailSeconds = 2.0;
        settings.inputChannels = mono ? 1 : 2;
        const SignalSet set (settings);
        const auto results = renderPresets (presets, set, settings, threads);

        for (const auto& r : results)
        {
            for (int s = 0; s < numSignals; ++s)
            {
                const auto& out = r.outputs[s];
                const auto file = referenceFile (folder, r.path, s, mono);
                const auto label = r.path + " " + signalName ((SignalKind) s) + (mono ? " (mono in)" : "");
                // A preset that failed to load is reported once per signal, and nothing is written
                // or compared for it.
                if (! r.loaded)
                {
                    std::printf ("%-52s preset did not load\n", label.toRawUTF8());
                    ok = false;
                    continue;
                }

                // Interleaved left/right float samples.
                const int n = out.getNumSamples();
                // Reads channels 0 and 1, so the output must be stereo. The file is raw floats
                // with no header: n frames of two samples.
                juce::HeapBlock<float> frames ((size_t) n * 2);
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 2; ++c)
                        frames[(size_t) i * 2 + (size_t) c] = out.getSample (c, i);

                if (record)
                {
                    if (! file.replaceWithData (frames.get(), (size_t) n * 2 * sizeof (float)))
                        ok = false;
                    continue;
                }

                juce::MemoryBlock stored;
                // A file of any other byte length counts as having no reference, since the
                // sample-by-sample loop needs equal lengths.
                if (! file.loadFileAsData (stored) || stored.getSize() != (size_t) n * 2 * sizeof (float))
                {
                    std::printf ("%-52s no reference of this length\n", label.toRawUTF8());
                    ok = false;
                    continue;
                }
                ++compared;
                const auto* ref = static_cast<const float*> (stored.getData());
                double peak = 0.0, sum = 0.0;
                size_t differing = 0;
                for (size_t i = 0; i < (size_t) n * 2; ++i)
                {
                    const double d = (double) frames[i] - (double) ref[i];
                    peak = std::max (peak, std::abs (d));
                    sum += d * d;
                    // Bitwise equality is stricter than a zero numeric difference; for instance,
                    // +0 and -0 count as differing here.
                    differing += std::memcmp (&frames[i], &ref[i], sizeof (float)) != 0 ? 1 : 0;
                }
                // Peak is the largest absolute sample difference, and RMS runs over all 2n
                // interleaved samples, both in dBFS. jmax keeps an empty render from dividing by
                // zero.
                const double peakDb = toDbFs (peak), rmsDb = toDbFs (std::sqrt (sum / juce::jmax (1, n * 2)));
                // Exact mode ignores the dB limits and demands that every sample match bit for
                // bit.
                const bool pass = exact ? differing == 0 : peakDb <= maxPeakDb && rmsDb <= maxRmsDb;
                differingRenders += differing != 0 ? 1 : 0;
                ok = ok && pass;
                // The worst cases are tracked across every compared render of both passes, and the
                // summary prints them.
                if (peakDb > worstPeak)
                {
                    worstPeak = peakDb;
                    worstPeakCase = label;
                }
                if (rmsDb > worstRms)
                {
                    worstRms = rmsDb;
                    worstRmsCase = label;
                }
                std::printf ("%-52s peak difference %7.1f dBFS  rms difference %7.1f dBFS%s%s\n", label.toRawUTF8(), peakDb,
                             rmsDb, differing == 0 ? "  identical" : "", pass ? "" : exact ? "  NOT IDENTICAL" : "  TOO FAR");
            }
        }
    }

    if (record)
        std::printf ("reference renders written to %s\n", folder.getFullPathName().toRawUTF8());
    else
    {
        // Counts only renders that had a reference of matching length. The worst cases are printed
        // only when some render differed.
        std::printf ("\n%d of %d renders identical to the bit\n", compared - differingRenders, compared);
        if (differingRenders > 0)
            std::printf ("worst peak difference %.1f dBFS (%s)\nworst rms difference %.1f dBFS (%s)\n", worstPeak,
                         worstPeakCase.toRawUTF8(), worstRms, worstRmsCase.toRawUTF8());
    }
    return ok;
}
} // namespace dravmok::render
