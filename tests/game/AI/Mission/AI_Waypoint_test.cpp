/*
 * Checks waypoints on their way from XML elements or binary images into a map that links them and
 * finds them by placement id, hints or distance. Small helpers build the XML text and load a
 * single waypoint, while the map tests fill an aiWaypointMap and then query it. Waypoints tied to
 * an entity go through a global lookup hook that reads the shared Entities table, so the hook must
 * be set before AttachWaypointsToEntities, and the fixture resets both after each of its tests.
 * Bad links and entities that cannot be found end the program, so death tests cover them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AI/Mission/AI_Waypoint.h"
#include "AI_RouteTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Memory/MEM_PoolTable.h"
#include "String/CR_Endian.h"
#include "TW_TestSupport.h"

namespace
{
// A "Waypoint" element with the given child settings (tag, text).
std::string WaypointXml(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::string text = "<Waypoint>";
    for (const auto& [tag, value] : settings)
        text += "<" + tag + ">" + value + "</" + tag + ">";
    return text + "</Waypoint>";
}

aiWaypoint LoadWaypoint(const std::string& xml)
{
    // The document lives only until this function returns, so the returned waypoint has to stand
    // on its own without the parsed text.
    twXmlDocument document(xml);
    EXPECT_NE(document.Root(), nullptr) << xml;
    return aiWaypoint::Load(document.Root());
}

std::vector<int32_t> Links(const aiWaypoint& waypoint)
{
    return std::vector<int32_t>(waypoint.LinkToID, waypoint.LinkToID + waypoint.LinkCount);
}

// The entities the lookup hook finds, by placement id.
std::map<uint32_t, maVector3D>& Entities()
{
    // The hook is a plain function without a context argument, so the table it reads has to be
    // global.
    static std::map<uint32_t, maVector3D> entities;
    return entities;
}

bool FindEntity(uint32_t placementId, maVector3D* position)
{
    const auto found = Entities().find(placementId);
    if (found == Entities().end())
        return false;
    *position = found->second;
    return true;
}

class WaypointMapTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The hook is global and outlives the map; a later test that expects no lookup would
        // otherwise still find this one.
        aiWaypoint_SetEntityLookup(nullptr);
        Entities().clear();
    }

    void Set(const std::vector<aiWaypoint>& waypoints)
    {
        m_map.SetWaypoints(waypoints.data(), uint32_t(waypoints.size()));
    }

    aiWaypointMap m_map;
};

void ExpectVector(const maVector3D& actual, const maVector3D& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}
}  // namespace

// ---------------------------------------------------------------------------
// Reading

TEST(WaypointLoad, LinkLists)
{
    // Entries of -1 mean no link and are dropped, the rest closing up, so 3,-1,7 gives two links.
    // An empty text gives the same as a missing child. Ten entries keep the first eight and warn;
    // exactly eight do not warn.
    struct Case
    {
        const char* text;  // null: no "LinkToID" child
        std::vector<int32_t> links;
        bool warns;
    } cases[] = {
        {"3,-1,7", {3, 7}, false},
        {nullptr, {}, false},
        {"", {}, false},
        {"-1,-1", {}, false},
        {"0,1,2,3,4,5,6,7,8,9", {0, 1, 2, 3, 4, 5, 6, 7}, true},
        // Only the first eight entries are examined: a -1 among them costs a link.
        {"-1,1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6, 7}, true},
        {"0,1,2,3,4,5,6,7", {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {"5", {5}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<std::string, std::string>> settings = {{"PlacementID", "42"}};
        if (c.text != nullptr)
            settings.push_back({"LinkToID", c.text});
        // The capture must be in place before the load, as the warning is written while the list
        // is read. The warning names the waypoint by its placement id, hence the 42.
        twLogCapture log;
        const aiWaypoint waypoint = LoadWaypoint(WaypointXml(settings));
        EXPECT_EQ(Links(waypoint), c.links) << (c.text ? c.text : "(absent)");
        const std::string text = log.Text();
        EXPECT_EQ(text.find("aiWaypoint(42)") != std::string::npos, c.warns) << text;
    }
}

TEST(WaypointLoad, DefaultsAndEveryField)
{
    const aiWaypoint defaults = LoadWaypoint("<Waypoint></Waypoint>");
    EXPECT_EQ(defaults.HintFlags, 0);
    EXPECT_EQ(defaults.ID, -1);
    EXPECT_EQ(defaults.PlacementID, -1);
    ExpectVector(defaults.Position, maVector3D(0, 0, 0));
    EXPECT_EQ(defaults.Orientation.w, 1.0f);
    EXPECT_EQ(defaults.Orientation.x, 0.0f);
    // An id of all ones, -1 as a signed number, means that the waypoint is tied to no entity.
    EXPECT_EQ(defaults.EntityID, uint32_t(-1));
    ExpectVector(defaults.EntityOffset, maVector3D(0, 0, 0));
    EXPECT_EQ(defaults.LinkCount, 0);
    EXPECT_STREQ(defaults.On_Visited.c_str(), "");

    const aiWaypoint full = LoadWaypoint(WaypointXml({{"ID", "4"},
                                                      {"Position", "1.5,2,-3"},
                                                      {"PlacementID", "900"},
                                                      {"Orientation", "0.5,0.5,0.5,0.5"},
                                                      {"EntityID", "77"},
                                                      {"LinkToID", "1,2"},
                                                      {"On_Visited", "Mission_Complete()"},
                                                      {"HintFlags", "34"}}));
    EXPECT_EQ(full.ID, 4);
    ExpectVector(full.Position, maVector3D(1.5f, 2, -3));
    EXPECT_EQ(full.PlacementID, 900);
    EXPECT_EQ(full.Orientation.w, 0.5f);
    EXPECT_EQ(full.Orientation.z, 0.5f);
    EXPECT_EQ(full.EntityID, 77u);
    EXPECT_EQ(Links(full), (std::vector<int32_t>{1, 2}));
    EXPECT_STREQ(full.On_Visited.c_str(), "Mission_Complete()");
    // 34 is 32 + 2, two hint bits at once, and the rail and takeoff masks each find a bit in it.
    EXPECT_EQ(full.HintFlags, 34);
    EXPECT_TRUE(full.HasHintFlags(aiWaypointHint_Rail));
    EXPECT_TRUE(full.HasHintFlags(aiWaypointHint_Takeoff));

    // "Default" is the identity orientation.
    const aiWaypoint facing = LoadWaypoint(WaypointXml({{"Orientation", "Default"}}));
    EXPECT_EQ(facing.Orientation.w, 1.0f);
}

TEST(WaypointLoad, MalformedValuesLoadWithoutFailing)
{
    // Among these are a float and two integers out of range, one of them just below the 32-bit
    // minimum. The test leaves open which values the fields take; it holds the link count to 0
    // through aiWaypoint_MaxLinks, since LinkToID is walked by that count.
    const char* const texts[] = {"abc", ",,,", "1e40,nan,-", "99999999999999999999", "-2147483649", " "};
    for (const char* text : texts)
    {
        twLogCapture log;
        const aiWaypoint waypoint = LoadWaypoint(WaypointXml(
            {{"ID", text}, {"Position", text}, {"Orientation", text}, {"LinkToID", text}, {"HintFlags", text}}));
        EXPECT_LE(waypoint.LinkCount, aiWaypoint_MaxLinks) << text;
        EXPECT_GE(waypoint.LinkCount, 0) << text;
    }
}

// A mask matches when it shares at least one bit with the flags: 2 | 16 matches 16 | 128 through
// the 16 alone. A mask of 0 asks for nothing and matches even flags of 0.
TEST(WaypointHints, MaskTable)
{
    struct Case
    {
        int32_t flags;
        int32_t mask;
        bool has;
    } cases[] = {
        {0, 0, true}, {34, 0, true}, {0, 32, false}, {32, 32, true}, {2, 32, false}, {2 | 16, 16 | 128, true},
        {128, aiWaypointHint_PathEnd, true}, {-1, 1 << 30, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twMakeWaypoint(0, 0, maVector3D(0, 0, 0), c.flags).HasHintFlags(c.mask), c.has)
            << c.flags << " & " << c.mask;
}

// ---------------------------------------------------------------------------
// The map

TEST_F(WaypointMapTest, LoadsElementsInOrderAndFindsByPlacementId)
{
    // Each ID equals the element's position, because links name a waypoint by its index in the
    // map.
    twXmlDocument document("<Placements>" + WaypointXml({{"ID", "0"}, {"PlacementID", "10"}, {"LinkToID", "1"}}) +
                           WaypointXml({{"ID", "1"}, {"PlacementID", "11"}, {"LinkToID", "0"}}) + "</Placements>");
    // The list holds pointers into the document, which must stay alive until Load is done.
    aiWaypointElementList elements;
    for (utlXmlElement* child = document.Root()->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        elements.push_back(child);
    m_map.Load(elements);
    ASSERT_EQ(m_map.GetWaypointCount(), 2u);
    EXPECT_EQ(aiWaypointMap::GetCurrent(), &m_map);
    aiWaypoint* first = m_map.FindWaypoint(10);
    aiWaypoint* second = m_map.FindWaypoint(11);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, m_map.GetWaypointByIndex(0));
    EXPECT_TRUE(first->IsLinkedTo(second));
    EXPECT_FALSE(first->IsLinkedTo(first));
    // GetLinkedWaypoint takes the position in the link list, not a waypoint's ID; one past the
    // last link gives null.
    EXPECT_EQ(second->GetLinkedWaypoint(0), first);
    EXPECT_EQ(second->GetLinkedWaypoint(1), nullptr);

    m_map.Clear();
    EXPECT_EQ(m_map.GetWaypointCount(), 0u);
    EXPECT_EQ(aiWaypointMap::GetCurrent(), nullptr);
}

TEST_F(WaypointMapTest, FindReportsUnknownIdsButNotMinusOne)
{
    twScopedEnvironment development{{"tarnwing", "-serve", "127.0.0.1"}};
    dsDebugMessage::CreateInstance();
    // Two waypoints share placement id 5: the later is found.
    Set({twMakeWaypoint(0, 5, maVector3D(0, 0, 0)), twMakeWaypoint(1, 5, maVector3D(1, 0, 0)),
         twMakeWaypoint(2, 6, maVector3D(2, 0, 0))});
    struct Case
    {
        int32_t placementId;
        int32_t expectedIndex;  // -1: none
        size_t messages;        // on screen after the lookup
    } cases[] = {{5, 1, 0}, {6, 2, 0}, {-1, -1, 0}, {1234, -1, 1}, {-7, -1, 2}};
    // The message count runs on over the cases, so 1234 brings it to 1 and -7 to 2. The id -1
    // stands for no waypoint and stays silent, but another negative id is reported.
    for (const Case& c : cases)
    {
        const aiWaypoint* found = m_map.FindWaypoint(c.placementId);
        EXPECT_EQ(found, c.expectedIndex < 0 ? nullptr : m_map.GetWaypointByIndex(uint32_t(c.expectedIndex)))
            << c.placementId;
        EXPECT_EQ(dsDebugMessage::GetInstance()->GetMessages().size(), c.messages) << c.placementId;
    }
    const std::string line = dsDebugMessage::GetInstance()->GetMessages()[0].c_str();
    EXPECT_EQ(line.rfind("<script> Tried to use the waypoint with placementID: 1234, but it doesn't exist\n", 0), 0u)
        << line;
    dsDebugMessage::DestroyInstance();
}

TEST_F(WaypointMapTest, NearestAndCollect)
{
    // Waypoints 0 and 2 are equally near the origin; 1 is a rail waypoint further away.
    Set({twMakeWaypoint(0, 100, maVector3D(3, 0, 0)), twMakeWaypoint(1, 101, maVector3D(0, 5, 0), aiWaypointHint_Rail),
         twMakeWaypoint(2, 102, maVector3D(0, 0, -3), aiWaypointHint_Takeoff)});
    aiWaypoint* w0 = m_map.GetWaypointByIndex(0);
    aiWaypoint* w1 = m_map.GetWaypointByIndex(1);
    aiWaypoint* w2 = m_map.GetWaypointByIndex(2);
    const maVector3D origin(0, 0, 0);
    // Distances are squared: 3 * 3 = 9 and 5 * 5 = 25. In the last row the mask accepts either
    // hint, so the takeoff waypoint at 9 beats the rail one at 25, while waypoint 0, just as near,
    // has no hint. No match gives null and FLT_MAX.
    struct Case
    {
        int32_t mask;
        const aiWaypoint* excluded;
        const aiWaypoint* expected;
        float distanceSquared;
    } cases[] = {
        {0, nullptr, w0, 9.0f},                    // tie: the earlier one
        {0, w0, w2, 9.0f},
        {aiWaypointHint_Rail, nullptr, w1, 25.0f},
        {aiWaypointHint_Rail, w1, nullptr, FLT_MAX},  // the only match excluded
        {aiWaypointHint_PathEnd, nullptr, nullptr, FLT_MAX},
        {aiWaypointHint_Rail | aiWaypointHint_Takeoff, nullptr, w2, 9.0f},
    };
    for (const Case& c : cases)
    {
        const aiNearestWaypoint nearest = m_map.FindNearestWaypoint(origin, c.mask, c.excluded);
        EXPECT_EQ(nearest.waypoint, c.expected) << c.mask;
        EXPECT_EQ(nearest.distanceSquared, c.distanceSquared) << c.mask;
    }

    aiWaypointList list;
    // The null put in first shows that CollectWaypoints appends without clearing: two matches make
    // 3 entries, and mask 0 then adds all three waypoints, duplicates included, for 6.
    list.push_back(nullptr);
    m_map.CollectWaypoints(aiWaypointHint_Rail | aiWaypointHint_Takeoff, list);
    EXPECT_EQ(list, (aiWaypointList{nullptr, w1, w2}));
    m_map.CollectWaypoints(0, list);
    EXPECT_EQ(list.size(), 6u);
}

TEST_F(WaypointMapTest, AttachedWaypointsFollowTheirEntities)
{
    aiWaypoint carried = twMakeWaypoint(0, 10, maVector3D(1, 2, 3));
    carried.EntityID = 500;
    // The first component is w, so this sets x to 1; an orientation reset to the identity would
    // show.
    carried.Orientation = maQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
    aiWaypoint lost = twMakeWaypoint(1, 11, maVector3D(0, 0, 0));
    lost.EntityID = 501;
    Set({carried, lost, twMakeWaypoint(2, 12, maVector3D(9, 9, 9))});

    // Without a lookup nothing attaches and nothing moves.
    m_map.AttachWaypointsToEntities();
    m_map.UpdateEntityWaypoints();
    EXPECT_TRUE(m_map.GetEntityWaypoints().empty());

    aiWaypoint_SetEntityLookup(FindEntity);
    Entities()[500] = maVector3D(11, 2, 3);
    Entities()[501] = maVector3D(0, 0, 1);
    m_map.AttachWaypointsToEntities();
    // The third waypoint names no entity, so two of the three are followed.
    ASSERT_EQ(m_map.GetEntityWaypoints().size(), 2u);
    aiWaypoint* w0 = m_map.GetWaypointByIndex(0);
    aiWaypoint* w1 = m_map.GetWaypointByIndex(1);
    // The offset is the entity's position minus the waypoint's, (11, 2, 3) - (1, 2, 3) = (10, 0,
    // 0). Each update subtracts it from the entity's new position: (20, 2, 3) puts the waypoint at
    // (10, 2, 3).
    ExpectVector(w0->EntityOffset, maVector3D(10, 0, 0));

    // Frame after frame the offset is kept and the orientation stays as loaded.
    const maVector3D path[] = {maVector3D(20, 2, 3), maVector3D(20, 50, -7), maVector3D(-5, 0, 0)};
    for (const maVector3D& at : path)
    {
        Entities()[500] = at;
        m_map.UpdateEntityWaypoints();
        ExpectVector(w0->Position, maVector3D(at.x - 10, at.y, at.z));
        EXPECT_EQ(w0->Orientation.x, 1.0f);
    }

    // An entity that is gone leaves its waypoint where it was.
    Entities().erase(501);
    // The update tolerates a lookup that fails after attaching; the same failure during
    // AttachWaypointsToEntities is fatal.
    const maVector3D before = w1->Position;
    m_map.UpdateEntityWaypoints();
    ExpectVector(w1->Position, before);
    ExpectVector(m_map.GetWaypointByIndex(2)->Position, maVector3D(9, 9, 9));
}

TEST_F(WaypointMapTest, HunkLayoutReadsBackAfterAWriteForTheOtherByteOrder)
{
    aiWaypoint waypoints[2] = {twMakeWaypoint(0, 0x01020304, maVector3D(1.5f, -2, 3), 0x0A0B0C0D),
                               twMakeWaypoint(1, 7, maVector3D(4, 5, 6))};
    waypoints[0].Orientation = maQuaternion(0.5f, -0.5f, 0.25f, 0.75f);
    waypoints[0].EntityID = 0xAABBCCDD;
    waypoints[0].EntityOffset = maVector3D(7, 8, 9);
    waypoints[0].LinkCount = 2;
    waypoints[0].LinkToID[0] = 1;
    // This link names no waypoint, which does not matter here: the image is written and read
    // without a map that checks links.
    waypoints[0].LinkToID[1] = 0x11223344;
    waypoints[0].On_Visited = crString("Entity_Kill(12)");

    for (uint32_t mode : {0u, 1u})
    {
        aiWaypointHunkImage images[2];
        sfHunk hunk;
        hunk.SetByteOrderMode(mode);
        // The block is registered while its records are still blank, and the returned key ties
        // each record's layout to it. The records must be filled before SaveToMemory.
        const void* key = hunk.RegisterBlock(images, sizeof(images));
        for (int i = 0; i < 2; ++i)
        {
            waypoints[i].WriteHunkImage(&images[i]);
            waypoints[i].RegisterHunkLayout({&hunk, key}, &images[i]);
        }
        uint32_t size = 0;
        uint8_t* bytes = hunk.SaveToMemory(&size, 1);
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(hunk.CheckEndianSwaps());
        // The bytes are copied out because mode 1 edits them below; the buffer from SaveToMemory
        // belongs to the caller, who frees it with mem_Free.
        std::vector<uint8_t> file(bytes, bytes + size);
        mem_Free(bytes);

        if (mode == 1)
        {
            // Read as the other machine would: swap every declared field back, then load.
            uint8_t* image = file.data() + sfHunk_HeaderSize;
            for (int i = 0; i < 2; ++i)
            {
                uint8_t* record = image + i * sizeof(aiWaypointHunkImage);
                // Every 4-byte field and the text's pointer word.
                for (size_t at = 0; at <= offsetof(aiWaypointHunkImage, On_Visited); at += 4)
                {
                    uint32_t word;
                    std::memcpy(&word, record + at, 4);
                    word = crEndian_Swap32(word);
                    std::memcpy(record + at, &word, 4);
                }
                // The four bytes after the pointer word are two 16-bit values. Each is swapped on
                // its own, since one 32-bit swap would also exchange the two.
                uint16_t halves[2];
                std::memcpy(halves, record + offsetof(aiWaypointHunkImage, On_Visited) + 4, 4);
                halves[0] = crEndian_Swap16(halves[0]);
                halves[1] = crEndian_Swap16(halves[1]);
                std::memcpy(record + offsetof(aiWaypointHunkImage, On_Visited) + 4, halves, 4);
            }
            // The header and the fix-up table are swapped too.
            for (size_t at = 0; at < sfHunk_HeaderSize; at += 4)
            {
                uint32_t word;
                std::memcpy(&word, file.data() + at, 4);
                word = crEndian_Swap32(word);
                std::memcpy(file.data() + at, &word, 4);
            }
            // The header's sizes make sense only after the swap above, and the image size is
            // needed to find the fix-up table behind the image.
            sfHunkFile header;
            std::memcpy(&header, file.data(), sizeof(header));
            uint8_t* fixups = file.data() + sfHunk_HeaderSize + header.m_imageSize;
            for (uint32_t at = 0; at < header.m_fixupSize; at += 4)
            {
                uint32_t word;
                std::memcpy(&word, fixups + at, 4);
                word = crEndian_Swap32(word);
                std::memcpy(fixups + at, &word, 4);
            }
        }
        // LoadCopy returns an allocation separate from the file bytes, released with sfHunk_Free
        // once the records in it have been compared.
        uint8_t* loaded = sfHunk::LoadCopy(file.data(), file.size(), nullptr);
        ASSERT_NE(loaded, nullptr) << mode;
        const aiWaypointHunkImage* read = reinterpret_cast<const aiWaypointHunkImage*>(loaded);
        for (int i = 0; i < 2; ++i)
        {
            const aiWaypoint back = aiWaypoint::FromHunkImage(read[i]);
            EXPECT_EQ(back.HintFlags, waypoints[i].HintFlags);
            EXPECT_EQ(back.ID, waypoints[i].ID);
            EXPECT_EQ(back.PlacementID, waypoints[i].PlacementID);
            // memcmp demands identical bits, where a float comparison would let small differences
            // or the sign of a zero pass.
            EXPECT_EQ(std::memcmp(&back.Position, &waypoints[i].Position, sizeof(maVector3D)), 0);
            EXPECT_EQ(std::memcmp(&back.Orientation, &waypoints[i].Orientation, sizeof(maQuaternion)), 0);
            EXPECT_EQ(back.EntityID, waypoints[i].EntityID);
            EXPECT_EQ(std::memcmp(&back.EntityOffset, &waypoints[i].EntityOffset, sizeof(maVector3D)), 0);
            EXPECT_EQ(Links(back), Links(waypoints[i]));
            EXPECT_EQ(std::memcmp(back.LinkToID, waypoints[i].LinkToID, sizeof(back.LinkToID)), 0);
            EXPECT_STREQ(back.On_Visited.c_str(), waypoints[i].On_Visited.c_str());
        }
        sfHunk_Free(loaded);
    }
}

// ---------------------------------------------------------------------------
// Fatal data errors

TEST(WaypointMapDeathTest, BadLinksAreFatalNamingTheWaypoint)
{
    const auto load = [](std::vector<aiWaypoint> waypoints) {
        aiWaypointMap map;
        map.SetWaypoints(waypoints.data(), uint32_t(waypoints.size()));
    };
    // Two waypoints allow the links 0 and 1, so 2 is the first value out of range.
    aiWaypoint outside = twMakeWaypoint(0, 70, maVector3D(0, 0, 0));
    outside.LinkCount = 1;
    outside.LinkToID[0] = 2;
    EXPECT_DEATH(load({outside, twMakeWaypoint(1, 71, maVector3D(0, 0, 0))}),
                 "aiWaypoint\\(70\\) links to the waypoint ID 2, but the mission has 2 waypoints");

    // The link is in range here, but position 1 holds the waypoint with ID 5. Links are used as
    // indices, so a linked waypoint whose ID differs from its position is refused.
    aiWaypoint misplaced = twMakeWaypoint(0, 80, maVector3D(0, 0, 0));
    misplaced.LinkCount = 1;
    misplaced.LinkToID[0] = 1;
    EXPECT_DEATH(load({misplaced, twMakeWaypoint(5, 81, maVector3D(0, 0, 0))}),
                 "aiWaypoint\\(80\\) links to the waypoint ID 1, but the waypoint at that position has the ID 5");
}

TEST(WaypointMapDeathTest, AnEntityThatCannotBeFoundAtMissionStartIsFatal)
{
    // The hook is set inside the statement and so only in the child process, as no fixture resets
    // it here. The table has no entry 44, so the lookup returns false and attaching stops with a
    // message naming both ids.
    EXPECT_DEATH(
        {
            aiWaypoint attached = twMakeWaypoint(0, 33, maVector3D(0, 0, 0));
            attached.EntityID = 44;
            aiWaypointMap map;
            map.SetWaypoints(&attached, 1);
            aiWaypoint_SetEntityLookup(FindEntity);
            map.AttachWaypointsToEntities();
        },
        "aiWaypoint\\(33\\) has a link to an Entity\\(pID:44\\), which it cannot find.");
}
