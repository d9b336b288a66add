// Feeds arbitrary text as a parameter document to the strict check and to completion: no crash,
// and a document that passes the check completes to exactly one PARAM per parameter.
#include "core/ParameterDocument.h"
#include "core/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static DravMOKAudioProcessor processor;
    auto& state = processor.getParameterState();

    const juce::String text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr)
        return 0;

    auto tree = juce::ValueTree::fromXml (*xml);
    const bool valid = dravmok::isValidParameterXml (*xml, state);
    if (dravmok::completeParameterTree (tree, state, {}))
    {
        if (valid && tree.getNumChildren() < processor.getParameters().size())
            std::abort();
    }
    else if (valid && tree.isValid() && tree.getType() == state.state.getType())
    {
        std::abort(); // a document that passes the strict check always completes
    }
    return 0;
}
