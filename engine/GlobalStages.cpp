#include "engine/SignalPath.h"

#include "core/Parameters.h"

using namespace dravmok;

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr float shelfQ = 0.7071f;

// A shelf or peak designed at or above Nyquist has poles outside the unit circle, and the host
// may pick any rate; the fixed design frequencies stay below it (unchanged at 44.1 kHz and up).
float belowNyquist (float hz, float fs) noexcept
{
    return juce::jmin (hz, 0.45f * fs);
}

float wowDelay (float ms, float fs, int maxWow) noexcept
{
    return juce::jlimit (1.0f, (float) juce::jmax (1, maxWow - 1), fs * ms / 1000.0f);
}
} // namespace

float DravMOKSignalPath::clampFilterCutoff (float hz) const noexcept
{
    // The state-variable filters go unstable at and above Nyquist; below ~42 kHz the 20 kHz top of
    // the control range would be past it, so the cutoff stays under 0.48 of the rate.
    const float limit = juce::jmin (20000.0f, 0.48f * sampleRate);
    return juce::jmin (juce::jmax (10.0f, hz), limit);
}

void DravMOKSignalPath::prepareGlobalStages (double rate)
{
    const float fs = sampleRate;

    // Each filter gets its own coefficient object here, so the audio thread only ever assigns
    // values into existing objects.
    for (int ch = 0; ch < 2; ++ch)
    {
        depthShelf[ch].coefficients = Coefficients::makeLowShelf (rate, belowNyquist (95.0f, fs), shelfQ, 1.0f);
        tiltLowShelf[ch].coefficients = Coefficients::makeLowShelf (rate, belowNyquist (800.0f, fs), shelfQ, 1.0f);
        tiltHighShelf[ch].coefficients = Coefficients::makeHighShelf (rate, belowNyquist (800.0f, fs), shelfQ, 1.0f);
        vintageLowShelf[ch].coefficients = Coefficients::makeLowShelf (rate, belowNyquist (90.0f, fs), shelfQ, 1.0f);
        vintageHighShelf[ch].coefficients = Coefficients::makeHighShelf (rate, belowNyquist (5000.0f, fs), shelfQ, 1.0f);
        saturationPeak[ch].coefficients = Coefficients::makePeakFilter (rate, belowNyquist (1500.0f, fs), shelfQ, 1.0f);
        for (auto* f : { &depthShelf[ch], &tiltLowShelf[ch], &tiltHighShelf[ch], &vintageLowShelf[ch],
                         &vintageHighShelf[ch], &saturationPeak[ch] })
            f->reset();
    }
    depthShelfIdentity = tiltShelvesIdentity = true;

    const juce::dsp::ProcessSpec monoSpec { rate, 1, 1 };
    for (int ch = 0; ch < 2; ++ch)
    {
        highPassSvf[ch].prepare (monoSpec);
        highPassSvf[ch].setType (juce::dsp::StateVariableTPTFilterType::highpass);
        highPassSvf[ch].setResonance (0.707f);
        lowPassSvf[ch].prepare (monoSpec);
        lowPassSvf[ch].setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        lowPassSvf[ch].setResonance (0.707f);
    }

    lastDepthDb = 999.0f;
    lastVintageLowGain = -1.0f;
    lastVintageHighGain = -1.0f;
    lastSatPeakDb = 999.0f;
    lastTiltDb = 999.0f;
    lastTiltSampleRate = 0.0f;

    setRamp (vintageLowGain, fs, 0.023);
    setRamp (vintageHighGain, fs, 0.023);
    setRamp (width, fs, 0.02);
    setRamp (mix, fs, 0.02);
    setRamp (tilt, fs, 0.02);
    setRamp (depthDb, fs, 0.1);
    setRamp (saturation, fs, 0.02);
    setRamp (hpfHz, fs, 0.02);
    setRamp (lpfHz, fs, 0.02);
    setRamp (hpfOn, fs, 0.04);
    setRamp (lpfOn, fs, 0.04);
    setRamp (vintage, fs, 0.023);
    setRamp (enhanceSign, fs, 0.006);

    setSmoother (vintageLowGain, 1.0f);
    setSmoother (vintageHighGain, 1.0f);
    setSmoother (width, readParam (widthParam, 1.0f));
    setSmoother (mix, readParam (mixParam, 1.0f));
    setSmoother (tilt, readParam (tiltParam, 0.0f));
    setSmoother (depthDb, readParam (depthParam, 0.0f));
    setSmoother (saturation, clamp01 (readParam (satParam, 0.0f)));
    setSmoother (enhanceSign, 1.0f);
    enhanceEnvelope = enhanceState = 0.0f;
    setSmoother (vintage, readParam (vintageParam, 0.0f) > 0.5f ? 1.0f : 0.0f);

    const float h = snapHpfFrequency (readParam (hpfParam, 0.0f));
    const float l = snapLpfFrequency (readParam (lpfParam, 20001.0f));
    setSmoother (hpfHz, h > 0.0f ? h : 10.0f);
    setSmoother (lpfHz, l < 20001.0f ? l : 20000.0f);
    setSmoother (hpfOn, h > 0.0f ? 1.0f : 0.0f);
    setSmoother (lpfOn, l < 20001.0f ? 1.0f : 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        highPassSvf[ch].setCutoffFrequency (clampFilterCutoff (hpfHz.getCurrentValue()));
        lowPassSvf[ch].setCutoffFrequency (clampFilterCutoff (lpfHz.getCurrentValue()));
        highPassSvf[ch].reset();
        lowPassSvf[ch].reset();
    }
}

void DravMOKSignalPath::resetGlobalStages()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (auto* f : { &depthShelf[ch], &tiltLowShelf[ch], &tiltHighShelf[ch], &vintageLowShelf[ch],
                         &vintageHighShelf[ch], &saturationPeak[ch] })
            f->reset();
        highPassSvf[ch].reset();
        lowPassSvf[ch].reset();
    }
    depthShelfIdentity = tiltShelvesIdentity = true;
}

void DravMOKSignalPath::updateGlobalTargets() noexcept
{
    aimSmoother (width, monoLayout ? 0.0f : readParam (widthParam, 1.0f));
    aimSmoother (mix, readParam (mixParam, 1.0f));
    aimSmoother (tilt, readParam (tiltParam, 0.0f));
    aimSmoother (depthDb, readParam (depthParam, 0.0f));
    aimSmoother (saturation, clamp01 (readParam (satParam, 0.0f)));

    const float h = snapHpfFrequency (readParam (hpfParam, 0.0f));
    const float l = snapLpfFrequency (readParam (lpfParam, 20001.0f));
    if (h > 0.0f)
        aimSmoother (hpfHz, h); // when off, the filter fades out at its last frequency
    if (l < 20001.0f)
        aimSmoother (lpfHz, l);
    aimSmoother (hpfOn, h > 0.0f ? 1.0f : 0.0f);
    aimSmoother (lpfOn, l < 20001.0f ? 1.0f : 0.0f);
}

void DravMOKSignalPath::processGlobalStages (int used, int n) noexcept
{
    const float fs = sampleRate;
    float* ch[2] = { engineSumBuffer.getWritePointer (0), used > 1 ? engineSumBuffer.getWritePointer (1) : nullptr };

    // Depth low shelf.
    for (int i = 0; i < n; ++i)
    {
        const float dB = juce::jlimit (-12.0f, 12.0f, depthDb.getNextValue());
        if (--depthCountdown < 1)
        {
            depthCountdown = 16;
            if (std::abs (dB - lastDepthDb) > 0.05f)
            {
                const auto c = ArrayCoefficients::makeLowShelf (fs, belowNyquist (95.0f, fs), shelfQ, std::pow (10.0f, dB / 20.0f));
                *depthShelf[0].coefficients = c;
                *depthShelf[1].coefficients = c;
                lastDepthDb = dB;
                depthShelfIdentity = depthShelfIdentity && dB == 0.0f;
            }
        }
        if (! depthShelfIdentity)
            for (int c = 0; c < used; ++c)
                ch[c][i] = depthShelf[c].processSample (ch[c][i]);
    }

    // Tilt.
    for (int i = 0; i < n; ++i)
    {
        const float t = juce::jlimit (-12.0f, 12.0f, tilt.getNextValue());
        const bool rateMoved = std::abs (fs - lastTiltSampleRate) > 0.5f;
        if (--tiltCountdown < 1 || rateMoved)
        {
            tiltCountdown = 8;
            if (std::abs (t - lastTiltDb) > 0.01f || rateMoved)
            {
                const auto lo = ArrayCoefficients::makeLowShelf (fs, belowNyquist (800.0f, fs), shelfQ, std::pow (10.0f, -t / 20.0f));
                const auto hi = ArrayCoefficients::makeHighShelf (fs, belowNyquist (800.0f, fs), shelfQ, std::pow (10.0f, t / 20.0f));
                *tiltLowShelf[0].coefficients = lo;
                *tiltLowShelf[1].coefficients = lo;
                *tiltHighShelf[0].coefficients = hi;
                *tiltHighShelf[1].coefficients = hi;
                lastTiltDb = t;
                lastTiltSampleRate = fs;
                tiltShelvesIdentity = tiltShelvesIdentity && t == 0.0f;
            }
        }
        if (! tiltShelvesIdentity)
            for (int c = 0; c < used; ++c)
                ch[c][i] = tiltHighShelf[c].processSample (tiltLowShelf[c].processSample (ch[c][i]));
    }

    // Stereo enhancer and width.
    if (used > 1)
    {
        const float drive = 0.012f + 0.018f * chunkWidthAmount;
        for (int i = 0; i < n; ++i)
        {
            float L = ch[0][i], R = ch[1][i];
            const float mid = (L + R) * 0.5f, side = (L - R) * 0.5f;
            if (std::abs (side) > 0.0000001f)
                aimSmoother (enhanceSign, side >= 0.0f ? 1.0f : -1.0f);
            const float T = juce::jmax (std::abs (mid) * drive - std::abs (side), 0.0f);
            const float k = enhanceEnvelope < T ? enhanceAttack : enhanceRelease;
            enhanceEnvelope = (enhanceEnvelope - T) * k + T;
            const float v = enhanceState - 0.5f * mid;
            enhanceState = 0.5f * v + mid;
            const float side2 = std::tanh (2.0f * v) * enhanceSign.getNextValue() * enhanceEnvelope + side;
            L = mid + side2;
            R = mid - side2;

            const float w = width.getNextValue();
            const float m = (L + R) * 0.5f, s = (L - R) * 0.5f * w;
            ch[0][i] = m + s;
            ch[1][i] = m - s;
        }
    }
    else
    {
        width.skip (n);
    }

    // Vintage colour.
    {
        const bool on = readParam (vintageParam, 0.0f) > 0.5f;
        aimSmoother (vintage, on ? 1.0f : 0.0f);
        aimSmoother (vintageLowGain, on ? std::pow (10.0f, 0.075f) : 1.0f);
        aimSmoother (vintageHighGain, on ? std::pow (10.0f, -0.075f) : 1.0f);

        const float avgDepth = (engines[0].depth.getCurrentValue() + engines[1].depth.getCurrentValue()) * 0.5f;
        const float maxQuad = juce::jmax (0.0f, engines[0].quad.getCurrentValue(), engines[1].quad.getCurrentValue());
        const float vy = (avgDepth - 0.4f) / 0.49999997f;
        const float vz = 0.25f * maxQuad + 0.45f * avgDepth;
        const float wowBlend = smoothstep (clamp01 (vy));
        const bool rampAtStart = vintage.isSmoothing();
        const float blockGain = std::pow (10.0f, -2.0f * vintage.getCurrentValue() / 20.0f);
        const int maxWow = maxWowSamples;
        const float tapL1 = wowDelay (3.7f, fs, maxWow), tapL2 = wowDelay (7.9f, fs, maxWow);
        const float tapR1 = wowDelay (4.4f, fs, maxWow), tapR2 = wowDelay (8.6f, fs, maxWow);

        // Fully off, the colour path is multiplied by zero: skip its shaper and shelves, and start
        // them from rest when it fades in again.
        const bool colourIdle = ! rampAtStart && vintage.getCurrentValue() == 0.0f;
        if (! colourIdle && vintageShelvesIdle)
        {
            for (auto* f : { &vintageLowShelf[0], &vintageLowShelf[1], &vintageHighShelf[0], &vintageHighShelf[1] })
                f->reset();
        }
        vintageShelvesIdle = colourIdle;

        for (int i = 0; i < n; ++i)
        {
            const float lg = vintageLowGain.getNextValue();
            const float hg = vintageHighGain.getNextValue();
            if (--vintageCountdown < 1)
            {
                vintageCountdown = 16;
                if (std::abs (lg - lastVintageLowGain) > 0.0005f)
                {
                    const auto c = ArrayCoefficients::makeLowShelf (fs, belowNyquist (90.0f, fs), shelfQ, lg);
                    *vintageLowShelf[0].coefficients = c;
                    *vintageLowShelf[1].coefficients = c;
                    lastVintageLowGain = lg;
                }
                if (std::abs (hg - lastVintageHighGain) > 0.0005f)
                {
                    const auto c = ArrayCoefficients::makeHighShelf (fs, belowNyquist (5000.0f, fs), shelfQ, hg);
                    *vintageHighShelf[0].coefficients = c;
                    *vintageHighShelf[1].coefficients = c;
                    lastVintageHighGain = hg;
                }
            }

            const float u = vintage.getNextValue();
            const float amt = clamp01 (0.2f * u + vz + 0.1f * clamp01 (width.getCurrentValue()));
            wowPhase = advancePhase (wowPhase, 0.11f / fs);
            const float s = sin2Pi (wowPhase);
            const float mixAmt = juce::jlimit (0.0f, 0.75f, 0.3f + 0.45f * amt);
            const float f = 1.0f - 0.25f * amt;
            const float blend = wowBlend * (0.035f + 0.045f * amt);
            const float gain = rampAtStart ? std::pow (10.0f, -2.0f * u / 20.0f) : blockGain;

            auto colour = [&] (int c, dravmok::LinearDelay& line, float t1, float t2, float movingMs) {
                const float x = ch[c][i];
                const float r1 = line.read (t1, false);
                const float r2 = line.read (t2, false);
                const float r3 = line.read (wowDelay (movingMs, fs, maxWow), true);
                line.write (x);
                float y = x + u * mixAmt * (0.1f * f * r1 + 0.06f * f * r2);
                y = y + (r3 - y) * blend;
                if (colourIdle)
                {
                    ch[c][i] = y;
                    return;
                }
                const float shaped = vintageHighShelf[c].processSample (vintageLowShelf[c].processSample (std::tanh (1.5f * y)));
                ch[c][i] = (shaped * gain - y) * u + y;
            };
            colour (0, wowLineL, tapL1, tapL2, 1.25f + 0.35f * s);
            if (used > 1)
                colour (1, wowLineR, tapR1, tapR2, 1.35f - 0.35f * s);
        }
    }

    // Saturation.
    {
        const float t0 = clamp01 (saturation.getCurrentValue());
        const bool rampAtStart = saturation.isSmoothing();
        const float m0 = std::pow (10.0f, -11.0f * t0 / 20.0f);
        for (int i = 0; i < n; ++i)
        {
            float t = t0, m = m0;
            if (rampAtStart)
            {
                t = clamp01 (saturation.getNextValue());
                m = std::pow (10.0f, -11.0f * t / 20.0f);
            }
            if (t > 0.0001f)
            {
                if (--satCountdown < 1)
                {
                    satCountdown = 16;
                    if (std::abs (5.0f * t - lastSatPeakDb) > 0.05f)
                    {
                        const auto c = ArrayCoefficients::makePeakFilter (fs, belowNyquist (1500.0f, fs), shelfQ, std::pow (10.0f, 5.0f * t / 20.0f));
                        *saturationPeak[0].coefficients = c;
                        *saturationPeak[1].coefficients = c;
                        lastSatPeakDb = 5.0f * t;
                    }
                }
                for (int c = 0; c < used; ++c)
                {
                    const float x = ch[c][i];
                    ch[c][i] = (std::tanh (saturationPeak[c].processSample (x) * (1.0f + 10.0f * t)) - x) * t + x;
                }
            }
            for (int c = 0; c < used; ++c)
                ch[c][i] *= m;
        }
        if (! rampAtStart)
            saturation.skip (n);
    }

    // High-pass and low-pass.
    {
        const bool hpRamp = hpfHz.isSmoothing();
        const bool lpRamp = lpfHz.isSmoothing();
        if (! hpRamp)
            for (auto& f : highPassSvf)
                f.setCutoffFrequency (clampFilterCutoff (hpfHz.getCurrentValue()));
        if (! lpRamp)
            for (auto& f : lowPassSvf)
                f.setCutoffFrequency (clampFilterCutoff (lpfHz.getCurrentValue()));

        for (int i = 0; i < n; ++i)
        {
            if (hpRamp)
            {
                const float fc = clampFilterCutoff (hpfHz.getNextValue());
                for (auto& f : highPassSvf)
                    f.setCutoffFrequency (fc);
            }
            if (lpRamp)
            {
                const float fc = clampFilterCutoff (lpfHz.getNextValue());
                for (auto& f : lowPassSvf)
                    f.setCutoffFrequency (fc);
            }
            const float on = hpfOn.getNextValue();
            const float lon = lpfOn.getNextValue();
            for (int c = 0; c < used; ++c)
            {
                const float x = ch[c][i];
                const float y = x + (highPassSvf[c].processSample (0, x) - x) * on;
                ch[c][i] = y + (lowPassSvf[c].processSample (0, y) - y) * lon;
            }
        }
        if (! hpRamp)
            hpfHz.skip (n);
        if (! lpRamp)
            lpfHz.skip (n);
    }
}

void DravMOKSignalPath::mixDryWet (float* const* channels, int numChannels, int used, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float wm = clamp01 (mix.getNextValue());
        for (int c = 0; c < numChannels; ++c)
        {
            const float wet = engineSumBuffer.getSample (juce::jmin (c, used - 1), i);
            channels[c][i] = wm * wet + (1.0f - wm) * channels[c][i];
        }
    }
}
