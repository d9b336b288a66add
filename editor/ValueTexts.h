#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <utility>

// The number texts the window shows on its controls and the parsers of typed values.
namespace valuetext
{
juce::String formatNumber (double x, int decimals);
juce::String formatPercent (double x, double scale);

// (valid, value): digits with at most one "." and an optional leading sign; no exponent. The
// point is always ".", whatever the C locale.
std::pair<bool, double> parseSignedDecimalText (const juce::String& text);

// What the parsers give for text that does not parse: not a number, so the control keeps its
// value (a non-finite parse result leaves a slider where it is).
inline constexpr double notAValue = std::numeric_limits<double>::quiet_NaN();

// The number in a typed text that may end in one "dB", "ms", "Hz" or "%" (any letter case,
// with or without a space before it), or `fallback`.
double parseValueText (const juce::String& text, double fallback);
// The typed number divided by `scale`, on a 0.001 grid and clamped; notAValue when it does not parse.
double parseScaledValue (const juce::String& text, double scale, double lo, double hi);

double rateNormalisedToHz (double x);
double rateHzToNormalised (double hz);
juce::String rateTextFromValue (double x, bool tempo);
// A division name (any letter case), a knob position 0..1 on a tempo knob, or Hz on a free one;
// notAValue for anything else.
double rateValueFromText (const juce::String& text, bool tempo);
} // namespace valuetext
