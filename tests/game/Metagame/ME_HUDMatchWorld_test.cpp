// The network match as the game hands it to the multiplayer scoreboard: the slots in play, the
// living players and team members, the best slots by kills and deaths over the statistics, and a
// scoreboard laid out over it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "TW_MatchLobby.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_Team.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_NetworkTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Metagame/ME_HUDSources.h"
#include "Metagame/State/ME_StatisticsCollector.h"

namespace hud_match_world_test
{
class HUDMatchWorld : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        meGameState::GetInstance()->SetNetworkGame(true);
        aiNetwork_ClearPlayers();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        m_slots = std::make_unique<twNetworkSlots>();
        // Slots 0-3: the local Allied player, two Axis players (the second dying) and an Allied
        // player whose slot is not in the match.
        const struct
        {
            aiTeam team;
            bool inPlay;
            float kills, deaths;
        } players[] = {
            {aiTeam_Allies, true, 3.0f, 1.0f},
            {aiTeam_Axis, true, 5.0f, 0.0f},
            {aiTeam_Axis, true, 5.0f, 2.0f},
            {aiTeam_Allies, false, 9.0f, 0.0f},
        };
        meStatisticsCollector* statistics = meGameState::GetStatistics();
        ASSERT_NE(statistics, nullptr);
        statistics->BeginMissionRecords(nullptr);
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            Add({aiEntityType_PlayerAircraft})->team = players[slot].team;
            if (players[slot].inPlay)
                m_slots->Set(slot, uint32_t(slot));
            m_slots->Name(uint32_t(slot), ("P" + std::to_string(slot)).c_str());
            if (slot == 0)
                m_slots->Local(0);
            statistics->RegisterPlayer(slot, slot, players[slot].team);
            statistics->AddToPlayerStatistic(slot, meStatistic_Kills, players[slot].kills);
            statistics->AddToPlayerStatistic(slot, meStatistic_Deaths, players[slot].deaths);
        }
        Build();
        m_manager->GetEntity(2)->m_stateFlags |= aiEntityFlag_Dying;
        meGameState::GetInstance()->SetPlayerEntityId(0);
    }
    std::unique_ptr<twNetworkSlots> m_slots;

    void TearDown() override
    {
        m_slots.reset();
        aiNetwork_ClearPlayers();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        gfxMultiplayerTimer_SetWorld(gfxMultiplayerMatchWorld());
        EntityManagerTest::TearDown();
    }
};

TEST_F(HUDMatchWorld, CountsSlotsInPlayAndTheLiving)
{
    const gfxMultiplayerMatchWorld world = meHUD_MatchWorld();
    EXPECT_TRUE(world.networkGame());
    EXPECT_EQ(world.teamPlayersInPlay(aiTeam_Axis), 2);
    EXPECT_EQ(world.teamPlayersInPlay(aiTeam_Allies), 1);
    EXPECT_EQ(world.livingPlayers(), 2);
    EXPECT_EQ(world.livingTeamMembers(aiTeam_Axis), 1);
    EXPECT_EQ(world.livingTeamMembers(aiTeam_Allies), 1);
    EXPECT_EQ(world.slotTeam(1), int32_t(aiTeam_Axis));
    EXPECT_EQ(world.slotTeam(9), aiEntity_NotKilledTeam);
    EXPECT_EQ(world.localTeam(), int32_t(aiTeam_Allies));
    // A released slot is out of the match.
    m_slots->Release(1);
    EXPECT_EQ(world.slotTeam(1), aiEntity_NotKilledTeam);
    EXPECT_EQ(world.teamPlayersInPlay(aiTeam_Axis), 1);
    EXPECT_EQ(world.livingPlayers(), 1);
}

TEST_F(HUDMatchWorld, TheBestSlotsByKillsAndDeaths)
{
    const gfxMultiplayerMatchWorld world = meHUD_MatchWorld();
    int32_t slot = -1;
    float value = -1.0f;
    // Most kills over the slots in the match (slot 3's nine do not count); the first of a tie wins.
    ASSERT_TRUE(world.mostKills(&slot, &value, aiNetwork_MaxPlayers));
    EXPECT_EQ(slot, 1);
    EXPECT_FLOAT_EQ(value, 5.0f);
    ASSERT_TRUE(world.mostKills(&slot, &value, 1));
    EXPECT_EQ(slot, 2);
    // Fewest deaths over the slots in the match: slot 1 alone at 0, then slot 0 without it.
    EXPECT_EQ(world.fewestDeaths(&slot, &value, aiNetwork_MaxPlayers), 1);
    EXPECT_EQ(slot, 1);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_EQ(world.fewestDeaths(&slot, &value, 1), 1);
    EXPECT_EQ(slot, 0);
    // No slot counts: nothing found, the outputs untouched.
    for (uint32_t released = 0; released < 3; ++released)
        m_slots->Release(released);
    slot = 7;
    EXPECT_FALSE(world.mostKills(&slot, &value, aiNetwork_MaxPlayers));
    EXPECT_EQ(world.fewestDeaths(&slot, &value, aiNetwork_MaxPlayers), 0);
    EXPECT_EQ(slot, 7);
}

TEST_F(HUDMatchWorld, AScoreboardOverTheMatch)
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), hud,
                                                 R"(<dbNamedObject name="Scoreboard" type="MultiplayerScoreboardHUDConfig" />)"));
    aiNetworkGameVariables::CreateInstance();
    twMatchLobby match;
    match.Set("IDS_game_mode", 0);
    match.Set("IDS_kill_limit", 2); // 10 kills
    gfxMultiplayerTimer_SetWorld(meHUD_MatchWorld());
    gfxHUDMultiplayerTimer timer("MultiplayerTimer");
    ASSERT_TRUE(timer.LayOut(1280.0f, 720.0f));
    std::vector<std::string> texts;
    for (const gfxHUDMultiplayerTimer::Line& line : timer.GetLines())
        texts.emplace_back(line.text.c_str());
    // No string tables: the keys read empty. The leader has 5 of 10; P1 leads P0.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "5/10 ");
    EXPECT_EQ(texts[2], "P1 - 5 ");
    EXPECT_EQ(texts[3], "P0 - 3 ");
    aiNetworkGameVariables::DestroyInstance();
    dbObjectManager::Instance()->Clear();
}
} // namespace hud_match_world_test
