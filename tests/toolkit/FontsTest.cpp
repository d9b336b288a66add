#include "support/GuiTestKit.h"
#include "toolkit/Fonts.h"

#include <gtest/gtest.h>

namespace
{
juce::Image renderText (const juce::Font& font, const juce::String& text = "Rag Wiggle 0123")
{
    return testkit::renderWith (220, 40, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 30);
    }, juce::Colours::white);
}

juce::Font nameOnly (const juce::String& name, int style = juce::Font::plain)
{
    return juce::Font (name, 20.0f, style);
}
} // namespace

TEST (EmbeddedFonts, TheFourFacesLoadFromTheResources)
{
    for (auto face : { getJostBlackTypeface(), getMontserratBoldTypeface(), getMontserratLightTypeface(), getMontserratMediumTypeface() })
        ASSERT_NE (face, nullptr);

    // One face per accessor for the whole process.
    EXPECT_EQ (getJostBlackTypeface().get(), getJostBlackTypeface().get());
    EXPECT_EQ (makeJostBlackFont (12.0f).getTypefacePtr().get(), getJostBlackTypeface().get());
    EXPECT_EQ (makeMontserratMediumFontNoFallback (12.0f).getTypefacePtr().get(), getMontserratMediumTypeface().get());
    EXPECT_EQ (makeMontserratBoldFont (12.0f).getTypefacePtr().get(), getMontserratBoldTypeface().get());
    EXPECT_EQ (makeMontserratLightFont (12.0f).getTypefacePtr().get(), getMontserratLightTypeface().get());
    EXPECT_FLOAT_EQ (makeMontserratBoldFont (17.5f).getHeight(), 17.5f);
}

TEST (EmbeddedFonts, TypefaceRuleTable)
{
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

    for (const auto& c : cases)
        EXPECT_EQ (pickEmbeddedTypeface (c.font).get(), c.expected.get()) << c.font.getTypefaceName();
}

TEST (EmbeddedFonts, TextReallyComesOutInTheEmbeddedFace)
{
    const auto system = renderText (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain));
    const auto medium = renderText (makeMontserratMediumFontNoFallback (20.0f));
    const auto jost = renderText (makeJostBlackFont (20.0f));

    EXPECT_GT (testkit::countDifferentPixels (system, medium), 100);
    EXPECT_GT (testkit::countDifferentPixels (medium, jost), 100);

    // A font that only names a family comes out in the embedded face once it is mapped.
    const auto mapped = renderText (withEmbeddedTypeface (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain)));
    EXPECT_EQ (testkit::countDifferentPixels (mapped, medium), 0);
}

TEST (EmbeddedFonts, BytesThatAreNotAFontGiveNoTypeface)
{
    const juce::String notAFont ("<?xml version=\"1.0\"?><DravMOKParams/>");
    EXPECT_EQ (makeTypefaceFromFontData (notAFont.toRawUTF8(), notAFont.getNumBytesAsUTF8()), nullptr);
    EXPECT_EQ (makeTypefaceFromFontData (nullptr, 0), nullptr);

    // A real font cut short: its table directory points past the end.
    juce::MemoryBlock font;
    {
        juce::MemoryOutputStream out (font, false);
        const char header[] = { 0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0 };
        out.write (header, sizeof (header));
        const char record[] = { 'c', 'm', 'a', 'p', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0x10, 0 };
        out.write (record, sizeof (record));
    }
    EXPECT_EQ (makeTypefaceFromFontData (font.getData(), font.getSize()), nullptr);

    // A damaged font (right tag, nothing behind it) never reaches the framework.
    const char tagOnly[] = { 't', 'r', 'u', 'e', 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (makeTypefaceFromFontData (tagOnly, sizeof (tagOnly)), nullptr);
}
