#include "core/PlatformPaths.h"
#include "core/SafeText.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

#include <cstdlib>

namespace dravmok::platform
{
juce::File getApplicationDataFolder()
{
   #if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 256] = {};
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
    {
        const juce::String folder (path);
        if (juce::File::isAbsolutePath (folder))
            return juce::File (folder);
    }
    return {};
   #else
    auto absoluteFromEnvironment = [] (const char* name) -> juce::String
    {
        if (const char* value = std::getenv (name))
        {
            juce::String text;
            if (! stringFromUtf8 (value, std::strlen (value), text))
                return {};
            // Only a real absolute path counts; "~" or a relative value would land elsewhere.
            if (text.startsWithChar ('/') && text.length() > 1)
                return text;
        }
        return {};
    };

    const auto config = absoluteFromEnvironment ("XDG_CONFIG_HOME");
    if (config.isNotEmpty())
        return juce::File (config);

    const auto home = absoluteFromEnvironment ("HOME");
    if (home.isNotEmpty())
        return juce::File (home).getChildFile (".config");

    return {};
   #endif
}
} // namespace dravmok::platform
