#pragma once

#include "core/ParameterComparison.h"

namespace dravmok
{
// The byte record that carries one slot's 38 baselines in the host state: "DMBL", version 1, a
// count, then (name length, name, float) entries, all little-endian.
juce::MemoryBlock writeBaselineRecord (const float (&baselines)[numTrackedParameters]);

// Reads a record (or the legacy 152-byte array of 38 floats) into baselines. Returns false when
// the bytes are not acceptable; a refused record may have written some values, so callers that
// need the old values must keep a copy.
bool readBaselineRecord (const void* data, size_t size, const ParameterComparison& comparison,
                         float (&baselines)[numTrackedParameters]);
} // namespace dravmok
