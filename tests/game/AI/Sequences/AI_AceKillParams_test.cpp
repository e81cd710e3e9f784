/*
 * Checks the defaults, lookup and loading of the ace-kill parameter records, and how the zone
 * manager behaves on top of them. Records are read into the fixture's database folders first;
 * aiAceKillParams_Load then gathers them into a set of pointers, which the manager takes. A record
 * that is not found stays null in that set, so code using the set has to cope with null entries.
 * The last test passes a manager's state through the sizing, saving and loading serializers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI_AceKillTestSupport.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"

TEST(aiAceKillParams, NewRecordsStartAtZeroOrTheirDefaults)
{
    const aiAceKillParams params;
    EXPECT_EQ(params.SelectTargetDistanceMax, 0.0f);
    EXPECT_EQ(params.GaugeFillMax, 0.0f);
    EXPECT_EQ(params.GlowAlpha, 0u);
    EXPECT_FALSE(params.AutoCharge);
    EXPECT_TRUE(params.AceKillModifiers.empty());

    const aiAceKillXPModifiers modifiers;
    EXPECT_EQ(int32_t(modifiers.ExperienceLevel), -1);
    // The time dilation modifier is a factor on the time scale, so its default of 1.0 changes
    // nothing.
    EXPECT_EQ(modifiers.TimeDilationModifier, 1.0f);
    EXPECT_EQ(modifiers.CrosshairSpeedModifier, 1.0f);

    const aiAceKillTargetTypeParams type;
    EXPECT_EQ(type.CutsceneDelayDuration, 1.75f);
    EXPECT_EQ(type.RequiredHitDuration, 0.0f);
    EXPECT_EQ(type.SlowMotionSuccessDuration, 4.0f);
    // A record written without any fields is therefore enabled, which the bare Cockpit record in
    // MissingRecordsAreReportedAndLeaveTheModeOff relies on.
    EXPECT_TRUE(type.Enabled);
    EXPECT_EQ(type.DefaultCutsceneParams.SecondCameraType, 8u);
    EXPECT_STREQ(type.DefaultCutsceneParams.SecondCameraTypeName.c_str(), "FreeMoveTrackTarget");
    EXPECT_EQ(type.DefaultCutsceneParams.OverrideKillDelay, -1.0f);
    EXPECT_FLOAT_EQ(type.DefaultCutsceneParams.CameraOffset.x, 7.057f);
}

TEST(aiAceKillParams, TheFirstModifierOfTheLevelApplies)
{
    aiAceKillParams params;
    aiAceKillXPModifiers entry;
    entry.ExperienceLevel = aiExperienceLevel_Ace;
    entry.TimeDilationModifier = 2.0f;
    params.AceKillModifiers.push_back(entry);
    // The list holds its own copy, so reusing the local entry leaves the first element at 2.0 and
    // adds a second one for the same level.
    entry.TimeDilationModifier = 3.0f;
    params.AceKillModifiers.push_back(entry);
    ASSERT_NE(params.FindModifiers(aiExperienceLevel_Ace), nullptr);
    EXPECT_EQ(params.FindModifiers(aiExperienceLevel_Ace)->TimeDilationModifier, 2.0f);
    EXPECT_EQ(params.FindModifiers(aiExperienceLevel_Boss), nullptr);
    EXPECT_EQ(params.FindModifiers(-1), nullptr);
}

class aiAceKillParamsDatabase : public tdbFixture
{
protected:
    // A failed ASSERT returns from this helper only, not from the test that called it; the test's
    // own null checks on the loaded records then stop it before they are dereferenced.
    void LoadDemoData()
    {
        const char* source = std::getenv("TW_SOURCE_DIR");
        // std::string must not be built from a null pointer, so an unset variable has to end the
        // helper here.
        ASSERT_NE(source, nullptr);
        dbFolder* global = root->CreateFolderPath("global");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global,
                                                    (std::string(source) + "/data/databases/global").c_str(), false));
    }
};

TEST_F(aiAceKillParamsDatabase, DemoDataLoadsBothParameterRecordsAndTheEightTypes)
{
    LoadDemoData();
    // The capture starts after the directory has been read, so the empty log covers just the two
    // loads below.
    twLogCapture log;
    const aiAceKillParamSet single = aiAceKillParams_Load(false);
    const aiAceKillParamSet network = aiAceKillParams_Load(true);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    ASSERT_NE(single.params, nullptr);
    ASSERT_NE(network.params, nullptr);
    EXPECT_STREQ(single.params->GetName(), "AKParams");
    EXPECT_STREQ(network.params->GetName(), "AKParamsMultiPlayer");
    EXPECT_FALSE(single.params->AutoCharge);
    EXPECT_TRUE(network.params->AutoCharge);
    EXPECT_EQ(single.params->GlowAlpha, 200u);
    EXPECT_GT(single.params->GaugeFillMax, single.params->GaugeMinimumToEnterAK);
    const aiAceKillXPModifiers* boss = single.params->FindModifiers(aiExperienceLevel_Boss);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->TimeDilationModifier, 1.5f);
    EXPECT_EQ(single.params->FindModifiers(aiExperienceLevel_Pilot), nullptr);
    for (int32_t type = 0; type < cnAKZTargetType_Count; ++type)
    {
        ASSERT_NE(single.types[type], nullptr) << type;
        EXPECT_STREQ(single.types[type]->GetName(), cnAKZTargetType_GetName(type));
        // Both sets point at the same type records; the mode picks just the general parameters.
        EXPECT_EQ(single.types[type], network.types[type]);
        // The None type has a record like the others, but it is the one that is switched off.
        EXPECT_EQ(single.types[type]->Enabled, type != cnAKZTargetType_None);
    }
    EXPECT_EQ(single.types[cnAKZTargetType_Cockpit]->RequiredHitDuration, 0.5f);
}

TEST_F(aiAceKillParamsDatabase, MissingRecordsAreReportedAndLeaveTheModeOff)
{
    // Only the cockpit record, and "AKParams" of another type.
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root,
        "<dbFolder name=\"global\"><dbFolder name=\"ai\"><dbFolder name=\"acekill\">"
        "<dbNamedObject name=\"AKParams\" type=\"aiAceKillXPModifiers\" />"
        "<dbNamedObject name=\"Cockpit\" type=\"aiAceKillTargetTypeParams\" />"
        "</dbFolder></dbFolder></dbFolder>"));
    twLogCapture log;
    const aiAceKillParamSet set = aiAceKillParams_Load(false);
    // A record of the right name but the wrong type counts as missing, and the loader goes on to
    // the remaining records instead of giving up.
    EXPECT_EQ(set.params, nullptr);
    EXPECT_NE(set.types[cnAKZTargetType_Cockpit], nullptr);
    EXPECT_EQ(set.types[cnAKZTargetType_Engine], nullptr);
    EXPECT_NE(log.Text().find("global/ai/acekill/AKParams"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("global/ai/acekill/Engine"), std::string::npos) << log.Text();

    // The manager over such records: the mode never charges or enters, only the cockpit is a
    // target type, and nothing dereferences the missing records.
    akTestWorld world;
    world.Add(0, 1, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f);
    world.Add(1, 1, maVector3D(0.0f, 0.0f, 300.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f);
    aiAceKillZoneManager manager(world, set);
    EXPECT_TRUE(manager.IsTargetTypeEnabled(cnAKZTargetType_Cockpit));
    EXPECT_FALSE(manager.IsTargetTypeEnabled(cnAKZTargetType_Engine));
    manager.SetGauge(1.0f);
    manager.OnAceKillPressed();
    manager.Update(0.5f);
    manager.OnAceKillReleased();
    manager.Update(0.5f);
    EXPECT_EQ(manager.state, aiAceKillState_Idle);
    EXPECT_TRUE(world.activated.empty());
    EXPECT_FALSE(manager.IsTooClose(1));
    EXPECT_EQ(manager.GetTargetModifiers(), nullptr);
}

TEST(aiAceKillZoneManagerCheckpoint, OnlyTheEnabledFlagIsSaved)
{
    akTestWorld world;
    akTestRecords records;
    aiAceKillZoneManager saved(world, records.Set());
    saved.enabled = false;
    saved.SetGauge(0.7f);
    utlSerialSizer size;
    saved.SerialiseCheckpoint(size);
    EXPECT_EQ(size.GetSize(), 1u);
    // The buffer is larger than the record, so the one byte reported as used comes from what was
    // written, not from the space available.
    uint8_t buffer[4] = {};
    utlSerialSaver saver(buffer, sizeof(buffer));
    saved.SerialiseCheckpoint(saver);
    EXPECT_EQ(saver.GetUsed(), 1u);

    aiAceKillZoneManager restored(world, records.Set());
    {
        // A record cut short is refused and changes nothing.
        twLogCapture log;
        // The buffer already holds the saved false, so enabled staying true shows that the zero
        // length was respected.
        utlSerialLoader empty(buffer, 0);
        EXPECT_FALSE(restored.SerialiseCheckpoint(empty));
        EXPECT_TRUE(restored.enabled);
        EXPECT_NE(log.Text().find("Checkpoint ace-kill record refused"), std::string::npos);
    }
    utlSerialLoader loader(buffer, 1);
    EXPECT_TRUE(restored.SerialiseCheckpoint(loader));
    EXPECT_FALSE(restored.enabled);
    EXPECT_EQ(restored.GetGauge(), 0.0f);
}
