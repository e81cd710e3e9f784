#pragma once
// Values of the cloudscape files (shape files and layer files) on a serialiser stream: a leading
// byte-swap flag byte, then little-endian values that a reader swaps when the flag was set;
// strings are a 32-bit count and the characters. Every read is checked against the end of the
// stream: a value that does not fit fails the stream, and a failed stream delivers nothing and
// leaves its targets unchanged.

#include <cstdint>
#include <string>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class sfStream;

// Writes the flag byte 0.
bool slCloudscapeStream_BeginWrite(sfStream& stream);
// Reads the flag byte; a non-zero one makes the stream swap every later value.
bool slCloudscapeStream_BeginRead(sfStream& stream);

bool slCloudscapeStream_ReadU16(sfStream& stream, uint16_t& value);
bool slCloudscapeStream_ReadU32(sfStream& stream, uint32_t& value);
bool slCloudscapeStream_ReadFloats(sfStream& stream, float* values, uint32_t count);
bool slCloudscapeStream_ReadVector(sfStream& stream, maVector3D& value);
bool slCloudscapeStream_ReadMatrix(sfStream& stream, maMatrix4x4& value);
bool slCloudscapeStream_ReadBox(sfStream& stream, maAlignedBox& value);
bool slCloudscapeStream_ReadString(sfStream& stream, std::string& value);
bool slCloudscapeStream_ReadBytes(sfStream& stream, void* bytes, uint32_t count);
// Skips bytes as a read would (checked the same way).
bool slCloudscapeStream_Skip(sfStream& stream, uint32_t count);
// A count of items of at least minimumItemBytes each: one that the rest of the stream cannot hold
// fails it.
bool slCloudscapeStream_ReadCount(sfStream& stream, uint32_t minimumItemBytes, uint32_t& count);
// Bytes left in the stream.
uint32_t slCloudscapeStream_BytesLeft(sfStream& stream);
// Fails the stream with the reason (the first reason stays).
void slCloudscapeStream_Fail(sfStream& stream, const char* reason);

bool slCloudscapeStream_WriteU16(sfStream& stream, uint16_t value);
bool slCloudscapeStream_WriteU32(sfStream& stream, uint32_t value);
bool slCloudscapeStream_WriteFloats(sfStream& stream, const float* values, uint32_t count);
bool slCloudscapeStream_WriteVector(sfStream& stream, const maVector3D& value);
bool slCloudscapeStream_WriteMatrix(sfStream& stream, const maMatrix4x4& value);
bool slCloudscapeStream_WriteBox(sfStream& stream, const maAlignedBox& value);
bool slCloudscapeStream_WriteString(sfStream& stream, const char* value);
bool slCloudscapeStream_WriteBytes(sfStream& stream, const void* bytes, uint32_t count);

// The version record of the cloudscape files: major, minor, build; compared in that order, each
// as a signed number.
struct slCloudscapeVersion
{
    int16_t major;
    int16_t minor;
    int32_t build;
};
// The version the files are written at (1.4 and the cloud code's revision).
slCloudscapeVersion slCloudscapeVersion_Current();
// Negative, 0 or positive as a is older than, the same as or newer than b.
int32_t slCloudscapeVersion_Compare(const slCloudscapeVersion& a, const slCloudscapeVersion& b);
inline bool slCloudscapeVersion_AtLeast(const slCloudscapeVersion& v, int16_t major, int16_t minor)
{
    return slCloudscapeVersion_Compare(v, slCloudscapeVersion{major, minor, 0}) >= 0;
}
// Field by field: s16 major, s16 minor, s32 build.
bool slCloudscapeVersion_Read(sfStream& stream, slCloudscapeVersion& version);
bool slCloudscapeVersion_Write(sfStream& stream, const slCloudscapeVersion& version);
