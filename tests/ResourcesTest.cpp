/*
 * Checks the embedded resource table against the generated binary data. It holds 150 entries: the
 * presets, whose relative paths give 14 categories, followed by the assets listed below. It also
 * checks that names follow from file names and that their hashes differ. Lookup by name must match
 * exactly even when two hashes collide, lookup by file name ignores case, and images and fonts
 * must load with their expected sizes.
 */
#include "core/EmbeddedResources.h"

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <set>

using namespace dravmok;

namespace
{
// Resource name of a file: letters, digits and "_" stay, space and "." become "_", the rest goes.
std::string resourceNameFor (const std::string& fileName)
{
    std::string name;
    for (char c : fileName)
    {
        // For "CE One-ish.qor": the space becomes "_", the "-" is dropped and the "." becomes "_",
        // giving "CE_Oneish_qor".
        if (std::isalnum ((unsigned char) c) || c == '_')
            name += c;
        else if (c == ' ' || c == '.')
            name += '_';
    }
    return name;
}

struct AssetCase
{
    const char* name;
    int width;   // 0 for fonts
    int height;
    int bytes;   // exact size where the asset is a published file, else 0
};

// Listed in the order the assets follow the presets in the table. A width of 0 marks a font, whose
// byte count is checked instead.
const AssetCase assets[] = {
    { "dravMOK_BG_png", 1696, 1280, 0 },
    { "dravMOK_KNOB_BLUE_png", 128, 128, 0 },
    { "dravMOK_KNOB_AZZURRO_png", 128, 128, 0 },
    { "dravMOK_KNOB_SKYBLUE_png", 128, 128, 0 },
    { "dravMOK_SLIDER_AZZURRO_png", 80, 80, 0 },
    { "dravMOK_SLIDER_SKYBLUE_png", 80, 80, 0 },
    { "JostBlack_ttf", 0, 0, 61692 },
    { "MontserratBold_ttf", 0, 0, 335788 },
    { "MontserratLight_ttf", 0, 0, 330888 },
    { "MontserratMedium_ttf", 0, 0, 330872 },
    { "ZUNK_KNOB_WHITE_png", 128, 128, 0 },
};
} // namespace

TEST (EmbeddedResources, TableHoldsPresetsThenAssetsInOrder)
{
    ASSERT_EQ (getNumEmbeddedResources(), 150);

    std::set<std::string> categories;
    for (int i = 0; i < numShippedPresets; ++i)
    {
        const auto& row = shippedPresetTable[(size_t) i];
        const std::string path (row.relativePath);
        // Each preset path is "category/file". The part before the first slash is its category,
        // and the rest must be the file name the table reports.
        const auto slash = path.find ('/');
        ASSERT_NE (slash, std::string::npos) << path;
        categories.insert (path.substr (0, slash));

        EXPECT_STREQ (getEmbeddedResourceName (i), row.resourceName) << i;
        EXPECT_EQ (std::string (getEmbeddedResourceFileName (i)), path.substr (slash + 1)) << i;
    }
    EXPECT_EQ (categories.size(), 14u);
    EXPECT_STREQ (shippedPresetTable.back().relativePath, "Factory/Default.qor");

    for (int i = 0; i < (int) std::size (assets); ++i)
        EXPECT_STREQ (getEmbeddedResourceName (numShippedPresets + i), assets[i].name);

    // Indices outside 0..149 return nullptr instead of a name.
    EXPECT_EQ (getEmbeddedResourceName (150), nullptr);
    EXPECT_EQ (getEmbeddedResourceName (-1), nullptr);
}

TEST (EmbeddedResources, NamesFollowTheFileNameRuleAndHashesAreDistinct)
{
    EXPECT_EQ (resourceNameFor ("CE One-ish.qor"), "CE_Oneish_qor");
    std::set<unsigned int> hashes;
    for (int i = 0; i < getNumEmbeddedResources(); ++i)
    {
        const char* name = getEmbeddedResourceName (i);
        EXPECT_EQ (resourceNameFor (getEmbeddedResourceFileName (i)), name);
        hashes.insert (embeddedResourceNameHash (name));

        const auto found = findEmbeddedResource (name);
        ASSERT_TRUE (found) << name;
        int size = 0;
        // The lookup must return the very pointer and size that BinaryData holds for that name.
        EXPECT_EQ (found.data, BinaryData::getNamedResource (name, size)) << name;
        EXPECT_EQ (found.size, size);
    }
    // 150 distinct hashes means no two real resource names collide.
    EXPECT_EQ (hashes.size(), 150u);
}

TEST (EmbeddedResources, LookupIsExact)
{
    const auto def = findEmbeddedResource ("Default_qor");
    ASSERT_TRUE (def);
    // The size of the committed Factory/Default.qor (the document's number formatting decides it).
    EXPECT_EQ (def.size, 1444);
    EXPECT_TRUE (juce::String::fromUTF8 (def.data, def.size).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Wrong case, a trailing space, a missing suffix, the file-name form and the empty string all
    // fail, because matching is exact.
    for (const char* missing : { "default_qor", "", "Default", "Default_qor ", "Default.qor" })
        EXPECT_FALSE (findEmbeddedResource (missing)) << missing;
    EXPECT_FALSE (findEmbeddedResource (nullptr));

    // A different name with the same hash: raise one byte by one and lower the next by 31.
    const char* collider = "Default_qpS";
    ASSERT_EQ (embeddedResourceNameHash (collider), embeddedResourceNameHash ("Default_qor"));
    int size = 0;
    // BinaryData returns data for the colliding name. findEmbeddedResource also compares the name
    // itself and so returns no data and size 0.
    EXPECT_NE (BinaryData::getNamedResource (collider, size), nullptr);   // the hash alone would match
    const auto collided = findEmbeddedResource (collider);
    EXPECT_EQ (collided.data, nullptr);
    EXPECT_EQ (collided.size, 0);

    // Bytes above 127 count as negative values in the hash.
    EXPECT_EQ (embeddedResourceNameHash ("\xC3"), (unsigned int) -61);

    // The file-name lookup ignores case and does not accept a resource name.
    EXPECT_EQ (findEmbeddedResourceByFileName ("default.QOR").data, def.data);
    EXPECT_FALSE (findEmbeddedResourceByFileName ("Default_qor"));
}

TEST (EmbeddedResources, ImagesAndFontsHaveTheirSizes)
{
    for (const auto& asset : assets)
    {
        const auto found = findEmbeddedResource (asset.name);
        ASSERT_TRUE (found) << asset.name;
        if (asset.bytes > 0)
            EXPECT_EQ (found.size, asset.bytes) << asset.name;

        if (asset.width > 0)
        {
            const auto image = juce::ImageFileFormat::loadFrom (found.data, (size_t) found.size);
            ASSERT_TRUE (image.isValid()) << asset.name;
            EXPECT_EQ (image.getWidth(), asset.width) << asset.name;
            EXPECT_EQ (image.getHeight(), asset.height) << asset.name;
            // The 128 and 80 pixel knob and slider images must have a fully transparent top-left
            // pixel.
            if (asset.width == 128 || asset.width == 80)
                EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << asset.name << " has a transparent corner";
        }
        else
        {
            // A font passes if the framework can build a typeface from its data.
            auto typeface = juce::Typeface::createSystemTypefaceFor (found.data, (size_t) found.size);
            ASSERT_NE (typeface, nullptr) << asset.name;
        }
    }
}
