#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"

#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
constexpr size_t kKeptRequests = 64;
gfxWorldAppearance s_appearance;
gfxWorldAppearanceStageHooks s_stageHooks;

// The records outlive every mission pool (a script call runs in the Lua pool, which must be
// empty at shutdown): their storage is made once, whole, in the root pool.
template <class T>
void ReserveInRootPool(std::vector<T>& records)
{
    if (records.capacity() >= kKeptRequests)
        return;
    const memRootPoolScope root;
    records.reserve(kKeptRequests);
}
} // namespace

gfxWorldAppearance& gfxWorldAppearance_Get() { return s_appearance; }

// The requests' storage stays where it was made.
void gfxWorldAppearance_Reset()
{
    s_appearance.contrast = 0.0f;
    s_appearance.brightness = 0.0f;
    s_appearance.landmarkAnimations.clear();
}

void gfxWorldAppearance_SetStageHooks(const gfxWorldAppearanceStageHooks& hooks) { s_stageHooks = hooks; }

// The stage in force takes the change (the final combine grades with it); the record keeps the sum.
void gfxWorldAppearance_AddContrast(float amount)
{
    s_appearance.contrast += amount;
    if (s_stageHooks.addContrast != nullptr)
        s_stageHooks.addContrast(amount);
}

void gfxWorldAppearance_AddBrightness(float amount)
{
    s_appearance.brightness += amount;
    if (s_stageHooks.addBrightness != nullptr)
        s_stageHooks.addBrightness(amount);
}

// The records keep the latest requests only.
void gfxLandMarkAnimation_Play(int32_t entityId)
{
    ReserveInRootPool(s_appearance.landmarkAnimations);
    if (s_appearance.landmarkAnimations.size() >= kKeptRequests)
        s_appearance.landmarkAnimations.erase(s_appearance.landmarkAnimations.begin());
    s_appearance.landmarkAnimations.push_back(entityId);
    // The entity's building plays its collapse (destructible buildings only).
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->StartDestruction(uint32_t(entityId));
}
