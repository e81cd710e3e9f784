/*
 * Checks the mission statistics records, first in memory and then through storage. The first test
 * drives the typed lists through their untyped base, dbVectorBase, covering defaults, copying,
 * inserting and erasing. The database test fills one statistics record and two settings records,
 * sends them through the database tool, and loads both the binary and the XML result back. Fill
 * and Expect are a pair: a value changed in one must be changed in the other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AI/World/AI_EntitySettings.h"
#include "AI/World/AI_EntityStatistics.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"

TEST(aiEntityStatistics, NewRecordsAndListOperations)
{
    const aiValdryTokenStatistics fresh;
    EXPECT_TRUE(fresh.AceKillDetails.empty());
    EXPECT_TRUE(fresh.ObjectiveDetails.empty());
    EXPECT_EQ(fresh.AceKillTokens, 0);
    EXPECT_STREQ(fresh.MissionName.c_str(), "");

    aiValdryTokenStatistics statistics;
    // The base reference works on elements it knows only by address and size, while the typed
    // member sees the same list.
    dbVectorBase& objectives = statistics.ObjectiveDetails;
    // Growing the list constructs the new elements, so each one must show the defaults of a fresh
    // record.
    objectives.Resize(3);
    ASSERT_EQ(objectives.GetSize(), 3);
    for (const aiObjectiveStatistics& objective : statistics.ObjectiveDetails)
    {
        EXPECT_EQ(objective.ObjectiveID, -1);
        EXPECT_STREQ(objective.ObjectiveDescription.c_str(), "");
        EXPECT_EQ(objective.Time, 0.0);
    }
    // IndexOf turns an element's address back into its position.
    EXPECT_EQ(objectives.IndexOf(&statistics.ObjectiveDetails[2]), 2);
    EXPECT_EQ(objectives.GetElementSize(), int32_t(sizeof(aiObjectiveStatistics)));

    dbVectorBase& kills = statistics.AceKillDetails;
    aiAceKillStatistics kill;
    kill.HitLocations.push_back(3);
    kill.PlaneType = "Bf109";
    kill.Time = 12.5;
    // The same object is added three times; each entry is a copy of its own, as the changes to the
    // source below show.
    for (int32_t i = 0; i < 3; ++i)
        kills.PushBack(&kill);
    EXPECT_EQ(kills.IndexOf(kills.At(2)), 2);
    EXPECT_EQ(kills.GetElementSize(), int32_t(sizeof(aiAceKillStatistics)));
    // Copies own their strings and hit lists.
    kill.PlaneType = "Ju87";
    kill.HitLocations.clear();
    EXPECT_STREQ(statistics.AceKillDetails[2].PlaneType.c_str(), "Bf109");
    ASSERT_EQ(statistics.AceKillDetails[2].HitLocations.size(), 1u);
    // The new element goes in front and moves the three copies up, making four. Erase(1) then
    // removes the first copy and leaves three.
    kills.InsertDefault(0);
    EXPECT_STREQ(statistics.AceKillDetails[0].PlaneType.c_str(), "");
    EXPECT_TRUE(statistics.AceKillDetails[0].HitLocations.empty());
    kills.Erase(1);
    EXPECT_EQ(kills.GetSize(), 3);
}

class aiEntityStatisticsDatabase : public tdbFixture
{
protected:
    // A statistics record and both settings records, filled with values that differ from the
    // defaults, in "/global/records".
    void Fill()
    {
        dbFolder* records = root->CreateFolderPath("global/records");
        dbNamedObject* object = types->CreateObject("aiValdryTokenStatistics", "Statistics");
        ASSERT_NE(object, nullptr);
        records->AddObject(object, false);
        // The statistics type is not cast from the named object itself; its record is reached
        // through GetData. The two settings types below are cast directly.
        aiValdryTokenStatistics* statistics = static_cast<aiValdryTokenStatistics*>(object->GetData());
        ASSERT_NE(statistics, nullptr);
        statistics->MissionName = "Dover Patrol";
        statistics->AceKillTokens = 7;
        statistics->ObjectiveDetails.Resize(2);
        statistics->ObjectiveDetails[0].ObjectiveID = 41;
        statistics->ObjectiveDetails[0].ObjectiveDescription = "Defend the convoy";
        statistics->ObjectiveDetails[0].Time = 93.25;
        // 0 is a real id here, distinct from the default of -1, so it must be stored and not taken
        // for unset. The description stays empty on purpose of the same check.
        statistics->ObjectiveDetails[1].ObjectiveID = 0;
        // 1000000.125 has ten significant digits; text written with the customary six would come
        // back as 1000000.
        statistics->ObjectiveDetails[1].Time = 1.0e6 + 0.125;
        statistics->AceKillDetails.Resize(2);
        // Unsorted, so a list that came back in another order would be noticed. The second kill
        // keeps an empty list and a time of 0.
        statistics->AceKillDetails[0].HitLocations.assign({4, 1, 7});
        statistics->AceKillDetails[0].PlaneType = "He111";
        statistics->AceKillDetails[0].Time = 301.5;
        statistics->AceKillDetails[1].PlaneType = "Bf110";

        aiObjectiveCycling* cycling = static_cast<aiObjectiveCycling*>(types->CreateObject("aiObjectiveCycling", "Cycling"));
        ASSERT_NE(cycling, nullptr);
        records->AddObject(cycling, false);
        // Above the largest int32_t, 2147483647, but within uint32_t. Treated as signed anywhere
        // on the way, it would turn into -294967296.
        cycling->TotalOther = 4000000000u;
        // Three different values, so modifiers swapped between air, sea and ground cannot pass.
        cycling->AirModifier = 2.5f;
        cycling->SeaModifier = 3.5f;
        cycling->GroundModifier = 4.5f;

        aiPlayerCameraZoom* zoom = static_cast<aiPlayerCameraZoom*>(types->CreateObject("aiPlayerCameraZoom", "Zoom"));
        ASSERT_NE(zoom, nullptr);
        records->AddObject(zoom, false);
        zoom->PressAndHold = true;
        zoom->AttenuateHandyCam = 0.25f;
        // Runtime words are never stored.
        zoom->m_runtimeState[0] = 5;
        zoom->m_runtimeState[1] = 6;
    }

    // Looks each record up afresh by path and compares it with what Fill wrote. It keeps no state,
    // so it can run once after each load.
    void Expect()
    {
        dbNamedObject* object = objects->FindObjectByPath("global/records/Statistics");
        ASSERT_NE(object, nullptr);
        // Checked before the cast, because static_cast does not verify the type.
        ASSERT_EQ(object->GetObjectType(), types->FindObjectType("aiValdryTokenStatistics"));
        const aiValdryTokenStatistics* statistics = static_cast<const aiValdryTokenStatistics*>(object->GetData());
        ASSERT_NE(statistics, nullptr);
        EXPECT_STREQ(statistics->MissionName.c_str(), "Dover Patrol");
        EXPECT_EQ(statistics->AceKillTokens, 7);
        ASSERT_EQ(statistics->ObjectiveDetails.size(), 2u);
        EXPECT_EQ(statistics->ObjectiveDetails[0].ObjectiveID, 41);
        EXPECT_STREQ(statistics->ObjectiveDetails[0].ObjectiveDescription.c_str(), "Defend the convoy");
        EXPECT_EQ(statistics->ObjectiveDetails[0].Time, 93.25);
        EXPECT_EQ(statistics->ObjectiveDetails[1].ObjectiveID, 0);
        EXPECT_STREQ(statistics->ObjectiveDetails[1].ObjectiveDescription.c_str(), "");
        EXPECT_EQ(statistics->ObjectiveDetails[1].Time, 1.0e6 + 0.125);
        ASSERT_EQ(statistics->AceKillDetails.size(), 2u);
        EXPECT_EQ(statistics->AceKillDetails[0].HitLocations, (dbVector<int32_t>{4, 1, 7}));
        EXPECT_STREQ(statistics->AceKillDetails[0].PlaneType.c_str(), "He111");
        EXPECT_EQ(statistics->AceKillDetails[0].Time, 301.5);
        EXPECT_TRUE(statistics->AceKillDetails[1].HitLocations.empty());
        EXPECT_STREQ(statistics->AceKillDetails[1].PlaneType.c_str(), "Bf110");
        EXPECT_EQ(statistics->AceKillDetails[1].Time, 0.0);

        aiObjectiveCycling* cycling = static_cast<aiObjectiveCycling*>(objects->FindObjectByPath("global/records/Cycling"));
        ASSERT_NE(cycling, nullptr);
        ASSERT_EQ(cycling->GetObjectType(), aiObjectiveCycling::GetStaticObjectType());
        EXPECT_EQ(cycling->TotalOther, 4000000000u);
        // Fill leaves this one alone, so the default must survive the trip beside the changed
        // values.
        EXPECT_EQ(cycling->TotalPrimary, 10u);
        EXPECT_EQ(cycling->AirModifier, 2.5f);
        EXPECT_EQ(cycling->SeaModifier, 3.5f);
        EXPECT_EQ(cycling->GroundModifier, 4.5f);

        aiPlayerCameraZoom* zoom = static_cast<aiPlayerCameraZoom*>(objects->FindObjectByPath("global/records/Zoom"));
        ASSERT_NE(zoom, nullptr);
        ASSERT_EQ(zoom->GetObjectType(), aiPlayerCameraZoom::GetStaticObjectType());
        EXPECT_TRUE(zoom->PressAndHold);
        EXPECT_EQ(zoom->AttenuateHandyCam, 0.25f);
        // Fill set these words to 5 and 6; zeros show that they were not carried over.
        EXPECT_EQ(zoom->m_runtimeState[0], 0u);
        EXPECT_EQ(zoom->m_runtimeState[1], 0u);
    }
};

TEST_F(aiEntityStatisticsDatabase, FilledRecordsSurviveTheDatabaseTool)
{
    Fill();
    // Stops the test if the helper fails fatally, since the files loaded below are its output.
    ASSERT_NO_FATAL_FAILURE(RoundTripGlobalThroughTool());

    // What the tool wrote, loaded here from its binary file and from its XML.
    objects->Clear();
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/global", Path("global.db.w32").c_str(), dbByteOrder_Default, -1));
    Expect();
    // Without this the second Expect could pass on the records left from the binary file.
    objects->Clear();
    dbFolder* out = nullptr;
    ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, root, Path("back.xml").c_str(), &out, false));
    Expect();
}
