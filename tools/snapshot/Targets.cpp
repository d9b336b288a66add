#include "Targets.h"

#include "Gallery.h"

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

namespace dravmok::snapshot
{
namespace
{
// The whole window at its base size, with the processor it shows kept alive beside it.
struct WholeWindow : juce::Component
{
    WholeWindow() : editor (processor)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    DravMOKAudioProcessor processor;
    DravMOKAudioProcessorEditor editor;
};
} // namespace

const std::vector<Target>& targets()
{
    static const std::vector<Target> list {
        { "gallery", "window parts: faces, bar buttons, engine buttons, icons, knobs, thumbs, dots",
          [] { return std::unique_ptr<juce::Component> (std::make_unique<Gallery>()); } },
        { "editor", "the whole plug-in window at its defaults",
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
