/*
 * Builds a mission in which what the entity life cycle raises and reports can be read back as
 * plain lists. SetUp creates the singletons on top of the base fixture's game state and registers
 * a listener for event types 0 to 3. A raised event stays in the queue until it is dispatched,
 * when Record copies its payload into a list that DispatchedTypes reads. Entities made here join
 * the base fixture's m_entities, so they have to be added before Build gathers that list into a
 * mission.
 */
#pragma once
// A live mission for the entity life-cycle tests: the entity manager with its plain entities,
// the event queue (raised events are recorded when dispatched), the on-screen report list, and
// the script, token and player-target managers the life cycle talks to.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_EntityManagerTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "TW_TestSupport.h"
#include "Utility/EN_Environment.h"

struct RecordedEvent
{
    int32_t type;
    std::vector<uint8_t> payload;

    template <class T>
    T As() const
    {
        // T must be trivially copyable and no larger than the payload. Copying the bytes avoids
        // reading them through a pointer that may not be aligned for T.
        T value;
        std::memcpy(&value, payload.data(), sizeof(T));
        return value;
    }
};

class LifeCycleTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        // Runs first because it makes sure that a game state exists, which the SetGameMode call at
        // the end of SetUp relies on.
        EntityManagerTest::SetUp();
        // A development run: on-screen reports are made.
        m_environment = std::make_unique<twScopedEnvironment>(std::vector<std::string>{"tests", "-serve"});
        // The list has static storage and outlives a fixture, so events of an earlier test would
        // otherwise still be in it.
        Events().clear();
        evEventManager::CreateInstance();
        for (int32_t type = 0; type < 4; ++type)
            evEventManager::GetInstance()->AddListener(type, Listeners()[type]);
        dsDebugMessage::CreateInstance();
        aiTokenSystem::CreateInstance();
        aiPlayerTargetManager::CreateInstance();
        gfxPlaneEffectsListener::CreateInstance();
        gfxFullScreenEffects_ResetDeathEffect();
        ngTrace_Clear();
        ngTimeManager::SetNetworkTime(0.0f);
        aiNetwork_ClearModifiers();
        meGameState::GetInstance()->SetGameMode(0);
    }
    void TearDown() override
    {
        // The base goes first: it destroys the entity manager while the services created in SetUp
        // still exist. Those then go in the reverse order of their creation.
        EntityManagerTest::TearDown();
        gfxPlaneEffectsListener::DestroyInstance();
        aiPlayerTargetManager::DestroyInstance();
        aiTokenSystem::DestroyInstance();
        dsDebugMessage::DestroyInstance();
        evEventManager::DestroyInstance();
        m_environment.reset();
    }

    // Whether a listed report holds the text.
    static bool Reported(const std::string& text)
    {
        for (const std::string& line : Reports())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<twScopedEnvironment> m_environment;

    // Entities with 100 maximum health.
    aiEntity* AddEntity(aiEntityType type, float health = 100.0f)
    {
        // The health argument sets current health alone, so AddEntity(type, 25) gives an entity at
        // 25 of 100. It starts active at the origin, from the EntitySpec defaults.
        aiEntity* entity = Add({type, health});
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        return entity;
    }

    // Forgets what was raised and recorded.
    static void ClearEvents()
    {
        // The queue and the recorded list are separate: an event can wait in the first without
        // having reached the second, so both are emptied.
        evEventManager::GetInstance()->Reset();
        Events().clear();
    }

    // Delivers what was raised; the types in order.
    std::vector<int32_t> DispatchedTypes()
    {
        evEventManager::GetInstance()->DispatchEvents();
        std::vector<int32_t> types;
        // Dispatching does not empty the list. If type 2 was delivered by an earlier call and type
        // 0 by this one, the result is {2, 0}; call ClearEvents in between to see the new ones
        // alone.
        for (const RecordedEvent& event : Events())
            types.push_back(event.type);
        return types;
    }

    static std::vector<RecordedEvent>& Events()
    {
        // Static because the listeners are plain functions with no fixture to write into.
        static std::vector<RecordedEvent> events;
        return events;
    }

    static std::vector<std::string> Reports()
    {
        std::vector<std::string> lines;
        for (const crString& line : dsDebugMessage::GetInstance()->GetMessages())
            lines.emplace_back(line.c_str());
        return lines;
    }

    static aiPhysics* Physics(const aiEntity& entity) { return static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity)); }

    // A player aircraft with 100 health, made like the plain entities of the fixture.
    aiPlayerAircraftEntity* AddPlayer(aiTeam side = aiTeam_Allies)
    {
        auto entity = std::make_unique<aiPlayerAircraftEntity>();
        entity->type = aiEntityType_PlayerAircraft;
        // The size is read before the push, so the id is the index the aircraft will have. It
        // shares its numbering with Add: after two plain entities the player gets id 2 and the
        // name "player2".
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->SetName(("player" + std::to_string(m_entities.size())).c_str());
        entity->currentHealth = 100.0f;
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        entity->team = side;
        entity->SetStatus(aiPlacementStatus_Active);
        // Taken before the move empties the unique_ptr. It stays valid when the vector grows,
        // since that moves the pointers and not the aircraft.
        auto* player = entity.get();
        m_entities.push_back(std::move(entity));
        return player;
    }

private:
    // A listener receives the payload without its type, so the type is fixed at compile time, with
    // one instantiation per type.
    template <int32_t Type>
    static void Record(const void* payload)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(payload);
        // The length comes from the payload size table, and the bytes are copied so that a record
        // does not depend on the queue's storage.
        Events().push_back({Type, std::vector<uint8_t>(bytes, bytes + k_evEventPayloadSizes[Type])});
    }
    static const evEventListener* Listeners()
    {
        // The position in the table is the event type, and its size must match the loop in SetUp
        // that registers the entries.
        static const evEventListener listeners[4] = {&Record<0>, &Record<1>, &Record<2>, &Record<3>};
        return listeners;
    }
};
