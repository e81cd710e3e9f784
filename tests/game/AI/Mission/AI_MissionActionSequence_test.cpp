/*
 * Checks that maneuver actions, and the sequences that name them, keep their values when read as
 * XML objects, converted to the binary database and converted back. One XML text is the source for
 * the loading tests, and a single set of expectations runs on the object tree after each way of
 * loading, so a value lost in one format shows up against the same numbers. The tree is cleared
 * between loads so that no check can pass on objects left from the load before. Further tests
 * compare the registered types and enumerations with the C++ ones, and feed in broken text and
 * shortened binary files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AI/Mission/AI_MissionActionSequence.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"
#include "TW_TestSupport.h"

namespace
{
// Two actions and a sequence naming them, as an object file holds them.
const char* const k_sequenceFile =
    "<dbFolder name=\"global\"><dbFolder name=\"ai\">"
    "<dbNamedObject name=\"BreakLeft\" type=\"aiMissionAction\">"
    "<dbAttribute name=\"Name\" value=\"Break left\" />"
    "<dbAttribute name=\"Type\" value=\"Turn\" />"
    "<dbAttribute name=\"Direction\" value=\"Left\" />"
    "<dbVector name=\"Grades\" size=\"2\">"
    "<dbVectorElement>"
    "<dbAttribute name=\"Angle\" value=\"90\" /><dbAttribute name=\"Duration\" value=\"2.5\" />"
    "<dbAttribute name=\"Aileron\" value=\"0.75\" /><dbAttribute name=\"Elevator\" value=\"-0.5\" />"
    "<dbAttribute name=\"Rudder\" value=\"0.125\" /><dbAttribute name=\"Assisted\" value=\"1\" />"
    "<dbAttribute name=\"Speed\" value=\"-1\" /><dbAttribute name=\"DurationVariance\" value=\"0.5\" />"
    "<dbAttribute name=\"AileronVariance\" value=\"0.25\" /><dbAttribute name=\"ElevatorVariance\" value=\"0.0625\" />"
    "<dbAttribute name=\"RudderVariance\" value=\"0.03125\" />"
    "</dbVectorElement>"
    "<dbVectorElement><dbAttribute name=\"Speed\" value=\"150\" /></dbVectorElement>"
    "</dbVector>"
    "</dbNamedObject>"
    "<dbNamedObject name=\"Split\" type=\"aiMissionAction\">"
    "<dbAttribute name=\"Type\" value=\"UpsideDownDive\" />"
    "<dbAttribute name=\"Direction\" value=\"Random\" />"
    "<dbVector name=\"Grades\" size=\"1\"><dbVectorElement /></dbVector>"
    "</dbNamedObject>"
    "<dbNamedObject name=\"Evade\" type=\"aiMissionActionSequence\">"
    "<dbAttribute name=\"IsAnOrderedSequence\" value=\"true\" />"
    "<dbAttribute name=\"LoopCount\" value=\"3\" />"
    "<dbVector name=\"Maneuvers\" size=\"3\">"
    "<dbVectorElement value=\"/global/ai/BreakLeft\" /><dbVectorElement value=\"/global/ai/Split\" />"
    "<dbVectorElement value=\"/global/ai/BreakLeft\" />"
    "</dbVector>"
    "</dbNamedObject>"
    "</dbFolder></dbFolder>";

class aiMissionActionSequenceDatabase : public tdbFixture
{
protected:
    // Finds the sequence by path on each call and follows its references from there, so it can run
    // again after a reload, when earlier addresses are gone. A failed ASSERT ends only this
    // function; the test that called it goes on.
    void Expect()
    {
        aiMissionActionSequence* sequence =
            static_cast<aiMissionActionSequence*>(objects->FindObjectByPath("global/ai/Evade"));
        ASSERT_NE(sequence, nullptr);
        // The cast above is unchecked, so the type is compared before any field of the sequence is
        // read.
        ASSERT_EQ(sequence->GetObjectType(), aiMissionActionSequence::GetStaticObjectType());
        EXPECT_TRUE(sequence->IsAnOrderedSequence);
        EXPECT_EQ(sequence->LoopCount, 3u);
        ASSERT_EQ(sequence->Maneuvers.size(), 3u);
        aiMissionAction* breakLeft = sequence->Maneuvers[0];
        ASSERT_NE(breakLeft, nullptr);
        // A reference must resolve to the very object in the folder, not to a copy. Slots 0 and 2
        // name the same path and so share one action.
        EXPECT_EQ(breakLeft, objects->FindObjectByPath("global/ai/BreakLeft"));
        EXPECT_EQ(sequence->Maneuvers[2], breakLeft);
        EXPECT_STREQ(breakLeft->Name.c_str(), "Break left");
        EXPECT_EQ(breakLeft->Type, aiMissionActionType_Turn);
        EXPECT_EQ(breakLeft->Direction, aiManeuverDirection_Left);
        ASSERT_EQ(breakLeft->Grades.size(), 2u);
        const aiMissionActionGrade& grade = breakLeft->Grades[0];
        // Every value in this grade differs from the others, so two swapped fields would show. All
        // of them are exact in binary floating point, which is why plain equality works even after
        // a trip through text.
        EXPECT_EQ(grade.Angle, 90.0f);
        EXPECT_EQ(grade.Duration, 2.5f);
        EXPECT_EQ(grade.Aileron, 0.75f);
        EXPECT_EQ(grade.Elevator, -0.5f);
        EXPECT_EQ(grade.Rudder, 0.125f);
        EXPECT_EQ(grade.Assisted, 1);
        EXPECT_EQ(grade.Speed, -1.0f);
        EXPECT_EQ(grade.DurationVariance, 0.5f);
        EXPECT_EQ(grade.AileronVariance, 0.25f);
        EXPECT_EQ(grade.ElevatorVariance, 0.0625f);
        EXPECT_EQ(grade.RudderVariance, 0.03125f);
        // The second grade keeps the defaults where the file gives nothing.
        EXPECT_EQ(breakLeft->Grades[1].Speed, 150.0f);
        // Element 0 holds 90 and 1 in these two fields, so the zeros also show that nothing
        // carries over from the element before.
        EXPECT_EQ(breakLeft->Grades[1].Angle, 0.0f);
        EXPECT_EQ(breakLeft->Grades[1].Assisted, 0);

        const aiMissionAction* split = sequence->Maneuvers[1];
        ASSERT_NE(split, nullptr);
        // The file gives this action no Name, which reads as an empty string.
        EXPECT_STREQ(split->Name.c_str(), "");
        EXPECT_EQ(split->Type, aiMissionActionType_UpsideDownDive);
        EXPECT_EQ(split->Direction, aiManeuverDirection_Random);
        // An element without attributes still counts: it makes one grade, all defaults.
        ASSERT_EQ(split->Grades.size(), 1u);
        EXPECT_EQ(split->Grades[0].Duration, 0.0f);
    }
};
} // namespace

TEST_F(aiMissionActionSequenceDatabase, TypesAndEnumerationsAreRegistered)
{
    const struct
    {
        const char* type;
        std::vector<const char*> attributes;
    } types_[] = {
        {"aiMissionActionGrade",
         {"Angle", "Duration", "Aileron", "Elevator", "Rudder", "Assisted", "Speed", "DurationVariance",
          "AileronVariance", "ElevatorVariance", "RudderVariance"}},
        {"aiMissionAction", {"Name", "Type", "Direction", "Grades"}},
        {"aiMissionActionSequence", {"IsAnOrderedSequence", "LoopCount", "Maneuvers"}},
    };
    for (const auto& t : types_)
    {
        dbObjectType* type = types->FindObjectType(t.type);
        ASSERT_NE(type, nullptr) << t.type;
        for (const char* attribute : t.attributes)
            EXPECT_NE(type->FindAttribute(attribute), nullptr) << t.type << "." << attribute;
    }
    // The registry and the class must hand out the same descriptor, because the type check in
    // Expect compares the two.
    EXPECT_EQ(types->FindObjectType("aiMissionAction"), aiMissionAction::GetStaticObjectType());

    // New records are all defaults.
    const aiMissionAction action;
    EXPECT_EQ(action.Type, aiMissionActionType_None);
    EXPECT_EQ(action.Direction, aiManeuverDirection_Straight);
    EXPECT_TRUE(action.Grades.empty());
    const aiMissionActionSequence sequence;
    EXPECT_FALSE(sequence.IsAnOrderedSequence);
    EXPECT_EQ(sequence.LoopCount, 0u);

    // Both enumerations sit in the root scope under their names, values equal to their position.
    const struct
    {
        const char* name;
        dbEnumType* registered;
        const char* const* names;
        int32_t count;
    } enums[] = {
        {"aiMissionActionType", aiMissionActionType_GetEnumType(), k_aiMissionActionTypeNames, aiMissionActionType_Count},
        {"aiManeuverDirection", aiManeuverDirection_GetEnumType(), k_aiManeuverDirectionNames, aiManeuverDirection_Count},
    };
    for (const auto& e : enums)
    {
        // Enumerations are looked up as attributes of the root type, hence the downcast; the
        // comparison with the registered pointer confirms what was found.
        dbEnumType* found = static_cast<dbEnumType*>(types->GetRootType()->FindAttribute(e.name));
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found, e.registered);
        // The count is asserted first because it bounds the loop below, which indexes both the
        // registered values and the name table.
        ASSERT_EQ(found->GetValueCount(), e.count);
        for (int32_t i = 0; i < e.count; ++i)
            EXPECT_STREQ(found->GetValueName(i), e.names[i]);
    }
    // The loop compares two lists of names and would not notice if both were out of step with the
    // enumerators. These two checks tie a name to its enumerator.
    EXPECT_STREQ(k_aiMissionActionTypeNames[aiMissionActionType_Immelmann], "Immelmann");
    EXPECT_STREQ(k_aiManeuverDirectionNames[aiManeuverDirection_Straight], "Straight");
}

TEST_F(aiMissionActionSequenceDatabase, LoadFromAnObjectFileAndThroughTheDatabaseTool)
{
    dbFolder* out = nullptr;
    ASSERT_TRUE(dbXmlObjectReader_ReadString(types, root, k_sequenceFile, &out, false));
    Expect();

    // The two loads below read global.db.w32 and back.xml, which this call leaves behind, so it
    // must succeed before they are tried.
    ASSERT_NO_FATAL_FAILURE(RoundTripGlobalThroughTool());

    // Clearing first means the look-ups can find only what the binary file brings. The root folder
    // itself is used again afterwards, so it has to outlive the clearing.
    objects->Clear();
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/global", Path("global.db.w32").c_str(), dbByteOrder_Default, -1));
    Expect();
    objects->Clear();
    out = nullptr;
    ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, root, Path("back.xml").c_str(), &out, false));
    Expect();
}

TEST_F(aiMissionActionSequenceDatabase, MalformedRecordsAreReportedAndNeverCrash)
{
    const char* const documents[] = {
        "<dbNamedObject name=\"a\" type=\"aiMissionAction\"><dbAttribute name=\"Type\" value=\"Barrel\" />"
        "</dbNamedObject>",
        "<dbNamedObject name=\"b\" type=\"aiMissionAction\"><dbAttribute name=\"Direction\" value=\"Up\" />"
        "</dbNamedObject>",
        "<dbNamedObject name=\"s\" type=\"aiMissionActionSequence\"><dbVector name=\"Maneuvers\" size=\"1\">"
        "<dbVectorElement value=\"/global/nowhere\" /></dbVector></dbNamedObject>",
        "<dbNamedObject name=\"g\" type=\"aiMissionAction\"><dbVector name=\"Grades\" size=\"1\"><dbVectorElement>"
        "<dbAttribute name=\"Speed\" value=\"fast\" /></dbVectorElement></dbVector></dbNamedObject>",
        "<dbNamedObject name=\"c\" type=\"aiMissionActionSequence\"><dbAttribute name=\"LoopCount",
    };
    for (const char* document : documents)
    {
        // A new capture for each document, so that a message about an earlier one can't satisfy
        // the check.
        twLogCapture log;
        dbFolder* out = nullptr;
        const bool read = dbXmlObjectReader_ReadString(types, root->CreateFolderPath("bad"), document, &out, false);
        // A document may be refused, or accepted with something in the log, but not accepted in
        // silence. An unknown enumerator such as "Barrel" may therefore still return true if it
        // was reported.
        EXPECT_FALSE(read && log.Text().empty()) << document;
        objects->Clear();
    }

    // A binary file cut short loads nothing broken.
    dbFolder* out = nullptr;
    ASSERT_TRUE(dbXmlObjectReader_ReadString(types, root, k_sequenceFile, &out, false));
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/global", Path("good.db.w32").c_str(), dbByteOrder_Default, -1));
    const std::string bytes = twReadFile(Path("good.db.w32"));
    // With more than 64 bytes, the cut at 40 is sure to shorten the file.
    ASSERT_GT(bytes.size(), 64u);
    for (size_t cut : {size_t(1), size_t(40), bytes.size() / 2, bytes.size() - 1})
    {
        twLogCapture log;
        objects->Clear();
        {
            // The inner block closes the stream, and so flushes it, before the loader opens the
            // file.
            std::ofstream file(Path("cut.db.w32"), std::ios::binary);
            file.write(bytes.data(), std::streamsize(cut));
        }
        // The result is not checked. What counts is that the call returns and that the next Clear
        // can take down whatever was loaded.
        dbSerialiser_LoadFile(types, objects, "/global", Path("cut.db.w32").c_str(), dbByteOrder_Default, -1);
    }
    objects->Clear();
}
