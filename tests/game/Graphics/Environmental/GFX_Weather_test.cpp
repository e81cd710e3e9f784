// Rain and snow: the cell table and the cells a view takes, the emitter fields made on the
// effect runtime from the level's "rain" and "snow", the particle tilt and the splatter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "../GFX_GraphicsTestSupport.h"
#include "Maths/MA_Geometry.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "PM_Viewport.h"
#include "SL_Scene.h"
#include "Particles/System/SL_ParticleEmitterInstancePool.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Shader.h"
#include "../../../engine/GraphicsEngine/Source/Effects/SL_EffectTestSupport.h"

namespace
{
int32_t WtSize(const maVector3D& offset)
{
    return int32_t(std::lround((std::fabs(offset.x) + std::fabs(offset.y) + std::fabs(offset.z)) / 50.0f));
}

// A 90-degree view looking straight up from the camera, 400 metres deep.
maFrustum WtViewUp(const maVector3D& camera)
{
    const float h = std::sqrt(0.5f);
    const maVector3D normals[6] = {maVector3D(0, 1, 0),  maVector3D(0, -1, 0), maVector3D(h, h, 0),
                                   maVector3D(-h, h, 0), maVector3D(0, h, h),  maVector3D(0, h, -h)};
    maFrustum view;
    for (int32_t p = 0; p < 6; ++p)
    {
        const maVector3D through = p == 1 ? maVector3D(camera.x, camera.y + 400.0f, camera.z) : camera;
        maPlane_FromNormalAndPoint(&view.planes[p], normals[p], through);
    }
    return view;
}
}  // namespace

TEST(GfxWeather, The124CellsComeNearestFirstEachFollowedByItsMirrors)
{
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    std::set<std::tuple<int, int, int>> seen;
    int32_t previousSize = 1;
    for (int32_t n = 0; n < gfxWeather_CellCount; ++n)
    {
        const maVector3D& o = offsets[n];
        for (float v : {o.x, o.y, o.z})
        {
            EXPECT_LE(std::fabs(v), 100.0f) << n;
            EXPECT_EQ(std::fmod(v, 50.0f), 0.0f) << n;
        }
        const int32_t size = WtSize(o);
        EXPECT_GE(size, previousSize) << n;
        previousSize = size;
        EXPECT_TRUE(seen.insert({int(o.x), int(o.y), int(o.z)}).second) << n;
    }
    // Every cell of the 5 x 5 x 5 block but the centre, once.
    EXPECT_EQ(seen.size(), 124u);
    EXPECT_EQ(seen.count({0, 0, 0}), 0u);
    // The first sum: (0, 0, 1) and its mirror, then (1, 0, 0), then (0, 1, 0).
    const float expected[6][3] = {{0, 0, 50}, {0, 0, -50}, {50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}};
    for (int32_t n = 0; n < 6; ++n)
    {
        EXPECT_EQ(offsets[n].x, expected[n][0]) << n;
        EXPECT_EQ(offsets[n].y, expected[n][1]) << n;
        EXPECT_EQ(offsets[n].z, expected[n][2]) << n;
    }
    // The far corners come last.
    EXPECT_EQ(WtSize(offsets[123]), 6);
    EXPECT_EQ(WtSize(offsets[116]), 6);
    EXPECT_EQ(WtSize(offsets[115]), 5);
}

TEST(GfxWeather, TheFieldCentreIsTheCameraCellPushedForward)
{
    const maVector3D centre = gfxWeather_GetFieldCentre(maVector3D(149.0f, -1.0f, 50.0f), maVector3D(0, 1, 0));
    EXPECT_EQ(centre.x, 100.0f);
    EXPECT_EQ(centre.y, -50.0f + 35.0f);
    EXPECT_EQ(centre.z, 50.0f);
}

// Looking straight up only the cells that meet the view take emitters; those above come first.
TEST(GfxWeather, ACameraLookingUpPlacesOnlyTheCellsInView)
{
    const maVector3D camera(10.0f, 20.0f, 30.0f);
    const maVector3D centre = gfxWeather_GetFieldCentre(camera, maVector3D(0, 1, 0));
    const maFrustum view = WtViewUp(camera);
    int32_t cells[gfxWeather_EmitterCount];
    const int32_t placed = gfxWeather_PlaceCells(centre, view, cells);
    ASSERT_GT(placed, 0);
    ASSERT_LT(placed, gfxWeather_CellCount);
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    std::set<int32_t> taken(cells, cells + placed);
    EXPECT_EQ(int32_t(taken.size()), placed);
    for (int32_t n = 0; n < gfxWeather_CellCount; ++n)
    {
        const maBoundingSphere sphere = {
            maVector3D(centre.x + offsets[n].x, centre.y + offsets[n].y, centre.z + offsets[n].z), 35.0f};
        EXPECT_EQ(taken.count(n) == 1, maFrustum_IntersectsSphere(view, sphere)) << n;
        // Two cells down lie wholly below the camera.
        if (offsets[n].y == -100.0f)
        {
            EXPECT_EQ(taken.count(n), 0u) << n;
        }
    }
    // In table order.
    for (int32_t p = 1; p < placed; ++p)
        EXPECT_LT(cells[p - 1], cells[p]);
    EXPECT_EQ(offsets[cells[0]].y >= 0.0f, true);
}

// An open view takes the first 64 cells of the table and no more.
TEST(GfxWeather, AtMost64CellsAreTaken)
{
    maFrustum everywhere;
    for (maPlane& plane : everywhere.planes)
        plane = maPlane{maVector3D(0, 0, 0), 1.0f};
    int32_t cells[gfxWeather_EmitterCount];
    ASSERT_EQ(gfxWeather_PlaceCells(maVector3D(0, 0, 0), everywhere, cells), 64);
    for (int32_t p = 0; p < 64; ++p)
        EXPECT_EQ(cells[p], p);
}

namespace
{
// A camera at (120, 30, -80) looking straight up, still.
gfxWeatherCamera WtCameraUp()
{
    gfxWeatherCamera camera;
    camera.position = maVector3D(120.0f, 30.0f, -80.0f);
    camera.forward = maVector3D(0, 1, 0);
    camera.velocity = maVector3D(0, 0, 0);
    camera.view = WtViewUp(camera.position);
    return camera;
}

// The level's effects from a file of the test's own ("rain" of two emitters, "snow" of one), the
// particle-effect manager and its effect system, the level's effect ids, a null device with the
// data's shaders, and the weather initialised.
class WeatherFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.Write("effects/weather.sla", EffectText());
        dbFolder* global = Folder(dbObjectManager::Instance()->GetRootFolder(), "global");
        dbFolder* effects = Folder(global, "effects");
        auto* list = new gfxListParticleEffectsFiles();
        list->SetName("ParticleEffectFilesToLoadAndCreate");
        list->Files.push_back(crString("weather.sla"));
        effects->AddObject(list, true);
        StartEffects();
        pmShader_SetLoadHook(pmTestDataShaderHook);
        gfxWeather_Initialise();
    }
    // The manager, its effect system and the level's effect ids (a manager made before is deleted).
    void StartEffects()
    {
        gfxEffects_UnloadLevelEffectIds();
        m_manager.reset();
        m_manager = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_manager->LoadEffects();
        m_manager->CreateEffectSystem();
        // Sprites, so that the rain's material can take its shader.
        for (const char* name : {"rain", "snow"})
            Emitter(name)->SetParticleDataType(slParticleDataType_Sprite);
        gfxLevelEffectIdsSource source;
        source.lookup = [](const char* name, bool report) {
            return gfxParticleEffectManager_GetPrototypeLibrary()->GetEffect(name, report);
        };
        gfxEffects_LoadLevelEffectIds(source);
    }
    virtual std::string EffectText() const
    {
        return slTest_EffectFileText(
            {{"rain", 2, 1.0f}, {"snow", 1, 1.0f}, {"plane_muzzleflash", 1, 1.0f}, {"littleman_muzzleflash", 1, 1.0f}});
    }
    void TearDown() override
    {
        gfxWeather_Release();
        pmShader_SetLoadHook(nullptr);
        gfxEffects_UnloadLevelEffectIds();
        m_manager.reset();
        dbObjectManager::Instance()->Clear();
    }
    static dbFolder* Folder(dbFolder* parent, const char* name)
    {
        dbFolder* folder = dbObjectManager::Instance()->CreateFolder(name);
        parent->AddSubFolder(folder);
        return folder;
    }
    static slEffectPrototype* Effect(const char* name)
    {
        return gfxParticleEffectManager_GetPrototypeLibrary()->GetEffect(name, true);
    }
    static slParticleEmitterPrototype* Emitter(const char* name)
    {
        return dynamic_cast<slParticleEmitterPrototype*>(Effect(name)->GetComponent(0));
    }

    gfxTestFrame m_frame{64, 64, 0};
    pmTestFiles m_files;
    std::unique_ptr<gfxParticleEffectManager> m_manager;
};
}  // namespace

TEST_F(WeatherFieldTest, RainFrom001MakesTheFieldOnTheFirstEmitterWithItsSpawnRate)
{
    ASSERT_NE(gfxLevelEffect_Get(gfxLevelEffect_Rain), nullptr);
    ASSERT_NE(gfxWeather_GetResources().verticalSprite, nullptr);
    const gfxWeatherCamera camera = WtCameraUp();
    slParticleEmitterPrototype* rain = Emitter("rain");
    gfxWeather_Update(0.02f, 0.009f, 0.0f, camera);
    EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
    EXPECT_EQ(rain->GetInstancesCreated(), 0);
    EXPECT_EQ(Effect("rain")->GetModeFlag(), 0u);
    EXPECT_EQ(Effect("plane_muzzleflash")->GetModeFlag(), 0u);

    gfxWeather_Update(0.02f, 0.01f, 0.0f, camera);
    const gfxWeatherField& field = gfxWeather_GetRain();
    ASSERT_TRUE(field.IsCreated());
    EXPECT_FALSE(gfxWeather_GetSnow().IsCreated());
    EXPECT_EQ(field.GetPrototype(), Effect("rain"));
    EXPECT_EQ(field.GetEmitterPrototype(), rain);
    ASSERT_NE(field.GetEffect(), nullptr);
    EXPECT_EQ(field.GetEffect()->GetPrototype(), Effect("rain"));
    // The mode flag on the prototype and each of its components, and on the level's muzzle flashes.
    EXPECT_EQ(Effect("rain")->GetModeFlag(), 1u);
    for (const char* flash : {"plane_muzzleflash", "littleman_muzzleflash"})
    {
        EXPECT_EQ(Effect(flash)->GetModeFlag(), 1u) << flash;
        EXPECT_EQ(Effect(flash)->GetComponent(0)->GetModeFlag(), 1u) << flash;
    }
    for (int32_t c = 0; c < Effect("rain")->GetComponentCount(); ++c)
        EXPECT_EQ(Effect("rain")->GetComponent(c)->GetModeFlag(), 1u) << c;
    // Both bounds 0.01 x 80.
    EXPECT_FLOAT_EQ(rain->required.spawnRateMin.Evaluate(0.0f), 0.8f);
    EXPECT_FLOAT_EQ(rain->required.spawnRateMax.Evaluate(0.5f), 0.8f);
    // The rain draws with the vertical sprite shader; the snow keeps its own.
    EXPECT_EQ(rain->GetMaterial()->GetShader(), gfxWeather_GetResources().verticalSprite);
    for (int32_t n = 0; n < gfxWeather_EmitterCount; ++n)
    {
        ASSERT_NE(field.GetEmitter(n).instance, nullptr) << n;
        EXPECT_EQ(field.GetEmitter(n).instance->GetEmitterPrototype(), rain);
        EXPECT_EQ(field.GetEmitter(n).instance->GetOwner(), field.GetEffect());
    }
    EXPECT_EQ(rain->GetInstancesCreated(), gfxWeather_EmitterCount);

    // Snow at 0.5: 20 per emitter, no shader of the weather's.
    pmShader* snowShader = Emitter("snow")->GetMaterial()->GetShader();
    gfxWeather_Update(0.02f, 0.01f, 0.5f, camera);
    ASSERT_TRUE(gfxWeather_GetSnow().IsCreated());
    EXPECT_FLOAT_EQ(Emitter("snow")->required.spawnRateMin.Evaluate(0.0f), 20.0f);
    EXPECT_EQ(Emitter("snow")->GetMaterial()->GetShader(), snowShader);
}

// Looking straight up, the emitters in view take the cells in table order; the rest are inactive
// but stay allocated. The effect sits at the field centre.
TEST_F(WeatherFieldTest, LookingStraightUpOnlyTheCellsInViewAreActive)
{
    const gfxWeatherCamera camera = WtCameraUp();
    gfxWeather_Update(0.02f, 0.5f, 0.0f, camera);
    const gfxWeatherField& field = gfxWeather_GetRain();
    ASSERT_TRUE(field.IsCreated());
    const maVector3D centre = gfxWeather_GetFieldCentre(camera.position, camera.forward);
    int32_t cells[gfxWeather_EmitterCount];
    const int32_t placed = gfxWeather_PlaceCells(centre, camera.view, cells);
    ASSERT_GT(placed, 0);
    ASSERT_LT(placed, gfxWeather_EmitterCount);
    EXPECT_EQ(field.CountActive(), placed);
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    for (int32_t n = 0; n < gfxWeather_EmitterCount; ++n)
    {
        const gfxWeatherEmitter& emitter = field.GetEmitter(n);
        EXPECT_NE(emitter.instance, nullptr) << n;
        EXPECT_EQ(emitter.active, n < placed) << n;
        if (n >= placed)
            continue;
        const maVector3D& offset = offsets[cells[n]];
        EXPECT_EQ(emitter.localPosition.x, offset.x) << n;
        EXPECT_EQ(emitter.localPosition.y, offset.y) << n;
        EXPECT_EQ(emitter.localPosition.z, offset.z) << n;
        EXPECT_EQ(emitter.localPosition.w, 1.0f) << n;
        EXPECT_EQ(emitter.instance->localTransform.m[3][1], offset.y) << n;
    }
    const float* at = field.GetEffect()->GetPosition();
    EXPECT_FLOAT_EQ(at[0], centre.x);
    EXPECT_FLOAT_EQ(at[1], centre.y);
    EXPECT_FLOAT_EQ(at[2], centre.z);
    EXPECT_FLOAT_EQ(centre.y, 0.0f + 35.0f);

    // Turned to look down the other way, the same emitters are moved, none made.
    gfxWeatherCamera down = camera;
    down.forward = maVector3D(0, -1, 0);
    for (maPlane& plane : down.view.planes)
        plane = maPlane{maVector3D(0, 0, 0), 1.0f};
    gfxWeather_Update(0.02f, 0.5f, 0.0f, down);
    EXPECT_EQ(field.CountActive(), gfxWeather_EmitterCount);
    EXPECT_EQ(Emitter("rain")->GetInstancesCreated(), gfxWeather_EmitterCount);
}

// Rain back to 0 destroys the field; raising it again builds a new one with fresh emitters. A
// mission restart destroys both fields and the next frame with rain makes the rain's again.
TEST_F(WeatherFieldTest, FieldsGoBelowTheThresholdAndAtARestartAndComeBackOnDemand)
{
    const gfxWeatherCamera camera = WtCameraUp();
    slParticleEmitterPrototype* rain = Emitter("rain");
    gfxWeather_Update(0.02f, 0.3f, 0.2f, camera);
    ASSERT_TRUE(gfxWeather_GetRain().IsCreated());
    ASSERT_TRUE(gfxWeather_GetSnow().IsCreated());
    slEffectInstance* first = gfxWeather_GetRain().GetEffect();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->useCount, 1);
    EXPECT_EQ(rain->GetInstancesExisting(), gfxWeather_EmitterCount);

    gfxWeather_Update(0.02f, 0.0f, 0.2f, camera);
    EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
    EXPECT_EQ(gfxWeather_GetRain().GetEffect(), nullptr);
    EXPECT_EQ(gfxWeather_GetRain().GetPrototype(), nullptr);
    EXPECT_EQ(gfxWeather_GetRain().GetEmitter(0).instance, nullptr);
    EXPECT_EQ(first->useCount, 0);
    EXPECT_EQ(rain->GetInstancesExisting(), 0);
    EXPECT_TRUE(gfxWeather_GetSnow().IsCreated());

    gfxWeather_Update(0.02f, 0.3f, 0.2f, camera);
    ASSERT_TRUE(gfxWeather_GetRain().IsCreated());
    EXPECT_EQ(rain->GetInstancesCreated(), 2 * gfxWeather_EmitterCount);
    EXPECT_EQ(rain->GetInstancesExisting(), gfxWeather_EmitterCount);

    gfxWeather_DestroyEmitters();
    EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
    EXPECT_FALSE(gfxWeather_GetSnow().IsCreated());
    EXPECT_EQ(rain->GetInstancesExisting(), 0);
    EXPECT_EQ(Emitter("snow")->GetInstancesExisting(), 0);
    gfxWeather_Update(0.02f, 0.3f, 0.0f, camera);
    EXPECT_TRUE(gfxWeather_GetRain().IsCreated());
    EXPECT_FALSE(gfxWeather_GetSnow().IsCreated());
}

// Without its effect in the level, or before the weather is initialised, nothing is made.
TEST_F(WeatherFieldTest, NothingIsMadeWithoutTheEffectOrBeforeInitialise)
{
    gfxEffects_UnloadLevelEffectIds();
    gfxWeather_Update(0.02f, 1.0f, 1.0f, WtCameraUp());
    EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
    EXPECT_FALSE(gfxWeather_GetSnow().IsCreated());

    gfxLevelEffectIdsSource source;
    source.lookup = [](const char* name, bool report) {
        return gfxParticleEffectManager_GetPrototypeLibrary()->GetEffect(name, report);
    };
    gfxEffects_LoadLevelEffectIds(source);
    gfxWeather_Release();
    EXPECT_FALSE(gfxWeather_IsInitialised());
    EXPECT_EQ(gfxWeather_GetResources().verticalSprite, nullptr);
    gfxWeather_Update(0.02f, 1.0f, 1.0f, WtCameraUp());
    EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
    gfxWeather_Initialise();
    gfxWeather_Update(0.02f, 1.0f, 1.0f, WtCameraUp());
    EXPECT_TRUE(gfxWeather_GetRain().IsCreated());
}

// The tilt: Y along 4v + (0, 75, 0), A and B completing a right-handed orthonormal set, no
// translation; the update hands it to "g_pmParticleTilt".
TEST_F(WeatherFieldTest, TheTiltLeansTheRainIntoTheCamerasMotion)
{
    const maVector3D velocities[] = {maVector3D(0, 0, 0), maVector3D(25, 0, -10), maVector3D(-3, 40, 7),
                                     maVector3D(0, -30, 2)};
    for (const maVector3D& v : velocities)
    {
        const maMatrix4x4 tilt = gfxWeather_MakeTilt(v);
        maVector3D y(4 * v.x, 4 * v.y + 75, 4 * v.z);
        const float length = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
        EXPECT_NEAR(tilt.m[1][0], y.x / length, 1e-5f);
        EXPECT_NEAR(tilt.m[1][1], y.y / length, 1e-5f);
        EXPECT_NEAR(tilt.m[1][2], y.z / length, 1e-5f);
        // A is perpendicular to x and to Y; B = Y x A.
        EXPECT_EQ(tilt.m[0][0], 0.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const float dot = tilt.m[r][0] * tilt.m[c][0] + tilt.m[r][1] * tilt.m[c][1] + tilt.m[r][2] * tilt.m[c][2];
                if (r == c)
                {
                    EXPECT_NEAR(dot, 1.0f, 1e-5f);
                }
                else if (r != c)
                {
                    EXPECT_NEAR(dot, 0.0f, 1e-5f);
                }
            }
        EXPECT_NEAR(tilt.m[2][0], tilt.m[1][1] * tilt.m[0][2] - tilt.m[1][2] * tilt.m[0][1], 1e-5f);
        EXPECT_EQ(tilt.m[3][0], 0.0f);
        EXPECT_EQ(tilt.m[3][1], 0.0f);
        EXPECT_EQ(tilt.m[3][3], 1.0f);
    }
    const maMatrix4x4 still = gfxWeather_MakeTilt(maVector3D(0, 0, 0));
    EXPECT_EQ(still.m[1][1], 1.0f);
    EXPECT_EQ(still.m[0][1], 0.0f);
    EXPECT_EQ(still.m[0][2], 1.0f);
    // Falling with the rain (T = 0): the rows stay a rotation about the upright.
    const maMatrix4x4 falling = gfxWeather_MakeTilt(maVector3D(0, -18.75f, 0));
    EXPECT_EQ(falling.m[1][1], 1.0f);
    EXPECT_EQ(falling.m[0][2], 1.0f);

    gfxWeatherCamera camera = WtCameraUp();
    camera.velocity = maVector3D(25, 0, -10);
    gfxWeather_Update(0.02f, 0.0f, 0.0f, camera);
    const maMatrix4x4 expected = gfxWeather_MakeTilt(camera.velocity);
    EXPECT_EQ(std::memcmp(&gfxWeather_GetTilt(), &expected, sizeof(expected)), 0);
    EXPECT_NEAR(gfxTestSymbol("g_pmParticleTilt")[1], expected.m[0][1], 1e-6f);
}

// The splatter: the level's rate of 0 never spawns a drop; with a rate, the integer part of
// rate x rain x dt spawn, one more by chance; drops grow and retire past the size limit.
TEST(GfxWeatherSplatter, SpawnsByRateRainAndTimeAndRetiresGrownDrops)
{
    utlRandom random;
    utlRandom_Seed(&random, 15);
    gfxWeatherSplatter splatter;
    EXPECT_EQ(splatter.GetSpawnRate(), 0.0f);
    for (int i = 0; i < 500; ++i)
        splatter.Update(0.1f, 1.0f, &random);
    EXPECT_EQ(splatter.GetActiveCount(), 0);

    splatter.SetSpawnRate(100.0f);
    splatter.Update(0.1f, 0.009f, &random);
    EXPECT_EQ(splatter.GetActiveCount(), 0);
    splatter.Update(0.1f, 0.5f, &random);  // 5 exactly
    EXPECT_EQ(splatter.GetActiveCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        const gfxWeatherSplatterDrop& drop = splatter.GetDrop(i);
        EXPECT_EQ(drop.active, 1u);
        EXPECT_EQ(drop.size, gfxWeatherSplatter::kStartSize);
        EXPECT_GE(drop.offset[0], 0.0f);
        EXPECT_LT(drop.offset[1], 1.0f);
    }
    // A fraction of 0.5 adds one about every other frame.
    gfxWeatherSplatter half;
    half.SetSpawnRate(10.0f);
    for (int i = 0; i < 20; ++i)
        half.Update(0.05f, 1.0f, &random);  // 0.5 a frame; drops live 2 s = 40 frames
    EXPECT_GT(half.GetActiveCount(), 3);
    EXPECT_LT(half.GetActiveCount(), 17);

    // Past the size limit ((0.05 - 0.01) / 0.02 = 2 s) the first five are gone; the slots are
    // taken again, never more than 100 at once.
    splatter.SetSpawnRate(0.0f);
    for (int i = 0; i < 21; ++i)
        splatter.Update(0.1f, 0.5f, &random);
    EXPECT_EQ(splatter.GetActiveCount(), 0);
    splatter.SetSpawnRate(10000.0f);
    splatter.Update(0.1f, 1.0f, &random);
    EXPECT_EQ(splatter.GetActiveCount(), gfxWeatherSplatter::kDropCount);
    splatter.Clear();
    EXPECT_EQ(splatter.GetActiveCount(), 0);
}

// The splatter keeps its resources; its draw returns at once without active drops or without
// rain on the stage (no environment here: no rain).
TEST_F(WeatherFieldTest, TheSplatterKeepsItsResourcesAndDrawsNothingWithoutDropsOrRain)
{
    const gfxWeatherResources& r = gfxWeather_GetResources();
    EXPECT_NE(r.splatterTexture, nullptr);
    ASSERT_NE(r.splatterDecl, nullptr);
    EXPECT_EQ(pmVertexDecl_GetComponentCount(r.splatterDecl), 5);
    EXPECT_EQ(pmVertexDecl_GetStreamStride(r.splatterDecl, 0), 48u);
    EXPECT_GE(r.splatterTextureSizeInvId, 0);
    EXPECT_GE(r.splatterMaxHeightId, 0);
    EXPECT_GE(r.splatterRefractionDistId, 0);
    gfxWeather_Update(0.1f, 1.0f, 0.0f, WtCameraUp());
    EXPECT_EQ(gfxWeather_GetSplatter().GetActiveCount(), 0);
    const uint32_t draws = pmDrawStats_Get().draws;
    gfxWeather_RenderSplatter();
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 0);
    gfxWeather_GetSplatter().SetSpawnRate(100.0f);
    gfxWeather_Update(0.1f, 1.0f, 0.0f, WtCameraUp());
    EXPECT_EQ(gfxWeather_GetSplatter().GetActiveCount(), 10);
    gfxWeather_RenderSplatter();
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 0);
    EXPECT_EQ(pmDrawStats_Get().draws, draws);
    gfxWeather_GetSplatter().SetSpawnRate(0.0f);
}

TEST(GfxWeatherShadersGL, TheVerticalSpriteShaderBuilds)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    ASSERT_TRUE(control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmShader_SetLoadHook(pmTestDataShaderHook);
    {
        twLogCapture log;
        pmShader* shader = pmShader_Load("SL_ParticleSpriteVertical");
        EXPECT_NE(shader, nullptr);
        if (shader != nullptr)
            pmShader_Destroy(shader);
        EXPECT_EQ(log.Text().find("fail"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("error"), std::string::npos) << log.Text();
    }
    pmShader_SetLoadHook(nullptr);
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}

namespace
{
// "rain" and "snow" as the data gives them: one sprite emitter of 64 particles living 0.75 to
// 1.5 s, spawned in a unit box, on a schedule item that ends after 3.5 s.
std::string WtLevelWeatherText()
{
    std::string text = "<slPrototypeLibrary>";
    for (const char* name : {"rain", "snow"})
        text += std::string("<slEffectPrototype name=\"") + name +
                "\"><slEffectComponentPrototype class=\"slParticleEmitterPrototype\" name=\"main\">"
                "<detail><slParticleData type=\"sprite\"><render_hint>0</render_hint><blend_state>0</blend_state>"
                "</slParticleData><render_phase>3</render_phase><max_particles>64</max_particles></detail>"
                "<slParticleModuleRequired><duration>2.0</duration><emitter_loops>0</emitter_loops>"
                "<spawn_rate_min_eval><eval_method>0</eval_method><point data=\"32.0\" time=\"0.0\" />"
                "</spawn_rate_min_eval><spawn_rate_max_eval><eval_method>-1</eval_method></spawn_rate_max_eval>"
                "</slParticleModuleRequired><modules>"
                "<slParticleModule class=\"slParticleModuleLocation\"><CoordinateSpace>0</CoordinateSpace>"
                "<Center x=\"0\" y=\"0\" z=\"0\" /><Size x=\"1\" y=\"1\" z=\"1\" />"
                "<VolumeExtra x=\"0\" y=\"0\" z=\"0\" w=\"0\" /><VolumeType>2</VolumeType></slParticleModule>"
                "<slParticleModule class=\"slParticleModuleLifetime\"><LifetimeMax>1.5</LifetimeMax>"
                "<LifetimeMin>0.75</LifetimeMin></slParticleModule>"
                "</modules></slEffectComponentPrototype><slEffectSchedule><slEffectScheduleItem>"
                "<emitter>main</emitter><begin>0.0</begin><lifetime>3.5</lifetime><active>1</active>"
                "<infinite>0</infinite></slEffectScheduleItem></slEffectSchedule></slEffectPrototype>";
    return text + "</slPrototypeLibrary>";
}

class WeatherRunTest : public WeatherFieldTest
{
protected:
    std::string EffectText() const override { return WtLevelWeatherText(); }
};
}  // namespace

// A plane view's environment with rain in its stage updates the running weather and releases it
// when it ends, deleted or held for the mission: its emitters go back to the manager that made
// them at once, so that the manager's deletion finds none in use and the next start has nothing
// left to destroy against the next manager.
TEST_F(WeatherFieldTest, APlaneViewsEnvironmentGivesItsEmittersBackWhenItEnds)
{
    dbFolder* global = dbObjectManager::Instance()->GetRootFolder()->FindFolder("global");
    auto* level = new gfxLevelEnvironmentSettings();
    level->SetName("default");
    level->StageList.resize(1);
    level->StageList[0].Rain = 0.5f;
    Folder(global, "environment")->AddObject(level, false);
    struct Case
    {
        const char* name;
        bool held;  // the plane screen leaves it standing for the mission
    };
    for (const Case& c : {Case{"deleted", false}, Case{"held for the mission", true}})
    {
        SCOPED_TRACE(c.name);
        StartEffects();
        gfxWeather_Initialise();
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->LoadPlaneSettings("spitfire1");
        ASSERT_EQ(environment->GetSettings(), level);
        environment->Update(0.02f);
        ASSERT_TRUE(gfxWeather_GetRain().IsCreated());
        slParticleEmitterPrototype* rain = Emitter("rain");
        ASSERT_EQ(rain->GetInstancesExisting(), gfxWeather_EmitterCount);
        ASSERT_GE(slParticleEmitterInstancePool::GetPlain()->GetUsedCount(), gfxWeather_EmitterCount);

        if (c.held)
            environment->EndPlaneScreenMode();
        else
            gfxPlanetEnvironment::DestroyInstance();
        EXPECT_FALSE(gfxWeather_IsInitialised());
        EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
        EXPECT_EQ(gfxWeather_GetRain().GetEffect(), nullptr);
        EXPECT_EQ(rain->GetInstancesExisting(), 0);
        EXPECT_EQ(slParticleEmitterInstancePool::GetPlain()->GetUsedCount(), 0);

        // The manager goes and another comes; the next start makes its own field.
        StartEffects();
        if (!c.held)
            environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        EXPECT_TRUE(gfxWeather_IsInitialised());
        EXPECT_FALSE(gfxWeather_GetRain().IsCreated());
        environment->Update(0.02f);
        ASSERT_TRUE(gfxWeather_GetRain().IsCreated());
        EXPECT_EQ(Emitter("rain")->GetInstancesExisting(), gfxWeather_EmitterCount);
        gfxPlanetEnvironment::DestroyInstance();
        EXPECT_EQ(Emitter("rain")->GetInstancesExisting(), 0);
    }
}

// The field's emitters run with the rain effect: the effect system's frame spawns particles in
// every active cell (and none in the inactive ones) long after the prototype's own item has
// ended, the effect's box takes in the cells, and the main view submits the emitters it sees.
TEST_F(WeatherRunTest, TheRainFieldsEmittersSpawnAndAreSubmittedWithTheirEffect)
{
    const maProjection projection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f};
    const maMatrix4x4 view = maMatrix4x4_Identity;
    gfxWeatherCamera camera;
    camera.position = maVector3D(0, 0, 0);
    camera.forward = maMatrix4x4_GetAxis(view, 2);
    camera.velocity = maVector3D(0, 0, 0);
    slScene_FrustumPlanes(camera.view.planes, view, projection);

    const float dt = 1.0f / 30.0f;
    const gfxWeatherField& field = gfxWeather_GetRain();
    for (int32_t frame = 0; frame < 150; ++frame)  // 5 s: the prototype's item ended at 3.5 s
    {
        gfxWeather_Update(dt, 0.5f, 0.0f, camera);
        m_manager->UpdateFrame(dt, nullptr, 0, nullptr);
    }
    ASSERT_TRUE(field.IsCreated());
    slEffectInstance* effect = field.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetAttachedCount(), uint32_t(gfxWeather_EmitterCount));
    const int32_t active = field.CountActive();
    ASSERT_GT(active, 0);
    ASSERT_LT(active, gfxWeather_EmitterCount);
    // 40 a second each, living at most 1.5 s: between a few and the 64 the group holds.
    const float* box = effect->GetBoundingBox();
    for (int32_t n = 0; n < gfxWeather_EmitterCount; ++n)
    {
        const gfxWeatherEmitter& emitter = field.GetEmitter(n);
        ASSERT_NE(emitter.instance, nullptr) << n;
        const uint32_t count = emitter.instance->GetGroup().GetCount();
        if (!emitter.active)
        {
            EXPECT_EQ(count, 0u) << n;
            continue;
        }
        EXPECT_GE(count, 20u) << n;
        EXPECT_LE(count, 64u) << n;
        EXPECT_EQ(emitter.instance->GetState(), slEffectComponentState_Active) << n;
        // Spawned in the unit box around the cell's centre.
        const float* own = emitter.instance->GetBoundingBox();
        const maVector3D centre = gfxWeather_GetFieldCentre(camera.position, camera.forward);
        EXPECT_NEAR(own[0], centre.x + emitter.localPosition.x, 1.0f) << n;
        EXPECT_NEAR(own[4], centre.y + emitter.localPosition.y, 1.0f) << n;
        for (int32_t a = 0; a < 3; ++a)
        {
            EXPECT_LE(box[a], own[a]) << n;
            EXPECT_GE(box[a + 3], own[a + 3]) << n;
        }
    }
    EXPECT_FALSE(effect->IsFinished());

    // Drawn: the main view submits the effect and prepares the emitters in view.
    pmViewport* main = pmViewport_Create();
    pmViewport_SetProjection(main, projection);
    pmViewport_BeginRender(main, pmClear_All, 1.0f, 0);
    m_manager->RenderMainView(view, projection, nullptr);
    pmViewport_EndRender(main);
    pmViewport_Destroy(main);
    EXPECT_NE(effect->GetFlags() & slEffectInstanceFlag_Submitted, 0u);
    int32_t submitted = 0;
    for (int32_t n = 0; n < gfxWeather_EmitterCount; ++n)
        submitted += field.GetEmitter(n).active && field.GetEmitter(n).instance->visible != 0 ? 1 : 0;
    EXPECT_GT(submitted, 0);

    // The rain gone, the effect lets go of the emitters before they go.
    gfxWeather_Update(dt, 0.0f, 0.0f, camera);
    EXPECT_FALSE(field.IsCreated());
    EXPECT_EQ(Emitter("rain")->GetInstancesExisting(), 0);
}
