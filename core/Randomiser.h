#pragma once

#include <juce_core/juce_core.h>

class DravMOKAudioProcessor;

namespace dravmok
{
// Sets most parameters of both engines and the global section to musically chosen random
// values, each inside its own host gesture. The values depend only on the generator's state, so
// the order of the draws is fixed. Honours the preset library's controls lock.
void randomiseParameters (DravMOKAudioProcessor& processor, juce::Random& random);
} // namespace dravmok
