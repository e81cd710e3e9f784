// The projectile page's slots by pool index and its switch by key; the sequence trigger's
// buttons ("death" left out) and its press through the replayed keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Entities/DP_Projectiles.h"
#include "DevSupport/DebugPages/Entities/DP_SequenceTrigger.h"
#include "DevSupport/DebugPages/Entities/DP_SpeedMatching.h"
#include "DevSupport/TW_DebugControls.h"
#include "StandardGame/CS_SequenceData.h"
#include "WeaponSystem/WS_ProjectilePool.h"

namespace
{
// Opens the projectile, sequence trigger and speed matching pages from replayed key strings and
// compares their switches, buttons and text with the live pool, cutscene manager and speed
// matching parameters. Start builds a page for a key string, and Run then plays the keys, so a
// check between the two sees the page before any press. MakeSequences must come before Start when
// a page needs sequences, because the buttons are already there when Start returns. The parameters
// are shared game state, which the speed matching test saves and puts back.
class GameplayPagesTest : public dsPageTest
{
protected:
    // The page manager goes first, so no page is left when the cutscene manager is destroyed; the
    // base fixture's own teardown comes last.
    void TearDown() override
    {
        twDebugPageManager::DestroyInstance();
        aiCutsceneManager::DestroyInstance();
        dsPageTest::TearDown();
    }
    // The cutscene manager over a mission of one aircraft, with one-keyframe sequences.
    void MakeSequences(const std::vector<const char*>& names)
    {
        // The aircraft is added before Build and is the only entity, which is why the player id
        // set below is 0.
        Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 0.0f)});
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(0);
        aiCutsceneManager* cutscenes = aiCutsceneManager::CreateInstance();
        for (const char* name : names)
        {
            // AddSequence gets a raw pointer while the vector keeps ownership. Growing the vector
            // moves only the unique_ptr values, so pointers from earlier passes stay valid.
            m_sequences.push_back(std::make_unique<sequenceData>());
            csSeqKeyframe keyframe;
            keyframe.startTime = 5.0f;
            m_sequences.back()->Keyframes.push_back(keyframe);
            cutscenes->AddSequence(m_sequences.back().get(), name);
        }
    }
    // Members are destroyed after TearDown, so the sequence data outlives the cutscene manager
    // that was given pointers to it.
    std::vector<std::unique_ptr<sequenceData>> m_sequences;
};
}  // namespace

TEST_F(GameplayPagesTest, ProjectilesAreListedByPoolSlot)
{
    // A null pool is accepted and gives an empty list, the same answer as a pool with nothing in
    // use.
    EXPECT_TRUE(dpProjectiles::ActiveSlots(nullptr).empty());
    wsProjectilePool pool;
    EXPECT_TRUE(dpProjectiles::ActiveSlots(&pool).empty()) << "none in use: a count of 0";
    // The player's shots take block B (from 500) first, others block A.
    const int32_t player = meGameState::GetInstance()->GetPlayerEntityId();
    // An owner of player + 1 is never the player, so all three shots come from the same block.
    wsProjectile* first = pool.Allocate(player + 1);
    wsProjectile* second = pool.Allocate(player + 1);
    wsProjectile* third = pool.Allocate(player + 1);
    ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
    // Freeing the middle shot leaves a hole that the list must step over, not stop at: slots 0, 1
    // and 2 would be listed as 0 and 2.
    pool.Free(second);
    EXPECT_EQ(dpProjectiles::ActiveSlots(&pool), (std::vector<int32_t>{first->slotIndex, third->slotIndex}));

    const struct
    {
        // The first "a" opens the page and each further one flips the switch: no flip leaves it
        // off, one turns it on, two turn it off. The label names what the next press would do.
        const char* keys;
        bool on;
        const char* label;
    } cases[] = {{"t . a .", false, "Render Bullets"}, {"t . a . a .", true, "Don't Render Bullets"},
                 {"t . a . a . a .", false, "Render Bullets"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
        // Row two ends with the switch on, yet row three needs two presses to end off, so no
        // switch state may carry over between passes.
        dpProjectiles& page = Start<dpProjectiles>(test.keys);
        Run();
        EXPECT_EQ(page.GetRenderSwitch()->GetState(), test.on);
        EXPECT_STREQ(page.GetRenderSwitch()->GetText(), test.label);
        page.RenderAlways();  // no weapon system: nothing drawn
    }
}

TEST_F(GameplayPagesTest, OnlyDeathGivesNoButtons)
{
    MakeSequences({"death"});
    // The last "a" has no button to press, so the cutscene manager must still be idle after the
    // run.
    dpSequenceTrigger& page = Start<dpSequenceTrigger>("t . a . a .");
    Run();
    EXPECT_TRUE(page.GetButtons().empty());
    EXPECT_FALSE(aiCutsceneManager::GetInstance()->IsRunning());
}

TEST_F(GameplayPagesTest, AButtonPerSequenceButDeathPlaysIt)
{
    MakeSequences({"intro", "death", "outro"});
    // "d" moves the selection from the first button to the second, so the final "a" plays "outro".
    // With "death" left out, the second button is the third sequence added.
    dpSequenceTrigger& page = Start<dpSequenceTrigger>("t . a . d . a .");
    ASSERT_EQ(page.GetButtons().size(), 2u);
    EXPECT_EQ(aiCutsceneManager::GetInstance()->debugTrigger, 0) << "no play from the page yet";
    EXPECT_STREQ(page.GetButtons()[0]->GetText(), "intro");
    EXPECT_STREQ(page.GetButtons()[1]->GetText(), "outro");
    EXPECT_EQ(page.GetButtons()[1]->GetY(), 210.0f);
    EXPECT_EQ(page.GetButtons()[1]->GetX(), 100.0f);
    Run();
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    ASSERT_TRUE(cutscenes->IsRunning()) << "Down to the second button, Activate plays it";
    ASSERT_NE(cutscenes->GetRunningSequence(), nullptr);
    EXPECT_STREQ(cutscenes->GetRunningSequence()->sequenceName, "outro");
    EXPECT_EQ(cutscenes->debugTrigger, 1) << "the page marks its plays";
    // An unknown name is reported by a false return.
    EXPECT_FALSE(dpSequenceTrigger::Play("missing"));
}

TEST_F(GameplayPagesTest, SpeedMatchingSwitchesTheGameFlagAndRecordsWhileDebugRenderingIsOn)
{
    aiSpeedMatchingParams& params = aiPlayerSupport_GetSpeedMatchingParams();
    // Kept so that the last line can restore the shared flag for later tests.
    const int32_t before = params.enabled;
    params.enabled = 0;
    EXPECT_TRUE(dpSpeedMatching::BuildLines().empty()) << "no player";
    const struct
    {
        // The switch is the inverse of the flag: it is on while enabled is 0, so one press turns
        // it off and sets enabled to 1, and a second press brings both back.
        const char* keys;
        int32_t enabled;
        const char* label;
    } cases[] = {{"t . a .", 0, "Enable speed matching"}, {"t . a . a .", 1, "Disable speed matching"},
                 {"t . a . a . a .", 0, "Enable speed matching"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
        // Cleared before Start, since the page's switch already reflects the flag when Start
        // returns.
        params.enabled = 0;
        dpSpeedMatching& page = Start<dpSpeedMatching>(test.keys);
        EXPECT_TRUE(page.GetEnableSwitch()->GetState()) << "on while speed matching is off";
        Run();
        EXPECT_EQ(params.enabled, test.enabled);
        EXPECT_STREQ(page.GetEnableSwitch()->GetText(), test.label);
    }

    // The player's record: its lines, and samples only while debug rendering is on.
    Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 0.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    meGameState::GetInstance()->SetPlayerEntityId(0);
    // The static_cast is unchecked, so the component type asked for must match the type cast to.
    aiSpeedMatching* record =
        static_cast<aiSpeedMatching*>(aiEntity_GetComponentData(*manager.GetEntity(0), aiEntityComponentType_SpeedMatching));
    ASSERT_NE(record, nullptr);
    record->m_strength = 0.5f;
    record->m_targetSpeed = 120.0f;
    record->m_lastSample = 0.25f;
    params.enabled = 1;
    // "d" only moves the selection and nothing is pressed after it, so enabled stays 1 and debug
    // rendering stays off.
    dpSpeedMatching& page = Start<dpSpeedMatching>("t . a . d .");
    Run();
    const std::vector<twDebugTextLine> lines = dpSpeedMatching::BuildLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Enabled: True");
    EXPECT_EQ(lines[1].text, "Matching Strength: 0.50");
    EXPECT_EQ(lines[2].text, "Matching Speed: 120.00");
    EXPECT_EQ(lines[3].y, 208.0f);
    page.UpdateAlways(0.1f);
    EXPECT_EQ(page.GetHistory(1)[0], 0.0f) << "debug rendering off: nothing recorded";
    {
        // The switch reports the records it labels from then on (none without player support).
        twLogCapture log;
        page.GetDebugSwitch()->Activate();
        EXPECT_NE(log.Text().find("dpSpeedMatching - debug rendering on: 0 speed-matching record(s)"), std::string::npos)
            << log.Text();
    }
    page.UpdateAlways(0.1f);
    // The sample changes between the two updates so that the order shows: the newest is at index 0
    // (0.5) and the one before it at index 1 (0.25).
    record->m_lastSample = 0.5f;
    page.UpdateAlways(0.1f);
    EXPECT_EQ(page.GetHistory(1)[0], 0.5f);
    EXPECT_EQ(page.GetHistory(1)[1], 0.25f);
    EXPECT_EQ(page.GetHistory(1).size(), size_t(dpSpeedMatching::kHistory));
    EXPECT_TRUE(dpSpeedMatching::BuildLabels().empty()) << "no player support";
    params.enabled = before;
}
