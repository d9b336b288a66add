/*
 * Turns a slot's tracked-parameter baselines into a tagged byte record and parses such records
 * back, along with the older bare float array. Reading matches each entry's name to a tracked
 * index and quantises every value through the given comparison. It refuses malformed, non-finite,
 * conflicting or trailing data.
 */
#include "core/BaselineRecord.h"

#include <cmath>
#include <cstring>

namespace dravmok
{
namespace
{
constexpr juce::uint32 baselineMagic = ((juce::uint32) 'D' << 24) | ((juce::uint32) 'M' << 16)
                                       | ((juce::uint32) 'B' << 8) | (juce::uint32) 'L';
// A record of exactly this size is read as the older format: bare floats in tracked order, with no
// header.
constexpr size_t legacyRecordSize = (size_t) numTrackedParameters * sizeof (float);

float readFloat (const juce::uint8* p) noexcept
{
    // Builds the integer from four little-endian bytes and copies its bits into a float, so the
    // result does not depend on the host's byte order.
    const juce::uint32 bits = juce::ByteOrder::littleEndianInt (p);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void appendUint16 (juce::MemoryOutputStream& out, int v) { out.writeShort ((short) (juce::uint16) v); }
} // namespace

juce::MemoryBlock writeBaselineRecord (const float (&baselines)[numTrackedParameters])
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) baselineMagic);
    appendUint16 (out, 1);
    appendUint16 (out, numTrackedParameters);
    for (int i = 0; i < numTrackedParameters; ++i)
    {
        const auto* id = trackedParameterIds[(size_t) i];
        const auto length = (int) std::strlen (id);
        appendUint16 (out, length);
        out.write (id, (size_t) length);
        out.writeFloat (baselines[i]);
    }
    return out.getMemoryBlock();
}

bool readBaselineRecord (const void* data, size_t size, const ParameterComparison& comparison,
                         float (&baselines)[numTrackedParameters])
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr)
        return false;

    // Every legacy value is checked before any is stored, so a refused legacy array leaves
    // baselines untouched.
    if (size == legacyRecordSize)
    {
        float values[numTrackedParameters];
        for (int i = 0; i < numTrackedParameters; ++i)
        {
            values[i] = readFloat (bytes + 4 * i);
            if (! std::isfinite (values[i]))
                return false;
        }
        for (int i = 0; i < numTrackedParameters; ++i)
            baselines[i] = comparison.quantiseNormalisedValue (i, values[i]);
        return true;
    }

    if (size < 8)
        return false;

    const auto magic = juce::ByteOrder::littleEndianInt (bytes);
    const auto count = (size_t) juce::ByteOrder::littleEndianShort (bytes + 6);
    // Every entry needs at least 7 bytes (2 for the length, 1 name byte, 4 for the float). So 22
    // bytes hold at most (22 - 8) / 7 = 2 entries, and a count of 3 is refused before the loop.
    if (magic != baselineMagic || count == 0 || (size - 8) / 7 < count)
        return false;

    bool set[numTrackedParameters] = {};
    bool anySet = false;
    size_t pos = 8;

    for (size_t entry = 0; entry < count; ++entry)
    {
        if (size - pos < 2)
            return false;
        const auto length = (size_t) juce::ByteOrder::littleEndianShort (bytes + pos);
        pos += 2;
        if (length < 1 || length > 127 || size - pos < length + 4)
            return false;

        const juce::String name (juce::CharPointer_ASCII (reinterpret_cast<const char*> (bytes + pos)), length);
        pos += length;
        const float value = readFloat (bytes + pos);
        pos += 4;
        if (! std::isfinite (value))
            return false;

        const int index = trackedParameterIndex (name);
        // An unknown name is skipped, but its bytes have already been consumed, so reading goes on
        // with the next entry.
        if (index < 0)
            continue;

        const float q = comparison.quantiseNormalisedValue (index, value);
        // A repeated name is accepted only when its quantised value equals the one already stored.
        if (set[index] && baselines[index] != q)
            return false;
        baselines[index] = q;
        set[index] = true;
        anySet = true;
    }

    // At least one known name is required, and no bytes may follow the last entry.
    return anySet && pos == size;
}
} // namespace dravmok
