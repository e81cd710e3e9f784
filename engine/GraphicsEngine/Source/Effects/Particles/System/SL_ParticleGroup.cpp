#include "Particles/System/SL_ParticleGroup.h"

#include <cstdlib>
#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
size_t slParticleGroup_ArrayBytes(int32_t bit, uint32_t count)
{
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
    std::free(m_data);
}

void slParticleGroup::Init(uint32_t channelMask, uint32_t capacity)
{
    std::free(m_data);
    m_data = nullptr;
    m_mask = channelMask | slParticleChannel_Always;
    m_capacity = capacity;
    m_count = 0;
    size_t offset = 0;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
    {
        m_offsets[bit] = -1;
        if ((m_mask & (1u << bit)) == 0)
            continue;
        m_offsets[bit] = int64_t(offset);
        offset += slParticleGroup_ArrayBytes(bit, capacity);
    }
    m_size = offset;
    m_data = static_cast<uint8_t*>(std::aligned_alloc(16, offset != 0 ? offset : 16));
    std::memset(m_data, 0, offset);
}

void* slParticleGroup::GetElement(int32_t bit, uint32_t index) const
{
    const int64_t offset = GetOffset(bit);
    if (offset < 0 || m_data == nullptr)
        return nullptr;
    return m_data + offset + size_t(index) * slParticleChannel_ElementSize(bit);
}
