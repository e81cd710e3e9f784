#include "AI/AI_SpotlightEntity.h"

#include "AI/AI_EntityComponents.h"
#include "AI/AI_EntityModify.h"
#include "AI/AI_ModelInstances.h"
#include "Graphics/Swarms/GFX_SwarmInstancePool.h"

static_assert(sizeof(aiSpotlightState) <= aiComponentSize_aiSpotlight);

aiSpotlightEntity::aiSpotlightEntity()
{
}

aiSpotlightEntity::~aiSpotlightEntity()
{
}

aiSpotlightState* aiSpotlightEntity::GetSpotlightState() const
{
    return static_cast<aiSpotlightState*>(GetSpotlightData());
}

void aiSpotlightEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
}

void aiSpotlightEntity::DestroyComponents()
{
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

void aiSpotlightEntity::AllocateModelInstance()
{
    aiModelInstance_Create(*this, gfxSwarmFamily_Spotlight);
}

void aiSpotlightEntity::DeallocateModelInstance()
{
    if (aiModelInstance_Has(*this))
        aiModelInstance_Destroy(*this, gfxSwarmFamily_Spotlight);
}

void aiSpotlightEntity::OnActivate()
{
    aiEntity::OnActivate();
    if (aiSpotlightState* spotlight = GetSpotlightState())
        spotlight->state = aiSpotlightState_Searching;
}

void aiSpotlightEntity::ReleaseConedTarget()
{
    aiSpotlightState* spotlight = GetSpotlightState();
    if (spotlight == nullptr)
        return;
    if (spotlight->state == aiSpotlightState_Coning)
        aiEntityModify::LoseConedTarget(GetId(), spotlight->conedTarget);
    // The light goes out with it.
    spotlight->state = aiSpotlightState_Off;
}

void aiSpotlightEntity::OnDeactivate()
{
    aiEntity::OnDeactivate();
    ReleaseConedTarget();
}

void aiSpotlightEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    aiEntity::OnBeginDying(dying);
    ReleaseConedTarget();
    auto* actor = dynamic_cast<gfxSwarmSpotlightActor*>(aiModelInstance_FindActor(*this, gfxSwarmFamily_Spotlight));
    if (gfxSwarmSpotlightInstance* instance = actor != nullptr ? actor->GetInstance(aiModelInstance_Get(*this)) : nullptr)
        instance->broken = 1.0f;
}

void aiSpotlightEntity::OnDead(const aiEntityId&)
{
}
