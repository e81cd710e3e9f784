#pragma once
// The particle storage of an emitter instance: one data block holding one array per channel of
// its mask, each array rounded up to 16 bytes. Channel bit k of particle i lies at
// base + offset[k] + i * the channel's element size; offset[k] is -1 without the channel. The
// block comes from the global effect system's particle heap (the general allocator when there
// is no effect system); live particles are [0, count) of every channel.

#include <cstddef>
#include <cstdint>

class slEffectSystem;

enum : uint32_t
{
    slParticleChannel_Position = 0x1,
    slParticleChannel_Velocity = 0x2,
    slParticleChannel_Colour = 0x4,
    slParticleChannel_Size = 0x8,
    slParticleChannel_Rotation = 0x10,
    slParticleChannel_RotationRate = 0x20,
    slParticleChannel_Age = 0x40,
    slParticleChannel_InverseLifetime = 0x80,
    slParticleChannel_Random = 0x100,
    slParticleChannel_Rotation3D = 0x200,
    slParticleChannel_RotationRate3D = 0x400,
    slParticleChannel_Normal = 0x800,
    slParticleChannel_TextureFrame = 0x1000,
    slParticleChannel_SubEmitter = 0x2000,
    slParticleChannel_Spare = 0x4000,
    // Every group holds position, colour, size and age.
    slParticleChannel_Always = 0x4D,
};

constexpr int32_t slParticleChannel_Count = 15;

// Bytes of one particle's element of channel bit k (0..14); 0 for any other bit. The
// sub-emitter channel holds a pointer.
constexpr uint32_t slParticleChannel_ElementSize(int32_t bit)
{
    switch (bit)
    {
    case 0: case 1: case 3: case 9: case 10: case 11:
        return 12;
    case 2:
        return 16;
    case 13:
        return uint32_t(sizeof(void*));
    default:
        return bit >= 0 && bit < slParticleChannel_Count ? 4u : 0u;
    }
}

// Bytes per particle of channel index 0..14; a larger index is a fatal error (0).
uint32_t slParticleChannelSizeByIndex(int32_t index);
// The memory of count particles of a channel set: each channel's array rounded up to 16 bytes.
size_t slParticleChannelMemory(uint32_t channels, uint32_t count);

class slParticleGroup
{
public:
    slParticleGroup() = default;
    ~slParticleGroup();
    slParticleGroup(const slParticleGroup&) = delete;
    slParticleGroup& operator=(const slParticleGroup&) = delete;

    // Lays out and allocates (zero-filled) the arrays of the mask's channels, the four kept ones
    // added, for capacity particles; the old block is freed. False (error logged, no block) when
    // the memory cannot be had.
    bool Init(uint32_t channelMask, uint32_t capacity);
    // n new particles at the end: colour (1, 1, 1, 1), every other channel 0. Returns the index
    // of the first; more than the free room is fatal (nothing added).
    uint32_t Allocate(uint32_t n);
    // Removes [first, first + n), moving the particles behind down in every channel.
    void Free(uint32_t first, uint32_t n);
    // Gives the block back; capacity, count and mask 0.
    void Release();

    uint8_t* GetData() const { return m_data; }
    uint32_t GetChannelMask() const { return m_mask; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    void SetCount(uint32_t count) { m_count = count < m_capacity ? count : m_capacity; }
    size_t GetDataSize() const { return m_size; }
    // Byte offset of channel bit k's array, -1 when the group has no such channel.
    int64_t GetOffset(int32_t bit) const { return bit >= 0 && bit < slParticleChannel_Count ? m_offsets[bit] : -1; }
    // The address of particle i's element of channel bit k, null without the channel.
    void* GetElement(int32_t bit, uint32_t index) const;

private:
    uint8_t* m_data = nullptr;
    slEffectSystem* m_system = nullptr;  // whose heap the block came from
    size_t m_size = 0;
    uint32_t m_mask = 0;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    int64_t m_offsets[slParticleChannel_Count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
