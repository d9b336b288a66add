/*
 * Implements automation hit-testing for AAX hosts: reading the modifier keys, deciding whether the
 * processor counts as AAX, tagging controls with parameter indices, and the editor's shield. Under
 * AAX the editor owns a transparent GestureShield that stays sized to the editor and in front of
 * its children. Its hitTest claims a click only while the left button and the AAX modifiers are
 * down, no modal component is showing, and a parameter control lies beneath. mouseDown stores that
 * parameter's index, and getControlParameterIndex hands the index to the host when asked about the
 * shield. findParameterAtPoint sets the shield's searching flag, so the shield declines its own
 * hit test while the editor looks beneath it.
 */
#include "toolkit/AaxAutomation.h"

#include "toolkit/Platform.h"

#include <utility>

namespace qorAaxAutomation
{
const juce::Identifier qorAaxAutomationParameter ("qorAaxAutomationParameter");

namespace
{
// JUCE's wrapper types start at 0, so -1 cannot clash with a real type.
constexpr int noOverride = -1;

int& wrapperTypeOverride()
{
    // One value shared by all processors; each ScopedWrapperTypeOverride saves it and puts it
    // back, so overrides can nest.
    static int type = noOverride;
    return type;
}

// Restores a flag to its previous value on every way out of a scope.
struct ScopedFlag
{
    // Restores the earlier value rather than false, so nested guards on the same flag unwind
    // correctly.
    ScopedFlag (bool& f) : flag (f), previous (f) { flag = true; }
    ~ScopedFlag() { flag = previous; }

    bool& flag;
    const bool previous;
};

bool isTextField (juce::Component* component, const juce::Component* editor)
{
    // Walks up to the editor but not into it; a click inside a text field is left to the text
    // field.
    for (auto* c = component; c != nullptr && c != editor; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    return false;
}

int validatedIndex (const juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();

    // The unsigned cast also rejects negative indices: -1 becomes a huge value that fails the size
    // check.
    if (static_cast<unsigned> (index) < static_cast<unsigned> (parameters.size())
        && parameters[index]->isAutomatable())
        return index;

    return -1;
}
} // namespace

int getAaxModifierMode()
{
    const auto keys = qorNIX::ui::platform::readKeyState();

    // For example, Ctrl plus the Windows key gives 1, adding Alt gives 2, and adding Shift gives
    // 0.
    if (! keys.ctrl || ! keys.systemKey || keys.shift || keys.rightButton || keys.middleButton)
        return 0;

    return keys.alt ? 2 : 1;
}

bool isAaxWrapper (const juce::AudioProcessor& processor)
{
    const auto type = wrapperTypeOverride() != noOverride
                          ? static_cast<juce::AudioProcessor::WrapperType> (wrapperTypeOverride())
                          : processor.wrapperType;
    return type == juce::AudioProcessor::wrapperType_AAX;
}

ScopedWrapperTypeOverride::ScopedWrapperTypeOverride (juce::AudioProcessor::WrapperType type)
    : previous (std::exchange (wrapperTypeOverride(), static_cast<int> (type)))
{
}

ScopedWrapperTypeOverride::~ScopedWrapperTypeOverride() { wrapperTypeOverride() = previous; }

void tagComponentWithParameter (juce::Component& component,
                                juce::AudioProcessorValueTreeState& state,
                                const juce::String& parameterId)
{
    if (! isAaxWrapper (state.processor))
        return;

    // Cleared first, so a component tagged again with an unknown or non-automatable ID keeps no
    // stale index.
    component.getProperties().remove (qorAaxAutomationParameter);

    if (auto* parameter = state.getParameter (parameterId); parameter != nullptr && parameter->isAutomatable())
        component.getProperties().set (qorAaxAutomationParameter, parameter->getParameterIndex());
}

//==============================================================================
Editor::Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
{
    if (isAaxWrapper (p))
    {
        // Created only under AAX; children added later are handled by componentChildrenChanged,
        // which brings the shield back to the front.
        shield = std::make_unique<GestureShield> (*this);
        addAndMakeVisible (*shield);
        shield->setBounds (getLocalBounds());
    }
}

Editor::~Editor()
{
    // The shield listens to this editor: it must be gone before the framework editor is.
    shield.reset();
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    // The host asks about the shield because the shield took the click; any other component gets
    // -1.
    if (shield != nullptr && &component == shield.get())
        return shield->getLastIndex();

    return -1;
}

//==============================================================================
Editor::GestureShield::GestureShield (Editor& e) : owner (&e)
{
    // Takes clicks itself and gives up focus and accessibility, so it stays out of keyboard use
    // and screen readers.
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAccessible (false);
    owner->addComponentListener (this);
}

Editor::GestureShield::~GestureShield() { owner->removeComponentListener (this); }

bool Editor::GestureShield::hitTest (int x, int y)
{
    // getComponentAt calls this hit test again during a search, and the searching flag stops that
    // loop. When the test declines, the click passes through to the controls beneath.
    if (searching || ! qorNIX::ui::platform::readKeyState().leftButton || getAaxModifierMode() == 0
        || juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;

    return findParameterAtPoint (*this, { x, y }).found;
}

void Editor::GestureShield::mouseDown (const juce::MouseEvent& event)
{
    // Reset first, so a click that finds no parameter never reports the previous one.
    lastIndex = -1;

    const auto& mods = event.mods;
    if (getAaxModifierMode() != 0 && mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown())
    {
        const auto result = findParameterAtPoint (*this, event.getPosition());
        lastIndex = result.found ? result.index : -1;
    }
}

void Editor::GestureShield::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Keeps covering the whole editor as it resizes.
    setBounds (owner->getLocalBounds());
}

void Editor::GestureShield::componentChildrenChanged (juce::Component&)
{
    // Bringing the shield forward changes the editor's children again.
    if (raising)
        return;

    // toFront changes the editor's children again, and this guard stops the callback from
    // recursing.
    const ScopedFlag guard (raising);
    toFront (false);
}

//==============================================================================
ParameterSearchResult findParameterAtPoint (Editor::GestureShield& shield, juce::Point<int> point)
{
    // The shield's own hit test declines while the editor is asked what lies beneath it.
    const ScopedFlag guard (shield.searching);

    auto* editor = shield.owner;
    // Converts the point from shield coordinates into editor coordinates.
    auto* hit = editor->getComponentAt (editor->getLocalPoint (&shield, point));

    if (hit == nullptr || hit == editor || isTextField (hit, editor))
        return {};

    for (auto* c = hit; c != nullptr && c != editor; c = c->getParentComponent())
    {
        // A disabled control or disabled ancestor ends the search with nothing found.
        if (! c->isEnabled())
            break;

        // Checked before the property, so a multi-parameter control answers for the point in its
        // own coordinates.
        if (auto* multi = dynamic_cast<ParameterHitTest*> (c))
            return { true, validatedIndex (editor->processor, multi->getParameterIndexAt (c->getLocalPoint (&shield, point))) };

        if (const auto* property = c->getProperties().getVarPointer (qorAaxAutomationParameter))
            return { true, validatedIndex (editor->processor, static_cast<int> (*property)) };
    }

    return {};
}
} // namespace qorAaxAutomation
