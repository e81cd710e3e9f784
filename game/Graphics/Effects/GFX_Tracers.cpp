#include "Graphics/Effects/GFX_Tracers.h"

#include "AI/Mission/AI_Enumerations.h"
#include "WeaponSystem/WS_WeaponTypes.h"

int32_t gfxTracers_ClassOf(int32_t weaponType, int32_t ownerEntityType)
{
    switch (weaponType)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Jazz: return gfxTracer_MachineGun;
    case wsWeaponType_Cannon:
        return ownerEntityType >= aiEntityType_SimpleAIAircraft && ownerEntityType <= aiEntityType_DyingAircraft
                   ? gfxTracer_AircraftCannon
                   : gfxTracer_AntiAircraft;
    default: return gfxTracer_None;
    }
}
