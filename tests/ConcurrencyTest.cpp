#include "StateFixtures.h"

#include <atomic>
#include <thread>

using namespace statetest;

// Parameters change on a host thread and audio runs on an audio thread while the message thread
// recomputes dirty masks, switches and copies slots and saves the state. Built with
// ThreadSanitizer this shows any data race; in every build it must end in a consistent state.
TEST (Concurrency, ParameterChangesDuringSlotWork)
{
    DravMOKAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };

    std::thread host ([&]
    {
        juce::Random random (3);
        auto& params = p.getParameters();
        while (running.load())
        {
            auto* parameter = params[random.nextInt (params.size())];
            parameter->setValueNotifyingHost (random.nextFloat());
        }
    });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            p.processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        if (i % 2 == 0)
            p.selectSlotB();
        else
            p.selectSlotA();
        settle (p);
        if (i % 10 == 0)
            p.copySlot (0, 1);
        if (i % 7 == 0)
            saveState (p);
        p.setSpaceDragging (i % 2, i % 3 == 0);
    }

    running.store (false);
    host.join();
    audio.join();

    const auto chunk = saveState (p);
    DravMOKAudioProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (saveState (restored), chunk);
}
