#pragma once

#include <juce_core/juce_core.h>

namespace dravmok::platform
{
// The per-user application-data folder: the roaming folder on Windows, $XDG_CONFIG_HOME (when
// absolute) or else ~/.config elsewhere. An empty File when it cannot be found, so callers can
// refuse to write instead of falling back to the file-system root.
juce::File getApplicationDataFolder();

// Reads a whole regular file of at most maxBytes into bytes, through any links. False, with no
// bytes, for anything else: a missing file, a folder, a named pipe, a socket or a device (a pipe
// that nobody writes is refused at once, never waited on), or a file larger than maxBytes, which
// is refused before any of it is read.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

// The file that a write to `file` must replace so that a symbolic link stays a link: the end of
// its chain of links (a relative link leads on from its own folder), or `file` itself when it is
// no link. An empty File when the chain loops or cannot be followed.
juce::File followLinks (const juce::File& file);

// Gives `file` the permission bits of `model` when the model is a regular file, as a replacing
// write keeps them. Best effort: not every file system keeps such bits.
void keepPermissionBits (const juce::File& model, const juce::File& file);
} // namespace dravmok::platform
