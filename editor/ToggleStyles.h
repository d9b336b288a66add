/*
 * Colour triples for the panel's toggle buttons, picked from a toggle's state: two on/off toggles
 * and a three-mode limiter control, all sharing one off look.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour triples of the panel toggles: the fill, the text, and the colour the fill blends toward
// on hover.
struct ToggleColours
{
    juce::Colour fill, text, hover;
};

inline ToggleColours shortcutsToggleStyle (bool on)
{
    return on ? ToggleColours { juce::Colour (0xffd368ac), juce::Colour (0xffffffff), juce::Colour (0xffdc91c2) }
              : ToggleColours { juce::Colour (0xff2d2d2d), juce::Colour (0xffffffff), juce::Colour (0xff4c4c4c) };
}

inline ToggleColours vintageToggleStyle (bool on)
{
    return on ? ToggleColours { juce::Colour (0xff64c6b1), juce::Colour (0xffffffff), juce::Colour (0xff81d4c3) }
              : ToggleColours { juce::Colour (0xff2d2d2d), juce::Colour (0xffffffff), juce::Colour (0xff4c4c4c) };
}

inline ToggleColours limiterModeStyle (int mode)
{
    switch (mode)
    {
        case 1: return { juce::Colour (0xff64c6b1), juce::Colour (0xffffffff), juce::Colour (0xff81d4c3) };
        // Mode 2 swaps the fill and text colours of mode 1; any mode other than 1 or 2 gets the
        // shared off look.
        case 2: return { juce::Colour (0xffffffff), juce::Colour (0xff64c6b1), juce::Colour (0xffa7e3d7) };
        default: return { juce::Colour (0xff2d2d2d), juce::Colour (0xffffffff), juce::Colour (0xff4c4c4c) };
    }
}
