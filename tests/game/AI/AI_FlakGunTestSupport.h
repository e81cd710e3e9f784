#pragma once
// What building the entity manager of a demo mission needs beyond its data: the flak gun's
// weapon record and its swarm actor, registered for as long as the object lives.

#include "AI/Mission/AI_EntityPlacement.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "../WeaponSystem/WS_WeaponTestSupport.h"

class twFlakGunSwarm
{
public:
    // instances: room for the flak gun and any vehicle sharing its actor slot.
    explicit twFlakGunSwarm(const aiEntityPlacement& flak, int32_t instances = 1) : m_actor(uint32_t(instances))
    {
        m_weapons.Add("Flak88Shell", wsWeaponType_Flak);
        m_weapons.CreateSystem();
        m_actor.weaponPoints.push_back("Flak88Shell");
        m_vehicles.SetActor(int32_t(flak.swarmActorID), &m_actor);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &m_vehicles);
    }
    ~twFlakGunSwarm() { gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, nullptr); }
    twFlakGunSwarm(const twFlakGunSwarm&) = delete;
    twFlakGunSwarm& operator=(const twFlakGunSwarm&) = delete;

private:
    wsTestWeapons m_weapons;
    gfxSwarmFlakActor m_actor;
    gfxSwarmRegistry m_vehicles;
};
