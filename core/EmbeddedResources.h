#pragma once

#include <array>
#include <cstddef>

// Lookup of the resources compiled into the plug-in: the factory preset documents, the images
// and the fonts. Images and fonts can also be used directly through BinaryData.h.
namespace dravmok
{
struct EmbeddedResource
{
    const char* data = nullptr;
    int size = 0;

    explicit operator bool() const noexcept { return data != nullptr && size > 0; }
};

// The resource whose resource name equals `name` exactly (case-sensitive); empty otherwise.
EmbeddedResource findEmbeddedResource (const char* name) noexcept;

// The resource made from the file `fileName` (letter case ignored); empty otherwise.
EmbeddedResource findEmbeddedResourceByFileName (const char* fileName) noexcept;

// The hash that selects a resource by name: h = h * 31 + c over the name's bytes (taken as
// signed values), modulo 2^32.
unsigned int embeddedResourceNameHash (const char* name) noexcept;

int getNumEmbeddedResources() noexcept;
const char* getEmbeddedResourceName (int index) noexcept;      // e.g. "Default_qor"
const char* getEmbeddedResourceFileName (int index) noexcept;  // e.g. "Default.qor"

// One factory preset: its resource and its path below the preset root.
struct ShippedPresetEntry
{
    const char* resourceName;
    const char* relativePath;
};

inline constexpr int numShippedPresets = 139;
extern const std::array<ShippedPresetEntry, numShippedPresets> shippedPresetTable;
} // namespace dravmok
