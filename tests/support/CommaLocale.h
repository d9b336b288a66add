#pragma once

// A decimal-comma C locale for the test process, as GTK hosts set LC_NUMERIC from a German or
// French desktop. The machine may have no such locale installed, so one with only a numeric
// category (decimal point ",", thousands "."; built from the system's locale sources) is made
// into a temporary folder and reached through LOCPATH.
#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace dravmok::testing
{
class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
    {
        folder = makeTemporaryFolder ("dravmok-locale");
        if (folder == juce::File())
            return;

        folder.getChildFile ("comma").replaceWithText ("LC_NUMERIC\n"
                                                       "decimal_point \"<U002C>\"\n"
                                                       "thousands_sep \"<U002E>\"\n"
                                                       "grouping 3;3\n"
                                                       "END LC_NUMERIC\n");
        // -c: the other categories are left out on purpose.
        const auto command = "localedef -c -i '" + folder.getChildFile ("comma").getFullPathName() + "' -f ANSI_X3.4-1968 '"
                             + folder.getChildFile ("comma_TEST").getFullPathName() + "' > /dev/null 2>&1";
        std::system (command.toRawUTF8());

        if (const auto* old = std::getenv ("LOCPATH"))
            previousLocPath = old;
        hadLocPath = std::getenv ("LOCPATH") != nullptr;
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);

        previousNumeric = std::setlocale (LC_NUMERIC, nullptr);
        active = std::setlocale (LC_NUMERIC, "comma_TEST") != nullptr;
    }

    ~ScopedCommaLocale()
    {
        std::setlocale (LC_NUMERIC, previousNumeric.c_str());
        if (hadLocPath)
            setenv ("LOCPATH", previousLocPath.c_str(), 1);
        else
            unsetenv ("LOCPATH");
        folder.deleteRecursively();
    }

    ScopedCommaLocale (const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator= (const ScopedCommaLocale&) = delete;

    // True when the process now reads and writes numbers with a decimal comma.
    bool isActive() const { return active && std::strtod ("0.5", nullptr) == 0.0; }

private:
    juce::File folder;
    std::string previousNumeric { "C" }, previousLocPath;
    bool hadLocPath = false, active = false;
};
} // namespace dravmok::testing
