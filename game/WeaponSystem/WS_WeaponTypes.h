#pragma once
// The kinds of weapon: weapon records, damage records, events and statistics name them. The
// database knows the enumeration as "wsWeaponType" (WS_WeaponLoadOut.cpp).

#include <cstdint>

enum wsWeaponType : int32_t
{
    wsWeaponType_Unknown = 0,
    wsWeaponType_MachineGun = 1,
    wsWeaponType_Cannon = 2,
    wsWeaponType_Rocket = 3,
    wsWeaponType_Bomb = 4,
    wsWeaponType_Torpedo = 5,
    wsWeaponType_Flak = 6,
    wsWeaponType_Flare = 7,
    wsWeaponType_BattleCannon = 8,
    wsWeaponType_Jazz = 9,
    wsWeaponType_Count = 10,
};
