/*
 * Checks the collision records as the database handles them, from a fresh record's defaults
 * through editing by attribute name to storage in XML and binary files. Most tests make a record
 * through the type registry, reach a member by its attribute name and compare the result with the
 * plain C++ field, so the registered description and the class have to agree. Occlusion zones get
 * tests of their own because their side planes are derived from two stored fields and have to be
 * rebuilt whenever either changes. The file tests fill the object tree, save it, clear it and load
 * it again, so what they compare has really passed through the file. Attribute order is checked in
 * a child process with a new registry, because lookups may sort the shared one.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CN_RecordsTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Table.h"

namespace
{
// Lists the value names of an enumeration attribute in index order. A missing attribute, or one of
// another kind, gives an empty list, so the caller's comparison fails instead of the test
// crashing. The type itself must not be null.
std::vector<std::string> EnumNames(dbObjectType* type, const char* attribute)
{
    std::vector<std::string> names;
    dbAttributeType* found = type->FindAttribute(attribute);
    // The kind is tested before the static_cast below, which checks nothing at run time: an
    // attribute of another kind would be read as a dbEnumType.
    if (found == nullptr || found->GetKind() != dbAttributeKind_Enum)
        return names;
    dbEnumType* enumeration = static_cast<dbEnumType*>(found);
    for (int32_t i = 0; i < enumeration->GetValueCount(); ++i)
        names.push_back(enumeration->GetValueName(i));
    return names;
}

// Compares component by component with a tolerance, because turning a normal by sine and cosine
// leaves rounding behind: the cosine of 90 degrees in float is a tiny number and not exactly 0. A
// failure is reported at the lines in here, so the calling test has to be found from the test
// name.
void ExpectNear(const maVector3D& a, const maVector3D& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}  // namespace

class cnCollisionRecordsTest : public cnRecordsFixture
{
protected:
    // Every type whose registered attributes differ from the expected order, with what it has.
    std::string RegistrationOrderMismatches();
};

// Covers records built straight by their constructors and a template made with no parent. Floats
// are compared exactly because the defaults are assigned values such as 1.0 and 3.0, not results
// of arithmetic.
TEST_F(cnCollisionRecordsTest, NewRecordsHoldTheirDefaults)
{
    cnCollisionSettings settings;
    EXPECT_EQ(settings.ScaleModelsVsPlayerProjectilesAtZeroRange, 1.0f);
    EXPECT_EQ(settings.ScaleModelsVsPlayerCrosshairAtZeroRange, 1.0f);
    EXPECT_EQ(settings.ScaleModelsVsPlayerProjectilesAtWeaponRange, 3.0f);
    EXPECT_EQ(settings.ScaleModelsVsPlayerCrosshairAtWeaponRange, 3.0f);
    EXPECT_EQ(settings.CrosshairTestType, cnHitTestType_BoundingVolume);
    EXPECT_STREQ(settings.BreakApart.ForceDeathType.c_str(), "");
    EXPECT_EQ(settings.BreakApart.OctopusSettings.LargeChunkVolume, 1.0f);
    EXPECT_EQ(settings.BreakApart.OctopusSettings.LargeChunkMaxPieces, 1);
    EXPECT_EQ(settings.BreakApart.OctopusSettings.SmallChunkPercentage, 1.0f);
    EXPECT_TRUE(settings.BreakApart.OctopusSettings.CarcassAlwaysContains.empty());
    EXPECT_TRUE(settings.BreakApart.OctopusSettings.CarcassContainsOneOf.empty());
    EXPECT_STREQ(settings.GetName(), "");
    // The scale pairs by weapon class.
    EXPECT_EQ(settings.GetScaleAtZeroRange(cnCollisionSettings::WeaponClass_Crosshair), 1.0f);
    EXPECT_EQ(settings.GetScaleAtWeaponRange(cnCollisionSettings::WeaponClass_Projectiles), 3.0f);
    // Both weapon-range fields default to 3.0, so an answer of 1.0 for index 2 shows that it reads
    // neither of them and falls back to an unscaled model.
    EXPECT_EQ(settings.GetScaleAtWeaponRange(2), 1.0f);

    // Made with a null parent, so the test hands it back to its type's DestroyInstance once the
    // checks are done.
    cnHitLocationTemplate* made = Make<cnHitLocationTemplate>(nullptr, "t");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->AKZTargetType, cnAKZTargetType_None);
    EXPECT_EQ(made->ActiveCondition, cnHitLocationTemplate::ActiveCondition_None);
    // 7 is also the class that a bound template gets when its name matches no known part, so an
    // unbound template and an unrecognised one look the same here.
    EXPECT_EQ(made->GetPartClass(), 7);
    EXPECT_EQ(made->GetTurretIndex(), -1);
    // Index 0 doesn't promise that a death exists. It is the starting value as well as the
    // fallback for a name that can't be resolved.
    EXPECT_EQ(made->GetDeathIndex(), 0);
    EXPECT_EQ(made->GetNodeCount(), 0);
    EXPECT_EQ(made->GetHitBox(), nullptr);
    EXPECT_EQ(made->UserType, 0u);
    EXPECT_EQ(made->MaxHealth, 0.0f);
    types->FindObjectType("cnHitLocationTemplate")->DestroyInstance(made, false);

    cnCollisionModelPrototype prototype;
    // Holds even for this prototype on the stack, so the answer says nothing about whether the
    // record sits in a folder.
    EXPECT_TRUE(prototype.IsOwnedByDatabase());
    EXPECT_EQ(prototype.GetEnginePrototype(), nullptr);
    EXPECT_EQ(prototype.Mass, 0.0f);
    EXPECT_EQ(prototype.GetDeathCount(), 0);
}

// Repeats the default checks for records made by the registry and for elements added by resizing a
// vector attribute. Those paths work from the registered type, so they could miss a default that
// the constructor sets.
TEST_F(cnCollisionRecordsTest, DatabaseMadeRecordsAndVectorElementsTakeTheirDefaults)
{
    cnPlaneChunkSpec* spec = Make<cnPlaneChunkSpec>(root, "spec");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->ChunkType, cnPlaneChunkType_None);
    // None is the last enumerator, not the first. A record whose memory was merely zeroed would
    // read as chunk type 0, LeftWing, so the default has to be assigned explicitly.
    EXPECT_EQ(int32_t(spec->ChunkType), 25);
    EXPECT_EQ(spec->DangleDuration, 0.0f);
    EXPECT_EQ(spec->GetChunkNodeCount(), 0);

    cnCollisionSettings* settings = Make<cnCollisionSettings>(root, "CollisionSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->ScaleModelsVsPlayerCrosshairAtWeaponRange, 3.0f);
    EXPECT_EQ(settings->BreakApart.OctopusSettings.LargeChunkMaxPieces, 1);

    // Elements the database inserts into the vectors.
    cnCollisionModelPrototype* prototype = Make<cnCollisionModelPrototype>(root, "CollisionModel");
    ASSERT_NE(prototype, nullptr);
    dbObjectType* type = prototype->GetObjectType();
    // Resizing through the attribute is how elements get in without the C++ type being known. The
    // casts rely on these three names being registered as vectors; Resize takes the record that
    // holds the vector and the new count.
    static_cast<dbVectorType*>(type->FindAttribute("HitLocationDeaths"))->Resize(prototype, 2);
    static_cast<dbVectorType*>(type->FindAttribute("HitLocationTemplates"))->Resize(prototype, 1);
    static_cast<dbVectorType*>(type->FindAttribute("ChunkSpecs"))->Resize(prototype, 1);
    // An ASSERT, because the next lines index element 1 and would read past the end of a shorter
    // vector.
    ASSERT_EQ(prototype->GetDeathCount(), 2);
    EXPECT_STREQ(prototype->HitLocationDeaths[1].Name.c_str(), "Unknown");
    EXPECT_EQ(prototype->HitLocationDeaths[1].FrequencyWeight, 0.0f);
    // A vector of references grows with null entries, whereas the vector of deaths above grows
    // with constructed records.
    EXPECT_EQ(prototype->HitLocationTemplates[0], nullptr);
    EXPECT_EQ(prototype->ChunkSpecs[0], nullptr);
    EXPECT_EQ(prototype->GetHitLocationTemplate(0), nullptr);
    // Index 1 is past the single element and index 0 is an empty slot, yet both answer null. A
    // caller can't tell the cases apart and has to test the pointer even for an index below the
    // count.
    EXPECT_EQ(prototype->GetHitLocationTemplate(1), nullptr);
    EXPECT_EQ(prototype->GetChunkSpec(-1), nullptr);

    cnHitLocationTemplate* hitLocation = Make<cnHitLocationTemplate>(root, "wing");
    static_cast<dbVectorType*>(hitLocation->GetObjectType()->FindAttribute("AceKillOcclusionZones"))
        ->Resize(hitLocation, 1);
    ASSERT_EQ(hitLocation->GetOcclusionZoneCount(), 1);
    // With face 0 and all four angles at 0 the new zone is closed, which is what the two point
    // checks below depend on.
    EXPECT_EQ(hitLocation->GetOcclusionZone(0)->Faces, 0u);
    EXPECT_EQ(hitLocation->GetOcclusionZone(0)->Angles.w, 0.0f);
    // Its planes are built: the zone holds the x axis and nothing beside it.
    EXPECT_TRUE(hitLocation->IsPointOccluded(maVector3D(5.0f, 0.0f, 0.0f)));
    // A step of 0.01 to the side at a distance of 5 is about a tenth of a degree and already falls
    // outside, so a closed zone has no noticeable tolerance around its axis.
    EXPECT_FALSE(hitLocation->IsPointOccluded(maVector3D(5.0f, 0.01f, 0.0f)));

    // The dotted path leads into records embedded in the settings. Resize is therefore given the
    // embedded OctopusSettings, the record that directly holds the vector, and not the outer
    // settings object.
    static_cast<dbVectorType*>(
        settings->GetObjectType()->FindAttribute("BreakApart.OctopusSettings.CarcassContainsOneOf"))
        ->Resize(&settings->BreakApart.OctopusSettings, 1);
    ASSERT_EQ(settings->BreakApart.OctopusSettings.CarcassContainsOneOf.size(), 1u);
    EXPECT_TRUE(settings->BreakApart.OctopusSettings.CarcassContainsOneOf[0].NodeNames.empty());
}

// The position of a name in the list is the number it stands for, so inserting or moving a value
// changes what stored numbers mean. The short enumerations are compared whole, which also catches
// an added value; the long one is checked by its size and a few fixed positions.
TEST_F(cnCollisionRecordsTest, EnumerationsHoldTheirValuesInOrder)
{
    const std::vector<std::string> hitTests = EnumNames(cnCollisionSettings::GetStaticObjectType(), "CrosshairTestType");
    EXPECT_EQ(hitTests, (std::vector<std::string>{"BoundingVolume", "HitLocations", "Mesh", "MeshInHitLocations"}));

    dbObjectType* templateType = cnHitLocationTemplate::GetStaticObjectType();
    EXPECT_EQ(EnumNames(templateType, "ActiveCondition"),
              (std::vector<std::string>{"None", "BombsInside", "BombDoorsOpen"}));
    EXPECT_EQ(EnumNames(templateType, "AKZTargetType"),
              (std::vector<std::string>{"None", "LeftWing", "RightWing", "Cockpit", "FuelTank", "Turret", "BombBay",
                                        "Engine"}));

    const std::vector<std::string> chunks = EnumNames(cnPlaneChunkSpec::GetStaticObjectType(), "ChunkType");
    // Stops here on a wrong size, since positions up to 25 are read below.
    ASSERT_EQ(chunks.size(), 26u);
    EXPECT_EQ(chunks[0], "LeftWing");
    EXPECT_EQ(chunks[13], "Cowling_0_0");
    EXPECT_EQ(chunks[24], "RightWingTip");
    EXPECT_EQ(chunks[25], "None");
    // Ties the name table to the C++ enumerator: position 24 in the list and the constant both
    // mean RightWingTip. If they drifted apart, text would set a different part from the one the
    // code tests for.
    EXPECT_EQ(int32_t(cnPlaneChunkType_RightWingTip), 24);

    // Names of the ace-kill target types as the ace-kill mode uses them.
    EXPECT_STREQ(cnAKZTargetType_GetName(0), "None");
    EXPECT_STREQ(cnAKZTargetType_GetName(7), "Engine");
    EXPECT_STREQ(cnAKZTargetType_GetName(8), "Invalid");
    EXPECT_STREQ(cnAKZTargetType_GetName(-1), "Invalid");

    // Values are read and written by name.
    cnPlaneChunkSpec* spec = Make<cnPlaneChunkSpec>(root, "spec");
    // Goes in as text, is checked as the enumerator and comes out as text again, so an error in
    // one direction can't be hidden by the opposite error in the other. The buffer's size is
    // passed along and has ample room for the name and its terminator.
    EXPECT_TRUE(spec->SetAttributeText("ChunkType", "Cowling_2_1"));
    EXPECT_EQ(spec->ChunkType, cnPlaneChunkType_Cowling_2_1);
    char text[64] = {};
    EXPECT_TRUE(spec->GetAttributeText("ChunkType", text, sizeof(text)));
    EXPECT_STREQ(text, "Cowling_2_1");
}

// The child replaces the registry, registers everything again, and exits with 0 if no mismatch was
// found or 1 otherwise. The mismatch text goes to stderr so that a failure shows which type is
// wrong. The empty pattern accepts whatever was printed, which leaves the exit code to decide the
// result. Assigning types there changes the child's copy of the fixture and not the parent's.
TEST_F(cnCollisionRecordsTest, AttributesAreRegisteredInTheirFixedOrders)
{
    // A fresh registry holds every class's attributes in registration order until it sorts them;
    // it is made in a child process, so that this process keeps its own.
    EXPECT_EXIT(
        {
            dbTypeManager::Shutdown();
            types = dbTypeManager::Instance();
            dbStaticRegistration_RunAll();
            const std::string mismatches = RegistrationOrderMismatches();
            std::fputs(mismatches.c_str(), stderr);
            std::exit(mismatches.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Returns an empty string when everything matches, otherwise one line per problem. It reads
// attributes by index first and uses lookup by name just for the handler checks at the end. Call
// it on a registry that has not sorted its attributes yet, or correct registrations will be
// reported as wrong.
std::string cnCollisionRecordsTest::RegistrationOrderMismatches()
{
    // The names stand in the order in which each class has to register them. A new attribute must
    // be entered here at its exact position, not merely somewhere in the list.
    const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
        {"cnCollisionSettings",
         {"ScaleModelsVsPlayerProjectilesAtZeroRange", "ScaleModelsVsPlayerProjectilesAtWeaponRange",
          "ScaleModelsVsPlayerCrosshairAtZeroRange", "ScaleModelsVsPlayerCrosshairAtWeaponRange", "CrosshairTestType",
          "BreakApart"}},
        {"cnBreakApartSettings", {"OctopusSettings", "ForceDeathType"}},
        {"cnOctopusDeathSettings",
         {"LargeChunkVolume", "LargeChunkMaxPieces", "SmallChunkPercentage", "CarcassAlwaysContains",
          "CarcassContainsOneOf"}},
        {"cnOctopusDeathSettings::NodeNameList", {"NodeNames"}},
        {"cnCollisionModelPrototype",
         {"Mass", "MaxAngularVelocity", "HitLocationTemplates", "HitLocationDeaths", "ChunkSpecs"}},
        {"cnHitLocationDeath", {"Name", "FrequencyWeight"}},
        {"cnAceKillOcclusionZone", {"Faces", "Angles"}},
        {"cnHitLocationTemplate",
         {"MaxHealth", "DetachChunkType", "PanelDamageThreshold", "DetachChunkThreshold", "ActiveCondition",
          "CustomDeathFreq", "AKZTargetType", "UserType", "DeathbehaviourName", "HitLocationNames",
          "AceKillTargetNames", "AceKillTargetPilots", "AceKillTargetGunners", "AceKillOcclusionZones",
          "LocationName"}},
        {"cnPlaneChunkSpec",
         {"ChunkType", "CentreOfMass", "DangleAxisOfRotation", "DangleAxisOfRotationSecondary", "DanglePivotPoint",
          "DangleMinRotation", "DangleMaxRotation", "DangleMinRotationSecondary", "DangleMaxRotationSecondary",
          "DangleDuration", "DangleJitterStrength", "DangleJitterStrengthSecondary", "DangleOffset",
          "InitialRotationalVelocity", "InitialRotationalVelocityVariance", "RotationTransitionTime",
          "FinalRotationalVelocity", "FinalRotationalVelocityVariance", "CurrentVelocityFactor",
          "AdditiveInitialLocalVelocity", "AdditiveInitialLocalVelocityVariance", "Acceleration",
          "AccelerationVariancePercent", "ChunkNodeNames"}},
    };
    std::string mismatches;
    // A problem with one type doesn't end the loop, so a single run reports every type in the
    // table that differs.
    for (const auto& [typeName, names] : expected)
    {
        dbObjectType* type = types->FindObjectType(typeName);
        if (type == nullptr)
        {
            mismatches += std::string(typeName) + ": not registered\n";
            continue;
        }
        type->Resolve();
        std::vector<std::string> actual;
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            actual.push_back(type->GetAttribute(i)->GetName());
        // Comparing whole lists catches a missing, an extra and a swapped attribute alike. The
        // report prints the order found: if the zone's two fields were swapped, it would read
        // "cnAceKillOcclusionZone: Angles Faces".
        if (actual != names)
        {
            mismatches += std::string(typeName) + ":";
            for (const std::string& name : actual)
                mismatches += " " + name;
            mismatches += "\n";
        }
        // Every class names dbNamedObject as its base.
        if (std::string(type->GetBaseTypeName()) != "dbNamedObject")
            mismatches += std::string(typeName) + ": base " + type->GetBaseTypeName() + "\n";
    }
    // Only the zone fields and the zone list carry change handlers.
    dbObjectType* zone = types->FindObjectType("cnAceKillOcclusionZone");
    dbObjectType* hitLocation = types->FindObjectType("cnHitLocationTemplate");
    // A list's handler sits on its element type.
    auto handled = [](dbObjectType* type, const char* name) {
        // A missing type or attribute counts as having no handler, so it shows up as a 0 in the
        // report instead of a null access.
        dbAttributeType* attribute = type != nullptr ? type->FindAttribute(name) : nullptr;
        if (attribute != nullptr && attribute->GetKind() == dbAttributeKind_Vector)
            attribute = static_cast<dbVectorType*>(attribute)->GetElementType();
        return attribute != nullptr && attribute->GetChangeCallback() != nullptr;
    };
    // The last entry is the counter-check: MaxHealth must have no handler. Without it, a registry
    // that attached a handler to everything would pass.
    const bool handlers[4] = {handled(zone, "Faces"), handled(zone, "Angles"),
                              handled(hitLocation, "AceKillOcclusionZones"), handled(hitLocation, "MaxHealth")};
    // The expected pattern is 1 1 1 0. A report of "change handlers: 1 1 0 0", for example, means
    // that the zone list has lost its handler while the zone's own fields still have theirs.
    if (!handlers[0] || !handlers[1] || !handlers[2] || handlers[3])
    {
        mismatches += "change handlers:";
        for (bool handler : handlers)
            mismatches += handler ? " 1" : " 0";
        mismatches += "\n";
    }
    return mismatches;
}

// Follows the planes through single-field edits, an edit through the template's list and a handler
// called by hand. Each step starts from the state the one before left, so the order of the edits
// matters to the expected normals.
TEST_F(cnCollisionRecordsTest, EditingAZoneRebuildsItsPlanes)
{
    // The planes are rebuilt by change handlers, so notification is on while the attributes are
    // edited and is switched off again at the end.
    types->SetChangeNotification(true);
    cnAceKillOcclusionZone* zone = Make<cnAceKillOcclusionZone>(root, "zone");
    ASSERT_NE(zone, nullptr);
    // Face 0 (+x): the sides start at +y and turn about +x: +y, +z, -y, -z.
    ExpectNear(zone->GetNormal(0), maVector3D(0.0f, 1.0f, 0.0f));
    ExpectNear(zone->GetNormal(1), maVector3D(0.0f, 0.0f, 1.0f));
    ExpectNear(zone->GetNormal(2), maVector3D(0.0f, -1.0f, 0.0f));
    ExpectNear(zone->GetNormal(3), maVector3D(0.0f, 0.0f, -1.0f));

    ASSERT_TRUE(zone->SetAttributeText("Angles.x", "90"));
    // Normal 0 turned a quarter about side 1 (+z): +y becomes -x.
    ExpectNear(zone->GetNormal(0), maVector3D(-1.0f, 0.0f, 0.0f));
    // Angles.x opens side 0 and nothing else. The other three angles are still 0, so side 1 stays
    // where the face put it.
    ExpectNear(zone->GetNormal(1), maVector3D(0.0f, 0.0f, 1.0f));

    // Angles.x is still 90 from the edit above, so side 0 of the new face is turned as well. The
    // checks below read sides 1 and 2, whose angles are 0 and whose normals are the plain
    // directions of the face.
    ASSERT_TRUE(zone->SetAttributeText("Faces", "3"));
    // Face 3 (-y): the sides start at face 5 (-z) and turn about -y: -z, +x, +z, -x.
    ExpectNear(zone->GetNormal(1), maVector3D(1.0f, 0.0f, 0.0f));
    ExpectNear(zone->GetNormal(2), maVector3D(0.0f, 0.0f, 1.0f));

    // Through the template's zone list.
    cnHitLocationTemplate* hitLocation = Make<cnHitLocationTemplate>(root, "cockpit");
    // The list is empty before this line. Writing to element 0 by path creates the zone, which
    // keeps its default face 0, and sets one of its angles in the same call.
    ASSERT_TRUE(hitLocation->SetAttributeText("AceKillOcclusionZones[0].Angles.y", "45"));
    ASSERT_EQ(hitLocation->GetOcclusionZoneCount(), 1);
    // The sine and the cosine of 45 degrees, about 0.7071. The expected normal (-h, 0, h) leans
    // back from the face, and points inside the zone lie behind it, so moving forward along +x now
    // leaves room towards +z.
    const float h = std::sqrt(0.5f);
    // Side 1 (+z) turned 45 degrees about side 2 (-y): the zone opens towards the face (+x).
    ExpectNear(hitLocation->GetOcclusionZone(0)->GetNormal(1), maVector3D(-h, 0.0f, h));

    // A change reported for the list as a whole (through a vector element context) rebuilds every
    // zone of the template.
    hitLocation->AceKillOcclusionZones[0].Angles = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    dbVectorType* list =
        static_cast<dbVectorType*>(hitLocation->GetObjectType()->FindAttribute("AceKillOcclusionZones"));
    // Stands in for what an edit would supply: the list, the index 0 of the element and the
    // template that owns the list. The handler needs the owner to reach the other zones, because
    // the element's address alone doesn't lead to it.
    dbVectorElementContext context = {list, 0, hitLocation};
    const dbAttributeChangeInfo info = {list->GetElementType(), &hitLocation->AceKillOcclusionZones[0], 0, &context};
    list->GetElementType()->GetChangeCallback()(&info);
    // With the angle back at 0 the normal is plain +z again, which proves that the planes were
    // recomputed from the fields and not turned further from their previous position.
    ExpectNear(hitLocation->GetOcclusionZone(0)->GetNormal(1), maVector3D(0.0f, 0.0f, 1.0f));
    types->SetChangeNotification(false);
}

// Fixes which points count as inside. A zone is bounded by four planes through the origin whose
// normals point outwards, and a point belongs to it when it lies in front of none of them.
TEST_F(cnCollisionRecordsTest, ZonesHoldTheirOpeningsAndOnlyTheAxisWhenClosed)
{
    cnAceKillOcclusionZone closed;
    closed.Faces = 4;  // +z
    // Fields assigned in C++ need this call before Contains is used, because the planes don't
    // follow the assignment.
    closed.RebuildPlanes();
    EXPECT_TRUE(closed.Contains(maVector3D(0.0f, 0.0f, 3.0f)));
    // When closed, opposite planes coincide and the four meet in the whole line through the
    // origin. The half behind the face is therefore inside too, although the zone faces +z.
    EXPECT_TRUE(closed.Contains(maVector3D(0.0f, 0.0f, -3.0f)));
    EXPECT_FALSE(closed.Contains(maVector3D(0.001f, 0.0f, 3.0f)));
    EXPECT_FALSE(closed.Contains(maVector3D(0.0f, -0.001f, 3.0f)));

    // A 45-degree opening on every side: a square cone along the face.
    cnAceKillOcclusionZone open;
    open.Faces = 1;  // -x
    // Each angle is measured from the face's axis to one side, so 45 on all four gives a full
    // opening of 90 degrees both ways.
    open.Angles = maVector4D(45.0f, 45.0f, 45.0f, 45.0f);
    open.RebuildPlanes();
    EXPECT_TRUE(open.Contains(maVector3D(-10.0f, 0.0f, 0.0f)));
    // At a depth of 10 each side reaches out to 10, so 9 is inside and 11 is outside. This corner
    // point lies about 12.7 from the axis and would fail in a round cone of the same angle; each
    // side is tested on its own.
    EXPECT_TRUE(open.Contains(maVector3D(-10.0f, 9.0f, -9.0f)));
    EXPECT_FALSE(open.Contains(maVector3D(-10.0f, 11.0f, 0.0f)));
    // Once the sides are opened, the half-line behind the face is cut off, unlike in the closed
    // zone above.
    EXPECT_FALSE(open.Contains(maVector3D(10.0f, 0.0f, 0.0f)));

    // Copies keep the planes.
    cnAceKillOcclusionZone copy(open);
    // No RebuildPlanes call is made on the copy, so the planes have to come across along with the
    // fields.
    EXPECT_TRUE(copy.Contains(maVector3D(-10.0f, 9.0f, -9.0f)));
    ExpectNear(copy.GetNormal(2), open.GetNormal(2));
}

// Builds a death and a zone from rows of small tables made on the spot. The constructors look for
// particular columns, so the field names used here are part of what is tested.
TEST_F(cnCollisionRecordsTest, RecordsFromTableRows)
{
    fwDataDefinition deaths;
    deaths.AddField(crString("Name"), fwFieldType_String, 32, true, true, crString(""));
    // The column is called GeneralFrequencyWeight while the record's field is FrequencyWeight.
    // Renaming either one alone would break the link between them.
    deaths.AddField(crString("GeneralFrequencyWeight"), fwFieldType_Float, 4, false, false, crString(""));
    fwTable deathTable(crString("Deaths"), deaths);
    fwRecordItem row = deathTable.AddRecord();
    row.SetFieldFromString("Name", "SpinOut");
    row.SetFloat("GeneralFrequencyWeight", 2.5f);
    cnHitLocationDeath death(deathTable.GetRecordAt(0));
    EXPECT_STREQ(death.Name.c_str(), "SpinOut");
    EXPECT_EQ(death.FrequencyWeight, 2.5f);
    // The Name column fills the record's own Name field. The name under which the database knows
    // the object is separate and stays empty for a record built from a row.
    EXPECT_STREQ(death.GetName(), "");
    EXPECT_EQ(death.m_cutscene, nullptr);

    fwDataDefinition zones;
    // The column is the singular Face, while the field it fills is Faces.
    zones.AddField(crString("Face"), fwFieldType_Integer, 4, false, false, crString(""));
    zones.AddField(crString("Angles"), fwFieldType_Vector4, 16, false, false, crString(""));
    fwTable zoneTable(crString("Zones"), zones);
    fwRecordItem zoneRow = zoneTable.AddRecord();
    zoneRow.SetInt("Face", 2);
    // Set by index, where 1 is the second column added above, so adding a column in front of
    // Angles would shift it.
    zoneRow.SetVector4(1u, maVector4D(90.0f, 0.0f, 0.0f, 0.0f));
    // The constructor from a row also has to build the planes: no handler runs and RebuildPlanes
    // isn't called before the normal is checked.
    cnAceKillOcclusionZone zone(zoneTable.GetRecordAt(0));
    EXPECT_EQ(zone.Faces, 2u);
    EXPECT_EQ(zone.Angles.x, 90.0f);
    // Face 2 (+y): side 0 is +z, turned a quarter about side 1 (+x): -y.
    ExpectNear(zone.GetNormal(0), maVector3D(0.0f, -1.0f, 0.0f));
    EXPECT_STREQ(zone.GetName(), "");
}

// Pairs a builder with a checker for the same object tree. BuildGlobal sets the values and
// ExpectGlobal repeats them as literals, so a change in one needs the same change in the other.
class cnCollisionRecordsFileTest : public cnRecordsFixture
{
protected:
    // global/collision/planes/testplane: the prototype, two templates and a chunk spec;
    // global/ai: the collision settings.
    void BuildGlobal()
    {
        dbFolder* model = root->CreateFolderPath("global/collision/planes/testplane");
        dbFolder* ai = root->CreateFolderPath("global/ai");
        cnCollisionSettings* settings = Make<cnCollisionSettings>(ai, "CollisionSettings");
        // Differs from the default of 3.0, so a field lost in a file would show up. The projectile
        // scale is left at its default on purpose of the comparison, to see that an untouched
        // field also survives.
        settings->ScaleModelsVsPlayerCrosshairAtWeaponRange = 4.5f;
        settings->CrosshairTestType = cnHitTestType_MeshInHitLocations;
        settings->BreakApart.ForceDeathType = crString("Explode");
        settings->BreakApart.OctopusSettings.LargeChunkMaxPieces = 3;
        settings->BreakApart.OctopusSettings.CarcassAlwaysContains = {crString("Fuselage")};
        cnOctopusDeathSettings::NodeNameList list;
        list.NodeNames = {crString("WingL"), crString("TailL")};
        settings->BreakApart.OctopusSettings.CarcassContainsOneOf.push_back(list);

        cnHitLocationTemplate* wing = Make<cnHitLocationTemplate>(model, "LeftWing");
        wing->LocationName = crString("COL_LeftWingTip");
        wing->MaxHealth = 40.0f;
        wing->DetachChunkType = 0x3;
        wing->AKZTargetType = cnAKZTargetType_LeftWing;
        wing->ActiveCondition = cnHitLocationTemplate::ActiveCondition_BombDoorsOpen;
        wing->UserType = 1;
        wing->HitLocationNames = {crString("wing_l"), crString("aileron_l")};
        wing->AceKillTargetPilots = {0, 2};
        cnAceKillOcclusionZone zone;
        zone.Faces = 5;
        // Four different angles, so that swapped or repeated components don't go unnoticed. The
        // planes aren't rebuilt here because just the stored fields are compared after loading.
        zone.Angles = maVector4D(10.0f, 20.0f, 30.0f, 40.0f);
        wing->AceKillOcclusionZones.push_back(zone);
        cnHitLocationTemplate* body = Make<cnHitLocationTemplate>(model, "Body");
        body->LocationName = crString("COL_Fuselage");
        body->DeathbehaviourName = crString("Explode");
        cnPlaneChunkSpec* spec = Make<cnPlaneChunkSpec>(model, "LeftWingChunk");
        spec->ChunkType = cnPlaneChunkType_LeftWingTip;
        // Deliberately not of unit length: it must come back with z = 2. Axes are normalised when
        // a chunk spec is bound to an actor, and storing or loading must leave the authored value
        // alone.
        spec->DangleAxisOfRotation = maVector3D(0.0f, 0.0f, 2.0f);
        spec->ChunkNodeNames = {crString("wing_l")};

        cnCollisionModelPrototype* prototype = Make<cnCollisionModelPrototype>(model, "CollisionModel");
        prototype->Mass = 1200.0f;
        prototype->MaxAngularVelocity = maVector3D(1.0f, 2.0f, 3.0f);
        // These are pointers to records living beside the prototype, so a file has to store them
        // as references and find the objects again on loading.
        prototype->HitLocationTemplates = {wing, body};
        prototype->ChunkSpecs = {spec};
        cnHitLocationDeath death;
        death.Name = crString("Explode");
        death.FrequencyWeight = 0.75f;
        // The untouched death comes first, so both the element order and the default name
        // "Unknown" are covered after loading.
        prototype->HitLocationDeaths = {cnHitLocationDeath(), death};
    }

    // Works on whatever the object tree holds at the moment, so the caller has to clear and reload
    // first. A failing ASSERT leaves this function but not the calling test, which goes on to its
    // next step.
    void ExpectGlobal()
    {
        cnCollisionSettings* settings =
            static_cast<cnCollisionSettings*>(objects->FindObjectByPath("global/ai/CollisionSettings"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->ScaleModelsVsPlayerCrosshairAtWeaponRange, 4.5f);
        EXPECT_EQ(settings->ScaleModelsVsPlayerProjectilesAtWeaponRange, 3.0f);
        EXPECT_EQ(settings->CrosshairTestType, cnHitTestType_MeshInHitLocations);
        EXPECT_STREQ(settings->BreakApart.ForceDeathType.c_str(), "Explode");
        EXPECT_EQ(settings->BreakApart.OctopusSettings.LargeChunkMaxPieces, 3);
        ASSERT_EQ(settings->BreakApart.OctopusSettings.CarcassAlwaysContains.size(), 1u);
        ASSERT_EQ(settings->BreakApart.OctopusSettings.CarcassContainsOneOf.size(), 1u);
        ASSERT_EQ(settings->BreakApart.OctopusSettings.CarcassContainsOneOf[0].NodeNames.size(), 2u);
        EXPECT_STREQ(settings->BreakApart.OctopusSettings.CarcassContainsOneOf[0].NodeNames[1].c_str(), "TailL");

        cnCollisionModelPrototype* prototype = static_cast<cnCollisionModelPrototype*>(
            objects->FindObjectByPath("global/collision/planes/testplane/CollisionModel"));
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->Mass, 1200.0f);
        EXPECT_EQ(prototype->MaxAngularVelocity.z, 3.0f);
        ASSERT_EQ(prototype->GetHitLocationTemplateCount(), 2);
        cnHitLocationTemplate* wing = prototype->GetHitLocationTemplate(0);
        ASSERT_NE(wing, nullptr);
        // Comparing addresses shows that the prototype refers to the very template in the folder
        // and not to a second copy with equal values.
        EXPECT_EQ(wing, objects->FindObjectByPath("global/collision/planes/testplane/LeftWing"));
        EXPECT_STREQ(wing->LocationName.c_str(), "COL_LeftWingTip");
        EXPECT_EQ(wing->MaxHealth, 40.0f);
        EXPECT_EQ(wing->DetachChunkType, 3u);
        EXPECT_EQ(wing->AKZTargetType, cnAKZTargetType_LeftWing);
        EXPECT_EQ(wing->ActiveCondition, cnHitLocationTemplate::ActiveCondition_BombDoorsOpen);
        EXPECT_EQ(wing->UserType, 1u);
        ASSERT_EQ(wing->HitLocationNames.size(), 2u);
        EXPECT_STREQ(wing->HitLocationNames[1].c_str(), "aileron_l");
        EXPECT_EQ(wing->GetAceKillTargetPilotCount(), 2);
        EXPECT_EQ(wing->GetAceKillTargetPilot(1), 2u);
        ASSERT_EQ(wing->GetOcclusionZoneCount(), 1);
        EXPECT_EQ(wing->GetOcclusionZone(0)->Faces, 5u);
        EXPECT_EQ(wing->GetOcclusionZone(0)->Angles.w, 40.0f);
        EXPECT_STREQ(prototype->GetHitLocationTemplate(1)->DeathbehaviourName.c_str(), "Explode");
        ASSERT_EQ(prototype->GetDeathCount(), 2);
        EXPECT_STREQ(prototype->HitLocationDeaths[0].Name.c_str(), "Unknown");
        EXPECT_STREQ(prototype->HitLocationDeaths[1].Name.c_str(), "Explode");
        EXPECT_EQ(prototype->HitLocationDeaths[1].FrequencyWeight, 0.75f);
        ASSERT_EQ(prototype->GetChunkSpecCount(), 1);
        cnPlaneChunkSpec* spec = prototype->GetChunkSpec(0);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->ChunkType, cnPlaneChunkType_LeftWingTip);
        EXPECT_EQ(spec->DangleAxisOfRotation.z, 2.0f);
        ASSERT_EQ(spec->ChunkNodeNames.size(), 1u);
        // Loaded records belong to the database.
        EXPECT_TRUE(prototype->IsOwnedByDatabase());
    }
};

// Runs the same tree through XML, then binary, then XML again. Checking after each load tells
// which format lost a value, and the final text comparison covers the fields that ExpectGlobal
// doesn't look at.
TEST_F(cnCollisionRecordsFileTest, XmlBinaryXmlRoundTripKeepsEveryField)
{
    BuildGlobal();
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(root->FindFolder("global"), Path("one.xml").c_str(), true));
    const std::string first = twReadFile(Path("one.xml"));
    // Without clearing, the checks would find the records that BuildGlobal made and pass even if
    // the reader did nothing. The root folder is still used afterwards, so clearing has to leave
    // it in place.
    objects->Clear();
    dbFolder* out = nullptr;
    ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, root, Path("one.xml").c_str(), &out, false));
    ExpectGlobal();

    // Saved from the records that the XML reader made, not from the original ones, so an error in
    // the first step would carry on into this one.
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/global", Path("global.db.w32").c_str(), dbByteOrder_Default, -1));
    objects->Clear();
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/global", Path("global.db.w32").c_str(), dbByteOrder_Default, -1));
    ExpectGlobal();

    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(root->FindFolder("global"), Path("two.xml").c_str(), true));
    // Equal texts also require the objects, attributes and elements to come out in the same order
    // as the first time.
    EXPECT_EQ(first, twReadFile(Path("two.xml")));
}

// Feeds damaged XML and damaged binary files to the readers. The demands differ: bad XML must be
// refused or logged, a shortened binary file must be refused, and a file with a changed byte may
// load as long as the process survives it.
TEST_F(cnCollisionRecordsFileTest, MalformedRecordsAreReportedAndNeverCrash)
{
    const char* const documents[] = {
        // An enumeration value that does not exist.
        "<dbNamedObject name=\"s\" type=\"cnPlaneChunkSpec\"><dbAttribute name=\"ChunkType\" value=\"Wingtip9\" />"
        "</dbNamedObject>",
        // Text for a number.
        "<dbNamedObject name=\"t\" type=\"cnHitLocationTemplate\"><dbAttribute name=\"MaxHealth\" value=\"lots\" />"
        "</dbNamedObject>",
        // A reference to nothing.
        "<dbNamedObject name=\"q\" type=\"cnCollisionModelPrototype\"><dbVector name=\"ChunkSpecs\" size=\"1\">"
        "<dbVectorElement value=\"/global/nowhere\" /></dbVector></dbNamedObject>",
        // Cut short.
        "<dbNamedObject name=\"c\" type=\"cnCollisionSettings\"><dbAttribute name=\"BreakApart",
        // An embedded record with an attribute it does not have.
        "<dbNamedObject name=\"d\" type=\"cnCollisionSettings\"><dbObject name=\"BreakApart\">"
        "<dbAttribute name=\"Nonsense\" value=\"1\" /></dbObject></dbNamedObject>",
    };
    for (const char* document : documents)
    {
        // A new capture for each document, so that a message about one can't cover up silence
        // about the next.
        twLogCapture log;
        dbFolder* folder = root->CreateFolderPath("bad");
        dbFolder* out = nullptr;
        const bool read = dbXmlObjectReader_ReadString(types, folder, document, &out, false);
        // Fails in just one case: the reader reports success and has logged nothing. Refusing the
        // document is enough, and so is accepting it with a message.
        EXPECT_FALSE(read && log.Text().empty()) << document;
        objects->Clear();
    }
    // A vector whose size disagrees with its elements is read as far as it goes.
    {
        // The declared size is -4 while one element follows. The result isn't checked; the test is
        // that reading, and then destroying whatever was made, both finish.
        twLogCapture log;
        dbFolder* out = nullptr;
        dbXmlObjectReader_ReadString(types, root->CreateFolderPath("bad"),
                                     "<dbNamedObject name=\"p\" type=\"cnCollisionModelPrototype\">"
                                     "<dbVector name=\"HitLocationDeaths\" size=\"-4\"><dbVectorElement>"
                                     "<dbAttribute name=\"Name\" value=\"x\" /></dbVectorElement></dbVector>"
                                     "</dbNamedObject>",
                                     &out, false);
        objects->Clear();
    }

    // A binary file cut at every length, and one with its bytes flipped, loads nothing broken.
    BuildGlobal();
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/global", Path("good.db.w32").c_str(), dbByteOrder_Default, -1));
    // The good file is kept in memory because the objects it came from are cleared in the loops
    // below, and every damaged file is made from these same bytes.
    const std::string bytes = twReadFile(Path("good.db.w32"));
    // Makes sure that the cut at 37 and the first flipped position at 40 lie inside the file;
    // otherwise a cut would not shorten anything and the second loop might not run.
    ASSERT_GT(bytes.size(), 64u);
    // From almost nothing to almost everything: a file of 900 bytes would be cut to 1, 37, 300,
    // 450 and 899.
    for (size_t cut : {size_t(1), size_t(37), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
    {
        twLogCapture log;
        objects->Clear();
        const std::string path = Path("cut.db.w32");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, cut, file);
        std::fclose(file);
        // Even a file that lacks just its last byte must be refused, so the reader can't accept
        // data merely because the records it needed had arrived.
        EXPECT_FALSE(dbSerialiser_LoadFile(types, objects, "/global", path.c_str(), dbByteOrder_Default, -1)) << cut;
    }
    // The step of 29 leaves a remainder of 1 when divided by 4, so the positions 40, 69, 98 and
    // 127 hit all four bytes of a 4-byte value in turn.
    for (size_t at = 40; at < bytes.size(); at += 29)
    {
        twLogCapture log;
        // Also part of the test: it destroys whatever the previous damaged file managed to load.
        objects->Clear();
        std::string damaged = bytes;
        // Exclusive or with a value other than 0 is sure to change the byte. Starting from a new
        // copy each time keeps the damage to one byte per file.
        damaged[at] = char(damaged[at] ^ 0x5A);
        const std::string path = Path("flipped.db.w32");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), file);
        std::fclose(file);
        // Either refused or loaded; the records it made are whole enough to destroy.
        dbSerialiser_LoadFile(types, objects, "/global", path.c_str(), dbByteOrder_Default, -1);
    }
}
