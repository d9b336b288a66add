#include "editor/PluginEditor.h"

#include "toolkit/CalloutMenus.h"

void DravMOKAudioProcessorEditor::showWaveformCaption (AnimatedDravMOKTextButton& display, float value)
{
    display.setButtonText ({});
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

juce::CallOutBox& DravMOKAudioProcessorEditor::launchMenuCallout (std::unique_ptr<juce::Component> menu, juce::Rectangle<int> area)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), area, this);
    if (calloutLookAndFeel != nullptr)
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setAlpha (0.0f);
    box.toFront (true);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 250);
    return box;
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

    auto onSelect = [safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (&editor), parameterId] (int index) {
        if (safe == nullptr)
            return;
        if (auto* p = safe->processor.getParameterState().getParameter (parameterId))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue ((float) index)));
            p->endChangeGesture();
        }
    };

    auto menu = std::make_unique<QorDialog::WaveformMenu> (current, std::move (onSelect), nullptr);
    menu->setSize (160, 160);

    auto area = display.getBounds().translated (0, -12);
    auto& box = editor.launchMenuCallout (std::move (menu), area);
    editor.waveformCallout = &box;

    // Above the display: where both sides fit, the box would take the one below. It re-centres
    // on its target once its content settles, so it is put back once more after that.
    const auto within = editor.getLocalBounds();
    const juce::Point<int> topLeft (juce::jlimit (within.getX(), juce::jmax (within.getX(), within.getRight() - box.getWidth()),
                                                  area.getCentreX() - box.getWidth() / 2),
                                    juce::jmax (within.getY(), area.getY() - box.getHeight()));
    box.setTopLeftPosition (topLeft);
    juce::Timer::callAfterDelay (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box), topLeft]
                                 {
                                     if (safeBox != nullptr)
                                         safeBox->setTopLeftPosition (topLeft);
                                 });
    editor.refreshLayerOrder();
}
