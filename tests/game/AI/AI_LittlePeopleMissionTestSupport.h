#pragma once
// A live mission of infantry groups: the entity life-cycle mission with an infantry render store,
// the camera at the origin looking along +Z (a group behind it is out of view) and groups added
// by a small spec before the mission starts (no speech manager: a test that hears the soldiers
// makes one).

#include <memory>
#include <string>

#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"

inline constexpr uint32_t k_infantryActor = 7;

struct GroupSpec
{
    uint32_t count = 5;
    aiLittlePeopleFormationType formation = aiLittlePeopleFormationType_NColumns;
    maVector4D parameters = maVector4D(2.0f, 2.0f, 3.0f, 0.0f);
    maVector3D position = maVector3D(100.0f, 0.0f, 200.0f);
    aiLittlePeoplePersistence persistence = aiLittlePeoplePersistence_Persistent;
    const char* variants = "";
    bool reserved = false;
    bool active = true;
};

inline bool OutsideWhenBehind(const maVector3D& centre, float radius, void*)
{
    // The camera sits at the origin looking along +Z.
    return centre.z < -radius;
}

class twLittlePeopleMission : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        m_store = std::make_unique<gfxSwarmInfantryStore>("infantry", 32, 8);
        gfxSwarmInfantry_SetStore(k_infantryActor, m_store.get());
        gfxCamera_SetCameraTransform(maMatrix4x4_Identity);
        aiLittlePeopleView view;
        view.fieldOfView = 1.0f;
        view.viewportWidth = 640.0f;
        view.isSphereOutside = OutsideWhenBehind;
        aiLittlePeople_SetView(view);
        aiLittlePeople_GetGatherThrottle() = aiLittlePeopleGatherThrottle();
    }
    void TearDown() override
    {
        LifeCycleTest::TearDown();
        gfxSwarmInfantry_ClearStores();
        aiLittlePeople_SetView(aiLittlePeopleView());
    }

    aiLittlePeopleGroupEntity* AddGroup(const GroupSpec& spec)
    {
        auto group = std::make_unique<aiLittlePeopleGroupEntity>();
        group->type = aiEntityType_LittlePeopleGroup;
        group->entityID = uint32_t(m_entities.size());
        group->m_placementID = int32_t(m_entities.size());
        group->SetName(("group" + std::to_string(m_entities.size())).c_str());
        group->currentHealth = 1.0f;
        group->SetStatus(spec.active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        group->position = spec.position;
        group->swarmActorID = k_infantryActor;
        group->PersonCount = spec.count;
        group->FormationType = spec.formation;
        group->FormationParameters = spec.parameters;
        group->AIPersistence = spec.persistence;
        group->TextureVariants = spec.variants;
        group->ReservedForBailouts = spec.reserved;
        aiLittlePeopleGroupEntity* raw = group.get();
        m_entities.push_back(std::move(group));
        return raw;
    }

    void Start()
    {
        Build();
        m_manager->ActivateInitialEntities();
    }

    static aiLittlePeopleManager& People() { return *aiLittlePeopleManager::GetInstance(); }

    std::unique_ptr<gfxSwarmInfantryStore> m_store;
};
