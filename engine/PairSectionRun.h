// The Weave pair's block steps, written once: PairSection.cpp includes this inside its anonymous
// namespace, and again inside the eight-lane region (namespace wide) so the same arithmetic is
// built for AVX2, where three-operand instructions save the register copies. No include guard on
// purpose.

// Runs quad (k, ...) on samples k, k + 1, k + 2, k + 3 while four remain, then one (k) on the rest.
// Both must give the same values for a sample.
template <typename Quad, typename One>
forcedinline void inQuads (int m, Quad&& quad, One&& one) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    for (; k + 4 <= m; k += 4)
        quad (k);
#else
    juce::ignoreUnused (quad);
#endif
    for (; k < m; ++k)
        one (k);
}

#if DRAVMOK_HAS_FLOAT4
// Lane-wise jlimit (lo, hi, x), sanitise (x) and softClipCubic (x), step for step.
forcedinline Float4 limit4 (float lo, float hi, Float4 x) noexcept
{
    // min then max gives jlimit's answer in every lane, NaN included (it passes through both).
    return clampLanes (Float4 {} + lo, Float4 {} + hi, x);
}

forcedinline Float4 sanitise4 (Float4 x) noexcept
{
    return select4 (abs4 (x) <= FLT_MAX, limit4 (-8.0f, 8.0f, x), Float4 {});
}

forcedinline Float4 softClipCubic4 (Float4 x) noexcept
{
    const Float4 c = limit4 (-3.0f, 3.0f, x);
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f + 0.000001f);
}
#endif

// One voice's sweep over m samples, as the unit steps it: each sample's delay (in samples) and
// feedback gain.
void sweepVoice (PairChorusVoice& v, int m, float* delays, float* gains) noexcept
{
    constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
    float angle[updateInterval], volume[updateInterval];
    float phase = v.phase;
    auto stepPhase = [&phase] (float step) noexcept {
        const float last = phase;
        float next = last + step;
        while (next >= twoPi)
            next -= twoPi;
        phase = next;
        return last - pi;
    };
    if (v.glidesAtRest())
    {
        // Glides at rest return their targets: only the phase moves.
        const float step = (twoPi / v.oscSampleRate) * v.frequency.getTargetValue();
        const float vol = v.oscVolume.getTargetValue(), gain = v.feedbackVolume.getTargetValue();
        for (int k = 0; k < m; ++k)
        {
            angle[k] = stepPhase (step);
            volume[k] = vol;
            gains[k] = gain;
        }
    }
    else
    {
        // Each glide stepped on its own over the run (the same values as getNextValue per sample).
        const float perHz = twoPi / v.oscSampleRate;
        float hz[updateInterval];
        stepGlide (v.frequency, m, hz);
        stepGlide (v.oscVolume, m, volume);
        stepGlide (v.feedbackVolume, m, gains);
        for (int k = 0; k < m; ++k)
            angle[k] = stepPhase (perHz * hz[k]);
    }
    v.phase = phase;

    for (int k = 0; k < m; ++k)
        delays[k] = std::sin (angle[k]);
    const float centre = v.centreDelay;
    const double rate = v.sampleRate;
    if (const float perMs = v.wholeSamplesPerMs; perMs > 0.0f)
    {
        // delayMs (24 bits) times a whole number of samples per millisecond (at most 14 bits) is
        // exact in double, so the double step's result is this product rounded once to float.
        inQuads (
            m,
            [&] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
                const Float4 ms = 20.0f * (load4 (delays + k) * load4 (volume + k)) + centre;
                store4 (delays + k, select4 (1.0f < ms, ms, Float4 {} + 1.0f) * perMs);
#endif
            },
            [&] (int k) { delays[k] = juce::jmax (1.0f, 20.0f * (delays[k] * volume[k]) + centre) * perMs; });
        return;
    }
    inQuads (
        m,
        [&] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
            const Float4 mod = load4 (delays + k) * load4 (volume + k);
            const Float4 ms = 20.0f * mod + centre;
            const Float4 delayMs = select4 (1.0f < ms, ms, Float4 {} + 1.0f);
 #if DRAVMOK_PAIR_SSE
            // In double, two lanes at a time, as the scalar step does it.
            const __m128 v = (__m128) delayMs;
            const __m128d r = _mm_set1_pd (rate), thousand = _mm_set1_pd (1000.0);
            const __m128d lo = _mm_div_pd (_mm_mul_pd (_mm_cvtps_pd (v), r), thousand);
            const __m128d hi = _mm_div_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (v, v)), r), thousand);
            _mm_storeu_ps (delays + k, _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi)));
 #else
            for (int j = 0; j < 4; ++j)
                delays[k + j] = (float) (delayMs[j] * rate / 1000.0);
 #endif
#endif
        },
        [&] (int k) {
            const float mod = delays[k] * volume[k];
            const float delayMs = juce::jmax (1.0f, 20.0f * mod + centre);
            delays[k] = (float) (delayMs * rate / 1000.0);
        });
}

// A linear-interpolated read at a fixed delay (the framework line's read), resolved once: the
// whole samples back and the fraction.
struct RingRead
{
    int back;
    float frac;

    RingRead (float maxDelay, float delay) noexcept
    {
        const float d = juce::jlimit (0.0f, maxDelay, delay);
        back = (int) d; // d >= 0, so truncation is floor
        frac = d - (float) back;
    }

    forcedinline float at (const float* ring, int pos, int mask) const noexcept
    {
        const float* p = ring + ((pos + back) & mask);
        return p[0] + frac * (p[1] - p[0]);
    }
};

forcedinline void writeRing (float* ring, int at, int size, float x) noexcept
{
    ring[at] = x;
    if (at < 3)
        ring[size + at] = x;
}

// m samples of the pair. update: the first sample brings a settings update.
void runPair (ChorusPairSection& s, bool update, const float* xL, const float* xR, float* pL, float* pR, int m) noexcept
{
    // Glides: the stereo amount, drive and blend every sample, the rest where settings update.
    float t[updateInterval], drive[updateInterval], blend[updateInterval];
    float rate, depth, centre, fb, tone;
    if (s.resting)
    {
        // At rest every glide returns its target.
        rate = s.rate.getTargetValue();
        depth = s.depth.getTargetValue();
        centre = s.centreMs.getTargetValue();
        fb = s.feedback.getTargetValue();
        tone = s.tone.getTargetValue();
        std::fill (t, t + m, s.stereoAmount.getTargetValue());
        std::fill (drive, drive + m, s.drive.getTargetValue());
        std::fill (blend, blend + m, s.blend.getTargetValue());
    }
    else
    {
        // Each glide stepped on its own (a settled one costs nothing): rate, depth, centre,
        // feedback and tone are read on the run's first sample only, the rest every sample.
        Smoother* const held[5] = { &s.rate, &s.depth, &s.centreMs, &s.feedback, &s.tone };
        float firstValue[5];
        for (int j = 0; j < 5; ++j)
            stepGlide (*held[j], 1, firstValue + j);
        rate = firstValue[0];
        depth = firstValue[1];
        centre = firstValue[2];
        fb = firstValue[3];
        tone = firstValue[4];
        // The rest of the run: glides that move all through it take their steps side by side
        // (the same additions per lane), the others on their own.
        const int rest = m - 1;
        int j = 0;
#if DRAVMOK_HAS_FLOAT4
        if (rest > 0)
        {
            Smoother* lanes[4];
            int n = 0;
            for (; j < 5 && n < 4; ++j)
            {
                if (held[j]->countdown > rest)
                    lanes[n++] = held[j];
                else
                    stepGlide (*held[j], rest);
            }
            Float4 cur {}, step {};
            for (int i = 0; i < n; ++i)
            {
                cur[i] = lanes[i]->currentValue;
                step[i] = lanes[i]->step;
            }
            if (n > 0)
                for (int k = 0; k < rest; ++k)
                    cur = cur + step;
            for (int i = 0; i < n; ++i)
            {
                lanes[i]->currentValue = cur[i];
                lanes[i]->countdown -= rest;
            }
        }
#endif
        for (; j < 5; ++j)
            stepGlide (*held[j], rest);
        stepGlide (s.stereoAmount, m, t);
        stepGlide (s.drive, m, drive);
        stepGlide (s.blend, m, blend);
        s.resting = ! (s.rate.isSmoothing() || s.depth.isSmoothing() || s.centreMs.isSmoothing() || s.feedback.isSmoothing()
                       || s.stereoAmount.isSmoothing() || s.tone.isSmoothing() || s.drive.isSmoothing()
                       || s.blend.isSmoothing());
    }

    if (update)
    {
        const float shelfDb = juce::jlimit (-8.0f, 2.0f, (tone - 0.55f) * 10.0f - 2.5f);
        applyPairChorusSettings (s, rate, depth, centre, fb);
        if (std::abs (shelfDb - s.lastShelfDb) > 0.02f)
        {
            s.lastShelfDb = shelfDb;
            updatePairToneShelf (s);
        }
    }

    // The voices' inputs (both take the mid while the stereo amount is about zero).
    float inA[updateInterval], inB[updateInterval];
    const bool stereo = s.stereo;
    inQuads (
        m,
        [&] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
            const Float4 l = load4 (xL + k), r = load4 (xR + k);
            const Float4 mid = (l + r) * 0.5f;
            const Int4 toMid = stereo ? (Int4) (load4 (t + k) <= 0.001f) : Int4 {} - 1;
            store4 (inA + k, sanitise4 (select4 (toMid, mid, l)));
            store4 (inB + k, sanitise4 (select4 (toMid, mid, r)));
#endif
        },
        [&] (int k) {
            float a = xL[k], b = xR[k];
            if (t[k] <= 0.001f || ! stereo)
                a = b = (xL[k] + xR[k]) * 0.5f;
            inA[k] = sanitise (a);
            inB[k] = sanitise (b);
        });

    float delayA[updateInterval], delayB[updateInterval], gainA[updateInterval], gainB[updateInterval];
    sweepVoice (s.chorusA, m, delayA, gainA);
    sweepVoice (s.chorusB, m, delayB, gainB);

    // Both voices' lines (one layout, stepped together), each written before it is read. Where
    // each read lands (whole samples back, fraction) is worked out for the run first.
    float yA[updateInterval], yB[updateInterval];
    {
        auto& la = s.chorusA.line;
        auto& lb = s.chorusB.line;
        jassert (la.sharesLayoutWith (lb));
        const float maxDelay = (float) la.getMaximumDelay();
        int backA[updateInterval], backB[updateInterval];
        float fracA[updateInterval], fracB[updateInterval];
        for (auto [delay, back, frac] : { std::tuple { delayA, backA, fracA }, std::tuple { delayB, backB, fracB } })
            inQuads (
                m,
                [&, delay = delay, back = back, frac = frac] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
                    const Float4 d = limit4 (0.0f, maxDelay, load4 (delay + k));
                    const Int4 di = __builtin_convertvector (d, Int4);
                    std::memcpy (back + k, &di, sizeof (di));
                    store4 (frac + k, d - __builtin_convertvector (di, Float4));
#endif
                },
                [&, delay = delay, back = back, frac = frac] (int k) {
                    const float d = juce::jlimit (0.0f, maxDelay, delay[k]);
                    back[k] = (int) d; // d >= 0, so truncation is floor
                    frac[k] = d - (float) back[k];
                });

        float* ra = la.getRing();
        float* rb = lb.getRing();
        const int mask = la.getRingMask(), size = la.getRingSize();
        int pos = la.getWritePosition();
        float lastA = s.chorusA.lastOutput, lastB = s.chorusB.lastOutput;
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_PAIR_SSE
        // Every read reaches at least a millisecond back: where that is more samples than the run
        // holds, no read sees this run's writes, so the reads can all come first and the writes
        // (each voice's input less its last output times the feedback gain) after, in quads.
        if (s.sampleRate >= 1000.0 * (double) m)
        {
#if JUCE_DEBUG
            for (int k = 0; k < m; ++k)
                jassert (backA[k] >= m && backB[k] >= m);
#endif
            readRingRun (ra, pos, mask, backA, fracA, m, yA);
            readRingRun (rb, pos, mask, backB, fracB, m, yB);
            for (auto [ring, in, y, gain, last] : { std::tuple { ra, inA, yA, gainA, &lastA }, std::tuple { rb, inB, yB, gainB, &lastB } })
            {
                // fed[k]: the output fed back into sample k's write.
                float fed[updateInterval + 4];
                fed[0] = *last;
                int k = 0;
                for (; k + 4 <= m; k += 4)
                    store4 (fed + k + 1, load4 (y + k) * load4 (gain + k));
                for (; k < m; ++k)
                    fed[k + 1] = y[k] * gain[k];
                *last = fed[m];
                float* top = ring + pos;
                k = 0;
                if (pos >= m - 1) // the run's writes do not wrap: top, top - 1, ...
                    for (; k + 4 <= m; k += 4)
                    {
                        const __m128 w = (__m128) (load4 (in + k) - load4 (fed + k));
                        _mm_storeu_ps (top - k - 3, _mm_shuffle_ps (w, w, _MM_SHUFFLE (0, 1, 2, 3)));
                    }
                for (; k < m; ++k)
                    ring[(pos - k) & mask] = in[k] - fed[k];
                for (int j = 0; j < 3; ++j)
                    ring[size + j] = ring[j];
            }
            pos = (pos - m) & mask;
        }
        else
#endif
            for (int k = 0; k < m; ++k)
            {
                writeRing (ra, pos, size, inA[k] - lastA);
                writeRing (rb, pos, size, inB[k] - lastB);
                const float* p = ra + ((pos + backA[k]) & mask);
                const float* q = rb + ((pos + backB[k]) & mask);
                yA[k] = p[0] + fracA[k] * (p[1] - p[0]);
                yB[k] = q[0] + fracB[k] * (q[1] - q[0]);
                lastA = yA[k] * gainA[k];
                lastB = yB[k] * gainB[k];
                pos = (pos - 1) & mask;
            }
        la.setPositions (pos);
        lb.setPositions (pos);
        s.chorusA.lastOutput = lastA;
        s.chorusB.lastOutput = lastB;
    }

    // Tone shelves and the blend line.
    float left[updateInterval], right[updateInterval];
    {
        auto& first = s.toneShelf[0];
        auto& second = s.toneShelf[1];
        auto& line = s.blendLine;
        float* ring = line.getRing();
        const int mask = line.getRingMask(), size = line.getRingSize();
        const RingRead blendRead ((float) line.getMaximumDelay(), s.blendDelaySamples);
        const int pos = line.getWritePosition();
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_PAIR_SSE
        // The blend line's reads reach back at least one sample and never as far as this run's
        // later writes, so every write can come first and the reads after; the shelves then run
        // as two lanes of one vector (the same steps per lane), and all else in quads.
        if (blendRead.back >= 1 && blendRead.back + 1 + m < size)
        {
            // Both voices sanitised and interleaved: y[2k] from A, y[2k + 1] from B.
            alignas (16) float y[2 * updateInterval + 4], lo[2 * updateInterval + 4];
            int k = 0;
            for (; k + 4 <= m; k += 4)
            {
                const __m128 a = (__m128) sanitise4 (load4 (yA + k)), b = (__m128) sanitise4 (load4 (yB + k));
                _mm_store_ps (y + 2 * k, _mm_unpacklo_ps (a, b));
                _mm_store_ps (y + 2 * k + 4, _mm_unpackhi_ps (a, b));
            }
            for (; k < m; ++k)
            {
                y[2 * k] = sanitise (yA[k]);
                y[2 * k + 1] = sanitise (yB[k]);
            }
            const __m128 B0 = _mm_setr_ps (first.b0, second.b0, 0.0f, 0.0f), B1 = _mm_setr_ps (first.b1, second.b1, 0.0f, 0.0f),
                         B2 = _mm_setr_ps (first.b2, second.b2, 0.0f, 0.0f), A1 = _mm_setr_ps (first.a1, second.a1, 0.0f, 0.0f),
                         A2 = _mm_setr_ps (first.a2, second.a2, 0.0f, 0.0f);
            __m128 S0 = _mm_setr_ps (first.s0, second.s0, 0.0f, 0.0f), S1 = _mm_setr_ps (first.s1, second.s1, 0.0f, 0.0f);
            for (k = 0; k < m; ++k)
            {
                const __m128 x = _mm_castpd_ps (_mm_load_sd ((const double*) (y + 2 * k)));
                const __m128 out = _mm_add_ps (_mm_mul_ps (B0, x), S0);
                S0 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (B1, x), _mm_mul_ps (A1, out)), S1);
                S1 = _mm_sub_ps (_mm_mul_ps (B2, x), _mm_mul_ps (A2, out));
                _mm_store_sd ((double*) (lo + 2 * k), _mm_castps_pd (out));
            }
            first.s0 = _mm_cvtss_f32 (S0);
            second.s0 = _mm_cvtss_f32 (_mm_shuffle_ps (S0, S0, _MM_SHUFFLE (1, 1, 1, 1)));
            first.s1 = _mm_cvtss_f32 (S1);
            second.s1 = _mm_cvtss_f32 (_mm_shuffle_ps (S1, S1, _MM_SHUFFLE (1, 1, 1, 1)));

            // left: the first shelf; o: the second, made finite and bounded (into right for now).
            float* o = right;
            for (k = 0; k + 4 <= m; k += 4)
            {
                const __m128 a = _mm_load_ps (lo + 2 * k), b = _mm_load_ps (lo + 2 * k + 4);
                const Float4 l = (Float4) _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
                const Float4 r = (Float4) _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
                store4 (left + k, l);
                store4 (o + k, limit4 (-8.0f, 8.0f, select4 (abs4 (r) <= FLT_MAX, r, l)));
            }
            for (; k < m; ++k)
            {
                left[k] = lo[2 * k];
                o[k] = juce::jlimit (-8.0f, 8.0f, finiteOr (lo[2 * k + 1], lo[2 * k]));
            }

            // Where the run neither wraps nor reads past the ring's end, its writes and reads are
            // runs of neighbouring samples, taken four at a time (in reverse order).
            const bool unwrapped = pos >= m - 1;
            float* top = ring + pos;
            k = 0;
            if (unwrapped)
                for (; k + 4 <= m; k += 4)
                {
                    const __m128 w = _mm_loadu_ps (o + k);
                    _mm_storeu_ps (top - k - 3, _mm_shuffle_ps (w, w, _MM_SHUFFLE (0, 1, 2, 3)));
                }
            for (; k < m; ++k)
                ring[(pos - k) & mask] = o[k];
            for (int j = 0; j < 3; ++j)
                ring[size + j] = ring[j];

            float dly[updateInterval];
            const int from = pos + blendRead.back; // sample k reads from - k and the sample after it
            k = 0;
            if (unwrapped && from < size)
                for (; k + 4 <= m; k += 4)
                {
                    const __m128 a = _mm_loadu_ps (ring + from - k - 3), b = _mm_loadu_ps (ring + from - k - 2);
                    const Float4 p0 = (Float4) _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 1, 2, 3));
                    const Float4 p1 = (Float4) _mm_shuffle_ps (b, b, _MM_SHUFFLE (0, 1, 2, 3));
                    store4 (dly + k, p0 + blendRead.frac * (p1 - p0));
                }
            for (; k < m; ++k)
                dly[k] = blendRead.at (ring, pos - k, mask);
            line.setPositions (pos - m);

            inQuads (
                m,
                [&] (int j) {
                    const Float4 ov = load4 (o + j), dv = load4 (dly + j);
                    const Float4 d = limit4 (-8.0f, 8.0f, select4 (abs4 (dv) <= FLT_MAX, dv, ov));
                    const Float4 b = load4 (blend + j);
                    const Float4 X = select4 (b < 0.0f, Float4 {}, select4 (b > 1.0f, Float4 {} + 1.0f, b));
                    store4 (right + j, (1.0f - X) * ov + X * d);
                },
                [&] (int j) {
                    const float d = juce::jlimit (-8.0f, 8.0f, finiteOr (dly[j], o[j]));
                    const float X = clamp01 (blend[j]);
                    right[j] = (1.0f - X) * o[j] + X * d;
                });
        }
        else
#endif
        {
            const float a0 = first.b0, a1 = first.b1, a2 = first.b2, a3 = first.a1, a4 = first.a2;
            const float c0 = second.b0, c1 = second.b1, c2 = second.b2, c3 = second.a1, c4 = second.a2;
            float u0 = first.s0, u1 = first.s1, v0 = second.s0, v1 = second.s1;
            int at = pos;
            for (float* y : { yA, yB })
                inQuads (
                    m,
                    [y] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
                        store4 (y + k, sanitise4 (load4 (y + k)));
#endif
                    },
                    [y] (int k) { y[k] = sanitise (y[k]); });
            for (int k = 0; k < m; ++k)
            {
                const float x0 = yA[k], x1 = yB[k];
                const float l = a0 * x0 + u0;
                u0 = (a1 * x0) - (a3 * l) + u1;
                u1 = (a2 * x0) - (a4 * l);
                float o = c0 * x1 + v0;
                v0 = (c1 * x1) - (c3 * o) + v1;
                v1 = (c2 * x1) - (c4 * o);
                o = juce::jlimit (-8.0f, 8.0f, finiteOr (o, l));

                writeRing (ring, at, size, o);
                float dly = blendRead.at (ring, at, mask);
                at = (at - 1) & mask;
                dly = juce::jlimit (-8.0f, 8.0f, finiteOr (dly, o));
                const float X = clamp01 (blend[k]);
                left[k] = l;
                right[k] = (1.0f - X) * o + X * dly;
            }
            line.setPositions (at);
            first.s0 = u0;
            first.s1 = u1;
            second.s0 = v0;
            second.s1 = v1;
        }
    }

    // Mid/side by the stereo amount, then the drive.
    inQuads (
        m,
        [&] ([[maybe_unused]] int k) {
#if DRAVMOK_HAS_FLOAT4
            const Float4 l = load4 (left + k), r = load4 (right + k);
            const Float4 mid = (l + r) * 0.5f;
            const Float4 side = (l - r) * 0.5f * load4 (t + k);
            const Float4 outL = sanitise4 (mid + side), outR = sanitise4 (mid - side);
            const Float4 dr = load4 (drive + k);
            const Float4 kd = 1.0f + 2.8f * dr;
            auto shape = [&] (Float4 y) { return sanitise4 (y + 0.42f * dr * (softClipCubic4 (kd * y) / kd - y)); };
            const Int4 driven = dr > 0.0001f;
            store4 (pL + k, select4 (driven, shape (outL), outL));
            store4 (pR + k, select4 (driven, shape (outR), outR));
#endif
        },
        [&] (int k) {
            const float mid = (left[k] + right[k]) * 0.5f;
            const float side = (left[k] - right[k]) * 0.5f * t[k];
            float outL = sanitise (mid + side);
            float outR = sanitise (mid - side);
            const float dr = drive[k];
            if (dr > 0.0001f)
            {
                const float kd = 1.0f + 2.8f * dr;
                auto shape = [&] (float y) { return sanitise (y + 0.42f * dr * (softClipCubic (kd * y) / kd - y)); };
                outL = shape (outL);
                outR = shape (outR);
            }
            pL[k] = outL;
            pR[k] = outR;
        });
}
