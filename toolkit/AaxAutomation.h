#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Automation hit-testing for AAX hosts. Such hosts open a parameter's automation controls on a
// click with Ctrl and the Windows key (Alt optional) and then ask the editor which parameter the
// clicked control stands for. Under every other wrapper nothing here is active.
namespace qorAaxAutomation
{
// Component property that names the parameter (its index in the processor's list) a control
// stands for.
extern const juce::Identifier qorAaxAutomationParameter;

// For a control that shows several parameters at different places.
class ParameterHitTest
{
public:
    virtual ~ParameterHitTest() = default;

    // The parameter index at a point in the component's own coordinates, or -1.
    virtual int getParameterIndexAt (juce::Point<int> point) = 0;
};

// 0 unless Ctrl and the Windows (system) key are down with Shift, the right and the middle
// mouse buttons up; then 2 with Alt down, else 1. Read from the live key state.
int getAaxModifierMode();

// True when the processor runs under the AAX wrapper (or a test says it does).
bool isAaxWrapper (const juce::AudioProcessor& processor);

// Tests stand in for the plug-in wrapper: while the object lives, isAaxWrapper answers with the
// given wrapper type instead of the processor's.
class ScopedWrapperTypeOverride
{
public:
    explicit ScopedWrapperTypeOverride (juce::AudioProcessor::WrapperType type);
    ~ScopedWrapperTypeOverride();

    ScopedWrapperTypeOverride (const ScopedWrapperTypeOverride&) = delete;
    ScopedWrapperTypeOverride& operator= (const ScopedWrapperTypeOverride&) = delete;

private:
    int previous;
};

// Under AAX: marks the component with the index of the parameter with the given ID when that
// parameter exists and is automatable, and clears any earlier mark otherwise. Elsewhere nothing.
void tagComponentWithParameter (juce::Component& component,
                                juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterId);

class Editor;

struct ParameterSearchResult
{
    bool found = false;
    int index = -1;
};

// The editor's base: under AAX a transparent shield lies over the whole editor and claims the
// automation click over a control that stands for a parameter.
class Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor (juce::AudioProcessor& processor);
    ~Editor() override;

    int getControlParameterIndex (juce::Component& component) override;

    class GestureShield : public juce::Component, private juce::ComponentListener
    {
    public:
        explicit GestureShield (Editor& owner);
        ~GestureShield() override;

        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent& event) override;

        int getLastIndex() const noexcept { return lastIndex; }

    private:
        friend ParameterSearchResult findParameterAtPoint (GestureShield&, juce::Point<int>);

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentChildrenChanged (juce::Component&) override;

        int lastIndex = -1;
        Editor* owner = nullptr;
        bool searching = false;
        bool raising = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
    };

    // Null except under the AAX wrapper.
    GestureShield* getGestureShield() const noexcept { return shield.get(); }

private:
    std::unique_ptr<GestureShield> shield;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

// Which parameter the control under a point (in the shield's coordinates) stands for. found is
// set when a control that names a parameter lies there; index is -1 when that parameter is out of
// range or not automatable.
ParameterSearchResult findParameterAtPoint (Editor::GestureShield& shield, juce::Point<int> point);
} // namespace qorAaxAutomation
