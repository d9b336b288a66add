/*
 * Converts between knob values and the text the editor shows or accepts when typed, and binds each
 * knob to its formatter and parser. Parsers accept plain decimals with an optional trailing unit
 * and return notAValue on failure, so the slider keeps its value. A rate knob runs in one of two
 * modes. In free mode it follows a two-segment logarithmic curve from 0.01 to 50 Hz. In tempo mode
 * it snaps to 19 positions ordered by divisionDisplayOrder. When the time toggle changes which
 * rate parameter is live, bindRateSlider swaps the knob's attachment and its texts.
 */
#include "editor/ValueTexts.h"

#include "core/Parameters.h"
#include "core/SafeText.h"
#include "editor/PluginEditor.h"
#include "toolkit/BpmAttachment.h"

#include <cmath>
#include <cstring>

namespace valuetext
{
namespace
{
// std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway (double x) { return std::round (x); }

const juce::StringArray& divisionNames()
{
    static const juce::StringArray names = dravmok::getTempoDivisionNames();
    return names;
}

// Inverts divisionDisplayOrder: it finds the display position p holding storedIndex and returns
// p/18. An index missing from the order falls back to position 12.
double knobValueForStoredIndex (int storedIndex)
{
    for (int p = 0; p < dravmok::numTempoDivisions; ++p)
        if (divisionDisplayOrder[(size_t) p] == storedIndex)
            return p / 18.0;
    return 12.0 / 18.0;
}
} // namespace

juce::String formatNumber (double x, int decimals)
{
    const int m = juce::jmax (decimals, 0);
    // A value that would print as zero becomes exactly zero first: with m = 1 the threshold is
    // 0.05, so -0.04 prints "0.0".
    if (std::abs (x) < 0.5 * std::pow (10.0, -m))
        x = 0.0;

    auto text = juce::String (x, m, false);
    // With no decimals the text is rebuilt from the rounded integer, so 2.5 shows "3".
    if (m == 0)
        text = juce::String ((juce::int64) roundHalfAway (x));

    // Drops a minus sign left on a text that is only zeros and points.
    if (text.startsWithChar ('-') && text.substring (1).removeCharacters ("0.").isEmpty())
        text = text.substring (1);
    return text;
}

juce::String formatPercent (double x, double scale)
{
    // Rounds x * scale to one decimal: 0.4567 with scale 100 gives 45.67, then 456.7 tenths,
    // rounds to 457, and shows "45.7%".
    return formatNumber (roundHalfAway (x * scale / 0.1) * 0.1, 1) + "%";
}

std::pair<bool, double> parseSignedDecimalText (const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty())
        return { false, 0.0 };

    // Accepts only digits, a sign in the first place, and one point: "1e3", "1.2.3" and "+-1"
    // fail, and so do "+" or "." on their own.
    int digits = 0, points = 0;
    for (int i = 0; i < s.length(); ++i)
    {
        const auto ch = s[i];
        if (ch >= '0' && ch <= '9')
            ++digits;
        else if ((ch == '+' || ch == '-') && i == 0)
            continue;
        else if (ch == '.' && points == 0)
            ++points;
        else
            return { false, 0.0 };
    }

    if (digits == 0)
        return { false, 0.0 };

    double value = 0.0;
    if (! dravmok::readLocaleFreeDecimal (s.toStdString(), value))
        return { false, 0.0 };
    return { true, value };
}

double parseValueText (const juce::String& text, double fallback)
{
    // One unit, after the number and at the end of the text ("-6 dB", "5ms", "50 %"): "1dB2"
    // or "3%0" are not numbers with a unit in them.
    auto s = text.trim();
    for (auto unit : { "dB", "ms", "Hz", "%" })
    {
        if (s.endsWithIgnoreCase (unit))
        {
            // Removes the unit, then any space before it, so "5 ms" becomes "5". Only the first
            // matching unit is removed.
            s = s.dropLastCharacters ((int) std::strlen (unit)).trimEnd();
            break;
        }
    }

    const auto [valid, value] = parseSignedDecimalText (s);
    return valid ? value : fallback;
}

double parseScaledValue (const juce::String& text, double scale, double lo, double hi)
{
    const auto value = parseValueText (text, notAValue);
    if (! std::isfinite (value))
        return notAValue;
    // The value is scaled and snapped to 0.001, then clamped: "33.33" with scale 100 gives 0.3333,
    // then 0.333.
    return juce::jlimit (lo, hi, roundHalfAway (value / scale / 0.001) * 0.001);
}

double rateNormalisedToHz (double x)
{
    x = juce::jlimit (0.0, 1.0, x);
    // The two segments meet at x = 0.5, 0.3 Hz. The lower one rises 30-fold from 0.01 Hz (x = 0.25
    // gives 0.01 * sqrt 30, about 0.055 Hz). The upper one runs exponentially from 0.3 Hz to 50
    // Hz.
    if (x <= 0.5)
        return 0.01 * std::pow (30.0, 2.0 * x);
    return std::exp (std::log (0.3) + (std::log (50.0) - std::log (0.3)) * 2.0 * (x - 0.5));
}

double rateHzToNormalised (double hz)
{
    hz = juce::jlimit (0.01, 50.0, hz);
    // Inverts each segment separately. The clamps hold each result inside its half, so 0.3 Hz
    // gives exactly 0.5.
    if (hz <= 0.3)
        return juce::jlimit (0.0, 0.5, 0.5 * std::log (hz / 0.01) / std::log (30.0));
    return juce::jlimit (0.5, 1.0, 0.5 + 0.5 * (std::log (hz) - std::log (0.3)) / (std::log (50.0) - std::log (0.3)));
}

juce::String rateTextFromValue (double x, bool tempo)
{
    if (tempo)
    {
        // Snaps to the nearest of 19 positions: x = 0.5 gives p = 9, and the name shown is that of
        // divisionDisplayOrder[9].
        const int p = juce::jlimit (0, 18, (int) roundHalfAway (juce::jlimit (0.0, 1.0, x) * 18.0));
        return divisionNames()[divisionDisplayOrder[(size_t) p]];
    }
    return formatNumber (rateNormalisedToHz (juce::jmin (x, 1.0)), 2) + " Hz";
}

double rateValueFromText (const juce::String& text, bool tempo)
{
    auto s = text.trim();
    // "2 Bar" is taken as the division name "2 Bars".
    if (s.equalsIgnoreCase ("2 Bar"))
        s = "2 Bars";

    if (tempo)
    {
        // A name match converts the stored index k to its knob position. Otherwise a number is
        // read as a knob position from 0 to 1 and snapped to 1/18 steps, so "0.5" gives 9/18.
        for (int k = 0; k < divisionNames().size(); ++k)
            if (divisionNames()[k].equalsIgnoreCase (s))
                return knobValueForStoredIndex (k);

        const auto [valid, number] = parseSignedDecimalText (s);
        if (! valid)
            return notAValue;
        return juce::jlimit (0.0, 18.0, roundHalfAway (juce::jlimit (0.0, 1.0, number) * 18.0)) / 18.0;
    }

    // An optional "Hz" is removed. The frequency is then clamped to 0.01..50 Hz by
    // rateHzToNormalised, so "100" gives 1.0.
    if (s.endsWithIgnoreCase ("Hz"))
        s = s.dropLastCharacters (2).trim();
    const auto [valid, hz] = parseSignedDecimalText (s);
    return valid ? rateHzToNormalised (hz) : notAValue;
}
} // namespace valuetext

//==============================================================================
void DravMOKAudioProcessorEditor::installValueTexts()
{
    using namespace valuetext;
    auto& c = *controls;

    auto install = [] (InteractiveSlider& s, std::function<juce::String (double)> text, std::function<double (const juce::String&)> parse) {
        s.setTextFromValueFunction (std::move (text));
        s.setValueFromTextFunction (std::move (parse));
    };
    // Text that does not parse gives notAValue, and the control keeps its value.
    auto percentParse = [] (double lo, double hi) {
        return [lo, hi] (const juce::String& t) { return parseScaledValue (t, 100.0, lo, hi); };
    };
    auto plainParse = [] (const juce::String& t) { return parseValueText (t, notAValue); };
    auto percentText = [] (double x) { return formatPercent (x, 100.0); };

    // Percent knobs show x * 100 and divide typed text by 100. Their clamps differ: pan allows
    // -100% to 100%, and width allows up to 200%.
    for (auto* s : { &c.depthOne, &c.detuneOne, &c.reactOne, &c.swirlOne, &c.depthTwo, &c.detuneTwo, &c.reactTwo, &c.swirlTwo })
        install (*s, percentText, percentParse (0.0, 1.0));
    for (auto* s : { &c.panOne, &c.panTwo })
        install (*s, percentText, percentParse (-1.0, 1.0));
    // These knobs show the raw value and parse it without scaling or clamping here.
    for (auto* s : { &c.spaceOne, &c.spaceTwo })
        install (*s, [] (double x) { return formatNumber (x, 1) + " ms"; }, plainParse);
    for (auto* s : { &c.sat, &c.mix })
        install (*s, percentText, percentParse (0.0, 1.0));
    install (c.width, percentText, percentParse (0.0, 2.0));
    for (auto* s : { &c.depth, &c.tilt })
        install (*s, [] (double x) { return formatNumber (x, 1); }, plainParse);
    for (auto* s : { &c.level, &c.levelOne, &c.levelTwo })
        install (*s, [] (double x) { return formatNumber (x, 2); }, plainParse);

    for (int engine = 0; engine < 2; ++engine)
    {
        // The rate texts follow the parameter id already bound; bindRateSlider installs them again
        // whenever that id changes.
        const bool tempo = boundRateIds[(size_t) engine].startsWith ("rateBpm");
        install (engine == 0 ? c.rateOne : c.rateTwo,
                 [tempo] (double x) { return rateTextFromValue (x, tempo); },
                 [tempo] (const juce::String& t) { return rateValueFromText (t, tempo); });
    }
}

juce::String DravMOKAudioProcessorEditor::getRateParameterId (int engine) const
{
    const bool one = engine == 0;
    // A time value above 0.5 means tempo mode, which uses the rateBpm parameter.
    if (rawValue (one ? "timeOne" : "timeTwo") > 0.5f)
        return one ? "rateBpmOne" : "rateBpmTwo";
    return one ? "rateOne" : "rateTwo";
}

void DravMOKAudioProcessorEditor::bindRateSlider (int engine)
{
    const auto e = (size_t) juce::jlimit (0, 1, engine);
    auto& knob = e == 0 ? controls->rateOne : controls->rateTwo;
    auto& state = processor.getParameterState();
    const auto id = getRateParameterId ((int) e);

    // Nothing happens when an attachment already exists for the same id, so repeated calls never
    // reset the knob. If the parameter was not found, no attachment exists, and the next call
    // tries again.
    if ((rateAttachments[e] != nullptr || rateBpmAttachments[e] != nullptr) && boundRateIds[e] == id)
        return;

    knob.dismissInlineEditors();
    rateAttachments[e].reset();
    rateBpmAttachments[e].reset();
    boundRateIds[e] = id;

    const bool tempo = id.startsWith ("rateBpm");
    if (auto* p = state.getParameter (id))
    {
        // A free rate attaches through the state's undo manager; a tempo rate uses
        // DravBpmAttachment, which is given none.
        if (! tempo)
            rateAttachments[e] = std::make_unique<juce::SliderParameterAttachment> (*p, knob, state.undoManager);
        else
            rateBpmAttachments[e] = std::make_unique<DravBpmAttachment> (*p, knob);
    }

    qorAaxAutomation::tagComponentWithParameter (knob, state, id);

    knob.setTextFromValueFunction ([tempo] (double x) { return valuetext::rateTextFromValue (x, tempo); });
    knob.setValueFromTextFunction ([tempo] (const juce::String& t) { return valuetext::rateValueFromText (t, tempo); });

    // Rewrites a visible label that is not being edited, so it shows the new mode's text at once.
    if (! knob.isEditing() && knob.getValueAlpha() > 0.0f)
        if (auto* label = knob.getValueLabel())
            label->setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
    knob.repaint();
}

void DravMOKAudioProcessorEditor::onTimeModeToggled (const juce::String& timeParameterId, bool engineOne)
{
    if (isClosing || parameter (timeParameterId) == nullptr)
        return;

    auto& button = engineOne ? controls->timeOne : controls->timeTwo;
    button.setButtonText (rawValue (timeParameterId) > 0.5f ? "BPM" : "Hz");
    bindRateSlider (engineOne ? 0 : 1);
}
