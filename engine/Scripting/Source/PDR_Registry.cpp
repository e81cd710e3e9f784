/*
 * Hands out 32-bit handles for pointers from a growing slot array, and resolves a handle while its
 * slot's generation still matches. Freed slots form a list linked through nextFree, which
 * RegisterNew uses up before it takes a fresh slot. Callers reach the tables through accessor
 * functions; the heap table's first use also installs a hook by which a destroyed heap drops its
 * own entry.
 */
#include "Scripting/PDR_Registry.h"

#include <cstdlib>

#include "Memory/MEM_GCPool.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kRegistryNoFree = 0xFFFFFFFFu;
}


pdrRegistry::~pdrRegistry()
{
    // Entries that unregister during the process's exit afterwards find nothing.
    std::free(m_slots);
    m_slots = nullptr;
    m_capacity = 0;
    m_used = 1;
    m_count = 0;
    m_firstFree = kRegistryNoFree;
}

uint32_t pdrRegistry::Register(void* entry)
{
    // Freed slots hold null, so a null entry would match one of them in the search below.
    if (entry == nullptr)
        return kInvalid;
    for (uint32_t slot = 1; slot < m_used; ++slot)
    {
        if (m_slots[slot].entry == entry)
            return (m_slots[slot].generation << kSlotBits) | slot;
    }
    return RegisterNew(entry);
}

uint32_t pdrRegistry::RegisterNew(void* entry)
{
    if (entry == nullptr)
        return kInvalid;
    uint32_t slot;
    if (m_firstFree != kRegistryNoFree)
    {
        slot = m_firstFree;
        m_firstFree = m_slots[slot].nextFree;
    }
    else
    {
        if (m_used > kSlotMask)
        {
            crLog_Error("pdrRegistry::Register - the %s table is full\n", m_name);
            return kInvalid;
        }
        if (m_used >= m_capacity)
        {
            const uint32_t capacity = m_capacity == 0 ? 64 : m_capacity * 2;
            Slot* slots = static_cast<Slot*>(std::realloc(m_slots, sizeof(Slot) * capacity));
            if (slots == nullptr)
            {
                crLog_Error("pdrRegistry::Register - no memory to grow the %s table\n", m_name);
                return kInvalid;
            }
            // The first allocation also fills slot 0, which is never handed out: with generation 0
            // and a null entry it makes handle 0 resolve to null.
            if (m_slots == nullptr)
                slots[0] = Slot{nullptr, 0, kRegistryNoFree};
            m_slots = slots;
            m_capacity = capacity;
        }
        slot = m_used++;
        m_slots[slot].generation = 1;
    }
    m_slots[slot].entry = entry;
    m_slots[slot].nextFree = kRegistryNoFree;
    ++m_count;
    return (m_slots[slot].generation << kSlotBits) | slot;
}

// Slot 5 first gives handle 0x100005; after Unregister its generation is 2 and its next handle
// 0x200005. The Find check makes a second call with the same handle do nothing, so a slot cannot
// enter the free list twice.
void pdrRegistry::Unregister(uint32_t handle)
{
    if (Find(handle) == nullptr)
        return;
    const uint32_t slot = handle & kSlotMask;
    m_slots[slot].entry = nullptr;
    // Generations run 1..4095 so that no handle is ever 0.
    m_slots[slot].generation = m_slots[slot].generation % 4095u + 1u;
    m_slots[slot].nextFree = m_firstFree;
    m_firstFree = slot;
    --m_count;
}

void pdrRegistry::UnregisterEntry(void* entry)
{
    if (entry == nullptr)
        return;
    for (uint32_t slot = 1; slot < m_used; ++slot)
    {
        if (m_slots[slot].entry == entry)
        {
            Unregister((m_slots[slot].generation << kSlotBits) | slot);
            return;
        }
    }
}

namespace
{
void RegistryForgetHeap(memGarbageCollectedPool* heap) { pdrRegistry_Heaps().UnregisterEntry(heap); }

pdrRegistry& RegistryMakeHeaps()
{
    static pdrRegistry registry("script heap");
    memGarbageCollectedPool::SetDestroyHook(&RegistryForgetHeap);
    return registry;
}
}  // namespace

std::atomic<pdrRegistry*> g_pdrRegistryHeaps{nullptr};

pdrRegistry& pdrRegistry_MakeHeaps()
{
    // The initialiser runs once, so the destroy hook is in place before the table is published to
    // pdrRegistry_Heaps.
    static pdrRegistry& registry = RegistryMakeHeaps();
    g_pdrRegistryHeaps.store(&registry, std::memory_order_release);
    return registry;
}

constinit pdrRegistry g_pdrRegistryPrograms("program");

pdrRegistry& pdrRegistry_Objects()
{
    static pdrRegistry registry("host object");
    return registry;
}
