#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace dravmok::snapshot
{
// Something the snapshot tool can render: a name for --target and a maker of the component.
// The component comes back at its 100 % size. To add the whole window, add an entry whose maker
// builds the processor and its editor (keep the processor alive beside it, e.g. in a small
// owning component) and returns it.
struct Target
{
    juce::String name;
    juce::String description;
    std::function<std::unique_ptr<juce::Component>()> make;
};

const std::vector<Target>& targets();
const Target* findTarget (const juce::String& name);

// Renders `component` at `percent` of its size and writes a PNG. Returns an error text, or an
// empty string when the file was written.
juce::String renderToPng (juce::Component& component, int percent, const juce::File& file);
} // namespace dravmok::snapshot
