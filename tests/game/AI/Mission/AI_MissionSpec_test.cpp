/*
 * Checks how a mission is loaded into aiMissionSpec and what its getters answer afterwards. Most
 * tests write a database, pass mission text to the fixture's LoadMission and read the shared spec
 * pointer; the first text goes into the mission info, the second into the placements. The database
 * is written before the load because the entity placements come from it. Tests that need their own
 * file call aiMissionSpec::Load and delete the result. Unplayable data shows as a refusal text on
 * a spec that is still returned, not as null. The tests on built missions skip when the data tree
 * is absent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_PathObject.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI_FlakGunTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "Graphics/Scene/Effects/GFX_PreloadedEffects.h"
#include "Maths/MA_Curve.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
using aiMissionSpecTest = twMissionFixture;

// Wraps a value in one XML element. Nothing is escaped, so both arguments have to be valid XML
// text already; nesting works by passing markup as the value.
std::string Field(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">" + value + "</" + tag + ">";
}

// The record that RecordCutscene writes to, as that callback receives no context argument. It is a
// function-local static and outlives a single test, so a test clears it before loading.
std::vector<std::string>& CutsceneLoads()
{
    static std::vector<std::string> loads;
    return loads;
}

// Joins both arguments into one string such as "intro|intro.db.w32", so a single vector comparison
// checks names, file names and call order together.
void RecordCutscene(const char* name, const char* fileName)
{
    CutsceneLoads().push_back(std::string(name) + "|" + fileName);
}
}  // namespace

// Loads a mission with neither info fields nor placements, so each value read here is a default
// that holds when the XML is silent.
TEST_F(aiMissionSpecTest, MissionInfoDefaultsTokensAndDamageScales)
{
    WriteSmallDatabase();
    ASSERT_NE(LoadMission("", ""), nullptr);
    EXPECT_STREQ(spec->GetMissionName(), "Unknown");
    EXPECT_STREQ(spec->GetSubtitle(), "Unknown");
    // The level name is no field of the mission text, which is empty here; "m" is the level name
    // handed to the load, as in the direct aiMissionSpec::Load calls further down.
    EXPECT_STREQ(spec->GetLevelName(), "m");
    // Without token fields Neutral attacks with 0, everything else is 1.
    struct TokenCase
    {
        aiTeam team;
        int32_t attack;
        int32_t defend;
    };
    for (const TokenCase& c : {TokenCase{aiTeam_Neutral, 0, 1}, TokenCase{aiTeam_Allies, 1, 1},
                               TokenCase{aiTeam_Axis, 1, 1}, TokenCase{aiTeam_Hostile, 1, 1}})
    {
        // The second argument selects the token slot: 0 for attack, 1 for defend. Neutral differs
        // from the other teams in slot 0 alone.
        EXPECT_EQ(spec->GetTokenDefault(c.team, 0), c.attack) << c.team;
        EXPECT_EQ(spec->GetTokenDefault(c.team, 1), c.defend) << c.team;
    }
    // All 16 ordered pairs of the four teams are read, including a team against itself, because
    // the scale of a pair depends on which side attacks.
    for (int32_t a = 0; a < 4; ++a)
        for (int32_t t = 0; t < 4; ++t)
            EXPECT_EQ(spec->GetDamageScale(a, t), 1.0f) << a << "," << t;
    EXPECT_EQ(spec->GetAIVsAIDamageScale(), 1.0f);
    EXPECT_EQ(spec->GetPlayerGroundAvoidHeight(), 25.0f);
    EXPECT_EQ(spec->GetBlendCameraAltitudeHigh(), 500.0f);
    EXPECT_EQ(spec->GetBlendCameraAltitudeLow(), 50.0f);
    EXPECT_EQ(spec->GetHeightTestLookAheadTime(), 2.5f);
    EXPECT_EQ(spec->GetMinBlendDuration(), 5.0f);
    // Without camera fields the direction still has a z of 1 instead of being a zero vector, so a
    // caller gets a usable direction.
    EXPECT_EQ(spec->GetStaticCameraDirection().z, 1.0f);
    EXPECT_TRUE(spec->GetFlareWeapon().empty());
}

// Sets a few fields of each group and then reads their neighbours too, so a field written to the
// wrong team, slot or pair would show up.
TEST_F(aiMissionSpecTest, MissionInfoFieldsFillTheirSlotsOnly)
{
    WriteSmallDatabase();
    const std::string longName(200, 'n');
    ASSERT_NE(LoadMission(Field("MissionName", longName) + Field("Subtitle", "Dawn") +
                              Field("AttackVsAINeutralTokens", "4") + Field("AttackVsAIAxisTokens", "7") +
                              Field("AlliesVsAxisDamageScale", "2.5") + Field("NeutralVsNeutralDamageScale", "0.5") +
                              Field("AIVsAIDamageScale", "0.25") + Field("FlareWeapon", "Flare") +
                              Field("StaticCameraPosition", "1,2,3") + Field("StaticCameraTarget", "1,2,13") +
                              Field("StartingLevelScript", "Start") + Field("StatisticsDatabase", "Stats"),
                          ""),
              nullptr);
    // An overlong name is cut and not rejected: of the 200 characters given, the getter answers
    // the first 127.
    EXPECT_EQ(std::string(spec->GetMissionName()), longName.substr(0, 127));
    EXPECT_STREQ(spec->GetSubtitle(), "Dawn");
    EXPECT_EQ(spec->GetTokenDefault(aiTeam_Neutral, 0), 4);
    // Allies had no token field and keeps the default 1, although the teams on both sides of it in
    // these checks were set to 4 and 7.
    EXPECT_EQ(spec->GetTokenDefault(aiTeam_Allies, 0), 1);
    EXPECT_EQ(spec->GetTokenDefault(aiTeam_Axis, 0), 7);
    // AttackVsAIAxisTokens changed slot 0 of Axis to 7; its defend slot has a field of its own and
    // stays 1.
    EXPECT_EQ(spec->GetTokenDefault(aiTeam_Axis, 1), 1);
    // Attacking team first; every pair with Hostile stays 1.
    EXPECT_EQ(spec->GetDamageScale(aiTeam_Allies, aiTeam_Axis), 2.5f);
    // Scales are not mirrored. AlliesVsAxisDamageScale sets Allies attacking Axis to 2.5, while
    // Axis attacking Allies remains 1.
    EXPECT_EQ(spec->GetDamageScale(aiTeam_Axis, aiTeam_Allies), 1.0f);
    EXPECT_EQ(spec->GetDamageScale(aiTeam_Neutral, aiTeam_Neutral), 0.5f);
    // Hostile is tried as attacker and as target against each of the four teams, itself included.
    for (int32_t other = 0; other < 4; ++other)
    {
        EXPECT_EQ(spec->GetDamageScale(aiTeam_Hostile, other), 1.0f);
        EXPECT_EQ(spec->GetDamageScale(other, aiTeam_Hostile), 1.0f);
    }
    EXPECT_EQ(spec->GetAIVsAIDamageScale(), 0.25f);
    EXPECT_STREQ(spec->GetFlareWeapon().c_str(), "Flare");
    EXPECT_STREQ(spec->GetStartingLevelScript().c_str(), "Start");
    EXPECT_STREQ(spec->GetStatisticsDatabase().c_str(), "Stats");
    // The direction is target minus position and is not normalised: (1,2,13) minus (1,2,3) gives
    // (0,0,10), so z is 10 and not 1.
    EXPECT_EQ(spec->GetStaticCameraDirection().x, 0.0f);
    EXPECT_EQ(spec->GetStaticCameraDirection().z, 10.0f);
}

// Squad and SquadPoolEntity fill one array in the order they appear in the text, which gives
// placement ids 1, 2, 3. Tag names are case-sensitive, so the lower-case squad with id 9 is passed
// over, and the AITimer between them goes to its own array.
TEST_F(aiMissionSpecTest, SquadArrayTakesBothTagsInDocumentOrderAndNothingElse)
{
    WriteSmallDatabase();
    ASSERT_NE(LoadMission("", "<Squad><PlacementID>1</PlacementID></Squad>"
                              "<squad><PlacementID>9</PlacementID></squad>"
                              "<SquadPoolEntity><PlacementID>2</PlacementID></SquadPoolEntity>"
                              "<AITimer><PlacementID>5</PlacementID></AITimer>"
                              "<Squad><PlacementID>3</PlacementID></Squad>"),
              nullptr);
    // An assertion and not an expectation: the following lines dereference the three entries,
    // which would be null if the count were wrong.
    ASSERT_EQ(spec->GetSquadCount(), 3u);
    EXPECT_EQ(spec->GetSquad(0)->m_placementID, 1);
    EXPECT_EQ(spec->GetSquad(1)->m_placementID, 2);
    EXPECT_EQ(spec->GetSquad(2)->m_placementID, 3);
    EXPECT_EQ(spec->GetTimerCount(), 1u);
    EXPECT_EQ(spec->GetTimer(0)->m_placementID, 5);
}

// Places one object of many kinds and checks that each array holds exactly its own. Index lookups
// past the end and id lookups without a match must answer null, so callers may probe without
// checking the count first.
TEST_F(aiMissionSpecTest, EveryKindLandsInItsArrayAndOutOfRangeIndicesAnswerNull)
{
    WriteSmallDatabase();
    // The path names its ends by the waypoints' PlacementID, 50 and 51, and not by their ID, 0 and
    // 1. The placement ids of the other kinds differ from one another, so an entry that lands in
    // the wrong array can be recognised.
    ASSERT_NE(LoadMission("", "<Waypoint><ID>0</ID><PlacementID>50</PlacementID><Position>0,0,0</Position></Waypoint>"
                              "<Waypoint><ID>1</ID><PlacementID>51</PlacementID><Position>0,0,100</Position></Waypoint>"
                              "<MovementPath><ID>0</ID><StartWaypoint>50</StartWaypoint><EndWaypoint>51</EndWaypoint>"
                              "<IsCurve>false</IsCurve></MovementPath>"
                              "<IndividualRecycler><PlacementID>10</PlacementID></IndividualRecycler>"
                              "<LinearBattleConductor><PlacementID>11</PlacementID></LinearBattleConductor>"
                              "<PlayerTurnaroundZone><PlacementID>12</PlacementID></PlayerTurnaroundZone>"
                              "<AIScripter><PlacementID>13</PlacementID></AIScripter>"
                              "<AISpawner2><PlacementID>14</PlacementID></AISpawner2>"
                              "<AISpawner><PlacementID>15</PlacementID></AISpawner>"
                              "<AICounter><PlacementID>16</PlacementID></AICounter>"
                              "<AIPlayerObjective><PlacementID>17</PlacementID></AIPlayerObjective>"
                              "<AIProximityDetector><PlacementID>18</PlacementID></AIProximityDetector>"
                              "<AIFlakBattery><PlacementID>19</PlacementID></AIFlakBattery>"
                              "<AIFlakZone><PlacementID>20</PlacementID></AIFlakZone>"
                              "<FireZone><PlacementID>21</PlacementID></FireZone>"
                              "<AIRecyclerPool><PlacementID>22</PlacementID></AIRecyclerPool>"
                              "<AIEntityList><PlacementID>23</PlacementID><EntityList>1,0</EntityList></AIEntityList>"
                              "<AircraftCrowd><Count>5</Count></AircraftCrowd>"),
              nullptr);
    // One row per kind. The const void pointers drop the placement type, which lets kinds of
    // unrelated classes share the table, since nothing but null or not null is compared.
    struct Case
    {
        const char* kind;
        uint32_t count;
        const void* first;
        const void* beyond;
    };
    // The getters run while the table is filled, so the spec must be loaded by then. Squad and
    // timer have no element in this mission; their rows ask for index 0 in both columns, as 0 is
    // already out of range for an empty array.
    const Case cases[] = {
        {"recycler", spec->GetIndividualRecyclerCount(), spec->GetIndividualRecycler(0), spec->GetIndividualRecycler(1)},
        {"conductor", spec->GetLinearBattleConductorCount(), spec->GetLinearBattleConductor(0),
         spec->GetLinearBattleConductor(1)},
        {"turnaround", spec->GetTurnaroundZoneCount(), spec->GetTurnaroundZone(0), spec->GetTurnaroundZone(1)},
        {"scripter", spec->GetScripterCount(), spec->GetScripter(0), spec->GetScripter(1)},
        {"spawner2", spec->GetSecondSpawnerCount(), spec->GetSecondSpawner(0), spec->GetSecondSpawner(1)},
        {"spawner", spec->GetSpawnerCount(), spec->GetSpawner(0), spec->GetSpawner(1)},
        {"counter", spec->GetCounterCount(), spec->GetCounter(0), spec->GetCounter(1)},
        {"objective", spec->GetPlayerObjectiveCount(), spec->GetPlayerObjective(0), spec->GetPlayerObjective(1)},
        {"detector", spec->GetProximityDetectorCount(), spec->GetProximityDetector(0), spec->GetProximityDetector(1)},
        {"battery", spec->GetFlakBatteryCount(), spec->GetFlakBattery(0), spec->GetFlakBattery(1)},
        {"flak zone", spec->GetFlakZoneCount(), spec->GetFlakZone(0), spec->GetFlakZone(1)},
        {"fire zone", spec->GetFireZoneCount(), spec->GetFireZone(0), spec->GetFireZone(1)},
        {"path", spec->GetMovementPathCount(), spec->GetMovementPath(0), spec->GetMovementPath(1)},
        {"crowd", spec->GetAircraftCrowdCount(), spec->GetAircraftCrowd(0), spec->GetAircraftCrowd(1)},
        {"squad", spec->GetSquadCount(), spec->GetSquad(0), spec->GetSquad(0)},
        {"timer", spec->GetTimerCount(), spec->GetTimer(0), spec->GetTimer(0)},
    };
    for (const Case& c : cases)
    {
        // For an empty array index 0 itself is the out-of-range case, so null is expected and the
        // checks for exactly one element are skipped.
        if (c.count == 0)
        {
            EXPECT_EQ(c.first, nullptr) << c.kind;
            continue;
        }
        EXPECT_EQ(c.count, 1u) << c.kind;
        EXPECT_NE(c.first, nullptr) << c.kind;
        EXPECT_EQ(c.beyond, nullptr) << c.kind;
    }
    EXPECT_EQ(spec->GetScripter(0)->m_placementID, 13);
    // AIScripter and AISpawner2 each have their own array and are told apart further by IsSpawner,
    // which is set for the second kind alone.
    EXPECT_FALSE(spec->GetScripter(0)->IsSpawner);
    EXPECT_TRUE(spec->GetSecondSpawner(0)->IsSpawner);
    EXPECT_EQ(spec->GetSquadCount(), 0u);
    EXPECT_EQ(spec->GetPlayerWingman(0), nullptr);
    EXPECT_EQ(spec->GetPriority(0), nullptr);
    EXPECT_EQ(spec->GetPriorityGroup(0), nullptr);
    EXPECT_EQ(spec->GetRecyclePoolByPlacementId(22)->m_placementID, 22);
    // Id 23 does exist in this mission, but as an entity list; a lookup by placement id searches
    // its own kind only and answers null.
    EXPECT_EQ(spec->GetRecyclePoolByPlacementId(23), nullptr);
    ASSERT_NE(spec->GetEntityList(23), nullptr);
    EXPECT_EQ(spec->GetEntityList(23)->GetCount(), 2u);
    EXPECT_EQ(spec->GetEntityList(24), nullptr);
    // The list text is "1,0". The player is entity 0, so this list contains the player, as the
    // list "5,0" does in the priority test.
    EXPECT_TRUE(spec->EntityListContainsPlayer(23));
    // A path is found from either end: 51 to 50 and 50 to 51 both give index 0. An id that no path
    // uses, such as 52, gives -1.
    EXPECT_EQ(spec->FindMovementPath(51, 50), 0);
    EXPECT_EQ(spec->FindMovementPath(50, 51), 0);
    EXPECT_EQ(spec->FindMovementPath(50, 52), -1);
    ASSERT_NE(spec->GetWaypointMap(), nullptr);
    EXPECT_EQ(spec->GetWaypointMap()->GetWaypointCount(), 2u);
    // Two entities of the folder and five of the crowd.
    EXPECT_EQ(spec->GetEntityCount(), 7u);
}

// Runs each row through one load and compares the parsed numbers. Keywords map to numbers, a digit
// text is taken as the number itself, and anything the escort type does not recognise falls back
// to 3.
TEST_F(aiMissionSpecTest, PrioritiesFollowTheirTextsAndTheStrategicValueLimits)
{
    WriteSmallDatabase();
    // List 40 holds entity 0, the player, and list 41 does not. Priorities that target them differ
    // in their default strategic value for that reason.
    const char* const entityLists = "<AIEntityList><PlacementID>40</PlacementID><EntityList>5,0</EntityList></AIEntityList>"
                                    "<AIEntityList><PlacementID>41</PlacementID><EntityList>1</EntityList></AIEntityList>";
    // The fields text is the input and the four integers are what the load should make of it. The
    // name only labels a failing row.
    struct Case
    {
        const char* name;
        std::string fields;
        int32_t type;
        int32_t targetType;
        int32_t escortType;
        int32_t strategicValue;
    };
    // The strategic value ends as 0 or 1: the text 5 becomes 1, 0 stays 0, and an absent field
    // gives 1. The exception is a target list that contains the player, where an absent field
    // gives 0. An absent Type gives 0, and an absent EscortType gives 3. Row order matters,
    // because later checks address rows 5, 6 and 7 by index.
    const std::vector<Case> cases = {
        {"value 5 ends 1", Field("StrategicValue", "5") + Field("TargetType", "Squad") + Field("Target", "3"), 0, 2, 3, 1},
        {"absent ends 1", Field("Type", "Hold") + Field("TargetType", "Entity") + Field("Target", "1"), 1, 6, 3, 1},
        {"value 0 stays", Field("StrategicValue", "0") + Field("TargetType", "Anchor") + Field("Target", "1"), 0, 5, 3,
         0},
        {"list with player", Field("Type", "Attack") + Field("TargetType", "EntityList") + Field("Target", "40"), 2, 1,
         3, 0},
        {"list without player", Field("Type", "Defend") + Field("TargetType", "EntityList") + Field("Target", "41"), 3,
         1, 3, 1},
        {"escort join", Field("Type", "Escort") + Field("TargetType", "Squad") + Field("Target", "2") +
                            Field("EscortType", "Join") + Field("EscortIndex", "4"),
         4, 2, 2, 1},
        {"escort offset", Field("Type", "Containment") + Field("TargetType", "WaypointEnd") + Field("Target", "2") +
                              Field("EscortType", "Offset") + Field("EscortOffset", "1,2,3"),
         5, 4, 1, 1},
        {"escort other", Field("Type", "7") + Field("TargetType", "3") + Field("Target", "2") +
                             Field("EscortType", "join") + Field("EscortIndex", "4"),
         7, 3, 3, 1},
    };
    std::string placements = entityLists;
    // Row i gets placement id 60 + i, so the eight rows take 60 to 67. That fixed offset is what
    // ties an array index to its id in the checks below.
    for (size_t i = 0; i < cases.size(); ++i)
        placements += "<AIPriority>" + Field("PlacementID", std::to_string(60 + i)) + cases[i].fields + "</AIPriority>";
    placements += "<AIPriorityGroup><PlacementID>70</PlacementID><PrimaryPriority>60</PrimaryPriority></AIPriorityGroup>";
    // The capture has to be alive before the load, because the warnings about unknown keywords are
    // logged while the priorities are parsed.
    twLogCapture log;
    ASSERT_NE(LoadMission("", placements), nullptr);
    ASSERT_EQ(spec->GetPriorityCount(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const aiMissionSpec::Priority* priority = spec->GetPriority(uint32_t(i));
        const Case& c = cases[i];
        EXPECT_EQ(priority->placementID, int32_t(60 + i)) << c.name;
        EXPECT_EQ(priority->type, c.type) << c.name;
        EXPECT_EQ(priority->targetType, c.targetType) << c.name;
        EXPECT_EQ(priority->escortType, c.escortType) << c.name;
        EXPECT_EQ(priority->strategicValue, c.strategicValue) << c.name;
        // Every record, and not just the first, must start on a 16-byte boundary. A change to the
        // members of Priority or to how the array is allocated has to preserve this.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(priority) % 16, 0u) << c.name;
        // The lookup goes from placement id back to array index, so id 63 answers 3. An unknown id
        // answers -1, as checked with 99 below.
        EXPECT_EQ(spec->FindPriorityIndex(int32_t(60 + i)), int32_t(i)) << c.name;
    }
    // Row 5 uses EscortType "Join", the case in which EscortIndex is taken over.
    EXPECT_EQ(spec->GetPriority(5)->escortIndex, 4);
    // Row 6 uses "Offset" and fills the vector from "1,2,3"; the first and last components are
    // enough to notice a swapped order.
    EXPECT_EQ(spec->GetPriority(6)->escortOffset[0], 1.0f);
    EXPECT_EQ(spec->GetPriority(6)->escortOffset[2], 3.0f);
    // Row 7 also gives EscortIndex 4, but its type "join" does not match the case-sensitive
    // "Join". The type becomes 3, and the index is ignored and stays -1.
    EXPECT_EQ(spec->GetPriority(7)->escortIndex, -1);
    // Row 0 names neither zones nor a speed, so these are the defaults: 500 inside, 1000 outside,
    // and -1 for a speed that was not given.
    EXPECT_EQ(spec->GetPriority(0)->zoneInner, 500.0f);
    EXPECT_EQ(spec->GetPriority(0)->zoneOuter, 1000.0f);
    EXPECT_EQ(spec->GetPriority(0)->speed, -1.0f);
    EXPECT_EQ(spec->FindPriorityIndex(99), -1);
    ASSERT_NE(spec->FindPriorityGroup(70), nullptr);
    EXPECT_EQ(spec->FindPriorityGroup(70)->PrimaryPriority, 60);
    // The group text names a primary priority only; a member that is not given reads -1, which
    // cannot be mistaken for a placement id used here.
    EXPECT_EQ(spec->FindPriorityGroup(70)->SecondaryPriority, -1);
    EXPECT_EQ(spec->FindPriorityGroup(71), nullptr);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("Unknown PriorityType '7'.  Using direct number, may not be desired result.  Will "
                                "error eventually, you have been warned."));
    EXPECT_THAT(text, HasSubstr("Unknown PriorityTarget '3'."));
}

// Mission data that no mission can play refuses the mission with the reason: never fatal.
TEST_F(aiMissionSpecTest, UnplayableDataRefusesTheMission)
{
    // Each row holds the placements of one mission and the exact refusal expected. The texts are
    // compared in full, so rewording a message in the loader means changing it here as well.
    struct Case
    {
        const char* name;
        std::string placements;
        const char* message;
    };
    // The number in a message comes from the parsed data: "Squad" is target type 2, hence "of type
    // 2" in the second row. The third row has a target, but there is no entity list with id 77.
    const Case cases[] = {
        {"target type 0", "<AIPriority><PlacementID>61</PlacementID><TargetType>Invalid</TargetType></AIPriority>",
         "priority 61 has an invalid target type"},
        {"missing target", "<AIPriority><PlacementID>62</PlacementID><TargetType>Squad</TargetType></AIPriority>",
         "priority 62 of type 2 does not contain a target, though it requires one"},
        {"unknown list", "<AIPriority><PlacementID>63</PlacementID><TargetType>EntityList</TargetType>"
                         "<Target>77</Target></AIPriority>",
         "priority 63 names the entity list 77, which the mission does not have"},
    };
    WriteSmallDatabase();
    for (const Case& c : cases)
    {
        // The fixture holds one mission at a time, so the previous round's spec is freed before
        // the next load. Setting the pointer to null keeps a failed load from leaving a dangling
        // one behind.
        delete spec;
        spec = nullptr;
        // A refused mission still returns a spec. Callers have to ask IsRefused, since a null
        // check alone does not notice it.
        ASSERT_NE(LoadMission("", c.placements), nullptr) << c.name;
        EXPECT_TRUE(spec->IsRefused()) << c.name;
        EXPECT_STREQ(spec->GetRefusal(), c.message) << c.name;
    }
}

TEST_F(aiMissionSpecTest, AMissionWithoutEntityPlacementsIsRefused)
{
    const std::vector<twMissionActor> actors;
    // Both the entity list and the actor list are empty. The database itself is written and
    // readable, so the refusal is about its content and not about a missing file.
    WriteDatabase({}, &actors);
    ASSERT_NE(LoadMission("", ""), nullptr);
    EXPECT_STREQ(spec->GetRefusal(), "the mission database of level 'm' places no entity");
}

// Covers two ways of reading numbered fields. Cutscenes are read until the first gap, while crew
// animations follow a given count and step over gaps.
TEST_F(aiMissionSpecTest, CutsceneAndCrewListsReadTheirNumberedFields)
{
    WriteSmallDatabase();
    CutsceneLoads().clear();
    // The remaining services stay null through the empty initialiser; this test supplies only the
    // cutscene callback. It is installed before the load because the load itself calls it.
    aiMissionSpecServices services = {};
    services.loadCutsceneSequence = RecordCutscene;
    aiMissionSpec::SetServices(services);
    // The first cutscene list has no Cutscene1, so "lost" is never reached; in the second an empty
    // Cutscene1 ends the list the same way before "x". AnimationCount 3 means numbers 0 to 2 are
    // tried: 1 is missing and skipped, 2 is kept, and Animation3 lies beyond the count.
    ASSERT_NE(LoadMission("<CrewOverrides><PilotOverride><PlaneID>3</PlaneID><PilotID>4</PilotID>"
                          "<OverrideDefinition>goggles</OverrideDefinition></PilotOverride>"
                          "<Group><GunnerOverride><PlaneID>5</PlaneID><GunnerID>6</GunnerID></GunnerOverride></Group>"
                          "</CrewOverrides>",
                          "<CutsceneList><Cutscene0>intro</Cutscene0><Cutscene2>lost</Cutscene2></CutsceneList>"
                          "<CutsceneList><Cutscene0>outro</Cutscene0><Cutscene1></Cutscene1><Cutscene2>x</Cutscene2>"
                          "</CutsceneList>"
                          "<CrewAnimationList><AnimationCount>3</AnimationCount><Animation0>wave</Animation0>"
                          "<Animation2>salute</Animation2><Animation3>beyond</Animation3></CrewAnimationList>"),
              nullptr);
    ASSERT_EQ(spec->GetCutsceneNames().size(), 2u);
    EXPECT_STREQ(spec->GetCutsceneNames()[0].c_str(), "intro");
    EXPECT_STREQ(spec->GetCutsceneNames()[1].c_str(), "outro");
    // Each name is requested once, in list order, and the file name is the cutscene name with
    // ".db.w32" appended.
    EXPECT_EQ(CutsceneLoads(), (std::vector<std::string>{"intro|intro.db.w32", "outro|outro.db.w32"}));
    ASSERT_EQ(spec->GetCrewAnimationNames().size(), 2u);
    EXPECT_STREQ(spec->GetCrewAnimationNames()[0].c_str(), "wave");
    EXPECT_STREQ(spec->GetCrewAnimationNames()[1].c_str(), "salute");
    ASSERT_EQ(spec->GetPilotOverrides().size(), 1u);
    EXPECT_EQ(spec->GetPilotOverrides()[0].PlaneID, 3);
    // PilotID and GunnerID both arrive in CrewID, as the two override lists use the same field
    // name for the crew member.
    EXPECT_EQ(spec->GetPilotOverrides()[0].CrewID, 4);
    EXPECT_STREQ(spec->GetPilotOverrides()[0].OverrideDefinition.c_str(), "goggles");
    // Crew overrides are collected at any depth.
    ASSERT_EQ(spec->GetGunnerOverrides().size(), 1u);
    EXPECT_EQ(spec->GetGunnerOverrides()[0].CrewID, 6);
}

TEST_F(aiMissionSpecTest, ReferencedScriptsAreCountedOnceEach)
{
    const std::vector<twMissionActor> actors = {{gfxSwarmActorType_Plane, "Spitfire", 1}};
    // The last value of each row is a script name, so scripts referenced by entities in the
    // database count together with those in the XML.
    WriteDatabase({{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0, 0, -1, -1, "OnPlayerDies"},
                   {101, 1, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 0, 0, -1, -1, "OnShared"}},
                  &actors);
    // OnShared was already named by entity 101 and adds nothing. OnDeep is found although it sits
    // one element deeper, the empty On_Success is no reference, and On_Other is not among the hook
    // tags that are read.
    ASSERT_NE(LoadMission("", "<AITimer><On_Trigger>OnShared</On_Trigger><Nested><Script3>OnDeep</Script3></Nested>"
                              "</AITimer><AICounter><On_Increment>OnCount</On_Increment><On_Success></On_Success>"
                              "<On_Other>OnNotAHook</On_Other></AICounter>"),
              nullptr);
    // OnPlayerDies, OnShared, OnDeep, OnCount.
    EXPECT_EQ(spec->GetReferencedScriptCount(), 4u);
}

// A mission file that is missing or malformed refuses the mission (it would otherwise run on
// defaults for ever); the database read before it stays.
TEST_F(aiMissionSpecTest, AnUnreadableMissionFileRefusesTheMission)
{
    WriteSmallDatabase();
    // A null text means that no file is written at all, which makes the missing-file case;
    // otherwise the text becomes the content of the file at path.
    struct Case
    {
        const char* name;
        const char* path;
        const char* text;
    };
    // The broken text opens two elements and closes neither, so the file exists but does not
    // parse. Both cases must give the same message apart from the path.
    for (const Case& c : {Case{"missing", "absent.xml", nullptr}, Case{"broken", "broken.xml", "<Mission><MissionInfo>"}})
    {
        if (c.text != nullptr)
            WriteText(c.path, c.text);
        // Loaded directly, because the test chooses the path itself. The result belongs to this
        // loop and is deleted at the end of each round.
        aiMissionSpec* loaded = aiMissionSpec::Load(c.path, "m", false);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(std::string(loaded->GetRefusal()), std::string("could not read the mission file '") + c.path + "'")
            << c.name;
        EXPECT_STREQ(loaded->GetMissionName(), "Unknown") << c.name;
        // Both placements of the small database are present, which shows that the database was
        // read even though the XML failed; the mission name above stays at its default.
        EXPECT_EQ(loaded->GetEntityPlacementCount(), 2u) << c.name;
        delete loaded;
    }
}

TEST_F(aiMissionSpecTest, TheLayoutNamesTheTerrainBeforeItsDetailAndTheCity)
{
    WriteSmallDatabase();
    struct Case
    {
        const char* layout;
        const char* terrain;
        const char* city;
    };
    // The terrain name ends before the first " (", so "lake (tiles (north))" gives "lake" despite
    // the nested brackets, and " (x)" leaves nothing. A missing attribute or a missing element
    // gives an empty string, never null, which the string comparison relies on.
    for (const Case& c : {Case{"<BaseTerrain Mesh=\"lake (tiles (north))\" Cityscape=\"demo\"/>", "lake", "demo"},
                          Case{"<BaseTerrain Mesh=\"demo\"/>", "demo", ""},
                          Case{"<BaseTerrain Mesh=\" (x)\"/>", "", ""}, Case{"<BaseTerrain/>", "", ""}, Case{"", "", ""}})
    {
        // BaseTerrain stands directly under Mission, beside the info and the placements, so the
        // whole document is written by hand. Each round overwrites the same file before loading
        // it.
        WriteText("layout.xml", "<Mission><MissionInfo></MissionInfo><Placements></Placements>" + std::string(c.layout) +
                                    "</Mission>");
        aiMissionSpec* loaded = aiMissionSpec::Load("layout.xml", "m", false);
        ASSERT_NE(loaded, nullptr) << c.layout;
        EXPECT_STREQ(loaded->GetTerrainName(), c.terrain) << c.layout;
        EXPECT_STREQ(loaded->GetCityScapeName(), c.city) << c.layout;
        delete loaded;
    }
}

// Pins the numbering and the order of the load steps. Adding, dropping or moving a step in the
// loader changes the recorded sequence and fails here, even when the loaded data looks the same.
TEST_F(aiMissionSpecTest, LoadRunsItsStepsInOrder)
{
    WriteSmallDatabase();
    // Static storage lets the lambda below use the vector without capturing it. The vector then
    // survives a repeated run of the test in the same process, hence the clear.
    static std::vector<int32_t> steps;
    steps.clear();
    aiMissionSpec::SetStepHook([](int32_t step, void*) { steps.push_back(step); }, nullptr);
    ASSERT_NE(LoadMission("", ""), nullptr);
    std::vector<int32_t> expected;
    // The steps are numbered from 1 to 17, and each is expected exactly once.
    for (int32_t step = 1; step <= 17; ++step)
        expected.push_back(step);
    EXPECT_EQ(steps, expected);
}

TEST_F(aiMissionSpecTest, MissionPathsAreBuiltFromThePathObjects)
{
    // The path object is added to the tree before the database is written and the mission loaded,
    // so that it is there when the paths are built.
    dbFolder* paths = root->CreateFolderPath("missionData/pathManagerData");
    aiPathObject* object = new aiPathObject();
    object->SetName("river");
    // Four control points on one line at x = 0, 10, 20 and 30 make a straight curve, whose length
    // is simply the distance between its ends, 30.
    aiPathSegment straight;
    straight.P0 = maVector3D(0.0f, 0.0f, 0.0f);
    straight.P1 = maVector3D(10.0f, 0.0f, 0.0f);
    straight.P2 = maVector3D(20.0f, 0.0f, 0.0f);
    straight.P3 = maVector3D(30.0f, 0.0f, 0.0f);
    object->segments.push_back(straight);
    // The first segment was copied into the list, so the variable can be reused. The second one
    // starts at (30,0,0), where the first ends.
    straight.P0 = maVector3D(30.0f, 0.0f, 0.0f);
    // The inner points are spaced unevenly at z = 5 and 15, which changes the speed along the
    // curve but not its length of 20.
    straight.P1 = maVector3D(30.0f, 0.0f, 5.0f);
    straight.P2 = maVector3D(30.0f, 0.0f, 15.0f);
    straight.P3 = maVector3D(30.0f, 0.0f, 20.0f);
    object->segments.push_back(straight);
    paths->AddObject(object, false);
    WriteSmallDatabase();
    ASSERT_NE(LoadMission("", ""), nullptr);
    ASSERT_EQ(spec->GetMissionPaths().size(), 1u);
    const maBezierPath* path = spec->GetMissionPaths()[0];
    ASSERT_EQ(path->segments.size(), 2u);
    // The two straight segments add up to 30 + 20 = 50; the tolerance allows for rounding in the
    // computed length.
    EXPECT_NEAR(path->totalLength, 50.0f, 0.01f);
}

// The demo data's test mission, as the build packs it: the wad opened as the mission loader
// opens it, the XML file and the database both read from it.
TEST_F(aiMissionSpecTest, TheTestMissionOfTheDataTreeLoadsWithEveryPlacementKind)
{
    // Built data may be missing on a machine that has only compiled the tests, so that case is
    // reported as skipped and not as a failure.
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->GetMissionName(), "Test Mission");
    EXPECT_EQ(spec->GetEntityPlacementCount(), 18u);
    // The 18 placements of the folder and the members of the one aircraft crowd make up the 22, so
    // the crowd adds four entities that have no placement of their own.
    EXPECT_EQ(spec->GetEntityCount(), 22u);
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft), 3u);
    // The lorry and the tank.
    EXPECT_EQ(spec->GetEntityTypeCount(aiEntityType_ComplexVehicle), 2u);
    EXPECT_EQ(spec->GetEntityCountExceptAnchors(), 17u);
    EXPECT_EQ(spec->GetSquadCount(), 2u);
    // Two flight paths and the taxi network's four (every taxi link has its movement path).
    EXPECT_EQ(spec->GetMovementPathCount(), 6u);
    EXPECT_EQ(spec->GetWaypointMap()->GetWaypointCount(), 8u);
    // The kinds this mission places exactly once are gathered here, so a single loop can check
    // them. A kind that gets a second placement in the data has to move out of this array.
    const uint32_t singles[] = {spec->GetIndividualRecyclerCount(), spec->GetLinearBattleConductorCount(),
                                spec->GetTurnaroundZoneCount(),
                                spec->GetSecondSpawnerCount(),     spec->GetSpawnerCount(),
                                spec->GetTimerCount(),             spec->GetCounterCount(),
                                spec->GetPlayerObjectiveCount(),   spec->GetProximityDetectorCount(),
                                spec->GetRecyclePoolCount(),       spec->GetAircraftCrowdCount()};
    for (uint32_t count : singles)
        EXPECT_EQ(count, 1u);
    // The bridge's scripter and the scripters that exercise the script-function families.
    EXPECT_GE(spec->GetScripterCount(), 2u);
    // A lower bound is enough for the count, but the first scripter is fixed by its id, since
    // index 0 is addressed directly.
    EXPECT_EQ(spec->GetScripter(0)->m_placementID, 350);
    // The sky defences: one of each kind more.
    EXPECT_EQ(spec->GetFlakBatteryCount(), 2u);
    EXPECT_EQ(spec->GetFlakZoneCount(), 2u);
    EXPECT_EQ(spec->GetFireZoneCount(), 2u);
    EXPECT_EQ(spec->GetEntityListCount(), 2u);
    EXPECT_EQ(spec->GetPlayerWingmanCount(), 2u);
    ASSERT_EQ(spec->GetPriorityCount(), 5u);
    EXPECT_EQ(spec->GetPriority(0)->strategicValue, 1);
    EXPECT_EQ(spec->GetPriority(1)->escortIndex, 1);
    EXPECT_EQ(spec->GetPriority(2)->strategicValue, 0);
    EXPECT_EQ(spec->GetPriority(3)->type, 1); // Hold around the first waypoint
    EXPECT_EQ(spec->GetPriority(3)->target, 200);
    EXPECT_EQ(spec->GetPriority(3)->zoneOuter, 1500.0f);
    EXPECT_EQ(spec->GetPriority(4)->type, 5); // Containment zone around the anchor
    EXPECT_EQ(spec->GetPriority(4)->zoneOuter, 4000.0f);
    EXPECT_EQ(spec->GetPriorityGroupCount(), 1u);
    EXPECT_EQ(spec->GetCutsceneNames().size(), 2u);
    EXPECT_EQ(spec->GetCrewAnimationNames().size(), 2u);
    EXPECT_EQ(spec->GetPilotOverrides().size(), 1u);
    EXPECT_EQ(spec->GetGunnerOverrides().size(), 1u);
    ASSERT_EQ(spec->GetMissionPaths().size(), 1u);
    EXPECT_NEAR(spec->GetMissionPaths()[0]->totalLength, 600.0f, 0.5f);
    EXPECT_TRUE(spec->HasShipActors());
    EXPECT_FALSE(spec->HasHeavyBomberActor());
    EXPECT_EQ(spec->GetDamageScale(aiTeam_Allies, aiTeam_Axis), 1.5f);
    // FindObject answers the base object type, and the cast does not check what it finds. A null
    // result stays null through the cast, so the assertion after it still catches a missing name.
    const aiEntityPlacement* bandit = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("bandit1"));
    ASSERT_NE(bandit, nullptr);
    EXPECT_EQ(bandit->attackTokensOnMe, 3);
    // The tank: a ground vehicle of the "Tiger" vehicle actor, starting with full health.
    const aiEntityPlacement* tank = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("tiger"));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->type, aiEntityType_ComplexVehicle);
    EXPECT_EQ(tank->team, aiTeam_Axis);
    EXPECT_STREQ(
        spec->GetSwarmActorIndex()->GetActorName(gfxSwarmActorType_Vehicle, int32_t(tank->swarmActorID), nullptr),
        "Tiger");
    EXPECT_GT(tank->currentHealth, 0.0f);
    EXPECT_EQ(tank->currentHealth, tank->maxHealth);
    // The two landmarks, found by their names: the bridge and, after the aircraft crowd's ids,
    // the Windmill.
    for (const auto& [name, id] : {std::pair<const char*, uint32_t>{"bridge", 12u}, {"Windmill", 21u}})
    {
        const auto* landmark = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(name));
        ASSERT_NE(landmark, nullptr) << name;
        EXPECT_EQ(landmark->type, aiEntityType_LandMark) << name;
        EXPECT_EQ(landmark->entityID, id) << name;
    }
    EXPECT_GT(spec->GetReferencedScriptCount(), 10u);
    EXPECT_EQ(spec->GetSwarmActorIndex()->GetPlayerPlaneActor(), 0);

    // The physics scene sizes itself by the same per-type counts.
    for (int32_t type = 0; type < aiEntityType_Count; ++type)
        EXPECT_EQ(uint32_t(aiMissionSpec_GetPlacementCounts().counts[type]), spec->GetEntityTypeCount(type)) << type;

    // The entity manager over the mission: a slot for every entity, its lists by id. Its
    // entities are live classes; the flak gun needs its type's weapon point and weapon.
    const aiEntityPlacement* flak = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("flakgun"));
    ASSERT_NE(flak, nullptr);
    // Declared before the manager so that the gun's weapon data is in place when the manager
    // builds its entities. Locals are destroyed in reverse order, so it also outlives the manager.
    twFlakGunSwarm flakGun(*flak);
    aiEntityManager manager(aiEntityManagerMission::FromSpec(*spec));
    for (int32_t type = 0; type < aiEntityType_Count; ++type)
    {
        ASSERT_NE(manager.GetComponents(type), nullptr) << type;
        // The dying types are left out of the capacity comparison; for them only the existence of
        // a component store is required. For the others the store holds exactly as many slots as
        // the mission has entities of that type.
        if (type != aiEntityType_DyingAircraft && type != aiEntityType_DyingVehicle && type != aiEntityType_DyingShip)
        {
            EXPECT_EQ(uint32_t(manager.GetComponents(type)->GetCapacity()), spec->GetEntityTypeCount(type)) << type;
        }
    }
    for (int32_t id = 0; id < manager.GetEntityCount(); ++id)
    {
        // The manager may answer null for an id within its range; such ids are passed over, and
        // only live entities are checked.
        if (const aiEntity* entity = manager.GetEntity(id))
        {
            EXPECT_GE(entity->m_componentSlot, 0) << entity->GetName();
            // Each entity is an object of the class that carries its kind (anchors plain entities).
            const aiEntityClass expected =
                entity->type == aiEntityType_Anchor ? aiEntityClass_Entity : aiEntityClass_ForKind(entity->type);
            EXPECT_EQ(aiEntity_GetClass(*entity), expected) << entity->GetName();
            // The class is checked in two ways: by the value computed from the entity and by the
            // type name the object reports. Both must name the same class.
            EXPECT_STREQ(entity->GetObjectType()->GetTypeName(), aiEntityClass_GetName(expected)) << entity->GetName();
        }
    }
    // 400 and 401 are the ids of the mission's two entity lists. The manager looks them up by id
    // and not by index, as the spec does.
    ASSERT_NE(manager.GetEntityList(400), nullptr);
    ASSERT_NE(manager.GetEntityList(401), nullptr);
    EXPECT_EQ(manager.GetEntityList(401)->GetList().GetCount(), 3u);
}

// Every ship the data tree's missions place starts alive: a placement without health starts dead,
// so its turrets never search and nothing can sink it.
TEST_F(aiMissionSpecTest, EveryShipOfTheDataTreesMissionsStartsWithHealth)
{
    for (const char* mission : {"demo_destroyer", "test_mission"})
    {
        delete spec;
        spec = nullptr;
        // Skipping leaves the test at once, so if the first mission is not built the second is not
        // tried either.
        if (!LoadBuiltMission(mission))
            GTEST_SKIP() << "the data tree has not been built";
        ASSERT_NE(spec, nullptr) << mission;
        const dbFolder* folder = spec->GetEntityFolder();
        ASSERT_NE(folder, nullptr) << mission;
        int ships = 0;
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            // The folder is walked as generic objects; whatever is not an entity placement gives
            // null here and is passed over together with the entities that are not ships.
            const auto* placement = dynamic_cast<const aiEntityPlacement*>(folder->GetObjectAt(i));
            if (placement == nullptr || placement->type != aiEntityType_Ship)
                continue;
            ++ships;
            // The initial and the current health are separate fields, and both must be above zero.
            // The maximum may equal the current health but not lie below it.
            EXPECT_GT(placement->initialHealth, 0.0f) << mission << " " << placement->GetName();
            EXPECT_GT(placement->currentHealth, 0.0f) << mission << " " << placement->GetName();
            EXPECT_GE(placement->maxHealth, placement->currentHealth) << mission << " " << placement->GetName();
        }
        // Without at least one ship the loop would have checked nothing and the test would pass on
        // an empty result.
        EXPECT_GE(ships, 1) << mission;
    }
}

// The test mission's sky defences as data: the flak zones name effects the game has, and the
// battery's gun has a ceiling above its floor (a ceiling of 0 never engages).
TEST_F(aiMissionSpecTest, TheTestMissionsFlakZonesAndBatteryGunCanFire)
{
    // Starts before the load, as a zone placement that cannot be loaded is reported during it and
    // the check below searches for that message.
    twLogCapture log;
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(log.Text().find("Failed to load aiFlakZonePlacement"), std::string::npos) << log.Text();
    for (uint32_t i = 0; i < spec->GetFlakZoneCount(); ++i)
    {
        const aiFlakZonePlacement* zone = spec->GetFlakZone(i);
        ASSERT_NE(zone, nullptr);
        const std::string effect = zone->EffectName.c_str();
        // An empty effect name is accepted; a name that is given must equal the flak effect's
        // entry in the preloaded table.
        EXPECT_TRUE(effect.empty() || effect == gfxPreloadedEffect_GetName(gfxPreloadedEffect_Flak))
            << zone->GetPlacementID() << " " << effect;
    }
    const aiEntityPlacement* gun = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("flakgun"));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetPlacementID(), 121);
    // Floor, ceiling and range must satisfy floor < ceiling <= range. The first part leaves a band
    // of heights to engage in; the second keeps a target straight above the gun at the ceiling
    // within its range.
    EXPECT_GT(gun->ceilingHeight, gun->floorHeight);
    EXPECT_LE(gun->ceilingHeight, gun->range);
}
