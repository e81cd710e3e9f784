/*
 * Ties a searchlight entity to its spotlight component, its light and its model instance. The
 * placement fields are gathered into settings when the components are created, and the component
 * is initialised from them before its light is added. Activation, deactivation and dying run the
 * base entity's step first and then pass the entity to the searchlight functions.
 */
#include "AI/SkyDefences/AI_SpotlightEntity.h"

#include <cstddef>

#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_ModelInstances.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"

// The component lives in a slot of fixed size, so a field added to aiSpotlight may need
// aiComponentSize_aiSpotlight raised too.
static_assert(sizeof(aiSpotlight) <= aiComponentSize_aiSpotlight);
static_assert(offsetof(aiSpotlight, currentYaw) == 8 && offsetof(aiSpotlight, currentPitch) == 12,
              "the swarm jobs read yaw and pitch as a turret head's");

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

aiSpotlightSettings aiSpotlightEntity::GetSpotlightSettings() const
{
    aiSpotlightSettings settings;
    settings.range = range;
    settings.floorHeight = floorHeight;
    settings.topBound = topBound;
    settings.bottomBound = bottomBound;
    settings.leftBound = leftBound;
    settings.rightBound = rightBound;
    settings.maxPitchRate = maxPitchRate;
    settings.maxYawRate = maxYawRate;
    // No placement field feeds the light size, so a searchlight keeps the neutral scale 1.
    settings.lightSizeScale = 1.0f;
    settings.targetList = targetListID;
    return settings;
}

void aiSpotlightEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    aiSpotlight* light = GetSpotlightState();
    if (light == nullptr)
        return;
    const aiSpotlightSettings settings = GetSpotlightSettings();
    aiSpotlight_Init(*light, maMatrix4x4_Identity, GetId(), settings);
    aiSpotlight_AddLight(*light, position, settings.range, settings.lightSizeScale);
}

void aiSpotlightEntity::DestroyComponents()
{
    // The model instance goes before the base class takes the components down.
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
    aiSpotlight_OnSearchlightActivated(*this);
}

void aiSpotlightEntity::OnDeactivate()
{
    aiEntity::OnDeactivate();
    aiSpotlight_OnSearchlightDeactivated(*this);
}

void aiSpotlightEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    aiEntity::OnBeginDying(dying);
    aiSpotlight_OnSearchlightDeactivated(*this);
    // A missing actor or instance leaves the pointer null, since dynamic_cast of null yields null,
    // and the dying goes on without touching the damage value.
    auto* actor = dynamic_cast<gfxSwarmActorSpotlight*>(aiModelInstance_FindActor(*this, gfxSwarmFamily_Spotlight));
    if (gfxSwarmVehicleInstance* instance = actor != nullptr ? actor->GetInstance(aiModelInstance_Get(*this)) : nullptr)
        instance->damage = 1.0f;
}

void aiSpotlightEntity::OnDead(const aiEntityId&)
{
}
