#include "toolkit/ShortcutPreference.h"

#include "core/PlatformPaths.h"
#include "core/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qorUiShortcuts
{
juce::File getPreferenceFile (const juce::String& productName)
{
    const auto appData = dravmok::platform::getApplicationDataFolder();
    if (appData == juce::File())
        return {};

    return appData.getChildFile ("qorNIX").getChildFile ("Rescale-" + productName + "-Shortcuts.pref");
}

bool readPreferenceFile (std::atomic<int>& flag, const juce::File& file)
{
    // A longer file, or anything but a regular file, is refused unread.
    juce::MemoryBlock stored;
    if (! dravmok::platform::readRegularFile (file, 2, stored) || stored.getSize() != 2)
        return false;

    const auto* bytes = static_cast<const char*> (stored.getData());
    if (bytes[1] != '\n' || (bytes[0] != '0' && bytes[0] != '1'))
        return false;

    flag.store ((bytes[0] == '1' ? 1 : 0) | 2);
    return true;
}

bool readPreference (std::atomic<int>& flag, const juce::String& productName)
{
    return readPreferenceFile (flag, getPreferenceFile (productName));
}

bool writePreference (std::atomic<int>& flag, const juce::File& file, bool on)
{
    // The running instance follows the toggle even when the file cannot be written.
    flag.store ((on ? 1 : 0) | 2);

    // A folder in the file's place can never be replaced; say so without retrying.
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const char bytes[2] = { on ? '1' : '0', '\n' };
    // A linked preference file stays linked.
    if (dravmok::writeThroughTemporaryFile (file, bytes, sizeof (bytes), dravmok::AtLink::writeThrough)
        != dravmok::TemporaryWriteResult::written)
        return false;

    return file.existsAsFile() && file.getSize() == (juce::int64) sizeof (bytes);
}

//==============================================================================
juce::ListenerList<Subscription>& getRegistry()
{
    static juce::ListenerList<Subscription> registry;
    return registry;
}

Subscription::~Subscription()
{
    unsubscribe();
}

void Subscription::subscribe (std::atomic<int>* flagWord, const juce::String& name, int type,
                              std::function<void()> onChange)
{
    unsubscribe();

    if (flagWord == nullptr || type == juce::AudioProcessor::wrapperType_Standalone)
        return;

    productName = name;
    wrapperType = type;
    callback = std::move (onChange);
    flag = flagWord;
    getRegistry().add (this);
}

void Subscription::unsubscribe()
{
    if (flag == nullptr)
        return;

    getRegistry().remove (this);
    flag = nullptr;
    callback = nullptr;
}

void broadcast (const std::atomic<int>* source, const juce::String& productName, int wrapperType, bool on)
{
    // The list's own iteration stays valid when a callback closes an editor (and so removes
    // that or another subscription) part-way through.
    getRegistry().call ([&] (Subscription& s)
    {
        if (s.flag == nullptr || s.flag == source || s.productName != productName || s.wrapperType != wrapperType)
            return;

        s.flag->store (on ? 3 : 2);

        // The callback may destroy this subscription: run a copy.
        if (auto callback = s.callback)
            callback();
    });
}
} // namespace qorUiShortcuts
