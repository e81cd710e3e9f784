/*
 * Holds the recycler's operations and the script manager's way of adding one. The operations
 * report that nothing can be recycled: counts of 0, false, id -1 and value-initialised results,
 * with no change to entities or squads. AddRecycler is the part that changes state: it appends a
 * recycler to the manager's list and sets it up.
 */
#include "AI/AI_Recycler.h"

#include "AI/AI_Entity.h"
#include "AI/AI_PlacementRecords.h"
#include "AI/AI_ScriptManager.h"

void aiRecycler::InitFromPlacement(const aiRecyclerPlacement&, aiScriptManager&)
{
}

// Writes nothing, and LoadCheckpoint reads nothing, so the two agree. Data added to one needs the
// same data in the same order in the other.
void aiRecycler::SaveCheckpoint(aiCheckpointWriter&) const
{
}

const char* aiRecycler::CheckCheckpoint(aiCheckpointReader) const
{
    return nullptr;
}

void aiRecycler::LoadCheckpoint(aiCheckpointReader)
{
}

// Both pointers are written unconditionally, so neither may be null.
void aiRecycler::GetAvailable(int32_t* entities, int32_t* squads) const
{
    *entities = 0;
    *squads = 0;
}

void aiRecycler::SetActive(aiScriptManager&, bool)
{
}

void aiRecycler::OnActivated(aiScriptManager&)
{
}

aiRecycleResult aiRecycler::RecycleEntities(int32_t, int32_t, int32_t)
{
    return {};
}

aiRecycleResult aiRecycler::RecycleSquad(aiScriptManager&, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return {};
}

bool aiRecycler::ApplyRecycleMessage(aiScriptManager&, const aiRecycleRecord&)
{
    return false;
}

int32_t aiRecycler::GetPrototypePlacementId(int32_t) const
{
    return -1;
}

void aiRecycler::RecycleOne(aiEntity&, aiEntity&, bool, int32_t)
{
}

bool aiRecycler::IsRecyclableEntity(const aiEntity&)
{
    return false;
}

bool aiRecycler::IsRecyclableSquad(int32_t)
{
    return false;
}

bool aiRecycler_ApplyNetworkRecord(aiScriptManager&, const aiRecycleRecord&)
{
    return false;
}

aiRecycler& aiScriptManager::AddRecycler(const aiRecyclerPlacement& placement, const aiRecyclePool* pool)
{
    m_recyclers.emplace_back();
    // Runs before the pool is assigned, so the setup cannot rely on the pool given here.
    m_recyclers.back().InitFromPlacement(placement, *this);
    m_recyclers.back().pool = pool;
    return m_recyclers.back();
}
