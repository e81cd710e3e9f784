#pragma once
// The mission's collision models: one record and one enable byte per entity that can have a
// model (every entity but the anchors), made with the entity manager. Entities take a record
// when their components are created and give it back when they are destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "Collision/CN_CollisionModel.h"

class aiCollisionModelPool
{
public:
    explicit aiCollisionModelPool(uint32_t capacity);
    ~aiCollisionModelPool();
    aiCollisionModelPool(const aiCollisionModelPool&) = delete;
    aiCollisionModelPool& operator=(const aiCollisionModelPool&) = delete;

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsedCount() const { return m_used; }

    // Takes a free record and builds the model in it; null (logged) when every record is taken
    // or there is no prototype.
    cnCollisionModel* Create(const cnCollisionModel::Params& params, cnCollisionModelPrototype* prototype,
                             const maVector3D& position, const maQuaternion& orientation);
    // Releases the model (its actor leaves the scene) and frees its record; models that are
    // not the pool's are left alone (logged).
    void Release(cnCollisionModel* model);
    // The index of the model's record, -1 when it is not one of the pool's.
    int32_t IndexOf(const cnCollisionModel* model) const;

    // The records, in index order, for the collision-to-actor jobs.
    cnCollisionModel* GetModels() { return m_models.get(); }
    // One byte per record for the collision-to-actor jobs, 1 to start with.
    uint8_t* GetEnableBytes() { return m_enable.data(); }

    // The pool of the running mission; null outside missions.
    static aiCollisionModelPool* GetCurrent() { return s_current; }

private:
    uint32_t m_capacity;
    uint32_t m_used = 0;
    uint32_t m_searchStart = 0;
    std::unique_ptr<cnCollisionModel[]> m_models;
    std::vector<uint8_t> m_inUse;
    std::vector<uint8_t> m_enable;
    static inline aiCollisionModelPool* s_current = nullptr;
};
