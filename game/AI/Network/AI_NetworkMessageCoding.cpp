/*
 * Turns single message fields into values on the chunk stream and back, as pairs of writer and
 * reader that mirror each other. Every field passes through WriteValue or ReadValue with a
 * maximum, and the stream carries no tags, so a message must read its fields in the order and with
 * the maxima it wrote them. The vector, text and entity list codings are built from the word,
 * bounded and quantised ones. The three quantisers are shared, constant and made on first use.
 */
#include "AI/Network/AI_NetworkMessageCoding.h"

#include <bit>
#include <cstring>

#include "Tracing/CR_Log.h"

const ngQuantiser& aiNetworkCoding_AmountQuantiser()
{
    // Over 262143 steps the range 0 to 10000 gives a resolution of about 0.04. Changing the range
    // or the step count changes the wire format, so both ends must agree on it.
    static const ngQuantiser quantiser(0.0f, 10000.0f, 262143);
    return quantiser;
}

const ngQuantiser& aiNetworkCoding_ImpactQuantiser()
{
    static const ngQuantiser quantiser(-1.0f, 1.0f, 4095);
    return quantiser;
}

const ngQuantiser& aiNetworkCoding_PositionQuantiser()
{
    // The step count takes the full 32 bits, about 0.00005 per step, which is finer than a float
    // itself resolves near the ends of the range.
    static const ngQuantiser quantiser(-100000.0f, 100000.0f, 4294967295u);
    return quantiser;
}

bool aiNetworkCoding_CheckEntity(int32_t entityId)
{
    // -1 passes because it travels as the none code; 767 and above, or -2 and below, fail and are
    // reported.
    if (entityId >= -1 && entityId <= aiNetworkEntity_Largest)
        return true;
    // At the error level: a fatal report stops the program here, and the message is only dropped.
    crLog_Error("Entity ID (%d) exceeded maximum number of entities (%d) during serialisation", int(entityId),
                int(aiNetworkEntity_NoneCode));
    return false;
}

void aiNetworkCoding_WriteWord(ngChunkWriter& writer, uint32_t value)
{
    writer.WriteValue(value, 0xFFFFFFFFu);
}

uint32_t aiNetworkCoding_ReadWord(ngChunkReader& reader)
{
    return reader.ReadValue(0xFFFFFFFFu);
}

void aiNetworkCoding_WriteInt(ngChunkWriter& writer, int32_t value)
{
    aiNetworkCoding_WriteWord(writer, uint32_t(value));
}

int32_t aiNetworkCoding_ReadInt(ngChunkReader& reader)
{
    return int32_t(aiNetworkCoding_ReadWord(reader));
}

void aiNetworkCoding_WriteFloat(ngChunkWriter& writer, float value)
{
    aiNetworkCoding_WriteWord(writer, std::bit_cast<uint32_t>(value));
}

float aiNetworkCoding_ReadFloat(ngChunkReader& reader)
{
    return std::bit_cast<float>(aiNetworkCoding_ReadWord(reader));
}

void aiNetworkCoding_WriteBounded(ngChunkWriter& writer, uint32_t value, uint32_t bound)
{
    writer.WriteValue(value, bound);
}

uint32_t aiNetworkCoding_ReadBounded(ngChunkReader& reader, uint32_t bound)
{
    const uint32_t value = reader.ReadValue(bound);
    // The result never exceeds the bound, so callers can rely on the range without a second test.
    return value > bound ? bound : value;
}

void aiNetworkCoding_WriteFlag(ngChunkWriter& writer, bool value)
{
    writer.WriteValue(value ? 1u : 0u, 1u);
}

bool aiNetworkCoding_ReadFlag(ngChunkReader& reader)
{
    return reader.ReadValue(1u) != 0;
}

void aiNetworkCoding_WriteEntity(ngChunkWriter& writer, int32_t entityId)
{
    // 12 goes as 12 and -1 goes as 767; an id outside the range, such as 900, also goes as 767 and
    // arrives as -1.
    const bool travels = entityId >= 0 && entityId <= aiNetworkEntity_Largest;
    writer.WriteValue(travels ? uint32_t(entityId) : aiNetworkEntity_NoneCode, aiNetworkEntity_Bound);
}

int32_t aiNetworkCoding_ReadEntity(ngChunkReader& reader)
{
    const uint32_t code = aiNetworkCoding_ReadBounded(reader, aiNetworkEntity_Bound);
    return code == aiNetworkEntity_NoneCode ? -1 : int32_t(code);
}

void aiNetworkCoding_WriteQuantised(ngChunkWriter& writer, float& value, const ngQuantiser& quantiser)
{
    writer.WriteValue(quantiser.QuantiseInPlace(value), quantiser.m_steps);
}

float aiNetworkCoding_ReadQuantised(ngChunkReader& reader, const ngQuantiser& quantiser)
{
    return quantiser.Dequantise(aiNetworkCoding_ReadBounded(reader, quantiser.m_steps));
}

void aiNetworkCoding_WriteVector(ngChunkWriter& writer, maVector3D& value, const ngQuantiser& quantiser)
{
    aiNetworkCoding_WriteQuantised(writer, value.x, quantiser);
    aiNetworkCoding_WriteQuantised(writer, value.y, quantiser);
    aiNetworkCoding_WriteQuantised(writer, value.z, quantiser);
}

maVector3D aiNetworkCoding_ReadVector(ngChunkReader& reader, const ngQuantiser& quantiser)
{
    // Three statements fix the order x, y, z. As arguments of one constructor call the reads could
    // run in any order, since C++ leaves that open.
    const float x = aiNetworkCoding_ReadQuantised(reader, quantiser);
    const float y = aiNetworkCoding_ReadQuantised(reader, quantiser);
    const float z = aiNetworkCoding_ReadQuantised(reader, quantiser);
    return maVector3D(x, y, z);
}

void aiNetworkCoding_WriteText(ngChunkWriter& writer, const char* text, size_t capacity)
{
    // A null text or a capacity of 0 is written as length 0, with no characters after it.
    const size_t length = text != nullptr && capacity > 0 ? strnlen(text, capacity - 1) : 0;
    aiNetworkCoding_WriteWord(writer, uint32_t(length));
    for (size_t i = 0; i < length; ++i)
        writer.WriteValue(uint32_t(static_cast<unsigned char>(text[i])) - 32u, 95u);
}

bool aiNetworkCoding_ReadText(ngChunkReader& reader, char* field, size_t capacity)
{
    if (capacity == 0)
        return false;
    field[0] = '\0';
    const uint32_t length = aiNetworkCoding_ReadWord(reader);
    // Each character is a value of at most 95: more than six bits of the data left.
    if (!reader.CanHold(uint32_t((uint64_t(length) * 3u) / 4u)))
    {
        reader.Refuse();
        return false;
    }
    // For a capacity of 8 and a length of 10, 7 characters are kept, but the loop still reads all
    // 10 so that the next field starts at the right place.
    const size_t kept = length < capacity - 1 ? length : capacity - 1;
    for (uint32_t i = 0; i < length; ++i)
    {
        const char character = char(32u + reader.ReadValue(95u));
        if (i < kept)
            field[i] = character;
    }
    field[kept] = '\0';
    return true;
}

void aiNetworkCoding_WriteEntityList(ngChunkWriter& writer, const int32_t* entries)
{
    // The entries 5, 9, -1 give a count of 2. A full list of 64 has no terminator, so the count is
    // also limited by the length.
    uint32_t count = 0;
    while (count < uint32_t(aiNetworkEntity_ListLength) && entries[count] != -1)
        ++count;
    writer.WriteValue(count, uint32_t(aiNetworkEntity_ListLength));
    for (uint32_t i = 0; i < count; ++i)
        aiNetworkCoding_WriteInt(writer, entries[i]);
}

bool aiNetworkCoding_ReadEntityList(ngChunkReader& reader, int32_t* entries)
{
    const uint32_t count = aiNetworkCoding_ReadBounded(reader, uint32_t(aiNetworkEntity_ListLength));
    // Each id is a word of 4 bytes, so the test comes before any entry is read; on refusal the
    // list is left empty rather than half filled.
    if (!reader.CanHold(count * 4u))
    {
        reader.Refuse();
        entries[0] = -1;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = aiNetworkCoding_ReadInt(reader);
    if (count < uint32_t(aiNetworkEntity_ListLength))
        entries[count] = -1;
    return true;
}
