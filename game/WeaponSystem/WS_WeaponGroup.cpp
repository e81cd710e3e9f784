#include "WeaponSystem/WS_WeaponGroup.h"


wsWeaponGroup::wsWeaponGroup(const wsWeaponGroupProperties* properties, int32_t entityId, int32_t flag)
    : m_properties(properties), m_entityId(entityId), m_flag(flag)
{
}

int32_t wsWeaponGroup::GetWeaponType() const
{
    if (m_properties == nullptr || m_properties->weaponPoints.empty())
        return wsWeaponType_Unknown;
    return m_properties->weaponPoints.front().weaponType;
}

void wsWeaponGroup::Reset()
{
    m_firing = false;
    m_enabled = true;
    m_pendingRelease = 0;
    ++m_resets;
}

wsWeaponSystem::wsWeaponSystem() = default;
wsWeaponSystem::~wsWeaponSystem() = default;

wsWeaponList wsWeaponSystem::ListForKind(int32_t kind)
{
    switch (kind)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Cannon:
    case wsWeaponType_Jazz:
        return wsWeaponList_MachineGun;
    case wsWeaponType_Rocket:
        return wsWeaponList_Launcher;
    default:
        return wsWeaponList_General;
    }
}

int32_t wsWeaponSystem::CreateGroup(int32_t list, const wsWeaponGroupProperties& specification, int32_t entityId,
                                    int32_t flag)
{
    if (list < 0 || list >= wsWeaponList_Count)
        return -1;
    m_lists[list].push_back(std::make_unique<wsWeaponGroup>(&specification, entityId, flag));
    return int32_t(m_lists[list].size()) - 1;
}

wsWeaponGroup* wsWeaponSystem::Resolve(int32_t list, int32_t handle) const
{
    if (list < 0 || list >= wsWeaponList_Count || handle < 0 || size_t(handle) >= m_lists[list].size())
        return nullptr;
    return m_lists[list][size_t(handle)].get();
}

int32_t wsWeaponSystem::GetGroupCount(int32_t list) const
{
    return list >= 0 && list < wsWeaponList_Count ? int32_t(m_lists[list].size()) : 0;
}

void wsWeaponSystem::RegisterWeapon(const char* name, int32_t weaponType)
{
    m_weapons.push_back({name, weaponType});
}

bool wsWeaponSystem::FindWeapon(const char* name, int32_t* weaponType) const
{
    if (name == nullptr)
        return false;
    for (const NamedWeapon& weapon : m_weapons)
        if (weapon.name == name)
        {
            if (weaponType != nullptr)
                *weaponType = weapon.weaponType;
            return true;
        }
    return false;
}

void wsWeaponSystem::RegisterWeaponSpec(const char* name, const wsWeaponGroupProperties& specification)
{
    m_specs.push_back({name, std::make_unique<wsWeaponGroupProperties>(specification)});
}

const wsWeaponGroupProperties* wsWeaponSystem::FindWeaponSpec(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const NamedSpec& spec : m_specs)
        if (spec.name == name)
            return spec.specification.get();
    return nullptr;
}
