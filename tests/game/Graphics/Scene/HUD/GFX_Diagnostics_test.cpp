// The diagnostics element: its 544 line slots (boxes and spheres past the last slot write
// nothing beyond it), the text line, and the plotted series with their lives and hues.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Graphics/Scene/HUD/GFX_Diagnostics.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "PM_Profile.h"

namespace diagnostics_test
{
class DiagnosticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
        m_diagnostics = hud->AddElementOf<gfxDiagnostics>("Diagnostics");
    }
    void TearDown() override { gfxHUDManager::DestroyInstance(); }
    gfxDiagnostics* m_diagnostics = nullptr;
};

float Distance(const maVector3D& a, const maVector3D& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(DiagnosticsTest, SlotsPastTheLastAreIgnoredByLinesBoxesAndSpheres)
{
    gfxDiagnostics_SetLine(543, 0, 0, 0, 1, 1, 1, 0xFF0000FFu);
    gfxDiagnostics_SetLine(544, 0, 0, 0, 1, 1, 1, 0xFF0000FFu);
    gfxDiagnostics_SetLine(-1, 0, 0, 0, 1, 1, 1, 0xFF0000FFu);
    EXPECT_EQ(m_diagnostics->CountUsedLines(), 1);
    // A box from slot 540: four edges fit, the rest are dropped; the next free slot is 552.
    EXPECT_EQ(gfxDiagnostics_AddBox(540, 0, 0, 0, 1, 1, 1, kIdentity, maVector3D(0, 0, 0), 0x00FF00FFu), 552);
    EXPECT_EQ(m_diagnostics->CountUsedLines(), 4);
    // Sphere 9 ends at slot 543; sphere 10 starts at 544 and writes nothing.
    gfxDiagnostics_AddSphere(9, 0, 0, 0, 1, 0x0000FFFFu);
    EXPECT_EQ(m_diagnostics->CountUsedLines(), 48);
    gfxDiagnostics_AddSphere(10, 0, 0, 0, 1, 0x0000FFFFu);
    gfxDiagnostics_AddSphere(11, 0, 0, 0, 1, 0x0000FFFFu);
    EXPECT_EQ(m_diagnostics->CountUsedLines(), 48);
}

TEST_F(DiagnosticsTest, ABoxIsItsTwelveEdgesPlacedAndASphereLiesOnItsRadius)
{
    // A quarter turn about y, then moved 10 along x.
    const float turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(gfxDiagnostics_AddBox(0, 0, 0, 0, 2, 1, 1, turn, maVector3D(10, 0, 0), 0x00FF00FFu), 12);
    float length = 0.0f;
    for (int32_t slot = 0; slot < 12; ++slot)
    {
        const gfxDiagnostics::LineSlot& line = m_diagnostics->GetLine(slot);
        EXPECT_EQ(line.colour, 0x00FF00FFu);
        length += Distance(line.to, line.from);
        // The x extent of 2 turned onto -z: every corner has z in [-2, 0] and x in [10, 11].
        for (const maVector3D& p : {line.from, line.to})
        {
            EXPECT_GE(p.x, 10.0f - 1e-5f);
            EXPECT_LE(p.x, 11.0f + 1e-5f);
            EXPECT_GE(p.z, -2.0f - 1e-5f);
            EXPECT_LE(p.z, 1e-5f);
        }
    }
    EXPECT_NEAR(length, 4.0f * (2.0f + 1.0f + 1.0f), 1e-4f);
    gfxDiagnostics_AddSphere(0, 5, 6, 7, 3, 0x0000FFFFu);
    for (int32_t slot = 64; slot < 64 + 48; ++slot)
        for (const maVector3D& p : {m_diagnostics->GetLine(slot).from, m_diagnostics->GetLine(slot).to})
            EXPECT_NEAR(Distance(p, maVector3D(5, 6, 7)), 3.0f, 1e-4f) << slot;
    EXPECT_EQ(m_diagnostics->CountUsedLines(), 12 + 48);
}

TEST_F(DiagnosticsTest, ANinthNameIsIgnoredAndASeriesGoesAfter150UpdatesWithoutASample)
{
    for (int32_t i = 0; i < 9; ++i)
        gfxDiagnostics_Plot(("v" + std::to_string(i)).c_str(), float(i));
    EXPECT_TRUE(m_diagnostics->IsAlwaysDraw());
    ASSERT_EQ(m_diagnostics->GetSeries().size(), 8u);
    EXPECT_EQ(m_diagnostics->GetGraph().count, 8u);
    EXPECT_EQ(m_diagnostics->GetSeries().back().name, "v7");
    // Hues 0, 135, 270, 45, ... degrees.
    EXPECT_EQ(m_diagnostics->GetGraph().lines[0].colour, pmColour_FromHSV(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_diagnostics->GetGraph().lines[1].colour, pmColour_FromHSV(135.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_diagnostics->GetGraph().lines[3].colour, pmColour_FromHSV(45.0f, 1.0f, 1.0f));
    // v0 is fed every update; the others starve after 150 updates.
    for (int32_t update = 0; update < 149; ++update)
    {
        m_diagnostics->PlotValue("v0", 1.0f);
        m_diagnostics->Update(0.0f);
    }
    EXPECT_EQ(m_diagnostics->GetSeries().size(), 8u);
    m_diagnostics->PlotValue("v0", 1.0f);
    m_diagnostics->Update(0.0f);
    ASSERT_EQ(m_diagnostics->GetSeries().size(), 1u);
    EXPECT_EQ(m_diagnostics->GetSeries()[0].name, "v0");
    EXPECT_EQ(m_diagnostics->GetGraph().count, 1u);
    // Room again: a new name comes in.
    m_diagnostics->PlotValue("v8", 2.0f);
    EXPECT_EQ(m_diagnostics->GetSeries().size(), 2u);
}

TEST_F(DiagnosticsTest, ThePrintedTextIsCutTo255Characters)
{
    gfxDiagnostics_Printf("speed %d at %p", 42, static_cast<void*>(nullptr));
    EXPECT_EQ(std::string(m_diagnostics->GetText()).rfind("speed 42 at ", 0), 0u);
    gfxDiagnostics_Printf("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(std::string(m_diagnostics->GetText()).size(), 255u);
}
} // namespace diagnostics_test
