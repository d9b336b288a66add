#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// The number texts the window shows on its controls and the parsers of typed values.
namespace valuetext
{
juce::String formatNumber (double x, int decimals);
juce::String formatPercent (double x, double scale);

// (valid, value): digits with at most one "." and an optional leading sign; no exponent.
std::pair<bool, double> parseSignedDecimalText (const juce::String& text);

// The number in a typed text with "dB", "ms", "Hz" and "%" removed, or `fallback`.
double parseValueText (const juce::String& text, double fallback);
double parseScaledValue (const juce::String& text, double scale, double lo, double hi);

double rateNormalisedToHz (double x);
double rateHzToNormalised (double hz);
juce::String rateTextFromValue (double x, bool tempo);
double rateValueFromText (const juce::String& text, bool tempo);
} // namespace valuetext
