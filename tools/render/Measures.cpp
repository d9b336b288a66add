/*
 * Measures rendered audio for the render tool: gated integrated loudness from K-weighted 100 ms
 * steps, the loudness lost when both channels are summed, channel correlation, energy below a 120
 * Hz low-pass, peak, RMS level, a non-finite check and tail decay time. In the loudness path, each
 * channel passes through the shelf and high-pass biquads, step powers are grouped into overlapping
 * four-step blocks, and then an absolute gate and a relative gate are applied. monoSumLoss reuses
 * that path, and decayTime builds on rmsDb. Each function clamps the end of its sample range to
 * the buffer's length.
 */
#include "RenderTool.h"

#include <cmath>

namespace dravmok::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Second-order filter in transposed direct form II. z1 and z2 carry state from one call to the
// next, so one instance must process one continuous channel in sample order. The default
// coefficients pass the input through unchanged.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (high shelf of about +4 dB, then the RLB high-pass) for any rate.
void makeKWeighting (double fs, Biquad& shelf, Biquad& highPass)
{
    {
        // The shelf constants are used as given. k is tan(pi * fc / fs), the bilinear-transform
        // prewarp, and this is how every coefficient follows the sample rate fs.
        const double gainDb = 3.999843853973347, q = 0.7071752369554196, fc = 1681.974450955533;
        const double k = std::tan (pi * fc / fs);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double q = 0.5003270373238773, fc = 38.13547087602444;
        const double k = std::tan (pi * fc / fs);
        const double a0 = 1.0 + k / q + k * k;
        // The numerator 1, -2, 1 puts a double zero at DC, so this stage blocks any constant
        // offset in the signal.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

// Butterworth low-pass section (bilinear transform).
Biquad makeLowPass (double fc, double q, double fs)
{
    // w is the cutoff in radians per sample, and alpha sets the resonance from q. Each coefficient
    // is divided by a0, so the recursion in process needs no leading coefficient.
    const double w = 2.0 * pi * fc / fs;
    const double alpha = std::sin (w) / (2.0 * q);
    const double cw = std::cos (w);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 - cw) / 2.0 / a0;
    b.b1 = (1.0 - cw) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * cw / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

// Mean square of each K-weighted channel over 100 ms steps; blocks are four steps.
std::vector<double> weightedStepPower (const float* samples, int numSamples, double fs, int step)
{
    // The filters are made once per call and run across all steps. State therefore carries from
    // one step into the next, and only the first step starts from rest. Samples past the last
    // whole step are never read: at step 4800, 10000 samples give 2 steps and the final 400
    // samples go unmeasured.
    Biquad shelf, highPass;
    makeKWeighting (fs, shelf, highPass);
    std::vector<double> steps ((size_t) (numSamples / step), 0.0);
    for (size_t s = 0; s < steps.size(); ++s)
    {
        double sum = 0;
        for (int i = 0; i < step; ++i)
        {
            const double y = highPass.process (shelf.process (samples[(int) s * step + i]));
            sum += y * y;
        }
        steps[s] = sum / step;
    }
    return steps;
}

// Applies the loudness offset to 10 * log10 of the mean square, so a power of 1.0 gives -0.691.
// Zero or negative power, which log10 cannot take, maps to silentLoudness.
double powerToLufs (double power) { return power > 0 ? -0.691 + 10.0 * std::log10 (power) : silentLoudness; }
} // namespace

double integratedLoudness (const float* left, const float* right, int numSamples, double sampleRate)
{
    // A step is 100 ms of samples, so at 48000 Hz the step is 4800 and at least 19200 samples (one
    // 400 ms block) are needed. Shorter input, or a rate low enough to round the step to 0,
    // reports silence.
    const int step = (int) std::lround (0.1 * sampleRate);
    if (step < 1 || numSamples < 4 * step)
        return silentLoudness;

    const auto l = weightedStepPower (left, numSamples, sampleRate, step);
    // A null right channel contributes zero power, so mono input is measured from its left channel
    // alone.
    const auto r = right != nullptr ? weightedStepPower (right, numSamples, sampleRate, step) : std::vector<double> (l.size(), 0.0);

    std::vector<double> blocks;
    // Each block covers four consecutive steps and starts one step after the previous block, so
    // blocks overlap by three quarters; 10 steps give 7 blocks. Dividing the eight-step sum by
    // four adds the left and right mean squares over the 400 ms window.
    for (size_t s = 0; s + 4 <= l.size(); ++s)
        blocks.push_back ((l[s] + l[s + 1] + l[s + 2] + l[s + 3] + r[s] + r[s + 1] + r[s + 2] + r[s + 3]) / 4.0);

    // First pass, the absolute gate: only blocks louder than -70 LUFS count.
    double sum = 0;
    int count = 0;
    for (double b : blocks)
        if (powerToLufs (b) > -70.0)
        {
            sum += b;
            ++count;
        }
    if (count == 0)
        return silentLoudness;

    // The relative gate sits 10 LU below the loudness of the blocks that passed the absolute gate.
    // The second pass keeps blocks above both gates, and their mean power becomes the result.
    const double relativeGate = powerToLufs (sum / count) - 10.0;
    double gatedSum = 0;
    int gatedCount = 0;
    for (double b : blocks)
    {
        const double lufs = powerToLufs (b);
        if (lufs > -70.0 && lufs > relativeGate)
        {
            gatedSum += b;
            ++gatedCount;
        }
    }
    return gatedCount > 0 ? powerToLufs (gatedSum / gatedCount) : silentLoudness;
}

double integratedLoudness (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    return integratedLoudness (buffer.getReadPointer (0), buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr, n,
                               sampleRate);
}

double monoSumLoss (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    if (buffer.getNumChannels() < 2)
        return 0.0;
    // Mid is the average of left and right. Passing it as both channels makes the mono figure
    // comparable with the stereo one, so identical channels give zero loss.
    std::vector<float> mid ((size_t) n);
    const auto* l = buffer.getReadPointer (0);
    const auto* r = buffer.getReadPointer (1);
    for (int i = 0; i < n; ++i)
        mid[(size_t) i] = 0.5f * (l[i] + r[i]);
    const double stereo = integratedLoudness (l, r, n, sampleRate);
    const double mono = integratedLoudness (mid.data(), mid.data(), n, sampleRate);
    // Silent stereo reports no loss. Otherwise the result is stereo minus mono, with mono floored
    // at 100 dB below stereo so that total cancellation reports at most 100. Example: stereo -20
    // and mono -23 give 3.
    if (stereo <= silentLoudness)
        return 0.0;
    return stereo - juce::jmax (mono, stereo - 100.0);
}

double channelCorrelation (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    // Returns 1.0 for a single channel, for fewer than two samples, or when either channel's
    // variance is near zero, so the final division never divides by zero.
    if (buffer.getNumChannels() < 2 || n < 2)
        return 1.0;
    const auto* l = buffer.getReadPointer (0);
    const auto* r = buffer.getReadPointer (1);
    double ml = 0, mr = 0;
    for (int i = 0; i < n; ++i)
    {
        ml += l[i];
        mr += r[i];
    }
    ml /= n;
    mr /= n;
    double lr = 0, ll = 0, rr = 0;
    for (int i = 0; i < n; ++i)
    {
        const double a = l[i] - ml, b = r[i] - mr;
        lr += a * b;
        ll += a * a;
        rr += b * b;
    }
    if (ll <= 1e-20 || rr <= 1e-20)
        return 1.0;
    // Pearson correlation of the mean-removed channels, in -1..1; -1 means the channels cancel
    // when summed.
    return lr / std::sqrt (ll * rr);
}

double lowBandEnergy (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    double energy = 0;
    // Only the first two channels count, and their energies add. The result is a plain sum of
    // squares, so it grows with length and compares only between buffers of equal length.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        // Rebuilt for each channel, so no filter state passes from left into right. The two 120 Hz
        // sections with different q values are cascaded into one steeper low-pass.
        auto first = makeLowPass (120.0, 0.54119610, sampleRate);
        auto second = makeLowPass (120.0, 1.30656296, sampleRate);
        const auto* x = buffer.getReadPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const double y = second.process (first.process (x[i]));
            energy += y * y;
        }
    }
    return energy;
}

double peakAbsolute (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    double peak = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        // Every channel is scanned, not just the first two. start is used as given, and only the
        // end is clamped to the buffer.
        for (int i = start; i < juce::jmin (start + numSamples, buffer.getNumSamples()); ++i)
            peak = juce::jmax (peak, (double) std::abs (x[i]));
    }
    return peak;
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = 0; i < juce::jmin (numSamples, buffer.getNumSamples()); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    double sum = 0;
    int count = 0;
    // Mean square over the first two channels' samples taken together, in dB. An empty range or
    // pure silence gives silentLoudness.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = start; i < juce::jmin (start + numSamples, buffer.getNumSamples()); ++i)
        {
            sum += (double) x[i] * x[i];
            ++count;
        }
    }
    if (count == 0 || sum <= 0)
        return silentLoudness;
    return 10.0 * std::log10 (sum / count);
}

double decayTime (const juce::AudioBuffer<float>& buffer, int inputEnd, int numSamples, double referenceDb,
                  double sampleRate, bool& stillRinging)
{
    // Scans from inputEnd in 50 ms windows (2400 samples at 48 kHz), skipping a partial window at
    // the end. It remembers the last window whose RMS is above referenceDb minus 60 dB.
    const int window = juce::jmax (1, (int) std::lround (0.05 * sampleRate));
    const double threshold = referenceDb - 60.0;
    const int end = juce::jmin (numSamples, buffer.getNumSamples());
    int lastLoud = -1;
    for (int start = inputEnd; start + window <= end; start += window)
        if (rmsDb (buffer, start, window) > threshold)
            lastLoud = start;
    // Ringing is flagged only when the last loud window is the final whole window. With end 24000,
    // window 2400 and inputEnd 0, lastLoud 21600 sets it but 19200 does not. The decay runs to the
    // end of that window, so 21600 gives 24000 / 48000 = 0.5 s.
    stillRinging = lastLoud >= 0 && lastLoud + 2 * window > end;
    if (lastLoud < 0)
        return 0.0;
    return (lastLoud + window - inputEnd) / sampleRate;
}
} // namespace dravmok::render
