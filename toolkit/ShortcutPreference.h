#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// The keyboard-shortcut preference: one per-user choice shared by every instance of a product.
// It lives in a two-byte file ("0" or "1" and a line feed) that an editor reads when it opens;
// a toggle writes it and tells the other open editors of the same product and plug-in format in
// this process at once. The flag word it sets belongs to the processor: bit 0 shortcuts on,
// bit 1 the value is known (from the file, a toggle or a broadcast). Message thread only.
namespace qorUiShortcuts
{
// <application-data>/qorNIX/Rescale-<productName>-Shortcuts.pref; an empty File when the
// application-data folder is unknown.
juce::File getPreferenceFile (const juce::String& productName);

// Reads the file into the flag word (2 off, 3 on). A missing, unreadable or malformed file
// (anything but exactly "0\n" or "1\n") leaves the flag untouched and returns false.
bool readPreference (std::atomic<int>& flag, const juce::String& productName);
bool readPreferenceFile (std::atomic<int>& flag, const juce::File& file);

// Sets the flag word first, then writes the file through a temporary file that replaces it.
// False when the file could not be written; the flag keeps the new value either way.
bool writePreference (std::atomic<int>& flag, const juce::File& file, bool on);

// One editor's place in the process-wide list of instances that hear a toggle.
class Subscription
{
public:
    Subscription() = default;
    ~Subscription();

    // wrapperType is the framework's AudioProcessor::WrapperType. A standalone instance
    // (wrapperType_Standalone) registers nothing.
    void subscribe (std::atomic<int>* flagWord, const juce::String& productName, int wrapperType,
                    std::function<void()> callback);
    void unsubscribe();

    bool isSubscribed() const noexcept { return flag != nullptr; }

private:
    friend void broadcast (const std::atomic<int>*, const juce::String&, int, bool);

    std::atomic<int>* flag = nullptr;
    juce::String productName;
    int wrapperType = 0;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (Subscription)
};

// Every registered subscription, in the order they registered.
juce::ListenerList<Subscription>& getRegistry();

// Sets the flag word of every other registered instance of the same product and wrapper type
// (2 or 3) and runs its callback. The instance whose flag word is `source` is skipped.
// Subscriptions removed while it runs are safely skipped.
void broadcast (const std::atomic<int>* source, const juce::String& productName, int wrapperType, bool on);
} // namespace qorUiShortcuts
