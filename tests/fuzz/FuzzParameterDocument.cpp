// Feeds arbitrary text as a parameter document to the strict check and to completion: no crash,
// and a document that passes the check completes to exactly one PARAM per parameter. The parser
// runs on a small stack, as on a host's worker thread.
#include "SmallStack.h"
#include "core/ParameterDocument.h"
#include "core/PluginProcessor.h"
#include "core/SafeText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: the fuzzer exits without unwinding the framework.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new DravMOKAudioProcessor();
    auto& processor = *instance;
    juce::ignoreUnused (juceRuntime);
    auto& state = processor.getParameterState();

    juce::String text;
    if (! dravmok::stringFromUtf8 (data, size, text))
        return 0; // the product refuses ill-formed text before parsing
    std::unique_ptr<juce::XmlElement> xml;
    auto parse = [&] { xml = dravmok::parseXmlText (text); };
    runOnSmallStack (parse);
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
