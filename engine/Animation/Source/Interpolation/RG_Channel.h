// Animation channels: one curve of keys over time. Key times are 16-bit ticks of 1/120 s with a
// binary key search from a precomputed power of two; the samplers of every kind read a channel
// through a key view (rgChannelKeys), so that channels of a loaded image and channels being
// authored in memory share one sampler per kind.
#pragma once

#include <cstdint>

#include "Character/RG_Image.h"
#include "Maths/MA_Quaternion.h"

enum rgChannelType : uint32_t
{
    rgChannelType_AngleX = 0,
    rgChannelType_AngleY = 1,
    rgChannelType_AngleZ = 2,
    rgChannelType_TranslationX = 3,
    rgChannelType_TranslationY = 4,
    rgChannelType_TranslationZ = 5,
    rgChannelType_Quaternion = 6,
    rgChannelType_Vector = 7,
    rgChannelType_Scalar = 8,
    rgChannelType_PackedQuaternion = 9,
    rgChannelType_CompressedQuaternion = 10,
    rgChannelType_None = 11,
};

constexpr float rgTick_Seconds = 0.008333334f;
constexpr uint32_t rgChannel_HeadSize = 28;
constexpr uint32_t rgChannel_DefaultDescriptor = 0x800BFFFFu;

// Descriptor: bits 0-15 joint (signed), 16-30 kind, 31 interpolate.
inline int32_t rgDescriptor_Joint(uint32_t d) { return int16_t(uint16_t(d & 0xFFFFu)); }
inline uint32_t rgDescriptor_Kind(uint32_t d) { return (d >> 16) & 0x7FFFu; }
inline bool rgDescriptor_Interpolates(uint32_t d) { return (d >> 31) != 0; }
inline uint32_t rgDescriptor_Make(int32_t joint, uint32_t kind, bool interpolate)
{
    return (uint32_t(uint16_t(int16_t(joint)))) | ((kind & 0x7FFFu) << 16) | (interpolate ? 0x80000000u : 0u);
}
inline uint32_t rgDescriptor_SetKind(uint32_t d, uint32_t kind) { return (d & 0x8000FFFFu) | ((kind & 0x7FFFu) << 16); }
inline uint32_t rgDescriptor_SetInterpolate(uint32_t d, bool on) { return (d & 0x7FFFFFFFu) | (on ? 0x80000000u : 0u); }

// The stored tick of a time in seconds: rounded, 0 for negative or non-finite times, at most 65535.
uint16_t rgTime_ToTick(float seconds);
// The largest power of two not above count (0 for none).
uint16_t rgChannel_SearchStart(int32_t count);
// Leading zero bits of a word (32 for 0).
uint32_t rgCountLeadingZeros(uint32_t value);

// The work area of a compressed channel: the 8x8 DCT-II matrix, its transpose and the
// quantisation steps, with room for one block's decoding.
struct rgBlockTransform
{
    int32_t m_edge;
    int32_t m_valueCount;
    float m_transform[64];
    float m_transpose[64];
    float m_steps[64];
    float m_dequantised[64];
    float m_block[64];
    float m_copy[64];
    int32_t m_coefficients[64];
    uint8_t m_bytes[256];
};
void rgBlockTransform_Init(rgBlockTransform* work);
// c = a b for 8x8 row-major matrices.
void rgBlock_Multiply(float* c, const float* a, const float* b);

// What a sampler reads of a channel.
struct rgChannelKeys
{
    uint32_t m_descriptor = rgChannel_DefaultDescriptor;
    int32_t m_keyCount = 0;
    uint32_t m_searchStart = 0;
    const uint16_t* m_ticks = nullptr;
    const void* m_values = nullptr;  // floats, vectors, quaternions or packed words by kind
    int32_t m_angleMode = 1;         // angle kinds
    const uint8_t* m_stream = nullptr;  // compressed kind: the coded coefficient stream
    uint32_t m_streamLength = 0;
    rgBlockTransform* m_work = nullptr;

    float GetKeyTime(int32_t i) const { return float(m_ticks[i]) * rgTick_Seconds; }
    bool Interpolates() const { return rgDescriptor_Interpolates(m_descriptor); }
};

int32_t rgChannel_FindKey(const rgChannelKeys& keys, float time);
// The same result by walking the times (0 for fewer than 3 keys).
int32_t rgChannel_FindKeyLinear(const rgChannelKeys& keys, float time);

maQuaternion rgSample_Quaternion(const rgChannelKeys& keys, float time);
maQuaternion rgSample_PackedQuaternion(const rgChannelKeys& keys, float time);
maQuaternion rgSample_CompressedQuaternion(const rgChannelKeys& keys, float time);
maVector3D rgSample_Vector(const rgChannelKeys& keys, float time);
float rgSample_Scalar(const rgChannelKeys& keys, float time);
float rgSample_ScalarStep(const rgChannelKeys& keys, float time);
float rgSample_Angle(const rgChannelKeys& keys, float time);
// The two angles around the time and the fraction between them.
void rgAngle_GetNeighbourKeys(const rgChannelKeys& keys, float time, float* previous, float* current, float* fraction);

uint64_t rgPacked_Pack(const maQuaternion& q);
maQuaternion rgPacked_Unpack(uint64_t key);
// Decodes block b of a compressed channel into out (16 keys, w x y z each); false (zeros) when
// the stream does not hold it.
bool rgCompressed_DecodeBlock(const rgChannelKeys& keys, uint32_t block, float out[64]);

// A channel record of an animation image: the 28-byte head and the values word. Images hold
// the kinds 3 to 9 only.
struct rgChannel
{
    uint32_t m_operations;  // the kind's index in the operation table once fixed up
    rgStoredString m_name;
    uint32_t m_descriptor;
    int16_t m_keyCount;
    uint16_t m_searchStart;
    crRelPtr<const uint16_t> m_times;
    crRelPtr<const uint8_t> m_values;

    int32_t GetJoint() const { return rgDescriptor_Joint(m_descriptor); }
    uint32_t GetKind() const { return rgDescriptor_Kind(m_descriptor); }
    void SetJoint(int32_t joint) { m_descriptor = (m_descriptor & 0xFFFF0000u) | uint16_t(int16_t(joint)); }
    void SetInterpolate(bool on) { m_descriptor = rgDescriptor_SetInterpolate(m_descriptor, on); }
    float GetKeyTime(int32_t i) const { return float(m_times[i]) * rgTick_Seconds; }
    rgChannelKeys Keys() const;
};
static_assert(sizeof(rgChannel) == 32, "image channel records are 32 bytes");

// Per-kind facts of image channels, by the kind index the operation word holds.
struct rgChannelOperations
{
    const char* m_class;
    uint32_t m_valueBytes;  // per key; 0: the kind cannot lie in an image
};
const rgChannelOperations& rgChannel_GetOperations(uint32_t kind);
