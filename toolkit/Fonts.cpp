/*
 * Builds the plug-in's typefaces from font bytes compiled into the binary and hands out fonts
 * drawn in them. Each getter creates its face on first call through a function-local static: the
 * bytes pass looksLikeFontData, then createSystemTypefaceFor, then withSystemFontFallback, and
 * later calls return the same pointer. The make…Font factories wrap a face at a height, or build a
 * system font by family name when the face is empty. pickEmbeddedTypeface and withEmbeddedTypeface
 * map any requested font onto one of the four faces by its name, style and boldness.
 */
#include "toolkit/Fonts.h"

#include "BinaryData.h"
#include "toolkit/FontFallback.h"

namespace
{
juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
{
    // Reads four bytes, most significant first, the byte order font files use for their numbers; p
    // must have four readable bytes.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// A font file starts with a known tag and a table directory whose tables all lie inside the
// data. Anything else is refused before FreeType sees it.
bool looksLikeFontData (const void* data, size_t size) noexcept
{
    if (data == nullptr || size < 12)
        return false;

    auto* bytes = static_cast<const juce::uint8*> (data);
    const auto tag = readBigEndian32 (bytes);

    if (tag == 0x74746366) // "ttcf": a collection; check its first font's offset
    {
        // A collection header needs 16 bytes to reach the first-font offset at byte 12.
        if (size < 16)
            return false;
        const auto numFonts = readBigEndian32 (bytes + 8);
        const auto first = (size_t) readBigEndian32 (bytes + 12);
        // The offset must leave room for a 12-byte font header: with size 100, an offset of 88
        // passes and 90 is refused. The nested check sees only the bytes from that offset on.
        return numFonts > 0 && first >= 12 && first <= size - 12 && looksLikeFontData (bytes + first, size - first);
    }

    if (tag != 0x00010000 && tag != 0x74727565 /* "true" */ && tag != 0x4f54544f /* "OTTO" */)
        return false;

    // The table count is the 16-bit number at byte 4, at most 65535, so the product below cannot
    // overflow.
    const size_t numTables = ((size_t) bytes[4] << 8) | bytes[5];
    // Each directory record is 16 bytes after the 12-byte header, so 6 tables need 108 bytes and a
    // 100-byte buffer is refused.
    if (numTables == 0 || 12 + numTables * 16 > size)
        return false;

    for (size_t i = 0; i < numTables; ++i)
    {
        auto* record = bytes + 12 + i * 16;
        // Offset and length are widened to 64 bits so their sum cannot wrap around and slip under
        // the bound.
        const auto offset = (juce::uint64) readBigEndian32 (record + 8);
        const auto length = (juce::uint64) readBigEndian32 (record + 12);
        if (offset + length > (juce::uint64) size)
            return false;
    }

    return true;
}

juce::Font makeFont (juce::Typeface::Ptr face, const juce::String& family, bool bold, float height)
{
    // An empty face, which means the bytes were refused, falls back to a system font found by
    // family name and bold flag.
    if (face != nullptr)
        return juce::Font (face).withHeight (height);

    return juce::Font (family, height, bold ? juce::Font::bold : juce::Font::plain);
}

} // namespace

// Embedded faces live until the process ends: widgets of several plug-in instances share them,
// and the framework's glyph cache may refer to them after the last window closes. The cell stays
// reachable from its static, so leak checkers see no leak.
static const juce::Typeface::Ptr* immortalTypeface (const char* data, int size)
{
    // A negative size becomes 0, which looksLikeFontData refuses, so the cell then holds an empty
    // pointer.
    return new juce::Typeface::Ptr (makeTypefaceFromFontData (data, (size_t) juce::jmax (0, size)));
}

juce::Typeface::Ptr makeTypefaceFromFontData (const void* data, size_t size)
{
    if (! looksLikeFontData (data, size))
        return {};

    return withSystemFontFallback (juce::Typeface::createSystemTypefaceFor (data, size), data, size);
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    // Function-local static: the face is made once on first call, and every later call copies the
    // same pointer.
    static const auto* face = immortalTypeface (BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize);
    return *face;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    static const auto* face = immortalTypeface (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize);
    return *face;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    static const auto* face = immortalTypeface (BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize);
    return *face;
}

juce::Typeface::Ptr getMontserratMediumTypeface()
{
    static const auto* face = immortalTypeface (BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize);
    return *face;
}

const juce::String& montserratFamilyName()
{
    static const juce::String name ("Montserrat");
    return name;
}

const juce::String& montserratLightFamilyName()
{
    static const juce::String name ("Montserrat Light");
    return name;
}

const juce::String& jostFamilyName()
{
    static const juce::String name ("Jost");
    return name;
}

juce::Font makeMontserratBoldFont (float height) { return makeFont (getMontserratBoldTypeface(), montserratFamilyName(), true, height); }
juce::Font makeMontserratLightFont (float height) { return makeFont (getMontserratLightTypeface(), montserratLightFamilyName(), false, height); }
juce::Font makeMontserratMediumFont (float height) { return makeFont (getMontserratMediumTypeface(), montserratFamilyName(), false, height); }
juce::Font makeJostBlackFont (float height) { return makeFont (getJostBlackTypeface(), jostFamilyName(), false, height); }
juce::Font makeMontserratBoldFontNoFallback (float height) { return makeMontserratBoldFont (height); }
juce::Font makeMontserratMediumFontNoFallback (float height) { return makeMontserratMediumFont (height); }

juce::Typeface::Ptr pickEmbeddedTypeface (const juce::Font& font)
{
    // Lower-cased so that any capitalisation of the family name matches.
    const auto name = font.getTypefaceName().toLowerCase();

    if (name.contains ("montserrat"))
    {
        // A face made from the font file reports "Montserrat" with the weight as its style.
        if (name.contains ("light") || font.getTypefaceStyle().toLowerCase().contains ("light"))
            return getMontserratLightTypeface();
        if (font.isBold())
            return getMontserratBoldTypeface();
        return getMontserratMediumTypeface();
    }

    if (name.contains ("jost"))
        return getJostBlackTypeface();

    // Any other family is drawn in Montserrat Medium.
    return getMontserratMediumTypeface();
}

juce::Font withEmbeddedTypeface (const juce::Font& font)
{
    // The pick is empty when the embedded bytes were refused; the font is then returned as it
    // came.
    auto face = pickEmbeddedTypeface (font);
    if (face == nullptr)
        return font;

    // Only height, horizontal scale, kerning and underline are copied; the weight comes from the
    // chosen face.
    juce::Font embedded (face);
    embedded.setHeight (font.getHeight());
    embedded.setHorizontalScale (font.getHorizontalScale());
    embedded.setExtraKerningFactor (font.getExtraKerningFactor());
    embedded.setUnderline (font.isUnderlined());
    return embedded;
}
