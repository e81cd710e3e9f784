#include "Graphics/Swarms/GFX_SwarmInfantry.h"

void gfxSwarmInfantryInstance::Initialise(const gfxSwarmInfantryStore&, int32_t, int32_t) {}
int32_t gfxSwarmInfantryInstance::SetAnimationState(int32_t) { return 0; }
void gfxSwarmInfantryInstance::PlayDeathAnimation(int32_t) {}
void gfxSwarmInfantryInstance::EnterParachute(bool) {}
void gfxSwarmInfantryInstance::Land() {}

gfxSwarmInfantryStore::gfxSwarmInfantryStore(const char* typeName, uint32_t count, int32_t variantCount)
    : m_typeName(typeName), m_variantCount(variantCount), m_inUse(count, 0), m_instances(count)
{
}
int32_t gfxSwarmInfantryStore::Allocate() { return -1; }
void gfxSwarmInfantryStore::Free(int32_t) {}
bool gfxSwarmInfantryStore::IsInUse(int32_t) const { return false; }
uint32_t gfxSwarmInfantryStore::GetUsedCount() const { return 0; }
gfxSwarmInfantryInstance* gfxSwarmInfantryStore::GetInstance(int32_t) { return nullptr; }
void gfxSwarmInfantryStore::ClearDrawnFlags() {}

gfxSwarmInfantryStore* gfxSwarmInfantry_GetStore(uint32_t) { return nullptr; }
void gfxSwarmInfantry_SetStore(uint32_t, gfxSwarmInfantryStore*) {}
void gfxSwarmInfantry_ClearStores() {}
void gfxSwarmInfantry_ClearAllDrawnFlags() {}
float gfxSwarmInfantry_GetAnimationSpeed(int32_t, bool) { return 0.0f; }
const char* gfxSwarmInfantry_GetAnimationName(int32_t, bool) { return "none"; }
void gfxSwarmPlaneJumpPoints_Set(uint32_t, const gfxSwarmPlaneJumpPoints&) {}
const gfxSwarmPlaneJumpPoints* gfxSwarmPlaneJumpPoints_Get(uint32_t) { return nullptr; }
void gfxSwarmPlaneJumpPoints_Clear() {}
bool gfxSwarmPlaneJumpPoints_IsMissile(const char*) { return false; }
float gfxSwarmScaleFactorList_GetLittlePeopleScale(const char*) { return 1.0f; }
