// Weapon records, groups and load-outs: lookups, limits, deep copies and the demo data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "WS_WeaponTestSupport.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
using LoadOutTest = wsWeaponRecordsTest;

using LoadOutDeathTest = LoadOutTest;
} // namespace

TEST_F(LoadOutDeathTest, OutOfRangeIndicesAreFatalWithTheirSizes)
{
    const wsWeaponGroupProperties empty;
    // The expected text is a regular expression, so its parentheses are escaped.
    EXPECT_DEATH(empty.GetWeaponPoint(0), "GetWeaponPoint\\(0\\) index out of range \\(size is 0\\)");
    const wsWeaponSpecProxy* mg = weapons.Add("MG", wsWeaponType_MachineGun);
    const wsWeaponGroupProperties two = wsTestGroup({mg, mg});
    EXPECT_DEATH(two.GetWeaponPoint(2), "GetWeaponPoint\\(2\\) index out of range \\(size is 2\\)");
    // A negative index is fatal too and is reported as -1, not as a large unsigned number.
    EXPECT_DEATH(two.GetWeaponPoint(-1), "GetWeaponPoint\\(-1\\) index out of range \\(size is 2\\)");

    wsWeaponLoadOutSpec loadOut;
    // Without secondary groups every index answers null, without an error.
    for (int32_t index : {-1, 0, 1, 5})
        EXPECT_EQ(loadOut.GetSecondaryWeaponGroup(index), nullptr) << index;
    loadOut.SecondaryWeaponGroups.push_back(two);
    // The result points into the vector itself, so adding another group may invalidate it.
    EXPECT_EQ(loadOut.GetSecondaryWeaponGroup(0), &loadOut.SecondaryWeaponGroups[0]);
    // An index equal to the size is fatal as soon as one group exists, whereas the empty list
    // above answered null for the same index.
    EXPECT_DEATH(loadOut.GetSecondaryWeaponGroup(1),
                 "No secondary weapon with an index of 1 exists, the index is out of range.");
}

TEST_F(LoadOutTest, PrimaryAndSecondaryWeaponsNeedALoadedFirstPoint)
{
    wsWeaponSpecProxy* loaded = weapons.Add("Loaded", wsWeaponType_MachineGun);
    // Must follow Add: making the system is what fills the spec pointer of the records in the
    // folder.
    weapons.CreateSystem();
    // A record outside "global/weapons" is never loaded.
    wsWeaponSpecProxy stray;
    ASSERT_NE(loaded->spec, nullptr);
    ASSERT_EQ(stray.spec, nullptr);

    wsWeaponGroupProperties noSpec;
    // A default point names no record at all, unlike the stray one, which names a record that has
    // no spec.
    noSpec.AddWeaponPoint(wsWeaponPoint());
    struct Case
    {
        const char* name;
        wsWeaponGroupProperties primary;
        std::vector<wsWeaponGroupProperties> secondaries;
        bool hasPrimary;
        bool hasSecondary;
        // Asks whether each point names a record, loaded or not. An empty group therefore gives
        // true, and so does the stray record.
        bool primaryAllSpecs;
    };
    // In the last row the primary group's first point is loaded, so it counts as a weapon, but its
    // second point has no record. The secondaries fail because the first group is empty, even
    // though the second one would do.
    const Case cases[] = {
        {"empty", {}, {}, false, false, true},
        {"loaded", wsTestGroup({loaded}), {wsTestGroup({loaded})}, true, true, true},
        {"never loaded", wsTestGroup({&stray}), {wsTestGroup({&stray})}, false, false, true},
        {"no spec", noSpec, {noSpec}, false, false, false},
        {"first secondary empty", wsTestGroup({loaded, nullptr}), {{}, wsTestGroup({loaded})}, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wsWeaponLoadOutSpec loadOut;
        loadOut.PrimaryWeaponGroup = c.primary;
        for (const wsWeaponGroupProperties& group : c.secondaries)
            loadOut.SecondaryWeaponGroups.push_back(group);
        EXPECT_EQ(loadOut.HasPrimaryWeapon(), c.hasPrimary);
        EXPECT_EQ(loadOut.HasSecondaryWeapons(), c.hasSecondary);
        EXPECT_EQ(loadOut.GetPrimaryWeaponGroup().AllPointsHaveWeaponSpec(), c.primaryAllSpecs);
    }
}

TEST_F(LoadOutTest, CopiesAreDeepAndPointsKeepTheirFields)
{
    const wsWeaponSpecProxy* mg = weapons.Add("MG", wsWeaponType_MachineGun);
    wsWeaponLoadOutSpec source;
    source.SetName("Source");
    source.PrimaryWeaponGroup = wsTestGroup({mg, mg}, 300.0f);
    source.SecondaryWeaponGroups.push_back(wsTestGroup({mg}, 50.0f));
    // Set on the second point, so that the copy is checked beyond the first element.
    source.PrimaryWeaponGroup.WeaponPoints[1].TimingOffset = 0.5f;

    wsWeaponLoadOutSpec copy(source);
    EXPECT_STREQ(copy.GetName(), "Source");
    ASSERT_EQ(copy.PrimaryWeaponGroup.GetWeaponPointCount(), 2);
    EXPECT_EQ(copy.PrimaryWeaponGroup.GetWeaponPoint(1).TimingOffset, 0.5f);
    // The helper numbers fire points from 0, hence 1 for the second point.
    EXPECT_EQ(copy.PrimaryWeaponGroup.GetWeaponPoint(1).FirePointIndex, 1u);
    // Deep copying ends at the record: both load-outs point to the same weapon.
    EXPECT_EQ(copy.PrimaryWeaponGroup.GetWeaponPoint(1).WeaponSpec, mg);
    EXPECT_EQ(copy.PrimaryWeaponGroup.HarmonisationDistance, 300.0f);
    EXPECT_EQ(copy.SecondaryWeaponGroups[0].HarmonisationDistance, 50.0f);

    // If the copy shared its points with the source, the source would now read 0.75 instead of
    // 0.5.
    copy.PrimaryWeaponGroup.WeaponPoints[1].TimingOffset = 0.75f;
    copy.SecondaryWeaponGroups[0].WeaponPoints[0].FirePointIndex = 9;
    EXPECT_EQ(source.PrimaryWeaponGroup.GetWeaponPoint(1).TimingOffset, 0.5f);
    EXPECT_EQ(source.SecondaryWeaponGroups[0].GetWeaponPoint(0).FirePointIndex, 0u);

    wsWeaponLoadOutSpec assigned;
    // Written apart from the declaration so that the assignment operator runs and not the copy
    // constructor.
    assigned = source;
    assigned.PrimaryWeaponGroup.WeaponPoints.clear();
    EXPECT_EQ(source.PrimaryWeaponGroup.GetWeaponPointCount(), 2);
}

TEST_F(LoadOutTest, DemoDataLoadsIntoSpecsAndLoadOuts)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Needs TW_SOURCE_DIR in the environment. The test ends here without it, since building a
    // std::string from null is undefined.
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbFolder* weaponsFolder = wsTestWeapons::Folder();
    // Has to come before CreateSystem, which makes its specs from the records in the folder at
    // that moment.
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), weaponsFolder,
                                                (std::string(source) + "/data/databases/global/weapons").c_str(),
                                                false));
    wsWeaponSystem* system = weapons.CreateSystem();
    ASSERT_GT(system->GetWeaponSpecCount(), 0);
    const wsWeaponSpec* flak = system->FindWeaponSpec("Flak88");
    ASSERT_NE(flak, nullptr);
    // The type is a plain number in the files.
    EXPECT_EQ(flak->Type, wsWeaponType_Flak);
    EXPECT_GT(flak->ExplosionDamageRadius, 0.0f);
    EXPECT_NE(wsWeaponSystem::FindWeaponSpecProxy("PlayerFlareGun"), nullptr);

    // The cast does not check the type, so the object at this path has to be a load-out.
    const auto* loadOut = static_cast<const wsWeaponLoadOutSpec*>(
        dbObjectManager::Instance()->GetRootFolder()->FindObjectByPath("global/weapons/loadouts/SpitfireCannonAndBombs"));
    ASSERT_NE(loadOut, nullptr);
    EXPECT_TRUE(loadOut->HasPrimaryWeapon());
    EXPECT_TRUE(loadOut->HasSecondaryWeapons());
    EXPECT_EQ(loadOut->GetPrimaryWeaponGroup().GetFirstWeaponType(), wsWeaponType_MachineGun);
    // Stops the test on a wrong count, because asking for group 1 of a shorter list would end the
    // whole process.
    ASSERT_EQ(loadOut->GetSecondaryWeaponGroupCount(), 2);
    EXPECT_EQ(loadOut->GetSecondaryWeaponGroup(0)->GetFirstWeaponType(), wsWeaponType_Cannon);
    EXPECT_EQ(loadOut->GetSecondaryWeaponGroup(1)->GetFirstWeaponType(), wsWeaponType_Bomb);
    EXPECT_EQ(loadOut->GetSecondaryWeaponGroup(0)->GetWeaponPoint(1).TimingOffset, 0.5f);
    // The system goes first, as its specs belong to records deleted next. Records read from files
    // were not added through the helper, so Clear leaves them, and the folder's own delete calls
    // remove them together with the subfolders.
    weapons.Clear();
    weaponsFolder->DeleteSubFolders();
    weaponsFolder->DeleteObjects();
}
