// Voice subtitles: a main line empties the banter queue, banter waits for the main speech.
#include <gtest/gtest.h>

#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "TW_TestSupport.h"

namespace
{
class VoiceSubtitlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
        m_main = hud->AddElementOf<gfxVOMessager>("VOSubtitles");
        m_banter = hud->AddElementOf<gfxVOBanterMessager>("VOBanterSubtitles");
    }
    void TearDown() override { gfxHUDManager::DestroyInstance(); }
    gfxVOMessager* m_main = nullptr;
    gfxVOBanterMessager* m_banter = nullptr;
};
} // namespace

TEST_F(VoiceSubtitlesTest, AMainLineEmptiesTheBanterQueue)
{
    EXPECT_TRUE(m_banter->AddMessage("banter one", 30.0f, 0.5f, 0.95f, 0.6f));
    m_banter->Update(0.05f);
    EXPECT_TRUE(m_banter->AddMessage("banter two", 30.0f, 0.5f, 0.95f, 0.6f));
    // A later banter line replaces the waiting one (the banter element empties its own queue).
    EXPECT_EQ(m_banter->GetQueue().size(), 1u);
    EXPECT_TRUE(m_main->AddMessage("main", 30.0f, 0.5f, 0.95f, 0.6f));
    EXPECT_TRUE(m_banter->GetQueue().empty());
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    // Without a font nothing is laid out: only the small lift.
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].y, 0.952f);
    EXPECT_FALSE(m_main->GetQueue()[0].typed);
}

TEST_F(VoiceSubtitlesTest, BanterIsRefusedWhileAMainLineIsQueued)
{
    ASSERT_TRUE(m_main->AddMessage("main", 0.5f, 0.5f, 0.95f, 0.6f));
    EXPECT_FALSE(m_banter->AddMessage("banter", 30.0f, 0.5f, 0.95f, 0.6f));
    EXPECT_TRUE(m_banter->GetQueue().empty());
    // Shown, faded out and gone: banter is accepted again.
    for (int32_t i = 0; i < 40 && !m_main->GetQueue().empty(); ++i)
        m_main->Update(0.05f);
    ASSERT_TRUE(m_main->GetQueue().empty());
    EXPECT_TRUE(m_banter->AddMessage("banter", 30.0f, 0.5f, 0.95f, 0.6f));
    // The main line ended early fades out; the waiting banter is dropped by a clear.
    m_banter->ClearQueue();
    EXPECT_TRUE(m_banter->GetQueue().empty());
}
