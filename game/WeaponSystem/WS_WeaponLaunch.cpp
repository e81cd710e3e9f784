#include "WeaponSystem/WS_MachineGunWeapon.h"

wsProjectile* wsWeapon_AllocateProjectile(int32_t)
{
    return nullptr;
}

void wsProjectile_Launch(wsProjectile*, const wsLaunchRecord&, int32_t)
{
}

void wsMachineGunWeapon::FireWeapon()
{
}
