#pragma once

#include <juce_graphics/juce_graphics.h>

// A face made from font bytes draws every character it lacks as its empty box: this framework
// version never reaches its own fallback for such faces. The typeface returned here draws each
// character `face` has with `face`, exactly as `face` alone would, and each character it lacks
// with a system font that has it (the sans-serif fonts first, in `face`'s weight, at `face`'s em
// size). Characters that no system font has keep the box. Name, style and metrics stay `face`'s.
//
// `data` and `size` are the bytes `face` was made from; they are read only during the call.
// Returns `face` itself where system fonts cannot be searched.
juce::Typeface::Ptr withSystemFontFallback (juce::Typeface::Ptr face, const void* data, size_t size);
