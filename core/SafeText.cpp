#include "core/SafeText.h"

#include "core/PlatformPaths.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

bool readLocaleFreeDecimal (const std::string& text, double& value)
{
    if (text.empty())
        return false;

    // from_chars ignores the locale; it takes no leading '+'.
    const auto* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto* last = text.data() + text.size();
    double result = 0.0;
    const auto [end, error] = std::from_chars (first, last, result);
    if (error != std::errc() || end != last || ! std::isfinite (result))
        return false;

    value = result;
    return true;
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

namespace
{
// Our documents are at most a few levels deep (state > slot text, parameters > PARAM); the
// framework's parser recurses once per level, so a deeper text is refused before it gets there.
constexpr int maxXmlNesting = 8;

bool isXmlNameChar (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool isXmlSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWith (juce::String::CharPointerType p, const char* ascii) noexcept
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
}

// p is at '&'. Accepts the five predefined entities and a character reference to a Unicode
// scalar value, and moves past the ';'. Anything else (a name only a DOCTYPE could define, a
// reference to a code point that would make ill-formed text) refuses the document.
bool skipEntity (juce::String::CharPointerType& p) noexcept
{
    ++p;
    for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        const int length = (int) std::strlen (name);
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;
    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    juce::uint32 value = 0;
    int digits = 0;
    for (;; ++p)
    {
        const int d = hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
        if (d < 0)
            break;
        if (++digits > (hex ? 6 : 7))
            return false;
        value = value * (hex ? 16u : 10u) + (juce::uint32) d;
    }
    if (digits == 0 || *p != ';')
        return false;
    ++p;
    return value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
}

// One linear walk that accepts plain markup only: elements with quoted attributes, text, the
// predefined entities and comments, nested at most maxXmlNesting deep. Refused: any other "<!"
// (DOCTYPE, ENTITY, CDATA), processing instructions, raw '<' in attribute values and anything
// the framework would read in a way this walk does not follow. On what it accepts, the walk and
// the framework's parser see the same tags, so its depth is the parser's recursion depth.
bool isPlainShallowMarkup (juce::String::CharPointerType p) noexcept
{
    int depth = 0;
    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return true;
        if (c == '&')
        {
            if (! skipEntity (p))
                return false;
            continue;
        }
        if (c != '<')
        {
            ++p;
            continue;
        }

        if (p[1] == '!')
        {
            if (! startsWith (p, "<!--"))
                return false;
            p += 4;
            const int end = p.indexOf (juce::CharPointer_ASCII ("-->"));
            if (end < 0)
                return false;
            p += end + 3;
            continue;
        }
        if (p[1] == '?')
            return false;
        if (p[1] == '/')
        {
            const int end = p.indexOf ((juce::juce_wchar) '>');
            if (end < 0)
                return false;
            p += end + 1;
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        ++p;
        if (! isXmlNameChar (*p))
            return false;
        while (isXmlNameChar (*p))
            ++p;

        for (;;)
        {
            while (isXmlSpace (*p))
                ++p;
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                break;
            }
            if (*p == '>')
            {
                ++p;
                if (++depth > maxXmlNesting)
                    return false;
                break;
            }

            if (! isXmlNameChar (*p))
                return false;
            while (isXmlNameChar (*p))
                ++p;
            while (isXmlSpace (*p))
                ++p;
            if (*p != '=')
                return false;
            ++p;
            while (isXmlSpace (*p))
                ++p;
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;
            while (*p != quote)
            {
                if (*p == 0 || *p == '<')
                    return false;
                if (*p == '&')
                {
                    if (! skipEntity (p))
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            ++p;
        }
    }
}
} // namespace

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

    if (! isPlainShallowMarkup (p))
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

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;
    if (! platform::readRegularFile (file, maxBytes, bytes))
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

bool readTextFileLines (const juce::File& file, juce::int64 maxBytes, juce::StringArray& lines)
{
    lines.clear();
    juce::MemoryBlock bytes;
    juce::String text;
    if (! platform::readRegularFile (file, maxBytes, bytes) || ! stringFromUtf8 (bytes.getData(), bytes.getSize(), text))
        return false;
    lines.addLines (text);
    return true;
}
} // namespace dravmok
