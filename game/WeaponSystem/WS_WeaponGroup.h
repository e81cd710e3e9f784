#pragma once
// Least form of the weapon system as the aircraft use it: weapon group specifications (one
// weapon point each), weapon groups with their firing and enabled state, the plane loadouts
// that list them, and the weapon system's group lists (machine guns, launchers, general
// weapons, flak) in which a group is found by its handle. Weapons and group specifications are
// registered by name, as "global/weapons" holds them. Firing itself comes with the weapon system.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Utility/CR_Singleton.h"
#include "WeaponSystem/WS_WeaponTypes.h"

struct wsWeaponPoint
{
    std::string weapon;
    int32_t weaponType = wsWeaponType_Unknown;
    // The hit-location node of the model that carries the point; -1 none.
    int32_t hitLocationNode = -1;
};

class wsWeaponGroupProperties
{
public:
    std::vector<wsWeaponPoint> weaponPoints;
    // The aim distance.
    float HarmonisationDistance = 0.0f;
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

    void StartFiring() { m_firing = true; }
    void StopFiring() { m_firing = false; }
    bool IsFiring() const { return m_firing; }
    // Back to the state of a new group: not firing, enabled, nothing pending.
    void Reset();
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetPendingReleaseCount(int32_t count) { m_pendingRelease = count; }
    int32_t GetPendingReleaseCount() const { return m_pendingRelease; }
    int32_t GetResetCount() const { return m_resets; }

private:
    const wsWeaponGroupProperties* m_properties;
    int32_t m_entityId;
    int32_t m_flag;
    bool m_firing = false;
    bool m_enabled = true;
    int32_t m_pendingRelease = 0;
    int32_t m_resets = 0;
};

// A plane's loadout: an optional weapon spec (the primary machine-gun group) and its weapon
// points, one group specification each.
struct wsLoadout
{
    std::string weaponSpec;
    std::vector<wsWeaponGroupProperties> weaponPoints;
};

enum wsWeaponList : int32_t
{
    wsWeaponList_MachineGun = 0,
    wsWeaponList_Launcher,
    wsWeaponList_General,
    wsWeaponList_Flak,
    wsWeaponList_Count,
};

class wsWeaponSystem : public crSingleton<wsWeaponSystem>
{
public:
    wsWeaponSystem();
    ~wsWeaponSystem() override;

    // The list a group kind is kept in: 1, 2 and 9 machine guns, 3 launchers, every other
    // kind the general list.
    static wsWeaponList ListForKind(int32_t kind);

    // The new group's handle (its index in the list); -1 for a list out of range. The group
    // keeps a pointer to the specification, which must outlive it.
    int32_t CreateGroup(int32_t list, const wsWeaponGroupProperties& specification, int32_t entityId, int32_t flag);
    // Null for a handle or list out of range.
    wsWeaponGroup* Resolve(int32_t list, int32_t handle) const;
    int32_t GetGroupCount(int32_t list) const;

    // Weapons under "global/weapons": name and weapon type.
    void RegisterWeapon(const char* name, int32_t weaponType);
    // False when no weapon has the name; type receives its weapon type.
    bool FindWeapon(const char* name, int32_t* weaponType) const;
    // Weapon specs (machine-gun group specifications) by name.
    void RegisterWeaponSpec(const char* name, const wsWeaponGroupProperties& specification);
    const wsWeaponGroupProperties* FindWeaponSpec(const char* name) const;

    // Set when component storage moved: the entities re-resolve their handles.
    bool rebindPending = false;

private:
    struct NamedWeapon
    {
        std::string name;
        int32_t weaponType;
    };
    struct NamedSpec
    {
        std::string name;
        std::unique_ptr<wsWeaponGroupProperties> specification;
    };
    std::vector<std::unique_ptr<wsWeaponGroup>> m_lists[wsWeaponList_Count];
    std::vector<NamedWeapon> m_weapons;
    std::vector<NamedSpec> m_specs;
};
