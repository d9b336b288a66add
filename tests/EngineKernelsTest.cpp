// The engine's own building blocks stand in for framework and engine originals bit for bit:
// the open linear smoother for the framework's smoothed value; a Weave bank's shared-position
// lines, and reads at a delay resolved once, for the engine's fractional delay line.
#include "engine/StageBank.h"

#include <gtest/gtest.h>

using namespace dravmok;

TEST (EngineSmoother, StepsLikeTheFrameworkSmoothedValue)
{
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reference (0.3f);
    LinearSmoother smoother (0.3f);
    juce::Random r (11);
    for (int i = 0; i < 20000; ++i)
    {
        const int op = r.nextInt (100);
        if (op < 2)
        {
            // Ramp lengths include none at all, where a new target is taken at once.
            const double seconds = r.nextInt (4) == 0 ? 0.0 : r.nextDouble() * 0.05;
            reference.reset (48000.0, seconds);
            smoother.reset (48000.0, seconds);
        }
        else if (op < 4)
        {
            const float v = r.nextFloat();
            reference.setCurrentAndTargetValue (v);
            smoother.setCurrentAndTargetValue (v);
        }
        else if (op < 20)
        {
            // Repeated targets must leave a running ramp alone.
            const float v = r.nextBool() ? reference.getTargetValue() : r.nextFloat() * 4.0f - 2.0f;
            reference.setTargetValue (v);
            smoother.setTargetValue (v);
        }
        else if (op < 25)
        {
            const int n = r.nextInt (3000);
            ASSERT_EQ (smoother.skip (n), reference.skip (n)) << i;
        }
        else
        {
            ASSERT_EQ (smoother.getNextValue(), reference.getNextValue()) << i;
        }
        ASSERT_EQ (smoother.getCurrentValue(), reference.getCurrentValue()) << i;
        ASSERT_EQ (smoother.getTargetValue(), reference.getTargetValue()) << i;
        ASSERT_EQ (smoother.isSmoothing(), reference.isSmoothing()) << i;
    }
}

TEST (EngineStageBank, LinesReadLikeTheEngineDelayLine)
{
    // Short lines wrap often; delays cover the whole reach, including under two samples.
    constexpr int reach = 200;
    StageBank<3> bank;
    bank.prepare (reach);
    LagrangeDelay reference[6];
    for (auto& line : reference)
        line.prepare (reach);

    juce::Random r (5);
    for (int i = 0; i < 4000; ++i)
    {
        for (int line = 0; line < 6; ++line)
        {
            const float d = r.nextInt (10) == 0 ? 1.0f + r.nextFloat() : r.nextFloat() * (float) reach;
            ASSERT_EQ (bank.read (line, d), reference[line].read (d, true)) << i << " " << line;
            const float x = r.nextFloat() * 2.0f - 1.0f;
            bank.write (line, x);
            reference[line].write (x);
        }
        bank.advance();
    }
}

TEST (EngineDelayLine, ResolvedReadsMatchPlainReads)
{
    // Fixed delays across the whole reach, under one and two samples, and past the end (clamped).
    constexpr int reach = 100;
    for (const float d : { 0.0f, 0.25f, 1.0f, 1.5f, 2.0f, 37.75f, (float) reach, (float) reach + 20.0f })
    {
        LagrangeDelay plain, resolved;
        plain.prepare (reach);
        resolved.prepare (reach);
        const auto fixed = resolved.resolveRead (d);
        juce::Random r (3);
        for (int i = 0; i < 600; ++i)
        {
            ASSERT_EQ (resolved.read (fixed), plain.read (d, true)) << d << " " << i;
            const float x = r.nextFloat() * 2.0f - 1.0f;
            plain.write (x);
            resolved.write (x);
        }
    }
}
