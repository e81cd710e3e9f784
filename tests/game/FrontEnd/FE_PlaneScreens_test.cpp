// The plane select screen's rules (availability by mission, reward and side, stepping through
// bases and variants, the variant counts, the plane statistics, the committed choice) and the
// plane view's loading: a quick change loads only the last plane, an unknown name borrows the
// first record's path, a fly-in time of 0 arrives at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "AI/Events/AI_SoundHooks.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "FrontEnd/Screens/FE_MissionSelectScreen.h"
#include "FrontEnd/Screens/FE_PlaneSelectScreen.h"
#include "FrontEnd/Screens/FE_PlaneViewModel.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Metagame/State/ME_FrontEndRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "TW_TestSupport.h"

#include "FE_ScriptMachine.h"

namespace plane_screens_test
{
class QuietNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString&, const crString&) override {}
};

std::string Weapon(const char* name, int type)
{
    return std::string("<dbNamedObject name=\"") + name + "\" type=\"wsWeaponSpecProxy\"><dbAttribute name=\"Type\" value=\"" +
           std::to_string(type) + "\" /></dbNamedObject>";
}

// A swarm plane record with a gun in its primary group and the named weapon (if any) secondary.
std::string SwarmPlane(const char* name, const char* secondary)
{
    std::string xml = std::string("<dbNamedObject name=\"") + name + R"(" type="gfxSwarmActorPlaneProperties">
  <dbAttribute name="WeaponLoadoutPlayer">
    <dbAttribute name="PrimaryWeaponGroup"><dbVector name="WeaponPoints" size="1"><dbVectorElement>
      <dbAttribute name="WeaponSpec" value="/global/weapons/gun" /></dbVectorElement></dbVector></dbAttribute>)";
    if (secondary != nullptr)
        xml += std::string(R"(<dbVector name="SecondaryWeaponGroups" size="1"><dbVectorElement>
      <dbVector name="WeaponPoints" size="1"><dbVectorElement><dbAttribute name="WeaponSpec" value="/global/weapons/)") +
               secondary + R"(" /></dbVectorElement></dbVector></dbVectorElement></dbVector>)";
    return xml + "</dbAttribute></dbNamedObject>";
}

// Starting at (0, y, z), ending at (0, 0, -25).
std::string SelectablePlane(const char* name, const char* image, float y, float z, float flyIn)
{
    return std::string("<dbNamedObject name=\"") + name + R"(" type="feSelectablePlane"><dbAttribute name="ImageFile" value=")" +
           image + R"(" /><dbAttribute name="StartPosition"><dbAttribute name="y" value=")" + std::to_string(y) +
           R"(" /><dbAttribute name="z" value=")" + std::to_string(z) +
           R"(" /></dbAttribute><dbAttribute name="EndPosition"><dbAttribute name="z" value="-25" /></dbAttribute>)" +
           R"(<dbAttribute name="FlyInTime" value=")" + std::to_string(flyIn) + R"(" /></dbNamedObject>)";
}

std::string Variant(const char* name, const char* team, int count)
{
    return std::string("<dbNamedObject name=\"") + name + R"(" type="mePlaneVariant"><dbAttribute name="PlaneTeam" value=")" +
           team + R"(" /><dbAttribute name="NumVariants" value=")" + std::to_string(count) + R"(" /></dbNamedObject>)";
}

std::string Mission(const char* name, const char* code, const char* requirement, const char* plane)
{
    return std::string("<dbNamedObject name=\"") + name + R"(" type="meMissionInfo"><dbAttribute name="MissionCode" value=")" +
           code + R"(" /><dbAttribute name="SecondaryWeaponReq" value=")" + requirement +
           R"(" /><dbAttribute name="DefaultPlane" value=")" + plane +
           R"(" /><dbAttribute name="MissionName" value="title" /></dbNamedObject>)";
}

class PlaneScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(false);
        mePlayerProfileManager::CreateInstance(0);
        for (const std::string& xml : {Weapon("gun", 1), Weapon("bomb", 4), Weapon("rocket", 3), Weapon("torpedo", 5)})
            Read("global/weapons", xml);
        for (const std::string& xml : {SwarmPlane("spitfire1", nullptr), SwarmPlane("spitfire2", "bomb"),
                                       SwarmPlane("hurricane1", "rocket"), SwarmPlane("bf1091", nullptr),
                                       SwarmPlane("beau1", "torpedo")})
            Read("global/swarms/planes", xml);
        for (const std::string& xml :
             {SelectablePlane("spitfire1", "images/spit", -20.0f, -150.0f, 1.5f),
              SelectablePlane("spitfire2", "images/spit2", -20.0f, -150.0f, 1.5f),
              SelectablePlane("spitfire3", "images/spit3", -20.0f, -150.0f, 1.5f),
              SelectablePlane("hurricane1", "images/hurri", 0.0f, -100.0f, 0.0f),
              SelectablePlane("bf1091", "images/bf", 0.0f, -80.0f, 2.0f), SelectablePlane("beau1", "images/beau", 0.0f, -90.0f, 1.0f)})
            Read("global/metagame/planes", xml);
        for (const std::string& xml : {Variant("spitfire", "Allied", 1), Variant("empty", "Allied", 2),
                                       Variant("hurricane", "Allied", 1), Variant("bf109", "Axis", 1),
                                       Variant("beau", "Allied", 1)})
            Read("global/metagame/planevariants", xml);
        Read("global/metagame", R"(<dbNamedObject name="planeSelectOrder" type="meSelectablePlanes">
  <dbVector name="SelectablePlanes" size="5"><dbVectorElement value="spitfire" /><dbVectorElement value="empty" />
  <dbVectorElement value="hurricane" /><dbVectorElement value="bf109" /><dbVectorElement value="beau" /></dbVector>
</dbNamedObject>)");
        for (const std::string& xml :
             {Mission("any", "ANY1", "Any", "spitfire1"), Mission("none", "NONE1", "None", "spitfire1"),
              Mission("bombs", "BOMB1", "Bombs", "spitfire2"), Mission("rockets", "ROCK1", "Rockets", "hurricane1"),
              Mission("torpedos", "TORP1", "Torpedos", "beau1"), Mission("either", "EITH1", "BombsOrRockets", "spitfire1")})
            Read("global/metagame/missions", xml);
        muloPlaneSelectScreen::CountVariants();
    }

    void TearDown() override
    {
        muloCommonPlaneScreen_SetModelHooks(nullptr);
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
    }

    static void Read(const char* folder, const std::string& xml)
    {
        dbFolder* into = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), into, xml.c_str())) << xml;
    }
    static mePlayerProfile& Profile() { return *mePlayerProfileManager::GetInstance()->GetProfile(); }
    static void Fly(const char* mission) { meGameState::GetInstance()->SetCurrentMission(mission); }
    static void Reward(std::initializer_list<const char*> planes)
    {
        for (const char* plane : planes)
            Profile().UnlockPlane(plane);
    }
    static uint32_t NumVariants(const char* base)
    {
        return static_cast<mePlaneVariant*>(
                   dbObjectManager::Instance()->GetRootFolder()->FindObjectByPath(
                       (std::string("global/metagame/planevariants/") + base).c_str()))
            ->NumVariants;
    }

    QuietNode m_node;
};

// Which planes a mission lets the player take: a rewarded plane by the mission's weapon
// requirement (None bars every plane with bombs, rockets or torpedoes), an Axis plane only once
// the mission was completed, an unrewarded plane only when it is the mission's default.
TEST_F(PlaneScreens, AvailabilityFollowsTheMissionTheRewardsAndTheSide)
{
    struct Case
    {
        const char* mission;
        const char* plane;
        bool rewarded;
        bool completed;
        bool available;
    };
    const Case cases[] = {
        {"none", "spitfire1", true, false, true},    {"none", "spitfire2", true, false, false},
        {"none", "hurricane1", true, false, false},  {"none", "beau1", true, false, false},
        {"any", "spitfire2", true, false, true},     {"bombs", "spitfire2", true, false, true},
        {"bombs", "spitfire1", true, false, false},  {"rockets", "hurricane1", true, false, true},
        {"rockets", "spitfire2", true, false, false}, {"torpedos", "beau1", true, false, true},
        {"either", "spitfire2", true, false, true},  {"either", "hurricane1", true, false, true},
        {"either", "beau1", true, false, false},     {"any", "bf1091", true, false, false},
        {"any", "bf1091", true, true, true},         {"any", "spitfire1", false, false, true},
        {"any", "spitfire2", false, false, false},   {"bombs", "spitfire2", false, false, true},
        {"any", "spitfire9", true, false, false},    {"missing", "spitfire1", true, false, false},
        {"missing", "spitfire1", false, false, false}, {"any", "spitfire3", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mission) + " " + c.plane + (c.rewarded ? " rewarded" : "") +
                     (c.completed ? " completed" : ""));
        Profile() = mePlayerProfile();
        if (c.rewarded)
            Reward({c.plane});
        if (c.completed)
            Profile().SetMissionCompleted("ANY1", nullptr, 0, 0);
        Fly(c.mission);
        EXPECT_EQ(muloPlaneSelectScreen::IsPlaneAvailable(c.plane), c.available);
    }
}

// Stepping through the bases in menu order wraps at both ends and skips a base without an
// available variant; with nothing else available the answer is "". An unlisted base starts at
// the list's first entry going forwards and its last going back. Variants never wrap.
TEST_F(PlaneScreens, StepsThroughBasesAndVariants)
{
    Fly("any");
    Reward({"spitfire1", "spitfire2", "hurricane1", "beau1"});
    struct Case
    {
        const char* current;
        int32_t step;
        bool variant;
        const char* expected;
    };
    const Case cases[] = {
        {"spitfire1", 1, false, "hurricane"},  // "empty" has no planes, bf109 waits for the mission
        {"hurricane1", 1, false, "beau"},      {"beau1", 1, false, "spitfire"}, // wraps forwards
        {"spitfire1", -1, false, "beau"},      // wraps backwards
        {"hurricane1", -1, false, "spitfire"}, {"unlisted1", 1, false, "spitfire"},
        {"unlisted1", -1, false, "beau"},      {"spitfire1", 1, true, "spitfire2"},
        {"spitfire2", 1, true, ""},            // spitfire3 is not rewarded: no wrap to 1
        {"spitfire2", -1, true, "spitfire1"},  {"spitfire1", -1, true, ""},
        {"nothing1", 1, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.current) + (c.variant ? " variant " : " plane ") + std::to_string(c.step));
        muloFrontEnd_SetMeta("feMissionPlane", c.current);
        EXPECT_EQ(c.variant ? muloPlaneSelectScreen::StepVariant(c.step) : muloPlaneSelectScreen::StepPlane(c.step),
                  c.expected);
    }
    Profile() = mePlayerProfile();
    Fly("missing");
    muloFrontEnd_SetMeta("feMissionPlane", "spitfire1");
    EXPECT_EQ(muloPlaneSelectScreen::StepPlane(1), "") << "nothing available at all";
}

// The variant counts grow to the highest variant present (spitfire 1 -> 3) and never shrink; the
// script methods answer with them (0 for a base without record) and check their counts.
TEST_F(PlaneScreens, VariantCountsAndScriptMethods)
{
    EXPECT_EQ(NumVariants("spitfire"), 3u);
    EXPECT_EQ(NumVariants("empty"), 2u) << "never lowered";
    EXPECT_EQ(NumVariants("hurricane"), 1u);
    ScriptMachine script;
    Fly("bombs");
    {
        muloPlaneSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
        screen.OnScreenStart();
        EXPECT_EQ(script.Call("getNumVariants", {"spitfire"}).second.GetInt(), 3);
        EXPECT_EQ(script.Call("getNumVariants", {"nosuch"}).second.GetInt(), 0);
        EXPECT_STREQ(script.Call("defaultPlane", {"ignored"}).second.GetString(), "spitfire");
        EXPECT_EQ(script.CallWith("defaultVariant", {}).second.GetInt(), 2);
        EXPECT_EQ(script.Call("isPlaneAvailable", {"spitfire2"}).second.GetInt(), 1);
        script.CallWith("setFlightMode", {pdrOperand(int32_t(2))});
        EXPECT_EQ(Profile().GetFlightControls(), 2);
        EXPECT_EQ(script.CallWith("getFlightMode", {}).second.GetInt(), 2);
        EXPECT_TRUE(script.reports.empty());
        EXPECT_TRUE(script.CallWith("getNumVariants", {}).second.IsNull());
        script.CallWith("setFlightMode", {});
        EXPECT_EQ(Profile().GetFlightControls(), 2);
        EXPECT_EQ(script.reports, (std::vector<std::string>{"Expected 1 parameter(s), received 0\n",
                                                            "Expected 1 parameter(s), received 0\n"}));
        screen.OnScreenStop();
        EXPECT_EQ(ScriptMachine::Published("nextPlane"), nullptr);
        ctlInputData cancel;
        cancel.value = 1.0f;
        cancel.change = 1.0f;
        screen.OnInputDigital(1, cancel);  // leaves without committing
    }
}

// Leaving without Cancel makes the choice the mission's plane and rewards the mission's default
// plane; after a Cancel press nothing is committed, and an Activate press clears the Cancel.
TEST_F(PlaneScreens, ACommittedExitTakesThePlaneAndRewardsTheDefault)
{
    auto press = [] {
        ctlInputData data;
        data.value = 1.0f;
        data.change = 1.0f;
        return data;
    };
    struct Case
    {
        std::vector<uint32_t> inputs;  // 0 Activate, 1 Cancel
        bool committed;
    };
    for (const Case& c : {Case{{}, true}, Case{{1}, false}, Case{{1, 0}, true}})
    {
        SCOPED_TRACE(c.inputs.size());
        Profile() = mePlayerProfile();
        meGameState::GetInstance()->SetPlayerPlaneName("before");
        Fly("bombs");
        muloFrontEnd_SetMeta("feMissionPlane", "spitfire2");
        {
            muloPlaneSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
            for (uint32_t input : c.inputs)
                screen.OnInputDigital(input, press());
        }
        EXPECT_STREQ(meGameState::GetInstance()->GetPlayerPlaneName(), c.committed ? "spitfire2" : "before");
        EXPECT_EQ(Profile().IsPlaneUnlocked("spitfire2"), c.committed);
    }
}

// Holding PlaneStats shows the statistics while held; a second press while shown changes nothing.
TEST_F(PlaneScreens, PlaneStatsShowWhileHeld)
{
    muloPlaneSelectScreen screen(&m_node, "", 1280.0f, 720.0f);
    auto input = [](float change) {
        ctlInputData data;
        data.value = change > 0.0f ? 1.0f : 0.0f;
        data.change = change;
        return data;
    };
    EXPECT_TRUE(screen.OnInputPlaneStats(input(1.0f)));
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("showPlaneStats"), "1");
    muloFrontEnd_SetMeta("showPlaneStats", "untouched");
    EXPECT_TRUE(screen.OnInputPlaneStats(input(1.0f)));
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("showPlaneStats"), "untouched");
    EXPECT_FALSE(screen.OnInputPlaneStats(input(0.0f))) << "held: not handled";
    EXPECT_TRUE(screen.OnInputPlaneStats(input(-1.0f)));
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("showPlaneStats"), "0");
    EXPECT_FALSE(screen.IsPlaneStatsShown());
}

// ---------------------------------------------------------------------------
// The plane view

struct Models
{
    std::vector<std::string> loads;
    uint32_t releases = 0;
    bool streamed = true;
};
Models* g_models = nullptr;
const muloPlaneModelHooks kModels = {[](const char* name) {
                                         g_models->loads.emplace_back(name);
                                         return true;
                                     },
                                     [] { return g_models->streamed; }, [](const maMatrix4x4&) {},
                                     [] { ++g_models->releases; }, [] { return true; }, nullptr, nullptr,
                                     nullptr, nullptr, nullptr};

class PlaneView : public PlaneScreens
{
protected:
    void SetUp() override
    {
        PlaneScreens::SetUp();
        g_models = &m_models;
        muloCommonPlaneScreen_SetModelHooks(&kModels);
    }
    void TearDown() override
    {
        g_models = nullptr;
        PlaneScreens::TearDown();
    }
    static void Run(muloCommonPlaneScreen& view, float seconds, float dt = 0.05f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            view.Update(dt);
    }
    Models m_models;
};

// A plane, then another within 0.2 s: only the second is loaded, once the pause has passed.
TEST_F(PlaneView, AQuickChangeLoadsOnlyTheLastPlane)
{
    muloCommonPlaneScreen view;
    view.SetPlane("spitfire1");
    Run(view, 1.0f);
    ASSERT_EQ(m_models.loads, std::vector<std::string>{"spitfire1"});
    EXPECT_TRUE(view.IsPresented());
    view.SetPlane("bf1091");  // releases spitfire1
    EXPECT_EQ(m_models.releases, 1u);
    Run(view, 0.1f);
    view.SetPlane("hurricane1");
    Run(view, 0.15f);
    EXPECT_EQ(m_models.loads.size(), 1u) << "still in the pause";
    Run(view, 1.0f);
    EXPECT_EQ(m_models.loads, (std::vector<std::string>{"spitfire1", "hurricane1"}));
    EXPECT_STREQ(view.GetLoadedPlane().c_str(), "hurricane1");
    EXPECT_STREQ(view.GetBackgroundImage().c_str(), "images/hurri");
}

// With the camera system running, the view puts the game camera in its cutscene mode (slot 12)
// at once, at the origin looking down the fly-in axis, with the wide-screen aspect and a near plane
// of 1; its own camera follows the game camera's updates; when it goes, the camera slot, aspect
// and near plane before it come back. Without the camera system it keeps the same fixed camera.
TEST_F(PlaneView, TheGameCameraIsTheCutsceneCameraWhileTheViewIsUp)
{
    maMatrix4x4 fixed;
    {
        muloCommonPlaneScreen view;
        EXPECT_FALSE(view.OwnsGameCamera());
        fixed = view.GetCameraMatrix();
    }
    EXPECT_NEAR(fixed.m[2][2], -1.0f, 1e-5f) << "forward down -z, where the records end their fly-in";
    EXPECT_NEAR(fixed.m[1][1], 1.0f, 1e-5f);

    pmViewport* viewport = pmViewport_Create();
    const float settings[4] = {0.7853982f, 1.5f, 0.25f, 8000.0f};
    slCamera_CreateAll(1, settings);
    slCamera_Get(0)->SetViewport(viewport);
    gfxCamera_ResetBlends();
    gfxCamera_Startup();
    gfxCamera_BlendToManipulator(gfxCamera_OrbitManipulator, 0.0f, 6);
    gfxCamera_Update(0.05f);
    ASSERT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_OrbitManipulator);
    {
        muloCommonPlaneScreen view;
        ASSERT_TRUE(view.OwnsGameCamera());
        EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_CutsceneManipulator);
        EXPECT_FLOAT_EQ(slCamera_Get(0)->GetAspectRatio(), muloCommonPlaneScreen::kWidescreen);
        EXPECT_FLOAT_EQ(slCamera_Get(0)->GetNearPlane(), 1.0f);
        view.SetPlane("spitfire1");
        Run(view, 1.0f);
        const maMatrix4x4 seen = view.GetCameraMatrix();
        const maMatrix4x4 game = gfxCamera_GetCameraTransform();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(seen.m[r][c], game.m[r][c], 1e-5f) << r << "," << c;
                EXPECT_NEAR(seen.m[r][c], fixed.m[r][c], 1e-4f) << r << "," << c;
            }
    }
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_OrbitManipulator);
    EXPECT_FLOAT_EQ(slCamera_Get(0)->GetAspectRatio(), 1.5f);
    EXPECT_FLOAT_EQ(slCamera_Get(0)->GetNearPlane(), 0.25f);
    gfxCamera_Shutdown();
    gfxCamera_ResetBlends();
    slCamera_DestroyAll();
    pmViewport_Destroy(viewport);
}

// The shared resources (the crew) come first: no plane loads and the view's world is not made
// while they load; they are released once, after the plane, when the view goes.
TEST_F(PlaneView, NoPlaneLoadsBeforeTheSharedResourcesAndTheyGoAfterThePlane)
{
    struct Resources
    {
        int32_t steps = 0;
        int32_t readyAt = 5;
        std::vector<std::string> events;
    };
    static Resources* resources = nullptr;
    Resources state;
    resources = &state;
    static const muloPlaneModelHooks hooks = {
        [](const char* name) {
            resources->events.push_back(std::string("load ") + name);
            return true;
        },
        [] { return true; }, [](const maMatrix4x4&) {}, [] { resources->events.push_back("release"); },
        [] { return true; }, nullptr, nullptr,
        [] { return ++resources->steps >= resources->readyAt; },
        [] { resources->events.push_back("resources released"); }, nullptr};
    muloCommonPlaneScreen_SetModelHooks(&hooks);
    {
        muloCommonPlaneScreen view;
        view.SetPlane("spitfire1");
        Run(view, 0.2f);  // four frames: the fifth step is the ready one
        EXPECT_EQ(state.steps, 4);
        EXPECT_TRUE(state.events.empty());
        EXPECT_FALSE(view.AreServicesReady());
        Run(view, 1.0f);
        EXPECT_EQ(state.steps, 5) << "not asked again once ready";
        EXPECT_TRUE(view.AreServicesReady());
        EXPECT_EQ(state.events, std::vector<std::string>{"load spitfire1"});
        EXPECT_TRUE(view.IsPresented());
    }
    EXPECT_EQ(state.events, (std::vector<std::string>{"load spitfire1", "release", "resources released"}));
    muloCommonPlaneScreen_SetModelHooks(&kModels);
    resources = nullptr;
}

// A name without a selectable-plane record: the first record's image and flight path, the
// name's own model.
TEST_F(PlaneView, AnUnknownNameBorrowsTheFirstRecord)
{
    muloCommonPlaneScreen view;
    view.SetPlane("Blenheim");
    Run(view, 1.0f);
    EXPECT_EQ(m_models.loads, std::vector<std::string>{"Blenheim"});
    EXPECT_STREQ(view.GetBackgroundImage().c_str(), "images/spit");
    ASSERT_NE(view.GetPresentation(), nullptr);
    EXPECT_EQ(view.GetPresentation()->startPosition.y, -20.0f);
    EXPECT_EQ(view.GetPresentation()->startPosition.z, -150.0f);
    EXPECT_EQ(view.GetPresentation()->endPosition.z, -25.0f);
    EXPECT_EQ(view.GetPresentation()->flyInTime, 1.5f);
}

// The fly-in eases out from start to end; a fly-in time of 0 or less is there at once; the
// plane then rocks and bobs about the end position.
TEST_F(PlaneView, TheFlyInEasesOutAndATimeOfZeroArrivesAtOnce)
{
    struct Case
    {
        float flyIn;
        float elapsed;
        float progress;
    };
    for (const Case& c : {Case{2.0f, 0.0f, 0.0f}, Case{2.0f, 1.0f, 0.875f}, Case{2.0f, 2.0f, 1.0f},
                          Case{2.0f, 5.0f, 1.0f}, Case{0.0f, 0.0f, 1.0f}, Case{-1.0f, 0.5f, 1.0f}})
    {
        muloPlanePresentation presentation(maVector3D(0, 0, -100), maVector3D(0, 0, -20), c.flyIn);
        const maMatrix4x4 matrix = presentation.Update(c.elapsed);
        EXPECT_NEAR(presentation.Progress(), c.progress, 1e-5f) << c.flyIn << " at " << c.elapsed;
        // Along the path, plus a bob of at most 0.25 along the plane's up axis.
        const float z = -100.0f + 80.0f * c.progress;
        EXPECT_NEAR(matrix.m[3][2], z, 0.26f);
        EXPECT_TRUE(std::isfinite(matrix.m[3][0]) && std::isfinite(matrix.m[3][1]));
    }
    muloCommonPlaneScreen view;
    view.SetPlane("hurricane1");  // its record flies in over 0 s
    Run(view, 1.0f);
    ASSERT_NE(view.GetPresentation(), nullptr);
    EXPECT_EQ(view.GetPresentation()->Progress(), 1.0f);
}

// The view's world: the weapon system made with the game's sound switched off (no spec registers
// sounds, the flag is back on afterwards) and a swarm weapon for every spec with a visual model;
// it goes with the view. A weapon system that is there already is reported and left alone.
TEST_F(PlaneView, TheWorldMakesTheWeaponSystemWithoutSoundAndAModelForEverySpecWithOne)
{
    static int32_t registered = 0;
    static int32_t unregistered = 0;
    registered = unregistered = 0;
    aiSoundHooks& hooks = aiSound_GetHooks();
    const aiSoundHooks saved = hooks;
    hooks.registerWeaponSpecSounds = [](const wsWeaponSpec*) { ++registered; };
    hooks.unregisterWeaponSpecSounds = [](const wsWeaponSpec*) { ++unregistered; };
    // The data's weapons beside the fixture's four (which have no model).
    int32_t withModel = 0;
    int32_t files = 4;
    const char* source = std::getenv("TW_SOURCE_DIR");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(source != nullptr ? source : ".") + "/data/databases/global/weapons"))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name[0] == '_')
            continue;
        const std::string xml = twReadFile(entry.path().string());
        Read("global/weapons", xml);
        ++files;
        withModel += xml.find("name=\"VisualModel\" value=\"\"") == std::string::npos ? 1 : 0;
    }
    ASSERT_GT(withModel, 0);
    ASSERT_GT(files, withModel);
    meGameState::GetInstance()->SetSoundEnabled(true);
    {
        muloCommonPlaneScreen view;
        EXPECT_FALSE(view.AreServicesReady());
        view.SetPlane("spitfire1");
        view.Update(0.05f);
        ASSERT_TRUE(view.AreServicesReady());
        const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
        ASSERT_NE(weapons, nullptr);
        EXPECT_EQ(weapons->GetWeaponSpecCount(), files);
        EXPECT_EQ(registered, 0) << "no spec takes sound resources in the front end";
        EXPECT_TRUE(meGameState::GetInstance()->IsSoundEnabled());
        int32_t models = 0;
        for (int32_t i = 0; i < weapons->GetWeaponSpecCount(); ++i)
        {
            const wsWeaponSpec* spec = weapons->GetWeaponSpec(i);
            const bool hasModel = spec->VisualModel[0] != '\0';
            EXPECT_EQ(gfxSwarmWeapons_Find(spec->index) != nullptr, hasModel) << spec->name;
            models += hasModel ? 1 : 0;
        }
        EXPECT_EQ(models, withModel);
        EXPECT_EQ(gfxSwarmWeapons_GetWeaponCount(), withModel);
    }
    EXPECT_EQ(wsWeaponSystem::GetInstance(), nullptr);
    EXPECT_EQ(gfxSwarmWeapons_GetWeaponCount(), 0);

    // One there already (a mission's): reported, kept, not destroyed with the view.
    wsWeaponSystem::CreateInstance();
    {
        twLogCapture log;
        muloCommonPlaneScreen view;
        view.Update(0.05f);
        EXPECT_TRUE(view.AreServicesReady());
        EXPECT_EQ(twCountOf(log.Text(), "Singleton initialised twice"), 1);
    }
    EXPECT_NE(wsWeaponSystem::GetInstance(), nullptr);
    wsWeaponSystem::DestroyInstance();
    hooks = saved;
}

// The model a plane loads under: its own swarm record's (a ModelReplacement first), else its base
// name; the view then asks for that model, whatever record its flight path came from.
TEST_F(PlaneView, TheModelComesFromThePlanesOwnSwarmRecordElseItsBaseName)
{
    Read("global/swarms/planes", R"(<dbNamedObject name="typhoon1" type="gfxSwarmActorPlaneProperties">
  <dbAttribute name="ModelReplacement" value="Hurricane" /></dbNamedObject>)");
    const struct
    {
        const char* plane;
        const char* model;
    } cases[] = {{"spitfire1", "spitfire1"}, {"typhoon1", "Hurricane"}, {"Blenheim2", "Blenheim"},
                 {"bf1092", "bf109"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(muloPlaneViewModel_ModelName(c.plane), c.model) << c.plane;
}

// The weapons hung on the shown plane: per weapon group, the points whose weapon has a model
// (guns have none), at their fire points, in the slot of their kind; a plane without its own swarm
// record takes "default"'s, and none without either.
TEST_F(PlaneView, TheWeaponListHoldsEachGroupsPointsWhoseWeaponHasAModel)
{
    auto modelled = [](const char* name, int type, const char* model) {
        return std::string("<dbNamedObject name=\"") + name +
               R"(" type="wsWeaponSpecProxy"><dbAttribute name="Type" value=")" + std::to_string(type) +
               R"(" /><dbAttribute name="VisualModel" value=")" + model + R"(" /></dbNamedObject>)";
    };
    Read("global/weapons", modelled("bomb500", 4, "bomb_500lb"));
    Read("global/weapons", modelled("rp3", 3, "rp3_rocket"));
    auto point = [](const char* weapon, int firePoint) {
        return std::string(R"(<dbVectorElement><dbAttribute name="WeaponSpec" value="/global/weapons/)") + weapon +
               R"(" /><dbAttribute name="FirePointIndex" value=")" + std::to_string(firePoint) + R"(" /></dbVectorElement>)";
    };
    Read("global/swarms/planes", std::string(R"(<dbNamedObject name="typhoon2" type="gfxSwarmActorPlaneProperties">
  <dbAttribute name="WeaponLoadoutPlayer">
    <dbAttribute name="PrimaryWeaponGroup"><dbVector name="WeaponPoints" size="2">)") + point("gun", 0) + point("gun", 1) +
                                     R"(</dbVector></dbAttribute>
    <dbVector name="SecondaryWeaponGroups" size="2">
      <dbVectorElement><dbVector name="WeaponPoints" size="3">)" + point("bomb500", 0) + point("gun", 2) +
                                     point("bomb500", 1) + R"(</dbVector></dbVectorElement>
      <dbVectorElement><dbVector name="WeaponPoints" size="1">)" + point("rp3", 4) + R"(</dbVector></dbVectorElement>
    </dbVector></dbAttribute></dbNamedObject>)");
    dbTypeManager::Instance()->ResolveAll();
    twLogCapture log;
    EXPECT_TRUE(muloCommonPlaneScreen::BuildWeaponList("Blenheim").empty()) << "no record and no default";
    EXPECT_EQ(twCountOf(log.Text(), "Failed to find specific database configuration for Blenheim, using default"), 1);

    wsWeaponSystem::CreateInstance();  // the weapons' specs, as the view's world makes them
    const int32_t bomb = wsWeaponSystem::GetInstance()->FindWeaponSpec("bomb500")->index;
    const int32_t rocket = wsWeaponSystem::GetInstance()->FindWeaponSpec("rp3")->index;
    auto flat = [](const std::vector<std::vector<muloPlaneWeapon>>& list) {
        std::vector<std::vector<int32_t>> out;
        for (const auto& group : list)
        {
            out.emplace_back();
            for (const muloPlaneWeapon& w : group)
                out.back().insert(out.back().end(), {w.spec, w.point, w.slot});
        }
        return out;
    };
    EXPECT_EQ(flat(muloCommonPlaneScreen::BuildWeaponList("typhoon2")),
              (std::vector<std::vector<int32_t>>{{}, {bomb, 0, 2, bomb, 1, 2}, {rocket, 4, 3}}));
    EXPECT_EQ(flat(muloCommonPlaneScreen::BuildWeaponList("spitfire1")), (std::vector<std::vector<int32_t>>{{}}));
    wsWeaponSystem::DestroyInstance();
}

TEST(PlaneViewSizes, FitToWidescreenAndWeaponSlots)
{
    struct Size
    {
        int32_t width, height, fittedWidth, fittedHeight;
    };
    for (const Size& s : {Size{1920, 1080, 1920, 1080}, Size{2560, 1080, 1920, 1080}, Size{1280, 1024, 1280, 720},
                          Size{1366, 768, 1365, 768}, Size{640, 480, 640, 360}})
    {
        int32_t width = s.width;
        int32_t height = s.height;
        muloCommonPlaneScreen::FitToWidescreen(width, height);
        EXPECT_EQ(width, s.fittedWidth) << s.width << "x" << s.height;
        EXPECT_EQ(height, s.fittedHeight) << s.width << "x" << s.height;
    }
    const int32_t slots[][2] = {{1, 0}, {2, 1}, {3, 3}, {4, 2}, {5, 6}, {7, 5}, {9, 7}, {0, 4}, {6, 4}, {8, 4}};
    for (const auto& slot : slots)
        EXPECT_EQ(muloCommonPlaneScreen::WeaponSlotOfKind(slot[0]), slot[1]) << slot[0];
}
} // namespace plane_screens_test

// "CacheTerrain" with the front end's cache: the current mission's terrain made ahead in a planet
// environment held for the mission (made when there is none); nothing made or left behind when the
// mission has no terrain to make; nothing at all without a current mission.
TEST(CacheTerrain, TheFrontEndMakesTheMissionsTerrainAheadAndKeepsItsEnvironmentForTheMission)
{
    meGameState::CreateInstance();
    meGameState* state = meGameState::GetInstance();
    state->EnableTerrain = true;
    state->GetLevelLayout().terrainName = "ahead_fe";
    feCacheTerrainBehaviour_SetCache(&muloCommonPlaneScreen_CacheTerrain);
    twLogCapture log;
    feCacheTerrainBehaviour behaviour;

    state->SetMissionName("");
    behaviour.OnActivate();
    EXPECT_EQ(gfxPlanetEnvironment::GetInstance(), nullptr) << "no mission named";

    state->SetMissionName("ahead_mission");
    behaviour.OnActivate();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    ASSERT_NE(environment, nullptr);
    EXPECT_TRUE(environment->IsHeldForMission());
    ASSERT_NE(environment->GetLevelTerrain(), nullptr);
    EXPECT_EQ(environment->GetLevelTerrain()->GetName(), "ahead_fe");
    gfxLevelTerrain* terrain = environment->GetLevelTerrain();
    behaviour.OnActivate();
    EXPECT_EQ(gfxPlanetEnvironment::GetInstance(), environment);
    EXPECT_EQ(environment->GetLevelTerrain(), terrain) << "made once";
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(gfxLevelTerrain::GetInstance(), nullptr);

    state->EnableTerrain = false;
    behaviour.OnActivate();
    EXPECT_EQ(gfxPlanetEnvironment::GetInstance(), nullptr) << "no terrain: the environment made for it goes";
    feCacheTerrainBehaviour_SetCache(nullptr);
    meGameState::DestroyInstance();
}

namespace plane_screens_test
{
// A plane view lights its plane with a planet environment of its own and deletes it with itself,
// unless the front end holds it for the mission (its terrain made ahead): one held before the view
// lights the plane and is handed back unlit, one held while the view owns it is left standing;
// the terrain stays with it either way.
TEST_F(PlaneView, AnEnvironmentHeldForTheMissionLightsThePlaneAndOutlivesTheView)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    Read("global/environment", twReadFile(std::string(source != nullptr ? source : ".") +
                                          "/data/databases/global/environment/default.db.xml"));
    meGameState* state = meGameState::GetInstance();
    state->EnableTerrain = true;
    state->GetLevelLayout().terrainName = "ahead_view";
    state->SetMissionName("ahead_mission");
    twLogCapture log;
    const auto open = [this](gfxPlanetEnvironment* expected) {
        muloCommonPlaneScreen view;
        view.SetPlane("spitfire1");
        Run(view, 0.5f);
        ASSERT_TRUE(view.AreServicesReady());
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
        ASSERT_NE(environment, nullptr);
        if (expected != nullptr)
        {
            EXPECT_EQ(environment, expected);
        }
        EXPECT_TRUE(environment->IsInitialised()) << "the plane's lighting loaded";
    };

    open(nullptr);
    EXPECT_EQ(gfxPlanetEnvironment::GetInstance(), nullptr) << "the view's own goes with it";

    muloCommonPlaneScreen_CacheTerrain();
    gfxPlanetEnvironment* held = gfxPlanetEnvironment::GetInstance();
    ASSERT_NE(held, nullptr);
    gfxLevelTerrain* terrain = held->GetLevelTerrain();
    ASSERT_NE(terrain, nullptr);
    open(held);
    ASSERT_EQ(gfxPlanetEnvironment::GetInstance(), held);
    EXPECT_FALSE(held->IsInitialised());
    EXPECT_TRUE(held->IsHeldForMission());
    EXPECT_EQ(held->GetLevelTerrain(), terrain);
    gfxPlanetEnvironment::DestroyInstance();

    {
        muloCommonPlaneScreen view;
        view.SetPlane("spitfire1");
        Run(view, 0.5f);
        ASSERT_NE(gfxPlanetEnvironment::GetInstance(), nullptr);
        muloCommonPlaneScreen_CacheTerrain();
    }
    gfxPlanetEnvironment* kept = gfxPlanetEnvironment::GetInstance();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsHeldForMission());
    EXPECT_FALSE(kept->IsInitialised());
    ASSERT_NE(kept->GetLevelTerrain(), nullptr);
    gfxPlanetEnvironment::DestroyInstance();
}
} // namespace plane_screens_test
