#pragma once
// Process-wide tables that give 32-bit handles to things script values name:
// the script heaps, the programs whose constant tables Constant values index,
// and the host objects that Object values and OBJECT pushes carry. A value's
// 8 data bytes cannot hold a 64-bit pointer beside an index, so it holds the
// handle instead; byte code never holds an address.
//
// A handle is a slot number (low 20 bits) and the slot's generation (high 12
// bits): a handle kept after its entry left the table finds nothing, even
// when the slot has been taken again since. Handle 0 is never given out.
// Used on the UI player's thread only; nothing is locked.

#include <atomic>
#include <cstdint>

class pdrRegistry
{
public:
    static constexpr uint32_t kInvalid = 0;

    constexpr explicit pdrRegistry(const char* name)
        : m_name(name), m_slots(nullptr), m_capacity(0), m_used(1), m_count(0), m_firstFree(0xFFFFFFFFu)
    {
    }
    ~pdrRegistry();
    pdrRegistry(const pdrRegistry&) = delete;
    pdrRegistry& operator=(const pdrRegistry&) = delete;

    // The entry's handle (the existing one when the entry is registered
    // already); kInvalid for null or when the table is full.
    uint32_t Register(void* entry);
    // As Register for an entry known not to be in the table (no search).
    uint32_t RegisterNew(void* entry);
    void Unregister(uint32_t handle);
    // Removes the entry wherever it is registered (nothing when it is not).
    void UnregisterEntry(void* entry);
    // The entry of a handle; null for an unknown or stale handle.
    void* Find(uint32_t handle) const
    {
        const uint32_t slot = handle & kSlotMask;
        if (slot >= m_used || m_slots[slot].generation != (handle >> kSlotBits))
            return nullptr;
        return m_slots[slot].entry;
    }
    uint32_t GetCount() const { return m_count; }

private:
    static constexpr uint32_t kSlotBits = 20;
    static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
    struct Slot
    {
        void* entry;
        uint32_t generation;
        uint32_t nextFree;
    };

    const char* m_name;
    // Plain heap storage: the tables live for the whole process, longer than any engine pool.
    Slot* m_slots;
    uint32_t m_capacity;
    uint32_t m_used;
    uint32_t m_count;
    uint32_t m_firstFree;
};

// Heaps leave this table as they are destroyed: a value that outlives its heap reads nothing.
// The script heaps' table is read for every count a heap value takes or gives back: after its
// first use it is one load, not a call past a guard.
extern std::atomic<pdrRegistry*> g_pdrRegistryHeaps;
pdrRegistry& pdrRegistry_MakeHeaps();
inline pdrRegistry& pdrRegistry_Heaps()
{
    pdrRegistry* registry = g_pdrRegistryHeaps.load(std::memory_order_acquire);
    return registry != nullptr ? *registry : pdrRegistry_MakeHeaps();
}
// The programs' table is read for every constant's text: a global made at compile time (so it is
// there before any static constructor and goes after every static destructor), one load a use.
extern pdrRegistry g_pdrRegistryPrograms;
inline pdrRegistry& pdrRegistry_Programs()
{
    return g_pdrRegistryPrograms;
}
pdrRegistry& pdrRegistry_Objects();
