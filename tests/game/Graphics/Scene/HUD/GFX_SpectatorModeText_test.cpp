// The spectator text: shown while spectating or always drawn, never while paused; the control
// glyphs through the string tables; the labels placed by their widths.
#include <gtest/gtest.h>

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "GFX_HUDTestDefinition.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_SpectatorModeText.h"
#include "Localisation/CR_StringTable.h"
#include "PM_Font.h"
#include "TW_TestSupport.h"

namespace spectator_mode_text_test
{
// The hooks read these flags at the time of each call, so a test changes the game's state by
// setting them, without installing hooks again.
bool s_spectating = false;
bool s_paused = false;

class SpectatorModeTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flags are static and outlive a test, so each test has to start from false.
        s_spectating = false;
        s_paused = false;
        gfxHUDHooks hooks;
        hooks.spectating = [] { return s_spectating; };
        hooks.gamePaused = [] { return s_paused; };
        gfxHUD_SetHooks(hooks);
        // Floats: title 255 at 1, controls 200, labels at 0.8 on y 0.9, 0.1 apart.
        ASSERT_TRUE(gfxTest_DefineHUDElement("SpectatorModeText", "SpectatorModeText", 50.0f, 5.0f,
                                             {255.0f, 1.0f, 200.0f, 0.8f, 0.9f, 0.1f, 0.05f, 0.0f}));
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(
            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
        // The pointer is kept after the table is registered, so that a test can add entries later
        // and see the change through the manager.
        m_table = new crStringTable();
        m_table->SetName("multiplayer");
        m_table->AddEntry("IDS_spectator_mode", "SPECTATOR MODE");
        // Only the previous glyph gets an entry; the glyph test relies on the next one being
        // unknown.
        m_table->AddEntry("<PlayerControl_Spectator_Prev>", "[LB]");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(m_table));
    }
    void TearDown() override
    {
        // The string table manager goes first, because the folder it was given lies in the
        // database that is cleared next.
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        gfxHUD_SetHooks(gfxHUDHooks());
    }
    crStringTable* m_table = nullptr;
};

TEST_F(SpectatorModeTextTest, ShownWhileSpectatingOrAlwaysDrawnNeverPaused)
{
    gfxSpectatorModeText text("SpectatorModeText");
    text.Update(0.0f);
    EXPECT_EQ(text.GetShown(), 0);
    EXPECT_FALSE(text.Draws());
    s_spectating = true;
    text.Update(0.0f);
    EXPECT_EQ(text.GetShown(), 2);
    EXPECT_TRUE(text.Draws());
    s_paused = true;
    // There is no Update between the pause and this check, so Draws has to ask the pause hook
    // itself.
    EXPECT_FALSE(text.Draws());
    // Always-draw shows it outside spectator mode too.
    s_paused = false;
    s_spectating = false;
    text.Update(0.0f);
    text.SetAlwaysDraw(true);
    EXPECT_TRUE(text.Draws());
    // The editor ranges: alphas 0-255 in whole steps, the rest 0-1 in hundredths.
    EXPECT_FLOAT_EQ(text.GetFloatMax(0), 255.0f);
    EXPECT_FLOAT_EQ(text.GetFloatStep(2), 1.0f);
    EXPECT_FLOAT_EQ(text.GetFloatMax(3), 1.0f);
    EXPECT_FLOAT_EQ(text.GetFloatStep(7), 0.01f);
}

// A glyph's name is itself the key looked up in the tables, and the name comes back unchanged when
// there is no entry.
TEST_F(SpectatorModeTextTest, AGlyphTheTablesKnowIsReplacedAnUnknownOneStays)
{
    EXPECT_STREQ(gfxSpectatorModeText::ControlGlyph(gfxSpectatorModeText::kPreviousGlyph).c_str(), "[LB]");
    EXPECT_STREQ(gfxSpectatorModeText::ControlGlyph(gfxSpectatorModeText::kNextGlyph).c_str(),
                 "<PlayerControl_Spectator_Next>");
}

TEST_F(SpectatorModeTextTest, ALongerPreviousLabelStandsFurtherLeft)
{
    gfxTestGLDevice device(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(device.Ready());
    pmFont* loaded = device.Files().LoadDataFont();
    ASSERT_NE(loaded, nullptr);
    gfxSpectatorModeText text("SpectatorModeText");
    text.SetFont(loaded);
    device.Device()->BeginScene();
    // Without labels both stand half the gap from the centre.
    float xp = 0.0f, xn = 0.0f;
    text.LabelPositions(&xp, &xn);
    EXPECT_FLOAT_EQ(xp, 0.45f);
    EXPECT_FLOAT_EQ(xn, 0.55f);
    // The labels are looked up on each call, so entries added now move the positions of the same
    // text object.
    m_table->AddEntry("IDS_Previous_Player", "Previous");
    m_table->AddEntry("IDS_Next_Player", "Next");
    text.LabelPositions(&xp, &xn);
    // 0.8 is the label scale from the definition in SetUp; measuring at another scale would give
    // other positions.
    const float wp = gfxHUD_MeasureText(loaded, "Previous", 0.8f).x;
    const float wn = gfxHUD_MeasureText(loaded, "Next", 0.8f).x;
    ASSERT_GT(wp, wn);
    // Each label moves outwards by three quarters of its width over 1280. A width of 128 would
    // move it by 0.075, which puts the previous label at 0.375.
    EXPECT_FLOAT_EQ(xp, 0.45f - wp * 0.75f / 1280.0f);
    EXPECT_FLOAT_EQ(xn, 0.55f + wn * 0.75f / 1280.0f);
    EXPECT_GT(0.5f - xp, xn - 0.5f);
    device.Device()->EndScene(1);
    pmFont_Destroy(loaded);
}
} // namespace spectator_mode_text_test
