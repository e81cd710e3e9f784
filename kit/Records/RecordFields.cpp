#include "kit/Records/RecordFields.h"

#include <cstring>

namespace Ostrel
{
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

void Read(ByteStream& stream, qBuffer& bytes)
{
    bytes.Clear();
    stream.ReadQBuffer(bytes);
}

void Read(ByteStream& stream, Buffer& bytes)
{
    bytes.Clear();
    stream.ByteStream::ReadBuffer(bytes);
}

}  // namespace RecordField
}  // namespace Ostrel
