// The subtitle player read from the database, on the null device with the data's "TNR22" font:
// which captions draw when, their bands, the clock, Reset, and the band strip's vertices.
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace
{
struct Drawn
{
    std::string text;  // empty for a band
    float x = 0.0f;
    float y = 0.0f;
    float top = 0.0f;
    float height = 0.0f;
    uint32_t colour = 0;
};
std::vector<Drawn> s_drawn;

void NoteText(const char* text, float x, float y, uint32_t colour, float)
{
    s_drawn.push_back({text, x, y, 0.0f, 0.0f, colour});
}

void NoteBand(float top, float height, uint32_t colourValue)
{
    s_drawn.push_back({"", 0.0f, 0.0f, top, height, colourValue});
}

const char* const kLongKey = "SUB_long";

class SubtitlePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_control.Get(), nullptr);
        pmFont_StartupManagedFonts();
        pmFont* loaded = m_files.LoadDataFont();
        ASSERT_NE(loaded, nullptr);
        pmFont_ManageFont(loaded, "TNR22");

        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(&m_strings);
        crStringTable* table = m_table = new crStringTable();
        table->SetName("VideoSubtitles");
        table->AddEntry("SUB_a", "Bandits");
        table->AddEntry("SUB_b", "Two o'clock high");
        table->AddEntry("SUB_flash", "Now");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        mePlayerProfileManager::CreateInstance(0)->GetProfile()->Subtitles = 1;

        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/subtitles/video");
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), m_folder, R"(
<dbNamedObject name="intro" type="muloSubtitlePlayer">
  <dbAttribute name="Font" value="TNR22" />
  <dbAttribute name="FontScale" value="1.0" />
  <dbVector name="SubtitleData" size="4">
    <dbVectorElement><dbAttribute name="time" value="1.0" /><dbAttribute name="text" value="SUB_a" />
      <dbAttribute name="duration" value="2.0" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="time" value="2.0" /><dbAttribute name="text" value="SUB_b" />
      <dbAttribute name="duration" value="2.0" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="time" value="5.0" /><dbAttribute name="text" value="SUB_flash" />
      <dbAttribute name="duration" value="0" /></dbVectorElement>
    <dbVectorElement><dbAttribute name="time" value="7.0" /><dbAttribute name="text" value="SUB_long" />
      <dbAttribute name="duration" value="1.0" /></dbVectorElement>
  </dbVector>
</dbNamedObject>)"));
        m_player = dynamic_cast<muloSubtitlePlayer*>(m_folder->FindObject("intro"));
        ASSERT_NE(m_player, nullptr);
        const muloSubtitleDrawHooks hooks = {NoteText, NoteBand};
        muloSubtitlePlayer::SetDrawHooks(&hooks);
        s_drawn.clear();
    }

    void TearDown() override
    {
        muloSubtitlePlayer::SetDrawHooks(nullptr);
        mePlayerProfileManager::DestroyInstance();
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        if (pmFont_AreManagedFontsStarted())
            pmFont_ShutdownManagedFonts();
    }

    // The captions drawn by one Render (the clock left out).
    std::vector<std::string> Captions()
    {
        s_drawn.clear();
        m_player->Render();
        std::vector<std::string> texts;
        for (const Drawn& d : s_drawn)
        {
            if (!d.text.empty() && !IsClock(d))
                texts.push_back(d.text);
        }
        return texts;
    }

    static bool IsClock(const Drawn& d) { return d.x == 0.078f && d.y == 0.138f; }

    pmTestControl m_control{pmBackEnd_Null, 1280, 720};
    pmTestFiles m_files;
    dbFolder m_strings{"strings"};
    dbFolder* m_folder = nullptr;
    crStringTable* m_table = nullptr;
    muloSubtitlePlayer* m_player = nullptr;
};

TEST_F(SubtitlePlayerTest, TheStoredFieldsReadAndTheOthersTakeTheirDefaults)
{
    EXPECT_EQ(std::string(m_player->Font.c_str()), "TNR22");
    EXPECT_FLOAT_EQ(m_player->FontScale, 1.0f);
    ASSERT_EQ(m_player->SubtitleData.size(), 4u);
    const muloSubtitle& first = m_player->SubtitleData[0];
    EXPECT_FLOAT_EQ(first.time, 1.0f);
    EXPECT_EQ(std::string(first.text.c_str()), "SUB_a");
    EXPECT_FLOAT_EQ(first.duration, 2.0f);
    EXPECT_FLOAT_EQ(first.position.x, 0.5f);
    EXPECT_FLOAT_EQ(first.position.y, 0.8f);
    EXPECT_EQ(first.shownOut, 0);
    EXPECT_FLOAT_EQ(m_player->GetClock(), 0.0f);
}

// The captions by clock: waiting, shown (overlapping ones both, each with a band), shown out; a
// caption of duration 0 for exactly one frame; after Reset all again.
TEST_F(SubtitlePlayerTest, CaptionsShowFromTheirStartUntilTheirEnd)
{
    typedef std::vector<std::string> Texts;
    EXPECT_EQ(Captions(), Texts{});
    m_player->Advance(1.0f);
    EXPECT_EQ(Captions(), Texts{"Bandits"});
    m_player->Advance(1.5f);
    s_drawn.clear();
    EXPECT_EQ(Captions(), (Texts{"Bandits", "Two o'clock high"}));
    int32_t bands = 0;
    for (const Drawn& d : s_drawn)
        bands += d.text.empty() ? 1 : 0;
    EXPECT_EQ(bands, 2);
    m_player->Advance(0.5f);  // 3.0: the first ends, still drawn this frame
    EXPECT_EQ(Captions(), (Texts{"Bandits", "Two o'clock high"}));
    EXPECT_EQ(Captions(), Texts{"Two o'clock high"});
    m_player->Advance(1.0f);  // 4.0
    EXPECT_EQ(Captions(), Texts{"Two o'clock high"});
    EXPECT_EQ(Captions(), Texts{});
    m_player->Advance(1.5f);  // 5.5: the flash, once
    EXPECT_EQ(Captions(), Texts{"Now"});
    EXPECT_EQ(Captions(), Texts{});
    m_player->Advance(0.01f);
    EXPECT_EQ(Captions(), Texts{});

    m_player->Reset();
    EXPECT_FLOAT_EQ(m_player->GetClock(), 0.0f);
    for (const muloSubtitle& subtitle : m_player->SubtitleData)
        EXPECT_EQ(subtitle.shownOut, 0);
    m_player->Advance(6.0f);  // all but the long one are due, each drawn once more
    EXPECT_EQ(Captions(), (Texts{"Bandits", "Two o'clock high", "Now"}));
    EXPECT_EQ(Captions(), Texts{});
}

// With the option off only the clock draws, in a non-retail run: "%0.2f" at (0.078, 0.138), no
// band; a retail run draws nothing.
TEST_F(SubtitlePlayerTest, WithSubtitlesOffOnlyTheClockDraws)
{
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 0;
    m_player->Advance(2.5f);
    {
        twScopedEnvironment retail({"tarnwing"});
        m_player->Render();
        EXPECT_TRUE(s_drawn.empty()) << "a retail run draws no clock";
    }
    twScopedEnvironment developer({"tarnwing", "-serve"});
    m_player->Render();
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].text, "2.50");
    EXPECT_TRUE(IsClock(s_drawn[0]));
    EXPECT_EQ(s_drawn[0].colour, 0xFFFFFFFFu);
    // Nothing was shown out meanwhile: switched on, the due captions draw.
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 1;
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Bandits", "Two o'clock high"}));
}

// A text wrapping to three lines: a band (3 x line height + 52) / screen height tall from
// (line height + 20) / screen height above the caption's position, in the colour value 255.
TEST_F(SubtitlePlayerTest, AThreeLineCaptionGetsABandOfThreeLines)
{
    pmFont* font = pmFont_FindManagedFont("TNR22");
    const float width = float(pmRenderControl_GetWidescreenWidth());
    const float height = float(pmRenderControl_GetWidescreenHeight());
    const float line = pmFont_GetMetrics(font)->values[1];
    ASSERT_GT(line, 0.0f);
    // Words added until the caption wraps to three lines in 0.8 of the screen's width.
    std::string text = "Bandits";
    while (gfxHUD_CountTextLines(text.c_str(), 0.8f * width, font, gfxHUDAlign_Centre, 1.0f, 1) < 3)
    {
        text += " at two o'clock high";
        ASSERT_LT(text.size(), 4000u);
    }
    ASSERT_EQ(gfxHUD_CountTextLines(text.c_str(), 0.8f * width, font, gfxHUDAlign_Centre, 1.0f, 1), 3);
    m_table->AddEntry(kLongKey, text.c_str());
    m_player->Advance(7.0f);
    twScopedEnvironment developer({"tarnwing", "-serve"});
    m_player->Render();
    // The earlier captions are due too: the long one is the last drawn, its band just before it.
    ASSERT_GE(s_drawn.size(), 2u);
    const Drawn& caption = s_drawn.back();
    const Drawn& band = s_drawn[s_drawn.size() - 2];
    EXPECT_EQ(caption.text, text);
    EXPECT_FLOAT_EQ(caption.x, 0.5f);
    EXPECT_FLOAT_EQ(caption.y, 0.8f);
    EXPECT_TRUE(band.text.empty());
    EXPECT_FLOAT_EQ(band.top, 0.8f - (line + 20.0f) / height);
    EXPECT_FLOAT_EQ(band.height, (3.0f * line + 52.0f) / height);
    EXPECT_EQ(band.colour, 255u);
}

TEST_F(SubtitlePlayerTest, WithoutAFontNothingDrawsAndTheErrorSaysSo)
{
    pmFont_ShutdownManagedFonts();
    m_player->Reset();  // the font is looked up again
    m_player->Advance(1.5f);
    twLogCapture log;
    m_player->Render();
    EXPECT_TRUE(s_drawn.empty());
    EXPECT_NE(log.Text().find("Subtitle Player has no font set! cannot display subtitles"), std::string::npos);
}

// The strip: eight vertices across the screen in four rows (top, a quarter, three quarters,
// bottom), alpha 0, 127, 127, 0, black for the value 255, untextured.
TEST_F(SubtitlePlayerTest, TheBandFadesInAndOutOverItsQuarters)
{
    pmDrawImmediateVertices_Startup(256);
    pmVertexDeclDictionary_Create();
    pmShaderSymbols_Startup(256);
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(4);
    pmImmediate2D_Startup();
    pmDrawStats_Reset();
    muloSubtitlePlayer::DrawBackground(0.6f, 0.2f, 255);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastKind, pmPrimitive_TriangleStrip);
    ASSERT_EQ(pmDrawStats_Get().lastCount, 8u);
    ASSERT_EQ(pmDrawStats_Get().lastStride, 20u);
    const uint8_t* bytes = pmDraw_GetLastVertices();
    const float rows[4] = {0.6f, 0.65f, 0.75f, 0.8f};
    const uint32_t alphas[4] = {0, 127, 127, 0};
    for (int32_t v = 0; v < 8; ++v)
    {
        float position[2];
        uint32_t colour = 0;
        std::memcpy(position, bytes + 20 * v, 8);
        std::memcpy(&colour, bytes + 20 * v + 8, 4);
        EXPECT_FLOAT_EQ(position[0], float(v % 2)) << v;
        EXPECT_FLOAT_EQ(position[1], rows[v / 2]) << v;
        EXPECT_EQ(colour, pmImmediate2D_GetStoredColour(alphas[v / 2] << 24)) << v;
    }
    pmImmediate2D_Shutdown();
    pmMatrixStack_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
    pmVertexDeclDictionary_Destroy();
    pmDrawImmediateVertices_Shutdown();
}

// While speech plays the clock follows the channel's position: never backwards, never more than
// the position itself.
TEST(SubtitleSpeechStep, FollowsThePositionForwardOnly)
{
    EXPECT_FLOAT_EQ(muloSubtitle_SpeechStep(1000, 1250), 0.25f);
    EXPECT_FLOAT_EQ(muloSubtitle_SpeechStep(1250, 1000), 0.0f);  // a new line started over
    EXPECT_FLOAT_EQ(muloSubtitle_SpeechStep(0, 400), 0.4f);
    EXPECT_FLOAT_EQ(muloSubtitle_SpeechStep(5000, 5000), 0.0f);
}
}  // namespace
