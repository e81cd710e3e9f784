/*
 * Forwards firing, reload and ammunition requests from a handle to the built group that does the
 * shooting. GetGroup resolves the stored kind and index through the weapon system on every call,
 * so no group pointer is held here. While it returns null, the handle's own counters and firing
 * flag answer instead.
 */
#include "WeaponSystem/WS_WeaponGroup.h"

#include "AI/Combat/AI_WeaponGroup.h"
#include "WeaponSystem/WS_LauncherGroups.h"

wsWeaponGroup::wsWeaponGroup(const wsWeaponGroupProperties* properties, int32_t entityId, int32_t flag)
    : m_properties(properties), m_entityId(entityId), m_flag(flag)
{
    const int32_t points = properties != nullptr ? properties->GetWeaponPointCount() : 0;
    // Points without a weapon record add nothing: AmmoCount 500, no record and 500 give 1000.
    for (int32_t i = 0; i < points; ++i)
        if (const wsWeaponSpecProxy* spec = properties->GetWeaponPoint(i).WeaponSpec)
            m_ammunition += int32_t(spec->AmmoCount);
    m_fullAmmunition = m_ammunition;
}

void wsWeaponGroup::Reload()
{
    if (aiWeaponGroup* group = GetGroup())
        group->Reload();
    else
        m_ammunition = m_fullAmmunition;
}

int32_t wsWeaponGroup::GetAmmunition() const
{
    const aiWeaponGroup* group = GetGroup();
    return group != nullptr ? group->GetAmmunition() : m_ammunition;
}

int32_t wsWeaponGroup::GetWeaponType() const
{
    return m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : int32_t(wsWeaponType_Unknown);
}

aiWeaponGroup* wsWeaponGroup::GetGroup() const
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (weapons == nullptr)
        return nullptr;
    switch (m_builtKind)
    {
    case wsBuiltGroup_MachineGun:
        return weapons->GetMachineGunGroup(m_builtIndex);
    case wsBuiltGroup_RocketLauncher:
        return weapons->GetRocketLauncher(m_builtIndex);
    case wsBuiltGroup_BombLauncher:
        return weapons->GetBombLauncher(m_builtIndex);
    case wsBuiltGroup_FlakLauncher:
        return weapons->GetFlakLauncher(m_builtIndex);
    default:
        return nullptr;
    }
}

void wsWeaponGroup::StartFiring()
{
    // Set even when a built group takes the call, because IsFiring falls back on this flag
    // whenever GetGroup returns null.
    m_firing = true;
    if (aiWeaponGroup* group = GetGroup())
        group->StartFiring();
}

void wsWeaponGroup::StopFiring()
{
    m_firing = false;
    if (aiWeaponGroup* group = GetGroup())
        group->StopFiring();
}

bool wsWeaponGroup::IsFiring() const
{
    const aiWeaponGroup* group = GetGroup();
    return group != nullptr ? group->IsFiring() : m_firing;
}

void wsWeaponGroup::Reset()
{
    // IsFiring asks the built group first, so a group still shooting is stopped through
    // StopFiring. The clear below covers a flag left set while the group reports idle. Ammunition
    // is not refilled here.
    if (IsFiring())
        StopFiring();
    m_firing = false;
    m_enabled = true;
    m_pendingRelease = 0;
    ++m_resets;
}
