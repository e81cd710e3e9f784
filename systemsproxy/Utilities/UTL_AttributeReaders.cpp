/*
 * Turns XML text into numbers, vectors, strings and lists, and searches element trees by tag or
 * attribute. Child-element settings mostly pass through ReadSetting, which pairs a conversion with
 * one of two absence tests; the choice of test decides what an empty text means. Comma-separated
 * values are cut up by ForEachToken on a stack copy, and ParseFloats writes over components the
 * caller has already filled with defaults. Values held as XML attributes take a separate path,
 * where the fallback is used just for a missing attribute or a null element.
 */
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

#include "UTL_XmlElement.h"
#include "Utility/CR_CStr.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Both sizes include the terminating zero.
constexpr size_t k_vectorTextSize = 256;
constexpr size_t k_listTextSize = 4096;

// Reads the first character at once, so the text must not be null.
bool IsEmptyText(const char* text)
{
    return text[0] == '\0';
}
// Under this test an empty text counts as a value and goes on to the conversion.
bool IsDefaultText(const char* text)
{
    return std::strcmp(text, "Default") == 0;
}

// Every reader: find the child, test for absence, convert its text.
template <class T, class Convert, class Absent>
T ReadSetting(const utlXmlElement* element, const crString& name, const T& fallback, Convert convert, Absent absent)
{
    // A null element is treated like a missing child, so callers can chain lookups without testing
    // first.
    const utlXmlElement* child = element != nullptr ? element->FindChild(name) : nullptr;
    // The absence test runs before the conversion, because atof and atoi would turn an empty text
    // into 0 and hide the fallback.
    if (child == nullptr || absent(child->GetText()))
        return fallback;
    return convert(child->GetText());
}

// Splits a copy of the text (cut to the buffer) at the separators and hands each token over.
template <size_t Size, class Take>
void ForEachToken(const char* text, const char* separators, Take take)
{
    char buffer[Size];
    // strtok_r writes zeros over the separators, so it must work on a copy. A null text becomes an
    // empty one and yields no tokens.
    crCStr_Copy(buffer, text != nullptr ? text : "", Size);
    char* state = nullptr;
    // The position is kept in a local variable, so take may itself split another text. Tokens
    // point into the local buffer and are gone when this function returns.
    for (char* token = strtok_r(buffer, separators, &state); token != nullptr;
         token = strtok_r(nullptr, separators, &state))
        take(token);
}

// Up to count floats into components; the others keep what they hold.
void ParseFloats(const char* text, float* components, int count)
{
    // Counts tokens, not commas: "1,,3" puts 1 in the first component and 3 in the second, and the
    // third keeps its default. Tokens beyond count are skipped, which keeps the writes inside the
    // array.
    int index = 0;
    ForEachToken<k_vectorTextSize>(text, ",", [&](const char* token) {
        if (index < count)
            components[index++] = float(std::atof(token));
    });
}
}  // namespace

// ---------------------------------------------------------------------------
bool utlParseBool(const char* text)
{
    // Any other text is false, including "1", "yes" and " true" with a leading space.
    return strcasecmp(text, "true") == 0;
}

float utlParseFloat(const char* text)
{
    // atof stops at the first character that does not fit: "12.5m" gives 12.5.
    return float(std::atof(text));
}

maVector2D utlParseVector2(const char* text)
{
    float c[2] = {0.0f, 0.0f};
    ParseFloats(text, c, 2);
    return maVector2D(c[0], c[1]);
}

maVector3D utlParseVector3(const char* text)
{
    return utlParseVector3OrDefault(text, maVector3D(0.0f, 0.0f, 0.0f));
}

maVector4D utlParseVector4(const char* text)
{
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ParseFloats(text, c, 4);
    return maVector4D(c[0], c[1], c[2], c[3]);
}

maQuaternion utlParseQuaternion(const char* text)
{
    // Starts as the identity rotation, w first, so an empty text means no rotation. The components
    // are not normalised here.
    float c[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    ParseFloats(text, c, 4);
    return maQuaternion(c[0], c[1], c[2], c[3]);
}

maVector3D utlParseVector3OrDefault(const char* text, const maVector3D& fallback)
{
    // Seeding with the fallback lets a short text override just the leading components: "5" over
    // (1, 2, 3) gives (5, 2, 3).
    float c[3] = {fallback.x, fallback.y, fallback.z};
    ParseFloats(text, c, 3);
    return maVector3D(c[0], c[1], c[2]);
}

void utlParseIntList(const char* text, utlIntList& list)
{
    ForEachToken<k_listTextSize>(text, ",", [&](const char* token) { list.push_back(std::atoi(token)); });
}

uint32_t utlSplitString(const crString& text, utlStringList& list, const char* separators)
{
    // The whole text, however long: a temporary copy to cut up.
    char* buffer = new char[text.size() + 1];
    // The extra byte is the terminator, which strtok_r needs to find the end.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    // Counts this call's tokens, not the list's length: "a||b" split at "|" adds 2, whatever the
    // list held before.
    uint32_t added = 0;
    char* state = nullptr;
    for (char* token = strtok_r(buffer, separators, &state); token != nullptr;
         token = strtok_r(nullptr, separators, &state))
    {
        list.push_back(crString(token));
        ++added;
    }
    delete[] buffer;
    return added;
}

bool utlIsNameInList(const utlStringList& names, const crString& name)
{
    for (const crString& candidate : names)
        if (crCStr_Compare(candidate.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
float utlReadAttributeFloat(const utlXmlElement* element, const crString& name, float fallback)
{
    return ReadSetting(element, name, fallback, utlParseFloat, IsEmptyText);
}

int32_t utlReadAttributeInt(const utlXmlElement* element, const crString& name, int32_t fallback)
{
    return ReadSetting(element, name, fallback, [](const char* t) { return int32_t(std::atoi(t)); }, IsEmptyText);
}

uint32_t utlReadAttributeUnsigned(const utlXmlElement* element, const crString& name, uint32_t fallback)
{
    // Goes through the signed conversion, so "-1" arrives as 4294967295.
    return ReadSetting(element, name, fallback, [](const char* t) { return uint32_t(std::atoi(t)); }, IsEmptyText);
}

bool utlReadAttributeBool(const utlXmlElement* element, const crString& name, bool fallback)
{
    // An empty child text gives false even when the fallback is true, since just "Default" counts
    // as absent here.
    return ReadSetting(element, name, fallback, utlParseBool, IsDefaultText);
}

const char* utlReadAttributeText(const utlXmlElement* element, const crString& name, const char* fallback)
{
    // Hands back the child's own text pointer or the fallback pointer without copying, so the
    // result is valid no longer than its source.
    return ReadSetting(element, name, fallback, utlParseText, IsDefaultText);
}

int32_t utlReadAttributeEnum(const utlXmlElement* element, const crString& name, const char* const* names,
                             int32_t count, int32_t fallback)
{
    const char* text = utlReadAttributeText(element, name, "");
    // Null entries are gaps in the table: they match nothing but still count, so with {"A", null,
    // "C"} the text "C" gives 2.
    for (int32_t i = 0; i < count; ++i)
        if (names[i] != nullptr && std::strcmp(names[i], text) == 0)
            return i;
    return fallback;
}

maVector2D utlReadAttributeVector2(const utlXmlElement* element, const crString& name, const maVector2D& fallback)
{
    return ReadSetting(element, name, fallback, utlParseVector2, IsEmptyText);
}

maVector3D utlReadAttributeVector3(const utlXmlElement* element, const crString& name, const maVector3D& fallback)
{
    // The fallback replaces the whole vector, not single components: "5" with fallback (1, 2, 3)
    // gives (5, 0, 0).
    return ReadSetting(element, name, fallback, utlParseVector3, IsEmptyText);
}

maQuaternion utlReadAttributeQuaternion(const utlXmlElement* element, const crString& name,
                                        const maQuaternion& fallback)
{
    // An empty text gives the identity rotation here, not the fallback, unlike the vector readers.
    return ReadSetting(element, name, fallback, utlParseQuaternion, IsDefaultText);
}

crString utlReadAttributeString(const utlXmlElement* element, const crString& name, const crString& fallback)
{
    return ReadSetting(element, name, fallback, [](const char* t) { return crString(t); }, IsDefaultText);
}

void utlReadAttributeIntList(const utlXmlElement* element, const crString& name, utlIntList& list)
{
    // There is no test for "Default": that word would be one token and append 0. An empty text
    // appends nothing.
    if (const utlXmlElement* child = element != nullptr ? element->FindChild(name) : nullptr)
        utlParseIntList(child->GetText(), list);
}

// ---------------------------------------------------------------------------
float utlReadXmlAttributeFloat(const utlXmlElement* element, const crString& name, float fallback)
{
    const char* value = element != nullptr ? element->GetAttribute(name) : nullptr;
    return value != nullptr ? utlParseFloat(value) : fallback;
}

void utlReadColour(const utlXmlElement* element, float out[4])
{
    static const char* const kNames[4] = {"r", "g", "b", "a"};
    // The factor is 1/255, so 255 gives 1 and 51 gives 0.2. Values are not clamped, and a missing
    // component, alpha included, is 0.
    for (int i = 0; i < 4; ++i)
        out[i] = element != nullptr ? utlReadXmlAttributeFloat(element, crString(kNames[i]), 0.0f) * 0.003921569f : 0.0f;
}

namespace
{
// Components "X", "Y", "Z", "W" (the first count) less the offset's; all 0 without element.
void ReadComponents(const utlXmlElement* element, const float* offset, float* out, int count)
{
    static const char* const kNames[4] = {"X", "Y", "Z", "W"};
    // The offset is also taken from a missing attribute: without "X" and with offset 10 the result
    // is -10, whereas a null element gives 0.
    for (int i = 0; i < count; ++i)
        out[i] = element != nullptr ? utlReadXmlAttributeFloat(element, crString(kNames[i]), 0.0f) - offset[i] : 0.0f;
}
}  // namespace

maVector2D utlReadVector2D(const utlXmlElement* element, const maVector2D& offset)
{
    // Copied into an array so that one indexed helper can serve the two, three and four component
    // forms.
    const float o[2] = {offset.x, offset.y};
    float c[2];
    ReadComponents(element, o, c, 2);
    return maVector2D(c[0], c[1]);
}

maVector3D utlReadVector3D(const utlXmlElement* element, const maVector3D& offset)
{
    const float o[3] = {offset.x, offset.y, offset.z};
    float c[3];
    ReadComponents(element, o, c, 3);
    return maVector3D(c[0], c[1], c[2]);
}

maVector4D utlReadVector4D(const utlXmlElement* element, const maVector4D& offset)
{
    const float o[4] = {offset.x, offset.y, offset.z, offset.w};
    float c[4];
    ReadComponents(element, o, c, 4);
    return maVector4D(c[0], c[1], c[2], c[3]);
}

int32_t utlReadXmlAttributeInt(const utlXmlElement* element, const crString& name, int32_t fallback)
{
    const char* value = element != nullptr ? element->GetAttribute(name) : nullptr;
    return value != nullptr ? int32_t(std::atoi(value)) : fallback;
}

crString utlReadXmlAttributeString(const utlXmlElement* element, const crString& name, const crString& fallback)
{
    const char* value = element != nullptr ? element->GetAttribute(name) : nullptr;
    return value != nullptr ? crString(value) : fallback;
}

// ---------------------------------------------------------------------------
utlXmlElement* utlFindChildWithAttribute(const utlXmlElement* element, const crString& attributeName,
                                         const crString& value)
{
    // Looks at direct children and, unlike the setting readers, needs a non-null element.
    for (utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        const utlXmlAttribute* attribute = child->FindAttribute(attributeName);
        if (attribute != nullptr && attribute->GetValue() == value)
            return child;
    }
    return nullptr;
}

void utlCollectElementsByTag(const utlXmlElement* element, const utlStringList& tags, utlElementList& result,
                             bool recursive)
{
    for (utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        // Tested once per child, so a tag listed twice still adds the child once.
        if (utlIsNameInList(tags, child->GetTag()))
            result.push_back(child);
        // Runs after the child itself is appended, which puts a parent ahead of its matching
        // descendants.
        if (recursive)
            utlCollectElementsByTag(child, tags, result, true);
    }
}

void utlFindElementsByTags(const utlXmlElement* element, const crString& tagText, uint32_t* count,
                           utlElementList& result, bool recursive)
{
    utlStringList tags;
    utlSplitString(tagText, tags, "|");
    utlCollectElementsByTag(element, tags, result, recursive);
    // The result is not cleared first, so the count includes earlier entries: 2 already there and
    // 3 found give 5.
    if (count != nullptr)
        *count = uint32_t(result.size());
}
