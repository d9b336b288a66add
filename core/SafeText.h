#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Outside text (host chunks, preset files, the manifest, the environment) must be well-formed
// UTF-8 before it becomes a juce::String: the framework walks UTF-8 by its lead bytes, and a
// truncated sequence at the end of a buffer would make it read past the end.
namespace dravmok
{
// True when the bytes are well-formed UTF-8 (no stray continuation bytes, no truncated or
// overlong sequences, nothing above U+10FFFF, no surrogates).
bool isWellFormedUtf8 (const void* data, size_t numBytes) noexcept;

// What juce::String::getDoubleValue gives (the leading decimal number, 0 when there is none),
// without the framework's integer overflow on absurdly long exponents: "1e99999999999" reads as
// infinity and "1e-99999999999" as 0, as their values are.
double readDoubleValue (const juce::String& text);

// The whole text as one decimal number (optional sign, digits with an optional point, optional
// exponent), read the same under every C locale: strtod follows LC_NUMERIC, which hosts set
// from the desktop. False for anything else or a value beyond the range of a double; callers
// refuse the forms they do not take before calling.
bool readLocaleFreeDecimal (const std::string& text, double& value);

// The text as a String, or false when it is not well-formed UTF-8 (a UTF-8 byte-order mark is
// skipped).
bool stringFromUtf8 (const void* data, size_t numBytes, juce::String& result);

// Parses XML text. Refuses a processing instruction ("<?...?>") anywhere but before the root
// element (the framework's parser never returns from one followed by text inside an element),
// any "<!" but a comment (the parser expands DOCTYPE entities recursively without limit), entities
// other than the predefined ones and character references, and nesting deeper than our documents
// have (the parser recurses once per level, so a deep text would overflow the stack).
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

// The framework's binary XML form (as hosts store plug-in state), refusing ill-formed text.
std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes);

// An XML file of at most maxBytes, refusing ill-formed text; nullptr when it is larger, is no
// regular file (a pipe is never waited on), cannot be read or does not parse. A larger file is
// refused before any of it is read.
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maxBytes);

// The lines of a text file of at most maxBytes; false (and no lines) when it is larger, is no
// regular file, cannot be read or is ill-formed.
bool readTextFileLines (const juce::File& file, juce::int64 maxBytes, juce::StringArray& lines);
} // namespace dravmok
