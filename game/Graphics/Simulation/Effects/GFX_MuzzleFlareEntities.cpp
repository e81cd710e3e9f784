/*
 * Answers the flares' questions about entities and the camera, and installs those answers in the
 * hook table. Entity queries about weapon points, transforms and lights first pass through
 * FlareAircraft, so a null or non-aircraft entity yields no points, no transform and no light.
 * Nothing is cached: each call looks at the entity as it is then. The index given to a weapon
 * point when points are listed is the one later used to ask for its transform, so both must count
 * the same way.
 */
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "SL_Camera.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// What the flares read of the running mission's entities: the aircraft's type, name, position,
// its weapon points by selector, and its plane instance's point transforms and lights.

namespace
{
// The current type takes precedence over the original one unless it is None. Null gives -1, which
// the flare code treats as not an aircraft.
int32_t FlareEntityType(const aiEntity* entity)
{
    if (entity == nullptr)
        return -1;
    return int32_t(entity->currentType != aiEntityType_None ? entity->currentType : entity->type);
}

const char* FlareEntityName(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetName() : nullptr;
}

maVector3D FlareEntityPosition(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
}

const aiAircraftEntity* FlareAircraft(const aiEntity* entity)
{
    // The cast is unchecked, so the range test has to come first, and the range may cover only
    // types that really are aiAircraftEntity objects.
    const int32_t type = FlareEntityType(entity);
    return type >= aiEntityType_SimpleAIAircraft && type <= aiEntityType_DyingAircraft
               ? static_cast<const aiAircraftEntity*>(entity)
               : nullptr;
}

// A point without a weapon spec counts as Unknown, so it matches none of the gun types asked for
// below.
int32_t FlareWeaponType(const wsWeaponPoint& point)
{
    return point.WeaponSpec != nullptr ? int32_t(point.WeaponSpec->Type) : int32_t(wsWeaponType_Unknown);
}

// Points of a category, numbered from 0, one per weapon of the type in the group.
void FlareAddPoints(const wsWeaponGroup* group, int32_t weaponType, int32_t category, int32_t* next,
                    std::vector<gfxWeaponPoint>* out)
{
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    if (properties == nullptr)
        return;
    // Only matching weapons use up a number. For machine gun, cannon, machine gun, the guns get 0
    // and 1 and the cannon gets 0. next lives with the caller, so numbering can run on over
    // several groups.
    for (int32_t i = 0; i < properties->GetWeaponPointCount(); ++i)
        if (FlareWeaponType(properties->GetWeaponPoint(i)) == weaponType)
            out->push_back(gfxWeaponPoint{category, (*next)++});
}

// Forward guns (-1): the primary group's machine guns, then its cannons. Upward guns (-2): the
// jazz guns of every group. A crew turret (0 and up): its fire points when it fires guns or
// cannon (the multiplayer spec in a network game when it has one), none otherwise.
void FlareWeaponPoints(const aiEntity* entity, int32_t selector, std::vector<gfxWeaponPoint>* out)
{
    const aiAircraftEntity* aircraft = FlareAircraft(entity);
    if (aircraft == nullptr)
        return;
    if (selector == -1)
    {
        const wsWeaponGroup* primary = aircraft->GetPrimaryWeaponGroup();
        int32_t guns = 0, cannons = 0;
        FlareAddPoints(primary, wsWeaponType_MachineGun, gfxWeaponPoint_Gun, &guns, out);
        FlareAddPoints(primary, wsWeaponType_Cannon, gfxWeaponPoint_Cannon, &cannons, out);
    }
    else if (selector == -2)
    {
        // One counter for all groups: two jazz guns in the first group and one in the second
        // become 0, 1 and 2.
        int32_t jazz = 0;
        for (int32_t g = 0; g < aircraft->GetWeaponGroupCount(); ++g)
            FlareAddPoints(aircraft->GetWeaponGroup(g), wsWeaponType_Jazz, gfxWeaponPoint_Jazz, &jazz, out);
    }
    else if (selector >= 0)
    {
        // A null at any step carries through to spec. Past the test below, properties is therefore
        // not null and the loop can use it.
        const aiTurret* turret = wsTurrets_Get(*aircraft, selector);
        const aiTurretProperties* properties =
            turret != nullptr ? aiTurretProperties_Get(turret->propertiesIndex) : nullptr;
        const wsWeaponSpecProxy* spec =
            properties != nullptr ? properties->GetChosenWeaponSpec(aiNetwork_IsNetworkGame()) : nullptr;
        if (spec == nullptr || (spec->Type != uint32_t(wsWeaponType_MachineGun) &&
                                spec->Type != uint32_t(wsWeaponType_Cannon)))
            return;
        // Turret indices do not start from 0 but from the turret's own first fire point: index 4
        // with two fire points gives 4 and 5.
        for (int32_t k = 0; k < properties->FirePointCount; ++k)
            out->push_back(gfxWeaponPoint{gfxWeaponPoint_Turret, properties->FirePointIndex + k});
    }
}

gfxSwarmPlaneInstance* FlarePlaneInstance(const aiEntity* entity)
{
    const aiAircraftEntity* aircraft = FlareAircraft(entity);
    return aircraft != nullptr ? aircraft->GetPlaneInstance() : nullptr;
}

bool FlareWeaponPointTransform(const aiEntity* entity, int32_t category, int32_t index, maMatrix4x4* out)
{
    const gfxSwarmPlaneInstance* instance = FlarePlaneInstance(entity);
    // Returns before out is written, so a caller that filled it with the current matrix keeps that
    // position.
    if (instance == nullptr)
        return false;
    *out = instance->GetWeaponPointTransform(category, index, true);
    return true;
}

bool FlareAddLight(const aiEntity* entity, gfxPlaneInstanceLight* light)
{
    gfxSwarmPlaneInstance* instance = FlarePlaneInstance(entity);
    // The pointer itself is handed on, so the light has to stay alive after this call; the flares
    // pass lights stored in their instances.
    return instance != nullptr && instance->AddLight(light);
}

bool FlareCameraPosition(maVector3D* out)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    // On false, a simple flare skips its distance test and starts anyway.
    if (camera == nullptr)
        return false;
    camera->GetPosition(out);
    return true;
}
} // namespace

// Fills seven entries and leaves the effect and random ones as they are. It only stores addresses,
// so it can run during static initialisation, when the default table is built.
void gfxMuzzleFlare_SetEntityHooks(gfxMuzzleFlareHooks* hooks)
{
    hooks->entityType = &FlareEntityType;
    hooks->entityName = &FlareEntityName;
    hooks->entityPosition = &FlareEntityPosition;
    hooks->weaponPoints = &FlareWeaponPoints;
    hooks->weaponPointTransform = &FlareWeaponPointTransform;
    hooks->addLight = &FlareAddLight;
    hooks->cameraPosition = &FlareCameraPosition;
}
