// The network message log's kill lines: who is named as the killer, which text each kill kind
// reads, and which colour pair the local player's relation to the kill picks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_NetworkTestSupport.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"
#include "Localisation/CR_StringTable.h"

namespace network_kill_messages_test
{
// Each test builds gfxNetworkMessage_PlayerDeath from a killer id, a victim id and a kill kind,
// then reads back its text, owner slot or colours. The fixture adds one entity per value from 0 to
// 7, in this order, so these values double as entity ids. Player names, squad ownership, text
// entries and game mode come from state shared outside the message, so all of it must be set
// before a message is constructed.
enum : int32_t
{
    kLocal,      // player aircraft, slot 0 "Me", Allies
    kFoe,        // player aircraft, slot 1 "Foe", Axis
    kMate,       // player aircraft, slot 2 "Mate", Allies
    kOwnedAI,    // complex AI aircraft of a squad slot 1 owns
    kLoneAI,     // complex AI aircraft of no squad
    kFlak,       // flak gun
    kTank,       // complex vehicle (its turret)
    kBuilding,   // any other type
    // Only ids 0 to 7 are added, so 99 finds no entity, whether used as killer or victim.
    kMissing = 99,
};

class NetworkKillMessages : public EntityManagerTest
{
protected:
    std::unique_ptr<twNetworkSlots> m_slots;

    void SetUp() override
    {
        EntityManagerTest::SetUp();
        // Row order must match the enumerators: a row inserted in the middle would shift the ids
        // behind it and every expectation that uses them.
        const struct
        {
            aiEntityType type;
            aiTeam team;
        } entities[] = {
            {aiEntityType_PlayerAircraft, aiTeam_Allies},    {aiEntityType_PlayerAircraft, aiTeam_Axis},
            {aiEntityType_PlayerAircraft, aiTeam_Allies},    {aiEntityType_ComplexAIAircraft, aiTeam_Axis},
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis},   {aiEntityType_FlakGun, aiTeam_Axis},
            {aiEntityType_ComplexVehicle, aiTeam_Axis},      {aiEntityType_Building, aiTeam_Axis},
        };
        for (const auto& e : entities)
            Add({e.type})->team = e.team;
        Build();
        // Makes entity 0 the "we" of the colour pairs.
        meGameState::GetInstance()->SetPlayerEntityId(kLocal);
        aiNetwork_ClearPlayers();
        m_slots = std::make_unique<twNetworkSlots>();
        const char* names[] = {"Me", "Foe", "Mate"};
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            m_slots->Set(slot, uint32_t(slot));
            m_slots->Name(uint32_t(slot), names[slot]);
        }
        // The entity manager's squad manager (no mission: no squads) gives way to one squad.
        aiSquadManager::DestroyInstance();
        aiSquad* squad = aiSquadManager::CreateInstance(1u)->GetSquadByIndex(0);
        const int32_t member = kOwnedAI;
        squad->SetMembers(&member, 1);
        // Slot 1 is "Foe", so a kill by this squad's aircraft is credited to that player by name.
        squad->m_ownerPlayerIndex = 1;

        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(
            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
        // The table is handed over through AddTable; the fixture keeps no pointer to it and does
        // not delete it.
        auto* table = new crStringTable();
        table->SetName("mp");
        // The four wordings differ, so the finished text shows which entry was picked.
        table->AddEntry("mp_killmessage_x_shot_y", "{KILLER} shot {VICTIM}");
        table->AddEntry("mp_killmessage_acekill", "{KILLER} ace-killed {VICTIM}");
        table->AddEntry("mp_killmessage_crashed", "{VICTIM} crashed");
        table->AddEntry("mp_km_vehicleturret_shot_player", "a turret shot {VICTIM}");
        // A failure here leaves SetUp at once; the test body is then skipped, but TearDown still
        // runs.
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        aiNetwork_GetSettings().gameMode = 0;
        NetworkMessageLogConfig::DestroyInstance();
    }
    void TearDown() override
    {
        // The manager was given a folder of the object database, so it goes before the database is
        // cleared.
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        m_slots.reset();
        aiNetwork_ClearPlayers();
        aiNetwork_GetSettings().gameMode = 0;
        NetworkMessageLogConfig::DestroyInstance();
        EntityManagerTest::TearDown();
    }
};

TEST_F(NetworkKillMessages, TheKillTextFollowsTheKillerAndTheKillKind)
{
    struct Case
    {
        int32_t killer, victim, kind;
        const char* text;
    };
    // Kinds 0 and 3 read the same, and kind 2 drops the killer. A flak gun or vehicle as killer
    // overrides the kind: kTank with kind 2 gives the turret line, not "Me crashed". A building or
    // unknown killer has an empty name, which leaves the leading space.
    const Case cases[] = {
        {kFoe, kLocal, 0, "Foe shot Me"},
        {kFoe, kLocal, 3, "Foe shot Me"},
        {kFoe, kLocal, 1, "Foe ace-killed Me"},
        {kFoe, kLocal, 2, "Me crashed"},
        {kOwnedAI, kMate, 0, "Foe shot Mate"},
        {kLoneAI, kMate, 0, "skynet shot Mate"},
        {kLoneAI, kMate, 1, "skynet ace-killed Mate"},
        {kFlak, kLocal, 0, "a turret shot Me"},
        {kFlak, kLocal, 1, "a turret shot Me"},
        {kTank, kLocal, 2, "a turret shot Me"},
        {kBuilding, kLocal, 0, " shot Me"},
        {kMissing, kLocal, 0, " shot Me"},
        {kFoe, kMissing, 0, "Foe shot NoNamePlayer_16"},
    };
    for (const Case& c : cases)
    {
        gfxNetworkMessage_PlayerDeath message(c.killer, c.victim, c.kind);
        EXPECT_STREQ(message.GetText().c_str(), c.text) << c.killer << " " << c.victim << " " << c.kind;
        EXPECT_EQ(message.GetKind(), gfxNetworkMessage::kKindGeneric);
    }
    // The owner slot follows the squad's owner; an aircraft without a squad gives -1.
    EXPECT_EQ(gfxNetworkMessage_PlayerDeath(kOwnedAI, kMate, 0).GetOwnerSlot(), 1);
    EXPECT_EQ(gfxNetworkMessage_PlayerDeath(kLoneAI, kMate, 0).GetOwnerSlot(), -1);
}

TEST_F(NetworkKillMessages, TeamPairsOnlyInTheTeamModes)
{
    struct Case
    {
        int32_t mode, killer, victim, pair;
    };
    // The local player's part outranks the team: in mode 1, kFoe killing kLocal gives 0, not 3,
    // although the victim is also Allied. Pairs 2 and 3 appear in modes 1 and 3; in modes 0, 2 and
    // 4 the same kills give 4.
    const Case cases[] = {
        {0, kFoe, kLocal, 0}, {1, kFoe, kLocal, 0},   // we were killed
        {0, kLocal, kFoe, 1}, {3, kLocal, kFoe, 1},   // we are the killer
        {1, kMate, kFoe, 2},  {3, kMate, kFoe, 2},    // a team member killed
        {1, kFoe, kMate, 3},  {3, kFoe, kMate, 3},    // a team member was killed
        {0, kMate, kFoe, 4},  {2, kMate, kFoe, 4},    // free for all: someone
        {0, kFoe, kMate, 4},  {4, kFoe, kMate, 4},
        {1, kFoe, kFoe, 4},                            // neither side ours
    };
    for (const Case& c : cases)
    {
        // The mode has to be in place before the message is constructed.
        aiNetwork_GetSettings().gameMode = c.mode;
        gfxNetworkMessage_PlayerDeath message(c.killer, c.victim, 0);
        EXPECT_EQ(message.GetColorPair(), c.pair) << c.mode << " " << c.killer << " " << c.victim;
    }
    const NetworkMessageLogConfig& config = gfxNetworkMessageLog_GetConfig();
    aiNetwork_GetSettings().gameMode = 1;
    gfxNetworkMessage_PlayerDeath ours(kLocal, kFoe, 0);
    EXPECT_EQ(ours.GetBackgroundColor(), config.ColorBackgroundWeAreKiller);
    EXPECT_EQ(ours.GetForegroundColor(), config.ColorForegroundWeAreKiller);
    // Mode 1 with these ids is a pair 3 row above. The colour is pinned to a literal here, while
    // the checks before it follow the config.
    gfxNetworkMessage_PlayerDeath mateLost(kFoe, kMate, 0);
    EXPECT_EQ(mateLost.GetBackgroundColor(), 0xFF800066u);
}
} // namespace network_kill_messages_test
