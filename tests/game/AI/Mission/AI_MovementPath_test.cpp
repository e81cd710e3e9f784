/*
 * Builds movement paths from small XML fragments over a four-waypoint map and checks the spline,
 * length, flags and IDs that come out. The fixture sets up the map before each test, and its Load
 * wraps the given settings in a root element and hands them to aiMovementPath::Load, so each case
 * spells out just the elements it is about. Further tests reverse and orient loaded paths, reach
 * the fields through the type database, and write a path for the other byte order and swap it
 * back. The last one expects loading to end the process when a waypoint ID is not in the map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI_RouteTestSupport.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Maths/MA_Curve.h"
#include "Memory/MEM_PoolTable.h"
#include "String/CR_Endian.h"
#include "AI_SplineTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Equality is exact, with no tolerance: the spline is compared bit by bit and the other fields
// with ==. It therefore suits results that copy or swap values, and would fail on points that were
// recomputed with rounding. Padding after the two flags is not looked at.
bool SamePath(const aiMovementPath& a, const aiMovementPath& b)
{
    return std::memcmp(&a.Spline, &b.Spline, sizeof(a.Spline)) == 0 && a.Length == b.Length &&
           a.IsCurve == b.IsCurve && a.IsTunnel == b.IsTunnel && a.ID == b.ID &&
           a.StartWaypointID == b.StartWaypointID && a.EndWaypointID == b.EndWaypointID;
}

// Waypoints 1 (origin), 2 (100 along x, take-off), 3 (take-off at the origin), 4 (30, 40, 0).
class MovementPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second argument is the ID that paths refer to; the first just counts from 0.
        // Waypoints 1 and 3 share a position on purpose, to give a path with coincident ends, and
        // 4 lies at distance 50 from the origin (a 3-4-5 triangle).
        const aiWaypoint waypoints[] = {
            twMakeWaypoint(0, 1, maVector3D(0, 0, 0)),
            twMakeWaypoint(1, 2, maVector3D(100, 0, 0), aiWaypointHint_Takeoff),
            twMakeWaypoint(2, 3, maVector3D(0, 0, 0), aiWaypointHint_Takeoff),
            twMakeWaypoint(3, 4, maVector3D(30, 40, 0)),
        };
        m_map.SetWaypoints(waypoints, 4);
    }

    aiMovementPath Load(const std::string& settings)
    {
        twXmlDocument document("<MovementPath>" + settings + "</MovementPath>");
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void.
        EXPECT_NE(document.Root(), nullptr);
        return aiMovementPath::Load(document.Root(), m_map);
    }

    aiWaypointMap m_map;
};
}  // namespace

TEST_F(MovementPathTest, CurvedOrStraightByIsCurve)
{
    // Leaving the element out or writing "Default" gives a curve, "true" is matched in either
    // case, and other text such as "1" gives a straight path.
    struct Case
    {
        const char* isCurve;  // null: absent
        uint8_t curved;
    } cases[] = {{nullptr, 1}, {"Default", 1}, {"true", 1}, {"TRUE", 1}, {"false", 0}, {"False", 0}, {"1", 0}};
    for (const Case& c : cases)
    {
        std::string settings = "<ID>9</ID><StartWaypoint>1</StartWaypoint><EndWaypoint>4</EndWaypoint>";
        if (c.isCurve != nullptr)
            settings += std::string("<IsCurve>") + c.isCurve + "</IsCurve>";
        const aiMovementPath path = Load(settings);
        const char* label = c.isCurve ? c.isCurve : "(absent)";
        EXPECT_EQ(path.IsCurve, c.curved) << label;
        EXPECT_EQ(path.ID, 9) << label;
        EXPECT_EQ(path.StartWaypointID, 1u) << label;
        EXPECT_EQ(path.EndWaypointID, 4u) << label;
        EXPECT_EQ(path.IsTunnel, 0) << label;
        // Without tangents both forms have their control points on the end points.
        aiTestExpectNear(path.Spline.start, maVector3D(0, 0, 0), 0);
        aiTestExpectNear(path.Spline.control1, maVector3D(0, 0, 0), 0);
        aiTestExpectNear(path.Spline.control2, maVector3D(30, 40, 0), 0);
        aiTestExpectNear(path.Spline.end, maVector3D(30, 40, 0), 0);
        // The curve's length is compared with a tolerance around 50, while the straight path's
        // must equal the distance between its ends exactly.
        if (c.curved)
            EXPECT_NEAR(path.Length, 50.0f, 0.05f) << label;
        else
            EXPECT_EQ(path.Length, maVector3D::Distance(maVector3D(0, 0, 0), maVector3D(30, 40, 0))) << label;
    }
}

TEST_F(MovementPathTest, TangentsAndTheTakeOffHint)
{
    struct Case
    {
        const char* name;
        int32_t start, end;
        maVector3D control1, control2;
    } cases[] = {
        // Own tangents: offsets from the start and the end.
        {"plain", 1, 4, maVector3D(0, 0, 10), maVector3D(30, 40, -5)},
        // Ending at a take-off point: half-way along and a fifth before the end, on the chord.
        {"take-off end", 1, 2, maVector3D(50, 0, 0), maVector3D(80, 0, 0)},
        // Starting at one keeps the tangents.
        {"take-off start", 2, 1, maVector3D(100, 0, 10), maVector3D(0, 0, -5)},
        // Coincident ends: the direction falls back to +z and both tangents are zero.
        {"coincident", 1, 3, maVector3D(0, 0, 0), maVector3D(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // IsCurve and ID are left out, so each case is a curve by default and has the ID -1. Both
        // tangents are given in each case, which shows where they are ignored: for 1 to 4,
        // control2 is (30, 40, 0) + (0, 0, -5), but for 1 to 2 the z offsets vanish.
        const aiMovementPath path = Load("<IsTunnel>true</IsTunnel><StartWaypoint>" + std::to_string(c.start) +
                                         "</StartWaypoint><EndWaypoint>" + std::to_string(c.end) +
                                         "</EndWaypoint><Tangent1>0,0,10</Tangent1><Tangent2>0,0,-5</Tangent2>");
        EXPECT_EQ(path.IsCurve, 1) << c.name;
        EXPECT_EQ(path.IsTunnel, 1) << c.name;
        EXPECT_EQ(path.ID, -1) << c.name;
        aiTestExpectNear(path.Spline.control1, c.control1, 1e-4f);
        aiTestExpectNear(path.Spline.control2, c.control2, 1e-4f);
        EXPECT_NEAR(path.Length, twuSpline_ArcLength(path.Spline, 0.0f, 1.0f), 1e-6f) << c.name;
    }
    // The take-off path is straight in space: its arc length is the chord.
    EXPECT_NEAR(Load("<StartWaypoint>1</StartWaypoint><EndWaypoint>2</EndWaypoint>").Length, 100.0f, 0.1f);
}

TEST_F(MovementPathTest, ReversingAndOrienting)
{
    const aiMovementPath path =
        Load("<ID>5</ID><StartWaypoint>1</StartWaypoint><EndWaypoint>4</EndWaypoint><Tangent1>3,0,9</Tangent1>"
             "<Tangent2>-7,2,1</Tangent2><IsTunnel>true</IsTunnel>");
    const aiMovementPath reversed = path.GetReversed();
    EXPECT_EQ(reversed.StartWaypointID, 4u);
    EXPECT_EQ(reversed.EndWaypointID, 1u);
    EXPECT_EQ(reversed.Length, path.Length);
    EXPECT_EQ(reversed.ID, 5);
    EXPECT_EQ(reversed.IsCurve, 1);
    EXPECT_EQ(reversed.IsTunnel, 1);
    // Parameter t on the path is 1 - t on the reversed one, so 0.1 is compared with 0.9. The two
    // evaluations may round differently, hence the tolerance.
    for (float t : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f})
        aiTestExpectNear(aiTestPointAt(reversed.Spline, 1.0f - t), aiTestPointAt(path.Spline, t), 1e-4f);
    // Reversing twice must restore the same bits, so it has to exchange the points, not
    // recalculate them.
    EXPECT_TRUE(SamePath(reversed.GetReversed(), path));

    struct Case
    {
        const char* name;
        aiMovementPath result;
        bool unchanged;
    } cases[] = {
        {"from own start", path.OrientedFrom(1), true}, {"from own end", path.OrientedFrom(4), false},
        {"to own end", path.OrientedTo(4), true},       {"to own start", path.OrientedTo(1), false},
        // A waypoint the path does not touch gives the reversed path.
        {"from elsewhere", path.OrientedFrom(77), false}, {"to elsewhere", path.OrientedTo(77), false},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SamePath(c.result, c.unchanged ? path : reversed)) << c.name;
}

TEST_F(MovementPathTest, APathKeepsThePositionsItWasBuiltFrom)
{
    const aiMovementPath path = Load("<IsCurve>false</IsCurve><StartWaypoint>1</StartWaypoint><EndWaypoint>4</EndWaypoint>");
    // Moves the waypoint after the path is built; the spline must still end at the old position.
    // The fixture's map is made anew for each test, so the move does not reach the others.
    m_map.FindWaypoint(4)->Position = maVector3D(1000, 0, 0);
    aiTestExpectNear(path.Spline.end, maVector3D(30, 40, 0), 0);
}

TEST(MovementPathDatabase, TypeAttributesAtTheirOffsetsAndANewPathHasNoIds)
{
    dbTypeManager::Instance()->ResolveAll();
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("aiMovementPath");
    ASSERT_NE(type, nullptr);
    // The spline's four points of three floats fill bytes 0 to 47, and Length follows at 48. The
    // flags take one byte each at 52 and 53, then two bytes of padding bring ID to 56. Reordering
    // or inserting a member breaks these numbers.
    const struct
    {
        const char* name;
        int32_t offset;
    } attributes[] = {{"StartWaypointID", 60}, {"EndWaypointID", 64}, {"ID", 56}, {"IsCurve", 52},
                      {"IsTunnel", 53},        {"Length", 48},        {"Spline", 0}};
    EXPECT_EQ(type->GetAttributeCount(), 7u);
    for (const auto& attribute : attributes)
    {
        const dbAttributeType* found = type->FindAttribute(attribute.name);
        ASSERT_NE(found, nullptr) << attribute.name;
        EXPECT_EQ(found->GetOffset(), attribute.offset) << attribute.name;
    }
    dbNamedObject* object = type->CreateInstance(nullptr, nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    aiMovementPath* path = static_cast<aiMovementPath*>(object->GetData());
    EXPECT_TRUE(path->IsNone());
    // Edited through the database like any record, spline points included.
    EXPECT_TRUE(type->SetAttributeText(path, "Spline.EndPoint.z", "3"));
    EXPECT_EQ(path->Spline.end.z, 3.0f);
    type->DestroyInstance(object, false);
}

TEST(MovementPathHunk, FieldsReadBackAfterAWriteForTheOtherByteOrder)
{
    aiMovementPath path;
    path.Spline = twuSpline_Make(1, 2, 3, 10, 11, 12, 4, 5, 6, 7, 8, 9);
    path.Length = 123.5f;
    path.IsCurve = 1;
    path.IsTunnel = 1;
    // Four different bytes, so that a missing or partial swap shows: reversed, the word reads
    // 0x04030201.
    path.ID = 0x01020304;
    path.StartWaypointID = 0xA0B0C0D0;
    path.EndWaypointID = 17;
    // The copy is what gets registered and saved, leaving the original as the reference for the
    // final comparison.
    aiMovementPath copy = path;
    sfHunk hunk;
    hunk.SetByteOrderMode(1);
    const void* key = hunk.RegisterBlock(&copy, sizeof(copy));
    copy.RegisterHunkLayout({&hunk, key});
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(hunk.CheckEndianSwaps());
    // Every 4-byte word except the one holding the two flags comes out reversed.
    aiMovementPath back;
    // The block's data starts right after the hunk header. It is copied out before the buffer is
    // freed.
    std::memcpy(&back, bytes + sfHunk_HeaderSize, sizeof(back));
    mem_Free(bytes);
    uint8_t* words = reinterpret_cast<uint8_t*>(&back);
    const size_t flags = offsetof(aiMovementPath, IsCurve);
    for (size_t at = 0; at < sizeof(back); at += 4)
    {
        // The flags are single bytes at 52 and 53 and are written unswapped; reversing their word
        // here would move them to 55 and 54.
        if (at == flags)
            continue;
        uint32_t word;
        std::memcpy(&word, words + at, 4);
        word = crEndian_Swap32(word);
        std::memcpy(words + at, &word, 4);
    }
    EXPECT_TRUE(SamePath(back, path));
}

TEST(MovementPathDeathTest, AMissingWaypointIsFatal)
{
    // The map holds waypoint 1 alone, so 55 and 66 cannot be found. Each EXPECT_DEATH runs the
    // load in a child process and searches its error output for the pattern.
    const auto load = [](const char* settings) {
        aiWaypoint waypoint = twMakeWaypoint(0, 1, maVector3D(0, 0, 0));
        aiWaypointMap map;
        map.SetWaypoints(&waypoint, 1);
        twXmlDocument document(std::string("<MovementPath><ID>12</ID>") + settings + "</MovementPath>");
        aiMovementPath::Load(document.Root(), map);
    };
    EXPECT_DEATH(load("<StartWaypoint>55</StartWaypoint><EndWaypoint>1</EndWaypoint>"),
                 "The movement path 12 has an invalid StartWaypoint. Looking for a placementID of 55");
    EXPECT_DEATH(load("<StartWaypoint>1</StartWaypoint><EndWaypoint>66</EndWaypoint>"),
                 "The movement path 12 has an invalid EndWaypoint. Looking for a placementID of for 66.");
    // Absent waypoints are -1, which no waypoint has.
    EXPECT_DEATH(load(""), "The movement path 12 has an invalid StartWaypoint. Looking for a placementID of -1");
}
