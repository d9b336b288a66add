#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

// True when nothing stands at `file` yet or a regular file does; false for a pipe, a device, a
// socket, a folder or a link (the entry itself is judged, not what a link leads to). A write that
// replaces what stands there must leave anything but a regular file alone.
bool isRegularFileOrMissing (const juce::File& file);

// What became of a file written by writeNewFile.
enum class NewFileResult
{
    notCreated,
    notWritten, // created, but not every byte arrived; the file is gone again
    written
};

// Creates `file`, which must not exist yet, with the permission bits it will end with: those of
// `model` when that is a regular file (the file it is about to replace), else a new file's usual
// ones. The bits are given in the same call that creates the file, so a file that will hold a
// private file's contents is never open to anyone else, not even for a moment. Then writes the
// bytes through that same opening (so a read-only model's bits do not stop the write) and closes
// it. `created`, when set, runs once the file exists and before anything is written into it.
NewFileResult writeNewFile (const juce::File& file, const juce::File& model, const void* data, size_t numBytes,
                            const std::function<void()>& created);
} // namespace dravmok::platform
