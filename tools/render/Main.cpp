// Renders the factory presets through the processor and writes the measurement report.
//
//   dravmok_render [--out <folder>] [--only <preset or part of a name>]... [--threads <n>]
//                  [--seconds <signal length>] [--tail <max tail seconds>] [--check]
//                  [--from <preset folder>] [--set <parameter id>=<plain value>]...
//
// --from loads the presets from a folder of preset documents (resources/presets after running
// make_factory_presets.py) instead of the installed factory copies, so a table change can be
// heard without rebuilding; --set overrides a parameter after each load, for trying values.
// --check makes the exit status 1 when a preset whose values may be tuned breaks a rule.
//
//   dravmok_render --record-reference <folder> | --compare-reference <folder> [--exact] [--only <preset>]...
//
// renders the sound-reference presets (every engine feature, stereo and mono input) with each
// signal and writes the raw outputs, or compares a new build's outputs with them: the exit
// status is 1 when a render differs by more than -60 dBFS peak or -70 dBFS RMS, or with --exact
// when any sample differs at all (for builds that must give the same bits).

#include "RenderTool.h"

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// The processor installs the factory presets into the user's folders; render in a private home.
juce::String useTemporaryHome()
{
    char pattern[] = "/tmp/dravmok-render-home-XXXXXX";
    if (auto* dir = mkdtemp (pattern))
    {
        const juce::String home (dir);
        setenv ("HOME", home.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").toRawUTF8(), 1);
        return home;
    }
    return {};
}

int usage()
{
    std::fprintf (stderr, "usage: dravmok_render [--out <folder>] [--only <preset>]... [--threads <n>] [--seconds <s>] "
                          "[--tail <s>] [--check] [--from <folder>] [--set <id>=<value>]...\n"
                          "       dravmok_render --record-reference <folder> | --compare-reference <folder> [--exact] "
                          "[--only <preset>]...\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    using namespace dravmok::render;
    RenderSettings settings;
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile ("factory-render");
    juce::StringArray only;
    int threads = (int) juce::jmax (1u, std::thread::hardware_concurrency());
    bool check = false;
    juce::File referenceFolder;
    bool recordReference = false;
    bool exact = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--only" && hasValue)
            only.add (argv[++i]);
        else if (arg == "--threads" && hasValue)
            threads = juce::jlimit (1, 64, juce::String (argv[++i]).getIntValue());
        else if (arg == "--seconds" && hasValue)
            settings.signalSeconds = juce::jlimit (1.0, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--tail" && hasValue)
            settings.maxTailSeconds = juce::jlimit (1.0, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--from" && hasValue)
            settings.presetFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--set" && hasValue)
        {
            const juce::String assignment (argv[++i]);
            settings.overrides.set (assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--check")
            check = true;
        else if (arg == "--exact")
            exact = true;
        else if ((arg == "--record-reference" || arg == "--compare-reference") && hasValue)
        {
            recordReference = arg == "--record-reference";
            referenceFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else
            return usage();
    }

    const auto home = useTemporaryHome();
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        if (referenceFolder != juce::File())
        {
            status = recordOrCompareReference (referenceFolder, recordReference, only, settings, threads, exact) ? 0 : 1;
            if (home.isNotEmpty())
                juce::File (home).deleteRecursively();
            return status;
        }

        juce::StringArray presets;
        {
            DravMOKAudioProcessor lister;
            for (const auto& name : lister.getPresetManager()->listPresets())
            {
                if (name.startsWithIgnoreCase ("User/"))
                    continue;
                bool wanted = only.isEmpty();
                for (const auto& o : only)
                    wanted = wanted || name == o || name.containsIgnoreCase (o);
                if (wanted)
                    presets.add (name);
            }
        }
        if (presets.isEmpty())
        {
            std::fprintf (stderr, "no factory preset matches\n");
            status = 1;
        }
        else
        {
            std::printf ("rendering %d presets x %d signals on %d threads\n", presets.size(), numSignals, threads);
            const SignalSet set (settings);
            const auto results = renderPresets (presets, set, settings, threads, [] (const PresetResult& r) {
                std::printf ("%-40s %+5.1f LU  peak %5.1f  mono %4.1f  low %+5.1f  decay %5.1f%s  %s\n", r.path.toRawUTF8(),
                             r.meanDeltaLu(), r.maxPeakDb(), r.maxMonoLossDb(), r.lowDeltaDb(), r.maxDecaySeconds(),
                             r.anyRinging() ? "+" : " ", r.failures.joinIntoString ("; ").toRawUTF8());
                std::fflush (stdout);
            });

            if (! writeReport (results, out, settings))
            {
                std::fprintf (stderr, "could not write the report to %s\n", out.getFullPathName().toRawUTF8());
                status = 1;
            }
            std::printf ("\n%s\nreport: %s\n", summaryMarkdown (results).toRawUTF8(),
                         out.getChildFile ("report.md").getFullPathName().toRawUTF8());

            if (check)
                for (const auto& r : results)
                    if (! r.failures.isEmpty() && ! isFixedPreset (r.path))
                        status = 1;
        }
    }
    if (home.isNotEmpty())
        juce::File (home).deleteRecursively();
    return status;
}
