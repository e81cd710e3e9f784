#pragma once
// The fixed pool from which a component type factory hands out emitter instances: slots of a
// 16-byte header (first byte 255 in use, 0 free) and room for one instance, made once and
// scanned in order, so a freed slot is the first one used again.

#include <cstddef>
#include <cstdint>

class slEffectInstance;
class slParticleEmitterInstance;
class slParticleEmitterPrototype;
struct slEffectScheduleItem;

class slParticleEmitterInstancePool
{
public:
    static constexpr size_t kHeaderSize = 16;

    slParticleEmitterInstancePool() = default;
    // Reports every instance still in use ("slParticleEmitterInstance leaked [%X]").
    ~slParticleEmitterInstancePool();
    slParticleEmitterInstancePool(const slParticleEmitterInstancePool&) = delete;
    slParticleEmitterInstancePool& operator=(const slParticleEmitterInstancePool&) = delete;

    // Allocates and zeroes count slots; refused (logged, false, the slots kept) while any instance
    // is in use, since its holders still write into it.
    [[nodiscard]] bool SetCapacity(int32_t count);
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetUsedCount() const;

    // An instance constructed in the first free slot; null, warned by repeat count, when full.
    slParticleEmitterInstance* Alloc(slParticleEmitterPrototype* prototype, slEffectInstance* owner,
                                     slEffectScheduleItem* item);
    // Destroys the instance and clears its slot; null does nothing; a pointer of another pool
    // is fatal and left alone.
    void Free(slParticleEmitterInstance* instance);
    bool Owns(const slParticleEmitterInstance* instance) const;
    // The slot of an instance of this pool, -1 for any other pointer.
    int32_t IndexOf(const slParticleEmitterInstance* instance) const;

    // The pool of plain emitter instances (the plain factory's), or null.
    static slParticleEmitterInstancePool* GetPlain() { return s_plain; }
    static void SetPlain(slParticleEmitterInstancePool* pool) { s_plain = pool; }

private:
    void ReportLeaks() const;
    uint8_t* Slot(int32_t index) const { return m_storage + size_t(index) * m_slotSize; }

    uint8_t* m_storage = nullptr;
    size_t m_slotSize = 0;
    int32_t m_capacity = 0;
    int32_t m_failures = 0;

    static inline slParticleEmitterInstancePool* s_plain = nullptr;
};
