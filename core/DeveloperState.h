#pragma once

#include <juce_core/juce_core.h>

namespace dravmok
{
// Twelve tuning values every instance keeps and carries through the host state. Nothing else
// reads them; they are restored faithfully, clamped to their ranges on the way in.
struct DeveloperState
{
    float attackMs = 1.0f;
    float ratio = 6.0f;
    float kneeDb = 9.0f;
    float rmsBlend = 0.7f;
    float outputTrimDb = 0.0f;
    float tamerAmount = 50.0f;
    float tamerSpeed = 35.0f;
    float tamerSharpness = 50.0f;
    float silkDriveDb = 16.0f;
    float silkMix = 100.0f;
    int silkMode = 0;
    bool silkContain = false;
};

// Appends a "DEV_STATE" child holding the values to root.
void writeDeveloperState (const DeveloperState& state, juce::XmlElement& root);

// Reads the first "DEV_STATE" child of root into state; without one nothing changes.
void applyDeveloperState (DeveloperState& state, const juce::XmlElement& root);
} // namespace dravmok
