// The camera records: each type's attributes by name with their defaults, the blend of two
// follow-camera sets, the search of a set by name and the look-ups of "global/camera".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"

namespace
{
using ::testing::HasSubstr;

// The numbers of an attribute's text ("false" and "true" read as 0 and 1).
std::vector<float> gfxCameraRecordsTest_Numbers(const std::string& text)
{
    // strtof finds no number in a word such as "false", so without these two cases a flag would
    // give an empty list and fail the size check. Reading it as 0 or 1 lets flags share the table
    // of float defaults with the other attributes.
    if (text == "false" || text == "False")
        return {0.0f};
    if (text == "true" || text == "True")
        return {1.0f};
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p != '\0')
    {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        // strtof leaves end at p when nothing converts. Stepping one character on skips separators
        // and brackets, and it is also what makes the loop end on text without numbers. For
        // example "(1, 2)" skips "(", reads 1, skips ",", reads 2 and skips ")".
        if (end == p)
        {
            ++p;
            continue;
        }
        numbers.push_back(value);
        p = end;
    }
    return numbers;
}

class gfxCameraRecordsTest : public tdbFixture
{
protected:
    // Makes a record by its type's name, so the type must be known to the fixture's type manager.
    // The caller gives the object back through its type's DestroyInstance.
    dbNamedObject* Create(const char* type, const char* name)
    {
        return types->CreateObject(type, name);
    }
};

// Each row makes a fresh record, asks for the attribute by its path text and compares the numbers
// in the answer. A renamed or hidden attribute fails at GetAttributeText and a changed default
// fails at the value, so both the spelling and the number in a row are part of what data files
// rely on.
TEST_F(gfxCameraRecordsTest, EveryTypeHasItsAttributesWithTheirDefaults)
{
    struct Case
    {
        const char* type;
        const char* path;
        // The length of this list also decides how the attribute is read: one value means the path
        // as it stands, two or three mean a vector read by component. The component table has
        // three names, so no row may expect more than three values.
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"gfxCameraGlobals", "TerrainCollisionBufferDistance", {1.25f}},
        {"gfxCameraShakeSettings", "Duration", {0.0f}},
        {"gfxCameraShakeSettings", "MinPosX", {0.0f}},
        {"gfxCameraShakeSettings", "MaxTargetY", {0.0f}},
        {"gfxCameraShakeSettings", "MaxFreq", {0.0f}},
        {"gfxParamRange", "Min", {0.01f}},
        {"gfxParamRange", "Max", {1.0f}},
        {"gfxHandyCamMode", "TranslationalComponents", {0.0f}},
        {"gfxHandyCamMode", "RotationalComponents", {0.0f}},
        {"gfxHandyCamMode", "Strength", {1.0f}},
        {"gfxHandyCamMode", "CameraChangeMagnifier", {0.0f}},
        {"gfxHandyCamMode", "RotationalAmplitude.Min", {0.001f}},
        {"gfxHandyCamMode", "RotationalAmplitude.Max", {0.015f}},
        {"gfxHandyCamMode", "RotationalTimeOut.Max", {1.25f}},
        {"gfxHandyCamMode", "RotationalTimeBack.Min", {0.4f}},
        {"gfxHandyCamMode", "TranslationalAmplitude.Max", {0.05f}},
        {"gfxHandyCamMode", "TranslationalTimeOut.Max", {1.5f}},
        {"gfxHandyCamMode", "TranslationalTimeBack.Min", {0.5f}},
        {"gfxHandyCamMode", "DisableDuringCombat", {0.0f}},
        {"gfxHandyCamMode", "RampDownForCombatDuration", {2.0f}},
        {"gfxHandyCamMode", "RampUpAfterCombatDelay", {3.5f}},
        {"gfxHandyCamMode", "RampUpAfterCombatDuration", {4.0f}},
        {"gfxCockpitOffset", "Offset", {0.0f, 0.0f, 0.0f}},
        {"gfxCockpitOffset", "FOV", {45.0f}},
        {"gfxCockpitOffset", "NearPlane", {1.0f}},
        {"gfxCockpitOffset", "Pitch", {1.0f}},
        {"gfxLookToTargetAttributes", "LookToTargetButtonPressTime", {1.35f}},
        {"gfxLookToTargetAttributes", "LookToTargetCameraTransitionTime", {1.4f}},
        {"gfxLookToTargetAttributes", "PlayerScreenSpaceFraction", {1.45f}},
        {"gfxLookToTargetAttributes", "VerticalOffset", {3.0f}},
        {"gfxFreeLookParameters", "MaxDistance", {50.0f}},
        {"gfxFreeLookParameters", "MaxDistanceNearGround", {10.0f}},
        {"gfxFreeLookParameters", "RotationRate", {45.0f}},
        {"gfxFreeLookParameters", "PitchRate", {45.0f}},
        {"gfxFreeLookParameters", "MaxAngle", {60.0f}},
        {"gfxFreeLookParameters", "ZoomRate", {100.0f}},
        {"gfxBombingCameraAttributes", "Fov", {38.0f}},
        {"gfxBombingCameraAttributes", "Pivot", {9.6f}},
        {"gfxBombingCameraAttributes", "Offset", {19.6f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.TargetLag", {0.8f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.Offset", {1.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.BankingPanDistance", {4.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.TargetOffset", {0.0f, 0.0f, 400.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.PositionLag", {0.6f, 1.2f, 0.6f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.MinDriftSpeed", {160.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.MaxDriftSpeed", {1500.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OLD.HeightOffset", {0.2f}},
        {"gfxFollowPlaneCameraManipulatorDB", "Fov", {50.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "RollLag", {0.04f}},
        {"gfxFollowPlaneCameraManipulatorDB", "ScaleOffset", {1.0f, 1.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OffsetZAtMinSpeed", {12.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OffsetZAtMaxSpeed", {22.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "OffsetStiffness", {0.0f, 0.0f}},
        {"gfxFollowPlaneCameraManipulatorDB", "VeriteOffset", {3.5f}},
        {"gfxFollowPlaneCameraManipulatorDB", "VertiteChangeSideSensitivity", {2.5f}},
        {"gfxFollowPlaneCameraManipulatorDB", "ZoomFovChangeFactor", {-1.0f}},
        {"gfxFollowPlaneCameraManipulatorDBCollection", "ProControlsAdditionalRollLag", {1.0f}},
        {"gfxFollowPlaneCameraManipulatorDBCollection", "TorpedoBankOffsetBlendSpeed", {1.0f}},
    };
    for (const Case& c : cases)
    {
        dbNamedObject* object = Create(c.type, "record");
        ASSERT_NE(object, nullptr) << c.type;
        // A vector reads component by component.
        std::vector<float> numbers;
        std::string text;
        const char* const components[] = {".x", ".y", ".z"};
        for (size_t i = 0; i < (c.expected.size() > 1 ? c.expected.size() : 1); ++i)
        {
            // With three expected values "OLD.PositionLag" is asked for as "OLD.PositionLag.x",
            // then ".y" and ".z", and the numbers are gathered in that order. "OLD.TargetLag" has
            // one expected value and is asked for unchanged.
            const std::string path = c.expected.size() > 1 ? std::string(c.path) + components[i] : std::string(c.path);
            char buffer[128] = {};
            ASSERT_TRUE(object->GetAttributeText(path.c_str(), buffer, sizeof(buffer))) << c.type << " " << path;
            text += buffer;
            for (float number : gfxCameraRecordsTest_Numbers(buffer))
                numbers.push_back(number);
        }
        // The count must match before the values are compared, because the loop below indexes
        // expected by the position in numbers.
        ASSERT_EQ(numbers.size(), c.expected.size()) << c.type << " " << c.path << " reads " << text;
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_FLOAT_EQ(numbers[i], c.expected[i]) << c.type << " " << c.path;
        // The record is destroyed at the end of each pass, so the next row starts from untouched
        // defaults and can use the name "record" again.
        object->GetObjectType()->DestroyInstance(object, false);
    }
    // The gun elevation of the OLD block is not exposed; the name of a set is.
    gfxFollowPlaneCameraManipulatorDB set;
    EXPECT_EQ(set.OLD.GunElevation, 2.0f);
    char text[64] = {};
    EXPECT_FALSE(set.GetAttributeText("OLD.GunElevation", text, sizeof(text)));
    // Two different names are in play. The attribute "Name" is the text by which FindAttributes
    // picks a set and starts as "Default", while GetName gives the name of the database object
    // itself, here "FollowPlaneCameraProperties".
    ASSERT_TRUE(set.GetAttributeText("Name", text, sizeof(text)));
    EXPECT_STREQ(text, "Default");
    EXPECT_STREQ(set.GetName(), "FollowPlaneCameraProperties");
}

// Blend changes the set it is called on, moving each blended field towards the other set by the
// given share. At 0.5 a TargetLag of 0.8 against 0.4 ends at 0.6. GunElevation takes part although
// it cannot be read as an attribute.
TEST_F(gfxCameraRecordsTest, BlendMovesEveryBlendedFieldButNameAndZoomFactor)
{
    gfxFollowPlaneCameraManipulatorDB a;
    gfxFollowPlaneCameraManipulatorDB b;
    // Each value given to b differs from the default still held by a, so a field that Blend
    // forgets keeps its default and fails its row below. A new field in the record needs both a
    // value here and a row in the table.
    b.Name = "Other";
    b.OLD.TargetLag = 0.4f;
    b.OLD.Offset = 3.0f;
    b.OLD.BankingPanDistance = 8.0f;
    b.OLD.GunElevation = 4.0f;
    b.OLD.TargetOffset = maVector3D(10.0f, 20.0f, 200.0f);
    b.OLD.PositionLag = maVector3D(1.0f, 0.2f, 0.0f);
    b.OLD.MinDriftSpeed = 60.0f;
    b.OLD.MaxDriftSpeed = 500.0f;
    b.OLD.HeightOffset = 1.2f;
    b.Fov = 70.0f;
    b.RollLag = 0.14f;
    b.ScaleOffset = maVector2D(3.0f, 0.0f);
    b.OffsetZAtMinSpeed = 2.0f;
    b.OffsetZAtMaxSpeed = 12.0f;
    b.OffsetStiffness = maVector2D(1.0f, 2.0f);
    b.VeriteOffset = 5.5f;
    b.VertiteChangeSideSensitivity = 0.5f;
    b.ZoomFovChangeFactor = 3.0f;
    a.Blend(b, 0.5f);
    const struct
    {
        const char* what;
        float value;
        float expected;
    } fields[] = {
        {"TargetLag", a.OLD.TargetLag, 0.6f},
        {"Offset", a.OLD.Offset, 2.0f},
        {"BankingPanDistance", a.OLD.BankingPanDistance, 6.0f},
        {"GunElevation", a.OLD.GunElevation, 3.0f},
        {"TargetOffset.x", a.OLD.TargetOffset.x, 5.0f},
        {"TargetOffset.y", a.OLD.TargetOffset.y, 10.0f},
        {"TargetOffset.z", a.OLD.TargetOffset.z, 300.0f},
        {"PositionLag.x", a.OLD.PositionLag.x, 0.8f},
        {"PositionLag.y", a.OLD.PositionLag.y, 0.7f},
        {"PositionLag.z", a.OLD.PositionLag.z, 0.3f},
        {"MinDriftSpeed", a.OLD.MinDriftSpeed, 110.0f},
        {"MaxDriftSpeed", a.OLD.MaxDriftSpeed, 1000.0f},
        {"HeightOffset", a.OLD.HeightOffset, 0.7f},
        {"Fov", a.Fov, 60.0f},
        {"RollLag", a.RollLag, 0.09f},
        {"ScaleOffset.x", a.ScaleOffset.x, 2.0f},
        {"ScaleOffset.y", a.ScaleOffset.y, 0.5f},
        {"OffsetZAtMinSpeed", a.OffsetZAtMinSpeed, 7.0f},
        {"OffsetZAtMaxSpeed", a.OffsetZAtMaxSpeed, 17.0f},
        {"OffsetStiffness.x", a.OffsetStiffness.x, 0.5f},
        {"OffsetStiffness.y", a.OffsetStiffness.y, 1.0f},
        {"VeriteOffset", a.VeriteOffset, 4.5f},
        {"VertiteChangeSideSensitivity", a.VertiteChangeSideSensitivity, 1.5f},
        {"ZoomFovChangeFactor", a.ZoomFovChangeFactor, -1.0f},
    };
    // Values such as 0.8 and 0.4 have no exact float form, so the halves are compared within a
    // small tolerance instead of bit for bit.
    for (const auto& field : fields)
        EXPECT_NEAR(field.value, field.expected, 1e-5f) << field.what;
    EXPECT_STREQ(a.Name.c_str(), "Default");
}

// The caller lists names from the general to the specific, and the last name in the list that has
// a set wins. The order of the sets inside the collection plays no part in the expected results,
// and letters are compared without regard to case.
TEST_F(gfxCameraRecordsTest, TheMostSpecificNameWinsWhateverItsCase)
{
    gfxFollowPlaneCameraManipulatorDBCollection collection;
    for (const char* name : {"Default", "spitfire", "SPITFIRE_close", "Default_NEARGROUND"})
    {
        gfxFollowPlaneCameraManipulatorDB set;
        set.Name = name;
        collection.CameraAttributes.push_back(set);
    }
    struct Case
    {
        std::vector<const char*> names;
        const char* expected; // null: none
    };
    // In the first row "Spitfire_CLOSE" finds "SPITFIRE_close" and beats the two names before it.
    // In the second nothing is called "Spitfire_BOTTOM", so the search falls back to "spitfire".
    // In the fourth both Hurricane names are missing and "Default_NEARGROUND" wins over "Default"
    // because it stands later in the list.
    const Case cases[] = {
        {{"Default", "Spitfire", "Spitfire_CLOSE"}, "SPITFIRE_close"},
        {{"Default", "Spitfire", "Spitfire_BOTTOM"}, "spitfire"},
        {{"Default", "Hurricane", "Hurricane_CLOSE"}, "Default"},
        {{"Default", "Hurricane", "Default_NEARGROUND", "Hurricane_NEARGROUND"}, "Default_NEARGROUND"},
        {{"Hurricane"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        // For the empty list data() may be null, which is why the count of 0 has to be enough for
        // the search to answer null without reading a name.
        const gfxFollowPlaneCameraManipulatorDB* found =
            collection.FindAttributes(c.names.data(), int32_t(c.names.size()));
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr);
        else
        {
            ASSERT_NE(found, nullptr) << c.expected;
            EXPECT_STREQ(found->Name.c_str(), c.expected);
        }
    }
}

TEST_F(gfxCameraRecordsTest, LookUpsAcceptOnlyTheirOwnTypeAndCockpitsFallBackToDefault)
{
    dbFolder* camera = root->CreateFolderPath("global/camera");
    // The folder exists but is still empty, so the look-ups must answer null for a missing record
    // as well as for one of the wrong type.
    EXPECT_EQ(gfxCameraRecords_FindGlobals(), nullptr);
    EXPECT_EQ(gfxCameraRecords_FindLookToTarget(), nullptr);
    // Another type under the name counts as missing.
    Make<gfxFreeLookParameters>(camera, "LookToTarget");
    EXPECT_EQ(gfxCameraRecords_FindLookToTarget(), nullptr);
    gfxCameraGlobals* globals = Make<gfxCameraGlobals>(camera, "globals");
    EXPECT_EQ(gfxCameraRecords_FindGlobals(), globals);

    dbFolder* cockpits = root->CreateFolderPath("global/camera/cockpitoffsets");
    {
        twLogCapture capture;
        // The first argument is the record to look for and the second is the name used in the
        // message. With neither a "Spitfire" record nor a "default" one in the folder the result
        // is null, so a caller has to be ready for that.
        EXPECT_EQ(gfxCameraRecords_FindCockpitOffset("Spitfire", "Spitfire"), nullptr);
        EXPECT_THAT(capture.Text(), HasSubstr("Failed to find cockpit offsets for Spitfire, using defaults"));
    }
    gfxCockpitOffset* fallback = Make<gfxCockpitOffset>(cockpits, "default");
    gfxCockpitOffset* spitfire = Make<gfxCockpitOffset>(cockpits, "Spitfire");
    EXPECT_EQ(gfxCameraRecords_FindCockpitOffset("Spitfire", "Spitfire"), spitfire);
    // A new capture starts once both records exist, so its text holds only the two look-ups that
    // fall back. They log the message even though a default was found.
    twLogCapture capture;
    EXPECT_EQ(gfxCameraRecords_FindCockpitOffset("Hurricane", "Hurricane"), fallback);
    // A null record name goes straight to the fallback, and the message then shows "Unnamed", the
    // second argument.
    EXPECT_EQ(gfxCameraRecords_FindCockpitOffset(nullptr, "Unnamed"), fallback);
    const std::string text = capture.Text();
    EXPECT_THAT(text, HasSubstr("for Hurricane,"));
    EXPECT_THAT(text, HasSubstr("for Unnamed,"));
}

TEST_F(gfxCameraRecordsTest, TheDemoDataHoldsEveryRecordTheCamerasLookUp)
{
    // The test reads the real data files, so the environment must name the source directory.
    // Without it the test fails instead of passing with nothing checked.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The files are read into the folder "global", because the look-ups use full paths such as
    // "global/camera" and would find nothing under another root.
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    ASSERT_NE(gfxCameraRecords_FindGlobals(), nullptr);
    ASSERT_NE(gfxCameraRecords_FindFreeLook(), nullptr);
    ASSERT_NE(gfxCameraRecords_FindLookToTarget(), nullptr);
    ASSERT_NE(gfxCameraRecords_FindBombingCamera(), nullptr);
    EXPECT_FLOAT_EQ(gfxCameraRecords_FindBombingCamera()->Pivot, 9.6f);
    const gfxFollowPlaneCameraManipulatorDBCollection* follow = gfxCameraRecords_FindFollowCameras();
    ASSERT_NE(follow, nullptr);
    for (const char* name : {"Default", "Default_VERITE", "Default_NEARGROUND", "Spitfire", "Bf109", "Hurricane",
                             "Blenheim"})
    {
        // A list of one name leaves the search nothing to fall back on, so each of these sets must
        // itself be in the data. With "Default" in the list a missing "Bf109" would go unnoticed.
        const gfxFollowPlaneCameraManipulatorDB* set = follow->FindAttributes(&name, 1);
        ASSERT_NE(set, nullptr) << name;
        EXPECT_GT(set->Fov, 0.0f) << name;
        EXPECT_GT(set->OLD.TargetOffset.z, 0.0f) << name;
    }
    // The cockpits are looked up by path and not through gfxCameraRecords_FindCockpitOffset, whose
    // fallback to "default" would hide a missing record.
    for (const char* cockpit : {"default", "Spitfire", "Bf109", "Hurricane", "Blenheim"})
        EXPECT_NE(objects->FindObjectByPath((std::string("global/camera/cockpitoffsets/") + cockpit).c_str()), nullptr)
            << cockpit;
    for (const char* mode : {"Default", "None", "WarSpeed", "AceKill"})
    {
        dbNamedObject* object = objects->FindObjectByPath((std::string("global/camera/handycammodes/") + mode).c_str());
        ASSERT_NE(object, nullptr) << mode;
        // The type is compared before the cast because the path look-up answers with the general
        // object type and says nothing about which record lies there.
        EXPECT_TRUE(object->GetObjectType()->IsA(gfxHandyCamMode::GetStaticObjectType())) << mode;
        const gfxHandyCamMode* record = static_cast<const gfxHandyCamMode*>(object);
        // MaxComponents is the number of drifts the hand-held camera can run for each kind of
        // movement, so the shipped modes have to stay within it.
        EXPECT_LE(record->TranslationalComponents, gfxHandyCamMode::MaxComponents) << mode;
        EXPECT_LE(record->RotationalComponents, gfxHandyCamMode::MaxComponents) << mode;
    }
    const gfxCameraShakeSettings* cannon = gfxCameraShake_Find("OnCannonFire");
    ASSERT_NE(cannon, nullptr);
    EXPECT_GT(cannon->Duration, 0.0f);
    // The position range must have some width, or each kick would have the same strength along x.
    // The frequency range may shrink to a single value, hence the looser comparison on the next
    // line but one.
    EXPECT_LT(cannon->MinPosX, cannon->MaxPosX);
    EXPECT_LE(cannon->MinFreq, cannon->MaxFreq);
}
} // namespace
