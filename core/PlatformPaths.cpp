#include "core/PlatformPaths.h"
#include "core/SafeText.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <sys/stat.h>
#endif

namespace dravmok::platform
{
#if ! JUCE_WINDOWS
namespace
{
// A folder named by the environment, judged as the file system will see it: the framework
// collapses "//" and "/./" to "/", and "/.." or "/tmp/.." is the root all the same, so the text
// alone says little. Refused (an empty File): a relative or empty value, anything that comes
// down to the root, and an existing entry that is not a folder or that leads nowhere (a link
// loop) or to the root. A folder that does not exist yet is fine; it is created when needed.
juce::File judgedFolder (const juce::String& text)
{
    if (! text.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    for (const auto& part : juce::StringArray::fromTokens (juce::File (text).getFullPathName(), "/", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            parts.remove (parts.size() - 1);
        else
            parts.add (part);
    }
    if (parts.isEmpty())
        return {};

    const juce::File folder ("/" + parts.joinIntoString ("/"));
    struct stat entry;
    if (lstat (folder.getFullPathName().toRawUTF8(), &entry) == 0)
    {
        char resolved[PATH_MAX];
        if (realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};
        const juce::File real (juce::String::fromUTF8 (resolved));
        if (! real.isDirectory() || real.isRoot())
            return {};
    }
    return folder;
}

juce::File folderFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    juce::String text;
    if (value == nullptr || ! stringFromUtf8 (value, std::strlen (value), text))
        return {};
    return judgedFolder (text);
}
} // namespace
#endif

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
    const auto config = folderFromEnvironment ("XDG_CONFIG_HOME");
    if (config != juce::File())
        return config;

    const auto home = folderFromEnvironment ("HOME");
    if (home != juce::File())
        return judgedFolder (home.getChildFile (".config").getFullPathName());

    return {};
   #endif
}
} // namespace dravmok::platform
