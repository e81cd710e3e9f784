/*
 * Drives the wingmen manager twice: on its own, and inside a built world of five entities. A
 * command set by Initialise, SetCommand or the D-pad stays pending until ExecutePendingCommand
 * turns it into messages in the wingmen's queues, while Intercept sends its message directly.
 * AddWingman has to come before Initialise, which picks the opening command from the slots it
 * finds filled. Some calls take a slot and others an entity id, so the tests keep the two numbers
 * apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_Formation.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Slot 3, one past the last real slot, stands for "no such wingman". The lookup is case-sensitive,
// so "Varnel" gives 0 but "varnel" gives 3, and null counts as an unknown name. Going back from
// slot 3 yields an empty string, not null.
TEST(aiWingmenNames, SlotsAndRanks)
{
    struct Slot
    {
        const char* name;
        int32_t slot;
    } slots[] = {{"Varnel", 0}, {"Osmick", 1}, {"Tembly", 2}, {"varnel", 3}, {"", 3}, {"Bob", 3}};
    for (const Slot& s : slots)
        EXPECT_EQ(aiWingmen_SlotOfName(s.name), s.slot) << s.name;
    EXPECT_EQ(aiWingmen_SlotOfName(nullptr), 3);
    EXPECT_STREQ(aiWingmen_SlotName(2), "Tembly");
    EXPECT_STREQ(aiWingmen_SlotName(3), "");

    struct Rank
    {
        const char* text;
        int32_t rank;
    } ranks[] = {{"Rookie", 0}, {"Veteran", 1}, {"Ace", 2}, {"Metagame", 3}};
    for (const Rank& r : ranks)
        EXPECT_EQ(aiWingmen_RankOfText(r.text), r.rank) << r.text;
}

TEST(aiWingmenNames_DeathTest, UnknownRankIsFatal)
{
    // Unlike an unknown name, an unknown rank has no fallback: "ace" differs from "Ace" only in
    // case and still stops the process. The death test runs the call in a child process, so the
    // remaining tests go on.
    EXPECT_DEATH(aiWingmen_RankOfText("ace"), "Invalid WingmanRank entered 'ace'");
}

// Gives each test a fresh manager, so slots, command and pending flag never carry over. There are
// no entities here, only ids in slots.
class aiWingmenTest : public ::testing::Test
{
protected:
    void SetUp() override { aiWingmenManager::CreateInstance(); }
    void TearDown() override { aiWingmenManager::DestroyInstance(); }
    aiWingmenManager& Wingmen() { return *aiWingmenManager::GetInstance(); }
};

TEST_F(aiWingmenTest, RanksGiveGatesAndIntercepts)
{
    struct Case
    {
        int32_t rank;
        float gate;
        int32_t intercepts;
    } cases[] = {{aiWingmanRank_Rookie, 0.1f, 1}, {aiWingmanRank_Veteran, 0.2f, 1}, {aiWingmanRank_Ace, 0.4f, 2}};
    // The slot also picks the case: slot 2 holds entity 12 as an Ace with gate 0.4 and two
    // intercepts. The gate and GetSlot are looked up by entity id, intercepts and state by slot.
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        Wingmen().AddWingman(10 + slot, slot, cases[slot].rank);
        EXPECT_FLOAT_EQ(Wingmen().GetHealthGate(10 + slot), cases[slot].gate);
        EXPECT_EQ(Wingmen().GetInterceptsLeft(slot), cases[slot].intercepts);
        EXPECT_EQ(Wingmen().GetState(slot), aiWingmanState_Available);
        EXPECT_EQ(Wingmen().GetSlot(10 + slot), slot);
    }
    // A taken slot keeps its wingman.
    Wingmen().AddWingman(20, 0, aiWingmanRank_Ace);
    EXPECT_EQ(Wingmen().GetSlotRecord(0).entityId, 10);
    // Deaths are reported by entity id; 11 sits in slot 1, so that slot turns Dead.
    Wingmen().OnWingmanDied(11);
    EXPECT_EQ(Wingmen().GetState(1), aiWingmanState_Dead);
}

TEST_F(aiWingmenTest, UnknownNamesAndRanksAddNothingAndLookUpsFallBack)
{
    twLogCapture log;
    // "Smith" resolves to slot 3, which AddWingman refuses with a log line. Entity id -1 marks a
    // slot as empty.
    Wingmen().AddWingman(10, aiWingmen_SlotOfName("Smith"), aiWingmanRank_Ace);
    EXPECT_NE(log.Text().find("no wingman slot 3"), std::string::npos) << log.Text();
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(Wingmen().GetSlotRecord(slot).entityId, -1);

    Wingmen().AddWingman(11, 1, aiWingmanRank_Metagame);
    EXPECT_NE(log.Text().find("Getting wingman rank from metagame not implemented yet!  Using Ace."), std::string::npos);
    EXPECT_EQ(Wingmen().GetSlotRecord(1).rank, aiWingmanRank_Ace);
    EXPECT_EQ(Wingmen().GetInterceptsLeft(1), 2);
    EXPECT_FLOAT_EQ(Wingmen().GetHealthGate(11), 0.4f);

    // Look-ups that find nobody log and return a fallback: slot 3, gate -1, state Dead, intercepts
    // -1. A count of -1 therefore differs from 0, which means a wingman has used his up.
    EXPECT_EQ(Wingmen().GetSlot(99), 3);
    EXPECT_NE(log.Text().find("Tried to get the someone as a wingman (99)"), std::string::npos);
    EXPECT_EQ(Wingmen().GetHealthGate(99), -1.0f);
    EXPECT_NE(log.Text().find("Tried to get the health gate of someone (99)"), std::string::npos);
    EXPECT_EQ(Wingmen().GetState(0), aiWingmanState_Dead);
    EXPECT_NE(log.Text().find("wingman state of one of the wingmen (Varnel)"), std::string::npos);
    EXPECT_EQ(Wingmen().GetState(3), aiWingmanState_Dead);
    EXPECT_EQ(Wingmen().GetInterceptsLeft(2), -1);
    EXPECT_NE(log.Text().find("intercepts left of one of the wingmen (Tembly)"), std::string::npos);
}

TEST_F(aiWingmenTest, DPadCommands)
{
    gfxHUDManager::CreateInstance();
    gfxHUDElement* element = gfxHUDManager::GetInstance()->AddElement("Wingmen");

    // No wingmen: command 0 and the D-pad does nothing.
    Wingmen().Initialise(-1);
    EXPECT_EQ(Wingmen().GetCommand(), aiWingmenCommand_NoWingmen);
    // Executing NoWingmen returns quietly, whereas executing None is fatal, as the next test
    // shows.
    Wingmen().ExecutePendingCommand();
    aiWingmen_OnDPadPressed(3);
    EXPECT_EQ(Wingmen().GetCommand(), aiWingmenCommand_NoWingmen);
    EXPECT_FALSE(Wingmen().IsCommandPending());
    EXPECT_FALSE(element->IsChanged());

    Wingmen().AddWingman(10, 0, aiWingmanRank_Rookie);
    // Initialise runs again because the first call found empty slots and settled on NoWingmen.
    Wingmen().Initialise(-1);
    EXPECT_EQ(Wingmen().GetCommand(), aiWingmenCommand_FormUp);
    EXPECT_TRUE(Wingmen().IsCommandPending());
    Wingmen().ExecutePendingCommand();
    EXPECT_FALSE(Wingmen().IsCommandPending());

    // Engage toggles between 3 and 1 and shows item 3.
    aiWingmen_OnDPadPressed(3);
    EXPECT_EQ(Wingmen().GetCommand(), aiWingmenCommand_Engage);
    EXPECT_TRUE(Wingmen().IsCommandPending());
    EXPECT_EQ(element->GetFloat(0), 3.0f);
    aiWingmen_OnDPadPressed(3);
    EXPECT_EQ(Wingmen().GetCommand(), aiWingmenCommand_FormUp);

    // Without an attacker on the player an intercept changes nothing, not even the count.
    aiWingmen_OnDPadPressed(2);
    // The HUD item follows the button pressed, not the outcome: it shows 2 although no intercept
    // took place.
    EXPECT_EQ(element->GetFloat(0), 2.0f);
    EXPECT_EQ(Wingmen().GetInterceptsLeft(0), 1);
    EXPECT_EQ(Wingmen().GetState(0), aiWingmanState_Available);
    gfxHUDManager::DestroyInstance();
}

TEST_F(aiWingmenTest, ExecutingNoCommandIsFatal)
{
    // SetCommand accepts None; the stop comes only when the command is executed.
    Wingmen().SetCommand(aiWingmenCommand_None);
    EXPECT_DEATH(Wingmen().ExecutePendingCommand(), "This makes no sense!  Tell the people!");
}

// A player (0), three wingmen (1 to 3) and an attacker (4) holding an attack token on the player.
class aiWingmenMission : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        for (int32_t i = 0; i < 5; ++i)
        {
            aiEntity* entity = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 1000.0f, float(i) * 50.0f)});
            entity->team = i == 4 ? aiTeam_Axis : aiTeam_Allies;
            // With a maximum of 100, a health gate reads directly as health: 0.2 means 20.
            entity->maxHealth = 100.0f;
        }
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
    }

    // Reads only slot 0 of the queue, so a test has to clear the queue before it checks the next
    // command. An entity without a queue yields a default message, whose type 0 reads as "nothing
    // received".
    aiEntityMessage FirstMessage(int32_t entityId)
    {
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(entityId));
        return queue != nullptr ? queue->slots[0] : aiEntityMessage{};
    }
    void ClearMessages(int32_t entityId)
    {
        if (aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(entityId)))
            *queue = aiEntityMessageQueue{};
    }
    void AttackPlayer()
    {
        aiTokens* tokens = aiTokens_OfEntity(0);
        // Writes the token table directly: entity 4 becomes the first holder of an attack token on
        // the player, which is where Intercept finds its target.
        ASSERT_NE(tokens, nullptr);
        tokens->maximum[aiTokenType_Attack] = 20;
        tokens->onMe[aiTokenType_Attack][0] = 4;
    }
};

TEST_F(aiWingmenMission, MessagesCarryTheCommandsValues)
{
    aiWingmenManager& wingmen = *aiWingmenManager::GetInstance();
    EXPECT_EQ(wingmen.GetCommand(), aiWingmenCommand_NoWingmen);
    wingmen.AddWingman(1, 0, aiWingmanRank_Rookie);
    wingmen.AddWingman(2, 1, aiWingmanRank_Ace);
    wingmen.Initialise(0);
    EXPECT_NE(m_manager->GetEntity(1)->m_stateFlags & aiEntityFlag_Wingman, 0u);
    EXPECT_EQ(m_manager->GetEntity(3)->m_stateFlags & aiEntityFlag_Wingman, 0u);
    // The cast relies on each entity of this fixture being a ComplexAIAircraft.
    const auto* knowledge = static_cast<const aiKnowledgeComplex*>(aiEntity_GetKnowledgeData(*m_manager->GetEntity(2)));
    ASSERT_NE(knowledge, nullptr);
    // Comparing with the whole mask demands both bits, 4 and 8; a test for non-zero would pass
    // with one.
    EXPECT_EQ(knowledge->knowledgeFlags & 0xCu, 0xCu);

    // Form up: message 7 from the player with the offset of Diamond slot i + 1 from slot 0.
    wingmen.ExecutePendingCommand();
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const aiEntityMessage message = FirstMessage(1 + slot);
        EXPECT_EQ(message.type, 7) << slot;
        EXPECT_EQ(message.senderId, 0);
        EXPECT_EQ(message.otherId, -1);
        // The player takes Diamond slot 0, so wingman slot 0 flies in formation slot 1 and wingman
        // slot 1 in 2.
        const maVector3D relative = aiFormation_GetRelativeOffset(aiFormationType_Diamond, slot + 1, 0, 0.0f, false);
        EXPECT_FLOAT_EQ(message.offset[0], -relative.x);
        EXPECT_FLOAT_EQ(message.offset[2], -relative.z);
        EXPECT_EQ(message.value0, -1.0f);
        EXPECT_EQ(message.value1, 10.0f);
        EXPECT_EQ(message.value2, 50.0f);
        EXPECT_EQ(message.integer0, 0);
        EXPECT_TRUE(message.flag);
        ClearMessages(1 + slot);
    }
    EXPECT_EQ(FirstMessage(3).type, 0);

    // Engage: message 30 with no target.
    wingmen.SetCommand(aiWingmenCommand_Engage);
    wingmen.ExecutePendingCommand();
    const aiEntityMessage engage = FirstMessage(2);
    EXPECT_EQ(engage.type, 30);
    EXPECT_EQ(engage.senderId, -1);
    EXPECT_EQ(engage.otherId, -1);
    EXPECT_EQ(engage.offset[1], 0.0f);
    EXPECT_EQ(engage.value1, 10.0f);
    EXPECT_FALSE(engage.flag);
    // Without this, FirstMessage would still return the Engage message when the intercepts are
    // checked.
    ClearMessages(1);
    ClearMessages(2);

    // Intercept: a Rookie once, an Ace twice; message 22 at the attacker.
    AttackPlayer();
    wingmen.Intercept(0);
    EXPECT_EQ(wingmen.GetInterceptsLeft(0), 0);
    EXPECT_EQ(wingmen.GetState(0), aiWingmanState_Intercepting);
    aiEntityMessage intercept = FirstMessage(1);
    EXPECT_EQ(intercept.type, 22);
    // For an intercept the sender field carries the attacker to go for, not the player who asked.
    EXPECT_EQ(intercept.senderId, 4);
    EXPECT_EQ(intercept.otherId, -1);
    EXPECT_EQ(intercept.offset[0], 0.0f); // a Rookie
    EXPECT_EQ(intercept.value2, 50.0f);
    // With none left, a further call must keep the count at 0 and not run on to -1, the value of
    // an empty slot.
    wingmen.Intercept(0);
    EXPECT_EQ(wingmen.GetInterceptsLeft(0), 0);

    wingmen.Intercept(1);
    EXPECT_EQ(wingmen.GetInterceptsLeft(1), 1);
    intercept = FirstMessage(2);
    EXPECT_EQ(intercept.type, 22);
    EXPECT_EQ(intercept.offset[0], 1.0f); // an Ace
    EXPECT_EQ(intercept.offset[2], 1.0f);

    twLogCapture log;
    wingmen.Intercept(2);
    EXPECT_NE(log.Text().find("Attempted Wingman Intercept with wingman Tembly, who was not available in this level!"),
              std::string::npos);
    // The 2 is an entity id, the 1 below is its slot. This Ace still had one intercept left, so it
    // is his death that refuses the call, and the log names him by entity id.
    wingmen.OnWingmanDied(2);
    wingmen.Intercept(1);
    EXPECT_NE(log.Text().find("Called 2 for a wingman intercept, but he is dead!"), std::string::npos);
}

// A Veteran's gate is 0.2 x 100 = 20. The first hit would leave 100 - 95 = 5 and the second 20 -
// 50 = -30, but both times health stops at 20.
TEST_F(aiWingmenMission, HealthGateHoldsAWingman)
{
    aiWingmenManager& wingmen = *aiWingmenManager::GetInstance();
    wingmen.AddWingman(1, 0, aiWingmanRank_Veteran);
    wingmen.Initialise(0);
    aiEntity& wingman = *m_manager->GetEntity(1);
    wingman.TakeDamage(evEvent_DamageEffect(4, 1, 95.0f));
    EXPECT_FLOAT_EQ(wingman.currentHealth, 20.0f);
    wingman.TakeDamage(evEvent_DamageEffect(4, 1, 50.0f));
    EXPECT_FLOAT_EQ(wingman.currentHealth, 20.0f);
}
} // namespace
