// The flight-row tweaker over an archive of three rows: Prev and Next wrap, the unit-type cycle,
// off-step values shown rounded down, the title and save labels of the row shown, live edits and
// a save that reads back through the database's reader; refused saves write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "DS_TestFont.h"
#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/DebugPages/Entities/DP_AIPlanePhysicsTweaker.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
class PlanePhysicsTweakerTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        dbFolder* planes = root->CreateFolderPath("global/swarms/planes");
        for (const char* name : {"Spitfire", "Bf109"})
        {
            gfxSwarmActorPlaneProperties* plane = Make<gfxSwarmActorPlaneProperties>(planes, name);
            plane->PhysicsAI.UnitType = aiUnitType_Fighter;
            plane->PhysicsAI.MinAirSpeed = 40.0f;
            plane->PhysicsPlayer.UnitType = aiUnitType_FighterBomber;
            plane->PhysicsPlayer.MinAirSpeed = 41.0f;
        }
        m_archive.reset(new aiPhysicsPropertiesArchive(3, 0, 0, 0, 0));
        m_archive->SetNetworkGame(false);
        ASSERT_EQ(m_archive->AddFlightPhysicsProperties("Spitfire", true), 0);
        ASSERT_EQ(m_archive->AddFlightPhysicsProperties("Bf109", false), 1);
        ASSERT_EQ(m_archive->AddFlightPhysicsProperties("Bf109", true), 2);
        twDebugSave_SetDesignSourceRoot(nullptr);
    }
    void TearDown() override
    {
        twDebugSave_SetDesignSourceRoot(nullptr);
        m_archive.reset();
        tdbFixture::TearDown();
    }
    aiFlightPhysicsRow& Row(int32_t index) const
    {
        return *const_cast<aiFlightPhysicsRow*>(m_archive->GetFlightPhysicsProperties(index));
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    std::unique_ptr<aiPhysicsPropertiesArchive> m_archive;
};
}  // namespace

// One table of presses and what the page shows after each.
TEST_F(PlanePhysicsTweakerTest, PressesWrapCycleAndRelabel)
{
    dpAIPlanePhysicsTweaker page(m_archive.get());
    EXPECT_EQ(page.GetControls().size(), 1u + 1u + 27u + 3u);
    struct Step
    {
        const char* press;
        int32_t index;
        const char* title;
        const char* unitType;
        const char* save;
    };
    const Step steps[] = {
        {"", 0, "Spitfire (Player)", "FighterBomber", "Save Spitfire database files"},
        {"prev", 2, "Bf109 (Player)", "FighterBomber", "Save Bf109 database files"},
        {"next", 0, "Spitfire (Player)", "FighterBomber", "Save Spitfire database files"},
        {"next", 1, "Bf109 (AI)", "Fighter", "Save Bf109 database files"},
        {"unit", 1, "Bf109 (AI)", "FighterBomber", "Save Bf109 database files"},
        {"next", 2, "Bf109 (Player)", "FighterBomber", "Save Bf109 database files"},
        {"next", 0, "Spitfire (Player)", "FighterBomber", "Save Spitfire database files"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.press);
        const std::string press = step.press;
        if (press == "prev")
            page.Previous();
        else if (press == "next")
            page.Next();
        else if (press == "unit")
            page.GetUnitTypeButton()->Activate();
        EXPECT_EQ(page.GetIndex(), step.index);
        EXPECT_STREQ(page.GetTitleLabel()->GetText(), step.title);
        EXPECT_STREQ(page.GetUnitTypeButton()->GetText(), step.unitType);
        EXPECT_STREQ(page.GetSaveButton()->GetText(), step.save);
    }
    // Unknown types (0, 5) go to Fighter; the cycle goes through NightFighter.
    struct Cycle
    {
        int32_t from, to;
    };
    for (const Cycle& c : {Cycle{0, 1}, Cycle{5, 1}, Cycle{1, 2}, Cycle{4, 14}, Cycle{14, 1}})
        EXPECT_EQ(dpAIPlanePhysicsTweaker_NextUnitType(c.from), c.to) << c.from;
    EXPECT_STREQ(dpAIPlanePhysicsTweaker_UnitTypeName(5), "Unknown");
    EXPECT_STREQ(dpAIPlanePhysicsTweaker_UnitTypeName(14), "NightFighter");
}

// A field off its slider's step shows rounded down; a slider's change writes the live row.
TEST_F(PlanePhysicsTweakerTest, SlidersShowRoundedDownAndWriteTheLiveRow)
{
    Row(1).MaxPitchRate = 1.23456f;
    Row(1).MinAirSpeed = 77.77f;
    dpAIPlanePhysicsTweaker page(m_archive.get());
    page.Next();
    EXPECT_NEAR(page.FindSlider("Max Pitch Rate")->GetValue(), 1.234f, 1e-4f);
    EXPECT_NEAR(page.FindSlider("Min Air Speed")->GetValue(), 77.7f, 1e-4f);
    EXPECT_EQ(page.FindSlider("No Such Field"), nullptr);
    // An edit ends when the slider loses the focus: its value goes into the row the flight model
    // reads.
    twDebugControlFloat* slider = page.FindSlider("Gear Height");
    slider->SetFocused(true);
    slider->Update(0.0f);
    slider->SetValue(12.5f);
    slider->SetFocused(false);
    slider->Update(0.0f);
    EXPECT_EQ(Row(1).GearHeight, 12.5f);
    EXPECT_NE(Row(0).GearHeight, 12.5f);
}

// The save writes the shown row into the plane's object and its file under the design-source
// root; the file reads back to the values shown. Without a root, in a retail run or for a name
// that leaves the folder, nothing is written.
TEST_F(PlanePhysicsTweakerTest, SaveWritesTheRowThatReadsBack)
{
    twScopedTempDir directory;
    dpAIPlanePhysicsTweaker page(m_archive.get());
    page.Next();  // Bf109, the AI row
    Row(1).MinAirSpeed = 55.5f;
    EXPECT_FALSE(page.Save());  // no root
    EXPECT_FALSE(std::filesystem::exists("design"));
    twDebugSave_SetDesignSourceRoot("design");
    {
        twScopedEnvironment retail({"tarnwing"});
        EXPECT_FALSE(page.Save());
    }
    EXPECT_FALSE(std::filesystem::exists("design/database/global/swarms/planes/bf109.db.xml"));
    ASSERT_TRUE(page.Save());
    const std::string path = "design/database/global/swarms/planes/bf109.db.xml";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    dbFolder* readBack = root->CreateFolderPath("readback");
    ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(types, readBack, path.c_str()));
    ASSERT_EQ(readBack->GetObjectCount(), 1u);
    const gfxSwarmActorPlaneProperties* plane = static_cast<gfxSwarmActorPlaneProperties*>(readBack->GetObjectAt(0));
    EXPECT_EQ(plane->PhysicsAI.MinAirSpeed, 55.5f);
    EXPECT_EQ(plane->PhysicsPlayer.MinAirSpeed, 41.0f);
}

TEST(DebugSave, NamesThatLeaveTheirFolderAreRefused)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    for (const Case& c : {Case{"Bf109", true}, Case{"a/b", false}, Case{"a\\b", false}, Case{"..", false},
                          Case{"x..y", false}, Case{"", false}, Case{"Spit fire", true}})
        EXPECT_EQ(twDebugSave_IsSafeName(c.name), c.safe) << c.name;
    EXPECT_FALSE(twDebugSave_IsSafeName(nullptr));
}
