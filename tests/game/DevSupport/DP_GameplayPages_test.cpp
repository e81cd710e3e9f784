// The projectile page's slots by pool index and its switch by key; the sequence trigger's
// buttons ("death" left out) and its press through the replayed keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/DP_Projectiles.h"
#include "DevSupport/DebugPages/DP_SequenceTrigger.h"
#include "DevSupport/TW_DebugControls.h"
#include "StandardGame/CS_SequenceData.h"
#include "WeaponSystem/WS_ProjectilePool.h"

namespace
{
class GameplayPagesTest : public dsPageTest
{
protected:
    void TearDown() override
    {
        twDebugPageManager::DestroyInstance();
        aiCutsceneManager::DestroyInstance();
        dsPageTest::TearDown();
    }
    // The cutscene manager over a mission of one aircraft, with one-keyframe sequences.
    void MakeSequences(const std::vector<const char*>& names)
    {
        Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 100.0f, 0.0f)});
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(0);
        aiCutsceneManager* cutscenes = aiCutsceneManager::CreateInstance();
        for (const char* name : names)
        {
            m_sequences.push_back(std::make_unique<sequenceData>());
            csSeqKeyframe keyframe;
            keyframe.startTime = 5.0f;
            m_sequences.back()->Keyframes.push_back(keyframe);
            cutscenes->AddSequence(m_sequences.back().get(), name);
        }
    }
    std::vector<std::unique_ptr<sequenceData>> m_sequences;
};
}  // namespace

TEST_F(GameplayPagesTest, ProjectilesAreListedByPoolSlot)
{
    EXPECT_TRUE(dpProjectiles::ActiveSlots(nullptr).empty());
    wsProjectilePool pool;
    EXPECT_TRUE(dpProjectiles::ActiveSlots(&pool).empty()) << "none in use: a count of 0";
    // The player's shots take block B (from 500) first, others block A.
    const int32_t player = meGameState::GetInstance()->GetPlayerEntityId();
    wsProjectile* first = pool.Allocate(player + 1);
    wsProjectile* second = pool.Allocate(player + 1);
    wsProjectile* third = pool.Allocate(player + 1);
    ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
    pool.Free(second);
    EXPECT_EQ(dpProjectiles::ActiveSlots(&pool), (std::vector<int32_t>{first->slotIndex, third->slotIndex}));

    const struct
    {
        const char* keys;
        bool on;
        const char* label;
    } cases[] = {{"t . a .", false, "Render Bullets"}, {"t . a . a .", true, "Don't Render Bullets"},
                 {"t . a . a . a .", false, "Render Bullets"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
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
    dpSequenceTrigger& page = Start<dpSequenceTrigger>("t . a . a .");
    Run();
    EXPECT_TRUE(page.GetButtons().empty());
    EXPECT_FALSE(aiCutsceneManager::GetInstance()->IsRunning());
}

TEST_F(GameplayPagesTest, AButtonPerSequenceButDeathPlaysIt)
{
    MakeSequences({"intro", "death", "outro"});
    dpSequenceTrigger& page = Start<dpSequenceTrigger>("t . a . d . a .");
    ASSERT_EQ(page.GetButtons().size(), 2u);
    EXPECT_STREQ(page.GetButtons()[0]->GetText(), "intro");
    EXPECT_STREQ(page.GetButtons()[1]->GetText(), "outro");
    EXPECT_EQ(page.GetButtons()[1]->GetY(), 210.0f);
    EXPECT_EQ(page.GetButtons()[1]->GetX(), 100.0f);
    Run();
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    ASSERT_TRUE(cutscenes->IsRunning()) << "Down to the second button, Activate plays it";
    ASSERT_NE(cutscenes->GetRunningSequence(), nullptr);
    EXPECT_STREQ(cutscenes->GetRunningSequence()->sequenceName, "outro");
    EXPECT_FALSE(dpSequenceTrigger::Play("missing"));
}
