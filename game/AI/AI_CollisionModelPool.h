#pragma once
// The mission's collision models: one record and one enable byte per entity that can have a
// model (every entity but the anchors), made with the entity manager. Entities take a record
// when their components are created and give it back when they are destroyed.

#include <cstdint>
#include <vector>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class cnCollisionModel;
class cnCollisionModelPrototype;

class aiCollisionModelPool
{
public:
    explicit aiCollisionModelPool(uint32_t capacity);
    ~aiCollisionModelPool();
    aiCollisionModelPool(const aiCollisionModelPool&) = delete;
    aiCollisionModelPool& operator=(const aiCollisionModelPool&) = delete;

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsedCount() const { return m_used; }

    // Takes a free record and builds the model in it; null (logged) when every record is taken.
    cnCollisionModel* Create(float hitTestScale, int32_t entityId, float scale,
                             const cnCollisionModelPrototype* prototype, const maVector3D& position,
                             const maQuaternion& orientation, const maVector3D& scaleVector, bool dynamic);
    // Releases the model (its actor leaves the scene) and frees its record.
    void Release(cnCollisionModel* model);
    // The index of the model's record, -1 when it is not one of the pool's.
    int32_t IndexOf(const cnCollisionModel* model) const;

    // One byte per record for the collision-to-actor jobs.
    uint8_t* GetEnableBytes() { return m_enable.data(); }

    // The manager's pool; null outside missions.
    static aiCollisionModelPool* GetCurrent() { return s_current; }
    static void SetCurrent(aiCollisionModelPool* pool) { s_current = pool; }

private:
    uint32_t m_capacity;
    uint32_t m_used = 0;
    size_t m_stride = 0;
    uint8_t* m_records = nullptr;
    std::vector<uint8_t> m_inUse;
    std::vector<uint8_t> m_enable;
    static inline aiCollisionModelPool* s_current = nullptr;
};
