/*
 * On Linux and BSD, wraps an embedded typeface so characters it lacks are drawn from installed
 * system fonts through fontconfig and FreeType; elsewhere the face is returned unchanged.
 * withSystemFontFallback reads the embedded font's bytes once for its character list, em-to-height
 * ratio and weight, then builds the wrapper. The wrapper hands text the face covers straight to
 * the face; otherwise it splits text into face runs and single system glyphs, whose numbers carry
 * a high bit so outline and edge-table requests find the cached system outline. Loaded glyphs, the
 * sorted font list and opened system faces sit under one mutex until the wrapper dies, which also
 * releases its FreeType library.
 */
#include "toolkit/FontFallback.h"

#if JUCE_LINUX || JUCE_BSD

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// The framework's FreeType faces number each glyph by its character code (below 0x110000). A
// glyph taken from a system font carries this bit on top of its character code, so the
// framework's glyph cache, which knows glyphs by font name, style, height and number, never
// mixes a system glyph with the face's glyph (or box) for the same character.
constexpr int systemGlyphBit = 1 << 30;

// C0 controls, DEL and C1 controls (such as 0x0a or 0x85) count as covered, so they never start a
// system font search.
bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// Receives FreeType's outline callbacks; scale turns font units into units of font height, and y
// is negated because FreeType's y grows upward while a juce::Path's grows downward.
struct PathBuilder
{
    juce::Path& path;
    float scale;

    float x (const FT_Vector* v) const noexcept { return scale * (float) v->x; }
    float y (const FT_Vector* v) const noexcept { return -scale * (float) v->y; }

    static PathBuilder& from (void* user) noexcept { return *static_cast<PathBuilder*> (user); }

    // Every FreeType contour starts with a move, so the previous contour is closed here; returning
    // 0 tells FreeType to go on.
    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& b = from (user);
        if (! b.path.isEmpty())
            b.path.closeSubPath();
        b.path.startNewSubPath (b.x (to), b.y (to));
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& b = from (user);
        b.path.lineTo (b.x (to), b.y (to));
        return 0;
    }

    // FreeType's conic segments are quadratic Bézier curves.
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& b = from (user);
        b.path.quadraticTo (b.x (control), b.y (control), b.x (to), b.y (to));
        return 0;
    }

    static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& b = from (user);
        b.path.cubicTo (b.x (c1), b.y (c1), b.x (c2), b.y (c2), b.x (to), b.y (to));
        return 0;
    }
};

class SystemFallbackTypeface final : public juce::Typeface
{
public:
    // `covered`: the face's characters, sorted. `emPerHeight`: the face's em as a share of the
    // font height (the framework scales a face so that ascender minus descender is the height).
    SystemFallbackTypeface (juce::Typeface::Ptr faceToWrap, FT_Library libraryToOwn, std::vector<juce::juce_wchar> coveredCharacters,
                            float emPerHeight, int fontconfigWeight)
        : juce::Typeface (faceToWrap->getName(), faceToWrap->getStyle()),
          face (std::move (faceToWrap)),
          library (libraryToOwn),
          covered (std::move (coveredCharacters)),
          systemEmPerHeight (emPerHeight),
          weight (fontconfigWeight)
    {
    }

    // Faces opened from the owned library are closed before the library itself is released.
    ~SystemFallbackTypeface() override
    {
        for (auto& entry : systemFaces)
            if (entry.second != nullptr)
                FT_Done_Face (entry.second);
        if (sortedFonts != nullptr)
            FcFontSetDestroy (sortedFonts);
        FT_Done_FreeType (library);
    }

    // Line metrics always come from the wrapped face, so a system glyph never changes line height.
    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    bool isHinted() const override { return face->isHinted(); }
    bool isSuitableForFont (const juce::Font& font) const override { return face->isSuitableForFont (font); }

    // Checking the text loads, or finds in the cache, the system glyph of each character the face
    // lacks; the widths then add face runs and system advances.
    float getStringWidth (const juce::String& text) override
    {
        if (! needsSystemGlyphs (text))
            return face->getStringWidth (text);

        float width = 0.0f;
        forEachRun (text,
                    [&] (const juce::String& run) { width += face->getStringWidth (run); },
                    [&] (juce::juce_wchar, const Glyph& glyph) { width += glyph.advance; });
        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        if (! needsSystemGlyphs (text))
        {
            face->getGlyphPositions (text, glyphs, xOffsets);
            return;
        }

        // The offsets list holds one more entry than glyphs, starting at 0. Example: a face run
        // "ab" of width 1.1 then a system glyph of advance 0.6 gives offsets 0, 0.5, 1.1, 1.7;
        // each run's leading 0 is skipped because x already stands there.
        float x = 0.0f;
        xOffsets.add (x);
        forEachRun (text,
                    [&] (const juce::String& run)
                    {
                        juce::Array<int> runGlyphs;
                        juce::Array<float> runOffsets;
                        face->getGlyphPositions (run, runGlyphs, runOffsets);
                        for (int i = 0; i < runGlyphs.size(); ++i)
                        {
                            glyphs.add (runGlyphs.getUnchecked (i));
                            xOffsets.add (x + runOffsets[i + 1]);
                        }
                        x += runOffsets[runGlyphs.size()];
                    },
                    [&] (juce::juce_wchar c, const Glyph& glyph)
                    {
                        // Face glyph numbers stay below 0x110000, so bit 30 can never collide with
                        // them.
                        glyphs.add (systemGlyphBit | (int) c);
                        x += glyph.advance;
                        xOffsets.add (x);
                    });
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if ((glyphNumber & systemGlyphBit) == 0)
            return face->getOutlineForGlyph (glyphNumber, path);

        // Clearing the bit recovers the character code.
        if (const auto* glyph = systemGlyph ((juce::juce_wchar) (glyphNumber & ~systemGlyphBit)))
        {
            path = glyph->path;
            return true;
        }
        return false;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        if ((glyphNumber & systemGlyphBit) == 0)
            return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        if (const auto* glyph = systemGlyph ((juce::juce_wchar) (glyphNumber & ~systemGlyphBit)))
            if (! glyph->path.isEmpty())
                return new juce::EdgeTable (glyph->path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                            glyph->path, transform);
        return nullptr;
    }

private:
    struct Glyph
    {
        juce::Path path;  // normalised to a font height of 1, origin on the baseline
        float advance = 0.0f;
    };

    bool faceHas (juce::juce_wchar c) const
    {
        // binary_search relies on covered being sorted, which withSystemFontFallback does.
        return isControlCharacter (c) || std::binary_search (covered.begin(), covered.end(), c);
    }

    // The system glyph for a character the face lacks; null when the face has it or no system
    // font does (the face's box is drawn then).
    const Glyph* glyphFromSystem (juce::juce_wchar c)
    {
        return faceHas (c) ? nullptr : systemGlyph (c);
    }

    bool needsSystemGlyphs (const juce::String& text)
    {
        // Stops at the first character needing a system glyph.
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            if (glyphFromSystem (t.getAndAdvance()) != nullptr)
                return true;
        return false;
    }

    // Splits the text into runs the face draws and single characters a system font draws.
    template <typename OnRun, typename OnSystemGlyph>
    void forEachRun (const juce::String& text, OnRun&& onRun, OnSystemGlyph&& onSystemGlyph)
    {
        auto runStart = text.getCharPointer();
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            // here is the position before the current character, so a face run never includes the
            // system character that ends it.
            const auto here = t;
            const auto c = t.getAndAdvance();
            if (const auto* glyph = glyphFromSystem (c))
            {
                if (here != runStart)
                    onRun (juce::String (runStart, here));
                onSystemGlyph (c, *glyph);
                runStart = t;
            }
        }
        // The tail after the last system glyph is drawn by the face.
        if (! runStart.isEmpty())
            onRun (juce::String (runStart));
    }

    // Looked up once per character and kept: entries are never removed, so a returned glyph
    // stays valid while other threads add more.
    const Glyph* systemGlyph (juce::juce_wchar c)
    {
        // The lock is held while loading, so a first lookup may hold other threads back during the
        // font search. A failed search stores an empty optional, so that character is never
        // searched again.
        const std::lock_guard<std::mutex> hold (lock);
        auto [entry, isNew] = glyphs.try_emplace (c);
        if (isNew)
            entry->second = loadSystemGlyph (c);
        // Map nodes do not move when others are inserted, so the returned pointer stays valid.
        return entry->second.has_value() ? &*entry->second : nullptr;
    }

    // The first outline font, in fontconfig's order for a sans-serif face of this weight, that
    // has the character.
    std::optional<Glyph> loadSystemGlyph (juce::juce_wchar c)
    {
        // Sorting is tried once; if it fails every later lookup finds nothing.
        if (sortedFonts == nullptr && ! sortAttempted)
        {
            sortAttempted = true;
            sortedFonts = sortSystemFonts();
        }
        if (sortedFonts == nullptr)
            return {};

        for (int i = 0; i < sortedFonts->nfont; ++i)
        {
            auto* font = sortedFonts->fonts[i];
            FcCharSet* charset = nullptr;
            FcBool outline = FcTrue;
            FcChar8* file = nullptr;
            int index = 0;

            // Fonts without the character are skipped, as are fonts marked non-outline; a font
            // that says nothing about outline counts as one.
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch || ! FcCharSetHasChar (charset, (FcChar32) c))
                continue;
            if (FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
                continue;
            if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // A font that names no index keeps face index 0.
            FcPatternGetInteger (font, FC_INDEX, 0, &index);

            // A file that will not open, or lacks an outline for the character, moves the search
            // to the next font.
            if (auto glyph = loadGlyph (openSystemFace (reinterpret_cast<const char*> (file), index), c))
                return glyph;
        }
        return {};
    }

    // The pattern asks for a scalable sans-serif face of the embedded face's weight; config and
    // default substitution fill in the rest, and the sort is not trimmed, so fonts adding no new
    // coverage stay in the list.
    FcFontSet* sortSystemFonts() const
    {
        auto* pattern = FcPatternCreate();
        if (pattern == nullptr)
            return nullptr;

        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern, FC_WEIGHT, weight);
        FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy (pattern);
        return fonts;
    }

    FT_Face openSystemFace (const char* file, int index)
    {
        // Faces are cached by file and index, failures as null, so a broken file is never
        // reopened. Only reached under systemGlyph's lock.
        auto [entry, isNew] = systemFaces.try_emplace ({ std::string (file), index }, nullptr);
        if (isNew && FT_New_Face (library, file, index, &entry->second) != 0)
            entry->second = nullptr;
        return entry->second;
    }

    std::optional<Glyph> loadGlyph (FT_Face systemFace, juce::juce_wchar c) const
    {
        // A zero units_per_EM would divide by zero in the scale below.
        if (systemFace == nullptr || systemFace->units_per_EM == 0)
            return {};

        const auto index = FT_Get_Char_Index (systemFace, (FT_ULong) c);
        // Index 0 is FreeType's missing glyph. The outline is loaded in font units without
        // hinting, and only outline glyphs are used.
        if (index == 0
            || FT_Load_Glyph (systemFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || systemFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return {};

        // The system font's em becomes the face's em, so both scripts come out the same size.
        Glyph glyph;
        // Example: an embedded face with ascender 900, descender -300 and 1000 units per em gives
        // emPerHeight 0.833; a system font with 2048 units per em then scales an advance of 2048
        // units to 0.833 of the font height, matching the face's em.
        PathBuilder builder { glyph.path, systemEmPerHeight / (float) systemFace->units_per_EM };
        const FT_Outline_Funcs funcs { PathBuilder::moveTo, PathBuilder::lineTo, PathBuilder::conicTo, PathBuilder::cubicTo, 0, 0 };
        if (FT_Outline_Decompose (&systemFace->glyph->outline, &funcs, &builder) != 0)
            return {};
        // moveTo closes only earlier contours, so the last one is closed here.
        if (! glyph.path.isEmpty())
            glyph.path.closeSubPath();

        // The advance uses the same scale, so it is in font heights like the outline.
        glyph.advance = builder.scale * (float) systemFace->glyph->metrics.horiAdvance;
        return glyph;
    }

    const juce::Typeface::Ptr face;
    const FT_Library library;
    const std::vector<juce::juce_wchar> covered;
    const float systemEmPerHeight;
    const int weight;

    std::mutex lock; // guards everything below: the framework may measure or draw text on any thread
    std::map<juce::juce_wchar, std::optional<Glyph>> glyphs;
    std::map<std::pair<std::string, int>, FT_Face> systemFaces;
    FcFontSet* sortedFonts = nullptr;
    bool sortAttempted = false;
};

} // namespace

juce::Typeface::Ptr withSystemFontFallback (juce::Typeface::Ptr face, const void* data, size_t size)
{
    // Without the font's bytes there is nothing to read, so no fallback is added.
    if (face == nullptr || data == nullptr || size == 0)
        return face;

    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return face;

    FT_Face bytes = nullptr;
    // The bytes are read in place and the face is closed before returning, so data need only live
    // during this call.
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &bytes) != 0)
    {
        FT_Done_FreeType (library);
        return face;
    }

    std::vector<juce::juce_wchar> covered;
    FT_UInt glyphIndex = 0;
    // Walks every character the face maps; the loop ends when FreeType reports glyph index 0.
    for (auto c = FT_Get_First_Char (bytes, &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char (bytes, c, &glyphIndex))
        covered.push_back ((juce::juce_wchar) c);
    std::sort (covered.begin(), covered.end());

    // Example: ascender 900, descender -300, 1000 units per em gives 1000 / 1200 = 0.833; a font
    // with no line height falls back to 1.
    const auto lineHeight = (float) (bytes->ascender - bytes->descender);
    const auto emPerHeight = lineHeight > 0.0f ? (float) bytes->units_per_EM / lineHeight : 1.0f;

    int weight = FC_WEIGHT_REGULAR;
    // A version of 0xffff marks an OS/2 table FreeType could not use. The weight class is
    // converted to fontconfig's scale, never below thin: 700 becomes FC_WEIGHT_BOLD.
    if (const auto* os2 = static_cast<const TT_OS2*> (FT_Get_Sfnt_Table (bytes, FT_SFNT_OS2)); os2 != nullptr && os2->version != 0xffff)
        weight = juce::jmax (FC_WEIGHT_THIN, FcWeightFromOpenType ((int) os2->usWeightClass));

    FT_Done_Face (bytes);
    // The library handle now belongs to the wrapper, which frees it on destruction.
    return new SystemFallbackTypeface (std::move (face), library, std::move (covered), emPerHeight, weight);
}

#else

// Without fontconfig and FreeType fallback, the face is returned as given.
juce::Typeface::Ptr withSystemFontFallback (juce::Typeface::Ptr face, const void*, size_t)
{
    return face;
}

#endif
