// The game state: the difficulty selection and its queries, the level layout read from the
// mission's XML, the cheat mask.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "FileIO/FI_FileSystem.h"
#include "Metagame/ME_CommonMissionData.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "TW_CrashDirectory.h"
#include "UTL_XmlElement.h"

namespace
{
// Each test runs against a fresh game state, held by the class itself as its one instance and
// reached here through state. It sits on the database fixture, which supplies the root folder and
// the types, so a test can add records and then ask the game state for them.
class meGameStateTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        // The base goes up first and comes down last, so the game state lives wholly within the
        // database's lifetime.
        tdbFixture::SetUp();
        state = meGameState::CreateInstance();
    }
    void TearDown() override
    {
        // Runs after every test, including those that never made a profile manager, so it relies
        // on the call accepting that there is none.
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        tdbFixture::TearDown();
    }
    // The four difficulty records, each with its index as extra attack tokens.
    void AddDifficulties()
    {
        dbFolder* folder = root->CreateFolderPath("global/difficulty");
        // The index makes the records tell themselves apart: the record of level 2 holds 2, so
        // reading the tokens back shows which record was picked.
        for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
            Make<meDifficulty>(folder, aiMissionDifficulty_GetName(level))->ExtraAttackTokensOnPlayer = uint32_t(level);
    }

    // Not owned: DestroyInstance frees the object, and a test that destroys it early has to set
    // this again.
    meGameState* state = nullptr;
};

// A network game overrides whatever the profile says with level 3; otherwise the profile's level
// counts, and a missing profile or a level outside 0 to 3 gives level 1.
TEST_F(meGameStateTest, TheDifficultyComesFromTheProfileAndIsMultiplayerInNetworkGames)
{
    AddDifficulties();
    struct Case
    {
        bool profile;
        int32_t level;
        bool network;
        int32_t selected;
    };
    const Case cases[] = {
        {false, 0, false, 1}, // without a profile: Intermediate
        {true, 0, false, 0}, {true, 2, false, 2}, {true, 3, false, 3},
        {true, 0, true, 3},   {true, 2, true, 3},  {false, 0, true, 3},
        {true, 7, false, 1}, // no such level
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.level << " " << c.network);
        // The manager outlives a case, so it is made only when no earlier case has left one.
        if (c.profile && mePlayerProfileManager::GetInstance() == nullptr)
            mePlayerProfileManager::CreateInstance(0);
        // Takes away the manager of the preceding cases; in the first case there is nothing to
        // destroy.
        if (!c.profile)
            mePlayerProfileManager::DestroyInstance();
        // Level 7 goes in through the setter like the valid ones; the case fixes the outcome,
        // level 1, not the place where it is corrected.
        if (c.profile)
            mePlayerProfileManager::GetInstance()->GetProfile()->SetDifficulty(c.level);
        // Set in every case, as the flag would otherwise carry over on the shared game state.
        state->SetNetworkGame(c.network);
        // The selection comes before the queries: they return what it stored, and without it they
        // are fatal.
        EXPECT_EQ(state->SelectDifficulty(), c.selected);
        EXPECT_EQ(state->GetDifficultyIndex(), c.selected);
        ASSERT_NE(state->GetDifficultySettings(), nullptr);
        EXPECT_EQ(state->GetDifficultySettings()->ExtraAttackTokensOnPlayer, uint32_t(c.selected));
        // Addresses are compared, so the free function must hand out the selected record itself
        // and not an equal copy.
        EXPECT_EQ(&meDifficulty_GetCurrent(), state->GetDifficultySettings());
        EXPECT_STREQ(state->GetDifficultyLevelName(), aiMissionDifficulty_GetName(c.selected));
    }
}

// A death test runs its statement in a child process. The state of this process therefore stays
// without a selection, and each of the statements meets the same starting point.
TEST_F(meGameStateTest, AMissingRecordOrAQueryBeforeTheMissionIsFatal)
{
    twCrashDirectory crashDirectory;
    EXPECT_DEATH(state->GetDifficultySettings(), "Attempted to access game difficulty settings before mission started");
    EXPECT_DEATH(state->GetDifficultyLevelName(), "Attempted to access game difficulty settings before mission started");
    // There is no profile, so level 1 is wanted and its name ends the path. The expected text is a
    // regular expression, hence the escaped brackets.
    EXPECT_DEATH(state->SelectDifficulty(), "DB object 'global/difficulty/Intermediate' \\(type 'meDifficulty'\\) not found");
    // A record of another type is not a difficulty.
    Make<meDifficulty>(root->CreateFolderPath("global/difficulty"), "Normal");
    // The folder takes the very name that is looked up, so the path leads to an object, but one of
    // the wrong type; that has to count as not found.
    root->FindFolder("global/difficulty")->AddObject(new dbFolder("Intermediate"), false);
    EXPECT_DEATH(state->SelectDifficulty(), "DB object 'global/difficulty/Intermediate'");
}

// Mesh packs two names into one text: from "lake (tiles (north))" come the terrain "lake" and the
// detail "north". Without the inner brackets, or with them left unclosed, the detail stays empty
// and the terrain is still read.
TEST_F(meGameStateTest, TheLevelLayoutIsReadFromTheMissionsXml)
{
    struct Case
    {
        const char* xml;
        const char* terrain;
        const char* detail;
        const char* city;
        const char* roads;
        bool clouds;
        // Expected x; 8000 means that the default was left in place.
        float cloudX;
        const char* cloudDirectory;
    };
    const Case cases[] = {
        {"<Mission><BaseTerrain Mesh=\"lake (tiles (north))\" Cityscape=\"town\" RoadRailWater=\"net\"/></Mission>",
         "lake", "north", "town", "net", false, 8000.0f, ""},
        {"<Mission><BaseTerrain Mesh=\"lake\"/></Mission>", "lake", "", "", "", false, 8000.0f, ""},
        {"<Mission><BaseTerrain Mesh=\"lake (tiles)\"/></Mission>", "lake", "", "", "", false, 8000.0f, ""},
        {"<Mission><BaseTerrain Mesh=\"lake (tiles (north\"/></Mission>", "lake", "", "", "", false, 8000.0f, ""},
        {"<Mission><CloudInfo Position=\"100, 200, 300\"/><EnvironmentInfo CloudDirectory=\"skies\"/></Mission>", "",
         "", "", "", true, 100.0f, "skies"},
        {"<Mission><CloudInfo/></Mission>", "", "", "", "", true, 8000.0f, ""},
        {"<Mission/>", "", "", "", "", false, 8000.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // Every case parses into its own tree and reads into a new layout, so no value can survive
        // from the case before.
        utlXmlElement* root = utlXmlElement::CreateFromBuffer(c.xml, std::strlen(c.xml));
        ASSERT_NE(root, nullptr);
        meLevelLayout layout;
        // The tree's root holds the document element.
        layout.ReadFromXml(root->GetFirstChild());
        EXPECT_STREQ(layout.terrainName.c_str(), c.terrain);
        EXPECT_STREQ(layout.terrainDetailName.c_str(), c.detail);
        EXPECT_STREQ(layout.cityScapeName.c_str(), c.city);
        EXPECT_STREQ(layout.roadRailWaterName.c_str(), c.roads);
        EXPECT_EQ(layout.cloudInfoPresent, c.clouds);
        EXPECT_EQ(layout.cloudPosition.x, c.cloudX);
        // The table has no column for y. An x of 100 marks the one case with a given position,
        // whose y is 200; the others keep the default of 2500.
        EXPECT_EQ(layout.cloudPosition.y, c.cloudX == 100.0f ? 200.0f : 2500.0f);
        EXPECT_STREQ(layout.cloudDirectory.c_str(), c.cloudDirectory);
        layout.ClearNames();
        EXPECT_STREQ(layout.terrainName.c_str(), "");
        EXPECT_STREQ(layout.cityScapeName.c_str(), "");
        EXPECT_STREQ(layout.cloudDirectory.c_str(), "");
        // Destroy works on the object, so it has to come before the delete.
        root->Destroy();
        delete root;
    }
    // The cases filled local layouts, so the game state's own layout must still have its defaults.
    EXPECT_FALSE(state->GetLevelLayout().cloudInfoPresent);
    EXPECT_EQ(state->GetLevelLayout().cloudPosition.z, 8000.0f);
}

// The level loads the selected city, else the layout's; neither: no city.
TEST_F(meGameStateTest, TheSelectedCityGoesBeforeTheLayoutsCity)
{
    const struct
    {
        const char* selected;
        const char* layout;
        const char* city;
    } cases[] = {{"paris", "town", "paris"}, {"", "town", "town"}, {"paris", "", "paris"}, {"", "", ""}};
    for (const auto& c : cases)
    {
        // Both names are written in every case, empty ones included, so an earlier city cannot
        // answer for a later one.
        state->SelectedCityScape = crString(c.selected);
        state->GetLevelLayout().cityScapeName = crString(c.layout);
        EXPECT_STREQ(state->GetCityScapeName(), c.city) << c.selected << " / " << c.layout;
    }
    state->SelectedCityScape = crString();
    state->GetLevelLayout().ClearNames();
}

TEST_F(meGameStateTest, RunTimeMembersStartAtTheirValues)
{
    EXPECT_EQ(state->cursorX, -1.0f);
    EXPECT_EQ(state->cursorY, -1.0f);
    EXPECT_EQ(state->networkExitCode, 6);
    EXPECT_EQ(state->winningTeam, 4);
    EXPECT_EQ(state->leadingTeam, 4);
    EXPECT_EQ(state->winningPlayer, 16);
    EXPECT_EQ(state->leadingPlayer, 16);
    // -1 stands for no active port until one is set.
    EXPECT_EQ(state->GetActiveControllerPort(), -1);
    EXPECT_NE(state->GetStatisticsCollector(), nullptr);
    EXPECT_STREQ(state->GetName(), "GameState");
    EXPECT_STREQ(state->HostAddress.c_str(), "127.0.0.1");
    EXPECT_TRUE(state->RunUI);
    EXPECT_EQ(state->DefaultFOV, 50.0f);
    // The input's controller port is the game state's member while it lives.
    meGameState_SetActiveControllerPort(0);
    // Written through the free function and read through the member; the next pair goes the other
    // way round, so both must use one value.
    EXPECT_EQ(state->GetActiveControllerPort(), 0);
    state->SetActiveControllerPort(-1);
    EXPECT_EQ(meGameState_GetActiveControllerPort(), -1);
}

TEST_F(meGameStateTest, TheDatabaseMakesTheGameStateAndASecondOneIsFatal)
{
    // The instance from SetUp has to go first, as making a second one is fatal.
    meGameState::DestroyInstance();
    state = nullptr;
    dbNamedObject* object = types->CreateObject("meGameState", "GameState");
    ASSERT_NE(object, nullptr);
    // The cast brings both pointers to the same base type before they are compared. An object made
    // by type name must also become the instance that GetInstance returns.
    EXPECT_EQ(object, static_cast<dbNamedObject*>(meGameState::GetInstance()));
    EXPECT_EQ(object->GetObjectType(), types->FindObjectType("meGameState"));
    ASSERT_TRUE(object->SetAttributeText("CurrentMission", "demo_dogfight"));
    EXPECT_STREQ(meGameState::GetInstance()->GetCurrentMission(), "demo_dogfight");
    {
        twCrashDirectory crashDirectory;
        EXPECT_DEATH(meGameState::CreateInstance(), "meGameState");
    }
    // Destroying through the type has to clear the instance as well, or GetInstance would return a
    // freed object.
    object->GetObjectType()->DestroyInstance(object, false);
    EXPECT_EQ(meGameState::GetInstance(), nullptr);
    // Gives the fixture a live instance again for its TearDown.
    state = meGameState::CreateInstance();
}

TEST_F(meGameStateTest, DisableSoundTurnsSoundOffWheneverTheRecordChanges)
{
    for (const bool option : {false, true})
    {
        SCOPED_TRACE(option);
        // Replaces the command line for this pass only; the environment ends with the scope.
        twScopedEnvironment environment(option ? std::vector<std::string>{"tarnwing", "-disablesound"}
                                               : std::vector<std::string>{"tarnwing"});
        // The attribute is set to true in both passes, so when sound is off after NotifyChanged
        // the option alone can have caused it.
        ASSERT_TRUE(state->SetAttributeText("EnableSound", "true"));
        state->NotifyChanged();
        EXPECT_EQ(state->IsSoundEnabled(), !option);
    }
}

TEST_F(meGameStateTest, NamesMovedToTheGlobalPoolKeepTheirText)
{
    state->SetMissionName("demo_dogfight");
    state->SetPlayerPlaneName("Spitfire");
    state->SelectedCityScape = crString("demo");
    // Covers three kinds of string: those set just above, a default that was never assigned, and
    // an empty one. All must read the same after the move.
    state->MoveNamesToGlobalPool();
    EXPECT_STREQ(state->GetCurrentMission(), "demo_dogfight");
    EXPECT_STREQ(state->GetPlayerPlaneName(), "Spitfire");
    EXPECT_STREQ(state->SelectedCityScape.c_str(), "demo");
    EXPECT_STREQ(state->HostAddress.c_str(), "127.0.0.1");
    EXPECT_TRUE(state->SelectedCollisionGeometry.empty());
}

TEST_F(meGameStateTest, CheatsAreOffInARetailNetworkGameOnly)
{
    // Setting bits 0 to 31 fills the mask to 0xFFFFFFFF. Index 40 lies beyond the 32 bits and has
    // to leave the mask as it is.
    for (int32_t bit = 0; bit < 32; ++bit)
        state->SetCheatActive(bit, true);
    state->SetCheatActive(40, true);
    EXPECT_EQ(state->GetCheats(), 0xFFFFFFFFu);
    struct Case
    {
        bool serve;
        bool network;
        bool active;
    };
    // The mask keeps all its bits throughout; just the answer changes. A network game without
    // -serve is the one combination that reports a cheat as off.
    for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, true, true}, Case{true, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.serve << " " << c.network);
        twScopedEnvironment environment(c.serve ? std::vector<std::string>{"tarnwing", "-serve"}
                                                : std::vector<std::string>{"tarnwing", "-trace"});
        state->SetNetworkGame(c.network);
        EXPECT_EQ(state->IsCheatActive(5), c.active);
        // The static query goes through the current instance and has to follow the same rule, here
        // at the highest bit.
        EXPECT_EQ(meGameState::IsCheatActiveNow(31), c.active);
    }
    state->SetCheatActive(5, false);
    state->SetNetworkGame(false);
    EXPECT_FALSE(state->IsCheatActive(5));
    EXPECT_TRUE(state->IsCheatActive(6));
    // Indices outside 0 to 31 report false even while other bits of the mask are set.
    EXPECT_FALSE(state->IsCheatActive(32));
    EXPECT_FALSE(state->IsCheatActive(-1));
}
} // namespace

namespace
{
class meCommonMissionDataTest : public tdbFixture
{
};

TEST_F(meCommonMissionDataTest, AFailedWadIsReportedTheBlockBegunAndASecondReleaseIsHarmless)
{
    // Opened before the instance is made, so an error logged at any point from there on is caught.
    twLogCapture capture;
    meCommonMissionData* common = meCommonMissionData::CreateInstance();
    ASSERT_NE(common, nullptr);
    // Single player: no network pack; packs that are not there are not waited for.
    EXPECT_EQ(common->GetNetworkPack(), nullptr);
    EXPECT_NE(common->GetStreamingManager(), nullptr);
    EXPECT_FALSE(common->IsLoading());
    // A failed wad makes the poll return false, yet the block "mdata" has been begun by then.
    // EndWadStep must therefore still be called, after which "Locked" is the current block.
    EXPECT_FALSE(common->PollWad());
    EXPECT_THAT(capture.Text(), testing::HasSubstr("IO Error streaming mdata.wad"));
    EXPECT_STREQ(fiGetCurrentBlock(), "mdata");
    EXPECT_FALSE(common->IsWadOpen());
    common->EndWadStep();
    EXPECT_STREQ(fiGetCurrentBlock(), "Locked");
    // The destructor releases the wad again.
    meCommonMissionData::DestroyInstance();
    EXPECT_EQ(meCommonMissionData::GetInstance(), nullptr);
    // Ends the block that was current after EndWadStep, so it does not reach into later tests.
    fiEndBlock();
}
} // namespace
