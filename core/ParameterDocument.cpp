/*
 * Reads, checks, repairs and edits parameter documents: value trees whose PARAM children each hold
 * an id and a plain value. isValidParameterXml accepts or rejects XML as a whole.
 * completeParameterTree rewrites a tree into one snapped PARAM per parameter. The smaller helpers
 * set, copy, remove, default or snap single entries, some at any depth and some among direct
 * children only. Ids are resolved through the AudioProcessorValueTreeState, and ids it does not
 * know are skipped or rejected. encodeStateTree turns a finished tree into JUCE's binary XML
 * block.
 */
#include "core/ParameterDocument.h"
#include "core/SafeText.h"

#include "core/Parameters.h"

#include <cmath>
#include <vector>

namespace dravmok
{
namespace
{
const juce::Identifier paramTag ("PARAM");
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");

bool isParamTree (const juce::ValueTree& t) { return t.hasType (paramTag); }

juce::RangedAudioParameter* knownParameter (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // An empty id is treated as unknown without asking the state.
    return id.isEmpty() ? nullptr : state.getParameter (id);
}

// Visits descendants depth first, calling fn on each PARAM before descending into it, so nested
// documents are reached too.
template <typename Fn>
void forEachParamDeep (juce::ValueTree& tree, Fn&& fn)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        if (isParamTree (child))
            fn (child);
        forEachParamDeep (child, fn);
    }
}

juce::ValueTree makeParam (const juce::String& id, double value)
{
    juce::ValueTree param (paramTag);
    param.setProperty (idAttribute, id, nullptr);
    param.setProperty (valueAttribute, value, nullptr);
    return param;
}

// Looks only at direct children, unlike presetTreeHasParam.
bool hasDirectParam (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (isParamTree (child) && child.getProperty (idAttribute).toString() == id)
            return true;
    return false;
}
} // namespace

// Accepts an optional sign, then digits with an optional fraction (at least one digit in all, so
// ".5" and "5." pass), then an optional exponent with at least one digit, and nothing after. "1e",
// "0x10", "inf" and "1.5 dB" fail. result is left untouched on failure.
bool parseStrictNumber (const juce::String& text, double& result)
{
    const auto t = text.trim();
    auto p = t.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (p.isDigit()) { ++p; ++digits; }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit()) { ++p; ++digits; }
    }
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! p.isDigit())
            return false;
        while (p.isDigit())
            ++p;
    }

    if (! p.isEmpty())
        return false;

    // The grammar check does not bound magnitude, so the parsed value is still checked for
    // finiteness.
    const double v = readDoubleValue (t);
    if (! std::isfinite (v))
        return false;

    result = v;
    return true;
}

bool isValidParameterXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    // The root tag must be the state's own type, so a document of another tree type is refused.
    if (! xml.hasTagName (state.state.getType().toString()))
        return false;

    // Holds the ids already met with their values. A repeat passes only with the same number, so
    // "0.5" and "5e-1" for one id pass.
    std::vector<std::pair<juce::String, double>> seen;

    for (auto* child = xml.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        // Text nodes come back as elements without a tag name, so they fail this too.
        if (! child->hasTagName ("PARAM") || child->getFirstChildElement() != nullptr)
            return false;
        if (! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            return false;

        const auto id = child->getStringAttribute ("id");
        if (knownParameter (state, id) == nullptr)
            return false;

        double value = 0.0;
        if (! parseStrictNumber (child->getStringAttribute ("value"), value))
            return false;

        bool duplicate = false;
        for (const auto& [seenId, seenValue] : seen)
        {
            if (seenId == id)
            {
                if (! (seenValue == value))
                    return false;
                duplicate = true;
                break;
            }
        }
        if (! duplicate)
            seen.emplace_back (id, value);
    }
    return true;
}

// Example: the HPF default is normalised 0, which maps to 0 Hz (off) and snaps to 0.
double defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue());
    return parameter.getNormalisableRange().snapToLegalValue (parameter.convertFrom0to1 (normalised));
}

bool completeParameterTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
                            const juce::StringArray& leaveOut)
{
    if (! tree.isValid() || tree.getType() != state.state.getType())
        return false;

    // Edits happen on a deep copy that reaches the caller only at the end, which is how an early
    // return leaves the caller's tree as it was.
    auto copy = tree.createCopy();
    juce::StringArray kept;

    // i advances only when the child at i is kept, because after a removal the next child has
    // moved into slot i. Children that are not PARAM stay as they are.
    for (int i = 0; i < copy.getNumChildren();)
    {
        auto child = copy.getChild (i);
        if (! isParamTree (child))
        {
            ++i;
            continue;
        }

        const auto id = child.getProperty (idAttribute).toString();
        auto* parameter = knownParameter (state, id);
        // kept records the ids already accepted, so a later PARAM for the same id is removed along
        // with unknown and left-out ids.
        if (parameter == nullptr || leaveOut.contains (id) || kept.contains (id))
        {
            copy.removeChild (i, nullptr);
            continue;
        }

        double value = 0.0;
        if (! parseStrictNumber (child.getProperty (valueAttribute).toString(), value))
            return false;

        const auto& range = parameter->getNormalisableRange();
        // Example: an LPF value of 25000 clamps to the range end 20001 and snaps to 20001, its off
        // value.
        const auto clamped = juce::jlimit (range.start, range.end, (float) value);
        child.setProperty (valueAttribute, (double) range.snapToLegalValue (clamped), nullptr);
        kept.add (id);
        ++i;
    }

    // Any parameter still missing is appended at its default; left-out ids stay absent.
    for (auto* p : state.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! kept.contains (parameter->paramID) && ! leaveOut.contains (parameter->paramID))
                setParamValueInTree (copy, parameter->paramID, defaultPlainValue (*parameter));

    // tree now refers to the copy.
    tree = copy;
    return true;
}

// Unlike completeParameterTree, this parses string values leniently with readDoubleValue and never
// fails. A non-finite value falls back to the default. The value is then snapped, taken to
// normalised, clamped and taken back, so the stored plain value is one the parameter can reach.
// Example: a width stored as "3" snaps to the range end 2 and stays 2.
void snapStateTreeValues (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    forEachParamDeep (tree, [&state] (juce::ValueTree& param)
    {
        auto* parameter = knownParameter (state, param.getProperty (idAttribute).toString());
        if (parameter == nullptr || ! param.hasProperty (valueAttribute))
            return;

        const auto& stored = param.getProperty (valueAttribute);
        double v = stored.isString() ? readDoubleValue (stored.toString()) : (double) stored;
        if (! std::isfinite (v))
            v = defaultPlainValue (*parameter);

        float n = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue ((float) v));
        if (! std::isfinite (n))
            n = parameter->getDefaultValue();

        const float plain = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, n));
        if (std::isfinite (plain))
            param.setProperty (valueAttribute, (double) plain, nullptr);
    });
}

// Only rewrites PARAMs already present; nothing is added.
void writeDefaultValuesToTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    forEachParamDeep (tree, [&state] (juce::ValueTree& param)
    {
        if (auto* parameter = knownParameter (state, param.getProperty (idAttribute).toString()))
            param.setProperty (valueAttribute, defaultPlainValue (*parameter), nullptr);
    });
}

// Only direct children count as present, so a PARAM nested deeper does not stop one being
// appended. Ids the state does not know are skipped.
void addMissingTrackedParams (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    auto addOne = [&] (const juce::String& id)
    {
        if (hasDirectParam (tree, id))
            return;
        if (auto* parameter = knownParameter (state, id))
            tree.appendChild (makeParam (id, defaultPlainValue (*parameter)), nullptr);
    };

    addOne ("bypassOn");
    for (auto* id : trackedParameterIds)
        addOne (id);
}

bool presetTreeHasParam (const juce::ValueTree& tree, const juce::String& identifier)
{
    for (const auto& child : tree)
        if ((isParamTree (child) && child.getProperty (idAttribute).toString() == identifier)
            || presetTreeHasParam (child, identifier))
            return true;
    return false;
}

// Updates the first direct child carrying that id property; otherwise a new PARAM is appended at
// the end.
void setParamValueInTree (juce::ValueTree& tree, const juce::String& identifier, double value)
{
    auto param = tree.getChildWithProperty (idAttribute, identifier);
    if (! param.isValid())
    {
        param = makeParam (identifier, value);
        tree.appendChild (param, nullptr);
        return;
    }
    param.setProperty (valueAttribute, value, nullptr);
}

void removeParamElements (juce::ValueTree& tree, const juce::String& identifier)
{
    // Walks backwards so that removing a child does not shift the ones still to be visited; every
    // matching direct child goes.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (isParamTree (child) && child.getProperty (idAttribute).toString() == identifier)
            tree.removeChild (i, nullptr);
    }
}

bool copyParamElement (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& identifier)
{
    // The target's entries go first, so when the source has none the target ends without the id
    // and false is returned. The appended copy is deep, so later edits do not reach the source.
    removeParamElements (target, identifier);
    for (const auto& child : source)
    {
        if (isParamTree (child) && child.getProperty (idAttribute).toString() == identifier)
        {
            target.appendChild (child.createCopy(), nullptr);
            return true;
        }
    }
    return false;
}

void stripSlotProperties (juce::ValueTree& tree)
{
    tree.removeProperty ("isStateA", nullptr);
    tree.removeProperty ("presetName", nullptr);
    removeParamElements (tree, "bypassOn");
}

bool encodeStateTree (const juce::ValueTree& tree, juce::MemoryBlock& block)
{
    // The block is reset on both paths, and true needs a non-empty result.
    auto xml = tree.createXml();
    if (xml == nullptr)
    {
        block.reset();
        return false;
    }
    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block.getSize() > 0;
}
} // namespace dravmok
