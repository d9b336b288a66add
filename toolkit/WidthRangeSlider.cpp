/*
 * Maps 10 Hz to 20 kHz onto a two-piece logarithmic axis and keeps cached low and high edges that
 * refresh pulls from the parameters and clamps. A press chooses a drag mode, drags turn pixels
 * into axis positions and writeEdge stores each new edge and refreshes again; parameter listeners
 * only flag the poller, whose callback refreshes and repaints.
 */
#include "toolkit/WidthRangeSlider.h"

#include <cmath>

namespace
{
constexpr double minHz = 10.0;
constexpr double maxHz = 20000.0;
constexpr double midHz = 2000.0;
constexpr int trackInset = 24;
constexpr int thumbReach = 18;
constexpr float thumbDiameter = 48.0f;
} // namespace

// Each half is linear in log frequency: 200 Hz gives 0.5 * log(20) / log(200) ≈ 0.283;
// out-of-range input clamps to the ends.
double DravMOKWidthRangeSlider::positionOf (double hz) noexcept
{
    const auto f = juce::jlimit (minHz, maxHz, hz);
    if (f <= midHz)
        return 0.5 * std::log (f / minHz) / std::log (midHz / minHz);
    return 0.5 + 0.5 * std::log (f / midHz) / std::log (maxHz / midHz);
}

// Inverse of positionOf: 0.25 gives 10 * 200^0.5 ≈ 141 Hz.
double DravMOKWidthRangeSlider::frequencyAt (double position) noexcept
{
    const auto p = juce::jlimit (0.0, 1.0, position);
    if (p <= 0.5)
        return minHz * std::pow (midHz / minHz, 2.0 * p);
    return midHz * std::pow (maxHz / midHz, 2.0 * (p - 0.5));
}

// Ten percent of the low edge, never under 20 Hz: 100 Hz needs 20 Hz, 1 kHz needs 100 Hz.
double DravMOKWidthRangeSlider::gap (double lowHz) noexcept { return juce::jmax (0.1 * lowHz, 20.0); }

//==============================================================================
DravMOKWidthRangeSlider::DravMOKWidthRangeSlider (juce::AudioProcessorValueTreeState& s, const juce::String& lo, const juce::String& hi)
    : state (&s), lowId (lo), highId (hi)
{
    // Edges are read before listening; a missing raw value keeps the 4500/9500 Hz field defaults.
    refresh();
    state->addParameterListener (lowId, this);
    state->addParameterListener (highId, this);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    poller.start();
}

DravMOKWidthRangeSlider::~DravMOKWidthRangeSlider()
{
    // Stopping the poller first means no flagged change is handled during teardown.
    poller.stopTimer();
    state->removeParameterListener (lowId, this);
    state->removeParameterListener (highId, this);
    cancelPendingUpdate();
    stopTimer();
}

void DravMOKWidthRangeSlider::parameterChanged (const juce::String&, float)
{
    // Any thread, the audio thread included: only the flag.
    poller.request();
}

void DravMOKWidthRangeSlider::handleAsyncUpdate()
{
    refresh();
    repaint();
}

void DravMOKWidthRangeSlider::timerCallback() { stopTimer(); }

//==============================================================================
juce::RangedAudioParameter* DravMOKWidthRangeSlider::parameter (const juce::String& id) const
{
    return state->getParameter (id);
}

void DravMOKWidthRangeSlider::refresh() noexcept
{
    auto read = [this] (const juce::String& id, double fallback)
    {
        if (auto* value = state->getRawParameterValue (id))
            return (double) value->load();
        return fallback;
    };

    // An "off" high-pass (0) sits at 10 Hz, an "off" low-pass (20001) at 20 kHz.
    low = juce::jlimit (minHz, maxHz, read (lowId, low));
    // The high edge is pushed up to the low edge plus its gap and capped at 20 kHz: low 1000 Hz
    // with a stored high of 1050 Hz shows 1100 Hz.
    const auto h = read (highId, high);
    const auto floor = low + gap (low);
    high = h < floor ? floor : juce::jmin (h, maxHz);
}

juce::Rectangle<int> DravMOKWidthRangeSlider::getTrackBounds() const noexcept
{
    const int width = juce::jmax (getWidth() - 2 * trackInset, 1);
    return { trackInset, getHeight() / 2 - 2, width, 4 };
}

int DravMOKWidthRangeSlider::xOf (double hz) const noexcept
{
    const auto track = getTrackBounds();
    // With a 248-pixel component the track is 200 wide, so 2 kHz lands at 24 + 100 = 124.
    return track.getX() + (int) std::round (positionOf (hz) * track.getWidth());
}

double DravMOKWidthRangeSlider::snapped (const juce::String& id, double hz) const
{
    if (auto* p = parameter (id))
        return (double) p->getNormalisableRange().snapToLegalValue ((float) hz);
    return hz;
}

void DravMOKWidthRangeSlider::writeEdge (const juce::String& id, double hz)
{
    if (auto* p = parameter (id))
    {
        const auto& range = p->getNormalisableRange();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) hz)));
    }
    // Reading back afterwards makes the cached edges follow what the parameter holds, gap rule
    // included.
    refresh();
    repaint();
}

void DravMOKWidthRangeSlider::changeGestures (bool begin)
{
    // The low edge moves with the low thumb and the whole range, the high edge likewise.
    const bool lowMoves = dragMode == lowThumb || dragMode == wholeRange;
    const bool highMoves = dragMode == highThumb || dragMode == wholeRange;

    // With dragMode none no gesture call is made, so the mouseUp after an Alt-click closes
    // nothing.
    for (auto* p : { lowMoves ? parameter (lowId) : nullptr, highMoves ? parameter (highId) : nullptr })
        if (p != nullptr)
            begin ? p->beginChangeGesture() : p->endChangeGesture();
}

//==============================================================================
int DravMOKWidthRangeSlider::getParameterIndexAt (juce::Point<int> point)
{
    refresh();
    const auto dLow = std::abs (point.x - xOf (low));
    const auto dHigh = std::abs (point.x - xOf (high));

    if (juce::jmin (dLow, dHigh) > thumbReach)
        return -1;

    // Ties go to the low edge; a missing or non-automatable parameter reports -1.
    auto* p = parameter (dLow <= dHigh ? lowId : highId);
    return p != nullptr && p->isAutomatable() ? p->getParameterIndex() : -1;
}

void DravMOKWidthRangeSlider::mouseDown (const juce::MouseEvent& event)
{
    refresh();

    if (event.mods.isAltDown())
    {
        // Alt-click resets both edges to their defaults; three passes open both gestures before
        // any value changes and close them only after both are set.
        auto* lowParameter = parameter (lowId);
        auto* highParameter = parameter (highId);
        for (auto* p : { lowParameter, highParameter })
            if (p != nullptr)
                p->beginChangeGesture();
        for (auto* p : { lowParameter, highParameter })
            if (p != nullptr)
                p->setValueNotifyingHost (p->getDefaultValue());
        for (auto* p : { lowParameter, highParameter })
            if (p != nullptr)
                p->endChangeGesture();

        refresh();
        repaint();
        mouseIsDown = false;
        return;
    }

    mouseIsDown = true;
    const int x = event.getPosition().x;
    const int lowX = xOf (low);
    const int highX = xOf (high);
    const auto dLow = std::abs (x - lowX);
    const auto dHigh = std::abs (x - highX);

    // Near a thumb picks the nearer one (ties to low); between the thumbs moves both; outside them
    // picks the nearer one with ties to high. Thumbs at x 100 and 200: a press at 150 moves the
    // range, at 90 the low thumb.
    if (juce::jmin (dLow, dHigh) <= thumbReach)
        dragMode = dHigh >= dLow ? lowThumb : highThumb;
    else if (lowX < x && x < highX)
        dragMode = wholeRange;
    else
        dragMode = dHigh > dLow ? lowThumb : highThumb;

    // Drags are measured from these press values, so rounding in each write does not accumulate.
    dragStartLow = low;
    dragStartHigh = high;
    dragStartX = x;
    changeGestures (true);
}

void DravMOKWidthRangeSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (dragMode == none)
        return;

    // With a 200-pixel track, dragging 100 pixels shifts the axis position by 100 / 400 = 0.25.
    refresh();
    // A drag across the whole track moves half the axis.
    const auto shift = (event.getPosition().x - dragStartX) / (2.0 * juce::jmax (getTrackBounds().getWidth(), 1));

    if (dragMode == lowThumb)
    {
        const auto f = frequencyAt (positionOf (dragStartLow) + shift);
        // The highest low edge that still keeps the gap below the high edge, in whole hertz
        // (the low edge stops there instead of turning back when dragged further).
        const auto ceiling = std::floor (high <= 220.0 ? high - 20.0 : high / 1.1);
        // High 200 Hz gives a ceiling of 180 Hz, whose 20 Hz gap reaches exactly 200; the jmax
        // holds 10 Hz if the ceiling falls lower.
        writeEdge (lowId, f < minHz ? minHz : juce::jmax (minHz, juce::jmin (f, ceiling)));
    }
    else if (dragMode == highThumb)
    {
        const auto f = frequencyAt (positionOf (dragStartHigh) + shift);
        // Low 1000 Hz keeps the high edge at 1100 Hz or more.
        writeEdge (highId, juce::jmin (juce::jmax (f, std::ceil (low + gap (low))), maxHz));
    }
    else
    {
        auto pl = positionOf (dragStartLow) + shift;
        auto ph = positionOf (dragStartHigh) + shift;
        // At either end the range stops and keeps its width on the axis.
        if (pl < 0.0)
        {
            // Example: pl = -0.1 and ph = 0.6 become 0 and 0.7.
            ph -= pl;
            pl = 0.0;
        }
        if (ph > 1.0)
        {
            pl -= ph - 1.0;
            ph = 1.0;
        }

        const auto l = snapped (lowId, frequencyAt (pl));
        const auto h = snapped (highId, frequencyAt (ph));
        // If snapping leaves the edges closer than the gap, the whole move is dropped and both
        // edges stay.
        if (h >= l + gap (l))
        {
            writeEdge (lowId, l);
            writeEdge (highId, h);
        }
    }
}

void DravMOKWidthRangeSlider::mouseUp (const juce::MouseEvent&)
{
    changeGestures (false);
    dragMode = none;
    mouseIsDown = false;
}

void DravMOKWidthRangeSlider::paint (juce::Graphics& g)
{
    refresh();
    const auto centreY = (float) (getTrackBounds().getY() + 2);
    const auto radius = thumbDiameter / 2.0f;
    g.setColour (juce::Colour (0xffffffff));

    // Each thumb shows only its outer half: the low one left of its edge, the high one right.
    const int lowX = xOf (low);
    const int highX = xOf (high);
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The clip is one radius wide left of lowX, so only the left half of the 48-pixel disc
        // shows; the high thumb clips from highX rightward.
        g.reduceClipRegion (lowX - (int) radius, (int) (centreY - radius), (int) radius, (int) thumbDiameter);
        g.fillEllipse ((float) lowX - radius, centreY - radius, thumbDiameter, thumbDiameter);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (highX, (int) (centreY - radius), (int) radius, (int) thumbDiameter);
        g.fillEllipse ((float) highX - radius, centreY - radius, thumbDiameter, thumbDiameter);
    }
}
