#pragma once
// What the turret script functions need of the world: a "cruiser" loadout of two turrets, a count
// hook that gives one entity those two turrets, and a box collision model for every entity.

#include <cstdint>
#include <span>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI_BoxCollisionTestSupport.h"
#include "WeaponSystem/WS_TurretProperties.h"

// A turret that turns all round, from straight up to 10 degrees down, out to range.
inline aiTurretProperties twAllRoundTurret(float range)
{
    aiTurretProperties p;
    p.Range = range;
    p.LeftBound = -180.0f;
    p.RightBound = 180.0f;
    p.TopBound = -90.0f;
    p.BottomBound = 10.0f;
    return p;
}

class twTurretTestWorld
{
public:
    // Installs the hooks and the loadout: the entity ownerID gets the two turrets; accuracies,
    // when given, sets each turret's accuracy (half of it against the player).
    void Install(uint32_t ownerID, std::span<const float> accuracies = {})
    {
        s_ownerID = ownerID;
        aiComponentCountHooks hooks;
        hooks.turrets = TurretCounts;
        aiComponent_SetCountHooks(hooks);
        m_box.Install();

        m_loadout.ModelName = "cruiser";
        for (size_t i = 0; i < 2; ++i)
        {
            aiTurretProperties p = twAllRoundTurret(400.0f);
            if (i < accuracies.size())
            {
                p.Accuracy = accuracies[i];
                p.AccuracyPlayer = accuracies[i] / 2.0f;
            }
            m_loadout.Turrets.push_back(p);
        }
        m_archive.Build({&m_loadout}, false);
        aiTurretPropertiesArchive::SetCurrent(&m_archive);
    }
    // Takes the count hook away (before the entities go).
    static void RemoveCountHook() { aiComponent_SetCountHooks(aiComponentCountHooks()); }
    // Takes the collision model and the loadout away (after the entities have gone).
    void Remove()
    {
        m_box.Remove();
        aiTurretPropertiesArchive::SetCurrent(nullptr);
    }

private:
    static uint32_t TurretCounts(const aiEntityPlacement* placement)
    {
        return placement->entityID == s_ownerID ? 2u : 0u;
    }

    static inline uint32_t s_ownerID = 0;
    aiTurretLoadout m_loadout;
    aiTurretPropertiesArchive m_archive;
    twBoxCollisionModel m_box;
};
