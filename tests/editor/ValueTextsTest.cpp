/*
 * Checks the valuetext helpers: number and percent formatting, strict reading of typed numbers,
 * parsing that tolerates units or is scaled, and the mapping between normalised rate positions,
 * hertz and tempo-division names. Each case compares helper output with a literal, so any change
 * to rounding, clamping or accepted syntax fails a case.
 */
#include "editor/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace valuetext;

TEST (ValueTexts, NumbersAndPercents)
{
    // Small negatives that round to zero print with no minus sign, so -0.04 at one place gives
    // 0.0, while -1.25 keeps its sign.
    struct Case { juce::String actual, expected; };
    const Case cases[] = {
        { formatNumber (-0.04, 1), "0.0" },
        { formatNumber (-0.3, 0), "0" },
        { formatNumber (-0.004, 2), "0.00" },
        { formatNumber (-1.25, 1), "-1.2" },
        { formatNumber (3.0, 0), "3" },
        { formatNumber (2.5, 0), "3" },
        { formatNumber (5.0, 1) + " ms", "5.0 ms" },
        { formatPercent (0.12345, 100.0), "12.3%" },
        { formatPercent (-0.0004, 100.0), "0.0%" },
        { formatPercent (1.0, 100.0), "100.0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected);
}

TEST (ValueTexts, TypedNumbersAreReadStrictly)
{
    // Only an optional sign, digits and one point, with spaces around them, are accepted;
    // exponents, inf, nan and trailing text are rejected.
    struct Case { const char* text; bool valid; double value; };
    const Case cases[] = {
        { "12.5", true, 12.5 }, { " -3 ", true, -3.0 }, { "+.5", true, 0.5 }, { "7.", true, 7.0 },
        { "", false, 0 }, { ".", false, 0 }, { "-", false, 0 }, { "1e3", false, 0 }, { "1 2", false, 0 },
        { "1.2.3", false, 0 }, { "2-", false, 0 }, { "inf", false, 0 }, { "nan", false, 0 }, { "12abc", false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto [valid, value] = parseSignedDecimalText (c.text);
        EXPECT_EQ (valid, c.valid) << c.text;
        // The value is checked only for accepted text.
        if (c.valid)
            EXPECT_DOUBLE_EQ (value, c.value) << c.text;
    }

    EXPECT_DOUBLE_EQ (parseValueText ("50 %", 0.0), 50.0);
    EXPECT_DOUBLE_EQ (parseValueText ("-6 dB", 0.0), -6.0);
    EXPECT_DOUBLE_EQ (parseValueText ("12 MS", 0.0), 12.0);
    // Text with no number returns the fallback, here 7.
    EXPECT_DOUBLE_EQ (parseValueText ("letters", 7.0), 7.0);
    // 12.34 / 100 = 0.1234 is expected as 0.123, so the result is rounded to three places; 250 /
    // 100 = 2.5 is clamped to the maximum 2.
    EXPECT_DOUBLE_EQ (parseScaledValue ("12.34", 100.0, 0.0, 1.0), 0.123);
    EXPECT_DOUBLE_EQ (parseScaledValue ("250", 100.0, 0.0, 2.0), 2.0);
    EXPECT_TRUE (std::isnan (parseScaledValue ("abc", 100.0, 0.0, 1.0)));
}

TEST (ValueTexts, RatesInHertzAndTempoDivisions)
{
    // These pin the curve at 0, 0.5 and 1; the loop checks the inverse round trip within a
    // relative tolerance.
    EXPECT_NEAR (rateNormalisedToHz (0.0), 0.01, 1e-12);
    EXPECT_NEAR (rateNormalisedToHz (0.5), 0.3, 1e-12);
    EXPECT_NEAR (rateNormalisedToHz (1.0), 50.0, 1e-9);
    for (double hz : { 0.01, 0.1, 0.3, 2.0, 17.0, 50.0 })
        EXPECT_NEAR (rateNormalisedToHz (rateHzToNormalised (hz)), hz, hz * 1e-9);

    EXPECT_EQ (rateTextFromValue (0.5, false), "0.30 Hz");
    EXPECT_EQ (rateTextFromValue (-1.0, false), "0.01 Hz");
    EXPECT_NEAR (rateValueFromText ("2hz", false), rateHzToNormalised (2.0), 1e-12);
    EXPECT_TRUE (std::isnan (rateValueFromText ("word", false))); // does not parse: the knob stays

    // Typed division names, in any letter case, land on the knob position that shows them.
    for (auto text : { "2 bar", "2 BARS", "1/8t", "1/4" })
    {
        const auto value = rateValueFromText (text, true);
        // "2 bar" becomes "2 BAR", then "2 Bars"; "2 BARS" becomes "2 Bars"; the comparison
        // ignores case, so "1/8t" matches "1/8T".
        auto expected = juce::String (text).toUpperCase().replace ("BARS", "Bars").replace ("BAR", "Bars");
        EXPECT_TRUE (rateTextFromValue (value, true).equalsIgnoreCase (expected)) << text << " -> " << rateTextFromValue (value, true);
    }
    // A bare number in tempo mode lands on position 0.5, written as 9/18.
    EXPECT_NEAR (rateValueFromText ("0.5", true), 9.0 / 18.0, 1e-12);
    EXPECT_TRUE (std::isnan (rateValueFromText ("nonsense", true)));
}
