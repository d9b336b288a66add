/*
 * Synthesises the five reference input signals: pluck, pad, drums, bass and voice. Each maker adds
 * into a cleared stereo buffer and takes its randomness from one juce::Random seeded by the render
 * seed and the signal kind, so the same seed always gives the same samples. makeSignal then fades
 * the end, zeroes the last sample and scales the result to -18 LUFS with integratedLoudness. The
 * pluck, drums and bass makers start nothing in the last half second, and the voice ends its
 * syllables 0.6 s before the end, so the effect's tail follows quiet input.
 */
#include "RenderTool.h"

#include <cmath>

namespace dravmok::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Equal temperament with note 69 at 440 Hz. Example: note 60 gives 261.63 Hz. Fractional notes
// detune by fractions of a semitone.
double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Two-pole resonator used for formants and drum tones.
struct Resonator
{
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;

    // The pole radius r comes from the bandwidth and the pole angle from the centre frequency. The
    // input is scaled by 1 - r to tame the resonant peak. Example: 60 Hz bandwidth at 48 kHz gives
    // r ≈ 0.99608 and a gain of about 0.0039. The filter state is kept, so set can be called every
    // sample while the frequency glides.
    void set (double hz, double bandwidthHz, double sampleRate)
    {
        const double r = std::exp (-pi * bandwidthHz / sampleRate);
        a1 = 2.0 * r * std::cos (2.0 * pi * hz / sampleRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }

    // Two-pole recursion. y1 and y2 hold the previous two outputs across calls.
    double process (double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct OnePoleLowPass
{
    double k = 0, y = 0;
    // k = exp(-2π·hz/fs): each sample moves the output (1 - k) of the way towards the input.
    void set (double hz, double sampleRate) { k = std::exp (-2.0 * pi * hz / sampleRate); }
    double process (double x) { return y = x + (y - x) * k; }
};

// Uniform in [-1, 1).
double noise (juce::Random& random) { return random.nextDouble() * 2.0 - 1.0; }

// Plucked strings (Karplus-Strong) playing a four-chord arpeggio in eighth notes.
void makePluck (juce::AudioBuffer<float>& out, double fs, juce::Random& random)
{
    const int n = out.getNumSamples();
    // At 120 BPM an eighth note is 0.25 s.
    const double eighth = 60.0 / renderBpm / 2.0;
    const int chords[4][4] = { { 48, 55, 60, 64 }, { 45, 52, 57, 60 }, { 41, 48, 53, 57 }, { 43, 50, 55, 59 } };
    const int pattern[8] = { 0, 1, 2, 3, 2, 1, 3, 2 };
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);

    // Notes start on an eighth grid until a start falls within the last half second. Each note
    // rings for up to 2 s, so notes overlap and are summed.
    for (int note = 0;; ++note)
    {
        const int start = (int) std::lround (note * eighth * fs);
        if (start >= n - (int) (0.5 * fs))
            break;
        // The chord changes every eight notes and the four chords repeat. The +12 raises each note
        // an octave. Example: note 0 is 48 + 12 = 60, about 261.6 Hz.
        const int chord = (note / 8) % 4;
        const double hz = midiToHz (chords[chord][pattern[note % 8]] + 12);
        // The delay-line length in samples sets the pitch: 48000 / 261.6 rounds to 183. The
        // minimum of 2 keeps the averaging pair valid.
        const int period = juce::jmax (2, (int) std::lround (fs / hz));
        std::vector<double> line ((size_t) period);
        for (auto& v : line)
            v = noise (random);
        const double velocity = 0.7 + 0.3 * random.nextDouble();
        // Pan swings between 0.38 and 0.62. With gains of 2·(1 - pan) and 2·pan, a centred note
        // has gain 1 on each side.
        const double pan = 0.5 + 0.12 * std::sin (note * 0.9);
        const int length = juce::jmin (n - start, (int) (2.0 * fs));
        size_t index = 0;
        for (int i = 0; i < length; ++i)
        {
            const size_t next = (index + 1) % line.size();
            const double y = line[index];
            // Karplus-Strong step: averaging neighbouring entries low-passes the string, and
            // 0.4985 (just under 0.5) removes a little energy on each pass, so the note dies away.
            line[index] = 0.4985 * (line[index] + line[next]);
            index = next;
            left[start + i] += (float) (y * velocity * (1.0 - pan) * 2.0);
            right[start + i] += (float) (y * velocity * pan * 2.0);
        }
    }
}

// A sustained pad: four chords of three detuned saws per note through a soft low-pass.
void makePad (juce::AudioBuffer<float>& out, double fs, juce::Random& random)
{
    const int n = out.getNumSamples();
    const int chords[4][4] = { { 48, 55, 64, 71 }, { 45, 52, 60, 67 }, { 41, 48, 57, 64 }, { 43, 50, 59, 62 } };
    // Each of the four chords lasts a quarter of the buffer, 2 s for an 8 s signal. The pad plays
    // to the very end, so only makeSignal's fade stops it.
    const double chordSeconds = (double) n / fs / 4.0;
    // Random start phases keep the twelve saws from starting in phase.
    double phases[4][3] {};
    for (auto& voice : phases)
        for (auto& p : voice)
            p = random.nextDouble();
    OnePoleLowPass lowPass[2];
    lowPass[0].set (1800.0, fs);
    lowPass[1].set (1800.0, fs);
    // Detune in semitones. The left channel attenuates the sharp saw and the right the flat one,
    // so the channels differ and the pad has width.
    const double detune[3] = { -0.07, 0.0, 0.08 };

    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        // Clamped so rounding on the last samples cannot index a fifth chord.
        const int chord = juce::jmin (3, (int) (t / chordSeconds));
        double sumL = 0, sumR = 0;
        for (int v = 0; v < 4; ++v)
            for (int d = 0; d < 3; ++d)
            {
                auto& p = phases[v][d];
                p += midiToHz (chords[chord][v] + detune[d]) / fs;
                p -= std::floor (p);
                const double saw = 2.0 * p - 1.0;
                sumL += saw * (d == 2 ? 0.8 : 1.0);
                sumR += saw * (d == 0 ? 0.8 : 1.0);
            }
        // 350 ms linear attack, then a slow ±5 % swell at 0.3 Hz.
        const double attack = juce::jmin (1.0, t / 0.35);
        const double breath = 1.0 + 0.05 * std::sin (2.0 * pi * 0.3 * t);
        const double env = attack * breath;
        out.setSample (0, i, (float) (lowPass[0].process (sumL) * env));
        out.setSample (1, i, (float) (lowPass[1].process (sumR) * env));
    }
}

// Kick, snare and hats on a sixteenth grid at the render tempo; hats a little to the left.
void makeDrums (juce::AudioBuffer<float>& out, double fs, juce::Random& random)
{
    const int n = out.getNumSamples();
    // A sixteenth is 0.125 s at 120 BPM. Each pattern string has 16 steps, one bar, and 'x' marks
    // a hit.
    const double sixteenth = 60.0 / renderBpm / 4.0;
    const char* kick = "x.....x.x.......";
    const char* snare = "....x.......x..x";
    const char* hats = "x.x.x.x.x.x.xxx.";
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);

    for (int step = 0;; ++step)
    {
        const int start = (int) std::lround (step * sixteenth * fs);
        if (start >= n - (int) (0.5 * fs))
            break;
        const int s = step % 16;
        // The accent is drawn on every step, hit or not, so the random stream advances the same
        // way whatever the patterns hold.
        const double accent = 0.85 + 0.15 * random.nextDouble();
        if (kick[s] == 'x')
        {
            double phase = 0;
            for (int i = 0; i < (int) (0.4 * fs) && start + i < n; ++i)
            {
                const double t = i / fs;
                // The kick's pitch sweeps from 158 Hz down towards 48 Hz with a 35 ms time
                // constant. Accumulating the phase keeps the sweep continuous; the amplitude
                // decays over 160 ms.
                phase += (48.0 + 110.0 * std::exp (-t / 0.035)) / fs;
                const double y = std::sin (2.0 * pi * phase) * std::exp (-t / 0.16) * accent;
                left[start + i] += (float) y;
                right[start + i] += (float) y;
            }
        }
        if (snare[s] == 'x')
        {
            double previous = 0;
            for (int i = 0; i < (int) (0.3 * fs) && start + i < n; ++i)
            {
                const double t = i / fs;
                const double white = noise (random);
                // The first difference of white noise tilts it towards high frequencies. The snare
                // adds a 190 Hz tone that decays faster than the noise.
                const double bright = white - previous;
                previous = white;
                const double y = (0.5 * bright * std::exp (-t / 0.09) + 0.6 * std::sin (2.0 * pi * 190.0 * t) * std::exp (-t / 0.05))
                                 * accent * 0.8;
                left[start + i] += (float) y;
                right[start + i] += (float) y;
            }
        }
        if (hats[s] == 'x')
        {
            // Step 14 rings with a 120 ms time constant instead of 35 ms.
            const double decay = (s == 14) ? 0.12 : 0.035;
            double previous = 0;
            for (int i = 0; i < (int) (0.3 * fs) && start + i < n; ++i)
            {
                const double t = i / fs;
                const double white = noise (random);
                const double y = (white - previous) * 0.18 * std::exp (-t / decay) * accent;
                previous = white;
                // The unequal gains (1.15 and 0.85) put the hats left of centre.
                left[start + i] += (float) (y * 1.15);
                right[start + i] += (float) (y * 0.85);
            }
        }
    }
}

// A mono synth bass line in eighth notes, fundamentals between 41 and 98 Hz.
void makeBass (juce::AudioBuffer<float>& out, double fs, juce::Random&)
{
    const int n = out.getNumSamples();
    // The bass ignores the random source, so its samples do not depend on the seed. Example: note
    // 28 is about 41.2 Hz.
    const double eighth = 60.0 / renderBpm / 2.0;
    const int notes[16] = { 28, 28, 40, 28, 31, 31, 33, 35, 33, 33, 45, 33, 31, 38, 36, 35 };
    OnePoleLowPass tone[2];
    double phase = 0;
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);

    // Stops half a second before the end, so the rest of the buffer stays silent.
    for (int i = 0; i < n - (int) (0.5 * fs); ++i)
    {
        const double t = i / fs;
        const int step = (int) (t / eighth);
        const double inNote = t - step * eighth;
        const double hz = midiToHz (notes[step % 16]);
        phase += hz / fs;
        phase -= std::floor (phase);
        const double gate = inNote < eighth * 0.85 ? 1.0 : 0.0;
        // While the gate is open: a 4 ms attack, then a decay from 1 towards 0.65. After the gate
        // closes at 85 % of the eighth, a 10 ms release starting from 0.7.
        const double env = juce::jmin (1.0, inNote / 0.004) * (0.65 + 0.35 * std::exp (-inNote / 0.08)) * gate
                           + (1.0 - gate) * std::exp (-(inNote - eighth * 0.85) / 0.01) * 0.7;
        // The cutoff falls from 1080 Hz towards 180 Hz with a 60 ms time constant within each
        // note, and is recomputed every sample.
        tone[0].set (180.0 + 900.0 * std::exp (-inNote / 0.06), fs);
        const double saw = tone[1].process (tone[0].process (2.0 * phase - 1.0));
        const double sub = std::sin (2.0 * pi * phase);
        const double y = (0.8 * saw + 0.6 * sub) * env;
        // Identical channels make the bass mono, so its dry mono-sum loss is 0.
        left[i] = (float) y;
        right[i] = (float) y;
    }
}

// Speech-like sound: a glottal pulse train with falling intonation through three formant
// resonators that move from vowel to vowel, in syllables and words with pauses and some hiss.
void makeVoice (juce::AudioBuffer<float>& out, double fs, juce::Random& random)
{
    const int n = out.getNumSamples();
    // Three formant frequencies (Hz) for each of the five vowels a syllable can pick.
    const double formants[5][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 },
                                    { 570, 840, 2410 },  { 300, 870, 2240 } };
    Resonator resonators[3];
    OnePoleLowPass glottis[2];
    // Two cascaded low-passes soften the impulse train into a duller source.
    glottis[0].set (700.0, fs);
    glottis[1].set (1400.0, fs);
    double current[3] = { 500, 1500, 2500 }, target[3] = { 500, 1500, 2500 };
    double pitchPhase = 0;
    // Per-sample coefficient that glides the formants towards their targets with a 25 ms time
    // constant.
    const double glide = std::exp (-1.0 / (0.025 * fs));

    // Words of 2 to 4 syllables of 120-260 ms, separated by 150-400 ms pauses.
    struct Syllable
    {
        int start, length, vowel;
        bool hiss;
    };
    std::vector<Syllable> syllables;
    int position = (int) (0.1 * fs);
    const int end = n - (int) (0.6 * fs);
    while (position < end)
    {
        // nextInt(3) gives 0..2, so a word has 2 to 4 syllables.
        const int count = 2 + random.nextInt (3);
        for (int k = 0; k < count && position < end; ++k)
        {
            // The syllable length is clipped to the end of the usable span, but position advances
            // by the full length, which ends the loops.
            const int length = (int) ((0.12 + 0.14 * random.nextDouble()) * fs);
            syllables.push_back ({ position, juce::jmin (length, end - position), random.nextInt (5), random.nextInt (3) == 0 });
            position += length;
        }
        // A pause of 150 to 400 ms follows each word.
        position += (int) ((0.15 + 0.25 * random.nextDouble()) * fs);
    }

    size_t syllable = 0;
    for (int i = 0; i < n; ++i)
    {
        // Skips the syllables that have finished, so the index always points at the current or
        // next syllable.
        while (syllable < syllables.size() && i >= syllables[syllable].start + syllables[syllable].length)
            ++syllable;
        double env = 0, hissEnv = 0;
        // Outside a syllable env stays 0, so the pauses are silent. The targets keep the last
        // vowel, so formants do not jump during a pause.
        if (syllable < syllables.size() && i >= syllables[syllable].start)
        {
            const auto& s = syllables[syllable];
            const double x = (double) (i - s.start) / s.length;
            env = std::sin (pi * x);
            // The square root widens the half-sine, giving a faster onset and a fuller syllable.
            env = std::sqrt (env);
            for (int f = 0; f < 3; ++f)
                target[f] = formants[s.vowel][f];
            // One syllable in three gets hiss over its first quarter, shaped as a half-sine across
            // that quarter.
            if (s.hiss && x < 0.25)
                hissEnv = std::sin (pi * x / 0.25);
        }
        const double t = i / fs;
        // Pitch wobbles ±18 Hz at 0.4 Hz and falls 10 Hz per second within each 2 s span, then
        // jumps back: falling intonation per phrase.
        const double f0 = 125.0 + 18.0 * std::sin (2.0 * pi * 0.4 * t) - 10.0 * std::fmod (t, 2.0);
        pitchPhase += f0 / fs;
        double pulse = 0;
        // One unit impulse each time the phase wraps, so pulses arrive at f0.
        if (pitchPhase >= 1.0)
        {
            pitchPhase -= 1.0;
            pulse = 1.0;
        }
        const double source = glottis[1].process (glottis[0].process (pulse * 40.0)) * env;
        double y = 0;
        for (int f = 0; f < 3; ++f)
        {
            current[f] = target[f] + (current[f] - target[f]) * glide;
            // Bandwidths of 60, 100 and 140 Hz for the three formants. set runs every sample
            // because the formant frequencies glide.
            resonators[f].set (current[f], 60.0 + 40.0 * f, fs);
            // Higher formants are weighted 1, 0.7 and 0.4.
            y += resonators[f].process (source) * (f == 0 ? 1.0 : (f == 1 ? 0.7 : 0.4));
        }
        y += noise (random) * 0.05 * hissEnv;
        out.setSample (0, i, (float) y);
        out.setSample (1, i, (float) y);
    }
}
} // namespace

const char* signalName (SignalKind kind)
{
    switch (kind)
    {
        case SignalKind::pluck: return "pluck";
        case SignalKind::pad: return "pad";
        case SignalKind::drums: return "drums";
        case SignalKind::bass: return "bass";
        case SignalKind::voice: return "voice";
    }
    // Reached only for a value outside the enum, for example an out-of-range cast.
    return "?";
}

juce::AudioBuffer<float> makeSignal (SignalKind kind, double seconds, double sampleRate, std::int64_t seed)
{
    // Example: 8 s at 48 kHz gives 384000 samples. The minimum of 1 keeps the buffer valid for a
    // zero length.
    const int n = juce::jmax (1, (int) std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> out (2, n);
    // Cleared because most makers add into the buffer with +=.
    out.clear();
    // Offsetting the seed by the kind gives each signal its own random stream from one render
    // seed.
    juce::Random random (seed + 7919 * (int) kind);

    switch (kind)
    {
        case SignalKind::pluck: makePluck (out, sampleRate, random); break;
        case SignalKind::pad: makePad (out, sampleRate, random); break;
        case SignalKind::drums: makeDrums (out, sampleRate, random); break;
        case SignalKind::bass: makeBass (out, sampleRate, random); break;
        case SignalKind::voice: makeVoice (out, sampleRate, random); break;
    }

    // The input stops at the end: a 20 ms fade, so the effect's tail is all that follows.
    const int fade = juce::jmin (n, (int) (0.02 * sampleRate));
    // Fades both channels over 20 ms (960 samples at 48 kHz), or over the whole buffer if it is
    // shorter.
    for (int c = 0; c < 2; ++c)
    {
        out.applyGainRamp (c, n - fade, fade, 1.0f, 0.0f);
        // Cleared so the input ends on exactly zero, whatever the ramp's last step leaves.
        out.clear (c, n - 1, 1);
    }

    // Scales to -18 LUFS. Example: a signal at -24 LUFS gets +6 dB, about ×1.995.
    const double lufs = integratedLoudness (out, n, sampleRate);
    // A silent signal is left unscaled, since the silentLoudness sentinel would give an enormous
    // gain.
    if (lufs > silentLoudness)
        out.applyGain ((float) std::pow (10.0, (-18.0 - lufs) / 20.0));
    return out;
}
} // namespace dravmok::render
