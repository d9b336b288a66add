// Developer tool: renders a window part, or the whole window, to PNG at the interface sizes for
// review. Runs without a display.
//   dravmok_snapshot [--target NAME] --out DIR [--scales 75,100,150,200] [--list] [--time]
// --time also prints how long a full repaint takes at each scale once caches are warm.
// Writes DIR/<target>-<percent>.png for each size.

#include "Targets.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: dravmok_snapshot [--target NAME] --out DIR [--scales 75,100,150,200] [--list]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String targetName ("gallery"), outDir, scalesText ("75,100,150,200");
    bool list = false, timeRepaints = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--target" && hasValue)
            targetName = argv[++i];
        else if (arg == "--out" && hasValue)
            outDir = argv[++i];
        else if (arg == "--scales" && hasValue)
            scalesText = argv[++i];
        else if (arg == "--list")
            list = true;
        else if (arg == "--time")
            timeRepaints = true;
        else
            return usage();
    }

    if (list)
    {
        for (const auto& t : dravmok::snapshot::targets())
            std::cout << t.name << "\t" << t.description << "\n";
        return 0;
    }

    const auto* target = dravmok::snapshot::findTarget (targetName);
    if (target == nullptr)
    {
        std::cerr << "unknown target '" << targetName << "' (see --list)\n";
        return 2;
    }
    if (outDir.isEmpty())
        return usage();

    juce::Array<int> percents;
    for (const auto& token : juce::StringArray::fromTokens (scalesText, ",", {}))
    {
        const auto percent = token.trim().getIntValue();
        if (percent < 25 || percent > 400 || ! token.trim().containsOnly ("0123456789"))
        {
            std::cerr << "bad scale '" << token << "' (percent, 25 to 400)\n";
            return 2;
        }
        percents.add (percent);
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (outDir);
    if (! out.createDirectory())
    {
        std::cerr << "cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    int failures = 0;
    {
        auto component = target->make();
        for (auto percent : percents)
        {
            const auto file = out.getChildFile (targetName + "-" + juce::String (percent) + ".png");
            const auto error = dravmok::snapshot::renderToPng (*component, percent, file);
            if (error.isNotEmpty())
            {
                std::cerr << error << "\n";
                ++failures;
                continue;
            }
            std::cout << file.getFullPathName() << "\n";

            if (timeRepaints)
            {
                // The first render above warmed the shadow and image caches; these are repaints.
                const int runs = 20;
                const auto scale = (float) percent / 100.0f;
                const auto start = juce::Time::getMillisecondCounterHiRes();
                for (int run = 0; run < runs; ++run)
                    component->createComponentSnapshot (component->getLocalBounds(), true, scale);
                const auto ms = (juce::Time::getMillisecondCounterHiRes() - start) / runs;
                std::cout << "  full repaint at " << percent << " %: " << juce::String (ms, 2) << " ms\n";
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
