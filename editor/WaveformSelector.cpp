/*
 * Shows, picks and places the two waveform selectors' menus. A display shows a waveform index
 * rather than text. showWaveformMenu opens a WaveformMenu above the display through
 * launchMenuCallout, which fades the callout in and keeps it placed. The choice made in the menu
 * goes back to the parameter as one host gesture, and dismissMenuCallout undoes the listener and
 * look-and-feel hooks before closing the box.
 */
#include "editor/PluginEditor.h"

#include "toolkit/CalloutMenus.h"

void DravMOKAudioProcessorEditor::showWaveformCaption (AnimatedDravMOKTextButton& display, float value)
{
    display.setButtonText ({});
    // The value is rounded and clamped to 0..4, so 2.6 gives 3, and stored as a property the
    // drawing code reads.
    display.getProperties().set ("waveformIndex", juce::jlimit (0, 4, (int) std::lround (value)));
    display.repaint();
}

void DravMOKAudioProcessorEditor::refreshWaveformDisplays()
{
    auto& c = *controls;
    if (parameter ("waveformOne") != nullptr)
        showWaveformCaption (c.waveformOne, rawValue ("waveformOne"));
    if (parameter ("waveformTwo") != nullptr)
        showWaveformCaption (c.waveformTwo, rawValue ("waveformTwo"));
}

juce::CallOutBox& DravMOKAudioProcessorEditor::launchMenuCallout (std::unique_ptr<juce::Component> menu, juce::Rectangle<int> area, bool above)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), area, this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);

    if (above)
    {
        // Where both sides fit, the box takes the one below. It is placed before its fade starts
        // (the fade keeps the box at the bounds it had then), and once more after its content
        // has settled, which re-centres it on its target.
        const auto within = getLocalBounds();
        // Centres the box on the area, kept inside the editor. If the box is wider than the
        // editor, it starts at the left edge, and its top never goes above the editor's top.
        const juce::Point<int> topLeft (juce::jlimit (within.getX(), juce::jmax (within.getX(), within.getRight() - box.getWidth()),
                                                      area.getCentreX() - box.getWidth() / 2),
                                        juce::jmax (within.getY(), area.getY() - box.getHeight()));
        box.setTopLeftPosition (topLeft);
        // The box may be gone after the delay; the SafePointer skips it then.
        juce::Timer::callAfterDelay (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box), topLeft]
                                     {
                                         if (safeBox != nullptr)
                                             safeBox->setTopLeftPosition (topLeft);
                                     });
    }

    box.setAlpha (0.0f);
    box.toFront (true);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 250);
    return box;
}

void DravMOKAudioProcessorEditor::dismissMenuCallout (juce::CallOutBox& box)
{
    // Stops the fade and detaches this editor's hooks before closing the box.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&box, false);
    box.removeComponentListener (this);
    box.setLookAndFeel (nullptr);
    box.dismiss();
}

void showWaveformMenu (DravMOKAudioProcessorEditor& editor, AnimatedDravMOKTextButton& display, const juce::String& parameterId)
{
    if (editor.isClosing)
        return;

    auto& state = editor.processor.getParameterState();
    auto* raw = state.getRawParameterValue (parameterId);
    if (state.getParameter (parameterId) == nullptr || raw == nullptr)
        return;

    const int current = juce::jlimit (0, 4, (int) std::lround (raw->load()));

    // The editor may close before a choice is made; the SafePointer then turns the callback into a
    // no-op.
    auto onSelect = [safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (&editor), parameterId] (int index) {
        if (safe == nullptr)
            return;
        if (auto* p = safe->processor.getParameterState().getParameter (parameterId))
        {
            p->beginChangeGesture();
            // The index is snapped to the parameter's legal range and normalised, and the change
            // is bracketed as one gesture for the host.
            p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) index)));
            p->endChangeGesture();
        }
    };

    auto menu = std::make_unique<QorDialog::WaveformMenu> (current, std::move (onSelect), nullptr);
    menu->setSize (160, 160);

    // Anchors the callout 12 pixels above the display, with the menu opening above it.
    auto area = display.getBounds().translated (0, -12);
    editor.waveformCallout = &editor.launchMenuCallout (std::move (menu), area, true);
    editor.refreshLayerOrder();
}
