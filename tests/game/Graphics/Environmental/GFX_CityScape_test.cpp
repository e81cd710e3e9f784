// The level's city: the demo city WAD (model library, structure library, placements) read as a
// cached chunk, its model chunks streamed and bound; a broken WAD leaves no city.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "../../AI/AI_MissionTestSupport.h"
#include "CT_Tool.h"
#include "Core/CO_GameMemoryPools.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_TestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "GFX_CityScapeRecordsTestSupport.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Core/CO_TimeManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/Renderer/SL_CityScapeShaders.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Database/DB_ObjectManager.h"
#include "PM_Model.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"
#include "SF_FilenameArchive.h"
#include "SL_CityScapeTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The root comes from TW_SOURCE_DIR; without it the path is relative, so the tests then find the
// demo data only when run from the source root. The path has no trailing slash, so callers add
// their own separator.
std::string GcDemoFolder()
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/levels/demo/cityscape";
}

// Base of the tests that load a city from mounted files. A test builds a WAD, passes it to Mount,
// creates the city, calls StartLoad and then polls, either through Finish or step by step to look
// at a state in between. Members are destroyed in reverse order, so the mounted files go before
// the device.
class GfxCityScapeLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The records must be in the database before a city is made: a load without memory or LOD
        // records ends the process, as the death tests below show.
        gfxCityTest_AddRecords(true);
        // Resetting before registering gives every test the same set of stream types, whatever an
        // earlier test in the process left registered.
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
    }
    // The demo's model chunks (both unless named) and the city WAD given.
    void Mount(const std::vector<uint8_t>& wad, std::vector<const char*> chunks = {"house_a", "tower_b"})
    {
        // The ASSERT in the loop returns from Mount only, not from the calling test; gtest still
        // marks the test failed, but its body runs on with nothing mounted.
        std::string error;
        for (const char* name : chunks)
        {
            std::vector<uint8_t> main, vram;
            ASSERT_TRUE(ctTool_BuildChunk(twReadFile(GcDemoFolder() + "/" + name + ".chunk.txt"), GcDemoFolder(),
                                          &main, &vram, &error))
                << error;
            // Files are added under their full name with ".chunk" at the end, while the
            // cached-file queries in the tests use the name without it.
            m_files.Add(std::string("cityscape/") + name + ".cityscape.w32.chunk", main, vram);
        }
        // The name is fixed to "demo", so whatever WAD is passed in, StartLoad("demo", 0) is the
        // call that reads it. Mount on the file set comes last, once every file has been added.
        m_files.Add("cityscape/cities/demo.wad.w32.chunk", wad);
        m_files.Mount();
    }
    // Polls both loading steps to their end.
    static void Finish(gfxCityScape* city)
    {
        // Both steps return true while there is work left and false once they stop. False does not
        // mean success: a failed load ends the polling in the same way, so callers check GetState
        // afterwards. The WAD step has to end first, since it produces the libraries whose models
        // the second step waits for.
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
        ASSERT_TRUE(pmTestPollUntil([&] { return !city->UpdateLoading(); }));
    }

    slCityTestDevice m_device;
    pmTestChunkFiles m_files;
};

TEST_F(GfxCityScapeLoad, TheDemoCityComesFromItsWad)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    twLogCapture log;
    // The log capture is already in place here, so messages from creation and loading both land in
    // it and can be printed with a failing state.
    gfxCityScape* city = gfxCityScape::CreateInstance();
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Created);
    // An idle city answers false just as a finished one does, so a caller that polls before
    // StartLoad does not spin.
    EXPECT_FALSE(city->ProcessCityWad()) << "nothing asked for yet";
    EXPECT_FALSE(city->UpdateLoading());
    city->StartLoad("demo", 0);
    EXPECT_EQ(city->GetState(), gfxCityScape::State_WadRequested);
    Finish(city);
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Ready) << log.Text();
    // Reaching the ready state is not enough: a missing model chunk leaves its models empty
    // without failing the load. The absence of this message shows that the structures found their
    // bins.
    EXPECT_EQ(log.Text().find("Structure missing render bin"), std::string::npos) << log.Text();

    // The environment has the city: every placement with its structure, the pre-cull set up.
    slCityScape* engine = city->GetEngineCityScape();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), engine);
    // Fourteen streets of 52, less the 143 houses the basin's lake covers.
    EXPECT_EQ(engine->GetPlacementCount(), 14u * 52 - 143);
    EXPECT_EQ(engine->GetTallestStructureTop(), 13.0f);
    // ASSERT rather than EXPECT, because the next line reads through the pointer and a null would
    // end the whole test process.
    ASSERT_NE(engine->GetPrecull(), nullptr);
    EXPECT_EQ(engine->GetPrecull()->cells.size(), 64u);
    EXPECT_EQ(slCityScape_GetStructureLodTable().rowCount, 2u);
    ASSERT_NE(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance()->GetMaxCollisionResults(), gfxCityScape::MaxCollisionResults);
    EXPECT_EQ(slCityScapeManager::GetInstance()->GetInstancesPerBuffer(), gfxCityScape::VertexBufferPoolInstanceCount);
    EXPECT_EQ(slCityScapeModelManager::GetInstance()->GetLibrary(0)->GetEntryCount(), 19u);
    const slCityScapeStructure* house = slCityScapeStructureManager::GetInstance()->GetStructure(1u << 16);
    ASSERT_NE(house, nullptr);
    EXPECT_NE(house->RenderBins[0], nullptr);
    EXPECT_NE(house->Collision, nullptr);
    // The WAD is closed and its cached file released.
    EXPECT_FALSE(fiWad_IsOpen());
    EXPECT_FALSE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));

    // Destroying the city also removes the managers and the environment's pointer to the engine
    // city. The engine and house pointers taken above are not used past this point.
    gfxCityScape::DestroyInstance();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeStructureManager::GetInstance(), nullptr);
}

// With a WAD whose index runs past its end the level plays without a city.
void GcExpectNoCity()
{
    // The capture starts before the city exists, so the error raised while reading the WAD is in
    // the text searched below.
    twLogCapture log;
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    // A failed read ends the polling like a finished one, so the loop stops here although no city
    // came of it; the state checked below tells the two apart.
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
    // Called after the failure, the second step must refuse at once; a true here would keep a
    // polling level waiting for a city that never comes.
    EXPECT_FALSE(city->UpdateLoading());
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Failed);
    // -1 means that no temporary pool is set. The failure path must restore it too, or later XML
    // reads would go on using the loading pool.
    EXPECT_EQ(utlXml_TemporaryPool, -1);
    EXPECT_NE(log.Text().find("IO Error reading city wad demo"), std::string::npos) << log.Text();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_FALSE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));
    // A failed city still exists as an instance and has to be destroyed, or the next test would
    // meet it.
    gfxCityScape::DestroyInstance();
}

TEST_F(GfxCityScapeLoad, ABrokenWadLeavesNoCity)
{
    const std::vector<uint8_t> broken = {0xFF, 0xFF, 0x00, 0x00, 1, 2, 3, 4}; // 65535 entries in 8 bytes
    // Both model chunks are mounted intact, so the WAD's index is the only thing that can make
    // this load fail.
    Mount(broken);
    GcExpectNoCity();
}
// A model chunk whose header is broken fails its library (a missing one leaves its models empty):
// state 4 and no city; what the load made goes with the city.
TEST_F(GfxCityScapeLoad, AFailedModelLibraryLeavesNoCity)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    // The chunk of 64 bytes of 0xEE is added before Mount, because Mount finishes by mounting the
    // file set. Mount is then given only "tower_b", so the good house_a chunk is not added under
    // the same name.
    m_files.Add("cityscape/house_a.cityscape.w32.chunk", std::vector<uint8_t>(64, 0xEE), std::vector<uint8_t>(64, 0));
    Mount(wad, {"tower_b"});
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
    // The WAD itself is intact, so the first step passes and the broken chunk can only show in the
    // model step that follows.
    EXPECT_EQ(city->GetState(), gfxCityScape::State_ModelsLoading);
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->UpdateLoading(); }));
    EXPECT_EQ(city->GetState(), gfxCityScape::State_Failed);
    // Once failed, the city stays failed: another call finds no work and returns false.
    EXPECT_FALSE(city->UpdateLoading());
    gfxCityScape::DestroyInstance();
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    // The render bins' pool was set up during the load, so a failed city has to give it back just
    // as a ready one does.
    EXPECT_EQ(slCityScapeRenderBins_GetPool(), nullptr);
}

// A city destroyed while its WAD is still being read finishes the read and the load first: the
// WAD is closed, its cached file released and nothing of the city stays.
TEST_F(GfxCityScapeLoad, DestroyingDuringTheWadReadWaitsForIt)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    // StartLoad registers the cached file at once, before any polling. The check proves that a
    // read is really pending when the city is destroyed on the next line.
    EXPECT_TRUE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));
    // Nothing has been polled in between, so DestroyInstance itself has to drive the read and the
    // load to their end before it takes the city down.
    gfxCityScape::DestroyInstance();
    EXPECT_FALSE(fiWad_IsOpen());
    EXPECT_FALSE(fiCachedFile_IsKnown("cityscape/cities/demo.wad.w32"));
    EXPECT_EQ(gfxEnvironment_GetCityScape(), nullptr);
    EXPECT_EQ(slCityScapeManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeStructureManager::GetInstance(), nullptr);
    EXPECT_EQ(slCityScapeRenderBins_GetPool(), nullptr);
}

// The XML readers' loading pool is set from the start of the load until the WAD's libraries and
// placements are in, then cleared (a failed read clears it too: GcExpectNoCity).
TEST_F(GfxCityScapeLoad, TheLoadingPoolIsSetWhileTheWadIsRead)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // A precondition: if an earlier load had left the pool set, the check after StartLoad could
    // pass without this load having set it.
    ASSERT_EQ(utlXml_TemporaryPool, -1);
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    // No pool set: the pool current at the start.
    EXPECT_EQ(utlXml_TemporaryPool, mem_GetCurrentPool());
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
    EXPECT_EQ(city->GetState(), gfxCityScape::State_ModelsLoading);
    // The pool is given up as soon as the WAD step ends, while the models are still loading, so it
    // must not be relied on during UpdateLoading.
    EXPECT_EQ(utlXml_TemporaryPool, -1);
    // The models are still loading at this point, so this also takes the city down from a state in
    // the middle of its load.
    gfxCityScape::DestroyInstance();
}

// The folder of the shader load root each shader was read under.
std::vector<std::string> s_gcShaderRoots;
// Stands in for the usual shader hook: it notes the folder of the load root in force at the moment
// of the call, then passes the request on, so the shaders still load as in the other tests. A root
// without a path is noted as "(none)", which fails the comparison with "shaders/" instead of
// building a string from null.
char* GcRecordShaderRoot(const char* name, const char* extension, size_t* size)
{
    const char* root = sfFileManager_GetPath(pmShader_GetLoadRoot());
    s_gcShaderRoots.push_back(root != nullptr ? root : "(none)");
    return slCityTestShaderHook(name, extension, size);
}

// While the WAD is read the city's shaders come from the engine folder "shaders/"; afterwards
// the shader root is as before and no path slot is left taken.
TEST_F(GfxCityScapeLoad, TheWadsShadersAreReadUnderTheShaderFolder)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // The load root and the next free path slot are noted before the load. If the load took a slot
    // and kept it, the search for a free slot would give another index afterwards.
    const int32_t shaderRoot = pmShader_GetLoadRoot();
    const int32_t freeSlot = sfFileManager_FindFreePathSlot();
    // The list is global and keeps its entries between tests, so it is emptied before the
    // recording hook goes in.
    s_gcShaderRoots.clear();
    pmShader_SetLoadHook(&GcRecordShaderRoot);
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->ProcessCityWad(); }));
    ASSERT_EQ(city->GetState(), gfxCityScape::State_ModelsLoading);
    // Without this check the loop below would pass on an empty list, that is, when no shader had
    // gone through the hook at all.
    ASSERT_FALSE(s_gcShaderRoots.empty());
    for (const std::string& root : s_gcShaderRoots)
        EXPECT_EQ(root, "shaders/");
    EXPECT_EQ(pmShader_GetLoadRoot(), shaderRoot);
    EXPECT_EQ(sfFileManager_FindFreePathSlot(), freeSlot);
    // The damage resources' texture folder is given up as well.
    ASSERT_TRUE(pmTestPollUntil([&] { return !city->UpdateLoading(); }));
    ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready);
    EXPECT_EQ(sfFileManager_FindFreePathSlot(), freeSlot);
    // The hook is global, so the usual one is put back for the tests that follow.
    pmShader_SetLoadHook(&slCityTestShaderHook);
    gfxCityScape::DestroyInstance();
}

// Attributes override the render bins' memory, the instances of a buffer and the collision
// results; absent or unreadable ones keep the defaults.
TEST_F(GfxCityScapeLoad, AttributesOverrideTheMemorySettings)
{
    // One set of attributes with the values expected from it: the render bin settings, the
    // instances held by a buffer and the limit on collision results.
    struct Case
    {
        const char* xml;
        slCityScapeRenderBinSettings bins;
        uint32_t instances, results;
    };
    // The expected defaults are the engine's own, except for the allocation size, which comes from
    // the scratch pad of the memory record. Megabytes become bytes with the factor 1048576, so a
    // record of 1.0 gives 1048576 bytes.
    slCityScapeRenderBinSettings defaults;
    defaults.allocationSize = uint32_t(gfxCityScape::FindMemSettings("")->ScratchPadSizeMB * 1048576.0f);
    // The changed set starts as a copy of the defaults and then overrides all five fields compared
    // below, so an attribute that was not read would show up as a default value.
    slCityScapeRenderBinSettings changed = defaults;
    changed.allocationSize = 65536;
    changed.minEntriesPerBuffer = 4;
    changed.maxEntriesPerBuffer = 256;
    changed.entriesCountScalar = 1.5f;
    changed.reservedBinCount = 32;
    const Case cases[] = {
        {"<M/>", defaults, gfxCityScape::VertexBufferPoolInstanceCount, gfxCityScape::MaxCollisionResults},
        {"<M AllocationSize=\"65536\" MinEntriesPerBuffer=\"4\" MaxEntriesPerBuffer=\"256\" "
         "EntriesCountScalar=\"1.5\" ReservedBinCount=\"32\" VertexBufferPoolInstanceCount=\"512\" "
         "MaxCollisionResults=\"64\"/>",
         changed, 512, 64},
        {"<M ReservedBinCount=\"many\" EntriesCountScalar=\"\"/>", defaults, gfxCityScape::VertexBufferPoolInstanceCount,
         gfxCityScape::MaxCollisionResults},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // The parser returns a document node; the element M with the attributes is its first
        // child, and that child is what SetupMemory expects.
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(c.xml));
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->GetFirstChild(), nullptr);
        // A city without a name: the record "default".
        gfxCityScape* city = gfxCityScape::CreateInstance();
        city->SetupMemory(document->GetFirstChild());
        // The bin settings are read back from the engine's global state, which shows that
        // SetupMemory handed them on and did not only keep them in the city.
        const slCityScapeRenderBinSettings& bins = slCityScapeRenderBins_GetSettings();
        EXPECT_EQ(bins.allocationSize, c.bins.allocationSize);
        EXPECT_EQ(bins.minEntriesPerBuffer, c.bins.minEntriesPerBuffer);
        EXPECT_EQ(bins.maxEntriesPerBuffer, c.bins.maxEntriesPerBuffer);
        EXPECT_FLOAT_EQ(bins.entriesCountScalar, c.bins.entriesCountScalar);
        EXPECT_EQ(bins.reservedBinCount, c.bins.reservedBinCount);
        EXPECT_EQ(city->GetInstancesPerBuffer(), c.instances);
        ASSERT_NE(slCityScapeManager::GetInstance(), nullptr);
        EXPECT_EQ(slCityScapeManager::GetInstance()->GetInstancesPerBuffer(), c.instances);
        EXPECT_EQ(slCityScapeManager::GetInstance()->GetMaxCollisionResults(), c.results);
        // The document goes while the city still lives, so SetupMemory has to take over the values
        // and must not leave the city pointing at the element. Destroy comes first, then the node
        // itself is deleted.
        document->Destroy();
        delete document;
        gfxCityScape::DestroyInstance();
    }
}

// Loading the models takes the shader constants and clears the light and shadow ones; the frame's
// steps act only on a ready city: PrepareFrame hands the sun's light direction (negated) to the
// engine and the shaders, BeginRender binds the damage texture (none without its pack) until
// EndRender.
TEST_F(GfxCityScapeLoad, TheFrameStepsActOnAReadyCityOnly)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // These constants are set to 7 beforehand, so a zero after the load proves that the load
    // cleared them; otherwise they might simply never have been written.
    const char* cleared[] = {"g_shadowLength", "g_shadowAmount", "g_shadowMaxDistance", "g_shadowFadingDistance"};
    for (const char* name : cleared)
        pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId(name), 7.0f);
    const pmShaderSymbolId lightDirection = pmShaderSymbols_GetId("g_pmLightDirection0");
    const pmShaderSymbolId damage = pmShaderSymbols_GetId("m_damageDiffuseTexture");
    // The shader constant and the engine's own light direction are separate stores. Both get the
    // marker 5, so an early PrepareFrame that wrote to the engine would show in the check after
    // it.
    pmShaderSymbolId_SetVector4D(lightDirection, 5.0f, 5.0f, 5.0f, 0.0f);
    slCityScape_SetLightDirection(maVector3D(5.0f, 5.0f, 5.0f));

    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    // Not ready: nothing happens.
    city->PrepareFrame();
    city->BeginRender();
    EXPECT_FALSE(city->IsRendering());
    // The marker is still there, so PrepareFrame on a city that is not ready left the engine's
    // direction alone.
    EXPECT_EQ(slCityScape_GetLightDirection().x, 5.0f);
    Finish(city);
    ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready);
    float value[4] = {};
    for (const char* name : cleared)
    {
        pmShaderSymbolId_GetAsVector4D(pmShaderSymbols_GetId(name), value, 0);
        EXPECT_EQ(value[0], 0.0f) << name;
    }
    // This constant, g_lightDirection, is cleared by the load. It is not the one held in
    // lightDirection, g_pmLightDirection0, which PrepareFrame writes further down.
    pmShaderSymbolId_GetAsVector4D(pmShaderSymbols_GetId("g_lightDirection"), value, 0);
    // A sum of squares is zero only when all three components are, so one comparison covers the
    // whole vector.
    EXPECT_EQ(value[0] * value[0] + value[1] * value[1] + value[2] * value[2], 0.0f);
    EXPECT_EQ(city->GetDamageTexture(), nullptr);

    // A bare environment's sun stands at the zenith.
    gfxPlanetEnvironment_Create();
    city->PrepareFrame();
    // This environment was made without CreateCityScape, so it holds no city and its end leaves
    // the tested one alive. The direction was already handed over by PrepareFrame, so the checks
    // below do not need the environment.
    gfxPlanetEnvironment::DestroyInstance();
    // The zenith direction (0, 1, 0) negated is (0, -1, 0). Negating a zero may give -0.0, which
    // still compares equal to 0.0.
    EXPECT_EQ(slCityScape_GetLightDirection().x, 0.0f);
    EXPECT_EQ(slCityScape_GetLightDirection().y, -1.0f);
    EXPECT_EQ(slCityScape_GetLightDirection().z, 0.0f);
    pmShaderSymbolId_GetAsVector4D(lightDirection, value, 0);
    EXPECT_EQ(value[0], 0.0f);
    EXPECT_EQ(value[1], -1.0f);
    EXPECT_EQ(value[2], 0.0f);

    // BeginRender opens the pass and IsRendering stays true until EndRender. The two render calls
    // belong between them, because that is when the damage texture is bound.
    city->BeginRender();
    EXPECT_TRUE(city->IsRendering());
    // No damage pack is mounted, so GetDamageTexture was null above and the bound texture is null
    // too; the pass still has to run without it.
    EXPECT_EQ(pmShaderSymbolId_GetAsTexture(damage), nullptr);
    city->RenderImpostors();
    city->RenderModels();
    city->EndRender();
    EXPECT_FALSE(city->IsRendering());
    gfxCityScape::DestroyInstance();
    // The light direction belongs to the engine and outlives the city, so it is set back to zero
    // for the tests that follow.
    slCityScape_SetLightDirection(maVector3D(0.0f, 0.0f, 0.0f));
}

TEST_F(GfxCityScapeLoad, TheRecordsGiveStructuresTheirDistancesHealthAndRenderSettings)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // The city's own memory record, and its own LOD record beside "default".
    gfxCityTest_Make<gfxCityscapeMemSettings>("global/cityscape", "demo")->VertexBufferCount = 3;
    // The city's own record is named "default_" followed by the city's name. It has to exist
    // before the load, since the distances are copied into the structures as the city loads.
    gfxCityscapeLODSettings* own = gfxCityTest_AddLods("default_demo");
    own->StructureSettings[1].LOD4Distance = 7777.0f; // medium buildings
    twLogCapture log;
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    Finish(city);
    ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready) << log.Text();
    // The vertex buffer count of 3 was set only on the "demo" record, so it proves that the city's
    // own record was used and not "default".
    EXPECT_NE(log.Text().find("Cityscape mem settings for demo: Scratch pad = 1048576 bytes, Vertex buffer count = 3"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("Found level-specific LOD distance overrides for demo"), std::string::npos);
    // Both structures have a record in this test, so neither may fall back to the assumed medium
    // category.
    EXPECT_EQ(log.Text().find("does not have a type"), std::string::npos);
    // No fire zone lights this city, so it uses the narrow instance of 20 bytes, with 2048
    // instances to a buffer.
    EXPECT_EQ(city->GetVertexStride(), 20u);
    EXPECT_EQ(slCityScapeManager::GetInstance()->GetInstancesPerBuffer(), 2048u);

    slCityScapeStructureLibrary* library = slCityScapeStructureManager::GetInstance()->GetLibrary(0);
    // The name is given in capitals on purpose: the lookup ignores case.
    const slCityScapeStructure* house = library->FindStructureByName("HOUSE_A");
    const slCityScapeStructure* tower = library->FindStructureByName("tower_b");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(tower, nullptr);
    // Medium (category 1) and large (category 0) distances and health by category.
    EXPECT_FLOAT_EQ(house->LodDistances[0], 200.0f);
    // The fourth distance is the override written to the city's own record, while the first, 200,
    // is the medium category's usual value. The tower is a large building and keeps 800, so the
    // override did not leak into the other category.
    EXPECT_FLOAT_EQ(house->LodDistances[3], 7777.0f);
    EXPECT_FLOAT_EQ(tower->LodDistances[0], 100.0f);
    EXPECT_FLOAT_EQ(tower->LodDistances[3], 800.0f);
    // Health follows the category: 500 for a medium building and 1000 for a large one. Without a
    // record the tower has another value, 900, as a later test shows, so the record does replace
    // the library's number.
    EXPECT_EQ(house->TotalHealth, 500);
    EXPECT_EQ(tower->TotalHealth, 1000);
    // The placements take their structure's health.
    slCityScape* engine = city->GetEngineCityScape();
    int houses = 0;
    // The 64 cells are walked entry by entry. The entries of a cell are numbered from 0 without
    // gaps, and the first null marks the end of the cell.
    for (int32_t cell = 0; cell < 64; ++cell)
        for (int32_t i = 0;; ++i)
        {
            const slCityScapePlacement* placement = engine->GetPlacementInCell(cell, i);
            if (placement == nullptr)
                break;
            if (placement->GetStructure() == house)
            {
                EXPECT_EQ(placement->GetTotalHealth(), 500u);
                ++houses;
            }
        }
    // Guards the loop above: if no placement used the house, its health check would never have
    // run.
    EXPECT_GT(houses, 0);
    // Every bin of a building holds the city's render settings; impostor bins their fade bands.
    int impostors = 0;
    // An entry in this array may be null, so the inner loop tests the pointer before it asks for
    // the bin count.
    for (slCityScapeModelEntry* entry : house->ModelEntries)
        for (uint32_t i = 0; entry != nullptr && i < entry->GetRenderBinCount(); ++i)
        {
            slCityScapeRenderBin* bin = entry->GetRenderBin(i);
            EXPECT_EQ(bin->GetRenderSettings(), city->GetRenderSettings());
            // Bin types are told apart by the address of their type object. The cast below is
            // valid only after this comparison.
            if (bin->GetType() == &slCityScapeModelEntry_Impostor::RenderBin::s_type)
            {
                const auto* impostor = static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(bin);
                EXPECT_FLOAT_EQ(impostor->m_fadeInNear, 600.0f);
                EXPECT_FLOAT_EQ(impostor->m_fadeInRange, 200.0f);
                // The fade-out follows the overridden fourth distance: it begins at half of 7777,
                // which is 3888.5, and lasts for the other half, so it ends exactly at 7777.
                EXPECT_FLOAT_EQ(impostor->m_fadeOutNear, 7777.0f * 0.5f);
                EXPECT_FLOAT_EQ(impostor->m_fadeOutRange, 7777.0f * 0.5f);
                ++impostors;
            }
        }
    EXPECT_GT(impostors, 0);

    // An edit takes effect when the distances are applied again (the environment's city does so
    // on the edit's notification).
    own->StructureSettings[1].LOD1Distance = 250.0f;
    // The structure holds a copy of its distances, so editing the record changes nothing until
    // ApplyLODSettings copies them again.
    EXPECT_FLOAT_EQ(house->LodDistances[0], 200.0f);
    city->ApplyLODSettings();
    EXPECT_FLOAT_EQ(house->LodDistances[0], 250.0f);
    // Applying again must not disturb the other category: the tower still has the distance of the
    // large buildings.
    EXPECT_FLOAT_EQ(tower->LodDistances[0], 100.0f);
    gfxCityScape::DestroyInstance();
}

// With the game's pools, whose in-level set gives the cityscape a pool with room for one sub-pool,
// the city's scratch pad is that sub-pool, of the memory record's size, and the render bins carve
// their pool inside it; the city gives it back when it goes. Without such a pool the bins take
// memory of their own (the other tests).
TEST_F(GfxCityScapeLoad, TheScratchPadIsASubPoolOfTheCityscapePool)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // These are the pools of the in-level set. Only the cityscape pool may hold a sub-pool, and
    // only one, so a scratch pad that was not given back would leave no room for the next.
    const coMemoryPoolType inGame[] = {coMemoryPoolType_GeneralGame, coMemoryPoolType_Cityscape};
    // Startup and GlobalSound belong to the common set, which exists beside any in-level set, so
    // their records go into the "common" folder.
    for (coMemoryPoolType kind : {coMemoryPoolType_Startup, coMemoryPoolType_GlobalSound})
        gfxCityTest_Make<coMemoryPoolSettings>("system/memorypools/common", coMemoryPoolType_GetName(kind))->Type = kind;
    for (coMemoryPoolType kind : inGame)
    {
        auto* settings = gfxCityTest_Make<coMemoryPoolSettings>("system/memorypools/game/default",
                                                                coMemoryPoolType_GetName(kind));
        settings->Type = kind;
        // All three platform sizes get the same value, so the pool's size does not depend on which
        // of them is read.
        settings->MainWin32 = settings->MainPS3 = settings->MainXbox = 4.0f;
        settings->MaxSubPools = kind == coMemoryPoolType_Cityscape ? 1 : 0;
    }
    // The pool set asks for these four; the level's is "InLevel".
    for (const char* name : {"InLevel", "NetworkInLevel", "StartScreen", "MissionSelect"})
    {
        // The name search matches both "InLevel" and "NetworkInLevel", so those two get the pools;
        // "StartScreen" and "MissionSelect" exist with an empty stack.
        auto* configuration = gfxCityTest_Make<coInGamePoolConfiguration>("system/memorypools/configurations", name);
        if (std::string(name).find("InLevel") != std::string::npos)
            configuration->InGamePoolStack.assign(std::begin(inGame), std::end(inGame));
    }
    {
        // The real pools live for this block only. Everything allocated from them, the city and
        // the pool set included, has to be gone before the closing brace.
        memTestRealPools realPools;
        coMemoryPools_SetTestRun(true);
        coMemoryPools* pools = coMemoryPools::CreateInstance();
        pools->LoadConfigurations();
        // The in-level pools are applied before the city is made, because the load looks for the
        // cityscape pool when it sets up its memory.
        pools->ApplyInGameConfiguration("InLevel", static_cast<const char*>(nullptr), false);
        memPool* cityPool = pools->GetPool(coMemoryPoolType_Cityscape);
        ASSERT_NE(cityPool, nullptr);

        gfxCityScape* city = gfxCityScape::CreateInstance();
        city->StartLoad("demo", 0);
        Finish(city);
        EXPECT_EQ(city->GetState(), gfxCityScape::State_Ready);
        const memPool* scratchPad = city->GetScratchPad();
        ASSERT_NE(scratchPad, nullptr);
        EXPECT_STREQ(mem_GetPoolName(scratchPad->GetIndex()), "CityScapeScratchPad");
        EXPECT_EQ(scratchPad->GetSize(), size_t(gfxCityScape::FindMemSettings("demo")->ScratchPadSizeMB * 1048576.0f));
        EXPECT_EQ(cityPool->GetSubPoolCount(), 1);
        // The address of a pool object tells which pool it lies in. The scratch pad lies in the
        // cityscape pool, and the check after next finds the bins' pool inside the scratch pad, so
        // the three are nested.
        EXPECT_EQ(mem_FindPoolOfAddress(scratchPad), cityPool->GetIndex());
        ASSERT_NE(slCityScapeRenderBins_GetPool(), nullptr);
        EXPECT_EQ(mem_FindPoolOfAddress(slCityScapeRenderBins_GetPool()), scratchPad->GetIndex());
        // The order matters: the city gives its sub-pool back while the cityscape pool still
        // exists, and the pool set is destroyed only afterwards.
        gfxCityScape::DestroyInstance();
        EXPECT_EQ(cityPool->GetSubPoolCount(), 0);
        coMemoryPools::DestroyInstance();
        coMemoryPools_SetTestRun(false);
    }
}

TEST_F(GfxCityScapeLoad, AStructureWithoutRecordIsAMediumBuildingWithItsOwnHealth)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // The record is looked up, taken out of its folder and only then deleted, so the folder never
    // holds a pointer to a deleted object. All this happens before the load, which is when records
    // are consulted.
    dbNamedObject* towerRecord = dbObjectManager::Instance()->FindObjectByPath("global/cityscape/structures/tower_b");
    dbObjectManager::Instance()->GetRootFolder()->FindFolder("global/cityscape/structures")->RemoveObject(towerRecord);
    delete towerRecord;
    twLogCapture log;
    gfxCityScape* city = gfxCityScape::CreateInstance();
    city->StartLoad("demo", 0);
    Finish(city);
    ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready) << log.Text();
    EXPECT_NE(log.Text().find("tower_b does not have a type in the database, assuming it's a medium building for LOD "
                              "purposes"),
              std::string::npos)
        << log.Text();
    // This test adds no "default_demo" record, so the general LOD record applies and the message
    // about level-specific distances must not appear.
    EXPECT_EQ(log.Text().find("level-specific"), std::string::npos);
    const slCityScapeStructure* tower = slCityScapeStructureManager::GetInstance()->GetLibrary(0)->FindStructureByName("tower_b");
    ASSERT_NE(tower, nullptr);
    // These are the medium distances, 200 to 1600. With its record the tower is a large building
    // with 100 to 800, as the test of the records shows.
    EXPECT_FLOAT_EQ(tower->LodDistances[0], 200.0f);
    EXPECT_FLOAT_EQ(tower->LodDistances[3], 1600.0f);
    // The fallback covers the distances only: the health is neither the 500 of medium buildings
    // nor the 1000 the tower's record would give.
    EXPECT_EQ(tower->TotalHealth, 900) << "the library's own";
    gfxCityScape::DestroyInstance();
}

// Each bin of the city as its model entry's name, its kind and its place in the entry's list.
std::vector<std::string> GcBinOrder()
{
    std::vector<std::string> order;
    std::vector<const slCityScapeRenderBin*> bins;
    for (uint32_t i = 0; i < slCityScapeRenderBins_GetCount(); ++i)
        bins.push_back(slCityScapeRenderBins_GetBin(i));
    slCityScapeModelLibrary* library = slCityScapeModelManager::GetInstance()->GetLibrary(0);
    for (const slCityScapeRenderBin* bin : bins)
    {
        // A bin that no entry claims keeps the name "?", so it still takes its place in the order
        // and the list is as long as the number of bins.
        std::string name = "?";
        for (uint32_t e = 0; e < library->GetEntryCount(); ++e)
        {
            const slCityScapeModelEntry* entry = library->GetEntry(e);
            for (uint32_t k = 0; entry != nullptr && k < entry->GetRenderBinCount(); ++k)
                if (entry->GetRenderBin(k) == bin)
                    name = std::string(entry->GetName()) + "#" + std::to_string(k);
            // An entry keeps its shadow bin in a member of its own, so that bin is compared
            // separately from the numbered ones.
            if (entry != nullptr && entry->m_shadowBin == bin)
                name = std::string(entry->GetName()) + "#shadow";
        }
        order.push_back(name);
    }
    return order;
}

TEST_F(GfxCityScapeLoad, BinsGoByKindThenShaderAndTwoLoadsOrderThemAlike)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    std::vector<std::string> orders[2];
    // Each pass loads the city from the beginning, checks the order and stores the names; the
    // lists of both passes are compared at the end.
    for (std::vector<std::string>& order : orders)
    {
        gfxCityScape* city = gfxCityScape::CreateInstance();
        city->StartLoad("demo", 0);
        Finish(city);
        ASSERT_EQ(city->GetState(), gfxCityScape::State_Ready);
        const uint32_t count = slCityScapeRenderBins_GetCount();
        // With only a few bins the order checks below would prove little, so the test insists on
        // more than four.
        ASSERT_GT(count, 4u);
        // Starts below the lowest kind, so the first bin passes whatever its kind is.
        int32_t lastKind = -1;
        for (uint32_t i = 0; i < count; ++i)
        {
            const slCityScapeRenderBin* bin = slCityScapeRenderBins_GetBin(i);
            // A sort needs a strict comparison: no bin may come before itself.
            EXPECT_FALSE(gfxCityScape_CompareRenderBins(bin, bin)) << i;
            if (i + 1 < count)
            {
                // Asks only that the next bin does not belong before this one. Neighbours that
                // compare equal are allowed, so this is the right test for a sorted list with
                // ties.
                EXPECT_FALSE(gfxCityScape_CompareRenderBins(slCityScapeRenderBins_GetBin(i + 1), bin)) << i;
            }
            const utlRTTI* type = bin->GetType();
            // Numbers the kinds in the order expected: shadow 0, model 1, damaged model 2.
            // Whatever is left counts as 3, which stands for the impostors.
            const int32_t kind = type == &slCityScapeModelEntry_Shadow::RenderBin::s_type         ? 0
                                 : type == &slCityScapeModelEntry_Model::RenderBin::s_type        ? 1
                                 : type == &slCityScapeModelEntry_DamagedModel::RenderBin::s_type ? 2
                                                                                                   : 3;
            EXPECT_GE(kind, lastKind) << i;
            lastKind = kind;
        }
        EXPECT_EQ(lastKind, 3) << "the impostors come last";
        // A shadow bin goes before a model bin, never the other way round.
        uint32_t shadow = count, model = count;
        // Finds the first bin of each of the two kinds. The value count means not found, since
        // valid indices end at count - 1.
        for (uint32_t i = 0; i < count; ++i)
        {
            const utlRTTI* type = slCityScapeRenderBins_GetBin(i)->GetType();
            if (shadow == count && type == &slCityScapeModelEntry_Shadow::RenderBin::s_type)
                shadow = i;
            if (model == count && type == &slCityScapeModelEntry_Model::RenderBin::s_type)
                model = i;
        }
        // The comparison is checked both ways, because a function that returned true for either
        // order would not be strict. If one of the kinds is absent, there is no pair to compare.
        if (shadow < count && model < count)
        {
            EXPECT_TRUE(gfxCityScape_CompareRenderBins(slCityScapeRenderBins_GetBin(shadow),
                                                       slCityScapeRenderBins_GetBin(model)));
            EXPECT_FALSE(gfxCityScape_CompareRenderBins(slCityScapeRenderBins_GetBin(model),
                                                        slCityScapeRenderBins_GetBin(shadow)));
        }
        order = GcBinOrder();
        gfxCityScape::DestroyInstance();
    }
    // Bins that compare equal could change places between two loads; equal lists show that the
    // resulting order is repeatable.
    EXPECT_EQ(orders[0], orders[1]);
}

// A mission of the given fire zones under a level record that is day or night, for the city's
// memory set-up.
class GfxCityScapeFireLit : public twMissionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the city's memory record and the small mission database
        // are added on top of it.
        twMissionFixture::SetUp();
        gfxCityTest_Make<gfxCityscapeMemSettings>("global/cityscape", "default")->VertexBufferCount = 2;
        WriteSmallDatabase();
    }
    void TearDown() override
    {
        // The game state only points at the mission, so it is detached before the base tear-down
        // takes the fixture's objects away.
        meGameState::GetInstance()->SetMissionSpec(nullptr);
        twMissionFixture::TearDown();
    }

    slCityTestDevice m_device;
};

// Fire zones by night light the city: 36-byte instances, 1024 a buffer and the area-lit shading;
// by day, or without a zone, 20 bytes and 2048.
TEST_F(GfxCityScapeFireLit, FireZonesByNightWidenTheInstances)
{
    // Each row gives the mission's placements, the time of day and the results expected. The four
    // rows cover every pairing of zone and daylight, so they show that only a zone at night
    // changes the layout; either condition alone leaves 20 bytes, 2048 instances and shading mode
    // 0.
    const struct
    {
        const char* placements;
        bool day;
        uint32_t stride, instances;
        int32_t shading;
    } cases[] = {
        {"<FireZone><PlacementID>21</PlacementID></FireZone>", false, 36, 1024, 2},
        {"<FireZone><PlacementID>21</PlacementID></FireZone>", true, 20, 2048, 0},
        {"", false, 20, 2048, 0},
        {"", true, 20, 2048, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.placements) + (c.day ? " by day" : " by night"));
        // Every case loads a mission of its own, so the previous one is freed and the member
        // cleared before LoadMission runs again.
        delete spec;
        spec = nullptr;
        ASSERT_NE(LoadMission("", c.placements), nullptr);
        meGameState::GetInstance()->SetMissionSpec(spec);
        // The daylight flag is written before LoadSettings picks up the record, and the
        // environment stands before the city's SetupMemory, which depends on it.
        Make<gfxLevelEnvironmentSettings>(root->CreateFolderPath("global/environment"), "default")->IsDayTime = c.day;
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->LoadSettings("m");
        ASSERT_NE(environment->GetSettings(), nullptr);

        gfxCityScape* city = gfxCityScape::CreateInstance();
        city->SetupMemory();
        EXPECT_EQ(city->GetVertexStride(), c.stride);
        EXPECT_EQ(city->GetInstancesPerBuffer(), c.instances);
        ASSERT_NE(slCityScapeManager::GetInstance(), nullptr);
        EXPECT_EQ(slCityScapeManager::GetInstance()->GetInstancesPerBuffer(), c.instances);
        EXPECT_EQ(slCityScape_GetShadingMode(), c.shading);
        // The city goes before the environment, the reverse of the order in which they were made.
        gfxCityScape::DestroyInstance();
        gfxPlanetEnvironment::DestroyInstance();
        dbNamedObject* level = objects->FindObjectByPath("global/environment/default");
        // The record is taken out of its folder before it is deleted, so the next case can make a
        // new "default" there with its own daylight flag.
        root->FindFolder("global/environment")->RemoveObject(level);
        delete level;
    }
}

TEST(GfxCityScapeRules, MemoryRecordsByCityElseDefault)
{
    gfxCityTest_AddRecords(false);
    // A city name with no record of its own gets the record "default" rather than null.
    const gfxCityscapeMemSettings* fallback = gfxCityScape::FindMemSettings("nowhere");
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "default");
    const auto* france = gfxCityTest_Make<gfxCityscapeMemSettings>("global/cityscape", "france");
    const auto* paris = gfxCityTest_Make<gfxCityscapeMemSettings>("global/cityscape", "paris");
    // The names show the rule. "france (france)" finds the record of france, but "france (paris)"
    // gets the default although both names have records. An empty name gets the default as well.
    const struct
    {
        const char* city;
        const gfxCityscapeMemSettings* record;
    } cases[] = {{"france (france)", france}, {"france", france}, {"paris", paris},
                 {"france (paris)", fallback}, {"", fallback}};
    for (const auto& c : cases)
        EXPECT_EQ(gfxCityScape::FindMemSettings(c.city), c.record) << c.city;
    // Only memory records count.
    gfxCityTest_Make<gfxCityscapeStructure>("global/cityscape", "rome");
    // The folder now holds an object called "rome", but of another type, so the search has to
    // check the type as well as the name.
    EXPECT_EQ(gfxCityScape::FindMemSettings("rome"), fallback);
    // With "default" gone as well, the lookup returns null. It does not end the process itself;
    // that happens in the load, as the next test shows.
    dbObjectManager::Instance()->Clear();
    EXPECT_EQ(gfxCityScape::FindMemSettings("paris"), nullptr);
}

TEST_F(GfxCityScapeLoad, ACityWithoutAMemoryRecordNorDefaultIsFatal)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // The records are cleared after the fixture has added them, so the mounted files are complete
    // and only the database is empty.
    dbObjectManager::Instance()->Clear();
    // The statement runs in a child process, so the city it makes never exists in the parent and
    // needs no clean-up here. The loop pumps the file system itself, so the WAD read can advance
    // until the load dies.
    EXPECT_DEATH(
        {
            gfxCityScape* city = gfxCityScape::CreateInstance();
            city->StartLoad("demo", 0);
            while (city->ProcessCityWad())
                fiSystem_Update();
        },
        "Failed to find default cityscape memory settings");
}

// A LOD record without the distances of a structure's category stops the load.
TEST_F(GfxCityScapeLoad, ACategoryWithoutDistancesIsFatal)
{
    std::vector<uint8_t> wad;
    std::string error;
    ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
    Mount(wad);
    // "default_demo" holds only the large buildings' distances; the house is a medium building.
    gfxCityTest_Make<gfxCityscapeLODSettings>("global/cityscape/lods", "default_demo")
        ->StructureSettings.push_back({200.0f, 500.0f, 1200.0f, 6000.0f, gfxCityscapeStructureCategory_LargeBuildings});
    // The missing category is noticed only when the distances are applied to the structures, so
    // the child has to run the whole load through Finish to reach the message.
    EXPECT_DEATH(
        {
            gfxCityScape* city = gfxCityScape::CreateInstance();
            city->StartLoad("demo", 0);
            Finish(city);
        },
        "Cityscape settings default_demo does not have lod distances for type MediumBuildings");
}

TEST(GfxCityScapeRules, HealthByCategory)
{
    gfxCityTest_AddRecords(false);
    // A city can also be made directly, without CreateInstance, when only its rules are tested. No
    // WAD or device is needed for that.
    gfxCityScape city;
    ASSERT_NE(city.GetStructureHealth(), nullptr);
    // 65535, the largest 16-bit value, is what the categories that cannot be destroyed get.
    // Numbers outside the known categories, here 7 and -1, give 100 instead of failing.
    const struct
    {
        int32_t category;
        uint32_t health;
    } cases[] = {{gfxCityscapeStructureCategory_LargeBuildings, 1000}, {gfxCityscapeStructureCategory_MediumBuildings, 500},
                 {gfxCityscapeStructureCategory_SmallBuildings, 200},  {gfxCityscapeStructureCategory_Trees, 20},
                 {gfxCityscapeStructureCategory_Rocks, 65535},         {gfxCityscapeStructureCategory_Invulnerable, 65535},
                 {gfxCityscapeStructureCategory_Ruins, 65535},         {7, 100},
                 {-1, 100}};
    // The category is printed with each failure, since several rows expect the same health.
    for (const auto& c : cases)
        EXPECT_EQ(city.GetCategoryHealth(c.category), c.health) << c.category;
    // A default structure record is invulnerable.
    EXPECT_EQ(city.GetCategoryHealth(gfxCityscapeStructure().StructureCategory), 65535u);
    dbObjectManager::Instance()->Clear();
}

// The suite's name ends in DeathTest, which makes GoogleTest run it ahead of the other suites.
TEST(GfxCityScapeRulesDeathTest, MissingRecordsAreFatal)
{
    // Starts from an empty database, whatever ran before, because any leftover record could keep
    // the expected death from happening.
    dbObjectManager::Instance()->Clear();
    EXPECT_DEATH(
        {
            gfxCityScape city;
            city.GetCategoryHealth(0);
        },
        "Unable to load cityscape structure category entry");
    // The second case makes its own city in another child process; nothing of the first one
    // survives into it.
    EXPECT_DEATH(
        {
            gfxCityScape city;
            city.ApplyLODSettings();
        },
        "Failed to find default cityscape lod settings");
}

TEST(GfxCityScapeRules, TheLodDistanceOptionScalesTheDistances)
{
    gfxCityTest_AddRecords(false);
    // Checking false before true leaves the option on, and the scale at 1.0, when the test ends.
    for (bool on : {false, true})
    {
        // The option is static and is set before the city is made, so the constructed city has to
        // be in step with it.
        gfxCityScape::SetGraphicsOptions(on);
        gfxCityScape city;
        EXPECT_FLOAT_EQ(slCityScape_GetLodDistanceScale(), on ? 1.0f : 0.7f);
    }
    dbObjectManager::Instance()->Clear();
}

TEST(GfxCityScapeRules, ImpostorDamageDarkensByLevelAndBias)
{
    // The values fit a base of 0.75 at level 1 and 0.4 at levels 2 and 3, less half the bias: 0.75
    // - 0.25 = 0.5 for level 1 with bias 0.5, and 0.4 - 0.1 = 0.3 for level 3 with bias 0.2. Level
    // 0 or a cleared flag gives 1.0 whatever the bias, so an undamaged impostor is not darkened.
    const struct
    {
        bool flag;
        uint8_t level;
        float bias;
        float factor;
    } cases[] = {{true, 1, 0.0f, 0.75f}, {true, 3, 0.2f, 0.3f}, {true, 2, 0.0f, 0.4f}, {true, 1, 0.5f, 0.5f},
                 {true, 0, 0.2f, 1.0f},  {false, 2, 0.2f, 1.0f}, {false, 1, 0.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gfxCityScape::CityScapeBaseRenderSettings::ImpostorColorFactor(c.flag, c.level, c.bias),
                        c.factor)
            << c.flag << " " << int(c.level) << " " << c.bias;
    // Through the engine's call, into the shader constant (no environment: no bias).
    pmShaderSymbols_Startup(64);
    // The symbol table has to be started before a name can be looked up; a negative id would mean
    // that the constant could not be had.
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_impostorColorFactor");
    ASSERT_GE(id, 0);
    gfxCityScape::CityScapeRenderSettings settings;
    // The call goes through the base class reference, as the engine makes it, so it checks that
    // the city's override is the one reached.
    slCityScapeRenderBin_RenderSettings& engine = settings;
    float value[4] = {};
    // Flag 1 and level 1 without bias give the 0.75 of the table above. The second call clears the
    // flag but keeps a level of 2, and must set the constant back to 1.0 rather than leave the old
    // value.
    engine.SetDamageState(1, 1);
    pmShaderSymbolId_GetAsVector4D(id, value, 0);
    EXPECT_FLOAT_EQ(value[0], 0.75f);
    engine.SetDamageState(0, 2);
    pmShaderSymbolId_GetAsVector4D(id, value, 0);
    EXPECT_FLOAT_EQ(value[0], 1.0f);
    pmShaderSymbols_Shutdown();
}

TEST(GfxCityScapeRules, FadeBandsGoToImpostorBinsOnly)
{
    slCityScapeModelEntry entry(slCityScapeModelEntry::Kind_Impostor, "entry");
    slCityScapeModelEntry_Impostor::RenderBin impostor(&entry);
    slCityScapeModelEntry_Model::RenderBin model(8);
    // The model bin goes in first, so the function has to pass over a bin of another kind and
    // still reach the impostor behind it.
    entry.AddRenderBin(&model);
    entry.AddRenderBin(&impostor);
    // The fade-in starts midway between the second and third distances, (600 + 1400) / 2 = 1000,
    // and covers the remaining 400 up to 1400. The fade-out starts at half the fourth distance,
    // 4500 / 2 = 2250, and takes the other 2250.
    const float distances[4] = {300.0f, 600.0f, 1400.0f, 4500.0f};
    gfxCityScape_SetImpostorFadeBands(&entry, distances);
    EXPECT_FLOAT_EQ(impostor.m_fadeInNear, 1000.0f);
    EXPECT_FLOAT_EQ(impostor.m_fadeInRange, 400.0f);
    EXPECT_FLOAT_EQ(impostor.m_fadeOutNear, 2250.0f);
    EXPECT_FLOAT_EQ(impostor.m_fadeOutRange, 2250.0f);
    // A null entry is allowed and does nothing, which matters because a structure's list of
    // entries can hold nulls.
    gfxCityScape_SetImpostorFadeBands(nullptr, distances);
    // A picture that is never faded keeps its fades.
    slCityScapeModelEntry_Impostor::RenderBin unfaded(&entry);
    // The texture name switches the fades off: fade-in from 0 and fade-out at 9999999. The call
    // below must leave both as they are, although the bin is an impostor and distances are given.
    unfaded.ApplyTextureFades("x_CityScape_No_Model_d");
    slCityScapeModelEntry other(slCityScapeModelEntry::Kind_Impostor, "other");
    other.AddRenderBin(&unfaded);
    gfxCityScape_SetImpostorFadeBands(&other, distances);
    EXPECT_FLOAT_EQ(unfaded.m_fadeInNear, 0.0f);
    EXPECT_FLOAT_EQ(unfaded.m_fadeOutNear, 9999999.0f);
}
// Global because the listener is a plain function without an object to keep its results in. Each
// test has to empty it, or take its contents out, before it looks at the next batch.
std::vector<evEvent_CityscapeDamage> s_gcDamage;
void GcCollectDamage(const void* payload)
{
    // The event is copied, so the list does not depend on how long the payload lives after the
    // call.
    s_gcDamage.push_back(*static_cast<const evEvent_CityscapeDamage*>(payload));
}

// The demo city loaded, for its queries; the events the queries raise are collected.
class GfxCityScapeQueries : public GfxCityScapeLoad
{
protected:
    void SetUp() override
    {
        // The base set-up puts the records and stream types in place that the load below needs.
        GfxCityScapeLoad::SetUp();
        std::vector<uint8_t> wad;
        std::string error;
        ASSERT_TRUE(ctTool_BuildCityWad(GcDemoFolder(), "demo", &wad, &error)) << error;
        Mount(wad);
        m_city = gfxCityScape::CreateInstance();
        m_city->StartLoad("demo", 0);
        Finish(m_city);
        // The ASSERTs in Finish return from Finish only, so the state is checked again here. A
        // fatal failure in SetUp makes gtest skip the test body, so no test runs its queries on a
        // half-loaded city.
        ASSERT_EQ(m_city->GetState(), gfxCityScape::State_Ready);
        // The listener is added once the city is ready, so only events raised by the queries are
        // collected.
        evEventManager::CreateInstance()->AddCityscapeDamageListener(&GcCollectDamage);
        s_gcDamage.clear();
    }
    void TearDown() override
    {
        evEventManager::DestroyInstance();
        // Also runs after tests whose planet environment has already deleted the city, so
        // DestroyInstance is called here with no city left.
        gfxCityScape::DestroyInstance();
    }
    // Every placement of the city with its id.
    std::vector<std::pair<slCityScapePlacementId, slCityScapePlacement*>> Placements() const
    {
        std::vector<std::pair<slCityScapePlacementId, slCityScapePlacement*>> all;
        // The cell and the running index within it make up the id, the same pair that damage
        // events carry as their block key. The order is fixed, cell by cell, so an index into the
        // result names the same placement on every call.
        for (uint32_t cell = 0; cell < 64; ++cell)
            for (uint32_t i = 0;; ++i)
            {
                slCityScapePlacement* placement = m_city->GetEngineCityScape()->GetPlacementInCell(int32_t(cell), int32_t(i));
                if (placement == nullptr)
                    break;
                all.push_back({{cell, i}, placement});
            }
        return all;
    }
    std::vector<evEvent_CityscapeDamage> Blast(const maVector3D& centre, float radius, float amount, int32_t weapon)
    {
        // Only the amount and the weapon vary between calls; the first two arguments stay the same
        // in all the tests here.
        evEvent_DamageEffect record(7, -1, amount);
        record.m_weaponType = weapon;
        m_city->ApplySphereDamage(centre, radius, record);
        // The blast only queues its events. The collector is called during the dispatch, so
        // without this line the returned list would be empty.
        evEventManager::GetInstance()->DispatchEvents();
        std::vector<evEvent_CityscapeDamage> raised;
        // Swapping hands the events over and leaves the global list empty for the next blast.
        raised.swap(s_gcDamage);
        return raised;
    }

    gfxCityScape* m_city = nullptr;
};

TEST_F(GfxCityScapeQueries, ASegmentFindsTheNearestPlacementAndOnlyANearerHitCounts)
{
    const auto placements = Placements();
    ASSERT_FALSE(placements.empty());
    // The names are bound to an element of the vector, so the vector has to stay alive as long as
    // they are used.
    const auto& [id, placement] = placements[placements.size() / 2];
    // From 100 above its foot to 1 below it (the buildings stand on the level's ground).
    const maVector3D above(placement->position.x, placement->position.y + 100.0f, placement->position.z);
    const maVector3D below(placement->position.x, placement->position.y - 1.0f, placement->position.z);

    // The best fraction of 1 means that the whole segment is open for a hit. TestSegment lowers it
    // to the place of the hit, so one segment can be carried through several tests to find the
    // nearest.
    gfxCityScape::Segment segment{above, below, 1.0f};
    slCityScapePlacementId hit;
    ASSERT_TRUE(m_city->TestSegment(segment, 0, &hit));
    EXPECT_EQ(hit, id);
    // The segment is 101 long. A fraction of 0.8 lies 80.8 below the start, which is 19.2 above
    // the foot, so any roof lower than that is hit later. At the tallest top of 13 it would be
    // about 87 / 101 = 0.86.
    EXPECT_GT(segment.bestFraction, 0.8f) << "the roof is below 20 m";
    EXPECT_LT(segment.bestFraction, 1.0f);

    // A best fraction already nearer than the roof: nothing nearer, the id stays.
    const slCityScapePlacementId untouched{77, 88};
    hit = untouched;
    // Half of the segment ends 50.5 below the start, still 49.5 above the foot and so well over
    // the roof. The roof is hit further along than the best so far and must not count.
    gfxCityScape::Segment nearer{above, below, 0.5f};
    EXPECT_FALSE(m_city->TestSegment(nearer, 0, &hit));
    EXPECT_EQ(hit, untouched);
    EXPECT_FLOAT_EQ(nearer.bestFraction, 0.5f);
    // Above the city: nothing at all; without an id output.
    gfxCityScape::Segment sky{maVector3D(0.0f, 500.0f, 0.0f), maVector3D(100.0f, 500.0f, 0.0f), 1.0f};
    EXPECT_FALSE(m_city->TestSegment(sky, 1));
}

TEST_F(GfxCityScapeQueries, AreaDamageFallsToZeroAtTheRimAndSparesTheDead)
{
    // The damage falls in a straight line from the centre: 100 at distance 25 of 50 leaves 50.
    // Fractions are dropped, so 10 at 95 of 100 is 0.5 and gives 0. Beyond the rim the result is 0
    // rather than negative, a radius of 0 gives 0, and a negative distance gives no more than the
    // full amount.
    const struct
    {
        float amount, distance, radius;
        int32_t damage;
    } falloff[] = {{100.0f, 0.0f, 50.0f, 100}, {100.0f, 25.0f, 50.0f, 50},  {100.0f, 50.0f, 50.0f, 0},
                   {10.0f, 95.0f, 100.0f, 0},  {10.0f, 90.0f, 100.0f, 1},  {100.0f, 80.0f, 50.0f, 0},
                   {100.0f, 0.0f, 0.0f, 0},    {100.0f, -3.0f, 50.0f, 100}};
    for (const auto& f : falloff)
        EXPECT_EQ(gfxCityScape::AreaDamageAt(f.amount, f.distance, f.radius), f.damage)
            << f.amount << " at " << f.distance << " of " << f.radius;

    const auto placements = Placements();
    const auto& [id, placement] = placements[placements.size() / 2];
    const maVector3D centre = placement->position;
    std::vector<evEvent_CityscapeDamage> raised = Blast(centre, 30.0f, 300.0f, 9);
    ASSERT_FALSE(raised.empty());
    // Set to the size of the list, meaning not found; the ASSERT after the loop relies on this.
    size_t mine = raised.size();
    for (size_t i = 0; i < raised.size(); ++i)
    {
        const evEvent_CityscapeDamage& e = raised[i];
        EXPECT_GE(e.damagePoints, 0);
        EXPECT_LE(e.damagePoints, 300);
        EXPECT_EQ(e.sizeClass, 1);
        // The event carries the blast's record unreduced, while damagePoints holds the share left
        // at this placement's distance.
        EXPECT_FLOAT_EQ(e.damage.m_amount, 300.0f);
        EXPECT_EQ(e.damage.m_weaponType, 9);
        // The block key is signed in the event and unsigned in the id, so it is cast before
        // comparing: first the cell, then the entry.
        if (uint32_t(e.blockKey[0]) == id.cellIndex && uint32_t(e.blockKey[1]) == id.entryIndex)
            mine = i;
    }
    // The placement at the centre takes the full amount at its own position.
    ASSERT_LT(mine, raised.size());
    // At distance 0 nothing is taken off, so the points equal the blast's full 300.
    EXPECT_EQ(raised[mine].damagePoints, 300);
    EXPECT_FLOAT_EQ(raised[mine].position[0], centre.x);
    EXPECT_FLOAT_EQ(raised[mine].position[2], centre.z);

    // Dead placements raise nothing; a sphere without radius nothing at all.
    placement->SetDamageState(slCityScapePlacement::State_Destroyed);
    // No effects listener exists in this test, so the first blast raised events but damaged
    // nothing. The same sphere therefore reaches the same placements again, except for the one
    // destroyed by hand, and the count drops by exactly one.
    const std::vector<evEvent_CityscapeDamage> again = Blast(centre, 30.0f, 300.0f, 9);
    EXPECT_EQ(again.size(), raised.size() - 1);
    for (const evEvent_CityscapeDamage& e : again)
        EXPECT_FALSE(uint32_t(e.blockKey[0]) == id.cellIndex && uint32_t(e.blockKey[1]) == id.entryIndex);
    EXPECT_TRUE(Blast(centre, 0.0f, 300.0f, 9).empty());

    // The weapon's class.
    const struct
    {
        int32_t weapon, sizeClass;
    } classes[] = {{9, 1}, {1, 1}, {8, 2}, {3, 2}, {6, 3}, {0, 3}};
    for (const auto& c : classes)
    {
        // The placement at the centre is dead by now, so its neighbours supply the events. As
        // nothing is really damaged here, the sphere can be reused for every weapon.
        const std::vector<evEvent_CityscapeDamage> blast = Blast(centre, 30.0f, 10.0f, c.weapon);
        ASSERT_FALSE(blast.empty()) << c.weapon;
        EXPECT_EQ(blast[0].sizeClass, c.sizeClass) << c.weapon;
    }
}

// A bomb through the level's hand-over: each event names its placement by cell and entry, and
// the effects listener damages exactly that placement by the event's amount (up to its health);
// the rest of the city stays whole.
TEST_F(GfxCityScapeQueries, AreaDamageReachesItsPlacementsThroughTheListener)
{
    // The listener is what turns the events into damage. It is made after the event manager from
    // SetUp and destroyed at the end of the test, before TearDown removes that manager.
    gfxCityscapeEffectsListener::CreateInstance();
    const auto placements = Placements();
    const auto& [id, placement] = placements[placements.size() / 2];
    // With neither index zero, an event that left part of its key unset could not point at this
    // placement by chance.
    ASSERT_NE(id.cellIndex, 0u);
    ASSERT_NE(id.entryIndex, 0u);
    evEvent_DamageEffect record(7, -1, 300.0f);
    record.m_weaponType = 4;
    gfxEnvironment_ApplySphereDamage(placement->position, 30.0f, record);
    evEventManager::GetInstance()->DispatchEvents();
    std::vector<evEvent_CityscapeDamage> raised;
    raised.swap(s_gcDamage);
    // More than one event is needed, so that placements away from the centre, with reduced damage,
    // are covered too.
    ASSERT_GT(raised.size(), 1u);
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> expected;
    for (const evEvent_CityscapeDamage& e : raised)
    {
        // Resolving the key through the engine shows that every event names a placement that
        // exists.
        const slCityScapePlacement* hit = m_city->GetEngineCityScape()->GetPlacementInCell(e.blockKey[0], e.blockKey[1]);
        ASSERT_NE(hit, nullptr);
        // A placement cannot lose more than its total health, so the expected loss is the smaller
        // of the two: 300 points on a house of 500 stay 300.
        expected[{uint32_t(e.blockKey[0]), uint32_t(e.blockKey[1])}] =
            uint16_t(std::min<int32_t>(e.damagePoints, hit->GetTotalHealth()));
    }
    const std::pair<uint32_t, uint32_t> centreKey(id.cellIndex, id.entryIndex);
    EXPECT_EQ(expected[centreKey], std::min<uint16_t>(300, placement->GetTotalHealth()));
    // Walks the whole city and not just the placements hit, so damage landing on a wrong block
    // fails, as does damage that is missing. Placements without an event must show 0.
    for (const auto& [where, p] : placements)
    {
        const auto found = expected.find({where.cellIndex, where.entryIndex});
        EXPECT_EQ(p->GetDamageTaken(), found != expected.end() ? found->second : 0)
            << where.cellIndex << "," << where.entryIndex;
    }
    EXPECT_GT(placement->GetDamageState(), 0);
    gfxCityscapeEffectsListener::DestroyInstance();
}

TEST_F(GfxCityScapeQueries, DamageSurvivesAWriteAndReadAndEffectsAreLookedUpByIndex)
{
    auto placements = Placements();
    // Makes sure that the fixed indices used below exist.
    ASSERT_GT(placements.size(), 10u);
    // Each damaged state from 1 to 3 is given to a different placement, so a writer that kept only
    // a damaged or whole flag would be caught.
    placements[1].second->SetDamageState(1);
    placements[4].second->SetDamageState(2);
    placements[7].second->SetDamageState(3);
    std::vector<uint8_t> states;
    for (const auto& p : placements)
        states.push_back(p.second->GetDamageState());

    // Far more than is needed: at two bytes a placement the 585 of the demo take 1170 bytes.
    // HasFailed below would report a buffer that was too small.
    std::vector<uint8_t> buffer(64 * 1024);
    utlSerialSaver saver(buffer.data(), uint32_t(buffer.size()));
    // The same function saves and loads; the kind of serialiser passed in decides the direction,
    // so both ways follow one layout.
    m_city->SerialiseDamage(saver);
    ASSERT_FALSE(saver.HasFailed());
    // Everything is made whole between saving and loading. Without this the states would still be
    // in place and the load would prove nothing.
    m_city->GetEngineCityScape()->ResetAllDamage();
    EXPECT_EQ(placements[7].second->GetDamageState(), 0);
    // The loader is given only the bytes the saver used, not the whole buffer, so it cannot
    // quietly read on into the unused rest.
    utlSerialLoader loader(buffer.data(), saver.GetUsed());
    m_city->SerialiseDamage(loader);
    for (size_t i = 0; i < placements.size(); ++i)
        ASSERT_EQ(placements[i].second->GetDamageState(), states[i]) << i;

    // No effect library in the test: every structure has its pair, both null; index 2 is never an effect.
    const slCityScapeStructure* house =
        slCityScapeStructureManager::GetInstance()->GetLibrary(0)->FindStructureByName("house_a");
    ASSERT_NE(house, nullptr);
    // Indices outside the pair, 2 and -1, have to be refused with null and must not reach past its
    // end.
    for (int32_t index : {0, 1, 2, -1})
        EXPECT_EQ(m_city->GetStructureEffect(house, index), nullptr) << index;
    EXPECT_EQ(m_city->GetStructureEffect(nullptr, 0), nullptr);
}

// The in-game screen's owner: the focus object's signals go nowhere.
class GcRestartOwner : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString&, const crString&) override {}
};

// Bombs leave dead and hit blocks across the city; restarting the running mission stands
// every block whole again (no damage taken, intact state), and a block hit afterwards takes its
// damage from full health.
TEST_F(GfxCityScapeQueries, RestartingTheMissionStandsEveryBlockWholeAgain)
{
    // The bombs below need this listener: events alone do not change a block.
    gfxCityscapeEffectsListener::CreateInstance();
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::CreateInstance();
    // A city named "demo" already exists, and the environment takes that instance instead of
    // making a second one, which the next line confirms. From here on the environment owns the
    // city.
    environment->CreateCityScape("demo", 0);
    ASSERT_EQ(environment->GetCityScape(), m_city);
    meGameState* state = meGameState::CreateInstance();
    // The time manager and the signal queue are in place before the focus object is created and
    // the mission restarted.
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    GcRestartOwner owner;
    meInGameFocusObject* game = new meInGameFocusObject(&owner, "InGame");
    state->SetInGameFocusObject(game);

    const auto placements = Placements();
    // Drops one bomb through the level's entry point and dispatches at once, so the damage is done
    // when the call returns. The collected events are not needed here and are thrown away.
    const auto bomb = [&](const slCityScapePlacement* target, float amount) {
        evEvent_DamageEffect record(7, -1, amount);
        record.m_weaponType = 4;
        gfxEnvironment_ApplySphereDamage(target->position, 40.0f, record);
        evEventManager::GetInstance()->DispatchEvents();
        s_gcDamage.clear();
    };
    // Spreads the bombs over the list. With 585 placements the step is 97, so the heavy bombs fall
    // on 0, 97 and so on to 485, six in all, and a light one 48 places after each.
    const size_t step = placements.size() / 6;
    for (size_t i = 0; i + step / 2 < placements.size(); i += step)
    {
        // 5000 is far above the 1000 health of a large building and kills its target; 150 is below
        // the 500 of a medium one and leaves it standing but damaged.
        bomb(placements[i].second, 5000.0f);
        bomb(placements[i + step / 2].second, 150.0f);
    }
    int dead = 0, damaged = 0;
    for (const auto& [id, p] : placements)
    {
        // State 3 counts as dead. The second sum takes only blocks that lost health but still
        // stand, so no block is counted twice.
        dead += p->GetDamageState() == 3 ? 1 : 0;
        damaged += p->GetDamageState() != 3 && p->GetDamageTaken() > 0 ? 1 : 0;
    }
    // Proves that there was something to repair; on an undamaged city the checks after the restart
    // would pass without it doing anything.
    ASSERT_GT(dead, 4);
    ASSERT_GT(damaged, 0);

    state->RestartMission(0);
    // State and damage taken are checked separately, since resetting only one of them would leave
    // a block that looks whole but breaks too early.
    for (const auto& [id, p] : placements)
    {
        ASSERT_EQ(p->GetDamageState(), 0) << id.cellIndex << "," << id.entryIndex;
        ASSERT_EQ(p->GetDamageTaken(), 0) << id.cellIndex << "," << id.entryIndex;
    }
    // Whole again: a light hit counts from full health.
    const slCityScapePlacement* target = placements[placements.size() / 2].second;
    bomb(target, 10.0f);
    // Exactly 10: damage kept from before the restart would have been added to it.
    EXPECT_EQ(target->GetDamageTaken(), 10);

    // The game state lets go of the focus object before it is deleted, so no pointer to it stays
    // behind.
    state->SetInGameFocusObject(nullptr);
    delete game;
    // Signals still waiting are delivered before the queue is destroyed; the owner is on the stack
    // and still alive to receive them.
    fwFlowNode_DispatchSignals();
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
    gfxPlanetEnvironment::DestroyInstance();
    // The environment has deleted the city, so the fixture's pointer is cleared and nothing can
    // use it afterwards.
    m_city = nullptr;
    gfxCityscapeEffectsListener::DestroyInstance();
}

// The checkpoint's generic block carries the city's damage (two bytes a placement, logged as its
// piece) while the planet environment holds the city: damaged blocks, saved, put back intact,
// then loaded come back in the same states, and the block is read exactly.
TEST_F(GfxCityScapeQueries, TheCheckpointsGenericBlockKeepsTheCitysDamage)
{
    auto placements = Placements();
    ASSERT_GT(placements.size(), 10u);
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment::CreateInstance();
    // The checkpoint reaches the city through the planet environment, so the environment has to
    // hold it before anything is serialised. The check below confirms that it is the instance
    // already loaded.
    environment->CreateCityScape("demo", 0);
    ASSERT_EQ(environment->GetCityScape(), m_city);
    placements[2].second->SetDamageState(1);
    placements[5].second->SetDamageState(3);
    // A block hit for part of its health keeps the damage taken as well as its state.
    m_city->GetEngineCityScape()->DamagePlacement(placements[9].first, 40, true);
    std::vector<uint8_t> states;
    std::vector<uint16_t> taken;
    for (const auto& p : placements)
    {
        states.push_back(p.second->GetDamageState());
        taken.push_back(p.second->GetDamageTaken());
    }
    // Confirms that the hit left a partial loss, which the state alone could not bring back.
    ASSERT_NE(taken[9], 0u);

    // The sizer is a serialiser that only counts. The first pass gives the length of the block,
    // and the buffer for the real write is made to that length.
    utlSerialSizer sizer;
    {
        twLogCapture log;
        ASSERT_TRUE(meCheckpoint_SerialiseGeneric(sizer, true));
        // Two bytes for each placement have to hold both state and damage taken; for the demo's
        // 585 placements the piece is logged as 1170.
        const std::string piece = "gfxCityScape size: " + std::to_string(2 * placements.size()) + "\n";
        EXPECT_NE(log.Text().find(piece), std::string::npos) << log.Text();
    }
    std::vector<uint8_t> block(sizer.GetSize());
    utlSerialSaver saver(block.data(), uint32_t(block.size()));
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(saver, false));
    ASSERT_FALSE(saver.HasFailed());
    // Measuring and writing must agree to the byte, since the block is allocated from the measured
    // size.
    ASSERT_EQ(saver.GetUsed(), sizer.GetSize());

    // The blocks are put back whole so that what is found after loading can only have come from
    // the saved data.
    m_city->ResetDamage();
    for (const auto& p : placements)
        ASSERT_EQ(p.second->GetDamageState(), 0);

    utlSerialLoader loader(block.data(), uint32_t(block.size()));
    ASSERT_TRUE(meCheckpoint_SerialiseGeneric(loader, false));
    // The load uses up the block exactly. A byte left over or missing would shift whatever is read
    // after the city's part.
    EXPECT_EQ(loader.GetUsed(), uint32_t(block.size()));
    for (size_t i = 0; i < placements.size(); ++i)
    {
        ASSERT_EQ(placements[i].second->GetDamageState(), states[i]) << i;
        ASSERT_EQ(placements[i].second->GetDamageTaken(), taken[i]) << i;
    }
    // The environment deletes the city it holds.
    gfxPlanetEnvironment::DestroyInstance();
    m_city = nullptr;
}
} // namespace
