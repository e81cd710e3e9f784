#include "kit/Records/RecordFields.h"

#include <cstring>

namespace Ostrel
{
namespace
{
// Texts take at least their 16-bit length, floats their 4 bytes.
constexpr uint32_t kSmallestText = 2;
constexpr uint32_t kFloatSize = 4;
}  // namespace

void WriteTextVector(ByteStream& stream, const TextVector& texts)
{
    stream.Write(uint32_t(texts.size()));
    for (const String& text : texts)
        stream.WriteString(text);
}

void ReadTextVector(ByteStream& stream, TextVector& texts)
{
    texts.clear();
    uint32_t count = 0;
    if (!stream.ReadCount(count, kSmallestText))
        return;
    texts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Nothing is appended once the bytes run out.
        String text;
        stream.ReadString(text);
        if (stream.HasError())
            return;
        texts.push_back(text);
    }
}

void WriteFloatList(ByteStream& stream, const FloatList& values)
{
    stream.Write(uint32_t(values.size()));
    for (float value : values)
        RecordField::Write(stream, value);
}

void ReadFloatList(ByteStream& stream, FloatList& values)
{
    values.clear();
    uint32_t count = 0;
    if (!stream.ReadCount(count, kFloatSize))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        float value = 0.0f;
        RecordField::Read(stream, value);
        if (stream.HasError())
            return;
        values.push_back(value);
    }
}

namespace RecordField
{
void Write(ByteStream& stream, const bool& value)
{
    // The stored byte itself: a record filled from raw bytes may hold any.
    uint8_t raw = 0;
    memcpy(&raw, &value, 1);
    stream.Write(uint8_t(raw != 0 ? 1 : 0));
}

void Write(ByteStream& stream, float value)
{
    uint32_t bits = 0;
    memcpy(&bits, &value, sizeof(bits));
    stream.Write(bits);
}

void Read(ByteStream& stream, float& value)
{
    // A value cut short keeps the bytes that did arrive in its low bytes.
    uint32_t bits = 0;
    memcpy(&bits, &value, sizeof(bits));
    stream.Read(bits);
    memcpy(&value, &bits, sizeof(bits));
}

void Read(ByteStream& stream, StationURLList& urls)
{
    urls.clear();
    ReadStationURLList(stream, urls);
}
}  // namespace RecordField
}  // namespace Ostrel
