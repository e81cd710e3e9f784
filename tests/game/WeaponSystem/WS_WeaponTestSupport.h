#pragma once
// Weapon records for tests: added to the database folder "global/weapons" (where the weapon
// system loads them from) and removed again, with the weapon system made over them.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

class wsTestWeapons
{
public:
    wsTestWeapons() = default;
    wsTestWeapons(const wsTestWeapons&) = delete;
    wsTestWeapons& operator=(const wsTestWeapons&) = delete;
    ~wsTestWeapons() { Clear(); }

    static dbFolder* Folder() { return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/weapons"); }

    // A weapon record named name of the given type; the other fields as the caller sets them.
    // The folder owns it (a database cleared by a test deletes it with the rest).
    wsWeaponSpecProxy* Add(const char* name, wsWeaponType type)
    {
        auto* proxy = new wsWeaponSpecProxy();
        proxy->SetName(name);
        proxy->Type = uint32_t(type);
        Folder()->AddObject(proxy, false);
        m_objects.push_back(proxy);
        return proxy;
    }

    // Any named object of another type, which the weapon system skips; the folder owns it.
    void AddOther(dbNamedObject* object)
    {
        Folder()->AddObject(object, false);
        m_objects.push_back(object);
    }

    // Makes the weapon system over the records added so far.
    wsWeaponSystem* CreateSystem()
    {
        wsWeaponSystem::DestroyInstance();
        return wsWeaponSystem::CreateInstance();
    }

    // Deletes the objects the folder still holds.
    void Clear()
    {
        wsWeaponSystem::DestroyInstance();
        dbFolder* folder = Folder();
        for (dbNamedObject* object : m_objects)
            if (folder->ContainsObject(object))
            {
                folder->RemoveObject(object);
                delete object;
            }
        m_objects.clear();
    }

private:
    std::vector<dbNamedObject*> m_objects;
};

// A group of one point per record, fire points 0, 1, ...
inline wsWeaponGroupProperties wsTestGroup(std::initializer_list<const wsWeaponSpecProxy*> weapons,
                                           float harmonisation = 0.0f)
{
    wsWeaponGroupProperties group;
    group.HarmonisationDistance = harmonisation;
    uint32_t firePoint = 0;
    for (const wsWeaponSpecProxy* weapon : weapons)
    {
        wsWeaponPoint point;
        point.WeaponSpec = weapon;
        point.FirePointIndex = firePoint++;
        group.AddWeaponPoint(point);
    }
    return group;
}

// Types resolved against the object manager; the test's weapon records are cleared afterwards.
class wsWeaponRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
    }
    void TearDown() override { weapons.Clear(); }

    wsTestWeapons weapons;
};
