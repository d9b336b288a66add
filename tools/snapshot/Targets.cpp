#include "Targets.h"

#include "Gallery.h"

#include "core/PluginProcessor.h"
#include "toolkit/UiClock.h"
#include "toolkit/UiTicker.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace dravmok::snapshot
{
namespace
{
// A configuration folder of the tool's own for the life of a target: the picture then shows the
// defaults whatever the user's presets and size settings, and a run writes nothing of theirs.
// The folder that was configured before comes back afterwards.
struct PrivateConfiguration
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("dravmok-snapshot-config", {}, false);
    std::optional<std::string> previous;

    PrivateConfiguration()
    {
        if (const auto* value = std::getenv ("XDG_CONFIG_HOME"))
            previous = value;
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateConfiguration()
    {
        if (previous)
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }
};

// The whole window as a host shows it (the plug-in window inside its rescaling editor, with the
// size button in the corner), at 100 %, with the processor it shows kept alive beside it, once
// it has settled: a toggle shows its state only after a colour glide on the shared ticker, which
// no message loop runs here, so the glides are run to their end on a clock of the tool's own.
struct WholeWindow : juce::Component
{
    WholeWindow()
    {
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());

        juce::uint32 clockMs = 1000;
        qorNIX::ui::UiClock::setSource ([&clockMs] { return clockMs; });
        for (int elapsed = 0; elapsed <= settleMs; elapsed += 16, clockMs += 16)
            QorUiTicker::getInstance().timerCallback();
        qorNIX::ui::UiClock::setSource (nullptr);
    }

    // Well past the longest animation that runs as the window opens (the 250 ms glides).
    static constexpr int settleMs = 1000;

    PrivateConfiguration configuration;
    DravMOKAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
};
} // namespace

const std::vector<Target>& targets()
{
    static const std::vector<Target> list {
        { "gallery", "window parts: faces, bar buttons, engine buttons, icons, knobs, thumbs, dots",
          [] { return std::unique_ptr<juce::Component> (std::make_unique<Gallery>()); } },
        { "editor", "the whole plug-in window as a host shows it, at its defaults",
          [] { return std::unique_ptr<juce::Component> (std::make_unique<WholeWindow>()); } },
    };
    return list;
}

const Target* findTarget (const juce::String& name)
{
    for (const auto& t : targets())
        if (t.name == name)
            return &t;
    return nullptr;
}

juce::String renderToPng (juce::Component& component, int percent, const juce::File& file)
{
    const auto scale = (float) percent / 100.0f;
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    if (! image.isValid())
        return "nothing to render";

    // Written beside the target first, so an interrupted run never leaves half a picture.
    juce::TemporaryFile temp (file);
    {
        auto out = temp.getFile().createOutputStream();
        if (out == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *out))
            return "cannot write " + temp.getFile().getFullPathName();
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot replace " + file.getFullPathName();
    return {};
}
} // namespace dravmok::snapshot
