#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host changes parameters from its own threads (automation, its audio thread) while the user
// closes the window on the message thread: the window's listener must see it closing without a
// data race (run under ThreadSanitizer by the test script).
TEST (Concurrency, WindowClosesWhileTheHostChangesParametersFromItsThreads)
{
    DravMOKAudioProcessor processor;
    auto& state = processor.getParameterState();
    auto* bypass = state.getParameter ("bypassOn");
    auto* waveform = state.getParameter ("waveformOne");
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (waveform, nullptr);

    for (int round = 0; round < 8; ++round)
    {
        auto editor = std::make_unique<DravMOKAudioProcessorEditor> (processor);
        std::atomic<bool> running { true };
        std::atomic<int> changes { 0 };

        std::thread host ([&]
        {
            for (int i = 0; running.load(); ++i)
            {
                bypass->setValueNotifyingHost ((float) (i & 1));
                waveform->setValueNotifyingHost ((float) (i % 5) / 4.0f);
                ++changes;
            }
        });

        while (changes.load() < 50)
            std::this_thread::yield();

        editor.reset();
        running = false;
        host.join();
    }

    bypass->setValueNotifyingHost (0.0f);
}
