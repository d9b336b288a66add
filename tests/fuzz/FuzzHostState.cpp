// Feeds arbitrary bytes to the host-state reader: it must never crash, and afterwards the
// instance must still hold a complete, readable state. The reader runs on a small stack, as on
// a host's worker thread.
#include "SmallStack.h"
#include "core/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: the fuzzer exits without unwinding the framework.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new DravMOKAudioProcessor();
    auto& processor = *instance;
    juce::ignoreUnused (juceRuntime);

    auto restore = [&] { processor.setStateInformation (data, (int) std::min (size, (size_t) 1 << 20)); };
    runOnSmallStack (restore);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (xml == nullptr || xml->getChildByName ("STATE_A") == nullptr)
        std::abort();
    return 0;
}
