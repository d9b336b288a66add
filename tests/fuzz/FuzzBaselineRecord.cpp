// Feeds arbitrary bytes to the baseline-record reader: no crash, and every accepted value is a
// finite normalised value.
#include "core/BaselineRecord.h"
#include "core/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: the fuzzer exits without unwinding the framework.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new DravMOKAudioProcessor();
    auto& processor = *instance;
    juce::ignoreUnused (juceRuntime);

    float baselines[dravmok::numTrackedParameters] = {};
    if (dravmok::readBaselineRecord (data, size, processor.getParameterComparison(), baselines))
        for (float v : baselines)
            if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
                std::abort();
    return 0;
}
