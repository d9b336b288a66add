/*
 * Opens the editor in a real desktop window while a background thread keeps feeding the processor
 * audio blocks. The first test opens and closes the window 50 times with audio running, and the
 * second checks that a saved interface size of 150 percent opens the window at that size.
 * AudioThread prepares the processor before it starts its thread, and its destructor stops the
 * thread, joins it and releases resources, so it must outlive every editor a test builds. Both
 * tests skip when no real display is present.
 */
#include "editor/PluginEditor.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/Rescale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Audio keeps running on its own thread for the life of the object, as a host's would.
struct AudioThread
{
    explicit AudioThread (DravMOKAudioProcessor& p) : processor (p)
    {
        // The play configuration and prepareToPlay come before the thread starts, so the first
        // processBlock call already sees a stereo processor prepared for 48 kHz and 256-sample
        // blocks.
        processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            // A fixed seed makes the noise fed to the processor the same on every run.
            juce::Random random (7);
            while (! stop.load())
            {
                // The block is refilled on every pass because processBlock works on the buffer in
                // place and leaves its output there.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (ch, i, random.nextFloat() - 0.5f);
                processor.processBlock (block, midi);
                ++blocks;
                std::this_thread::yield();
            }
        });
    }

    ~AudioThread()
    {
        // Stop is raised and the thread joined before releaseResources, so no block can still be
        // processing when the resources go.
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    DravMOKAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

// Opening and closing the window while audio runs, in a real window of the desktop.
TEST (RealWindowEditor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    DravMOKAudioProcessor processor;
    AudioThread audio (processor);

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        {
            // The inner scope removes the desktop window before the editor is reset. Every tenth
            // round pumps 60 messages instead of 5, which gives timers time to fire while the
            // window is shown.
            testkit::RealWindow window (*editor, { 50, 50, editor->getWidth(), editor->getHeight() });
            testkit::pumpMessages (round % 10 == 0 ? 60 : 5);
        }
        editor.reset();
    }
    EXPECT_GT (audio.blocks.load(), 0);
}

// The saved interface size opens the window at that size.
TEST (RealWindowEditor, OpensAtTheSavedSize)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    const auto settings = qorRescale::getSettingsFile ("Rescale-dravMOK");
    ASSERT_TRUE (qorRescale::writeSavedPercent (settings, 150));

    DravMOKAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    testkit::RealWindow window (*editor, { 0, 0, editor->getWidth(), editor->getHeight() });
    // 150 percent of the 848 by 640 base canvas is 1272 by 960. pumpUntil keeps the message loop
    // running until the editor has taken that size.
    EXPECT_TRUE (testkit::pumpUntil ([&] { return editor->getWidth() == 1272 && editor->getHeight() == 960; }));
    EXPECT_EQ (editor->getWidth(), 1272);
    EXPECT_EQ (editor->getHeight(), 960);

    // Writing 100 back makes later editors open at the base size again.
    ASSERT_TRUE (qorRescale::writeSavedPercent (settings, 100));
}
