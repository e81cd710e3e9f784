// The weapon system's blocks of turret groups (one group per turret of every entity with
// turrets, chosen by the turret's weapon type) and of flak launchers (one per flak gun
// registration), with the shell weapons they fire reached by handle.
#include <memory>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "WeaponSystem/WS_BattleCannonWeapon.h"
#include "WeaponSystem/WS_FlakLauncherWeapon.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretGroups.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// The same role number that the turret group constructors hand to aiWeaponGroup, so a turret's
// shell weapon and its group agree.
constexpr int32_t kTurretRole = 2;

// A battle cannon or flak weapon of the weapon system, by handle.
class SystemShellWeapon : public aiTurretShellWeapon
{
public:
    // Keeps just the handle. Both weapon pointers stay null until Resolve, and until then CanFire
    // is false and Fire does nothing.
    SystemShellWeapon(bool flak, int32_t handle) : m_flak(flak), m_handle(handle) {}
    // Turns the handle into a pointer once the weapon system's weapons exist. The pointer of the
    // other kind is set to null, so at most one of the two is in use and the methods below can
    // test both.
    void Resolve(const wsWeaponSystem& system)
    {
        m_cannon = m_flak ? nullptr : system.GetBattleCannonWeapon(m_handle);
        m_flakWeapon = m_flak ? system.GetFlakWeapon(m_handle) : nullptr;
    }
    bool CanFire() const override
    {
        return m_flak ? m_flakWeapon != nullptr && m_flakWeapon->CanFire() : m_cannon != nullptr && m_cannon->CanFire();
    }
    void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex) override
    {
        if (m_cannon != nullptr)
            m_cannon->SetFireTransform(transform, firePointIndex);
        if (m_flakWeapon != nullptr)
            m_flakWeapon->SetFireTransform(transform, firePointIndex);
    }
    // The fuse distance matters to flak shells alone; a battle cannon ignores it.
    void Fire(float fuseDistance) override
    {
        if (m_cannon != nullptr)
            m_cannon->FireWeapon();
        if (m_flakWeapon != nullptr)
            m_flakWeapon->FireWeapon(fuseDistance);
    }
    void SetActive(bool active) override
    {
        // Goes through the weapon system by handle and not through the resolved pointer, because
        // the active state is kept there. A negative handle means no weapon was made, and the call
        // is dropped.
        wsWeaponSystem* system = wsWeaponSystem::GetInstance();
        if (system == nullptr || m_handle < 0)
            return;
        if (m_flak)
            system->SetFlakWeaponActive(m_handle, active ? 1 : 0);
        else
            system->SetBattleCannonWeaponActive(m_handle, active ? 1 : 0);
    }
    void SetOptions(const uint8_t options[3]) override
    {
        if (m_flakWeapon != nullptr)
            m_flakWeapon->SetOptions(options[0], options[1], options[2]);
    }

private:
    bool m_flak;
    int32_t m_handle;
    wsBattleCannonWeapon* m_cannon = nullptr;
    wsFlakLauncherWeapon* m_flakWeapon = nullptr;
};

const wsWeaponSpec* SpecOf(const wsWeaponSpecProxy* proxy)
{
    return proxy != nullptr ? proxy->spec : nullptr;
}

// Owns the turret groups along with what they point to: their properties and their shell weapons.
// Build makes them, Initialise connects the weapons, then RefreshActive decides which groups
// Update steps.
class TurretGroupBlock : public wsGroupBlock
{
public:
    void Build(wsWeaponSystem& system) override
    {
        // A rebuild starts from nothing, so it does not add to the groups of an earlier build.
        // Without an entity manager the block stays empty.
        Clear();
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        if (manager == nullptr)
            return;
        const bool network = aiNetwork_IsNetworkGame();
        for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
        {
            const aiEntity* entity = manager->GetEntity(id);
            if (entity == nullptr)
                continue;
            for (int32_t t = 0; t < wsTurrets_Count(*entity); ++t)
            {
                const aiTurret* turret = wsTurrets_Get(*entity, t);
                const aiTurretProperties* properties =
                    turret != nullptr ? aiTurretProperties_Get(turret->propertiesIndex) : nullptr;
                // Skips a turret without properties, and one whose stored entity id is not the
                // entity being visited.
                if (properties == nullptr || turret->entityId != id)
                    continue;
                const wsWeaponSpecProxy* proxy = properties->GetChosenWeaponSpec(network);
                if (proxy == nullptr)
                    continue;
                auto groupProperties = std::make_unique<wsWeaponGroupProperties>();
                groupProperties->HarmonisationDistance = 300.0f;
                // One weapon point per barrel, on consecutive fire points and half a unit apart in
                // timing. A first fire point of 4 with a count of 3 gives points 4, 5 and 6 with
                // offsets 0, 0.5 and 1.
                for (int32_t k = 0; k < properties->FirePointCount; ++k)
                {
                    wsWeaponPoint point;
                    point.TimingOffset = float(k) * 0.5f;
                    point.FirePointIndex = uint32_t(properties->FirePointIndex + k);
                    point.WeaponSpec = proxy;
                    groupProperties->AddWeaponPoint(point);
                }
                // Taken before the unique_ptr is moved into the vector. The object itself stays
                // where it is on the heap, so the groups can hold this pointer even when the
                // vector grows.
                const wsWeaponGroupProperties* made = groupProperties.get();
                m_properties.push_back(std::move(groupProperties));
                switch (int32_t(proxy->Type))
                {
                case wsWeaponType_Flak:
                {
                    auto group = std::make_unique<aiTurretFlakGroup>(made, id, t);
                    AddShell(*group, true, system.AddFlakWeapon(SpecOf(proxy), id, kTurretRole));
                    m_groups.push_back(std::move(group));
                    break;
                }
                case wsWeaponType_BattleCannon:
                {
                    auto group = std::make_unique<aiTurretBattleCannonGroup>(made, id, t);
                    AddShell(*group, false, system.AddBattleCannonWeapon(SpecOf(proxy), id, kTurretRole));
                    m_groups.push_back(std::move(group));
                    break;
                }
                // Every other weapon type becomes a machine gun group. It gets no shell from this
                // block, as it creates its own weapons from the properties.
                default:
                    m_groups.push_back(std::make_unique<aiTurretMachineGunGroup>(made, id, t));
                    break;
                }
            }
        }
        // One flag per group, at the same index. All start at 0, so Update steps no group until
        // RefreshActive has run.
        m_active.assign(m_groups.size(), 0);
    }
    void Initialise() override
    {
        const wsWeaponSystem* system = wsWeaponSystem::GetInstance();
        // Shells are resolved before the groups are initialised, so a group finds its weapon
        // usable from then on.
        for (auto& shell : m_shells)
            if (system != nullptr)
                shell->Resolve(*system);
        for (auto& group : m_groups)
            group->Initialise();
    }
    void RefreshActive() override
    {
        for (size_t i = 0; i < m_groups.size(); ++i)
            m_active[i] = m_groups[i]->RefreshActive() ? 1 : 0;
    }
    void Update(float timeStep) override
    {
        // An inactive group is not stepped at all, so its timers stand still until it becomes
        // active again.
        for (size_t i = 0; i < m_groups.size(); ++i)
            if (m_active[i] != 0)
                m_groups[i]->Update(timeStep, timeStep);
    }
    void Clear() override
    {
        // The groups go first because they hold raw pointers to the shells and the properties.
        m_groups.clear();
        m_shells.clear();
        m_properties.clear();
        m_active.clear();
    }
    int32_t GetCount() const override { return int32_t(m_groups.size()); }
    aiWeaponGroup* GetGroup(int32_t index) const override
    {
        return index >= 0 && index < GetCount() ? m_groups[size_t(index)].get() : nullptr;
    }

private:
    template <typename Group> void AddShell(Group& group, bool flak, int32_t handle)
    {
        // Each shell is its own heap object, so the pointer given to the group stays valid while
        // m_shells grows. The block keeps ownership.
        m_shells.push_back(std::make_unique<SystemShellWeapon>(flak, handle));
        group.SetWeapon(m_shells.back().get());
    }

    std::vector<std::unique_ptr<wsWeaponGroupProperties>> m_properties;
    std::vector<std::unique_ptr<aiWeaponGroup>> m_groups;
    std::vector<std::unique_ptr<SystemShellWeapon>> m_shells;
    std::vector<uint8_t> m_active;
};

// Holds one launcher and one flak shell weapon for each flak registration. Unlike turrets,
// launchers fire on request through StartFiring and are not stepped over time.
class FlakLauncherBlock : public wsGroupBlock
{
public:
    void Build(wsWeaponSystem& system) override
    {
        Clear();
        for (const wsWeaponSystem::GroupEntry& entry : system.GetFlakLauncherEntries())
        {
            auto launcher = std::make_unique<aiFlakLauncher>(entry.properties, entry.entity, entry.role);
            // The first weapon point decides the shell's spec. An entry without properties or
            // points still gets a launcher, and its weapon is requested with a null spec.
            const wsWeaponSpecProxy* proxy =
                entry.properties != nullptr && entry.properties->GetWeaponPointCount() > 0
                    ? entry.properties->GetWeaponPoint(0).WeaponSpec
                    : nullptr;
            m_shells.push_back(
                std::make_unique<SystemShellWeapon>(true, system.AddFlakWeapon(SpecOf(proxy), entry.entity, entry.role)));
            launcher->SetWeapon(m_shells.back().get());
            m_launchers.push_back(std::move(launcher));
        }
    }
    void Initialise() override
    {
        const wsWeaponSystem* system = wsWeaponSystem::GetInstance();
        for (auto& shell : m_shells)
            if (system != nullptr)
                shell->Resolve(*system);
    }
    void RefreshActive() override
    {
        // The returned state is not kept, as this block has no per-step update to gate. The call
        // matters because it passes the state on to the launcher's weapon.
        for (auto& launcher : m_launchers)
            launcher->RefreshActive();
    }
    // Left empty on purpose: aiFlakLauncher::Update logs a fatal error when it is called.
    void Update(float) override {}
    void Clear() override
    {
        // Launchers go before the shells they point to.
        m_launchers.clear();
        m_shells.clear();
    }
    int32_t GetCount() const override { return int32_t(m_launchers.size()); }
    aiWeaponGroup* GetGroup(int32_t index) const override
    {
        return index >= 0 && index < GetCount() ? m_launchers[size_t(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<aiFlakLauncher>> m_launchers;
    std::vector<std::unique_ptr<SystemShellWeapon>> m_shells;
};

std::unique_ptr<wsGroupBlock> MakeTurretBlock()
{
    return std::make_unique<TurretGroupBlock>();
}

std::unique_ptr<wsGroupBlock> MakeFlakLauncherBlock()
{
    return std::make_unique<FlakLauncherBlock>();
}

} // namespace

// Registers factories and not blocks, so a block is created when the weapon system calls the
// function.
void wsTurretGroups_InstallBlocks()
{
    wsWeaponSystem_InstallGroupBlock(wsGroupBlock_Turrets, &MakeTurretBlock);
    wsWeaponSystem_InstallGroupBlock(wsGroupBlock_FlakLaunchers, &MakeFlakLauncherBlock);
}
