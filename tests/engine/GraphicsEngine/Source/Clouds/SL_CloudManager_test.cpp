/*
 * Tests the cloud manager and the module-level cloud functions on a null device: start-up,
 * shutdown, refused starts, shader constants, pass shaders and device resets. The fixture installs
 * a hook that records each requested shader name, and the tests judge results by reading back
 * shader symbols, the module state, captured log text and those names. Hooks, symbol table and
 * module state are shared by the whole process, so the fixture sets them up before a test and
 * takes them down after it. A manager starts itself in its constructor, so settings, failing
 * factories and log captures must be in place before one is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "SL_CloudManager.h"
#include "SL_CloudTestSupport.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"

namespace
{
// The list is a function-local static, built at first use and kept for the whole run. Names pile
// up across tests unless the list is cleared, which SetUp does.
std::vector<std::string>& CloudMgrLoadedNames()
{
    static std::vector<std::string> names;
    return names;
}

// Gives every shader a minimal text and records the names asked for.
char* CloudMgrShaderHook(const char* name, const char* extension, size_t* size)
{
    // Adds an entry per request, repeats included, so tests that want distinct names copy the list
    // into a std::set.
    CloudMgrLoadedNames().push_back(name);
    return pmTestShaderTextHook(name, extension, size);
}

// Zero-based number of the declaration call that is to fail. The default of -1 matches no call,
// because the counter starts at 0 and counts up.
int s_cloudMgrFailAt = -1;
int s_cloudMgrDeclCalls = 0;
pmVertexDecl* CloudMgrFailingDecl(pmVertexComponent* components, int32_t count, bool initialised)
{
    // The old counter value is compared and the failing call is counted too. With s_cloudMgrFailAt
    // at 1, call 0 succeeds, call 1 returns null and the counter ends at 2.
    if (s_cloudMgrDeclCalls++ == s_cloudMgrFailAt)
        return nullptr;
    return pmVertexDecl_Create(components, count, initialised);
}

// Looks for a substring, so whatever else the log puts on the line around the message does not
// matter.
bool CloudMgrLogHas(const std::vector<std::string>& lines, const char* text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// A null device, the symbol table and shaders that load from a fixed text.
class CloudManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmShaderSymbols_Startup(256);
        CloudMgrLoadedNames().clear();
        pmShader_SetLoadHook(CloudMgrShaderHook);
        // Tests change the module state in place, so each one begins from a reset state.
        slClouds_ResetModuleState();
    }
    void TearDown() override
    {
        // The sprite shaders are held in the module state, so they are released before it is
        // reset. The symbol table goes last, after everything that may still use it. Tests that
        // never activated a population or loaded a shader come through here as well.
        slClouds_DeactivatePopulation();
        slClouds_ReleaseSpriteShaders();
        slClouds_ResetModuleState();
        // Takes CloudMgrFailingDecl out again, so that managers in later tests can start.
        slCloudManager_SetDeclFactory(nullptr);
        pmShader_SetLoadHook(nullptr);
        pmShaderSymbols_Shutdown();
    }

    // As a member, the device is built before SetUp and destroyed after TearDown, so it outlives
    // every release made there.
    pmTestControl m_device{pmBackEnd_Null, 64, 64};
};
}  // namespace

TEST_F(CloudManagerTest, StartsOnceAndShutsDownOnce)
{
    slCloudManager manager(slCloudManagerSettings::MakeDefault());
    ASSERT_TRUE(manager.IsStarted());
    EXPECT_NE(manager.GetParticleVertexDecl(), nullptr);
    EXPECT_NE(manager.GetPreZVertexDecl(), nullptr);
    EXPECT_NE(manager.GetSplatVertexDecl(), nullptr);
    // The module hands out the manager's own particle declaration, not a second one, and gives
    // null again after Shutdown.
    EXPECT_EQ(slClouds_GetParticleDecl(), manager.GetParticleVertexDecl());
    {
        twLogCapture log;
        // The refused second start leaves the manager running: the Shutdown further down still
        // succeeds.
        EXPECT_FALSE(manager.Startup(slCloudManagerSettings::MakeDefault()));
        EXPECT_TRUE(CloudMgrLogHas(log.Take(), "slCloudManager::Startup called when already started up!"));
    }
    EXPECT_TRUE(manager.Shutdown());
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_EQ(manager.GetParticleVertexDecl(), nullptr);
    EXPECT_EQ(manager.GetTechnique(0), nullptr);
    EXPECT_EQ(slClouds_GetParticleDecl(), nullptr);
    {
        twLogCapture log;
        EXPECT_FALSE(manager.Shutdown());
        EXPECT_TRUE(CloudMgrLogHas(log.Take(), "slCloudManager::Shutdown called when not started up!"));
    }
}

// Empty names (also the terminator alone) give null techniques; the others still load.
TEST_F(CloudManagerTest, EmptyTechniqueNamesGiveNullTechniques)
{
    slCloudManagerSettings settings = slCloudManagerSettings::MakeDefault();
    settings.techniqueNames[4] = crString("");
    slCloudManager manager(settings);
    ASSERT_TRUE(manager.IsStarted());
    // Slot 4 is the one emptied above; slots 1 and 5 are null with the default settings already.
    // That leaves 0, 2 and 3, hence the three distinct names expected below.
    const bool loaded[slCloudManager_TechniqueCount] = {true, false, true, true, false, false};
    for (int32_t i = 0; i < slCloudManager_TechniqueCount; ++i)
        EXPECT_EQ(manager.GetTechnique(i) != nullptr, loaded[i]) << i;
    const std::set<std::string> names(CloudMgrLoadedNames().begin(), CloudMgrLoadedNames().end());
    EXPECT_EQ(names.size(), 3u);
    // The global constants are in place.
    const float* anisotropy = pmShaderSymbolId_Get(pmShaderSymbolName_Find("g_slCloudAnisotropy"));
    ASSERT_NE(anisotropy, nullptr);
    EXPECT_FLOAT_EQ(anisotropy[0], 0.5f);
    // Each range symbol holds a plain value and then a reciprocal: 1 / 200 = 0.005 here, 1 / 500 =
    // 0.002 for the impostors and 1 / 300 for the splat fade.
    const float* range = pmShaderSymbolId_Get(pmShaderSymbolName_Find("g_slCloudRange"));
    EXPECT_FLOAT_EQ(range[0], 100.0f);
    EXPECT_FLOAT_EQ(range[1], 1.0f / 200.0f);
    const float* impostor = pmShaderSymbolId_Get(pmShaderSymbolName_Find("g_slCloudImpostorRange"));
    EXPECT_FLOAT_EQ(impostor[0], 0.0f);
    EXPECT_FLOAT_EQ(impostor[1], 1.0f / 500.0f);
    const float* fade = pmShaderSymbolId_Get(pmShaderSymbolName_Find("g_slCloudSplatFadeIn"));
    EXPECT_FLOAT_EQ(fade[0], 700.0f);
    EXPECT_FLOAT_EQ(fade[1], 1.0f / 300.0f);
}

TEST_F(CloudManagerTest, NoDeviceResourcesCreatesNothingAndSucceeds)
{
    slCloudManagerSettings settings = slCloudManagerSettings::MakeDefault();
    settings.noDeviceResources = 1;
    // Counted before the manager exists, so the later comparison shows whether start-up registered
    // any symbol.
    const int32_t symbols = pmShaderSymbols_GetCount();
    slCloudManager manager(settings);
    EXPECT_TRUE(manager.IsStarted());
    EXPECT_EQ(manager.GetParticleVertexDecl(), nullptr);
    EXPECT_EQ(manager.GetPreZVertexDecl(), nullptr);
    EXPECT_EQ(manager.GetSplatVertexDecl(), nullptr);
    for (int32_t i = 0; i < slCloudManager_TechniqueCount; ++i)
        EXPECT_EQ(manager.GetTechnique(i), nullptr);
    EXPECT_TRUE(CloudMgrLoadedNames().empty());
    EXPECT_EQ(pmShaderSymbols_GetCount(), symbols);
    // Being started does not depend on having created anything, so this shutdown is accepted,
    // unlike the one after a failed start.
    EXPECT_TRUE(manager.Shutdown());
}

// A failing declaration stops start-up at once with its message; a later shutdown is refused.
TEST_F(CloudManagerTest, FailingDeclarationStopsStartup)
{
    const struct
    {
        // The numbers follow the order of creation: particle, pre-Z, splat.
        int failAt;
        const char* message;
    } cases[] = {
        {0, "Failed to create particle vertex declaration for clouds!"},
        {1, "Failed to create PreZVertexDecl for clouds!"},
        {2, "Failed to create particle vertex declaration for m_pSplatVertexDecl!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        s_cloudMgrFailAt = c.failAt;
        // The factory does not reset its own counter, so each case must start it at 0 again.
        s_cloudMgrDeclCalls = 0;
        slCloudManager_SetDeclFactory(CloudMgrFailingDecl);
        CloudMgrLoadedNames().clear();
        // Capturing begins before the manager is built, because the message is logged from inside
        // its constructor.
        twLogCapture log;
        slCloudManager manager(slCloudManagerSettings::MakeDefault());
        EXPECT_FALSE(manager.IsStarted());
        // Shows that start-up gives up at the first failure: with failAt 1 there are 2 calls, and
        // the splat declaration is not asked for. The empty name list below shows that shaders
        // load after the declarations.
        EXPECT_EQ(s_cloudMgrDeclCalls, c.failAt + 1);
        EXPECT_TRUE(CloudMgrLogHas(log.Take(), c.message));
        EXPECT_TRUE(CloudMgrLoadedNames().empty());
        EXPECT_FALSE(manager.Shutdown());
    }
}

TEST(CloudManagerVersion, DataVersionCarriesTheRevision)
{
    // The version packs three numbers: 1 in the low 16 bits, 4 from bit 16 and the revision 192
    // from bit 32, giving 0x000000C000040001. The 64-bit casts are needed for the shift by 32.
    EXPECT_EQ(slClouds_GetCloudDataVersion(), uint64_t(1) | uint64_t(4) << 16 | uint64_t(192) << 32);
    const struct
    {
        const char* text;
        uint32_t revision;
    } cases[] = {{"$Revision: #192 $", 192}, {"$Revision: #7 $", 7}, {"$Revision: $", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(slClouds_ParseRevision(c.text), c.revision) << (c.text ? c.text : "null");
}

TEST(CloudManagerVersion, ParticleLayoutHasFiveComponents)
{
    ASSERT_EQ(slClouds_GetParticleVertexComponentCount(), 5);
    const pmVertexComponent* layout = slClouds_GetParticleVertexComponents();
    // Further texture coordinate sets have consecutive usages, so set n is
    // pmVertexUsage_TexCoords0 + n.
    const uint32_t usages[5] = {pmVertexUsage_Position, pmVertexUsage_ColorDiffuse, pmVertexUsage_TexCoords0,
                                pmVertexUsage_TexCoords0 + 1, pmVertexUsage_TexCoords0 + 2};
    const uint32_t dimensions[5] = {3, 4, 2, 2, 2};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(layout[i].usage, usages[i]) << i;
        EXPECT_EQ(layout[i].dimension, dimensions[i]) << i;
    }
}

// Without a current population every per-frame entry leaves the module state alone.
TEST_F(CloudManagerTest, PerFrameEntriesDoNothingWithoutPopulation)
{
    // This is a copy. The same field is then changed in both the copy and the live state, so an
    // entry that put the defaults back would show up in the comparison too.
    slCloudsModuleState before = slClouds_GetModuleState();
    slClouds_GetModuleState().localLightPosition[0] = 1.0f;
    before.localLightPosition[0] = 1.0f;
    slClouds_Update();
    slClouds_UpdateRange();
    slClouds_UpdateLights();
    slClouds_ForceRegeneration = false;
    EXPECT_TRUE(slClouds_OnDeviceReset());
    EXPECT_FALSE(slClouds_ForceRegeneration);
    // Comparing bytes catches a write to any field without listing them.
    EXPECT_EQ(std::memcmp(&before, &slClouds_GetModuleState(), sizeof before), 0);
}

// Constants go out as the table lists them, for the style's row.
TEST_F(CloudManagerTest, ShaderConstantsFollowTheModuleState)
{
    // Registered by hand, since no population is activated here to do it.
    slClouds_RegisterShaderSymbols();
    slCloudsModuleState& m = slClouds_GetModuleState();
    // Both styles use the same symbols, so the second round also shows that the values of the
    // first are overwritten.
    for (int32_t style : {0, 1})
    {
        SCOPED_TRACE(style);
        m.style = style;
        m.softParticleThreshold = 0.25f;
        m.cameraPosition[0] = 7.0f;
        slClouds_SetShaderConstants();
        auto get = [](int32_t symbol) { return pmShaderSymbolId_Get(slClouds_GetSymbolId(symbol)); };
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_SoftParticleThreshold)[0], 0.25f);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(get(slCloudsSymbol_CloudParams)[k], m.cloudParameters[style][k]);
            EXPECT_FLOAT_EQ(get(slCloudsSymbol_Factors)[k], m.factors[style][k]);
        }
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_CloudRange)[0], 50000.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_CloudRange)[1], 1.0f / 5000.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_ImpostorFadeFix)[0], 0.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_LightPos)[0], 8000.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_LocalAmbLight)[1], 1.0f / std::sqrt(3.0f));
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_SunPos)[2], -50000.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_CameraPos)[0], 7.0f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_GradU)[0], 0.1f);
        EXPECT_FLOAT_EQ(get(slCloudsSymbol_GradU)[1], 0.05f);
        const float* data = nullptr;
        int32_t count = 0;
        // The gradient is an array of 10 vectors of four floats, so data[9 * 4 + 1] is the second
        // component of the last one.
        pmShaderSymbolId_GetAsVector4DArray(slClouds_GetSymbolId(slCloudsSymbol_SunGrad), &data, &count, 0);
        ASSERT_EQ(count, 10);
        EXPECT_FLOAT_EQ(data[0], 105.0f / 255.0f);
        EXPECT_FLOAT_EQ(data[9 * 4 + 1], 2.0f / 255.0f);
        EXPECT_FLOAT_EQ(data[9 * 4 + 3], 0.0f);
    }
}

// The soft-particle shader stands in only for style 0 with a threshold above 0.
TEST_F(CloudManagerTest, SoftParticleShaderOnlyForStyleZero)
{
    slClouds_LoadSpriteShaders();
    slCloudsModuleState& m = slClouds_GetModuleState();
    ASSERT_NE(m.spriteShader[0], nullptr);
    ASSERT_NE(m.softParticleShader, nullptr);
    // Style 1 gets a shader of its own, so that a wrong choice gives a different pointer in the
    // cases below.
    m.spriteShader[1] = pmShader_Load("style1");
    const struct
    {
        int32_t style;
        float threshold;
        pmShader* expected;
    } cases[] = {{0, 0.0f, m.spriteShader[0]},
                 {0, 0.5f, m.softParticleShader},
                 {0, -1.0f, m.spriteShader[0]},
                 {1, 0.5f, m.spriteShader[1]},
                 {1, 0.0f, m.spriteShader[1]}};
    for (const auto& c : cases)
    {
        m.style = c.style;
        m.softParticleThreshold = c.threshold;
        EXPECT_EQ(slClouds_GetPassShader(), c.expected) << c.style << " " << c.threshold;
        slClouds_SetPassState(1);
        EXPECT_EQ(pmShader_GetCurrent(), c.expected);
    }
    const std::set<std::string> names(CloudMgrLoadedNames().begin(), CloudMgrLoadedNames().end());
    EXPECT_TRUE(names.count("sl_cloudsprite"));
    EXPECT_TRUE(names.count("sl_cloudsprite_softparticles"));
}

// The fade fix reads 1 exactly while a cloud is drawn into a sheet (pass 2).
TEST_F(CloudManagerTest, ImpostorFadeFixOnlyDuringSheetDraws)
{
    // The module has a particle declaration only while a manager is started, so the manager comes
    // before the cloud.
    slCloudManager manager(slCloudManagerSettings::MakeDefault());
    twCloudSpec spec;
    spec.position = maVector3D(0, 0, 0);
    spec.boxSize = maVector3D(10, 10, 10);
    spec.particles = {maVector3D(0, 0, 0), maVector3D(1, 0, 0)};
    slCloud* cloud = twMakeCloud(spec);
    cloud->CreateVideoObjects();
    slClouds_RegisterShaderSymbols();
    const pmShaderSymbolId fade = slClouds_GetSymbolId(slCloudsSymbol_ImpostorFadeFix);
    for (int32_t pass : {1, 2})
    {
        slClouds_DrawCloud(cloud, pass);
        // The symbol keeps the value last sent, so it still reads 1 after pass 2, while the field
        // in the module state is already back at 0.
        EXPECT_FLOAT_EQ(pmShaderSymbolId_Get(fade)[0], pass == 2 ? 1.0f : 0.0f) << pass;
        EXPECT_FLOAT_EQ(slClouds_GetModuleState().impostorFadeFix, 0.0f);
    }
    cloud->ReleaseVideoObjects();
    slCloud::Destroy(cloud);
}

// A device reset marks the current population's impostors for regeneration.
TEST_F(CloudManagerTest, DeviceResetForcesRegeneration)
{
    slCloudsPopulation* population = slCloudsPopulation::Create(slCloudsPopulationParameters::MakeDefault());
    population->Initialise();
    slClouds_ActivatePopulation(population);
    // Nothing was registered by hand here: activating the population put the symbols in the table,
    // where -1 would mean not found.
    EXPECT_NE(pmShaderSymbolName_Find("g_pmLightDirection0"), -1);
    const float* light = pmShaderSymbolId_Get(slClouds_GetSymbolId(slCloudsSymbol_LightDirection0));
    EXPECT_FLOAT_EQ(light[2], 0.98058068f);
    slClouds_ForceRegeneration = false;
    EXPECT_TRUE(slClouds_OnDeviceReset());
    EXPECT_TRUE(slClouds_ForceRegeneration);
    // Cleared by hand so that the flag does not stay set for later tests.
    slClouds_ForceRegeneration = false;
    // Deactivating also drops the sprite shaders. It comes before Destroy, so that the module does
    // not keep a destroyed population as its current one.
    slClouds_DeactivatePopulation();
    EXPECT_EQ(slClouds_GetModuleState().spriteShader[0], nullptr);
    slCloudsPopulation::Destroy(population);
}

TEST_F(CloudManagerTest, MissingTexturesAreLoggedAndLeftNull)
{
    pmTestFiles files;
    twLogCapture log;
    slClouds_LoadTextures(nullptr, "DefaultCloudGradient");
    const std::vector<std::string> lines = log.Take();
    EXPECT_TRUE(CloudMgrLogHas(lines, "no gradient texture"));
    EXPECT_TRUE(CloudMgrLogHas(lines, "no splats texture"));
    EXPECT_EQ(slClouds_GetModuleState().gradientTexture[0], nullptr);
    EXPECT_EQ(slClouds_GetModuleState().splatsTexture[0], nullptr);
    // No value is checked from here on: the test passes if the constants can be set while both
    // textures are null.
    slClouds_RegisterShaderSymbols();
    slClouds_SetShaderConstants();  // drawing goes on without them
}
