/*
 * Stores particles as one memory block holding a separate 16-byte-aligned array for each channel
 * in the group's mask. Init lays out the arrays and records their offsets, with -1 marking an
 * absent channel, and has to succeed before Allocate can hand out slots. Live particles always
 * fill indices 0 to m_count - 1: Allocate extends that range at its end and Free closes the gap it
 * makes. Release returns the block and leaves the group empty.
 */
#include "Particles/System/SL_ParticleGroup.h"

#include <cstdlib>
#include <cstring>

#include "Particles/System/SL_ParticleSystem.h"
#include "Tracing/CR_Log.h"

namespace
{
size_t slParticleGroup_ArrayBytes(int32_t bit, uint32_t count)
{
    // Rounds up to a multiple of 16 so that the next array starts aligned: 60 bytes of elements
    // take 64.
    return (size_t(slParticleChannel_ElementSize(bit)) * count + 15u) & ~size_t(15);
}
}  // namespace

uint32_t slParticleChannelSizeByIndex(int32_t index)
{
    if (index < 0 || index >= slParticleChannel_Count)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/XCommon/SLX_ParticlesTypesAndUtils", __LINE__,
                                false);
        crLog_Fatal("Illegal particle usage bit index %d (max is %d)", index, slParticleChannel_Count);
        return 0;
    }
    return slParticleChannel_ElementSize(index);
}

// Counts just the channels passed in, whereas Init also adds slParticleChannel_Always.
size_t slParticleChannelMemory(uint32_t channels, uint32_t count)
{
    size_t bytes = 0;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
        if ((channels & (1u << bit)) != 0)
            bytes += slParticleGroup_ArrayBytes(bit, count);
    return bytes;
}

slParticleGroup::~slParticleGroup()
{
    Release();
}

void slParticleGroup::Release()
{
    if (m_data != nullptr)
    {
        // The system recorded by Init decides who frees the block, even if the global system has
        // changed since.
        if (m_system == nullptr)
            std::free(m_data);
        else
            m_system->FreeParticleMemory(m_data);
    }
    m_data = nullptr;
    m_system = nullptr;
    m_size = 0;
    m_mask = 0;
    m_capacity = 0;
    m_count = 0;
    for (int64_t& offset : m_offsets)
        offset = -1;
}

bool slParticleGroup::Init(uint32_t channelMask, uint32_t capacity)
{
    // The old block goes first, so a failed Init leaves an empty group.
    Release();
    const uint32_t mask = channelMask | slParticleChannel_Always;
    int64_t offsets[slParticleChannel_Count];
    size_t size = 0;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        offsets[bit] = -1;
        if ((mask & (1u << bit)) == 0)
            continue;
        offsets[bit] = int64_t(size);
        size += slParticleGroup_ArrayBytes(bit, capacity);
    }
    uint8_t* data = nullptr;
    slEffectSystem* system = slEffectSystem::GetGlobal();
    if (system != nullptr)
    {
        // The system takes a 32-bit size; a larger one leaves data null and ends in the error
        // below.
        if (size <= 0xFFFFFFFFu)
            data = static_cast<uint8_t*>(system->AllocParticleMemory(uint32_t(size != 0 ? size : 16), 16));
    }
    else
        data = static_cast<uint8_t*>(std::aligned_alloc(16, size != 0 ? size : 16));
    if (data == nullptr)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_ParticleGroup", __LINE__, false);
        crLog_Error("slParticleGroup::Init() Failed to allocate memory for particles");
        return false;
    }
    std::memset(data, 0, size);
    m_data = data;
    m_system = system;
    m_size = size;
    m_mask = mask;
    m_capacity = capacity;
    m_count = 0;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
        m_offsets[bit] = offsets[bit];
    return true;
}

uint32_t slParticleGroup::Allocate(uint32_t n)
{
    // Comparing with the remaining room avoids the overflow that m_count + n could have.
    if (n > m_capacity - m_count)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_ParticleGroup", __LINE__, false);
        crLog_Fatal("ZOMG slParticleGroup pool is full! (%d %d %d)", int(n), int(m_capacity), int(m_count));
        return m_count;
    }
    const uint32_t first = m_count;
    // Slots vacated by Free still hold old values, so every present channel is reset here.
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        if (m_offsets[bit] < 0)
            continue;
        const size_t element = slParticleChannel_ElementSize(bit);
        uint8_t* start = m_data + m_offsets[bit] + size_t(first) * element;
        // Bit 2 holds four floats per particle, which start at 1 instead of 0.
        if (bit == 2)
        {
            float* colour = reinterpret_cast<float*>(start);
            for (size_t i = 0; i < size_t(n) * 4; ++i)
                colour[i] = 1.0f;
        }
        else
            std::memset(start, 0, size_t(n) * element);
    }
    m_count += n;
    return first;
}

// Keeps the order of the remaining particles, but those behind the range get lower indices. With
// 10 particles, Free(2, 3) moves 5..9 to 2..6 and leaves 7.
void slParticleGroup::Free(uint32_t first, uint32_t n)
{
    if (first >= m_count || n == 0)
        return;
    if (n > m_count - first)
        n = m_count - first;
    const uint32_t behind = m_count - first - n;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        if (m_offsets[bit] < 0)
            continue;
        const size_t element = slParticleChannel_ElementSize(bit);
        uint8_t* base = m_data + m_offsets[bit];
        // Source and destination can overlap, which memmove allows.
        std::memmove(base + size_t(first) * element, base + size_t(first + n) * element, size_t(behind) * element);
    }
    m_count -= n;
}

// The index is not checked, so callers must keep it below the capacity.
void* slParticleGroup::GetElement(int32_t bit, uint32_t index) const
{
    const int64_t offset = GetOffset(bit);
    if (offset < 0 || m_data == nullptr)
        return nullptr;
    return m_data + offset + size_t(index) * slParticleChannel_ElementSize(bit);
}
