#pragma once
// The stage aspect of the instance manager and its pool of ready-made stages
// ("quillane stage pool"): a sprite instance holds a stage exactly while its id is in the aspect.

#include "UI/Stage/QLN_AspectTable.h"
#include "UI/Stage/QLN_Stage.h"

#include <memory>
#include <vector>

class qlnStagePool
{
public:
    // Builds all the stages up front; the last one is handed out first.
    explicit qlnStagePool(uint32_t capacity);
    // A stage, or null (fatal, naming the pool) when none is free.
    qlnStage* Allocate();
    void Free(qlnStage* stage) { m_free.push_back(stage); }
    uint32_t GetFreeCount() const { return uint32_t(m_free.size()); }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetLowWaterMark() const { return m_lowWaterMark; }
    static constexpr const char* Name = "quillane stage pool";

private:
    uint32_t m_capacity;
    uint32_t m_lowWaterMark;
    std::unique_ptr<qlnStage[]> m_stages;
    std::vector<qlnStage*> m_free;
};

class qlnStageAspect : public qlnAspectTable<qlnStage*>
{
public:
    explicit qlnStageAspect(uint32_t capacity) : qlnAspectTable(capacity), m_pool(capacity) {}
    // A reset stage for the id, recorded; null when the pool is empty (nothing inserted).
    qlnStage* AcquireStage(uint32_t id);
    // Takes the id's stage back: reset (its instances released) and returned to the pool.
    void ReleaseStage(uint32_t id);
    qlnStage* FindStage(uint32_t id) const { return Get(id, nullptr); }
    // Exchanges the stages of two present ids; each stage takes the id it now stands under.
    void SwapStages(uint32_t a, uint32_t b);
    const qlnStagePool& GetPool() const { return m_pool; }

private:
    qlnStagePool m_pool;
};
