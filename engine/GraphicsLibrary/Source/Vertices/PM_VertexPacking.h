#pragma once
// Packed vertex forms: halves, 16-bit normalised integers, 10:10:10 and
// 11:11:10 vectors, normalised and plain bytes, shorts and 32-bit integers.
// Nothing clamps: values out of a form's range keep the low bits of their
// converted integer. The rounding is fixed, since shaders and offline data read
// the same bits.

#include <cstdint>

// Halves: sign bit 15, exponent bits 10-14 (bias 15), mantissa bits 0-9.
// Magnitudes below 0.0001 become +0; overflow, infinities and NaN are not
// handled.
uint16_t pmHalf_FromFloat(float x);
float pmFloat_FromHalf(uint16_t h);
// Pairs hold the first value in the low 16 bits.
uint32_t pmHalf2_FromFloats(float x, float y);
void pmHalf3_FromFloats(float x, float y, float z, uint8_t out[6]);
void pmHalf3_FromFloats(float x, float y, float z, uint32_t* xy, uint16_t* zOut);
void pmHalf4_FromFloats(float x, float y, float z, float w, uint32_t out[2]);
void pmHalf2_ToFloats(uint32_t word, float out[2]);
void pmHalf3_ToFloats(uint32_t xy, uint32_t z, float out[3]);
void pmHalf4_ToFloats(uint32_t word0, uint32_t word1, float out[4]);

// Signed 16-bit, trunc(value * 32767).
uint16_t pmShortNormalised_FromFloat(float x);
float pmFloat_FromShortNormalised(uint16_t s);
uint32_t pmShortNormalised2_FromFloats(float x, float y);
void pmShortNormalised3_FromFloats(float x, float y, float z, uint8_t out[6]);
void pmShortNormalised3_FromFloats(float x, float y, float z, uint32_t* xy, uint16_t* zOut);
void pmShortNormalised4_FromFloats(float x, float y, float z, float w, uint32_t out[2]);
void pmShortNormalised2_ToFloats(uint32_t word, float out[2]);
void pmShortNormalised3_ToFloats(uint32_t xy, uint32_t z, float out[3]);
void pmShortNormalised4_ToFloats(uint32_t word0, uint32_t word1, float out[4]);

// trunc(511x) + 1024 trunc(511y) + 1048576 trunc(511z) as one 32-bit sum: a
// negative field borrows from the fields above it.
uint32_t pmDec3Normalised_FromFloats(float x, float y, float z);
// trunc(1023x) + 2048 trunc(1023y) + 4194304 trunc(511z), summed the same way.
uint32_t pmPacked11_11_10_FromFloats(float x, float y, float z);
// The inverses: each field sign-extended and divided by its scale (exact for
// values whose lower fields are not negative).
void pmDec3Normalised_ToFloats(uint32_t packed, float out[3]);
void pmPacked11_11_10_ToFloats(uint32_t packed, float out[3]);

// Byte i = low 8 bits of trunc(v_i * 255 + 0.5), the first value in the lowest
// byte.
uint32_t pmUByteNormalised_FromFloats(float x, float y, float z, float w);
// (byte - 0.5) / 255 for bytes 0.. in order.
void pmUByteNormalised2_ToFloats(uint32_t value, float out[2]);
void pmUByteNormalised3_ToFloats(uint32_t value, float out[3]);
void pmUByteNormalised4_ToFloats(uint32_t value, float out[4]);

// Colour byte order: 0 and 1 keep this platform's order, 2 reverses the bytes.
void pmColorOrder_Set(int32_t order);
int32_t pmColorOrder_Get();
uint32_t pmUByteNormalised_FromColor(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t pmUByteNormalised_FromColorFloats(float a, float b, float c, float d);
uint32_t pmColor_FromUByteNormalised(uint32_t value);

// Plain integer forms: the low bits of trunc(v) (floats) or of the integer, in
// order.
void pmUByte2_FromInts(int32_t x, int32_t y, uint8_t out[2]);
void pmUByte3_FromInts(int32_t x, int32_t y, int32_t z, uint8_t out[3]);
void pmUByte2_FromFloats(float x, float y, uint8_t out[2]);
void pmUByte3_FromFloats(float x, float y, float z, uint8_t out[3]);
void pmShort_FromInts(const int32_t* values, int32_t count, uint16_t* out);
void pmShort_FromFloats(const float* values, int32_t count, uint16_t* out);
void pmInt_FromFloats(const float* values, int32_t count, int32_t* out);
