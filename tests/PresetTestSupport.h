#pragma once

// Small fixtures shared by the preset-library tests: a bare processor that owns the real
// parameter layout, and a scratch folder that is removed again.
#include "core/Parameters.h"
#include "support/BareProcessor.h"
#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dravmok::testing
{
class ParameterHost : public testkit::BareProcessor
{
public:
    ParameterHost() : state (*this, nullptr, "DravMOKParams", createParameterLayout()) {}

    juce::AudioProcessorValueTreeState state;

    float plain (const juce::String& id) const { return state.getRawParameterValue (id)->load(); }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

class ScratchFolder
{
public:
    ScratchFolder() : folder (makeTemporaryFolder ("dravmok-scratch")) {}

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& path) const { return folder.getChildFile (path); }

private:
    juce::File folder;
};

// Exit status of a child that could not set itself up (e.g. cannot drop privileges here).
inline constexpr int cannotRunInChild = 99;

// Runs `body` in a child process and returns its result (or cannotRunInChild, or -1 when the
// child died). With `unprivileged` the child first becomes the "nobody" user, so permission
// bits apply even when the tests run as root.
inline int runInChild (bool unprivileged, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (unprivileged)
        {
            const gid_t nobody = 65534;
            if (setgroups (0, nullptr) != 0 || setgid (nobody) != 0 || setuid (nobody) != 0)
                _exit (cannotRunInChild);
        }
        _exit (body());
    }
    int status = 0;
    if (pid < 0 || waitpid (pid, &status, 0) != pid || ! WIFEXITED (status))
        return -1;
    return WEXITSTATUS (status);
}
} // namespace dravmok::testing
