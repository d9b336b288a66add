#pragma once

#include <juce_graphics/juce_graphics.h>

// The four typefaces that ship inside the plug-in, the font factories the window uses, and the
// rule that maps any requested font onto one of the embedded faces.
//
// Fonts are built as juce::Font (typeface).withHeight (h): such a font carries its face, so the
// text really comes out in it whatever look-and-feel draws it. Every embedded face draws the
// characters it lacks (other scripts, symbols) with a system font that has them, so preset names
// never turn into empty boxes; the "no fallback" factories differ from the others only in name.

// Each returns the same process-wide typeface on every call (created on first use, never
// released), or an empty pointer when the embedded bytes are not a usable font.
juce::Typeface::Ptr getJostBlackTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getMontserratMediumTypeface();

const juce::String& montserratFamilyName();      // "Montserrat"
const juce::String& montserratLightFamilyName(); // "Montserrat Light"
const juce::String& jostFamilyName();            // "Jost"

juce::Font makeMontserratBoldFont (float height);
juce::Font makeMontserratLightFont (float height);
juce::Font makeMontserratMediumFont (float height);
juce::Font makeJostBlackFont (float height);
juce::Font makeMontserratBoldFontNoFallback (float height);
juce::Font makeMontserratMediumFontNoFallback (float height);

// Montserrat (Light when "light" is in the name or style, Bold for a bold font, else Medium) for
// any Montserrat name, Jost Black for any Jost name, Montserrat Medium for everything else.
juce::Typeface::Ptr pickEmbeddedTypeface (const juce::Font& font);

// The same font (height, horizontal scale, kerning, underline) drawn in the embedded face that
// pickEmbeddedTypeface chooses; unchanged when no embedded face is available.
juce::Font withEmbeddedTypeface (const juce::Font& font);

// A typeface made from TrueType/OpenType bytes that draws the characters the font lacks with a
// system font (withSystemFontFallback), or an empty pointer when the bytes do not look like a
// font (the framework would crash on them).
juce::Typeface::Ptr makeTypefaceFromFontData (const void* data, size_t size);
