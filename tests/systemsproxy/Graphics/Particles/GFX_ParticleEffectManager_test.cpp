/*
 * Takes gfxParticleEffectManager through the life of a level: reading effect file lists from the
 * object database, loading prototype files, making the effect system, placing world effects,
 * drawing the main view and answering script calls. The level info and the database records are
 * read while the manager starts, so a case sets them before Start. Cases with placements call
 * Place between Start and CreateEffectSystem, because a placement can load a further effect file.
 * The level info, the settings, the renderer state, the report hook and the prototype library are
 * global, so cases either restore them or compare with the value found at the beginning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Particles/GFX_EffectScript.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_Scene.h"
#include "Particles/GFX_WorldEffect.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "PM_Viewport.h"
#include "PM_TestSupport.h"
#include "../../../engine/GraphicsEngine/Source/Effects/SL_EffectTestSupport.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

namespace
{
// Holds copies of both texts, so a report can be read after the hook call that delivered it has
// returned.
struct Report
{
    std::string channel, text;
};
// Global because the hook is a plain function without a context argument. SetUp empties it for
// each case.
std::vector<Report> g_reports;
void CollectReport(const char* channel, const char* text)
{
    g_reports.push_back({channel, text});
}

// Effect files in a data folder of the test's own, records in the object database.
class ParticleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An entry gives the name, the number of components and the run time in seconds. Later
        // cases rely on these: Smoke's 3 components set the least value of maxEmittersPerEffect,
        // and its half second is over after 0.6 s while flak still runs. The capital S lets a
        // look-up of "smoke" show that letter case is ignored.
        m_files.Write("effects/common.sla", slTest_EffectFileText({{"flak", 2, 1.0f}, {"Smoke", 3, 0.5f}}));
        m_files.Write("effects/listed.sla", slTest_EffectFileText({{"spray", 1}}));
        m_files.Write("effects/fire.sla", slTest_EffectFileText({{"fire", 1}}));
        // Cut off inside a tag, so the file is found but cannot be parsed, unlike a file that does
        // not exist.
        m_files.Write("effects/broken.sla", "<slPrototypeLibrary><slEffectPrototype name=");
        gfxParticleLevelInfo level;
        level.levelName = crString("test_level");
        gfxParticleEffectManager_SetLevelInfo(level);
        m_global = Folder(dbObjectManager::Instance()->GetRootFolder(), "global");
        m_effects = Folder(m_global, "effects");
        g_reports.clear();
        utlErrorReport_SetHook(CollectReport);
    }
    void TearDown() override
    {
        // The manager goes first, while the database and the report hook that it was working with
        // are still in place.
        m_manager.reset();
        utlErrorReport_SetHook(nullptr);
        dbObjectManager::Instance()->Clear();
        // The level info outlives the manager, so an empty one is set to keep "test_level" from
        // reaching the next test.
        gfxParticleEffectManager_SetLevelInfo(gfxParticleLevelInfo());
    }

    static dbFolder* Folder(dbFolder* parent, const char* name)
    {
        dbFolder* folder = dbObjectManager::Instance()->CreateFolder(name);
        parent->AddSubFolder(folder);
        return folder;
    }
    // The name of the list decides when its files are loaded: always, on certain terrain, or for
    // certain kinds of unit. The folder decides whether it belongs to one mission or to all of
    // them.
    static void FileList(dbFolder* folder, const char* name, std::vector<const char*> files)
    {
        gfxListParticleEffectsFiles* list = new gfxListParticleEffectsFiles();
        list->SetName(name);
        for (const char* file : files)
            list->Files.push_back(crString(file));
        folder->AddObject(list, true);
    }
    // make_unique builds the new manager before the assignment drops an old one. A case that
    // starts again must therefore reset m_manager first, or two managers would exist at once and
    // share the global state.
    void Start()
    {
        m_manager = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_manager->LoadEffects();
    }
    void Place(const char* xml)
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(xml));
        // A failed ASSERT leaves this helper but not the test that called it, so the case would go
        // on without any placements.
        ASSERT_NE(document, nullptr);
        m_manager->CreateWorldEffects(document->GetFirstChild());
        // The document is freed right after the call, so the world effects have to work from their
        // own copies of the values.
        document->Destroy();
        delete document;
    }
    // Gives the paths in the order of loading, and a file loaded twice appears twice. It needs a
    // started manager, since the global library is null without one.
    static std::vector<std::string> LoadedFiles()
    {
        std::vector<std::string> names;
        const slPrototypeLibrary* library = gfxParticleEffectManager_GetPrototypeLibrary();
        for (int32_t i = 0; i < library->GetFileCount(); ++i)
            names.push_back(library->GetFile(i)->GetPath());
        return names;
    }

    pmTestFiles m_files;
    dbFolder* m_global = nullptr;
    dbFolder* m_effects = nullptr;
    // Held by pointer so that a case can end one manager and start another, as a change of level
    // does.
    std::unique_ptr<gfxParticleEffectManager> m_manager;
};
}  // namespace

TEST_F(ParticleManagerTest, RendererStartsWithTheLevelsRecordsOrTheDefaults)
{
    // The renderer state is global, so the count is compared with its value before the case. It
    // rises by one with a manager and falls back when that manager is destroyed.
    const int32_t starts = slParticleRender::GetState().startCount;
    Start();
    EXPECT_EQ(slParticleRender::GetState().startCount, starts + 1);
    // 2097152 is 2 * 1024 * 1024, the size used when no record names the level.
    EXPECT_EQ(slParticleRender::GetState().vertexDataSize, 2097152u);
    EXPECT_FALSE(slParticleRender::GetState().disableStallProtection);
    EXPECT_FLOAT_EQ(slParticleRender::GetState().minPixelCoverage, 0.02f);
    EXPECT_FLOAT_EQ(slParticleRender::GetState().fullPixelCoverage, 0.04f);
    m_manager.reset();
    EXPECT_EQ(slParticleRender::GetState().startCount, starts);

    auto* overrides = new gfxParticleVertexDataSizeOverrideList();
    // For "test_level" the first entry does not match, the second matches although its case
    // differs, and the third, spelled exactly, comes too late. So the size is 1000 and stall
    // protection is disabled.
    const struct
    {
        const char* level;
        uint32_t size;
        bool disable;
    } entries[] = {{"other", 10, true}, {"TEST_Level", 1000, true}, {"test_level", 2000, false}};
    for (const auto& e : entries)
    {
        gfxParticleVertexDataSizeOverride entry;
        EXPECT_EQ(entry.VertexDataSize, 2097152u);
        EXPECT_STREQ(entry.LevelName.c_str(), "352_1_le_bourget");
        entry.LevelName = crString(e.level);
        entry.VertexDataSize = e.size;
        entry.DisableStallProtection = e.disable;
        overrides->OverrideList.push_back(entry);
    }
    m_effects->AddObject(overrides, true);
    // Coverage records are picked by name in this folder: one named after the level if there is
    // one, otherwise "default".
    dbFolder* coverage = Folder(m_effects, "PixelCoverage");
    auto* fallback = new gfxParticleEffectsPixelCoverage();
    EXPECT_FLOAT_EQ(fallback->MinPixelCoverage, 0.02f);
    EXPECT_FLOAT_EQ(fallback->FullPixelCoverage, 0.04f);
    fallback->SetName("default");
    fallback->MinPixelCoverage = 0.1f;
    fallback->FullPixelCoverage = 0.2f;
    coverage->AddObject(fallback, true);
    Start();
    EXPECT_EQ(slParticleRender::GetState().vertexDataSize, 1000u);  // letter case ignored, first wins
    EXPECT_TRUE(slParticleRender::GetState().disableStallProtection);
    EXPECT_FLOAT_EQ(slParticleRender::GetState().minPixelCoverage, 0.1f);
    m_manager.reset();

    // Added beside "default" and preferred to it, so the next start reads 0.3 and 0.6 instead of
    // 0.1 and 0.2.
    auto* own = new gfxParticleEffectsPixelCoverage();
    own->SetName("test_level");
    own->MinPixelCoverage = 0.3f;
    own->FullPixelCoverage = 0.6f;
    coverage->AddObject(own, true);
    // A record of another type at the level's path counts as missing.
    coverage->AddObject(new dbNamedObject("wrong"), true);
    Start();
    EXPECT_FLOAT_EQ(slParticleRender::GetState().minPixelCoverage, 0.3f);
    EXPECT_FLOAT_EQ(slParticleRender::GetState().fullPixelCoverage, 0.6f);
}

TEST_F(ParticleManagerTest, EffectFileListsLoadInOrderUnderTheirConditions)
{
    dbFolder* missions = Folder(m_global, "missions");
    // The mission's own list is loaded ahead of the general ones, which is why fire.sla comes
    // first in both expected orders.
    FileList(Folder(missions, "test_level"), "ParticleEffectFilesToLoadAndCreate", {"fire.sla"});
    // missing.sla has no file and broken.sla cannot be parsed. Both are logged and left out of the
    // library, and the lists after them still load.
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla", "missing.sla", "broken.sla"});
    FileList(m_effects, "ParticleEffectFilesToLoad", {"listed.sla"});
    FileList(m_effects, "TerrainParticleEffectSnow", {"snow.sla"});
    // Takes the place of the snow list when the terrain has no snow. It names fire.sla again, so
    // the first case expects that file twice: loading does not filter duplicates.
    FileList(m_effects, "TerrainParticleEffectDefault", {"fire.sla"});
    FileList(m_effects, "TorpedoShipEffects", {"torpedo.sla"});
    FileList(m_effects, "ShipEffects", {"ship.sla"});
    FileList(m_effects, "LargeBomberEffects", {"bomber.sla"});
    for (const char* extra : {"snow", "torpedo", "ship", "bomber"})
        m_files.Write(std::string("effects/") + extra + ".sla", slTest_EffectFileText({{extra, 1}}));

    // With all flags off, the mission, general and default terrain lists give four files. With all
    // flags on, the snow list replaces the default one, and torpedo, ship and bomber files follow
    // in that order, which makes seven.
    const struct
    {
        bool snow, torpedo, ships, bombers;
        std::vector<std::string> files;
    } cases[] = {
        {false, false, false, false,
         {"effects\\fire.sla", "effects\\common.sla", "effects\\listed.sla", "effects\\fire.sla"}},
        {true, true, true, true,
         {"effects\\fire.sla", "effects\\common.sla", "effects\\listed.sla", "effects\\snow.sla",
          "effects\\torpedo.sla", "effects\\ship.sla", "effects\\bomber.sla"}},
    };
    for (const auto& c : cases)
    {
        gfxParticleLevelInfo level;
        level.levelName = crString("test_level");
        level.snowTerrain = c.snow;
        level.torpedoEffects = c.torpedo;
        level.hasShips = c.ships;
        level.hasLargeBombers = c.bombers;
        // Has to come before Start, because the flags are read while the lists are loaded.
        gfxParticleEffectManager_SetLevelInfo(level);
        twLogCapture log;
        Start();
        EXPECT_EQ(LoadedFiles(), c.files);
        EXPECT_NE(log.Text().find("missing.sla"), std::string::npos);
        EXPECT_NE(log.Text().find("broken.sla"), std::string::npos);
        // Built files are built; the listed one is built on first look-up.
        ASSERT_GE(gfxParticleEffectManager_GetPrototypeLibrary()->GetFileCount(), 3);
        // Index 2 is listed.sla in both cases, after fire.sla and common.sla. It comes from the
        // list whose name lacks "AndCreate", so its effect is not built yet.
        const slPrototypeFile* listed = gfxParticleEffectManager_GetPrototypeLibrary()->GetFile(2);
        EXPECT_FALSE(listed->IsEffectLoaded(0));
        EXPECT_NE(gfxParticleEffectManager_GetEffect("SPRAY", false), nullptr);
        EXPECT_TRUE(listed->IsEffectLoaded(0));
        EXPECT_NE(gfxParticleEffectManager_GetEffect("smoke", false), nullptr);  // letter case ignored
        m_manager.reset();
        // The library belongs to the manager, so prototypes obtained from it must not be used
        // after the reset.
        EXPECT_EQ(gfxParticleEffectManager_GetPrototypeLibrary(), nullptr);
    }
}

TEST_F(ParticleManagerTest, ComponentsPerEffectOnlyRisesAndInstancesBalance)
{
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla"});
    Start();
    m_manager->CreateEffectSystem();
    const uint32_t most = gfxParticleEffectManager_Settings.maxEmittersPerEffect;
    // Smoke has 3 components. The check is not for equality, because the setting is global and an
    // earlier case may have raised it further.
    EXPECT_GE(most, 3u);
    EXPECT_EQ(m_manager->GetEffectSystem()->GetSettings().instanceCapacity, 1024u);
    EXPECT_EQ(m_manager->GetEffectSystem()->GetSettings().heapSize, gfxParticleEffectManager::kDefaultHeapSize);
    m_manager.reset();

    // A later level with smaller effects keeps the capacity.
    dbObjectManager::Instance()->Clear();
    // Clear removed the folders, so the old pointers are stale and both have to be made again
    // before a list is added.
    m_global = Folder(dbObjectManager::Instance()->GetRootFolder(), "global");
    m_effects = Folder(m_global, "effects");
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"fire.sla"});
    Start();
    m_manager->CreateEffectSystem();
    // fire has a single component. A setting that followed the current level would have dropped to
    // 1 here.
    EXPECT_EQ(gfxParticleEffectManager_Settings.maxEmittersPerEffect, most);

    // Instances: null prototypes and a full system answer null; releasing balances the counts.
    slEffectInstance* none = reinterpret_cast<slEffectInstance*>(1);
    // The pointer begins with a non-null marker value, so that the test can see CreateEffect write
    // null through its first argument.
    EXPECT_EQ(m_manager->CreateEffect(&none, nullptr, nullptr), nullptr);
    EXPECT_EQ(none, nullptr);
    m_manager->ReleaseEffect(&none);  // already null: cleared again, nothing else
    const slEffectID fire = gfxParticleEffectManager_GetEffect("fire", true);
    // 1024 is the instance capacity checked above, so this fills the system exactly. The vector
    // gets its full size at once, which keeps the addresses handed to CreateEffect stable.
    std::vector<slEffectInstance*> held(1024, nullptr);
    for (slEffectInstance*& instance : held)
    {
        ASSERT_NE(m_manager->CreateEffect(&instance, fire, nullptr), nullptr);
        EXPECT_EQ(instance->useCount, 1);
    }
    twLogCapture log;
    slEffectInstance* extra = nullptr;
    // The 1025th request is refused with a log message, and none of the instances already held is
    // taken back for it.
    EXPECT_EQ(m_manager->CreateEffect(&extra, fire, nullptr), nullptr);
    EXPECT_NE(log.Text().find("Reached reserve capacity of EffectInstance vector (1024)"), std::string::npos);
    for (slEffectInstance*& instance : held)
        m_manager->ReleaseEffect(&instance);
    log.Take();
    EXPECT_TRUE(m_manager->DestroyAllEffects());
    EXPECT_EQ(log.Text().find("ref count"), std::string::npos);

    // One still held is reported and forced to 0.
    slEffectInstance* kept = nullptr;
    // Never released by the test, so its count is still 1 when all effects are destroyed.
    m_manager->CreateEffect(&kept, fire, nullptr);
    m_manager->DestroyAllEffects();
    EXPECT_NE(log.Text().find("has a ref count of [1]"), std::string::npos);
}

// The particle pass fits and assigns the lit emitters' buffers (one manager frame a pass) once the
// level has made them, and not before.
TEST_F(ParticleManagerTest, TheParticlePassUpdatesTheLitEmittersBuffersOnceTheyAreMade)
{
    // The null back end is enough, since the case looks at frame counters and buffer targets and
    // not at pixels.
    pmTestControl control(pmBackEnd_Null, 64, 64);
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla"});
    Start();
    m_manager->CreateEffectSystem();
    pmViewport* main = pmViewport_Create();
    pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
    slParticleBufferManager* buffers = slParticleBufferManager::GetInstance();
    ASSERT_NE(buffers, nullptr);
    pmViewport_BeginRender(main, pmClear_All, 1.0f, 0);
    // Drawn before Init: the pass must run without buffers and leave the frame counter alone.
    m_manager->RenderMainView(maMatrix4x4_Identity, pmViewport_GetProjectionParams(main), nullptr);
    EXPECT_EQ(buffers->GetFrameCounter(), 0);
    buffers->Init(16, main);
    for (int pass = 0; pass < 2; ++pass)
        m_manager->RenderMainView(maMatrix4x4_Identity, pmViewport_GetProjectionParams(main), nullptr);
    EXPECT_EQ(buffers->GetFrameCounter(), 2);
    // Every target back in the pool after the pass.
    for (int32_t i = 0; i < buffers->GetScheme()->GetBufferCount(); ++i)
        EXPECT_EQ(buffers->GetScheme()->GetBuffer(i)->GetTexture(0), nullptr) << i;
    pmViewport_EndRender(main);
    // The manager is a fixture member and would otherwise last until TearDown, after the viewport
    // and the local render control are gone.
    m_manager.reset();
    pmViewport_Destroy(main);
}

// The frame's particle pass in its places: the pre-draw opens it (the lit emitters' buffers take
// one frame) and it stays open through the phases drawn in the scene until phase 1, drawn after
// the final full-screen pass, is done and the pass ends with every buffer target back; phases asked
// for outside a pass draw nothing, and a new pre-draw closes a pass left open.
TEST_F(ParticleManagerTest, TheSplitParticlePassRunsFromThePreDrawToItsEnd)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla"});
    Start();
    m_manager->CreateEffectSystem();
    pmViewport* main = pmViewport_Create();
    pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
    slParticleBufferManager* buffers = slParticleBufferManager::GetInstance();
    ASSERT_NE(buffers, nullptr);
    pmViewport_BeginRender(main, pmClear_All, 1.0f, 0);
    buffers->Init(16, main);
    // Counts the buffers that hold a target in texture slot 0. Zero means that the pass has
    // returned what it took.
    const auto held = [&] {
        int32_t count = 0;
        for (int32_t i = 0; i < buffers->GetScheme()->GetBufferCount(); ++i)
            count += buffers->GetScheme()->GetBuffer(i)->GetTexture(0) != nullptr ? 1 : 0;
        return count;
    };
    // Nothing has been opened yet, so drawing the full range of phases and ending the pass must
    // leave no pass pending and the counter at 0.
    m_manager->DrawMainViewPhases(0, gfxParticleEffectManager::kSortedPhases - 1);
    m_manager->EndMainView();
    EXPECT_FALSE(m_manager->IsMainViewPending());
    EXPECT_EQ(buffers->GetFrameCounter(), 0);

    m_manager->PreDrawMainView(maMatrix4x4_Identity, pmViewport_GetProjectionParams(main), nullptr);
    EXPECT_TRUE(m_manager->IsMainViewPending());
    ASSERT_NE(m_manager->GetMainScene(), nullptr);
    EXPECT_EQ(m_manager->GetMainScene()->GetPhaseCount(), gfxParticleEffectManager::kSortedPhases);
    EXPECT_EQ(buffers->GetFrameCounter(), 1);
    // Both ends of the range are included: (0, 0) draws one phase, and the next call draws from 2
    // to the last. Phase 1 is left out on purpose, and the pass has to wait for it.
    m_manager->DrawMainViewPhases(0, 0);
    m_manager->DrawMainViewPhases(2, gfxParticleEffectManager::kSortedPhases - 1);
    EXPECT_TRUE(m_manager->IsMainViewPending()) << "the pass ended before phase 1";
    m_manager->DrawMainViewPhases(1, 1);
    m_manager->EndMainView();
    EXPECT_FALSE(m_manager->IsMainViewPending());
    EXPECT_EQ(held(), 0);

    // A pass left open is closed by the next pre-draw: one buffer frame a pre-draw.
    m_manager->PreDrawMainView(maMatrix4x4_Identity, pmViewport_GetProjectionParams(main), nullptr);
    m_manager->PreDrawMainView(maMatrix4x4_Identity, pmViewport_GetProjectionParams(main), nullptr);
    // One frame from the first pass and one from each of these two pre-draws make 3. Drawing
    // phases and ending a pass add none.
    EXPECT_EQ(buffers->GetFrameCounter(), 3);
    m_manager->EndMainView();
    EXPECT_EQ(held(), 0);
    pmViewport_EndRender(main);
    // Goes before the viewport is destroyed and before the local render control leaves scope,
    // while both are still valid.
    m_manager.reset();
    pmViewport_Destroy(main);
}

TEST_F(ParticleManagerTest, NoComponentsAnywhereIsReportedAndTheSystemStillMade)
{
    // An effect with 0 components: the file loads and the effect counts, but there is nothing to
    // take a maximum from.
    m_files.Write("effects/empty.sla", slTest_EffectFileText({{"nothing", 0}}));
    FileList(m_effects, "ParticleEffectFilesToLoad", {"empty.sla"});
    twLogCapture log;
    Start();
    const uint32_t before = gfxParticleEffectManager_Settings.maxEmittersPerEffect;
    m_manager->CreateEffectSystem();
    EXPECT_TRUE(m_manager->HasEffectSystem());
    // The setting is global and keeps its highest value. If an earlier case in this process raised
    // it, the message is not expected and only the creation of the system is checked.
    if (before == 0)
    {
        EXPECT_NE(log.Text().find("contains 1 effects but failed to find any"), std::string::npos);
    }
}

TEST_F(ParticleManagerTest, WorldEffectsFromPlacements)
{
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla"});
    Start();
    // The ids are out of order on purpose. Id 3 names no effect and ends up with flak, id 5 asks
    // for an effect that common.sla lacks and is inactive, id 7 runs once, and id 4 loops. The tag
    // Other must not create anything.
    Place("<Placements>"
          "<Effect><PlacementID>7</PlacementID><EffectName>smoke</EffectName><Looping>false</Looping><Position>1,2,3</Position></Effect>"
          "<Effect><PlacementID>3</PlacementID></Effect>"
          "<Other><PlacementID>99</PlacementID></Other>"
          "<Effect><PlacementID>5</PlacementID><EffectName>fire</EffectName><Active>false</Active></Effect>"
          "<EffectRandom><PlacementID>4</PlacementID><EffectName>smoke</EffectName><Looping>true</Looping>"
          "<RandomRange>10,0,10</RandomRange></EffectRandom>"
          "<Effect><PlacementID>2</PlacementID><EffectName>flak</EffectName></Effect>"
          "</Placements>");
    m_manager->CreateEffectSystem();
    // The missing "fire" was loaded from its own file; the other tag was ignored.
    EXPECT_EQ(LoadedFiles().back(), "effects\\fire.sla");
    std::vector<int32_t> order;
    for (const gfxWorldEffect* effect : m_manager->GetWorldEffects())
        order.push_back(effect->GetPlacementID());
    // Sorted by effect name and then by placement id, although the placements came as 7, 3, 5, 4,
    // 2.
    EXPECT_EQ(order, (std::vector<int32_t>{5, 2, 3, 4, 7}));  // fire, flak x2, smoke x2
    // Five effects were placed, and fire, placed with Active false, is not on the active list.
    EXPECT_EQ(m_manager->GetActiveWorldEffects().size(), 4u);
    EXPECT_STREQ(m_manager->FindWorldEffect(3)->GetPrototype()->GetName(), "flak");
    EXPECT_EQ(m_manager->FindWorldEffect(99), nullptr);

    // Starting: every active effect gets an instance at its position.
    m_manager->UpdateWorldEffects(0.0f);
    gfxWorldEffect* smoke = m_manager->FindWorldEffect(7);
    ASSERT_NE(smoke->GetInstance(), nullptr);
    // Index 2 is z, taken from the placed position "1,2,3".
    EXPECT_EQ(smoke->GetInstance()->GetPosition()[2], 3.0f);
    EXPECT_EQ(m_manager->FindWorldEffectByInstance(smoke->GetInstance()), smoke);

    // After 0.6 s the smoke runs are over: the one-shot leaves, the looping one starts again.
    for (int frame = 0; frame < 2; ++frame)
    {
        // UpdateFrame moves the instances forward in time, and UpdateWorldEffects then deals with
        // those that have finished, so the two are called in this order. Two frames of 0.3 s pass
        // Smoke's 0.5 s but not flak's 1.0 s.
        m_manager->UpdateFrame(0.3f, nullptr, 0, nullptr);
        m_manager->UpdateWorldEffects(0.3f);
    }
    EXPECT_FALSE(smoke->IsActive());
    EXPECT_EQ(smoke->GetInstance(), nullptr);
    // Of the four active effects only id 7 has left. Id 4 loops, and the two flak effects are
    // still in their first run.
    EXPECT_EQ(m_manager->GetActiveWorldEffects().size(), 3u);
    EXPECT_TRUE(m_manager->FindWorldEffect(4)->IsActive());
    EXPECT_NE(m_manager->FindWorldEffect(4)->GetInstance(), nullptr);

    // Saved size: the sum of the effects' own.
    utlSerialSizer all;
    m_manager->SerialiseWorldEffects(all);
    uint32_t sum = 0;
    for (gfxWorldEffect* effect : m_manager->GetWorldEffects())
    {
        utlSerialSizer one;
        effect->Serialise(one);
        sum += one.GetSize();
    }
    // Equal sizes mean that the list adds no count or header of its own. Saved data can therefore
    // be matched to effects by their order alone, which has to be the same when it is read.
    EXPECT_EQ(all.GetSize(), sum);
    EXPECT_GT(sum, 0u);

    // Reset restores the placement's values and the active list.
    smoke->SetPosition(maVector3D(9, 9, 9));
    // Id 7 has run out and been moved by now, so both its state and its position have to come
    // back. Running instances are dropped, as the count of 0 below shows.
    m_manager->ResetWorldEffects();
    EXPECT_TRUE(smoke->IsActive());
    EXPECT_EQ(smoke->GetPosition().x, 1.0f);
    EXPECT_EQ(m_manager->GetActiveWorldEffects().size(), 4u);
    EXPECT_EQ(m_manager->GetEffectSystem()->GetInstanceCount(), 0u);
}

TEST_F(ParticleManagerTest, WorldEffectOrderAndCheckpointsRepeatBetweenRuns)
{
    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla", "fire.sla"});
    // Two smoke effects with another between them test the sorting, and the random placement means
    // that whatever it saves has to repeat as well.
    const char* placements = "<Placements><Effect><PlacementID>1</PlacementID><EffectName>smoke</EffectName></Effect>"
                             "<Effect><PlacementID>2</PlacementID><EffectName>fire</EffectName></Effect>"
                             "<EffectRandom><PlacementID>3</PlacementID><EffectName>flak</EffectName><RandomRange>4,4,4</RandomRange></EffectRandom>"
                             "<Effect><PlacementID>4</PlacementID><EffectName>smoke</EffectName></Effect></Placements>";
    std::vector<std::vector<int32_t>> orders;
    std::vector<std::vector<uint8_t>> images;
    for (int run = 0; run < 2; ++run)
    {
        // Allocations in between move where the prototypes land.
        std::vector<std::unique_ptr<char[]>> junk;
        // The first run allocates nothing here, and the second holds 50 blocks of 64 to 113 bytes
        // until its end. An order taken from prototype addresses could then differ between the
        // runs.
        for (int i = 0; i < run * 50; ++i)
            junk.emplace_back(new char[64 + i]);
        Start();
        Place(placements);
        m_manager->CreateEffectSystem();
        m_manager->UpdateWorldEffects(0.0f);
        std::vector<int32_t> order;
        for (const gfxWorldEffect* effect : m_manager->GetWorldEffects())
            order.push_back(effect->GetPlacementID());
        orders.push_back(order);
        // The same function is run twice: first to measure, then to write into a buffer of exactly
        // that size. HasFailed would report a write that did not fit.
        utlSerialSizer sizer;
        m_manager->SerialiseWorldEffects(sizer);
        std::vector<uint8_t> image(sizer.GetSize());
        utlSerialSaver saver(image.data(), uint32_t(image.size()));
        m_manager->SerialiseWorldEffects(saver);
        EXPECT_FALSE(saver.HasFailed());
        images.push_back(image);
        // Ends this run's manager before the next Start, so that both runs begin from the same
        // state.
        m_manager.reset();
    }
    EXPECT_EQ(orders[0], orders[1]);
    // Compares the saved bytes one by one, so a value that differs from run to run would show up
    // here even if the order is the same.
    EXPECT_EQ(images[0], images[1]);
}

TEST_F(ParticleManagerTest, ScriptFunctions)
{
    // No manager: nothing happens and the query answers false.
    EXPECT_FALSE(gfxParticleEffectManager_GetEffectActive(1));
    gfxParticleEffectManager_SetEffectPosition(1, 1, 2, 3);
    gfxParticleEffectManager_CreateNamedEffect("flak", "0,0,0");
    EXPECT_TRUE(g_reports.empty());

    FileList(m_effects, "ParticleEffectFilesToLoadAndCreate", {"common.sla"});
    Start();
    Place("<Placements><Effect><PlacementID>1</PlacementID><EffectName>flak</EffectName><Active>false</Active></Effect>"
          "<Effect><PlacementID>1</PlacementID><EffectName>smoke</EffectName></Effect></Placements>");
    m_manager->CreateEffectSystem();

    // Unknown placement ids.
    gfxParticleEffectManager_SetEffectPosition(42, 1, 2, 3);
    gfxParticleEffectManager_SetEffectPositionFromText(42, "1,2,3");
    EXPECT_FALSE(gfxParticleEffectManager_GetEffectActive(42));
    gfxParticleEffectManager_SetEffectActive(42, true);
    // Four calls used the unknown id, but only the two that set a position report it. The active
    // query and the active setter stay silent. The ASSERT protects the indexing below.
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0].channel, "script");
    EXPECT_NE(g_reports[0].text.find("Effect_SetPosition(42"), std::string::npos);
    EXPECT_EQ(g_reports[1].text, "_Effect_SetPositionUsingVector(42, 1,2,3) - effect not found\n");

    // The first effect with the id is the one reached (flak sorts before smoke).
    gfxWorldEffect* flak = m_manager->FindWorldEffect(1);
    ASSERT_STREQ(flak->GetPrototype()->GetName(), "flak");
    // Numbers that are left out become 0 and extra ones are ignored: "1.5,2.5" gives (1.5, 2.5,
    // 0), and "1,2,3,4" gives (1, 2, 3).
    const struct
    {
        const char* text;
        maVector3D want;
    } texts[] = {{"1.5,2.5", maVector3D(1.5f, 2.5f, 0)}, {"1,2,3,4", maVector3D(1, 2, 3)}, {"", maVector3D(0, 0, 0)}};
    for (const auto& t : texts)
    {
        gfxParticleEffectManager_SetEffectPositionFromText(1, t.text);
        EXPECT_EQ(flak->GetPosition().x, t.want.x) << t.text;
        EXPECT_EQ(flak->GetPosition().y, t.want.y) << t.text;
        EXPECT_EQ(flak->GetPosition().z, t.want.z) << t.text;
    }

    // Setting the value it has changes nothing; turning it on lists it once.
    const size_t listed = m_manager->GetActiveWorldEffects().size();
    // flak was placed inactive, so this call sets what is already there and the active list must
    // keep its length.
    gfxParticleEffectManager_SetEffectActive(1, false);
    EXPECT_EQ(m_manager->GetActiveWorldEffects().size(), listed);
    gfxParticleEffectManager_SetEffectActive(1, true);
    EXPECT_TRUE(gfxParticleEffectManager_GetEffectActive(1));
    EXPECT_EQ(m_manager->GetActiveWorldEffects().size(), listed + 1);

    // Times: the current time needs a running instance; the start time is kept for the start.
    gfxParticleEffectManager_SetEffectCurrentTime(1, 0.7f);
    gfxParticleEffectManager_SetEffectStartTime(1, 0.25f);
    // The instance is made here and takes up the stored start time. The 0.7 asked for earlier
    // found no instance and left no trace, so the time is near 0.25.
    m_manager->UpdateWorldEffects(0.0f);
    ASSERT_NE(flak->GetInstance(), nullptr);
    // Seeking steps in sixtieths of a second and stops within one step of the time.
    EXPECT_NEAR(flak->GetInstance()->GetTime(), 0.25f, 1.0f / 60.0f);
    // The same call as before, but an instance is running now, so this time it takes effect.
    gfxParticleEffectManager_SetEffectCurrentTime(1, 0.7f);
    EXPECT_NEAR(flak->GetInstance()->GetTime(), 0.7f, 1.0f / 60.0f);
    gfxParticleEffectManager_SetEffectLooping(1, false);
    EXPECT_FALSE(flak->IsLooping());

    // Named effects: an unknown name is logged and creates nothing; a known one runs once.
    const uint32_t before = m_manager->GetEffectSystem()->GetInstanceCount();
    {
        twLogCapture log;
        gfxParticleEffectManager_CreateNamedEffect("nosuch", "1,2,3");
        EXPECT_NE(log.Text().find("Could not get effect nosuch"), std::string::npos);
    }
    EXPECT_EQ(m_manager->GetEffectSystem()->GetInstanceCount(), before);
    // A text with two numbers is accepted here too. The effect gets an instance of its own without
    // becoming a world effect.
    gfxParticleEffectManager_CreateNamedEffect("smoke", "4,5");
    EXPECT_EQ(m_manager->GetEffectSystem()->GetInstanceCount(), before + 1);
    // One second is past Smoke's 0.5 s, so this call finishes the instance. The reclaiming is
    // checked after one more update, which needs no time to pass.
    m_manager->UpdateFrame(1.0f, nullptr, 0, nullptr);
    m_manager->UpdateFrame(0.0f, nullptr, 0, nullptr);  // finished and unheld: reclaimed
    // The named one is gone (the world effects' own may have ended too).
    EXPECT_LE(m_manager->GetEffectSystem()->GetInstanceCount(), before);
}

// Global because the hooks are lambdas without captures, which can be turned into plain function
// pointers. Entering adds the kind and leaving adds its negative, so the calls read like opening
// and closing brackets.
std::vector<int32_t> g_poolCalls;

TEST_F(ParticleManagerTest, WorksInsideTheGamesPoolsWhenTheHooksAreInstalled)
{
    gfxParticleEffectManager_SetPoolHooks([](int32_t kind) { g_poolCalls.push_back(kind); },
                                          [](int32_t kind) { g_poolCalls.push_back(-kind); });
    Start();
    m_manager->CreateEffectSystem();
    // Taken away before the check, so that destroying the manager in TearDown neither adds to the
    // list nor calls the hooks.
    gfxParticleEffectManager_SetPoolHooks(nullptr, nullptr);
    // Read as brackets: 8 is entered and left, then 18 with another 8 inside it, then 16. Each
    // pool entered is left again, the inner one before the outer one.
    EXPECT_EQ(g_poolCalls, (std::vector<int32_t>{8, -8, 18, 8, -8, -18, 16, -16}));
}

TEST(GfxMatrixFromPositionAndDirection, RowsForForwardVerticalAndZero)
{
    maMatrix4x4 m;
    gfxMatrix_FromPositionAndDirection(&m, maVector3D(1, 2, 3), maVector3D(0, 0, 1));
    // Row 2 of the matrix is the direction itself and row 3 is the position.
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);  // -(z x y) = x
    EXPECT_FLOAT_EQ(m.m[1][1], -1.0f);  // direction x row 0
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
    // A direction along y is parallel to the axis that row 0 is normally built from, and that
    // cross product would be zero. Row 0 must then lie along z, and the test accepts either sign.
    gfxMatrix_FromPositionAndDirection(&m, maVector3D(0, 0, 0), maVector3D(0, 1, 0));
    EXPECT_FLOAT_EQ(m.m[2][1], 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(m.m[0][2]), 1.0f);
    // Without a direction there is nothing to turn towards: the first three rows are those of the
    // identity, and the position is still written to row 3.
    gfxMatrix_FromPositionAndDirection(&m, maVector3D(5, 6, 7), maVector3D(0, 0, 0));
    // Goes through all four columns, so the last element of each of the three rows has to be 0 as
    // well.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], 7.0f);
}
