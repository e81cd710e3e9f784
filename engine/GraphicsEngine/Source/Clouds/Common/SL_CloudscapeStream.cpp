/*
 * Moves the cloudscape files' values to and from an sfStream, each read returning false when it
 * fails. The composite readers (vector, matrix, box, version) fill locals first and assign the
 * caller's value only once every part has arrived. BeginRead has to come before any multi-byte
 * read, because it sets the swap state that the later reads consult. Lengths and counts taken from
 * the file are compared with the bytes left before they are used.
 */
#include "Common/SL_CloudscapeStream.h"

#include <cstring>
#include <vector>

#include "SF_RecordReader.h"
#include "SF_Stream.h"
#include "SL_CloudManager.h"

namespace
{
// Longest string the files hold (the names of shaders, symbols and textures).
constexpr uint32_t k_cloudscapeMaxString = 4096;

// Reverses the bytes of each word in place: 0x0000803F becomes 0x3F800000, the bits of 1.0f. It
// works on integers because a swapped pattern held in a float could be a NaN whose bits a load may
// change.
void CloudscapeSwapWords(uint32_t* words, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}
}  // namespace

uint32_t slCloudscapeStream_BytesLeft(sfStream& stream)
{
    return sfRecord_BytesLeft(stream);
}

void slCloudscapeStream_Fail(sfStream& stream, const char* reason)
{
    stream.Fail(reason);
}

// None of the writers swaps, so flag 0 stands for host byte order, which is little-endian on a
// little-endian host.
bool slCloudscapeStream_BeginWrite(sfStream& stream)
{
    const uint8_t flag = 0;
    return stream.Write(&flag, 1);
}

bool slCloudscapeStream_BeginRead(sfStream& stream)
{
    uint8_t flag = 0;
    if (!sfRecord_ReadByte(stream, flag))
        return false;
    // Any non-zero flag means swapped, 1 and 255 alike.
    stream.SetSwapped(flag != 0);
    return true;
}

// A count of 0 leaves the buffer alone, so bytes may then be null, but it still returns false on a
// stream that failed earlier.
bool slCloudscapeStream_ReadBytes(sfStream& stream, void* bytes, uint32_t count)
{
    return count == 0 ? !stream.HasFailed() : sfRecord_ReadBytes(stream, bytes, count);
}

// Reads into a scratch block and drops the contents: 10000 bytes go as 4096, 4096 and 1808.
bool slCloudscapeStream_Skip(sfStream& stream, uint32_t count)
{
    uint8_t scratch[4096];
    while (count > 0)
    {
        const uint32_t part = count < sizeof(scratch) ? count : uint32_t(sizeof(scratch));
        if (!slCloudscapeStream_ReadBytes(stream, scratch, part))
            return false;
        count -= part;
    }
    // With a count of 0 the loop never runs, so an earlier failure is reported here.
    return !stream.HasFailed();
}

bool slCloudscapeStream_ReadU16(sfStream& stream, uint16_t& value)
{
    uint16_t half = 0;
    if (!sfRecord_ReadBytes(stream, &half, 2))
        return false;
    value = stream.IsSwapped() ? __builtin_bswap16(half) : half;
    return true;
}

bool slCloudscapeStream_ReadU32(sfStream& stream, uint32_t& value)
{
    return sfRecord_ReadU32(stream, value);
}

// Works in blocks of up to 16 words: 40 floats go as 16, 16 and 8, and a matrix fits in one block.
bool slCloudscapeStream_ReadFloats(sfStream& stream, float* values, uint32_t count)
{
    uint32_t words[16];
    while (count > 0)
    {
        const uint32_t part = count < 16 ? count : 16;
        if (!sfRecord_ReadBytes(stream, words, 4 * part))
            return false;
        if (stream.IsSwapped())
            CloudscapeSwapWords(words, part);
        std::memcpy(values, words, 4 * part);
        values += part;
        count -= part;
    }
    return true;
}

bool slCloudscapeStream_ReadVector(sfStream& stream, maVector3D& value)
{
    float v[3];
    if (!slCloudscapeStream_ReadFloats(stream, v, 3))
        return false;
    value = maVector3D(v[0], v[1], v[2]);
    return true;
}

// Relies on the 16 floats of m lying next to each other, as WriteMatrix does, so the two keep the
// same element order.
bool slCloudscapeStream_ReadMatrix(sfStream& stream, maMatrix4x4& value)
{
    maMatrix4x4 m;
    if (!slCloudscapeStream_ReadFloats(stream, &m.m[0][0], 16))
        return false;
    value = m;
    return true;
}

// Six floats, min before max, the order WriteBox uses.
bool slCloudscapeStream_ReadBox(sfStream& stream, maAlignedBox& value)
{
    float v[6];
    if (!slCloudscapeStream_ReadFloats(stream, v, 6))
        return false;
    value = maAlignedBox{maVector3D(v[0], v[1], v[2]), maVector3D(v[3], v[4], v[5])};
    return true;
}

bool slCloudscapeStream_ReadString(sfStream& stream, std::string& value)
{
    uint32_t length = 0;
    if (!slCloudscapeStream_ReadU32(stream, length))
        return false;
    // Both limits are tested before the string is allocated, so a damaged length cannot ask for
    // gigabytes. Exactly 4096 characters are still accepted.
    if (length > k_cloudscapeMaxString || length > sfRecord_BytesLeft(stream))
    {
        stream.Fail("a cloudscape string is longer than the rest of the file or than a name may be");
        return false;
    }
    std::string text(length, '\0');
    if (!slCloudscapeStream_ReadBytes(stream, text.data(), length))
        return false;
    value = std::move(text);
    return true;
}

bool slCloudscapeStream_ReadCount(sfStream& stream, uint32_t minimumItemBytes, uint32_t& count)
{
    uint32_t n = 0;
    if (!slCloudscapeStream_ReadU32(stream, n))
        return false;
    // The product needs 64 bits: 0x20000000 items of 8 bytes are 2^32 bytes, which would wrap to 0
    // in 32 bits and pass. A minimum of 0 turns the check off, leaving the caller to bound the
    // count.
    if (minimumItemBytes > 0 && uint64_t(n) * minimumItemBytes > sfRecord_BytesLeft(stream))
    {
        stream.Fail("a cloudscape count is larger than the rest of the file can hold");
        return false;
    }
    count = n;
    return true;
}

bool slCloudscapeStream_WriteBytes(sfStream& stream, const void* bytes, uint32_t count)
{
    return count == 0 || stream.Write(bytes, count);
}

bool slCloudscapeStream_WriteU16(sfStream& stream, uint16_t value)
{
    return stream.Write(&value, 2);
}

bool slCloudscapeStream_WriteU32(sfStream& stream, uint32_t value)
{
    return stream.Write(&value, 4);
}

bool slCloudscapeStream_WriteFloats(sfStream& stream, const float* values, uint32_t count)
{
    return slCloudscapeStream_WriteBytes(stream, values, 4 * count);
}

bool slCloudscapeStream_WriteVector(sfStream& stream, const maVector3D& value)
{
    const float v[3] = {value.x, value.y, value.z};
    return slCloudscapeStream_WriteFloats(stream, v, 3);
}

bool slCloudscapeStream_WriteMatrix(sfStream& stream, const maMatrix4x4& value)
{
    return slCloudscapeStream_WriteFloats(stream, &value.m[0][0], 16);
}

bool slCloudscapeStream_WriteBox(sfStream& stream, const maAlignedBox& value)
{
    return slCloudscapeStream_WriteVector(stream, value.min) && slCloudscapeStream_WriteVector(stream, value.max);
}

// A null value is written as an empty string: the length is 0 and WriteBytes then never touches
// the pointer. No terminator is stored.
bool slCloudscapeStream_WriteString(sfStream& stream, const char* value)
{
    const uint32_t length = value != nullptr ? uint32_t(std::strlen(value)) : 0;
    return slCloudscapeStream_WriteU32(stream, length) && slCloudscapeStream_WriteBytes(stream, value, length);
}

slCloudscapeVersion slCloudscapeVersion_Current()
{
    // Major sits in bits 0 to 15, minor in 16 to 31 and build in 32 to 63: 0x0000000700040001
    // unpacks to 1, 4, 7.
    const uint64_t v = slClouds_GetCloudDataVersion();
    return slCloudscapeVersion{int16_t(v & 0xFFFF), int16_t((v >> 16) & 0xFFFF), int32_t(uint32_t(v >> 32))};
}

// The first field that differs decides, so 1.10.0 is newer than 1.4.900. AtLeast compares against
// build 0, so a negative build of 1.4 counts as older than 1.4.
int32_t slCloudscapeVersion_Compare(const slCloudscapeVersion& a, const slCloudscapeVersion& b)
{
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.build != b.build)
        return a.build < b.build ? -1 : 1;
    return 0;
}

bool slCloudscapeVersion_Read(sfStream& stream, slCloudscapeVersion& version)
{
    uint16_t major = 0, minor = 0;
    uint32_t build = 0;
    if (!slCloudscapeStream_ReadU16(stream, major) || !slCloudscapeStream_ReadU16(stream, minor) ||
        !slCloudscapeStream_ReadU32(stream, build))
        return false;
    // The casts bring back the sign: a stored 0xFFFF becomes -1.
    version = slCloudscapeVersion{int16_t(major), int16_t(minor), int32_t(build)};
    return true;
}

bool slCloudscapeVersion_Write(sfStream& stream, const slCloudscapeVersion& version)
{
    return slCloudscapeStream_WriteU16(stream, uint16_t(version.major)) &&
           slCloudscapeStream_WriteU16(stream, uint16_t(version.minor)) &&
           slCloudscapeStream_WriteU32(stream, uint32_t(version.build));
}
