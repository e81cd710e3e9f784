/*
 * Manages a single block of equal slots, each a header followed by raw space in which an emitter
 * instance is constructed and destroyed in place. The first header byte is the only record of use,
 * and allocation, counting, the leak report and the resize check all read it. Ownership and slot
 * numbers come purely from address arithmetic on the block. SetCapacity has to succeed before
 * Alloc can hand anything out, as a new pool has no slots.
 */
#include "Particles/System/SL_ParticleEmitterInstancePool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint8_t kslPool_InUse = 255;
}  // namespace

slParticleEmitterInstancePool::~slParticleEmitterInstancePool()
{
    // The report reads the slot headers, so it has to come before the storage is freed.
    ReportLeaks();
    std::free(m_storage);
    // Cleared only if this pool is the registered one, so destroying another pool leaves the plain
    // pool in place.
    if (s_plain == this)
        s_plain = nullptr;
}

void slParticleEmitterInstancePool::ReportLeaks() const
{
    for (int32_t i = 0; i < m_capacity; ++i)
        if (Slot(i)[0] == kslPool_InUse)
        {
            crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototypeTypeFactory",
                                    __LINE__, false);
            crLog_Error("slParticleEmitterInstance leaked [%llX]",
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Slot(i) + kHeaderSize)));
        }
}

bool slParticleEmitterInstancePool::SetCapacity(int32_t count)
{
    // The storage is C library heap: freed under a live instance, the owner's and the jobs' later
    // writes into it would land in glibc's free lists.
    if (const int32_t used = GetUsedCount(); used > 0)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototypeTypeFactory",
                                __LINE__, false);
        crLog_Error("slParticleEmitterInstancePool::SetCapacity(%i) refused: %i instances are in use", int(count),
                    int(used));
        return false;
    }
    std::free(m_storage);
    // Pointer and capacity are reset before the new allocation, so a failure or a count of 0
    // leaves a valid empty pool whose loops do nothing.
    m_storage = nullptr;
    m_capacity = 0;
    // Rounds header plus instance up to a multiple of 16, so every slot and the instance behind
    // its header start on a 16-byte boundary. A sum of 516 would become 528.
    m_slotSize = (kHeaderSize + sizeof(slParticleEmitterInstance) + 15u) & ~size_t(15);
    if (count <= 0)
        return true;
    m_storage = static_cast<uint8_t*>(std::aligned_alloc(16, m_slotSize * size_t(count)));
    if (m_storage == nullptr)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototypeTypeFactory",
                                __LINE__, false);
        crLog_Error("slParticleEmitterInstancePool::SetCapacity(%i) failed: no memory for the slots", int(count));
        return false;
    }
    // Zero is the free mark, so clearing the block makes every slot available.
    std::memset(m_storage, 0, m_slotSize * size_t(count));
    m_capacity = count;
    return true;
}

int32_t slParticleEmitterInstancePool::GetUsedCount() const
{
    int32_t used = 0;
    for (int32_t i = 0; i < m_capacity; ++i)
        used += Slot(i)[0] == kslPool_InUse ? 1 : 0;
    return used;
}

// Takes the lowest free slot by a linear scan, so the cost grows with the number of slots in use
// ahead of it.
slParticleEmitterInstance* slParticleEmitterInstancePool::Alloc(slParticleEmitterPrototype* prototype,
                                                                slEffectInstance* owner, slEffectScheduleItem* item)
{
    for (int32_t i = 0; i < m_capacity; ++i)
    {
        uint8_t* slot = Slot(i);
        if (slot[0] != 0)
            continue;
        // Marked before construction, so an Alloc made while the constructor runs would pick a
        // different slot.
        slot[0] = kslPool_InUse;
        return new (slot + kHeaderSize) slParticleEmitterInstance(prototype, owner, item);
    }
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototypeTypeFactory", __LINE__,
                            false);
    crLog_WarningRepeated(++m_failures, "slParticleEmitterPrototypeTypeFactory::AllocInstance() failed: All %i instances are used...",
                          int(m_capacity));
    return nullptr;
}

bool slParticleEmitterInstancePool::Owns(const slParticleEmitterInstance* instance) const
{
    const auto* address = reinterpret_cast<const uint8_t*>(instance);
    // The lower bound includes the first header, so the unsigned subtraction below cannot wrap.
    if (m_storage == nullptr || address < m_storage + kHeaderSize ||
        address >= m_storage + m_slotSize * size_t(m_capacity))
        return false;
    // Accepts only the exact start of an instance, not an address inside one. With 528-byte slots,
    // offset 16 + 1056 leaves remainder 0 and is slot 2. The in-use mark is not consulted.
    return size_t(address - m_storage - kHeaderSize) % m_slotSize == 0;
}

int32_t slParticleEmitterInstancePool::IndexOf(const slParticleEmitterInstance* instance) const
{
    if (!Owns(instance))
        return -1;
    return int32_t(size_t(reinterpret_cast<const uint8_t*>(instance) - m_storage - kHeaderSize) / m_slotSize);
}

void slParticleEmitterInstancePool::Free(slParticleEmitterInstance* instance)
{
    if (instance == nullptr)
        return;
    // Ownership is tested first, because the byte 16 before the pointer is a slot header only for
    // this pool's instances. The mark then rejects a slot that has already been freed.
    if (!Owns(instance) || reinterpret_cast<uint8_t*>(instance)[-int(kHeaderSize)] != kslPool_InUse)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/SL_ParticleEmitterPrototypeTypeFactory",
                                __LINE__, false);
        crLog_Fatal("slParticleEmitterPrototypeTypeFactory::FreeInstance() failed, pointer doesn't belong to this "
                    "factory!?!");
        return;
    }
    uint8_t* slot = reinterpret_cast<uint8_t*>(instance) - kHeaderSize;
    // The slot stays marked in use while the destructor runs, so it cannot be handed out early.
    // The clear afterwards wipes the instance and sets the free mark.
    instance->~slParticleEmitterInstance();
    std::memset(slot, 0, m_slotSize);
}
