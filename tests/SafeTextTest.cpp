#include "core/PluginProcessor.h"
#include "core/SafeText.h"
#include "PresetTestSupport.h"
#include "support/FileKinds.h"

#include <gtest/gtest.h>

namespace
{
// Text in the framework's binary XML layout, as a host hands a saved chunk back.
juce::MemoryBlock binaryXml (const char* text, size_t length)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) length);
    out.write (text, length);
    return out.getMemoryBlock();
}

// Loads the chunk and returns whether the instance's saved state stayed exactly as it was.
bool chunkLeavesStateUntouched (DravMOKAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock before, after;
    p.getStateInformation (before);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    p.getStateInformation (after);
    return before == after;
}
} // namespace

TEST (SafeText, Utf8Table)
{
    struct Case { std::vector<unsigned char> bytes; bool wellFormed; };
    const Case cases[] = {
        { {}, true },
        { { 'a', 'b', 'c' }, true },
        { { 0xc3, 0xa9 }, true },                   // é
        { { 0xe2, 0x82, 0xac }, true },             // €
        { { 0xf0, 0x9f, 0x8e, 0xb5 }, true },       // a four-byte character
        { { 'a', 0xe9 }, false },                   // truncated at the end
        { { 0xe2, 0x82 }, false },
        { { 0xf0, 0x9f, 0x8e }, false },
        { { 0xff, 'a' }, false },                   // never a lead byte
        { { 0x80 }, false },                        // stray continuation
        { { 0xc0, 0xaf }, false },                  // overlong
        { { 0xe0, 0x80, 0xaf }, false },            // overlong
        { { 0xed, 0xa0, 0x80 }, false },            // surrogate
        { { 0xf4, 0x90, 0x80, 0x80 }, false },      // above U+10FFFF
        { { 0xc3, 'a' }, false },                   // continuation missing
    };
    for (const auto& c : cases)
        EXPECT_EQ (dravmok::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (SafeText, IllFormedTextInAHostChunkIsRefusedUntouched)
{
    DravMOKAudioProcessor p;
    // A parameter document whose text ends inside a multi-byte sequence, then 0xff filler.
    const char text[] = "<DravMOKParams><PARAM id=\"mix\" value=\"0.5\"/></DravMOKParams>\xe9\xff\xff";
    const auto chunk = binaryXml (text, sizeof (text) - 1);
    EXPECT_TRUE (chunkLeavesStateUntouched (p, chunk));
    EXPECT_EQ (dravmok::parseXmlFromBinary (chunk.getData(), chunk.getSize()), nullptr);
}

TEST (SafeText, IllFormedPresetFileIsNotLoaded)
{
    DravMOKAudioProcessor p;
    auto* presets = p.getPresetManager();
    const auto file = presets->getUserFolder().getChildFile ("Broken.qor");
    const char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DravMOKParams><PARAM id=\"mix\" value=\"0.25\"/>\xf0\x9f</DravMOKParams>";
    ASSERT_TRUE (file.replaceWithData (text, sizeof (text) - 1));
    EXPECT_FALSE (presets->loadPresetFile (file));

    // The same document, well formed and with a byte-order mark, loads.
    const char good[] = "\xef\xbb\xbf<DravMOKParams><PARAM id=\"mix\" value=\"0.25\"/></DravMOKParams>";
    ASSERT_TRUE (file.replaceWithData (good, sizeof (good) - 1));
    EXPECT_TRUE (presets->loadPresetFile (file));
}

// Preset files, the settings file and the manifest are read only when they are regular files,
// also behind a link; a pipe that nobody writes is refused at once instead of waited on.
TEST (SafeText, OnlyRegularFilesAreRead)
{
    dravmok::testing::ScratchFolder scratch;
    ASSERT_TRUE ((scratch / "plain").replaceWithText ("<PROPERTIES/>\n"));
    ASSERT_EQ (symlink ("plain", (scratch / "link").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE ((scratch / "folder").createDirectory().wasOk());
    dravmok::testing::UnwrittenFifo pipe (scratch / "pipe");
    ASSERT_TRUE (pipe.wasMade());
    ASSERT_EQ (symlink ("pipe", (scratch / "link to pipe").getFullPathName().toRawUTF8()), 0);

    const std::pair<juce::File, bool> cases[] = {
        { scratch / "plain", true }, { scratch / "link", true }, { scratch / "folder", false },
        { scratch / "pipe", false }, { scratch / "link to pipe", false }, { scratch / "missing", false },
        { juce::File ("/dev/null"), false },
    };
    for (const auto& [file, readable] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (dravmok::parseXmlFile (file, 1024) != nullptr, readable);
        juce::StringArray lines;
        EXPECT_EQ (dravmok::readTextFileLines (file, 1024, lines), readable);
        EXPECT_EQ (lines[0], readable ? "<PROPERTIES/>" : "");
    }
    EXPECT_FALSE (pipe.releasedAReader()) << "a reader waited for the pipe to be written";
}

TEST (SafeText, DecimalReaderSurvivesAbsurdExponents)
{
    EXPECT_DOUBLE_EQ (dravmok::readDoubleValue (" 42.5 dB"), 42.5);
    EXPECT_DOUBLE_EQ (dravmok::readDoubleValue ("-1.5e3x"), -1500.0);
    EXPECT_DOUBLE_EQ (dravmok::readDoubleValue ("abc"), 0.0);
    EXPECT_TRUE (std::isinf (dravmok::readDoubleValue ("1e99999999999999")));
    EXPECT_TRUE (std::isinf (dravmok::readDoubleValue ("-2e000000099999999999")));
    EXPECT_DOUBLE_EQ (dravmok::readDoubleValue ("1e-99999999999999"), 0.0);
    EXPECT_DOUBLE_EQ (dravmok::readDoubleValue ("3e0000000000002"), 300.0);
}

TEST (SafeText, ProcessingInstructionsOnlyBeforeTheRoot)
{
    // The framework's parser never returns from the first of these; the others are fine.
    EXPECT_EQ (dravmok::parseXmlText ("<DravMOKParams><?x?>a</DravMOKParams>"), nullptr);
    EXPECT_EQ (dravmok::parseXmlText ("<DravMOKParams><PARAM id=\"mix\" value=\"1\"/><?x?></DravMOKParams>"), nullptr);
    EXPECT_EQ (dravmok::parseXmlText ("<?xml version=\"1.0\""), nullptr);
    EXPECT_NE (dravmok::parseXmlText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a -->\n<a><!--x-->b</a>"), nullptr);
    EXPECT_NE (dravmok::parseXmlText ("  <a x=\"?\"/>"), nullptr);

    // Through the host-state reader: refused, instance untouched, and it returns.
    DravMOKAudioProcessor p;
    const char text[] = "<DravMOKState><?x?>a</DravMOKState>";
    EXPECT_TRUE (chunkLeavesStateUntouched (p, binaryXml (text, sizeof (text) - 1)));
}

namespace
{
const char* const entityBomb
    = "<!DOCTYPE DravMOKParams [ <!ENTITY a \"xx&a;\"> ]><DravMOKParams><PARAM id=\"mix\" value=\"&a;\"/></DravMOKParams>";

juce::String nested (int levels)
{
    juce::String text;
    text.preallocateBytes ((size_t) levels * 8);
    for (int i = 0; i < levels; ++i)
        text << "<a>";
    for (int i = 0; i < levels; ++i)
        text << "</a>";
    return text;
}
} // namespace

TEST (SafeText, MarkupTable)
{
    struct Case { juce::String text; bool accepted; };
    const Case cases[] = {
        { entityBomb, false },
        { "<!DOCTYPE a><a/>", false },
        { "<!-- c --><!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&x;</a>", false },
        { "<a><!ENTITY b \"c\"></a>", false },
        { "<a><![CDATA[x]]></a>", false },
        { "<a x=\"&b;\"/>", false },                  // an entity only a DOCTYPE could define
        { "<a>&#0;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#12345678;</a>", false },
        { "<a>&amp</a>", false },
        { "<D>at<m>a&#x", false },                    // the framework's reader steps past the end
        { "<a x=\"&#x", false },
        { "<a x=\"<b>\"/>", false },
        { "<a x=b/>", false },
        { "<a \"x\"><b><c/></b></a>", false },
        { nested (9), false },
        { nested (100000), false },
        { nested (8), true },
        { "<a x='1' y = \"&amp;&LT;&gt;&quot;&apos;&#10;&#x41;\">t &amp; u > v<b/><!-- <!DOCTYPE --></a>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dravmok::parseXmlText (c.text) != nullptr, c.accepted) << c.text.substring (0, 80);

    const auto xml = dravmok::parseXmlText (cases[std::size (cases) - 1].text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("y"), "&<>\"'\nA");
}

TEST (SafeText, EntityBombAndDeepNestingLeaveTheInstanceUntouched)
{
    DravMOKAudioProcessor p;
    const auto bomb = juce::String (entityBomb).toStdString();
    EXPECT_TRUE (chunkLeavesStateUntouched (p, binaryXml (bomb.data(), bomb.size())));
    const auto deep = ("<DravMOKParams>" + nested (100000) + "</DravMOKParams>").toStdString();
    EXPECT_TRUE (chunkLeavesStateUntouched (p, binaryXml (deep.data(), deep.size())));

    // Hidden in a slot block of a current document: that slot is refused like any bad slot.
    const auto slot = binaryXml (bomb.data(), bomb.size());
    const auto state = ("<DravMOKState><STATE_A>" + slot.toBase64Encoding() + "</STATE_A><STATE_B>"
                        + slot.toBase64Encoding() + "</STATE_B></DravMOKState>").toStdString();
    EXPECT_TRUE (chunkLeavesStateUntouched (p, binaryXml (state.data(), state.size())));

    // And as a preset file.
    auto* presets = p.getPresetManager();
    const auto file = presets->getUserFolder().getChildFile ("Bomb.qor");
    ASSERT_TRUE (file.replaceWithText (entityBomb));
    EXPECT_FALSE (presets->loadPresetFile (file));
}
