/*
 * Hands out stages from an array built once, through a free list, and ties them to instance ids in
 * the aspect table. A stage is reset on acquiring as well as on release, and its own id is kept
 * equal to the id it stands under.
 */
#include "UI/Stage/QLN_StageAspect.h"

#include "Tracing/CR_Log.h"

qlnStagePool::qlnStagePool(uint32_t capacity)
    : m_capacity(capacity), m_lowWaterMark(capacity), m_stages(new qlnStage[capacity])
{
    m_free.reserve(capacity);
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.push_back(&m_stages[i]);
}

qlnStage* qlnStagePool::Allocate()
{
    if (m_free.empty())
    {
        crLog_Fatal("Ran out of objects while allocating from an object pool (%s).", Name);
        return nullptr;
    }
    qlnStage* stage = m_free.back();
    m_free.pop_back();
    // The mark only falls: with 4 stages, taking 3 and freeing them again leaves it at 1.
    if (m_free.size() < m_lowWaterMark)
        m_lowWaterMark = uint32_t(m_free.size());
    return stage;
}

qlnStage* qlnStageAspect::AcquireStage(uint32_t id)
{
    qlnStage* stage = m_pool.Allocate();
    if (stage == nullptr)
        return nullptr;
    stage->Reset();
    stage->SetInstanceId(id);
    Insert(id, stage);
    return stage;
}

void qlnStageAspect::ReleaseStage(uint32_t id)
{
    qlnStage* stage = Get(id, nullptr);
    if (stage == nullptr)
        return;
    Erase(id);
    // The id has already left the table, so a lookup during this reset no longer finds the stage.
    stage->Reset();
    m_pool.Free(stage);
}

void qlnStageAspect::SwapStages(uint32_t a, uint32_t b)
{
    qlnStage** first = Lookup(a);
    qlnStage** second = Lookup(b);
    if (first == nullptr || second == nullptr)
        return;
    std::swap(*first, *second);
    (*first)->SetInstanceId(a);
    (*second)->SetInstanceId(b);
}
