/*
 * Hands out collision model records from an array allocated once, so a record's address and index
 * stay fixed for the pool's life. Create marks a record in m_inUse and initialises the model in
 * it; Release undoes both after IndexOf has tied the pointer to its record.
 */
#include "AI/World/AI_CollisionModelPool.h"

#include "Tracing/CR_Log.h"

aiCollisionModelPool::aiCollisionModelPool(uint32_t capacity)
    : m_capacity(capacity), m_models(capacity > 0 ? new cnCollisionModel[capacity] : nullptr),
      m_inUse(capacity, 0), m_enable(capacity, 1)
{
    // A pool made while another is current does not replace it, and the destructor clears only its
    // own registration.
    if (s_current == nullptr)
        s_current = this;
}

aiCollisionModelPool::~aiCollisionModelPool()
{
    for (uint32_t i = 0; i < m_capacity; ++i)
        if (m_inUse[i] != 0)
            m_models[i].Release();
    if (s_current == this)
        s_current = nullptr;
}

cnCollisionModel* aiCollisionModelPool::Create(const cnCollisionModel::Params& params,
                                               cnCollisionModelPrototype* prototype, const maVector3D& position,
                                               const maQuaternion& orientation)
{
    if (prototype == nullptr)
        return nullptr;
    for (uint32_t n = 0; n < m_capacity; ++n)
    {
        const uint32_t i = (m_searchStart + n) % m_capacity;
        if (m_inUse[i] != 0)
            continue;
        m_inUse[i] = 1;
        ++m_used;
        // The next search starts behind this record. With capacity 4 the start can become 4, which
        // the modulo above wraps to 0.
        m_searchStart = i + 1;
        m_models[i].Init(params, prototype, position, orientation);
        return &m_models[i];
    }
    crLog_Error("aiCollisionModelPool: all %u collision models are taken (entity %d gets none)\n", m_capacity,
                params.entityId);
    return nullptr;
}

int32_t aiCollisionModelPool::IndexOf(const cnCollisionModel* model) const
{
    if (model == nullptr || m_capacity == 0 || model < &m_models[0] || model >= &m_models[0] + m_capacity)
        return -1;
    return int32_t(model - &m_models[0]);
}

void aiCollisionModelPool::Release(cnCollisionModel* model)
{
    const int32_t index = IndexOf(model);
    // Catches null, foreign pointers and a second release before the model is touched.
    if (index < 0 || m_inUse[size_t(index)] == 0)
    {
        crLog_Error("aiCollisionModelPool: releasing a collision model (%p) that is not taken from the pool\n",
                    static_cast<void*>(model));
        return;
    }
    model->Release();
    m_inUse[size_t(index)] = 0;
    --m_used;
}
