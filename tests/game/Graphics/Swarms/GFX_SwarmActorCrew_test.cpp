// The crew module on llvmpipe with the data build's crew wad and crew model: the crew type
// registry and its load order, models shared between crew types, the failures of the start-up
// and the level-load step, the two draw lists (64 entries, the farther entry replaced), the
// per-model limit of 6, the animation times, the highlight pass and the code-driven pose, and a
// demo plane with its crew drawn through the plane pass against a plain loop (320 x 180, frames
// kept as PNG files beside the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "GFX_SwarmDemoPlane.h"
#include "GFX_SwarmPlaneTestChunk.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_ModelHandle.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Texture.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_TexturePack.h"
#include "PM_TexturePackChunk.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"

namespace crew_test
{
namespace crew = gfxSwarmActorCrew;
using planetest::LogCollector;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr float kFieldOfView = 0.9f;
// The data's crew animations: the pilot's thirteen.
const char* const kPilotAnimations[crew::AnimationCount] = {
    "fighter_idle",           "fighter_idle_combat",   "fighter_dying",         "fighter_dead",
    "fighter_panic",          "fighter_lookleft_pre",  "fighter_lookleft",      "fighter_lookleft_post",
    "fighter_lookright_pre",  "fighter_lookright",     "fighter_lookright_post", "fighter_head_leftright",
    "fighter_head_downup"};
const char* const kAttributes[crew::AnimationCount] = {
    "Animation_Idle",          "Animation_IdleInCombat",       "Animation_Dying",
    "Animation_Dead",          "Animation_Panic",              "Animation_LookBehindLeftPre",
    "Animation_LookBehindLeft", "Animation_LookBehindLeftPost", "Animation_LookBehindRightPre",
    "Animation_LookBehindRight", "Animation_LookBehindRightPost", "Animation_CodeDriven_LeftRight",
    "Animation_CodeDriven_DownUp"};

// Polls until the condition holds (false after 20 s, scaled for slow builds).
template <class Condition>
bool PollUntil(Condition condition)
{
    return twWaitUntil(condition, nullptr, {.seconds = 20});
}

maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

class CrewModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, kWidth, kHeight);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestSkinningShaderHook);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 127;
        fiSystem_Startup(&options);
        m_fileSystem = true;
        fiSetRootPath((twBinaryDir() + "/data").c_str());
        ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"))
            << "the data build makes data/chunks/chunks.toc.w32";
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(8);
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        crew::ClearCrewTypeNames();
        m_viewport = pmViewport_Create();
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 1.0f);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{kFieldOfView, float(kWidth) / float(kHeight), 0.1f, 3000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
    }
    void TearDown() override
    {
        if (crew::IsStarted())
            crew::Shutdown();
        crew::ClearCrewTypeNames();
        dbObjectManager::Instance()->Clear();
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        if (m_viewport != nullptr)
            pmViewport_Destroy(m_viewport);
        pmAsyncModel_Shutdown();
        pmTexturePack_Shutdown();
        if (m_fileSystem)
            fiSystem_Shutdown();
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
    }

    // A definition from its attributes, in "global/crewdefinitions/".
    static void Define(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n<dbNamedObject name=\"" + name +
                          "\" type=\"CrewDefinition_Prototype\">\n";
        for (const auto& attribute : attributes)
            xml += "\t<dbAttribute name=\"" + attribute.first + "\" value=\"" + attribute.second + "\" />\n";
        xml += "</dbNamedObject>\n";
        dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/crewdefinitions");
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str())) << xml;
    }
    // A definition on the data's crew model with the pilot's animations.
    static void DefinePilot(const std::string& name, const std::string& model = "english_p01")
    {
        std::vector<std::pair<std::string, std::string>> attributes = {{"NormalModel", model}};
        for (int32_t a = 0; a < crew::AnimationCount; ++a)
            attributes.emplace_back(kAttributes[a], kPilotAnimations[a]);
        Define(name, attributes);
    }
    static void DefineAllPlanes(float crewDrawDistance)
    {
        dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes");
        const std::string xml = "<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n<dbNamedObject name=\"allPlanes\" "
                                "type=\"gfxSwarmActorPlaneAllProperties\">\n\t<dbAttribute name=\"CrewDrawDistance\" "
                                "value=\"" +
                                std::to_string(crewDrawDistance) + "\" />\n</dbNamedObject>\n";
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str()));
    }
    // The start-up from the crew wad, then the models polled in.
    static void Start(const std::vector<std::string>& missionAnimations = {})
    {
        ASSERT_GT(fiOpenWad("wads/crew/common", false), 0u) << "the data build makes wads/crew/common.wad.w32";
        crew::Startup(false, missionAnimations);
        fiCloseWad();
        ASSERT_TRUE(PollUntil([] {
            fiSystem_Update();
            pmAsyncModel_UpdateAll();
            return !crew::IsLoading();
        }));
    }
    // One pilot type on the data's model, started.
    uint8_t StartOnePilot()
    {
        DefinePilot("Pilot");
        const uint8_t pilot = crew::GetCrewTypeIndex("Pilot");
        Start();
        EXPECT_TRUE(crew::IsCrewTypeResolved(pilot));
        EXPECT_NE(crew::GetNormalModel(0)->GetModel(), nullptr) << "the data build makes the english_p01 chunk";
        return pilot;
    }
    static std::vector<float> Distances(bool highlight)
    {
        uint32_t count = 0;
        const crew::CrewDrawEntry* list = crew::GetDrawList(highlight, &count);
        std::vector<float> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(list[i].distance);
        return out;
    }
    template <class Draw>
    std::vector<uint8_t> Frame(const char* stem, Draw draw)
    {
        return pmTestRenderFrame(m_viewport, kWidth, kHeight, stem, draw);
    }
    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }
    static int PixelsOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int off = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a[i + c]) - int(b[i + c])) > 16)
                {
                    ++off;
                    break;
                }
        return off;
    }

    std::unique_ptr<pmTestControl> m_control;
    bool m_fileSystem = false;
    pmViewport* m_viewport = nullptr;
};

// Names get indices in registration order and load in byte-wise order of the names (a shorter
// prefix first, upper case before lower); the order shows in the model indices, which the
// models take as they load.
TEST_F(CrewModule, TwentyNamesGetTheirIndicesInOrderAndLoadInByteOrder)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < 16; ++i)
        names.push_back("crew" + std::to_string(19 - i));
    for (const char* name : {"crew1a", "Crew", "cre", "crew~"})
        names.emplace_back(name);
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(crew::GetCrewTypeIndex(names[i].c_str()), uint8_t(i)) << names[i];
        Define(names[i], {{"NormalModel", "model_" + names[i]}, {"BaseDefinition", ""}});
    }
    EXPECT_EQ(crew::GetCrewTypeIndex("crew19"), 0) << "a known name keeps its index";
    EXPECT_EQ(crew::GetCrewTypeCount(), 20u);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());  // std::string compares unsigned bytes
    ASSERT_EQ(sorted.front(), "Crew");
    ASSERT_EQ(sorted.back(), "crew~");

    // The definitions name models that do not exist and play "fighter_idle" everywhere.
    LogCollector log;
    Start();
    ASSERT_EQ(crew::GetCrewTypeRecordCount(), 20u);
    ASSERT_EQ(crew::GetModelCount(), 20u);
    for (size_t rank = 0; rank < sorted.size(); ++rank)
        EXPECT_EQ(crew::GetCrewTypeModel(crew::GetCrewTypeIndex(sorted[rank].c_str())), int32_t(rank)) << sorted[rank];
    EXPECT_EQ(log.Count("Failed to load model <wads/crew/model_crew19.model.w32.chunk>"), 1);
    // One animation for all: read once.
    EXPECT_TRUE(crew::IsAnimationLoaded("fighter_idle.rga.w32"));
    EXPECT_EQ(crew::GetCrewTypeAnimation(0, 0), crew::GetCrewTypeAnimation(19, 12));
    EXPECT_EQ(crew::GetCrewAnimationDuration(0, 0), 0.0f) << "no model: no duration";

    // Shutdown forgets the names.
    crew::Shutdown();
    EXPECT_FALSE(crew::IsStarted());
    EXPECT_EQ(crew::GetCrewTypeCount(), 0u);
    EXPECT_EQ(crew::GetCrewTypeIndex("later"), 0);
    // Bytes compare unsigned: a byte above 127 sorts after every letter.
    crew::GetCrewTypeIndex("\xe9t\xe9");
    crew::GetCrewTypeIndex("zulu");
    const auto order = crew::GetCrewTypeNamesInOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.front().first, "later");
    EXPECT_EQ(order.back().first, "\xe9t\xe9");
    EXPECT_EQ(order.back().second, 1);
}

// Two crew types on one model share it; the second one asking for the alpha model creates it;
// the mission's animations load beside the types' own.
TEST_F(CrewModule, TypesOnOneModelShareItAndTheSecondAddsItsAlphaModel)
{
    DefinePilot("Pilot");
    Define("AlphaPilot", {{"BaseDefinition", "Pilot"}, {"NormalUseAlphaModel", "true"}});
    const uint8_t pilot = crew::GetCrewTypeIndex("Pilot");
    const uint8_t alpha = crew::GetCrewTypeIndex("AlphaPilot");
    Start({"wave", "salute"});
    EXPECT_EQ(crew::GetModelCount(), 1u);
    EXPECT_EQ(crew::GetCrewTypeModel(pilot), 0);
    EXPECT_EQ(crew::GetCrewTypeModel(alpha), 0);
    EXPECT_FALSE(crew::GetCrewTypeUseAlpha(pilot));
    EXPECT_TRUE(crew::GetCrewTypeUseAlpha(alpha));
    EXPECT_NE(crew::GetAlphaModel(0), nullptr) << "made when AlphaPilot asked for it";
    EXPECT_TRUE(crew::IsAnimationLoaded("wave.rga.w32"));
    EXPECT_TRUE(crew::IsAnimationLoaded("salute.rga.w32"));
    EXPECT_EQ(crew::GetAnimation("nothing.rga.w32"), 0);
    EXPECT_FLOAT_EQ(crew::GetCrewAnimationDuration(pilot, crew::Animation_Idle), 2.0f);
    // The pilot's six streams: its own materials with the crew shader, the model's node flags,
    // the highlight materials; no hidden nodes and no alpha model.
    EXPECT_NE(crew::GetCrewTypeStream(pilot, crew::Stream_NormalMaterials), nullptr);
    EXPECT_EQ(crew::GetCrewTypeStream(pilot, crew::Stream_NormalNodeFlags),
              pmModel_GetStreamOfType(crew::GetNormalModel(0)->GetModel(), pmModelStreamType_NodeFlags));
    EXPECT_NE(crew::GetCrewTypeStream(pilot, crew::Stream_HighlightMaterials), nullptr);
    EXPECT_EQ(crew::GetCrewTypeStream(pilot, crew::Stream_HighlightNodeFlags), nullptr);
    EXPECT_EQ(crew::GetCrewTypeStream(pilot, crew::Stream_AlphaMaterials), nullptr);
}

// Hidden nodes: bit 0 cleared in a clone of the node flags (names matched without regard to
// case; a name the model lacks is ignored), the plain clone unchanged for the highlight.
TEST_F(CrewModule, HiddenNodesAreClearedInAClonedNodeFlagsStream)
{
    DefinePilot("Pilot");
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n<dbNamedObject name=\"Headless\" "
        "type=\"CrewDefinition_Prototype\">\n\t<dbAttribute name=\"BaseDefinition\" value=\"Pilot\" />\n"
        "\t<dbVector name=\"HiddenNodes\" size=\"2\">\n\t\t<dbVectorElement value=\"HEAD\" />\n"
        "\t\t<dbVectorElement value=\"visor\" />\n\t</dbVector>\n</dbNamedObject>\n";
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/crewdefinitions");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str()));
    const crew::CrewDefinition_Prototype* headless = crew::FindDefinition("Headless");
    ASSERT_NE(headless, nullptr);
    ASSERT_EQ(headless->HiddenNodes.size(), 2u);
    const uint8_t type = crew::GetCrewTypeIndex("Headless");
    Start();
    const pmModel* model = crew::GetNormalModel(0)->GetModel();
    ASSERT_NE(model, nullptr);
    const pmModelStream* own = pmModel_GetStreamOfType(model, pmModelStreamType_NodeFlags);
    const pmModelStream* hidden = crew::GetCrewTypeStream(type, crew::Stream_NormalNodeFlags);
    const pmModelStream* plain = crew::GetCrewTypeStream(type, crew::Stream_HighlightNodeFlags);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(hidden, own);
    const uint16_t head = pmModelNodeNameStream_FindNode(pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames), "head");
    for (uint32_t node = 0; node < pmNodeFlagsStream_GetNodexCount(own); ++node)
    {
        const uint32_t word = *pmNodeFlagsStream_GetFlags(own, uint16_t(node));
        EXPECT_EQ(*pmNodeFlagsStream_GetFlags(plain, uint16_t(node)), word) << node;
        EXPECT_EQ(*pmNodeFlagsStream_GetFlags(hidden, uint16_t(node)), node == head ? (word & ~1u) : word) << node;
    }
}

TEST_F(CrewModule, MissingDefinitionsAndBasesAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    crew::GetCrewTypeIndex("ghost");
    EXPECT_DEATH(Start(), "Crew definition 'ghost' not found.");
    crew::ClearCrewTypeNames();
    Define("orphan", {{"BaseDefinition", "nobody"}});
    crew::GetCrewTypeIndex("orphan");
    EXPECT_DEATH(Start(), "Could not find base crew definition 'nobody' for crew definition 'orphan'");
}

// The level-load step: waiting while the wad is read, no crew (and the load goes on) when the
// read failed; a shutdown without a start-up is reported.
TEST_F(CrewModule, AFailedCrewWadLeavesTheLevelWithoutCrew)
{
    DefinePilot("Pilot");
    crew::GetCrewTypeIndex("Pilot");
    LogCollector log;
    EXPECT_FALSE(gfxSwarmManager_StartCrew(0, {})) << "still reading";
    EXPECT_FALSE(crew::IsStarted());
    EXPECT_TRUE(gfxSwarmManager_StartCrew(-1, {}));
    EXPECT_EQ(log.Count("IO Error streaming crew/common.wad"), 1);
    EXPECT_FALSE(crew::IsStarted());
    EXPECT_FALSE(gfxSwarmManager_IsCrewLoading());
    crew::BeginFrame(maVector3D(0, 0, 0));
    crew::AddCrewMember(At(0, 0, 5), 1, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    uint32_t count = 1;
    crew::GetDrawList(false, &count);
    EXPECT_EQ(count, 0u) << "no crew is queued";
    crew::Shutdown();
    EXPECT_EQ(log.Count("Trying to shutdown non-started gfxSwarmActorCrew"), 1);

    // With the wad read: started from it.
    EXPECT_TRUE(gfxSwarmManager_StartCrew(1, {}));
    EXPECT_TRUE(crew::IsStarted());
}

// The data's crew member names the crews' shared textures: without their pack it paints its
// materials' plain colours (never black), with the pack read first the suit's weave and, seen from
// behind, the leather helmet show in the same outline.
TEST_F(CrewModule, TheMemberIsTexturedFromTheCrewsPackAndPlainColouredWithoutIt)
{
    DefinePilot("Pilot");
    pmShader_SetLoadHook([](const char* name, const char* extension, size_t* size) -> char* {
        if (char* skinning = pmTestSkinningShaderHook(name, extension, size))
            return skinning;
        return pmTestDataShaderHook(name, extension, size);
    });
    const auto drawMember = [&](const char* stem) {
        // The shut-down crew forgets its type names.
        const uint8_t pilot = crew::GetCrewTypeIndex("Pilot");
        Start();
        EXPECT_TRUE(crew::IsCrewTypeResolved(pilot));
        const std::vector<uint8_t> frame = Frame(stem, [&] {
            crew::BeginFrame(maVector3D(0, 0, 0));
            crew::AddCrewMember(At(0, -0.5f, 3), 1, pilot, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
            crew::RenderFrame();
        });
        crew::Shutdown();
        return frame;
    };
    // Pixels within 8 of a colour in every channel.
    const auto near = [](const std::vector<uint8_t>& rgba, int r, int g, int b) {
        int count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += std::abs(rgba[i] - r) <= 8 && std::abs(rgba[i + 1] - g) <= 8 && std::abs(rgba[i + 2] - b) <= 8;
        return count;
    };
    const std::vector<uint8_t> plain = drawMember("crew_member_plain");
    EXPECT_GT(Lit(plain), 200) << "no black crew without the pack";
    EXPECT_GT(near(plain, 89, 102, 64), 100) << "the flight suit's plain colour";

    gfxSwarmManager_LoadSwarmTexturePack(gfxSwarmTexturePack_Crew);
    ASSERT_TRUE(PollUntil([] {
        fiSystem_Update();
        return !gfxSwarmManager_IsSwarmTexturePackLoading(gfxSwarmTexturePack_Crew);
    }));
    ASSERT_TRUE(gfxSwarmManager_GetSwarmTexturePack(gfxSwarmTexturePack_Crew).IsLoaded())
        << "the data build makes images/crew_common.texpack.w32.chunk";
    const std::vector<uint8_t> textured = drawMember("crew_member_textured");
    gfxSwarmManager_ReleaseSwarmTexturePack(gfxSwarmTexturePack_Crew);
    EXPECT_EQ(Lit(textured), Lit(plain)) << "the same outline";
    EXPECT_GT(PixelsOff(textured, plain), 100) << "the textures show";
    EXPECT_GT(near(textured, 98, 63, 37), 20) << "the leather helmet";
    EXPECT_LT(near(textured, 89, 102, 64), near(plain, 89, 102, 64) / 2) << "the suit's weave";
}

// A name registered after start-up indexes past the crew types: nothing is queued, logged once.
TEST_F(CrewModule, ANameRegisteredAfterStartUpDrawsNothingLoggedOnce)
{
    const uint8_t pilot = StartOnePilot();
    const uint8_t late = crew::GetCrewTypeIndex("Latecomer");
    EXPECT_EQ(late, pilot + 1);
    LogCollector log;
    crew::BeginFrame(maVector3D(0, 0, 0));
    for (int i = 0; i < 3; ++i)
        crew::AddCrewMember(At(0, 0, 5), 1, late, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    crew::AddCrewMemberClip(At(0, 0, 5), 1, late, 0, 0.0f, 0.0f, 0);
    EXPECT_TRUE(Distances(false).empty());
    EXPECT_EQ(log.Count("was registered after the crew start-up"), 1);
    crew::AddCrewMember(At(0, 0, 5), 1, pilot, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(Distances(false).size(), 1u);
}

// Seventy members: the list keeps 64; each later one overwrites the first kept entry that is
// farther away, and is dropped when none is.
TEST_F(CrewModule, SeventyMembersKeep64AndALaterOneReplacesTheFirstFartherEntry)
{
    const uint8_t pilot = StartOnePilot();
    crew::BeginFrame(maVector3D(0, 0, 0));
    for (int i = 0; i < 64; ++i)
        crew::AddCrewMember(At(0, 0, float(10 + i)), 1, pilot, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    ASSERT_EQ(Distances(false).size(), 64u);
    struct Case
    {
        float z;
        int replaced;  // the entry overwritten, -1 for dropped
    };
    // Distances now 10..73 (squared): 30.5 replaces entry 21 (31), 74 and 73 find none farther,
    // 5 replaces the first farther entry, entry 0 (10).
    const Case cases[] = {{30.5f, 21}, {74.0f, -1}, {73.0f, -1}, {5.0f, 0}, {10.2f, 1}, {100.0f, -1}};
    for (const Case& c : cases)
    {
        const std::vector<float> before = Distances(false);
        crew::AddCrewMember(At(0, 0, c.z), 1, pilot, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        std::vector<float> expected = before;
        if (c.replaced >= 0)
            expected[size_t(c.replaced)] = c.z * c.z;
        EXPECT_EQ(Distances(false), expected) << c.z;
    }
    EXPECT_TRUE(Distances(true).empty()) << "none was highlighted";
}

// Eight pilots of one model: six survive; a seventh, eighth takes the place of the first earlier
// survivor farther than it (list order among equals) or is skipped.
TEST_F(CrewModule, EightPilotsOfOneModelDrawSixInTheSenseOfTheLimit)
{
    const uint8_t pilot = StartOnePilot();
    struct Case
    {
        std::vector<float> z;
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 1, 1}},
        {{8, 7, 6, 5, 4, 3, 2, 1}, {1, 1, 0, 0, 0, 0, 0, 0}},
        {{5, 5, 5, 5, 5, 5, 5, 4}, {1, 0, 0, 0, 0, 0, 1, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 0.5f}, {1, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        crew::BeginFrame(maVector3D(0, 0, 0));
        for (float z : c.z)
            crew::AddCrewMember(At(0, 0, z), 1, pilot, 0, 0.5f, 0.0f, 0.0f, 0.0f, 0);
        crew::SubmitFrame();
        uint32_t count = 0;
        const crew::CrewDrawEntry* list = crew::GetDrawList(false, &count);
        ASSERT_EQ(count, 8u);
        std::vector<int> skipped;
        for (uint32_t i = 0; i < count; ++i)
            skipped.push_back(list[i].skipped);
        EXPECT_EQ(skipped, c.skipped) << c.z[0] << " " << c.z[7];
        EXPECT_EQ(crew::GetNormalModel(0)->GetQueuedCount(), 6u);
        EXPECT_EQ(crew::GetNormalCount(0), 6u);
        // A second submit in the frame queues nothing more.
        crew::SubmitFrame();
        EXPECT_EQ(crew::GetNormalModel(0)->GetQueuedCount(), 6u);
        EXPECT_EQ(crew::GetNormalCount(0), 6u);
    }
}

// The time handed to the model: the dead animation always at its end; other times below the
// end (the pose flag choosing whether exactly the end is clamped); blends mapped into 0..1.
TEST_F(CrewModule, TimesAreClampedBelowTheEndAndTheDeadHoldTheirLastFrame)
{
    const uint8_t pilot = StartOnePilot();
    const float idle = crew::GetCrewAnimationDuration(pilot, crew::Animation_Idle);
    const float dead = crew::GetCrewAnimationDuration(pilot, crew::Animation_Dead);
    ASSERT_FLOAT_EQ(idle, 2.0f);
    ASSERT_FLOAT_EQ(dead, 1.0f);
    struct Case
    {
        int32_t animation, poseFlag;
        float time, expected;
    };
    const Case cases[] = {
        {crew::Animation_Dead, 1, 0.0f, dead},         {crew::Animation_Dead, 0, 0.3f, dead},
        {crew::Animation_Dead, 1, 7.0f, dead},         {crew::Animation_Idle, 1, 0.5f, 0.5f},
        {crew::Animation_Idle, 1, 2.0f, 2.0f - 0.00001f}, {crew::Animation_Idle, 0, 2.0f, 2.0f},
        {crew::Animation_Idle, 0, 2.5f, 2.0f - 0.00001f}, {crew::Animation_Idle, 1, 9.0f, 2.0f - 0.00001f},
    };
    for (const Case& c : cases)
    {
        crew::BeginFrame(maVector3D(0, 0, 0));
        crew::AddCrewMember(At(0, 0, 3), c.poseFlag, pilot, c.animation, c.time, -1.0f, 0.5f, 0.0f, 0);
        uint32_t count = 0;
        const crew::CrewDrawEntry* list = crew::GetDrawList(false, &count);
        ASSERT_EQ(count, 1u);
        EXPECT_FLOAT_EQ(list[0].time, c.expected) << c.animation << " " << c.poseFlag << " " << c.time;
        EXPECT_EQ(list[0].animation, crew::GetCrewTypeAnimation(pilot, c.animation));
        EXPECT_FLOAT_EQ(list[0].blendLeftRight, 0.0f);
        EXPECT_FLOAT_EQ(list[0].blendDownUp, 0.75f);
    }
    // The dead pose is the same whatever time was asked.
    std::vector<std::vector<maVector4D>> palettes;
    for (float time : {0.0f, 0.4f})
    {
        crew::BeginFrame(maVector3D(0, 0, 0));
        crew::AddCrewMember(At(0, 0, 3), 1, pilot, crew::Animation_Dead, time, 0.0f, 0.0f, 0.0f, 0);
        crew::SubmitFrame();
        palettes.push_back(crew::GetNormalModel(0)->GetSlot(0).m_palette);
    }
    ASSERT_EQ(palettes[0].size(), palettes[1].size());
    EXPECT_EQ(std::memcmp(palettes[0].data(), palettes[1].data(), palettes[0].size() * sizeof(maVector4D)), 0);
}

// A member highlighted at 0.5 goes to the highlight list and is drawn only by the highlight
// pass, which sets "m_highlightVisibillity" to its weight; 0.001 or less draws normally.
TEST_F(CrewModule, AHighlightedMemberDrawsOnlyInTheHighlightPass)
{
    const uint8_t pilot = StartOnePilot();
    const pmShaderSymbolId symbol = pmShaderSymbols_GetId("m_highlightVisibillity");
    struct Case
    {
        float highlight;
        bool inHighlightList;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.001f, false}, Case{0.0f, false}})
    {
        crew::BeginFrame(maVector3D(0, 0, 0));
        crew::AddCrewMember(At(0.0f, -0.7f, 3.0f), 1, pilot, crew::Animation_Idle, 0.0f, 0.0f, 0.0f, c.highlight, 0);
        EXPECT_EQ(Distances(true).size(), c.inHighlightList ? 1u : 0u) << c.highlight;
        EXPECT_EQ(Distances(false).size(), c.inHighlightList ? 0u : 1u) << c.highlight;
        crew::SubmitFrame();
        EXPECT_EQ(crew::GetNormalCount(0), c.inHighlightList ? 0u : 1u);
        EXPECT_EQ(crew::GetNormalModel(0)->GetQueuedCount(), 1u);
        pmShaderSymbolId_SetFloat(symbol, 0.9f);
        const std::string stem = "crew_highlight_" + std::to_string(int(c.highlight * 1000));
        const std::vector<uint8_t> normal = Frame((stem + "_normal").c_str(), [] { crew::DrawNormal(); });
        EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(symbol)[0], 0.9f) << "the normal pass leaves the constant";
        const std::vector<uint8_t> highlighted = Frame((stem + "_highlight").c_str(), [] { crew::DrawHighlighted(); });
        EXPECT_EQ(Lit(normal) > 100, !c.inHighlightList) << c.highlight;
        EXPECT_EQ(Lit(highlighted) > 100, c.inHighlightList) << c.highlight;
        if (c.inHighlightList)
        {
            EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(symbol)[0], 0.5f);
        }
    }
}

// An explicit handle -1 with pose flag 0 is posed from the two code-driven animations with
// weight |down-up time - 0.5| - |left-right time - 0.5| + 0.5 and then shows the idle handle; with
// another pose flag the model ignores it.
TEST_F(CrewModule, HandleMinusOneWithPoseFlagZeroBlendsTheCodeDrivenPair)
{
    const uint8_t pilot = StartOnePilot();
    const int32_t leftRight = crew::GetCrewTypeAnimation(pilot, crew::Animation_CodeDriven_LeftRight);
    const int32_t downUp = crew::GetCrewTypeAnimation(pilot, crew::Animation_CodeDriven_DownUp);
    ASSERT_NE(leftRight, downUp);
    crew::BeginFrame(maVector3D(0, 0, 0));
    crew::AddCrewMemberClip(At(0, 0, 3), 0, pilot, -1, 0.7f, 0.0f, 0);
    crew::SubmitFrame();
    gfxAnimatedModel* model = crew::GetNormalModel(0);
    ASSERT_EQ(model->GetQueuedCount(), 1u);
    const gfxAnimatedModelInstance& slot = model->GetSlot(0);
    EXPECT_EQ(slot.m_animation, uint32_t(leftRight));
    EXPECT_EQ(slot.m_secondAnimation, uint32_t(downUp));
    // Both blends 0: both times 0, weight 0.5 - 0.5 + 0.5.
    EXPECT_FLOAT_EQ(slot.m_time, 0.0f);
    EXPECT_FLOAT_EQ(slot.m_secondTime, 0.0f);
    EXPECT_FLOAT_EQ(slot.m_blend, 0.5f);
    uint32_t count = 0;
    EXPECT_EQ(crew::GetDrawList(false, &count)[0].animation, crew::GetCrewTypeAnimation(pilot, crew::Animation_Idle));

    crew::BeginFrame(maVector3D(0, 0, 0));
    crew::AddCrewMemberClip(At(0, 0, 3), 1, pilot, -1, 0.7f, 0.0f, 0);
    crew::SubmitFrame();
    EXPECT_EQ(model->GetQueuedCount(), 0u) << "no such animation: not drawn";
    // An explicit clip plays its handle at the time given, unclamped.
    crew::BeginFrame(maVector3D(0, 0, 0));
    crew::AddCrewMemberClip(At(0, 0, 3), 1, pilot, leftRight, 5.0f, 0.0f, 0);
    crew::SubmitFrame();
    ASSERT_EQ(model->GetQueuedCount(), 1u);
    EXPECT_FLOAT_EQ(model->GetSlot(0).m_time, 5.0f);
}

// A demo plane with its pilot, drawn through the plane pass (which queues the crew) and the crew
// step, against a plain loop: the plane's plain draw and the crew model posed on its own at the
// pilot's locator.
TEST_F(CrewModule, APlaneWithItsCrewDrawsAsThePlainLoopOfThePosedCrewMeshes)
{
    DefineAllPlanes(250.0f);
    DefinePilot("Pilot");
    DefinePilot("Gunner");
    pmShader_SetLoadHook([](const char* name, const char* extension, size_t* size) -> char* {
        if (char* skinning = pmTestSkinningShaderHook(name, extension, size))
            return skinning;
        return pmTestDataShaderHook(name, extension, size);
    });
    // The sun shines down and away from the camera.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), 0.3f, -0.8f, 0.5f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.35f, 0.35f, 0.35f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.8f, 0.8f, 0.8f, 1.0f);
    twDemoPlane plane("spitfire");
    gfxSwarmActorPlane& actor = plane.actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.AssignCrew({}, {});
    ASSERT_GE(actor.GetPilotCount(), 1);
    Start();
    ASSERT_NE(crew::GetNormalModel(0)->GetModel(), nullptr);

    // Seen from behind and above, near enough for level 0.
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    maMatrix4x4 placement = maMatrix4x4_Identity;
    const float pitch = -0.45f;
    placement.m[1][1] = std::cos(pitch), placement.m[1][2] = std::sin(pitch);
    placement.m[2][1] = -std::sin(pitch), placement.m[2][2] = std::cos(pitch);
    placement.m[3][0] = 0.0f, placement.m[3][1] = -2.5f, placement.m[3][2] = 9.0f;
    instance.State().matrix = placement;
    gfxSwarmPlaneCuller culler{1};
    culler.SetInput(0, true, placement, 1.0f);
    gfxSwarmPlaneCullView view;
    maMatrix4x4 projection;
    maMatrix4x4_MakePerspectiveFov(&projection, kFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&view.frustum, projection);
    view.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
    for (int32_t k = 0; k < 4; ++k)
        view.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
    ASSERT_EQ(culler.Start(view), 1u);
    culler.Wait();

    gfxSwarmPlaneInstance* slots[1] = {&instance};
    const std::vector<uint8_t> bodiesOnly = Frame("crew_plane_bodies", [&] {
        gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 1, culler, kFieldOfView);
    });
    const std::vector<uint8_t> rendered = Frame("crew_plane_render", [&] {
        crew::BeginFrame(maVector3D(0, 0, 0));
        gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 1, culler, kFieldOfView);
        crew::RenderFrame();
    });
    ASSERT_EQ(instance.currentLod, 0);
    uint32_t queued = 0;
    const crew::CrewDrawEntry* list = crew::GetDrawList(false, &queued);
    EXPECT_EQ(queued, uint32_t(actor.GetPilotCount() + actor.GetGunnerCount()));
    ASSERT_GE(queued, 1u);

    // The plain loop: the plane as the pass drew it alone, then each member's model posed by an
    // animated model of its own, in the idle animation at time 0, at locator x scaled transform.
    gfxAnimationSet set("animation/crew.rgs.w32");
    const uint32_t idle = set.AddAnimation("animation/crew_idle.rga.w32");
    (void)idle;
    gfxAnimatedModel reference(crew::ModelInstances, "wads/crew/english_p01.model.w32.chunk", &set, true);
    ASSERT_TRUE(PollUntil([&] {
        pmAsyncModel_UpdateAll();
        return !reference.UpdateStreaming();
    }));
    ASSERT_NE(reference.GetModel(), nullptr);
    // Without the crews' pack its textures paint white, as in the crew module.
    pmModelRenderStateStream_ReplaceMissingTextures(
        pmModel_GetStreamOfType(reference.GetModel(), pmModelStreamType_RenderStates), pmTextureDefaults_GetWhite());
    ASSERT_TRUE(fiOpenWad("wads/crew/common", false) > 0);
    const uint32_t fighterIdle = set.AddAnimation("fighter_idle.rga.w32");
    fiCloseWad();
    reference.ClearQueue();
    const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(placement, 1.0f);
    int32_t members = 0;
    for (int32_t list14 : {gfxSwarmPlaneLOD_PilotList, gfxSwarmPlaneLOD_GunnerList})
    {
        const int32_t count = list14 == gfxSwarmPlaneLOD_PilotList ? actor.GetPilotCount() : actor.GetGunnerCount();
        for (int32_t p = 0; p < count; ++p)
        {
            maMatrix4x4 world;
            maMatrix4x4_Multiply(&world, actor.GetLODs()[0].GetFirepointTransform(list14, p), scaled);
            EXPECT_EQ(std::memcmp(&world, &list[members].world, sizeof(world)), 0) << members;
            reference.Queue(world, fighterIdle, 0.0f, nullptr, 0);
            ++members;
        }
    }
    reference.Update();
    const std::vector<uint8_t> plain = Frame("crew_plane_reference", [&] {
        gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 1, culler, kFieldOfView);
        pmBlendState_Set(&pmBlendState_Opaque, 0);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        reference.RenderAll();
    });
    EXPECT_GT(PixelsOff(rendered, bodiesOnly), 30) << "the crew shows";
    EXPECT_GT(Lit(plain), int(kWidth * kHeight / 50));
    EXPECT_LE(PixelsOff(rendered, plain), int(kWidth * kHeight / 100)) << "pixels off by more than 16";

    // Beyond the crew draw distance the plane is drawn without its crew.
    dbObjectManager::Instance()->Clear();
    DefineAllPlanes(5.0f);
    crew::BeginFrame(maVector3D(0, 0, 0));
    gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 1, culler, kFieldOfView);
    crew::GetDrawList(false, &queued);
    EXPECT_EQ(queued, 0u);
}

// The crew state machines drive what is drawn: the crew manager's records step through their
// kinds against the plane instance, and the plane's crew is queued with the animation, clip,
// time and blends the instance holds (pilots with pose flag 0), in the crew type it names.
TEST_F(CrewModule, TheCrewStateMachinesDriveTheDrawnAnimation)
{
    DefineAllPlanes(250.0f);
    DefinePilot("Pilot");
    DefinePilot("Gunner");
    DefinePilot("Ace");
    twDemoPlane plane("spitfire");
    gfxSwarmActorPlane& actor = plane.actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    actor.AssignCrew({}, {});
    ASSERT_GE(actor.GetPilotCount(), 1);
    const uint8_t ace = crew::GetCrewTypeIndex("Ace");
    Start({"fighter_panic"});
    const uint8_t pilot = actor.GetPilotCrew(0);
    const float idle = crew::GetCrewAnimationDuration(pilot, crew::Animation_Idle);
    ASSERT_FLOAT_EQ(idle, 2.0f);
    const int32_t clip = crew::GetClipAnimation(0);
    EXPECT_EQ(clip, crew::GetAnimation("fighter_panic.rga.w32"));
    EXPECT_EQ(crew::GetClipAnimation(1), -1);

    gfxSwarmPlaneInstance instance;
    instance.SetActor(&actor, 0);
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.visible = true;
    const auto drawn = [&]() {
        crew::BeginFrame(maVector3D(0, 0, 0));
        EXPECT_GE(crew::QueuePlaneCrew(actor, instance, maMatrix4x4_Identity, 0, 1.0f), 1);
        uint32_t count = 0;
        return crew::GetDrawList(false, &count)[0];
    };

    // The seats come from level 0's positions; one aircraft of that plane type.
    gfxSwarmPlaneCrew_Clear();
    gfxSwarmPlaneCrew_Set(3, {{maMatrix4x4_GetAxis(actor.GetLODs()[0].GetFirepointTransform(gfxSwarmPlaneLOD_PilotList, 0), 3)}, {}});
    aiEntity aircraft;
    aircraft.type = aiEntityType_ComplexAIAircraft;
    aircraft.swarmActorID = 3;
    aircraft.entityID = 0;
    aiCrewManager manager(std::vector<aiEntity*>{&aircraft});
    ASSERT_EQ(manager.GetPilotCount(0), 1u);

    // Idle at the flight speed: 0.5 s steps, the loop restarts once the idle has played.
    struct Frame
    {
        float airflow;
        int32_t number;
        float time;
    };
    const Frame frames[] = {{100.0f, crew::Animation_Idle, 0.5f}, {100.0f, crew::Animation_Idle, 1.0f},
                            {100.0f, crew::Animation_Idle, 1.5f}, {100.0f, crew::Animation_Idle, 2.0f},
                            {100.0f, crew::Animation_Idle, 0.5f},
                            // Below 30 the pilot changes to the combat idle on the next frame.
                            {10.0f, crew::Animation_Idle, 0.5f},  {10.0f, 1, 0.5f}};
    for (const Frame& f : frames)
    {
        manager.StepAircraft(0, instance, 0.5f, 0.5f, -1.0f, f.airflow, false, false);
        const crew::CrewDrawEntry entry = drawn();
        EXPECT_EQ(entry.animation, crew::GetCrewTypeAnimation(pilot, f.number)) << f.number << " " << f.time;
        EXPECT_FLOAT_EQ(entry.time, f.time);
        EXPECT_EQ(entry.poseFlag, 0);
        EXPECT_FLOAT_EQ(entry.blendLeftRight, 0.75f);
        EXPECT_FLOAT_EQ(entry.blendDownUp, 0.0f);
    }

    // A script's play-once of the list's first clip: its handle, from the start time, then idle.
    aiCrewRecord* record = manager.GetPilot(0, 0);
    record->requestedKind = aiCrewKind_PilotOnce;
    record->animation = 0;
    record->startTime = 0.25f;
    manager.StepAircraft(0, instance, 0.5f, 0.0f, 0.0f, 100.0f, false, false);
    crew::CrewDrawEntry entry = drawn();
    EXPECT_EQ(entry.animation, clip);
    EXPECT_FLOAT_EQ(entry.time, 0.75f);
    const float clipLength = crew::GetAnimationDuration(clip);
    ASSERT_GT(clipLength, 0.0f);
    for (int32_t frame = 0; frame < 100 && record->activeKind == aiCrewKind_PilotOnce; ++frame)
        manager.StepAircraft(0, instance, 0.5f, 0.0f, 0.0f, 100.0f, false, false);
    EXPECT_EQ(record->activeKind, crew::Animation_Idle);
    EXPECT_EQ(drawn().animation, crew::GetCrewTypeAnimation(pilot, crew::Animation_Idle));

    // Killed: the dead pose at time 0 draws its last frame, the clock stands still.
    record->requestedKind = 3;
    for (int32_t frame = 0; frame < 3; ++frame)
        manager.StepAircraft(0, instance, 0.5f, 0.0f, 0.0f, 100.0f, false, false);
    entry = drawn();
    EXPECT_EQ(entry.animation, crew::GetCrewTypeAnimation(pilot, crew::Animation_Dead));
    EXPECT_FLOAT_EQ(entry.time, crew::GetCrewAnimationDuration(pilot, crew::Animation_Dead));

    // Another crew definition for the position draws that crew type.
    instance.SetPilotCrew(0, ace);
    EXPECT_EQ(drawn().crewType, ace);
    gfxSwarmPlaneCrew_Clear();
}
}  // namespace crew_test
