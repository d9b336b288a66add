#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by the window parts and the editor.
namespace Palette
{
inline const juce::Colour ink { 0xff1c1c1c };          // dark text on light fills, outlines
inline const juce::Colour panel { 0xff2d2d2d };        // panel-style and plain buttons
inline const juce::Colour tile { 0xff383838 };         // resting tile-style buttons
inline const juce::Colour raised { 0xff4c4c4c };       // hovered tiles, preset-callout accent
inline const juce::Colour disabledText { 0xff6d6e71 }; // disabled panel-style buttons
inline const juce::Colour mutedText { 0xff8e8e8e };    // secondary text in preset lists
inline const juce::Colour brightText { 0xfff2f0e9 };   // lit text on tiles
inline const juce::Colour dangerHover { 0xffb84444 };  // hover tint of panel-style buttons
inline const juce::Colour confirmHover { 0xffd368ac }; // hover of the dialogs' confirm buttons
inline const juce::Colour pink { 0xffea7993 };         // highlighted editor controls
} // namespace Palette
