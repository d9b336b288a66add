/*
 * Checks the embedded typefaces: each accessor hands out one shared face that the make…Font
 * helpers reuse, pickEmbeddedTypeface maps a font's name and style to one of the four faces, and
 * withEmbeddedTypeface makes a font that only names a family draw in that face. renderText draws
 * one black line on white, so two images can be compared pixel by pixel with
 * testkit::countDifferentPixels. makeTypefaceFromFontData must give no typeface for bytes that are
 * not a whole font. The last two tests check two things: characters the faces lack fall back to a
 * system font, and covered text renders exactly as the face loaded alone would draw it.
 */
#include "BinaryData.h"
#include "support/GuiTestKit.h"
#include "toolkit/Fonts.h"

#include <gtest/gtest.h>

namespace
{
// Draws the text at x 4 on baseline 30 in a width by 40 image over white, so ink at heights near
// 20 stays inside the image and images of equal width line up for comparison.
juce::Image renderText (const juce::Font& font, const juce::String& text = "Rag Wiggle 0123", int width = 220)
{
    return testkit::renderWith (width, 40, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 30);
    }, juce::Colours::white);
}

// Builds a font from a family name, height 20 and a style only, with no typeface attached, so the
// rule table sees just what a caller would name.
juce::Font nameOnly (const juce::String& name, int style = juce::Font::plain)
{
    return juce::Font (name, 20.0f, style);
}
} // namespace

TEST (EmbeddedFonts, TheFourFacesLoadFromTheResources)
{
    // ASSERT stops the test on a missing face, so the pointer comparisons below never compare two
    // nulls.
    for (auto face : { getJostBlackTypeface(), getMontserratBoldTypeface(), getMontserratLightTypeface(), getMontserratMediumTypeface() })
        ASSERT_NE (face, nullptr);

    // One face per accessor for the whole process.
    EXPECT_EQ (getJostBlackTypeface().get(), getJostBlackTypeface().get());
    // The helpers must wrap the very same shared typeface object, not another one loaded from the
    // same bytes, so pointer equality is the check.
    EXPECT_EQ (makeJostBlackFont (12.0f).getTypefacePtr().get(), getJostBlackTypeface().get());
    EXPECT_EQ (makeMontserratMediumFontNoFallback (12.0f).getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_EQ (makeMontserratBoldFont (12.0f).getTypefacePtr().get(), getMontserratBoldTypeface().get());
    EXPECT_EQ (makeMontserratLightFont (12.0f).getTypefacePtr().get(), getMontserratLightTypeface().get());
    // The requested height passes through unchanged.
    EXPECT_FLOAT_EQ (makeMontserratBoldFont (17.5f).getHeight(), 17.5f);
}

TEST (EmbeddedFonts, TypefaceRuleTable)
{
    // The rows show the rules: a light name wins, a bold style picks bold only for a Montserrat
    // name matched regardless of case, a Jost name picks the black face whatever weight it names,
    // and any other name, even the default sans-serif in bold, falls to the medium face.
    struct Case { juce::Font font; juce::Typeface::Ptr expected; };
    const Case cases[] = {
        { nameOnly ("Montserrat Light Italic"), getMontserratLightTypeface() },
        { nameOnly ("MONTSERRAT", juce::Font::bold), getMontserratBoldTypeface() },
        { nameOnly ("Montserrat"), getMontserratMediumTypeface() },
        { nameOnly ("Jost Medium"), getJostBlackTypeface() },
        { nameOnly ("Arial"), getMontserratMediumTypeface() },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold), getMontserratMediumTypeface() },
        // Faces made from the files name the weight in the style.
        { makeMontserratLightFont (14.0f), getMontserratLightTypeface() },
        { makeMontserratBoldFont (14.0f), getMontserratBoldTypeface() },
        { makeJostBlackFont (14.0f), getJostBlackTypeface() },
    };

    // The typeface name is streamed on failure so the failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (pickEmbeddedTypeface (c.font).get(), c.expected.get()) << c.font.getTypefaceName();
}

TEST (EmbeddedFonts, TextReallyComesOutInTheEmbeddedFace)
{
    // The system sans-serif must look different from the medium face, and medium from Jost, or the
    // exact comparison further down would prove nothing.
    const auto system = renderText (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain));
    const auto medium = renderText (makeMontserratMediumFontNoFallback (20.0f));
    const auto jost = renderText (makeJostBlackFont (20.0f));

    // More than 100 differing pixels is taken as visibly different faces at height 20.
    EXPECT_GT (testkit::countDifferentPixels (system, medium), 100);
    EXPECT_GT (testkit::countDifferentPixels (medium, jost), 100);

    // A font that only names a family comes out in the embedded face once it is mapped.
    const auto mapped = renderText (withEmbeddedTypeface (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain)));
    // Zero differences: the mapped default sans-serif must draw pixel-identical to the medium
    // face, as the rule table says it maps there.
    EXPECT_EQ (testkit::countDifferentPixels (mapped, medium), 0);
}

TEST (EmbeddedFonts, BytesThatAreNotAFontGiveNoTypeface)
{
    // Valid UTF-8 text that is not a font must give no typeface.
    const juce::String notAFont ("<?xml version=\"1.0\"?><DravMOKParams/>");
    EXPECT_EQ (makeTypefaceFromFontData (notAFont.toRawUTF8(), notAFont.getNumBytesAsUTF8()), nullptr);
    // Null data with size zero is rejected as well.
    EXPECT_EQ (makeTypefaceFromFontData (nullptr, 0), nullptr);

    // A real font cut short: its table directory points past the end.
    juce::MemoryBlock font;
    {
        // The scope ends the stream before the block is read, so the block holds exactly the bytes
        // written.
        juce::MemoryOutputStream out (font, false);
        const char header[] = { 0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0 };
        out.write (header, sizeof (header));
        const char record[] = { 'c', 'm', 'a', 'p', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0x10, 0 };
        out.write (record, sizeof (record));
    }
    // Only a header and one table record are written, 28 bytes in all.
    EXPECT_EQ (makeTypefaceFromFontData (font.getData(), font.getSize()), nullptr);

    // A damaged font (right tag, nothing behind it) never reaches the framework.
    const char tagOnly[] = { 't', 'r', 'u', 'e', 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (makeTypefaceFromFontData (tagOnly, sizeof (tagOnly)), nullptr);
}

TEST (EmbeddedFonts, CharactersTheFacesLackAreDrawnWithASystemFontThatHasThem)
{
    // U+FDD0 is a noncharacter that no font has: every face draws its empty box for it.
    const auto boxes = [] (int count) { return juce::String::repeatedString (juce::String::charToString (0xfdd0), count); };
    // Reads the byte literals as UTF-8 text rather than as plain chars.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    // Letters and a symbol that none of the embedded faces has (they do have a few Greek
    // letters, such as mu and omega, as symbols), and that DejaVu Sans (fonts-dejavu-core,
    // installed by tools/deps.sh) covers.
    struct Case { const char* what; juce::Font font; juce::String text, asBoxes; };
    // Each row pairs a text with the same text where every uncovered character is a box, so
    // spaces, Latin letters and digits line up in both renderings.
    const Case cases[] = {
        { "Greek in the header font", makeMontserratMediumFontNoFallback (20.0f), utf8 ("\xce\x93\xce\xb5\xce\xb9\xce\xac \xcf\x83\xce\xbf\xcf\x85"), boxes (4) + " " + boxes (3) },
        { "snowman in the header font", makeMontserratMediumFontNoFallback (20.0f), utf8 ("Snow \xe2\x98\x83"), "Snow " + boxes (1) },
        { "Greek in bold", makeMontserratBoldFontNoFallback (20.0f), utf8 ("\xce\xa6\xce\xad\xce\xb3\xce\xb3\xce\xbf\xcf\x82"), boxes (6) },
        { "Armenian in light", makeMontserratLightFont (20.0f), utf8 ("\xd5\x80\xd5\xa1\xd5\xb5"), boxes (3) },
        { "snowman in Jost", makeJostBlackFont (20.0f), utf8 ("\xe2\x98\x83 12"), boxes (1) + " 12" },
    };

    for (const auto& c : cases)
    {
        // Width 300 keeps the longest row inside the image.
        const auto drawn = renderText (c.font, c.text, 300);
        const auto asBoxes = renderText (c.font, c.asBoxes, 300);
        // The box rendering must leave ink; an empty image would let any drawn text count as
        // different.
        ASSERT_FALSE (testkit::inkBounds (asBoxes, juce::Colours::white).isEmpty()) << c.what;
        // More than 40 differing pixels means the uncovered characters came out as real glyphs
        // from another font rather than as boxes.
        EXPECT_GT (testkit::countDifferentPixels (drawn, asBoxes), 40)
            << c.what << ": drawn as empty boxes (is fonts-dejavu-core installed? tools/deps.sh installs it)";
    }
}

TEST (EmbeddedFonts, TextTheFacesCoverLooksExactlyAsInTheFaceAlone)
{
    struct Case { juce::Font font; const char* data; int size; };
    // Each entry pairs a helper's font with the raw bytes of the same face, so the face can be
    // loaded again on its own.
    const Case faces[] = {
        { makeMontserratMediumFontNoFallback (17.0f), BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize },
        { makeMontserratBoldFontNoFallback (17.0f), BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize },
        { makeMontserratLightFont (17.0f), BinaryData::MontserratLight_ttf, BinaryData::MontserratLight_ttfSize },
        { makeJostBlackFont (17.0f), BinaryData::JostBlack_ttf, BinaryData::JostBlack_ttfSize },
    };
    // Every character of both texts must be one the faces cover, or fallback would make the exact
    // comparison fail.
    const juce::String texts[] = { "Default", juce::String (juce::CharPointer_UTF8 ("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, Chorus 0123")) };

    for (const auto& face : faces)
    {
        // Loads the face straight from its bytes at the same height; the assert below makes sure
        // both fonts name the same face, so any difference comes from the helper's font handling.
        const auto alone = juce::Font (juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size)).withHeight (17.0f);
        ASSERT_EQ (alone.getTypefaceName(), face.font.getTypefaceName());

        for (const auto& text : texts)
        {
            // The glyph cache knows fonts by name, style and height, not by face: empty it
            // between the two renderings so each really draws with its own face.
            juce::Typeface::clearTypefaceCache();
            const auto ours = renderText (face.font, text, 300);
            juce::Typeface::clearTypefaceCache();
            const auto plain = renderText (alone, text, 300);
            juce::Typeface::clearTypefaceCache();

            // Tolerance 0 demands identical pixels, and the widths must match exactly too, so
            // fallback never alters layout of covered text.
            EXPECT_EQ (testkit::countDifferentPixels (ours, plain, 0), 0) << face.font.getTypefaceName() << " " << face.font.getTypefaceStyle() << ": " << text;
            EXPECT_EQ (face.font.getStringWidthFloat (text), alone.getStringWidthFloat (text)) << text;
        }
    }
}
