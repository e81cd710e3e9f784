#pragma once
// A mission of carriers for the shell, launcher and torpedo tests: entities whose pose, speed,
// unit type and fire points the test sets, plane properties of their own, weapon records and the
// weapon system over them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../AI/AI_EntityManagerTestSupport.h"
#include "AI/Events/EV_EventQueue.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Maths/MA_Quaternion.h"
#include "Utility/UTL_Random.h"
#include "WS_WeaponTestSupport.h"
#include "WeaponSystem/WS_LauncherGroups.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// A carrier at pos with the orientation and speed along its nose; fire points of each category
// sit one unit apart across its wings.
class wsTestCarrier : public aiEntity
{
public:
    maVector3D GetPosition() const override { return pos; }
    maQuaternion GetOrientation() const override { return orient; }
    maVector3D GetVelocity() const override
    {
        maVector3D forward;
        maQuaternion_GetZAxis(&forward, orient);
        return maVector3D(forward.x * speed, forward.y * speed, forward.z * speed);
    }
    aiUnitType GetUnitType() const override { return unit; }
    int32_t GetWeaponPointCount(int32_t category) const override
    {
        return category >= 0 && category < 8 ? points[category] : 0;
    }
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t index) const override
    {
        maMatrix4x4 local = maMatrix4x4_Identity;
        local.m[3][0] = float(index);
        local.m[3][1] = -1.0f;
        (void)category;
        maMatrix4x4 world;
        maMatrix4x4_Multiply(&world, GetWorldMatrix(), local);
        return world;
    }
    bool IsWeaponPointUsable(int32_t category, int32_t index) const override
    {
        return index >= 0 && index < GetWeaponPointCount(category);
    }

    maVector3D pos = maVector3D(0.0f, 100.0f, 0.0f);
    maQuaternion orient = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    float speed = 0.0f;
    aiUnitType unit = aiUnitType_Fighter;
    int32_t points[8] = {4, 4, 4, 4, 4, 4, 4, 4};
};

// Orientation pitched about the side (X) axis: positive angles put the nose down.
inline maQuaternion wsTest_Pitch(float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    return maQuaternion(std::cos(half), std::sin(half), 0.0f, 0.0f);
}

// Orientation banked about the nose (Z) axis.
inline maQuaternion wsTest_Bank(float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    return maQuaternion(std::cos(half), 0.0f, 0.0f, std::sin(half));
}

// The dataflow small constants the kernels read: world and player time steps.
struct wsTestConstants
{
    explicit wsTestConstants(float world, float player = -1.0f)
    {
        const float p = player < 0.0f ? world : player;
        std::memcpy(&words[2], &world, sizeof(float));
        std::memcpy(&words[3], &p, sizeof(float));
    }
    uint32_t words[8] = {};
};

class wsLauncherTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        evEventManager::CreateInstance();
        utlRandom_Seed(&random, 7);
        previousRandom = utlRandom_SetCurrent(&random);
        wsWeapon_SetPlanePropertiesLookup(&wsLauncherTest::Properties);
        aiLauncher_SetOutOfAmmoListener(&wsLauncherTest::OnOutOfAmmo);
        OutOfAmmo().clear();
        Plane() = gfxSwarmActorPlaneProperties();
    }
    void TearDown() override
    {
        m_manager.reset();
        weapons.Clear();
        aiLauncher_SetOutOfAmmoListener(nullptr);
        wsWeapon_SetPlanePropertiesLookup(nullptr);
        utlRandom_SetCurrent(previousRandom);
        evEventManager::DestroyInstance();
        EntityManagerTest::TearDown();
    }

    wsTestCarrier* AddCarrier(aiEntityType type)
    {
        auto carrier = std::make_unique<wsTestCarrier>();
        carrier->type = type;
        carrier->entityID = uint32_t(m_entities.size());
        carrier->m_placementID = int32_t(m_entities.size());
        carrier->currentHealth = 100.0f;
        carrier->SetStatus(aiPlacementStatus_Active);
        wsTestCarrier* raw = carrier.get();
        m_entities.push_back(std::move(carrier));
        return raw;
    }

    // Builds the mission, makes its entities live and builds the registered weapons.
    void Start()
    {
        Build();
        m_manager->ActivateInitialEntities();
    }

    wsProjectilePool& Pool() { return *wsWeaponSystem::GetInstance()->GetProjectilePool(); }

    // The active projectiles in slot order.
    std::vector<wsProjectile*> Active()
    {
        std::vector<wsProjectile*> out;
        for (int32_t slot = 0; slot < wsProjectilePool_SlotCount; ++slot)
            if (Pool().IsActive(slot))
                out.push_back(Pool().GetProjectile(slot));
        return out;
    }

    static gfxSwarmActorPlaneProperties& Plane()
    {
        static gfxSwarmActorPlaneProperties s_plane;
        return s_plane;
    }
    static std::vector<int32_t>& OutOfAmmo()
    {
        static std::vector<int32_t> s_reports;
        return s_reports;
    }

    wsTestWeapons weapons;
    utlRandom random;
    utlRandom* previousRandom = nullptr;

private:
    static const gfxSwarmActorPlaneProperties* Properties(const aiEntity&) { return &Plane(); }
    static void OnOutOfAmmo(int32_t entity) { OutOfAmmo().push_back(entity); }
};
