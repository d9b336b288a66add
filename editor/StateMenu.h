#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class DravMOKAudioProcessor;

// The one copied slot state of the process, shared by every open instance so that "Copy state" in
// one window and "Paste state" in another carry a sound across. Lock order: this lock may be held
// while a processor's slot lock is taken, never the other way round.
struct StateClipboard
{
    juce::CriticalSection lock;
    juce::MemoryBlock state;     // the slot's encoded parameter document; empty until a copy
    juce::String presetPath;     // trimmed; "Factory/Default" when the slot had none
    bool dirty = false;          // the slot differed from its baseline
    bool hasBaseline = false;
    std::vector<float> baseline; // normalised, in tracked-parameter order

    // Created on first use, lives as long as the plug-in library.
    static StateClipboard& get();

    // Stores the slot's state, path, dirty flag and baseline as one consistent snapshot. False
    // (and the clipboard untouched) when the slot holds no valid state.
    bool copyFrom (DravMOKAudioProcessor& processor, int slot);

    // Writes the stored state, path, dirty flag and baseline into the slot. False, and the slot
    // untouched, when nothing pasteable was copied.
    bool pasteInto (DravMOKAudioProcessor& processor, int slot);

    // True when what was copied is a parameter document this processor accepts.
    bool holdsStateFor (DravMOKAudioProcessor& processor);

    // Forgets what was copied.
    void clear();

    // The check every pasted state passes before it reaches a slot: the processor's own decode and
    // type check, then the strict check every outside parameter document goes through. Takes the
    // processor's slot lock.
    static bool isPasteable (DravMOKAudioProcessor& processor, const juce::MemoryBlock& bytes);
};
