/*
 * Runs the database validation over a small "global" folder tree in the shared object manager and
 * checks what it logs or whether it ends the process. The fixture builds the tree before each test
 * and takes it out afterwards, so a test changes just what it is about: an override, a level or a
 * missing folder. A table of command lines then checks when the validation is wanted at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Collision/CN_CollisionSettings.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/DS_DatabaseValidation.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "TW_TestSupport.h"

namespace
{
// The four environment folders (the first with the levels given) and the collision settings.
class DatabaseValidationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->ResolveAll();
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        m_global = root->CreateFolderPath("global");
        for (const char* name : {"environment", "environment_360", "environment_ps3", "environment_win32"})
            m_global->CreateFolderPath(name);
        m_collision = new cnCollisionSettings();
        m_collision->SetName("CollisionSettings");
        m_global->CreateFolderPath("ai")->AddObject(m_collision, false);
    }
    void TearDown() override
    {
        dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
        // The root is reached through a singleton that outlives the test, so the tree is unlinked
        // before it is deleted.
        root->RemoveSubFolder(m_global);
        delete m_global;
    }

    // The distance goes into the second of two stages, so a failure has to name stage 1.
    void AddLevel(const char* name, float zFar)
    {
        auto* level = new gfxLevelEnvironmentSettings();
        level->SetName(name);
        level->StageList.resize(2);
        level->StageList[1].ZFar = zFar;
        m_global->FindFolder("environment")->AddObject(level, false);
    }

    dbFolder* m_global = nullptr;
    cnCollisionSettings* m_collision = nullptr;
};
}  // namespace

TEST_F(DatabaseValidationTest, EmptyFoldersAndAnEmptyOverridePassSilently)
{
    twLogCapture log;
    dsDatabaseValidation_Run();
    EXPECT_EQ(log.Text().find("ForceDeathType"), std::string::npos);
    EXPECT_EQ(log.Text().find("far clip"), std::string::npos);
}

TEST_F(DatabaseValidationTest, AForceDeathTypeIsReportedAndTheRunGoesOn)
{
    twLogCapture log;
    m_collision->BreakApart.ForceDeathType = "wing";
    // 9000 is under the 10,000 limit, so this level gives the run nothing fatal to stop at after
    // the override.
    AddLevel("demo", 9000.0f);
    dsDatabaseValidation_Run();
    EXPECT_NE(log.Text().find("global/ai/CollisionSettings/BreakApart/ForceDeathType should not be checked in as it "
                              "has an override value set"),
              std::string::npos);
}

TEST_F(DatabaseValidationTest, FarClipsOverTenKilometresFailUnlessTheLevelIsBourget)
{
    // Both names contain "bourget", one in lower case inside a longer name and one capitalised,
    // and 20000 passes for either.
    AddLevel("le_bourget_day", 20000.0f);
    AddLevel("Bourget", 20000.0f);
    dsDatabaseValidation_Run();  // passes
    // Half a metre over the limit is enough. The fatal run dies in a child process, so the fixture
    // is still torn down in this one.
    AddLevel("channel", 10000.5f);
    EXPECT_DEATH(dsDatabaseValidation_Run(), "Level channel has far clip set to more than 10,000 \\( 10000\\.500 m \\) in stage 1");
}

TEST_F(DatabaseValidationTest, AMissingEnvironmentFolderIsFatal)
{
    dbFolder* ps3 = m_global->FindFolder("environment_ps3");
    // Unlinked first, so that neither the validation nor TearDown meets a deleted folder.
    m_global->RemoveSubFolder(ps3);
    delete ps3;
    EXPECT_DEATH(dsDatabaseValidation_Run(), "Failed to find environments folder global/environment_ps3");
}

// The check runs on development set-ups only: not in retail runs (forced, or without a server),
// not from disc data.
TEST(DatabaseValidationWanted, DevelopmentRunsOnly)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool wanted;
    } cases[] = {{{"tarnwing", "-serve", "127.0.0.1"}, true},
                 {{"tarnwing", "-serve", "127.0.0.1", "-forcecd"}, false},
                 {{"tarnwing", "-serve", "127.0.0.1", "-forceretail"}, false},
                 {{"tarnwing", "-bootlevel", "demo_dogfight"}, false}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.arguments.size());
        twScopedEnvironment environment{test.arguments};
        EXPECT_EQ(dsDatabaseValidation_IsWanted(), test.wanted);
    }
}
