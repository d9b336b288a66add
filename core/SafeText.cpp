#include "core/SafeText.h"

namespace dravmok
{
bool isWellFormedUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* p = static_cast<const juce::uint8*> (data);
    if (p == nullptr)
        return numBytes == 0;

    size_t i = 0;
    while (i < numBytes)
    {
        const juce::uint8 c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint8 low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (c >= 0xc2 && c <= 0xdf)      extra = 1;
        else if (c == 0xe0)              { extra = 2; low = 0xa0; }
        else if (c == 0xed)              { extra = 2; high = 0x9f; }
        else if (c >= 0xe1 && c <= 0xef) extra = 2;
        else if (c == 0xf0)              { extra = 3; low = 0x90; }
        else if (c >= 0xf1 && c <= 0xf3) extra = 3;
        else if (c == 0xf4)              { extra = 3; high = 0x8f; }
        else                             return false;

        if (numBytes - i <= (size_t) extra)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + (size_t) k] & 0xc0) != 0x80)
                return false;
        i += (size_t) extra + 1;
    }
    return true;
}

double readDoubleValue (const juce::String& text)
{
    // Find the exponent's digits the way the framework's reader walks the text.
    auto p = text.getCharPointer();
    int index = 0;
    auto advance = [&p, &index] { ++p; ++index; };

    while (p.isWhitespace())
        advance();
    if (*p == '-' || *p == '+')
        advance();
    bool anyDigit = false;
    while (p.isDigit()) { advance(); anyDigit = true; }
    if (*p == '.')
    {
        advance();
        while (p.isDigit()) { advance(); anyDigit = true; }
    }
    if (! anyDigit || (*p != 'e' && *p != 'E'))
        return text.getDoubleValue();

    advance();
    if (*p == '-' || *p == '+')
        advance();
    const int digitsStart = index;
    while (*p == '0')
        advance();
    int significant = 0;
    while (p.isDigit()) { advance(); ++significant; }

    // Any exponent beyond five digits is already far outside the range of a double.
    if (significant <= 5)
        return text.getDoubleValue();
    return (text.substring (0, digitsStart) + "99999").getDoubleValue();
}

bool stringFromUtf8 (const void* data, size_t numBytes, juce::String& result)
{
    const auto* p = static_cast<const char*> (data);
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (p))
    {
        p += 3;
        numBytes -= 3;
    }

    if (numBytes > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (p, numBytes))
        return false;

    result = numBytes == 0 ? juce::String() : juce::String::fromUTF8 (p, (int) numBytes);
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    // Processing instructions and comments may lead the document; after the root element starts,
    // none is allowed. One linear walk over the text.
    auto p = text.getCharPointer();
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        const bool instruction = juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<?"), 2) == 0;
        const bool comment = juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!--"), 4) == 0;
        if (! instruction && ! comment)
            break;

        p += instruction ? 2 : 4;
        const int end = p.indexOf (juce::CharPointer_ASCII (instruction ? "?>" : "-->"));
        if (end < 0)
            return {};
        p += end + (instruction ? 2 : 3);
    }

    if (p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0)
        return {};
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes)
{
    // Same layout the framework writes: magic, text length, UTF-8 text.
    if (data == nullptr || numBytes <= 8 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};
    if (juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto declared = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (declared <= 0)
        return {};

    const auto length = (size_t) juce::jmin ((juce::int64) numBytes - 8, declared);
    const auto* text = static_cast<const char*> (data) + 8;
    if (! isWellFormedUtf8 (text, length))
        return {};

    return parseXmlText (juce::String::fromUTF8 (text, (int) length));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    const bool utf16 = bytes.getSize() >= 2 && ((b[0] == 0xff && b[1] == 0xfe) || (b[0] == 0xfe && b[1] == 0xff));

    // UTF-16 files are decoded unit by unit into a terminated buffer, which stays in bounds.
    juce::String text;
    if (utf16)
        text = juce::String::createStringFromData (bytes.getData(), (int) juce::jmin (bytes.getSize(), (size_t) std::numeric_limits<int>::max()));
    else if (! stringFromUtf8 (bytes.getData(), bytes.getSize(), text))
        return {};
    return parseXmlText (text);
}

bool readTextFileLines (const juce::File& file, juce::StringArray& lines)
{
    lines.clear();
    juce::MemoryBlock bytes;
    juce::String text;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || ! stringFromUtf8 (bytes.getData(), bytes.getSize(), text))
        return false;
    lines.addLines (text);
    return true;
}
} // namespace dravmok
