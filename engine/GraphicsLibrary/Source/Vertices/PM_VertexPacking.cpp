/*
 * Converts vertex values between floats or integers and compact storage: half floats, normalised
 * shorts, signed 10- and 11-bit fields, and bytes. The half and normalised-short families differ
 * in the scalar function they pass to shared pair and triple helpers. Encoders that scale or
 * truncate floats go through PackTrunc, while the half encoder works on the float's bits directly.
 * No encoder clamps, so inputs are expected to fit the target format. The one piece of state is
 * the colour order, which the colour converters read at each call.
 */
#include "PM_VertexPacking.h"

#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
// Orders 0 and 1 behave alike, 2 selects the other byte layout, and any other value makes the
// converters log an error on each call.
int32_t s_pmColorOrder = 0;

// Truncates toward zero and keeps the low 32 bits, so -1.5 becomes 0xFFFFFFFF. The step through
// int64_t matters because converting a negative float straight to uint32_t is undefined.
uint32_t PackTrunc(float v)
{
    return uint32_t(int64_t(v));
}

int32_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    // Decoders pass words that still hold neighbouring fields above this one, so those bits must
    // go first. With 10 bits, 0x3FF then gives (0x3FF ^ 0x200) - 0x200 = -1.
    value &= (sign << 1) - 1u;
    return int32_t(value ^ sign) - int32_t(sign);
}

// The 16-bit forms (halves, normalised shorts) share their grouping: pairs hold the first value
// low, triples are three in order, fours are two pairs.
using Pack16 = uint16_t (*)(float);
using Unpack16 = float (*)(uint16_t);

// As halves, (1.0, -2.0) gives 0x3C00 and 0xC000, packed as 0xC0003C00.
uint32_t PackPair16(Pack16 pack, float x, float y)
{
    return uint32_t(pack(x)) | (uint32_t(pack(y)) << 16);
}

// Copies bytes because out carries no 16-bit alignment guarantee; each value keeps the machine's
// byte order.
void PackTriple16(Pack16 pack, float x, float y, float z, uint8_t out[6])
{
    const uint16_t values[3] = {pack(x), pack(y), pack(z)};
    std::memcpy(out, values, sizeof(values));
}

void UnpackPair16(Unpack16 unpack, uint32_t word, float out[2])
{
    out[0] = unpack(uint16_t(word));
    out[1] = unpack(uint16_t(word >> 16));
}
}  // namespace

uint16_t pmHalf_FromFloat(float x)
{
    // Flushes tiny values, and -0.0, to plain zero. What remains has a float exponent of at least
    // 113, so the rebased exponent below is at least 1 and no subnormal half is needed.
    if (x > -0.0001f && x < 0.0001f)
        x = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    if (bits == 0)
        return 0;
    const int32_t sign = int32_t(bits >> 31);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF);
    const uint32_t mantissa = bits & 0x7FFFFF;
    // Rebases the exponent from bias 127 to 15, with the sign landing in bit 15: 1.0 gives (127 -
    // 112) << 10 = 0x3C00. Adding 0x1000 rounds the 13 dropped bits, and the sum must stay an
    // addition so that a mantissa carry moves into the exponent.
    return uint16_t((uint32_t(((exponent - 112) | (sign << 5))) << 10) + ((mantissa + 0x1000) >> 13));
}

float pmFloat_FromHalf(uint16_t h)
{
    // Without this case the bias added below would turn zero into 2^-15.
    if (h == 0)
        return 0.0f;
    // Adds 112 to the exponent field: 0x3C00 << 13 is 0x07800000, and the sum 0x3F800000 is 1.0.
    const uint32_t bits = ((uint32_t(h >> 15) << 31) | (uint32_t(h & 0x7FFF) << 13)) + 0x38000000u;
    float x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

uint32_t pmHalf2_FromFloats(float x, float y)
{
    return PackPair16(pmHalf_FromFloat, x, y);
}

void pmHalf3_FromFloats(float x, float y, float z, uint8_t out[6])
{
    PackTriple16(pmHalf_FromFloat, x, y, z, out);
}

void pmHalf3_FromFloats(float x, float y, float z, uint32_t* xy, uint16_t* zOut)
{
    *xy = pmHalf2_FromFloats(x, y);
    *zOut = pmHalf_FromFloat(z);
}

void pmHalf4_FromFloats(float x, float y, float z, float w, uint32_t out[2])
{
    out[0] = pmHalf2_FromFloats(x, y);
    out[1] = pmHalf2_FromFloats(z, w);
}

void pmHalf2_ToFloats(uint32_t word, float out[2])
{
    UnpackPair16(pmFloat_FromHalf, word, out);
}

// Just the low 16 bits of z are used.
void pmHalf3_ToFloats(uint32_t xy, uint32_t z, float out[3])
{
    pmHalf2_ToFloats(xy, out);
    out[2] = pmFloat_FromHalf(uint16_t(z));
}

void pmHalf4_ToFloats(uint32_t word0, uint32_t word1, float out[4])
{
    pmHalf2_ToFloats(word0, out);
    pmHalf2_ToFloats(word1, out + 2);
}

// Scales by 32767 so that 1 and -1 are symmetric: -1 becomes 0x8001, and 0.5 truncates to 16383.
uint16_t pmShortNormalised_FromFloat(float x)
{
    return uint16_t(PackTrunc(x * 32767.0f));
}

float pmFloat_FromShortNormalised(uint16_t s)
{
    return float(int16_t(s)) / 32767.0f;
}

uint32_t pmShortNormalised2_FromFloats(float x, float y)
{
    return PackPair16(pmShortNormalised_FromFloat, x, y);
}

void pmShortNormalised3_FromFloats(float x, float y, float z, uint8_t out[6])
{
    PackTriple16(pmShortNormalised_FromFloat, x, y, z, out);
}

void pmShortNormalised3_FromFloats(float x, float y, float z, uint32_t* xy, uint16_t* zOut)
{
    *xy = pmShortNormalised2_FromFloats(x, y);
    *zOut = pmShortNormalised_FromFloat(z);
}

void pmShortNormalised4_FromFloats(float x, float y, float z, float w, uint32_t out[2])
{
    out[0] = pmShortNormalised2_FromFloats(x, y);
    out[1] = pmShortNormalised2_FromFloats(z, w);
}

void pmShortNormalised2_ToFloats(uint32_t word, float out[2])
{
    UnpackPair16(pmFloat_FromShortNormalised, word, out);
}

void pmShortNormalised3_ToFloats(uint32_t xy, uint32_t z, float out[3])
{
    pmShortNormalised2_ToFloats(xy, out);
    out[2] = pmFloat_FromShortNormalised(uint16_t(z));
}

void pmShortNormalised4_ToFloats(uint32_t word0, uint32_t word1, float out[4])
{
    pmShortNormalised2_ToFloats(word0, out);
    pmShortNormalised2_ToFloats(word1, out + 2);
}

// The factors 1024 and 1048576 move y to bit 10 and z to bit 20, so (1, 0, 1) packs to 0x1FF001FF.
// The top two bits are no component's field.
uint32_t pmDec3Normalised_FromFloats(float x, float y, float z)
{
    return PackTrunc(511.0f * x) + 1024u * PackTrunc(511.0f * y) + 1048576u * PackTrunc(511.0f * z);
}

// x and y have 11 bits and scale by 1023; z has the remaining 10 and scales by 511, starting at
// bit 22.
uint32_t pmPacked11_11_10_FromFloats(float x, float y, float z)
{
    return PackTrunc(1023.0f * x) + 2048u * PackTrunc(1023.0f * y) + 4194304u * PackTrunc(511.0f * z);
}

void pmDec3Normalised_ToFloats(uint32_t packed, float out[3])
{
    out[0] = float(SignExtend(packed, 10)) / 511.0f;
    out[1] = float(SignExtend(packed >> 10, 10)) / 511.0f;
    out[2] = float(SignExtend(packed >> 20, 10)) / 511.0f;
}

void pmPacked11_11_10_ToFloats(uint32_t packed, float out[3])
{
    out[0] = float(SignExtend(packed, 11)) / 1023.0f;
    out[1] = float(SignExtend(packed >> 11, 11)) / 1023.0f;
    out[2] = float(SignExtend(packed >> 22, 10)) / 511.0f;
}

uint32_t pmUByteNormalised_FromFloats(float x, float y, float z, float w)
{
    auto byte = [](float v) {
        // Adding 0.5 rounds to nearest, so 0.5 becomes 128. The mask stops an out-of-range
        // component from spilling into its neighbours; it wraps instead of saturating.
        return PackTrunc(v * 255.0f + 0.5f) & 0xFFu;
    };
    return byte(x) | (byte(y) << 8) | (byte(z) << 16) | (byte(w) << 24);
}

namespace
{
// Reads from the lowest byte up; count must not exceed 4, as a shift by 32 would be undefined.
void UByteNormalisedToFloats(uint32_t value, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = (float((value >> (8 * i)) & 0xFFu) - 0.5f) / 255.0f;
}
}  // namespace

void pmUByteNormalised2_ToFloats(uint32_t value, float out[2])
{
    UByteNormalisedToFloats(value, out, 2);
}

void pmUByteNormalised3_ToFloats(uint32_t value, float out[3])
{
    UByteNormalisedToFloats(value, out, 3);
}

void pmUByteNormalised4_ToFloats(uint32_t value, float out[4])
{
    UByteNormalisedToFloats(value, out, 4);
}

// Stores the order unchecked; an unsupported value shows up when a colour is converted.
void pmColorOrder_Set(int32_t order)
{
    s_pmColorOrder = order;
}

int32_t pmColorOrder_Get()
{
    return s_pmColorOrder;
}

uint32_t pmUByteNormalised_FromColor(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    a &= 0xFFu;
    b &= 0xFFu;
    c &= 0xFFu;
    d &= 0xFFu;
    // For (1, 2, 3, 4) this gives 0x01020304, while the layout below, also the fallback after an
    // error, gives 0x04030201.
    if (s_pmColorOrder == 2)
        return d | (c << 8) | (b << 16) | (a << 24);
    if (s_pmColorOrder != 0 && s_pmColorOrder != 1)
        crLog_Error("pmUByteNormalised_FromColor() is converting for an "
                    "unsupported platform. Defaulting to no "
                    "conversion.\n");
    return a | (b << 8) | (c << 16) | (d << 24);
}

// Expects channels already on the 0 to 255 scale; fractions are dropped, so 127.9 becomes 127.
uint32_t pmUByteNormalised_FromColorFloats(float a, float b, float c, float d)
{
    return pmUByteNormalised_FromColor(PackTrunc(a), PackTrunc(b), PackTrunc(c), PackTrunc(d));
}

uint32_t pmColor_FromUByteNormalised(uint32_t value)
{
    // Rotates the top byte to the bottom, not a full reversal: 0xAABBCCDD becomes 0xBBCCDDAA.
    // Every other order returns the word unchanged.
    if (s_pmColorOrder == 0 || s_pmColorOrder == 1)
        return (value << 8) | (value >> 24);
    if (s_pmColorOrder != 2)
        crLog_Error("pmColor_FromUByteNormalised() is converting for an "
                    "unsupported platform. Defaulting to no "
                    "conversion.\n");
    return value;
}

// Keeps the low 8 bits of each value: 256 becomes 0 and -1 becomes 255.
void pmUByte2_FromInts(int32_t x, int32_t y, uint8_t out[2])
{
    out[0] = uint8_t(x);
    out[1] = uint8_t(y);
}

void pmUByte3_FromInts(int32_t x, int32_t y, int32_t z, uint8_t out[3])
{
    out[0] = uint8_t(x);
    out[1] = uint8_t(y);
    out[2] = uint8_t(z);
}

void pmUByte2_FromFloats(float x, float y, uint8_t out[2])
{
    out[0] = uint8_t(PackTrunc(x));
    out[1] = uint8_t(PackTrunc(y));
}

void pmUByte3_FromFloats(float x, float y, float z, uint8_t out[3])
{
    pmUByte2_FromFloats(x, y, out);
    out[2] = uint8_t(PackTrunc(z));
}

// Serves signed and unsigned shorts alike, since the low 16 bits are kept: -1 becomes 0xFFFF. A
// zero or negative count writes nothing.
void pmShort_FromInts(const int32_t* values, int32_t count, uint16_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = uint16_t(values[i]);
}

void pmShort_FromFloats(const float* values, int32_t count, uint16_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = uint16_t(PackTrunc(values[i]));
}

// Truncates toward zero, so -2.7 becomes -2.
void pmInt_FromFloats(const float* values, int32_t count, int32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = int32_t(PackTrunc(values[i]));
}
