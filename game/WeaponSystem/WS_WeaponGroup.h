#pragma once
// The handle by which an entity reaches one of its weapon groups: the load-out group it was made
// from, its firing and enabled state, and, for machine-gun groups, the built group that fires
// and launchers, the built group that fires (its kind and index among the weapon system's
// groups). The weapon system keeps the handles in lists by group kind; an entity finds its
// groups there by the handles it stored.

#include <cstdint>

#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

// Kinds of built group a handle forwards to.
enum wsBuiltGroupKind : int32_t
{
    wsBuiltGroup_None = 0,
    wsBuiltGroup_MachineGun,
    wsBuiltGroup_RocketLauncher,
    wsBuiltGroup_BombLauncher,
    wsBuiltGroup_FlakLauncher,
};

class wsWeaponGroup
{
public:
    wsWeaponGroup(const wsWeaponGroupProperties* properties, int32_t entityId, int32_t flag);

    const wsWeaponGroupProperties* GetProperties() const { return m_properties; }
    int32_t GetEntityId() const { return m_entityId; }
    int32_t GetFlag() const { return m_flag; }
    // The weapon type of the first weapon point; Unknown without points.
    int32_t GetWeaponType() const;

    // Groups forward to their built group once the weapon system has built it.
    void StartFiring();
    void StopFiring();
    bool IsFiring() const;
    // Back to the state of a new group: not firing, enabled, nothing pending.
    void Reset();
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetPendingReleaseCount(int32_t count) { m_pendingRelease = count; }
    int32_t GetPendingReleaseCount() const { return m_pendingRelease; }
    int32_t GetResetCount() const { return m_resets; }
    // Rounds or items left: the built group's count when it has one, else the group's own
    // count, which starts at the sum of its points' AmmoCount.
    int32_t GetAmmunition() const;
    void SetAmmunition(int32_t count) { m_ammunition = count; }
    // Refills the group: the built group reloads; without one the group's own count goes back
    // to the sum of its points' AmmoCount.
    void Reload();
    // The release (salvo) value the group fires its next release with.
    void SetReleaseValue(float value) { m_releaseValue = value; }
    float GetReleaseValue() const { return m_releaseValue; }

    // Index of the registered machine-gun group; -1 for other kinds.
    int32_t GetMachineGunGroupIndex() const
    {
        return m_builtKind == wsBuiltGroup_MachineGun ? m_builtIndex : -1;
    }
    void SetMachineGunGroupIndex(int32_t index) { SetBuiltGroup(wsBuiltGroup_MachineGun, index); }
    // The registration the built group is made from.
    void SetBuiltGroup(wsBuiltGroupKind kind, int32_t index)
    {
        m_builtKind = kind;
        m_builtIndex = index;
    }
    wsBuiltGroupKind GetBuiltGroupKind() const { return m_builtKind; }
    int32_t GetBuiltGroupIndex() const { return m_builtIndex; }
    // The built group, null before the weapon system's Initialise or without one.
    aiWeaponGroup* GetGroup() const;

private:
    const wsWeaponGroupProperties* m_properties;
    int32_t m_entityId;
    int32_t m_flag;
    wsBuiltGroupKind m_builtKind = wsBuiltGroup_None;
    int32_t m_builtIndex = -1;
    bool m_firing = false;
    bool m_enabled = true;
    int32_t m_pendingRelease = 0;
    int32_t m_resets = 0;
    int32_t m_ammunition = 0;
    int32_t m_fullAmmunition = 0;
    float m_releaseValue = 0.0f;
};
