// The entity behaviour, weapon and vehicle script functions as scripts call them: the table's
// argument rules, the "not found" reports and defaults, and what each family does to the world.

#include <gtest/gtest.h>

#include <cstring>
#include <lua.h>
#include <memory>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_LuaTestCalls.h"
#include "AI_MissionTestSupport.h"
#include "AI_ScriptedMissionTestSupport.h"
#include "AI_TurretTestWorld.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// The mission (placement id = 100 + entity id unless said): 0 the player (Allies), 1 an Allied
// fighter, 2 an Axis simple vehicle, 3 an Axis anti-aircraft vehicle "cruiser" with two turrets,
// 4 an Axis building, 5 an Axis fighter, 6 an Axis vehicle without turrets, 7 a building that
// shares placement id 105 with the fighter (later in the table). The HUD's "ObjectiveMarkers",
// the ace-kill manager and a script engine with the whole table bound.
class aiScriptBehaviourFunctions : public LifeCycleTest
{
protected:
    // Entities get their ids from the order in which they are added here, and the tests address
    // them by those numbers, so a new one belongs at the end. The script engine comes last, when
    // the world its functions act on is complete.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        // The anti-aircraft vehicle (entity 3) has the two turrets.
        m_turrets.Install(3);
        aiAceKillZoneManager::CreateInstance();
        gfxHUDManager::CreateInstance();
        m_markers = gfxHUDManager::GetInstance()->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");

        AddPlayer(aiTeam_Allies)->position = maVector3D(0.0f, 300.0f, 0.0f);
        m_fighter = AddOf<aiAircraftEntity>(aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(0.0f, 300.0f, 200.0f));
        m_vehicle = AddOf<aiVehicleEntity>(aiEntityType_SimpleVehicle, aiTeam_Axis, maVector3D(100.0f, 0.0f, 500.0f));
        aiEntity* gun = AddOf<aiEntity>(aiEntityType_ComplexVehicle, aiTeam_Axis, maVector3D(0.0f, 0.0f, 300.0f));
        gun->modelName = "cruiser";
        gun->floorHeight = -10.0f;
        gun->ceilingHeight = 1000.0f;
        AddOf<aiEntity>(aiEntityType_Building, aiTeam_Axis, maVector3D(500.0f, 0.0f, 500.0f));
        m_bandit = AddOf<aiAircraftEntity>(aiEntityType_ComplexAIAircraft, aiTeam_Axis, maVector3D(0.0f, 300.0f, 900.0f));
        AddOf<aiEntity>(aiEntityType_ComplexVehicle, aiTeam_Axis, maVector3D(50.0f, 0.0f, 400.0f));
        // This duplicate id lets the tests check that a lookup by placement id 105 finds entity 5,
        // the earlier one in the table, and not entity 7.
        AddOf<aiEntity>(aiEntityType_Building, aiTeam_Axis, maVector3D(-500.0f, 0.0f, 500.0f))->m_placementID = 105;
        // Stops at seven on purpose: entities 0 to 6 get the ids 100 to 106, while entity 7 keeps
        // the 105 it was just given.
        for (size_t i = 0; i < 7; ++i)
            m_entities[i]->m_placementID = int32_t(100 + i);
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build().ActivateInitialEntities();
        m_manager->RewriteOccupancyTree();
        // Stops the set-up unless both turrets were made, because the anti-aircraft test reads
        // turrets 0 and 1 without checking the pointer.
        ASSERT_EQ(aiTurrets_Initialise(*gun), 2);
        ASSERT_NE(aiPlayerTargets_GetLocal(), nullptr);
        m_engine = std::make_unique<LuaScriptEngine>();
        // The number registered must equal the size of the table, so a function that failed to
        // register stops each test here and does not surface later as a nil call.
        ASSERT_EQ(size_t(aiScriptFunctions_RegisterAll(m_engine.get())), aiScriptFunctions_GetCount());
    }
    // The engine goes before the world its functions work on, and the HUD, the ace-kill manager
    // and the turret world go after the entities.
    void TearDown() override
    {
        m_engine.reset();
        // The aircraft hold plain pointers to groups the fixture owns. They are emptied before
        // m_groups is cleared, so that the entities, destroyed later, are not left with dangling
        // pointers.
        for (aiAircraftEntity* aircraft : {m_fighter, m_bandit})
        {
            aircraft->m_primaryWeaponGroup = nullptr;
            aircraft->m_weaponGroups.clear();
        }
        m_groups.clear();
        aiAircraft_ClearOrders();
        // The speed test installs an archive that is a local of its body. Setting null here keeps
        // later tests from reading it.
        aiSpeedLimits_SetArchive(nullptr);
        twTurretTestWorld::RemoveCountHook();
        LifeCycleTest::TearDown();
        gfxHUDManager::DestroyInstance();
        aiAceKillZoneManager::DestroyInstance();
        m_turrets.Remove();
    }

    // Builds an entity of the concrete class, active and at full health, and hands it to the
    // fixture's list. The caller gets a plain pointer that stays good while the list owns the
    // entity.
    template <class T> T* AddOf(aiEntityType type, aiTeam team, const maVector3D& at)
    {
        auto owned = std::make_unique<T>();
        owned->type = type;
        // The id is the entity's index in m_entities, read before it is pushed, so m_entities[id]
        // finds it again. The placement id starts out equal and is replaced at the end of the
        // additions.
        owned->entityID = uint32_t(m_entities.size());
        owned->m_placementID = int32_t(m_entities.size());
        owned->SetName(("entity" + std::to_string(m_entities.size())).c_str());
        owned->currentHealth = 100.0f;
        owned->maxHealth = 100.0f;
        owned->initialHealth = 100.0f;
        owned->team = team;
        owned->position = at;
        owned->SetStatus(aiPlacementStatus_Active);
        // Taken before the move. Moving the unique_ptr passes on ownership but leaves the object
        // at the same address.
        T* entity = owned.get();
        m_entities.push_back(std::move(owned));
        return entity;
    }

    // Runs the code; the error message, empty when it ran.
    std::string Run(const std::string& code) { return twLuaErrorOf(m_engine.get(), code); }
    static void ClearReports() { dsDebugMessage::GetInstance()->Clear(); }

    // Gives the message in a slot, or null when the entity has no queue or the slot is free; type
    // 0 marks a free slot. The slot number is not checked, so it must lie within the queue.
    static const aiEntityMessage* Queued(const aiEntity& entity, int32_t slot = 0)
    {
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(entity);
        return queue != nullptr && queue->slots[slot].type != 0 ? &queue->slots[slot] : nullptr;
    }
    // Frees the slots by their type alone and leaves the other fields as they were. An entity
    // without a queue is passed over.
    static void ClearQueue(const aiEntity& entity)
    {
        if (aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(entity))
            for (aiEntityMessage& message : queue->slots)
                message.type = 0;
    }
    // If the entity has no forced state the expectation fails and 12345 comes back, a number
    // chosen to match none of the states compared.
    static int32_t ForcedState(const aiEntity& entity)
    {
        int32_t state = 12345;
        EXPECT_TRUE(aiEntity_GetForcedState(entity, &state));
        return state;
    }
    // The cast is unchecked. It holds because m_vehicle was added as a simple vehicle; the
    // reference is to the live data, so a test that needs the old values must copy it.
    aiLogicSimpleVehicle& VehicleLogic() { return *static_cast<aiLogicSimpleVehicle*>(aiEntity_GetLogicData(*m_vehicle)); }
    // Looks at entity 3, the one given turrets, so the index may be 0 or 1.
    aiTurret& Turret(int32_t i) { return *wsTurrets_Get(*m_entities[3], i); }

    // A weapon group of the aircraft with ammunition of a weapon of the type.
    wsWeaponGroup* GiveGroup(aiAircraftEntity& aircraft, wsWeaponType type, uint32_t ammunition)
    {
        // The pieces point at one another: the weapon point at the proxy, the group at its
        // properties. All three are kept in the fixture's vectors because the aircraft's list
        // stores just a plain pointer and owns nothing.
        auto proxy = std::make_unique<wsWeaponSpecProxy>();
        proxy->Type = uint32_t(type);
        // This is the amount a reload fills up to: a group made with 6 and then emptied has 6
        // again after Entity_ForceReload.
        proxy->AmmoCount = ammunition;
        wsWeaponPoint point;
        point.WeaponSpec = proxy.get();
        auto properties = std::make_unique<wsWeaponGroupProperties>();
        properties->AddWeaponPoint(point);
        auto group = std::make_unique<wsWeaponGroup>(properties.get(), aircraft.GetId(), 0);
        wsWeaponGroup* made = group.get();
        m_proxies.push_back(std::move(proxy));
        m_properties.push_back(std::move(properties));
        m_groups.push_back(std::move(group));
        aircraft.m_weaponGroups.push_back(made);
        return made;
    }

    // As the first member it is constructed before the other members and destroyed after them.
    twScopedEnvironment m_serve{{"tests", "-serve"}};
    twTurretTestWorld m_turrets;
    std::unique_ptr<LuaScriptEngine> m_engine;
    gfxObjectiveMarkers* m_markers = nullptr;
    aiAircraftEntity* m_fighter = nullptr;
    aiAircraftEntity* m_bandit = nullptr;
    aiVehicleEntity* m_vehicle = nullptr;
    // Members are destroyed in reverse order, so the groups go before the properties and the
    // properties before the proxies they refer to. Keep these three in this order.
    std::vector<std::unique_ptr<wsWeaponSpecProxy>> m_proxies;
    std::vector<std::unique_ptr<wsWeaponGroupProperties>> m_properties;
    std::vector<std::unique_ptr<wsWeaponGroup>> m_groups;
};

// Every row: its kinds (i Integer, f Number, b Boolean, s String), a call naming an unknown
// entity, the default it returns (as tostring shows it) and its report ("" when silent).
struct Row
{
    const char* name;
    const char* kinds;
    // The argument list with its parentheses, ready to be appended to the name. The id 77 belongs
    // to no entity of the fixture.
    const char* unknown;
    const char* result;
    // Stored without the channel prefix and without the line end that the list adds. Where a call
    // makes several reports, this is the first.
    const char* report;
};
// The texts are compared letter by letter, so their differences count: Entity_Taxi's report begins
// with Entity_ForceWait, a boolean shows as 1 in some and as true in others, and a number may be
// written with six decimals. A new function in the family needs a row here, since the first test
// compares the two sizes.
const Row kRows[] = {
    {"Entity_ForceWait", "i", "(77)", "nil", "Entity_ForceWait(77) - entity not found\n"},
    {"_Entity_ForceFlyStraight", "if", "(77, 2.5)", "nil", "Entity_ForceFlyStraight(77) - entity not found\n"},
    {"Entity_ForceCrashInto", "ii", "(77, 101)", "nil", "Entity_CrashInto(77,101) - crasher entity not found\n"},
    {"Entity_ForceAceKill", "iifii", "(101, 77, 0.5, 1, 2)", "nil",
     "Entity_ForceAceKill(101,77,0.500000) - killer entity not found\n"},
    {"Entity_Taxi", "iif", "(77, 3, 20)", "-1", "Entity_ForceWait(77) - entity not found\n"},
    {"_Entity_ForceFollowWaypoints", "iifbiff", "(77, 3, 20, false, -1, -1, -1)", "-1",
     "Entity_ForceWait(77) - entity not found\n"},
    {"Entity_EndForcedBehaviour", "i", "(77)", "nil", "Entity_EndForcedBehaviour(77) - entity not found\n"},
    {"Entity_InWait", "i", "(77)", "false", ""},
    {"Entity_ForceManoeuvre", "iiif", "(77, 3, 101, 1.5)", "0", "Entity_ForceManoeuvre(77, 3) - Entity not found\n"},
    {"Entity_SetPriority", "iii", "(77, 0, -1)", "nil", "Entity_SetPriority(77, 0, -1) - entity not found\n"},
    {"Entity_SetPriorityGroup", "ii", "(77, -1)", "nil", "Entity_SetPriorityGroup(77, -1) - entity not found\n"},
    {"Entity_SetAttackTokens", "ii", "(77, 2)", "nil", "Entity_SetAttackTokens(77, 2) - Entity not found\n"},
    {"Entity_Moveforward", "if", "(77, 10)", "nil", "Entity (pID 77) when calling Entity_Moveforward()\n"},
    {"Entity_EnableAceKillHighlights", "ib", "(77, true)", "nil",
     "Tried to enable Ace Kill highlighting for entity (pID) 77, but it doesn't exist\n"},
    {"Entity_SetSpeed", "if", "(77, 50)", "nil", ""},
    {"Entity_EnforceSpeedCap", "ib", "(77, true)", "nil", "Entity_EnforceSpeedCap(77, 1) - entity not found\n"},
    {"Entity_EnableAssistedPhysics", "ib", "(77, false)", "nil",
     "Entity_EnableAssistedPhysics(77, 0) - entity not found\n"},
    {"Entity_UsingAssistedPhysics", "i", "(77)", "false", "Entity_UsingAssistedPhysics(77) - entity not found\n"},
    {"Entity_SetEnginesEnabled", "ib", "(77, true)", "nil", "Entity_SetEnginesEnabled(77, true) - entity not found\n"},
    {"Entity_SetCrewEnabled", "ib", "(77, false)", "nil", "Entity_SetCrewEnabled(77, false) - entity not found\n"},
    {"Entity_SetContrailsOn", "ibb", "(77, true, false)", "nil",
     "Entity_SetContrailsOn(77) - Entity 77 doesn't exist or is not of aircraft type\n"},
    {"Vehicle_SetClampToGround", "ib", "(77, true)", "nil", "Vehicle_SetClampToGround(77) - Entity not found\n"},
    {"Entity_ForceFirePrimaryWeapon", "ib", "(77, true)", "nil", ""},
    {"Entity_DisablePrimaryWeapon", "ib", "(77, true)", "nil", ""},
    {"Entity_ResetPrimaryWeapon", "i", "(77)", "nil", ""},
    {"Entity_ForceReload", "i", "(77)", "false", "Entity_ForceReload(77) - entity not found\n"},
    {"Entity_HasSecondaryAmmo", "i", "(77)", "false", "Entity_HasSecondaryAmmo(77) - entity not found\n"},
    {"Entity_DropPayload", "ii", "(77, 2)", "nil", "Entity_DropPayload(77, 2) - entity not found\n"},
    {"Entity_HasActiveProjectiles", "ii", "(77, 3)", "false", "Entity_HasActiveProjectiles(77, 3) - entity not found\n"},
    {"Entity_ForceBombBayDoorsOpen", "i", "(77)", "nil", ""},
    {"Entity_OpenBombBayDoors", "i", "(77)", "nil", "GetPlaneInstance(77) - Invalid id."},
    {"Entity_CloseBombBayDoors", "i", "(77)", "nil", "GetPlaneInstance(77) - Invalid id."},
    {"Entity_EnableFlare", "ib", "(77, true)", "nil", "Failed to enable/disable flare on entity (pID) 77."},
    {"AA_ToggleActive", "i", "(77)", "nil", "AA_TurnOff(77) - Entity not found!"},
    {"AA_TargetEntity", "ii", "(77, 105)", "nil", "AA_TargetEntity(77, 105) - Entity not found!"},
    {"Vehicle_SimpleTurretAimAtEntity", "iii", "(77, 0, 105)", "nil",
     "Vehicle_SimpleTurretAimAtEntity(77, 0, 105) - entity either not found or not a simple vehicle\n"},
    {"Vehicle_SimpleTurretAimAtPosition", "iis", "(77, 0, '1,2,3')", "nil",
     "Vehicle_SimpleTurretAimAtPosition(77, 0, 1,2,3) - entity either not found or not a simple vehicle\n"},
    {"Vehicle_SimpleTurretAim", "iiff", "(77, 0, 0.5, 0.25)", "nil",
     "Vehicle_SimpleTurretAim(77, 0, 0.500000, 0.250000) - entity either not found or not a simple vehicle\n"},
    {"Vehicle_SimpleTurretStartFiring", "ii", "(77, 0)", "nil",
     "Vehicle_SimpleTurretStartFiring(77, 0) - entity either not found or not a simple vehicle\n"},
    {"Vehicle_SimpleTurretStopFiring", "ii", "(77, 0)", "nil",
     "Vehicle_SimpleTurretStopFiring(77, 0) - entity either not found or not a simple vehicle\n"},
    {"Vehicle_SimpleTurretIsFiring", "ii", "(77, -1)", "false",
     "Vehicle_SimpleTurretIsFiring(77, -1) - entity either not found or not a simple vehicle\n"},
    {"Entity_AddObjectiveMarker", "i", "(77)", "nil",
     "Entity_AddObjectiveMarker(77) Ignored - Entity is the player or invalid ID.\n"},
    {"Entity_AddSecondaryObjectiveMarker", "i", "(77)", "nil",
     "Entity_AddSecondaryObjectiveMarker(77) Ignored - Entity is the player or invalid ID.\n"},
    {"Entity_AddDynamicObjectiveMarker", "i", "(77)", "nil",
     "Entity_AddDynamicObjectiveMarker(77) Ignored - Entity is the player or invalid ID.\n"},
    {"Entity_RemoveObjectiveMarker", "i", "(77)", "nil", ""},
    {"Entity_HasObjectiveMarker", "i", "(77)", "false", ""},
    {"Entity_TargetListExclude", "ib", "(77, true)", "nil", "Entity_TargetListExclude(77, true) - entity 77 not found\n"},
    {"Entity_TargetListCritical", "ib", "(77, false)", "nil",
     "Entity_TargetListCritical(77, false) ignored - target does not exist\n"},
    {"_Entity_Smoke", "iis", "(77, 2, '')", "nil", "Entity_Smoke(77, 2) - entity not found\n"},
    {"Entity_EngineSmoke", "is", "(77, 'Engine1')", "nil", "Entity_EngineSmoke(77, Engine1) - called on an invalid entity\n"},
};

// A value of each kind that its check accepts, and one that it refuses.
const char* Good(char kind)
{
    // The string is quoted because the result is pasted into Lua source. The number 1 serves for
    // both integers and floats.
    return kind == 'b' ? "true" : kind == 's' ? "'x'" : "1";
}
const char* Bad(char kind)
{
    // Lua converts between numbers and strings, so a number could pass as a string and the
    // reverse; a table converts to neither. For a boolean the number 1 must be refused, although
    // Lua would treat it as true in a condition.
    return kind == 'b' ? "1" : "{}";
}
} // namespace

TEST_F(aiScriptBehaviourFunctions, EveryRowChecksItsArgumentsBeforeTouchingTheGame)
{
    // Ties the rows to the table in both directions: equal sizes here, and each name looked up
    // below. A function added to one side alone fails the test.
    EXPECT_EQ(aiScriptFunctions_GetBehaviourFamily().size(), std::size(kRows));
    for (const aiScriptFunctionEntry& entry : aiScriptFunctions_GetBehaviourFamily())
        EXPECT_EQ(entry.family, aiScriptFamily_EntityControl) << entry.name;
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
        ASSERT_NE(entry, nullptr);
        // One letter stands for one argument, so the length of the string is the expected count.
        const int32_t count = int32_t(std::strlen(row.kinds));
        EXPECT_EQ(entry->argumentCount, count);

        // One argument too many.
        std::string arguments;
        for (int32_t i = 0; i < count; ++i)
            arguments += std::string(i > 0 ? ", " : "") + Good(row.kinds[i]);
        // For the kinds "ib" this builds name(1, true, 1), which must be refused with "Expected 2
        // parameter(s), received 3".
        const std::string tooMany = std::string(row.name) + "(" + arguments + (count > 0 ? ", 1)" : "1)");
        EXPECT_NE(Run(tooMany).find("Expected " + std::to_string(count) + " parameter(s), received " +
                                    std::to_string(count + 1) + "\n"),
                  std::string::npos);
        // A value of the wrong kind in each place.
        for (int32_t wrong = 0; wrong < count; ++wrong)
        {
            // Just one argument is wrong at a time. For "ib" the calls are ({}, true), to be
            // refused at argument 1, and (1, 1), to be refused at argument 2.
            std::string call = std::string(row.name) + "(";
            for (int32_t i = 0; i < count; ++i)
                call += std::string(i > 0 ? ", " : "") + (i == wrong ? Bad(row.kinds[i]) : Good(row.kinds[i]));
            const std::string error = Run(call + ")");
            EXPECT_NE(error.find("bad argument #" + std::to_string(wrong + 1) + " to '" + row.name + "'"),
                      std::string::npos)
                << call << ": " << error;
        }
    }
    // The good value 1 is no placement id in this fixture, where they run from 100 to 106. A call
    // that slipped past the checks would therefore leave a not-found report for the rows that have
    // one.
    EXPECT_TRUE(Reports().empty()) << "no call reached the game";
    EXPECT_EQ(Queued(*m_fighter), nullptr);
}

TEST_F(aiScriptBehaviourFunctions, UnknownEntitiesAreReportedAndGiveTheDefault)
{
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        ClearReports();
        // The chunk checks the result itself and raises an error on a mismatch, so a wrong default
        // comes back as text. Assigning to a local turns "returns nothing" into nil, which
        // tostring shows as 'nil'.
        const std::string code = std::string("local r = ") + row.name + row.unknown +
                                 " if tostring(r) ~= '" + row.result + "' then error('got ' .. tostring(r)) end";
        EXPECT_EQ(Run(code), "");
        const std::vector<std::string> reports = Reports();
        if (row.report[0] == '\0')
        {
            // Some functions are silent by design of the table; for these any report at all is a
            // failure.
            EXPECT_TRUE(reports.empty()) << reports.front();
            continue;
        }
        // Has to stop the test when the list is empty, because front on an empty vector is
        // undefined.
        ASSERT_FALSE(reports.empty());
        // The list shows each report as "<channel> report" and a line end of its own.
        EXPECT_EQ(reports.front(), std::string("<script> ") + row.report + "\n");
    }
    // -1 names no entity either.
    ClearReports();
    // Scripts use -1 for "no entity", so it must take the same path as an unknown id and not be
    // used as an index.
    EXPECT_EQ(Run("Entity_ForceWait(-1)"), "");
    EXPECT_TRUE(Reported("Entity_ForceWait(-1) - entity not found\n"));
}

TEST_F(aiScriptBehaviourFunctions, ForcedBehavioursSendTheirMessagesAndMarkTheLogic)
{
    const struct
    {
        const char* code;
        int32_t kind;
        int32_t subject;  // the message's sender field: the target or the entity itself
        // The number a command carries: 4 for flying straight, 0.5 for the ace kill. Commands
        // without one send -1.
        float value0;
        int32_t forced;
    } cases[] = {
        {"Entity_ForceWait(101)", aiForcedMessage_Wait, 1, -1.0f, aiForcedState_Forced},
        {"_Entity_ForceFlyStraight(101, 4)", aiForcedMessage_FlyStraight, 1, 4.0f, aiForcedState_Forced},
        {"Entity_ForceCrashInto(101, 105)", aiForcedMessage_CrashInto, 5, -1.0f, aiForcedState_Forced},
        {"Entity_ForceAceKill(105, 101, 0.5, 2, 3)", aiForcedMessage_AceKill, 5, 0.5f, aiForcedState_Forced},
        {"Entity_EndForcedBehaviour(101)", aiForcedMessage_End, 1, -1.0f, aiForcedState_None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // With the queue emptied, slot 0 holds the message of this case and not one left by the
        // case before.
        ClearQueue(*m_fighter);
        // Resets the logic's mark, so that Forced has to be set anew by each command that expects
        // it.
        aiEntity_SetForcedState(*m_fighter, 0);
        ASSERT_EQ(Run(c.code), "");
        const aiEntityMessage* message = Queued(*m_fighter);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->type, c.kind);
        EXPECT_EQ(message->senderId, c.subject);
        EXPECT_EQ(message->value0, c.value0);
        // The second and third values are 10 and 50 for each of the five commands; none of them
        // takes these from the script.
        EXPECT_EQ(message->value1, 10.0f);
        EXPECT_EQ(message->value2, 50.0f);
        EXPECT_EQ(ForcedState(*m_fighter), c.forced);
    }
    EXPECT_EQ(Queued(*m_fighter)->type, aiForcedMessage_End);
    ClearQueue(*m_fighter);
    ASSERT_EQ(Run("Entity_ForceAceKill(105, 101, 0.5, 2, 3)"), "");
    // The last two arguments of the ace kill travel in the two integer fields, in the order the
    // script gave them.
    EXPECT_EQ(Queued(*m_fighter)->integer0, 2);
    EXPECT_EQ(Queued(*m_fighter)->integer1, 3);
    EXPECT_EQ(Queued(*m_bandit), nullptr) << "the killer, the second argument, gets it";
    EXPECT_TRUE(Reports().empty());

    // Both ends missing: both reported, nothing sent.
    ClearQueue(*m_fighter);
    // Both ids are looked up before the function gives up, so one call with two unknown ids leaves
    // two reports and not just the first.
    ASSERT_EQ(Run("Entity_ForceCrashInto(77, 78)"), "");
    EXPECT_TRUE(Reported("Entity_CrashInto(77,78) - crasher entity not found\n"));
    EXPECT_TRUE(Reported("Entity_CrashInto(77,78) - crashee entity not found\n"));
    // A building has no complex logic to wait with.
    ASSERT_EQ(Run("Entity_ForceWait(104)"), "");
    EXPECT_TRUE(Reported("Entity_ForceWait(104) - entity has no aiLogicComplex\n"));
}

// Each order that can be waited for takes a number from one counter, which the script gets back
// and the message carries. The test follows the counter through two taxi orders, a refused one and
// a manoeuvre.
TEST_F(aiScriptBehaviourFunctions, TaxiNumbersComeFromTheSharedRequestCounter)
{
    // Asking for an id uses it up, so this is the last number taken and the next order must get
    // the one after it.
    const int32_t before = aiForcedBehaviour_NewId();
    const std::string code = "local a = Entity_Taxi(101, 3, 20) local b = Entity_Taxi(101, 4, 25) "
                             "if a ~= " + std::to_string(before + 1) + " or b ~= " + std::to_string(before + 2) +
                             " then error('got ' .. a .. ', ' .. b) end";
    ASSERT_EQ(Run(code), "");
    // The two taxi orders took before + 1 and before + 2, so this call gets before + 3, provided
    // nothing else drew a number in between.
    EXPECT_EQ(aiForcedBehaviour_NewId(), before + 3) << "one counter for taxi and infantry orders";
    // The first order is still in slot 0, as no update has emptied the queue, so the second one is
    // found in slot 1.
    const aiEntityMessage* second = Queued(*m_fighter, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->type, aiForcedMessage_Taxi);
    // The request number goes into otherId, the script's second argument into senderId and the
    // third, 25, into value0.
    EXPECT_EQ(second->otherId, before + 2);
    EXPECT_EQ(second->senderId, 4);
    EXPECT_EQ(second->value0, 25.0f);
    EXPECT_TRUE(second->flag);
    EXPECT_EQ(ForcedState(*m_fighter), aiForcedState_Forced);
    // Without complex logic: -1 and no number used.
    const int32_t last = aiForcedBehaviour_GetLastId();
    EXPECT_EQ(Run("if Entity_Taxi(104, 3, 20) ~= -1 then error('taxied') end"), "");
    EXPECT_EQ(aiForcedBehaviour_GetLastId(), last);
    EXPECT_EQ(Run("if Entity_ForceManoeuvre(101, 2, 105, 1) ~= " + std::to_string(last + 1) + " then error('id') end"),
              "");
    // Here the answer is -1 although the fighter has complex logic and takes orders. It is the
    // same value an unknown entity gives, so a script cannot tell the two apart by the result.
    EXPECT_EQ(Run("if _Entity_ForceFollowWaypoints(101, 3, 20, true, 4, -1, -1) ~= -1 then error('id') end"), "");
}

// The limits are looked up through the entity's physics index in the installed archive, so the
// test builds an archive with one row, 40 to 160, and points the fighter at it.
TEST_F(aiScriptBehaviourFunctions, SpeedOutOfRangeIsReportedAndStored)
{
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    ASSERT_EQ(archive.AddFlightPhysicsProperties("Hurricane", false), 0);
    // The archive hands out its rows as const. The cast lets the test write the limits into the
    // row it has just added.
    aiFlightPhysicsRow* row = const_cast<aiFlightPhysicsRow*>(archive.GetFlightPhysicsProperties(0));
    row->MinAirSpeed = 40.0f;
    row->MaxAirSpeed = 160.0f;
    aiSpeedLimits_SetArchive(&archive);
    // Links the fighter to the row added above, whose index was checked to be 0.
    Physics(*m_fighter)->m_propertiesIndex = 0;

    ASSERT_EQ(Run("Entity_SetSpeed(101, 100)"), "");
    EXPECT_EQ(Physics(*m_fighter)->m_trajectory.m_speed, 100.0f);
    EXPECT_TRUE(Reports().empty());
    // 200 lies above the maximum of 160. The report is made, and the speed is written to the
    // trajectory all the same.
    ASSERT_EQ(Run("Entity_SetSpeed(101, 200)"), "");
    EXPECT_EQ(Physics(*m_fighter)->m_trajectory.m_speed, 200.0f);
    EXPECT_TRUE(Reported("Entity_SetSpeed(101, 200) - speed out of valid range (40 -> 160) for Hurricane, will have no "
                         "effect\n"));

    // With the cap lifted any speed passes silently; the cap back, the report returns.
    ClearReports();
    ASSERT_EQ(Run("Entity_EnforceSpeedCap(101, false) Entity_SetSpeed(101, 300)"), "");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Physics(*m_fighter)->m_trajectory.m_speed, 300.0f);
    // 20 lies below the minimum of 40, so this covers the lower end of the range as well as the
    // return of the cap.
    ASSERT_EQ(Run("Entity_EnforceSpeedCap(101, true) Entity_SetSpeed(101, 20)"), "");
    EXPECT_TRUE(Reported("Entity_SetSpeed(101, 20) - speed out of valid range"));
}

// Runs the switches on an aircraft first, where they work silently, and then on entity 6, a
// vehicle, where each must be refused with two reports and leave the physics data alone.
TEST_F(aiScriptBehaviourFunctions, FlightFlagsAreForAircraftOnly)
{
    ASSERT_EQ(Run("Entity_EnableAssistedPhysics(101, true)"), "");
    EXPECT_EQ(Run("if not Entity_UsingAssistedPhysics(101) then error('off') end"), "");
    ASSERT_EQ(Run("Entity_EnableAssistedPhysics(101, false)"), "");
    EXPECT_EQ(Run("if Entity_UsingAssistedPhysics(101) then error('on') end"), "");
    EXPECT_TRUE(Reports().empty());

    // A copy, not a reference, so that the comparison at the end sees any byte a refused call
    // might have written.
    const aiPhysics before = *Physics(*m_entities[6]);
    const struct
    {
        const char* code;
        const char* first;
    } cases[] = {
        {"Entity_EnforceSpeedCap(106, false)", "Entity_EnforceSpeedCap(106, 0) - entity is not an aircraft"},
        {"Entity_EnableAssistedPhysics(106, true)", "Entity_EnableAssistedPhysics(106, 1) - entity is not an aircraft"},
        {"if Entity_UsingAssistedPhysics(106) then error('on') end",
         "Entity_UsingAssistedPhysics(106) - entity is not an aircraft"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ClearReports();
        ASSERT_EQ(Run(c.code), "");
        const std::vector<std::string> reports = Reports();
        // A refusal makes two reports: the first names the function and its arguments, the second
        // is the same sentence each time.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0], std::string("<script> ") + c.first +
                                  ", this function does not support anything else at the moment.\n\n");
        EXPECT_EQ(reports[1], "<script> Talk to your friendly programmer if this is absolutely required.\n\n");
    }
    EXPECT_EQ(std::memcmp(&before, Physics(*m_entities[6]), sizeof(before)), 0) << "the vehicle is unchanged";
}

TEST_F(aiScriptBehaviourFunctions, EnginesCrewContrailsAndClamp)
{
    ASSERT_EQ(Run("Entity_SetEnginesEnabled(101, false) Entity_SetCrewEnabled(101, false)"), "");
    // The mask holds both bits, so zero means that the engines and the crew are both off.
    // Switching them back on is checked one bit at a time.
    EXPECT_EQ(m_fighter->m_stateFlags & (aiEntityFlag_EnginesEnabled | aiEntityFlag_CrewEnabled), 0u);
    ASSERT_EQ(Run("Entity_SetEnginesEnabled(101, true) Entity_SetCrewEnabled(101, true)"), "");
    EXPECT_NE(m_fighter->m_stateFlags & aiEntityFlag_EnginesEnabled, 0u);
    EXPECT_NE(m_fighter->m_stateFlags & aiEntityFlag_CrewEnabled, 0u);

    aiControls* controls = static_cast<aiControls*>(aiEntity_GetControlsData(*m_fighter));
    ASSERT_NE(controls, nullptr);
    // Both words start from zero so that the exact values below come from the calls alone.
    controls->controlFlags = 0;
    controls->controlFlags2 = 0;
    ASSERT_EQ(Run("Entity_SetContrailsOn(101, true, false)"), "");
    // The expected words build up over the three calls. True for the first argument gives 0x201,
    // and true for the second then ends on 0x603 with the 0x201 still in it. The second word stays
    // zero until both arguments are false, and then receives 0x603 itself.
    EXPECT_EQ(controls->controlFlags, 0x201u);
    ASSERT_EQ(Run("Entity_SetContrailsOn(101, false, true)"), "");
    EXPECT_EQ(controls->controlFlags, 0x603u) << "nothing is removed";
    EXPECT_EQ(controls->controlFlags2, 0u);
    ASSERT_EQ(Run("Entity_SetContrailsOn(101, false, false)"), "");
    EXPECT_EQ(controls->controlFlags2, 0x603u);

    auto* physics = static_cast<aiVehiclePhysics*>(aiEntity_GetPhysicsData(*m_vehicle));
    // Cleared first, so that the 1 checked below must have been written by the call.
    physics->m_clampToTerrain = 0;
    ASSERT_EQ(Run("Vehicle_SetClampToGround(102, true)"), "");
    EXPECT_EQ(physics->m_clampToTerrain, 1);
    EXPECT_TRUE(Reports().empty());

    // Entity 106 is a vehicle and 104 a building. Each exists, so these calls get past the lookup
    // and are refused for the kind of entity.
    const struct
    {
        const char* code;
        const char* report;
    } refusals[] = {
        {"Entity_SetEnginesEnabled(106, true)", "Entity_SetEnginesEnabled(106, true) - entity is not an aircraft\n"},
        {"Entity_SetCrewEnabled(104, false)", "Entity_SetCrewEnabled(104, false) - entity is not an aircraft\n"},
        {"Entity_SetContrailsOn(106, true, true)",
         "Entity_SetContrailsOn(106) - Entity 106 doesn't exist or is not of aircraft type\n"},
        {"Vehicle_SetClampToGround(104, true)", "Vehicle_SetClampToGround(104) - Not a vehicle\n"},
    };
    for (const auto& r : refusals)
    {
        ClearReports();
        ASSERT_EQ(Run(r.code), "");
        EXPECT_TRUE(Reported(r.report)) << r.code;
    }
}

// The steps build on one another: no weapons at first, then a secondary group, then a primary one,
// and a flare group at the end. Moving a step changes what the later ones see.
TEST_F(aiScriptBehaviourFunctions, WeaponsOfAnAircraft)
{
    // No groups yet: the reports, false.
    EXPECT_EQ(Run("if Entity_ForceReload(101) or Entity_HasSecondaryAmmo(101) then error('armed') end"), "");
    // Lua's "or" evaluates its right side only when the left one is false, so seeing both reports
    // also shows that Entity_ForceReload answered false.
    EXPECT_TRUE(Reported("Entity_ForceReload(101) - entity has no weapons found\n"));
    EXPECT_TRUE(Reported("Entity_HasSecondaryAmmo(101) - entity has no secondary weapons\n"));

    ClearReports();
    wsWeaponGroup* bombs = GiveGroup(*m_fighter, wsWeaponType_Unknown, 6);
    // An empty group lets Entity_HasSecondaryAmmo answer false while a group does exist, and gives
    // the reload something to refill.
    bombs->SetAmmunition(0);
    EXPECT_EQ(Run("if Entity_HasSecondaryAmmo(101) then error('ammunition') end"), "");
    EXPECT_EQ(Run("if not Entity_ForceReload(101) then error('no reload') end"), "");
    EXPECT_EQ(bombs->GetAmmunition(), 6);
    EXPECT_EQ(Run("if not Entity_HasSecondaryAmmo(101) then error('empty') end"), "");

    wsWeaponGroup* guns = GiveGroup(*m_fighter, wsWeaponType_Unknown, 100);
    // Naming this group as the primary leaves the bombs as the secondary group, which is the one
    // the payload call below releases from.
    m_fighter->m_primaryWeaponGroup = guns;
    ASSERT_EQ(Run("Entity_DisablePrimaryWeapon(101, true)"), "");
    EXPECT_FALSE(guns->IsEnabled());
    const int32_t resets = guns->GetResetCount();
    // A reset does two things here: it enables the group that was just disabled and raises its
    // reset count by one.
    ASSERT_EQ(Run("Entity_ResetPrimaryWeapon(101)"), "");
    EXPECT_TRUE(guns->IsEnabled());
    EXPECT_EQ(guns->GetResetCount(), resets + 1);
    ASSERT_EQ(Run("Entity_ForceFirePrimaryWeapon(101, true)"), "");
    EXPECT_NE(m_fighter->m_stateFlags & aiEntityFlag_ForceFirePrimary, 0u);
    ASSERT_EQ(Run("Entity_ForceFirePrimaryWeapon(101, false)"), "");
    EXPECT_EQ(m_fighter->m_stateFlags & aiEntityFlag_ForceFirePrimary, 0u);
    ASSERT_EQ(Run("Entity_DropPayload(101, 2)"), "");
    // The drop is a request and not a release on the spot: a flag on the entity marks it as
    // pending, and the group remembers that two are to go.
    EXPECT_NE(m_fighter->m_stateFlags & aiEntityFlag_DropPayloadPending, 0u);
    EXPECT_EQ(bombs->GetPendingReleaseCount(), 2);

    ASSERT_EQ(Run("Entity_ForceBombBayDoorsOpen(101)"), "");
    EXPECT_EQ(m_fighter->GetBombBayDoorValue(), 1.0f);
    // A fighter without an instance has no doors to ask; a building is no plane.
    ASSERT_EQ(Run("Entity_OpenBombBayDoors(101) Entity_CloseBombBayDoors(104)"), "");
    EXPECT_TRUE(Reported("GetPlaneInstance(104) - Entity with specified id is not a plane."));

    // Flares: only with a flare group; the timer restarts.
    ClearReports();
    wsWeaponGroup* flares = GiveGroup(*m_fighter, wsWeaponType_Flare, 4);
    // A running timer, so that the reset to zero by the call can be seen.
    m_fighter->m_flareTimer = 3.0f;
    ASSERT_EQ(Run("Entity_EnableFlare(101, false)"), "");
    EXPECT_FALSE(flares->IsEnabled());
    EXPECT_EQ(m_fighter->m_flareTimer, 0.0f);
    EXPECT_TRUE(Reports().empty());
    // Entity 5 is an aircraft without a flare group and entity 4 is no aircraft; the report is the
    // same for both.
    ASSERT_EQ(Run("Entity_EnableFlare(105, true) Entity_EnableFlare(104, true)"), "");
    EXPECT_TRUE(Reported("Failed to enable/disable flare on entity (pID) 105."));
    EXPECT_TRUE(Reported("Failed to enable/disable flare on entity (pID) 104."));
    // The flares were switched off above, so enabling them on the dead aircraft would show as a
    // change.
    m_fighter->ForceDead();
    ClearReports();
    ASSERT_EQ(Run("Entity_EnableFlare(101, true)"), "");
    EXPECT_FALSE(flares->IsEnabled()) << "a dead aircraft keeps its flares as they were";
    EXPECT_TRUE(Reported("Failed to enable/disable flare on entity (pID) 101."));
}

TEST_F(aiScriptBehaviourFunctions, SimpleVehicleTurrets)
{
    // The index -1 addresses all the turrets of the vehicle at once.
    ASSERT_EQ(Run("Vehicle_SimpleTurretStartFiring(102, -1)"), "");
    for (int32_t i = 0; i < aiVehicle_TurretCount; ++i)
        EXPECT_EQ(m_vehicle->GetTurretFiring(i), aiVehicleTurretFiring_StartRequested) << i;
    // Stops one turret and looks at its neighbour too, so a call that ignored the index would be
    // caught.
    ASSERT_EQ(Run("Vehicle_SimpleTurretStopFiring(102, 2)"), "");
    EXPECT_EQ(m_vehicle->GetTurretFiring(2), aiVehicleTurretFiring_StopRequested);
    EXPECT_EQ(m_vehicle->GetTurretFiring(1), aiVehicleTurretFiring_StartRequested);
    EXPECT_TRUE(Reports().empty());

    // Indices 5 and above, and below -1, are refused and change nothing.
    const struct
    {
        const char* code;
        const char* report;
    } invalid[] = {
        {"Vehicle_SimpleTurretStartFiring(102, 5)", "Vehicle_SimpleTurretStartFiring(102, 5) - invalid turret index\n"},
        {"Vehicle_SimpleTurretStopFiring(102, -2)", "Vehicle_SimpleTurretStopFiring(102, -2) - invalid turret index\n"},
        {"Vehicle_SimpleTurretAim(102, 7, 1, 1)",
         "Vehicle_SimpleTurretAim(102, 7, 1.000000, 1.000000) - invalid turret index\n"},
        {"Vehicle_SimpleTurretAimAtPosition(102, -3, '1,2,3')",
         "Vehicle_SimpleTurretAimAtPosition(102, -3, 1,2,3) - invalid turret index\n"},
        {"Vehicle_SimpleTurretAimAtEntity(102, 5, 105)",
         "Vehicle_SimpleTurretAimAtEntity(102, 5, 105) - invalid turret index\n"},
        {"if Vehicle_SimpleTurretIsFiring(102, 5) then error('firing') end",
         "Vehicle_SimpleTurretIsFiring(102, 5) - invalid turret index\n"},
        {"Vehicle_SimpleTurretAimAtEntity(102, 0, 77)",
         "Vehicle_SimpleTurretAimAtEntity(102, 0, 77) - target entity not found\n"},
        {"Vehicle_SimpleTurretStartFiring(106, 0)",
         "Vehicle_SimpleTurretStartFiring(106, 0) - entity either not found or not a simple vehicle\n"},
    };
    // Copied by value, because VehicleLogic returns a reference to the live data. After the
    // refused calls the two are compared byte by byte.
    const aiLogicSimpleVehicle logicBefore = VehicleLogic();
    for (const auto& c : invalid)
    {
        SCOPED_TRACE(c.code);
        ClearReports();
        ASSERT_EQ(Run(c.code), "");
        const std::vector<std::string> reports = Reports();
        // One report for each refusal: a bad index or target ends the call, with no second
        // message.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::string("<script> ") + c.report + "\n");
    }
    EXPECT_EQ(std::memcmp(&logicBefore, &VehicleLogic(), sizeof(logicBefore)), 0);
    EXPECT_EQ(m_vehicle->GetTurretFiring(2), aiVehicleTurretFiring_StopRequested);

    // Firing is state 2; -1 asks whether any turret is.
    EXPECT_EQ(Run("if Vehicle_SimpleTurretIsFiring(102, -1) then error('firing') end"), "");
    // Nothing updates the vehicle in this test, so a start request never turns into firing by
    // itself. The state is set by hand on turret 3, while the turrets that were merely asked to
    // start still count as not firing.
    m_vehicle->m_turretFiring[3] = aiVehicleTurretFiring_Firing;
    EXPECT_EQ(Run("if not Vehicle_SimpleTurretIsFiring(102, -1) then error('any') end"), "");
    EXPECT_EQ(Run("if not Vehicle_SimpleTurretIsFiring(102, 3) then error('3') end"), "");
    EXPECT_EQ(Run("if Vehicle_SimpleTurretIsFiring(102, 2) then error('2') end"), "");

    // Aims: angles (value0 the fourth argument), a point, an entity.
    ASSERT_EQ(Run("Vehicle_SimpleTurretAim(102, 1, 0.5, 0.25)"), "");
    // The mode tells which members of the aim are meaningful: yaw and pitch for angles, the
    // coordinates for a point, targetId for an entity. The script gives the pitch, 0.5, before the
    // yaw, 0.25.
    EXPECT_EQ(VehicleLogic().turrets[1].mode, aiTurretAimMode_Angles);
    EXPECT_EQ(VehicleLogic().turrets[1].a.yaw, 0.25f);
    EXPECT_EQ(VehicleLogic().turrets[1].b.pitch, 0.5f);
    // The text is split at its commas into x, y and z. With -1 each turret gets the point, turret
    // 1 included, whose angles are replaced.
    ASSERT_EQ(Run("Vehicle_SimpleTurretAimAtPosition(102, -1, '1,2,3')"), "");
    for (const aiTurretAim& aim : VehicleLogic().turrets)
    {
        EXPECT_EQ(aim.mode, aiTurretAimMode_Point);
        EXPECT_EQ(aim.a.x, 1.0f);
        EXPECT_EQ(aim.b.y, 2.0f);
        EXPECT_EQ(aim.c, 3.0f);
    }
    ASSERT_EQ(Run("Vehicle_SimpleTurretAimAtEntity(102, 4, 105)"), "");
    EXPECT_EQ(VehicleLogic().turrets[4].mode, aiTurretAimMode_Entity);
    // What is stored is the entity id, 5, and not the placement id 105 that the script passed.
    EXPECT_EQ(VehicleLogic().turrets[4].a.targetId, 5) << "the first entity with the id";
}

// Entity 3's turrets start out enabled, so the first toggle switches them off and the second on
// again. Targets are given in between and after, to show that just the enabled turrets take them.
TEST_F(aiScriptBehaviourFunctions, AntiAircraftGunsToggleAndTakeTargets)
{
    ASSERT_EQ(Run("AA_ToggleActive(103)"), "");
    EXPECT_EQ(Turret(0).flags & aiTurretFlag_Enabled, 0u);
    EXPECT_EQ(Turret(1).flags & aiTurretFlag_Enabled, 0u);
    // Off: no target is given.
    ASSERT_EQ(Run("AA_TargetEntity(103, 105)"), "");
    // A target id of -1 means none; the call is ignored without a report, as the empty list
    // further down confirms.
    EXPECT_EQ(Turret(0).target.entityId, -1);
    ASSERT_EQ(Run("AA_ToggleActive(103)"), "");
    EXPECT_NE(Turret(0).flags & aiTurretFlag_Enabled, 0u);

    // Started at 4 so that the return to zero when a target is given can be seen.
    Turret(0).engagementTimer = 4.0f;
    ASSERT_EQ(Run("AA_TargetEntity(103, 105)"), "");
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Turret(i).target.entityId, 5) << i;
        EXPECT_NE(Turret(i).flags & aiTurretFlag_ScriptHeld, 0u) << i;
        EXPECT_EQ(Turret(i).engagementTimer, 0.0f) << i;
    }
    EXPECT_TRUE(Reports().empty());

    // A dead target is not taken.
    Turret(0).flags &= ~aiTurretFlag_ScriptHeld;
    // The held flag has just been cleared on turret 0. If the call with the dead fighter did
    // anything, it would replace target 5 or set the flag again.
    m_fighter->ForceDead();
    ASSERT_EQ(Run("AA_TargetEntity(103, 101)"), "");
    EXPECT_EQ(Turret(0).target.entityId, 5);
    EXPECT_EQ(Turret(0).flags & aiTurretFlag_ScriptHeld, 0u);

    // Three different ways to fail: a building without turrets, a vehicle without turrets, and a
    // gun whose target does not exist.
    const struct
    {
        const char* code;
        const char* report;
    } failures[] = {
        {"AA_ToggleActive(104)", "AA_TurnOff(104) - Entity has no turret component!\n"},
        {"AA_TargetEntity(106, 105)", "AA_TargetEntity(106, 105) - Entity has no turret component!\n"},
        {"AA_TargetEntity(103, 77)", "AA_TargetEntity(103, 77) - Target not found!\n"},
    };
    for (const auto& f : failures)
    {
        ClearReports();
        ASSERT_EQ(Run(f.code), "");
        // Compares the whole list, so any additional report fails as well as a wrong one.
        EXPECT_EQ(Reports(), std::vector<std::string>{std::string("<script> ") + f.report}) << f.code;
    }
}

// Markers are kept by entity id, at most one for each entity. The test adds three kinds, tries to
// add to entities that already have one, and removes one, with the counts going from 0 to 3 to 2.
TEST_F(aiScriptBehaviourFunctions, ObjectiveMarkersRefuseThePlayerAndDuplicates)
{
    ASSERT_EQ(Run("Entity_AddObjectiveMarker(100)"), "");
    EXPECT_TRUE(Reported("Entity_AddObjectiveMarker(100) Ignored - Entity is the player or invalid ID.\n"));
    EXPECT_EQ(m_markers->GetMarkerCount(), 0u);

    ClearReports();
    ASSERT_EQ(Run("Entity_AddObjectiveMarker(105) Entity_AddSecondaryObjectiveMarker(101) "
                  "Entity_AddDynamicObjectiveMarker(106)"),
              "");
    EXPECT_TRUE(Reports().empty());
    // An objective marker has kind 0 and a secondary one kind 1.
    EXPECT_EQ(m_markers->GetMarkerKind(5), 0) << "the first entity with the id";
    EXPECT_FALSE(m_markers->HasMarker(7));
    EXPECT_EQ(m_markers->GetMarkerKind(1), 1);
    EXPECT_TRUE(m_markers->HasMarker(6));
    // A dynamic marker shows kind -1, which is why its presence is checked through HasMarker and
    // not through the kind.
    EXPECT_EQ(m_markers->GetMarkerKind(6), -1);
    EXPECT_EQ(Run("if not (Entity_HasObjectiveMarker(105) and Entity_HasObjectiveMarker(106)) then error('lost') end"),
              "");

    // A second marker is reported; an objective marker stays, a dynamic one takes the new kind.
    ASSERT_EQ(Run("Entity_AddDynamicObjectiveMarker(105) Entity_AddObjectiveMarker(106)"), "");
    EXPECT_TRUE(Reported("Entity_AddDynamicObjectiveMarker(105) Ignored - Entity already has a marker\n"));
    EXPECT_TRUE(Reported("Entity_AddObjectiveMarker(106) Ignored - Entity already has a marker\n"));
    // Both calls were reported as ignored, but the outcomes differ: entity 5 keeps kind 0, while
    // entity 6 goes from -1 to 0.
    EXPECT_EQ(m_markers->GetMarkerKind(5), 0);
    EXPECT_EQ(m_markers->GetMarkerKind(6), 0);

    ASSERT_EQ(Run("Entity_RemoveObjectiveMarker(105)"), "");
    EXPECT_EQ(Run("if Entity_HasObjectiveMarker(105) then error('kept') end"), "");
    EXPECT_EQ(m_markers->GetMarkerCount(), 2u);
}

TEST_F(aiScriptBehaviourFunctions, TargetListsOfThePlayer)
{
    aiPlayerTargetSelector& selector = *aiPlayerTargets_GetLocal();
    // Entity 5 is made the current target first; otherwise the exclusion would have nothing to
    // drop.
    ASSERT_TRUE(selector.SelectTarget(5));
    ASSERT_EQ(Run("Entity_TargetListExclude(105, true)"), "");
    EXPECT_TRUE(selector.IsExcluded(5));
    EXPECT_NE(selector.GetCurrentTargetId(), 5) << "an excluded target is dropped at once";
    EXPECT_TRUE(Reports().empty());

    // The cases depend on their order. Entity 5 is excluded when they begin, so the first is a
    // repeat; the second lifts the exclusion and makes the third a repeat. The critical list
    // follows the same pattern, starting empty.
    const struct
    {
        const char* code;
        const char* report;
    } cases[] = {
        {"Entity_TargetListExclude(105, true)", "Entity_TargetListExclude(105, true) ignored - target already excluded\n"},
        {"Entity_TargetListExclude(105, false)", ""},
        {"Entity_TargetListExclude(105, false)",
         "Entity_TargetListExclude(105, false) ignored - target not in exclude list\n"},
        {"Entity_TargetListCritical(105, false)",
         "Entity_TargetListCritical(105, false) ignored - target not in critical list\n"},
        {"Entity_TargetListCritical(105, true)", ""},
        {"Entity_TargetListCritical(105, true)", "Entity_TargetListCritical(105, true) ignored - target already critical\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ClearReports();
        ASSERT_EQ(Run(c.code), "");
        if (c.report[0] == '\0')
            EXPECT_TRUE(Reports().empty());
        else
            EXPECT_EQ(Reports(), std::vector<std::string>{std::string("<script> ") + c.report + "\n"});
    }
    EXPECT_FALSE(selector.IsExcluded(5));
    EXPECT_TRUE(selector.IsCritical(5));
    // Entity 7 has the same placement id, 105, but the lists hold the first match, entity 5.
    EXPECT_FALSE(selector.IsCritical(7));
}

TEST_F(aiScriptBehaviourFunctions, SmokeAndEngineSmoke)
{
    // The smoke functions reach an entity's effects through its handler, and here the test makes
    // one for entity 5 itself.
    gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(5);
    // The offset is distinctive so that the cases show where a point came from: coordinates
    // missing from the script's text are taken from it.
    handler->SetSmokeOffset(maVector3D(0.0f, 1.0f, -4.0f));
    // A text of '5' gives x = 5 and takes y = 1 and z = -4 from the offset; an empty text takes
    // all three. Level 4 is stored as 7. Level 0 changes nothing, so its row expects the values
    // the row before it left, and the order must be kept.
    const struct
    {
        const char* code;
        int32_t level;
        int32_t trailing;
        maVector3D point;
    } cases[] = {
        {"_Entity_Smoke(105, 2, '1,2,3')", 2, 2, maVector3D(1.0f, 2.0f, 3.0f)},
        {"_Entity_Smoke(105, 4, '')", 7, 2, maVector3D(0.0f, 1.0f, -4.0f)},
        {"_Entity_Smoke(105, 1, '5')", 1, 1, maVector3D(5.0f, 1.0f, -4.0f)},
        {"_Entity_Smoke(105, 0, '9,9,9')", 1, 1, maVector3D(5.0f, 1.0f, -4.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Run(c.code), "");
        EXPECT_EQ(handler->GetSmoke(), c.level);
        EXPECT_EQ(handler->GetTrailingSmoke(), c.trailing);
        EXPECT_EQ(handler->GetSmokePoint().x, c.point.x);
        EXPECT_EQ(handler->GetSmokePoint().y, c.point.y);
        EXPECT_EQ(handler->GetSmokePoint().z, c.point.z);
    }
    EXPECT_TRUE(Reports().empty());
    // The values just outside both ends of the range 0 to 4.
    for (const char* code : {"_Entity_Smoke(105, 5, '')", "_Entity_Smoke(105, -1, '')"})
        ASSERT_EQ(Run(code), "");
    EXPECT_TRUE(Reported("Entity_Smoke(105, 5) - smokiness out of range (0-4 values only)\n"));
    EXPECT_TRUE(Reported("Entity_Smoke(105, -1) - smokiness out of range (0-4 values only)\n"));
    // The level left by the last valid call with an effect, so the refused ones wrote nothing.
    EXPECT_EQ(handler->GetSmoke(), 1);

    ASSERT_EQ(Run("Entity_EngineSmoke(105, 'Engine2')"), "");
    EXPECT_EQ(handler->GetEngineSmoke(), std::vector<std::string>{"Engine2"});
}

TEST_F(aiScriptBehaviourFunctions, WaitingMovingAndHighlighting)
{
    EXPECT_EQ(Run("if Entity_InWait(101) then error('waiting') end"), "");
    // Sets the action of entity id 1 directly, since no update runs here to choose one. Kind 4 is
    // the one for which Entity_InWait answers true.
    aiAircraft_SetCurrentActionKind(1, 4);
    EXPECT_EQ(Run("if not Entity_InWait(101) then error('not waiting') end"), "");

    // Position and direction are read before the call, because the expected point is the old
    // position plus 50 times the forward vector.
    const maVector3D from = m_fighter->GetPosition();
    const maVector3D forward = m_fighter->GetForwardVector();
    ASSERT_EQ(Run("Entity_Moveforward(101, 50)"), "");
    EXPECT_NEAR(m_fighter->GetPosition().x, from.x + forward.x * 50.0f, 1e-3f);
    EXPECT_NEAR(m_fighter->GetPosition().z, from.z + forward.z * 50.0f, 1e-3f);
    // Entity 106 exists but is a vehicle. It gets the same report as an unknown id.
    ASSERT_EQ(Run("Entity_Moveforward(106, 50)"), "");
    EXPECT_TRUE(Reported("Entity (pID 106) when calling Entity_Moveforward()\n"));

    // Enabling twice must not list the entity twice, or a single disable would leave one entry
    // behind.
    ASSERT_EQ(Run("Entity_EnableAceKillHighlights(105, true) Entity_EnableAceKillHighlights(105, true)"), "");
    EXPECT_EQ(aiAceKillZoneManager::GetInstance()->highlighted, std::vector<int32_t>{5});
    ASSERT_EQ(Run("Entity_EnableAceKillHighlights(105, false)"), "");
    EXPECT_TRUE(aiAceKillZoneManager::GetInstance()->highlighted.empty());

    ASSERT_EQ(Run("Entity_SetAttackTokens(105, 2)"), "");
    m_fighter->ForceDead();
    // The action kind set above is still 4, so the false answer comes from the entity being dead.
    EXPECT_EQ(Run("if Entity_InWait(101) then error('dead and waiting') end"), "");
}

// The demo test mission as the build packs it: its scripter calls the behaviour functions when
// the bridge falls.
class aiScriptBehaviourTestMission : public twScriptedMissionFixture
{
protected:
    // The mission goes first, while the Lua environment that its scripts run in still exists. The
    // base fixture follows last.
    void TearDown() override
    {
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        twScriptedMissionFixture::TearDown();
    }
};

TEST_F(aiScriptBehaviourTestMission, TheScripterCallsTheFunctionsOnItsEvent)
{
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(StartWithMasterScripts());
    // One frame is run before the event is fired, so that the mission has been through an update
    // when the scripter receives it.
    aiMission::GetInstance()->Update(1.0f / 30.0f);

    luaScriptEnvironment& lua = *luaScriptEnvironment::GetInstance();
    // Calls the Lua function FireEvent of the mission's own scripts, the "s" telling that one
    // string argument is passed.
    ASSERT_TRUE(lua.CallFunction("FireEvent", "s", "BridgeDestroyed"));
    // Fired during a frame, delivered in the next.
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    // Two updates in all: the event is not handled during the call itself, so a check straight
    // after it would come too early.
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    lua_State* state = lua.GetState();
    // From here on the Lua stack is used directly. The table goes on top, and its field is then
    // pushed above it, so -1 means the table first and the value afterwards.
    lua_getglobal(state, "MissionVars");
    ASSERT_TRUE(lua_istable(state, -1));
    lua_getfield(state, -1, "wingmanWaiting");
    // Entity_InWait's answer: a Boolean (no wingman is waiting before the entities run).
    EXPECT_TRUE(lua_isboolean(state, -1));
    // lua_toboolean also gives false for nil, so this alone would pass if the scripter had never
    // run. The type check before it proves that the field was written.
    EXPECT_FALSE(lua_toboolean(state, -1));
    // Removes the value and the table, leaving the stack as it was found.
    lua_pop(state, 2);
}
