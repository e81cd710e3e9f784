// The level environment: its records (attributes, order, defaults, the data's levels), the choice
// of record and stage, the sun, the lighting sets, bloom, the sky dome, the sun occlusion test and
// the clip planes the stage gives the camera.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_AttributeType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Graphics/Effects/GFX_SpotLightBeams.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "Metagame/State/ME_GameState.h"
#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "PM_NullDevice.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"

namespace
{
using ::testing::HasSubstr;

// The attribute names of a type, sorted: resolving the types sorts their attributes by name.
std::vector<std::string> gfxEnvTest_Sorted(std::vector<std::string> names)
{
    // The list arrives by value, so callers can pass a braced list straight in and any vector of
    // their own keeps its order.
    std::sort(names.begin(), names.end());
    return names;
}

// Lists the attributes registered on the type itself; those of a base type are not included, which
// is what lets the test of the derived lighting records expect only their additions. An unknown
// type name gives an empty list, so a comparison fails with a readable difference rather than a
// null access.
std::vector<std::string> gfxEnvTest_AttributeNames(const char* type)
{
    std::vector<std::string> names;
    const dbObjectType* objectType = dbTypeManager::Instance()->FindObjectType(type);
    if (objectType == nullptr)
        return names;
    for (size_t i = 0; i < objectType->GetAttributeCount(); ++i)
        names.push_back(objectType->GetAttribute(i)->GetName());
    return gfxEnvTest_Sorted(names);
}

// Adds the game state to the database fixture, because the environment finds its record by the
// mission name kept there. The environment itself is left to each test: some need it created but
// not initialised, some need the creation to fail, and some need none at all.
class gfxPlanetEnvironmentTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        meGameState::CreateInstance();
    }
    void TearDown() override
    {
        // The environment goes first, while the game state and the database records it points to
        // still exist. Many tests never create one or have already destroyed it, so this call has
        // to accept that there is no instance.
        gfxPlanetEnvironment::DestroyInstance();
        meGameState::DestroyInstance();
        tdbFixture::TearDown();
    }

    // A level record with one stage in the folder (made when missing).
    gfxLevelEnvironmentSettings* Level(const char* folder, const char* name, int32_t stages = 1)
    {
        // The returned pointer is the record the environment will use, so a test can go on editing
        // it after Initialise and see the change at the next call. Making the same name in two
        // folders gives two separate records.
        gfxLevelEnvironmentSettings* level = Make<gfxLevelEnvironmentSettings>(root->CreateFolderPath(folder), name);
        // Each stage is default constructed, so a test sets only the values it is about. A count
        // of 0 leaves the list empty, which Initialise treats as fatal.
        for (int32_t i = 0; i < stages; ++i)
            level->StageList.push_back(gfxStageSettings());
        return level;
    }

    // Runs the start of a level load: name the mission, create the singleton, initialise it. The
    // name has to be set first because Initialise chooses the record from it. A second call needs
    // a DestroyInstance in between, as creating the singleton twice is fatal; the reference is
    // valid until that call.
    gfxPlanetEnvironment& Environment(const char* level)
    {
        meGameState::GetInstance()->SetMissionName(level);
        gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
        environment->Initialise();
        return *environment;
    }
};

TEST_F(gfxPlanetEnvironmentTest, RecordsRegisterTheirAttributesInOrderAndLightingRecordsNameTheirBase)
{
    // The whole list is compared, so an attribute added to, dropped from or renamed in a record
    // needs the same change here. The names are those used as text to read and write the
    // attributes, so a rename also affects data that uses the old name.
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxLevelEnvironmentSettings"),
              gfxEnvTest_Sorted({"LightingPlayerPlane", "LightingPlayerChromePlane", "LightingNPCPlane",
                                        "LightingCrew", "LightingCityScape", "LightingCityScapeTrees", "LightingTerrain",
                                        "SunAlpha", "SunTheta", "IsDayTime", "IsGlareEnabled", "MaxLandmarkTypes",
                                        "MaxLod0Landmarks", "StageList", "Oceaninfo", "SkyboxHeight", "SkyboxRotation",
                                        "ShininessShips", "ShininessLandmarks", "ShininessVehicles",
                                        "SoftCloudThreshold", "BuildingFireLights", "Spotlights",
                                        "Use2DTextureAndModel", "IsSnowTerrainLevel", "LoadTorpedoEffects",
                                        "IsHighAltitudeLevel", "ShinyWater"}));
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxStageSettings"),
              gfxEnvTest_Sorted({"ZNear", "ZFar", "Rain", "Snow", "BloomSize", "BloomThreshold",
                                        "DepthOfFieldFocalDepth", "DepthOfFieldFocalRange", "DepthOfFieldBlurSize",
                                        "DepthOfFieldEnabled", "SceneShadowsBits", "FogSettings", "LightSettings",
                                        "SunSettings", "CityScapeSettings"}));
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxSunSettings"),
              gfxEnvTest_Sorted({"SunColor", "SunRadius", "SunNearClip", "SunFarClip", "SunHaloRadius",
                                        "SunBackRadius", "ObscuredSunFlareAlpha", "SunHaloColor", "SunGlareColor",
                                        "MoonColor", "MoonRadius", "LensFlareList", "LensFlareTimedList"}));
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxLensFlareSettings"),
              gfxEnvTest_Sorted({"DistAlongLine", "Size", "TextureName", "Color"}));
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxLensFlareTimedSettings"),
              gfxEnvTest_Sorted({"Id", "Active", "BaseDistAlongLine", "DistAlongLine", "Size", "TextureName",
                                 "Color"}));
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxLightSettings"),
              gfxEnvTest_Sorted({"LightAmbient", "LightAmbient2", "LightSpecular", "LightDiffuse", "Contrast",
                                 "ContrastCenter", "Desaturation", "ColorAdjustEnable", "ColorHighLight",
                                 "ColorHighLightAlpha", "ColorLowLight", "ColorLowLightAlpha", "ColorMidLight",
                                 "ColorMidLightAlpha", "Brightness", "ToneDiffuse", "ToneSpecular", "Mood",
                                 "TerrainSpecularCutoff", "TerrainSpecularIntensity", "TerrainVertexNormalBias",
                                 "BloomParam", "BrightPassParam", "LitDiffuseFalloff", "LitAmbientFill", "ShadowPerc",
                                 "ShadowColor", "LitShadParm"}));
    // The derived lighting records list only what they add.
    const struct
    {
        const char* type;
        // Attributes registered on the derived type itself. A name may repeat one of the plane's
        // or the stage's light settings, such as LitShadParm, because each type registers its own.
        std::vector<std::string> added;
    } derived[] = {
        {"gfxCommonLightingSettingsPlayerPlane",
         {"PlayerPlaneSpecMult", "PlayerPlaneDiffMult", "PlayerPlaneAmbientMult", "LitDiffuseFalloff", "LitAmbientFill",
          "ShadowColor"}},
        {"gfxCommonLightingSettingsCityscape", {"LitShadParm"}},
        {"gfxCommonLightingSettingsTrees", {"ShadowColor", "LitShadParm"}},
        {"gfxCommonLightingSettingsTerrain", {"LitShadParm"}},
    };
    for (const auto& d : derived)
    {
        // The lookup is asserted before use: the lines below dereference the type, and the
        // streamed name tells which row failed.
        const dbObjectType* type = types->FindObjectType(d.type);
        ASSERT_NE(type, nullptr) << d.type;
        EXPECT_STREQ(type->GetBaseTypeName(), "gfxCommonLightingSettings") << d.type;
        EXPECT_EQ(gfxEnvTest_AttributeNames(d.type), gfxEnvTest_Sorted(d.added)) << d.type;
    }
    // Only the number of attributes is checked for this record, so adding or removing one fails
    // here while a rename does not.
    EXPECT_EQ(gfxEnvTest_AttributeNames("gfxCommonLightingSettingsNPCPlane").size(), 11u);
    EXPECT_STREQ(types->FindObjectType("gfxStageSettings")->GetBaseTypeName(), "dbNamedObject");
}

TEST_F(gfxPlanetEnvironmentTest, RecordsMadeByTheDatabaseCarryTheirDefaults)
{
    const struct
    {
        const char* type;
        // A dotted path walks from the record into a nested record and on to a vector component:
        // "LightingTerrain.LitShadParm.x" is the x of a vector inside the terrain lighting of the
        // level record.
        const char* path;
        const char* expected;
    } cases[] = {
        {"gfxLevelEnvironmentSettings", "SunAlpha", "0.36"},
        {"gfxLevelEnvironmentSettings", "SunTheta", "2.91"},
        {"gfxLevelEnvironmentSettings", "MaxLandmarkTypes", "128"},
        {"gfxLevelEnvironmentSettings", "LightingNPCPlane.LitDiffuseFalloff", "1.2"},
        {"gfxLevelEnvironmentSettings", "LightingTerrain.LitShadParm.x", "0.2"},
        {"gfxLevelEnvironmentSettings", "BuildingFireLights.Intensity", "5"},
        {"gfxLevelEnvironmentSettings", "Spotlights.EndSize", "120"},
        {"gfxStageSettings", "ZFar", "8000"},
        {"gfxStageSettings", "BloomThreshold", "0.2"},
        {"gfxStageSettings", "SceneShadowsBits", "15"},
        {"gfxStageSettings", "FogSettings.FogAltitudeDensity", "0.1"},
        {"gfxStageSettings", "LightSettings.BrightPassParam.y", "0.1"},
        {"gfxStageSettings", "SunSettings.SunFarClip", "20000"},
        {"gfxStageSettings", "CityScapeSettings.MaxShadowsDistance", "1225"},
        {"gfxCommonLightingSettings", "LightDiffuse.x", "0.5"},
        {"gfxWeatherSettings", "Rain", "0"},
    };
    for (const auto& c : cases)
    {
        // The object is made by type name through the type manager, the route data takes, so this
        // covers the defaults a loaded record has where the data leaves an attribute out.
        dbNamedObject* object = types->CreateObject(c.type, "record");
        ASSERT_NE(object, nullptr) << c.type;
        char text[64] = {};
        ASSERT_TRUE(object->GetAttributeText(c.path, text, sizeof(text))) << c.type << " " << c.path;
        // Both sides are parsed to floats, so the number of digits the attribute is written with
        // does not matter: "0.36" and "0.360000" are equal here.
        EXPECT_FLOAT_EQ(std::strtof(text, nullptr), std::strtof(c.expected, nullptr)) << c.type << " " << c.path;
        // The loop puts the object in no folder, so it hands it back to its type at the end of
        // each pass.
        object->GetObjectType()->DestroyInstance(object, false);
    }
    // A record made without data has no stage.
    EXPECT_TRUE(gfxLevelEnvironmentSettings().StageList.empty());
}

TEST_F(gfxPlanetEnvironmentTest, TheDataHoldsTheDemoTheDefaultAndANightLevelThatPassValidation)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Stops the test when the variable is not set; building a std::string from a null pointer
    // below would be undefined behaviour.
    ASSERT_NE(source, nullptr);
    // The directory is read into the "global" folder, which is why the lookups below begin with
    // "global/".
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    for (const char* name : {"default", "demo_dogfight", "demo_night"})
    {
        dbNamedObject* object = objects->FindObjectByPath((std::string("global/environment/") + name).c_str());
        ASSERT_NE(object, nullptr) << name;
        // The type is checked before the static_cast, which does no check of its own. Data that
        // declared another type under this name would otherwise be read as a level record.
        ASSERT_TRUE(object->GetObjectType()->IsA(gfxLevelEnvironmentSettings::GetStaticObjectType())) << name;
        const gfxLevelEnvironmentSettings& level = *static_cast<gfxLevelEnvironmentSettings*>(object);
        // Asserted rather than expected, because the lines below index StageList[0].
        ASSERT_EQ(level.StageList.size(), 1u) << name;
        EXPECT_TRUE(gfxLevelEnvironmentSettings_ValidateFarClip(level)) << name;
        EXPECT_GT(level.StageList[0].FogSettings.FogDensity, 0.0f) << name;
    }
    // No null or type check is needed for this lookup and the demo's below: a failed ASSERT in the
    // loop would already have ended the test for either name.
    const auto* night = static_cast<gfxLevelEnvironmentSettings*>(objects->FindObjectByPath("global/environment/demo_night"));
    EXPECT_FALSE(night->IsDayTime);
    EXPECT_FLOAT_EQ(night->StageList[0].LightSettings.LightDiffuse.x, 0.25f);
    EXPECT_FLOAT_EQ(night->StageList[0].FogSettings.FogColor.z, 0.1f);
    // The demo keeps the camera's far plane of 10 km.
    const auto* demo = static_cast<gfxLevelEnvironmentSettings*>(objects->FindObjectByPath("global/environment/demo_dogfight"));
    // Exactly 10000 is also the largest far clip the validation accepts for a level without the
    // Bourget exemption, so raising the value in this record would fail the validation above.
    EXPECT_FLOAT_EQ(demo->StageList[0].ZFar, 10000.0f);
    EXPECT_FLOAT_EQ(demo->StageList[0].FogSettings.FogColor.x, 0.62f);
    EXPECT_FLOAT_EQ(demo->StageList[0].LightSettings.BloomParam.x, 0.6f);
}

// Searchlight beams draw from each level's settings: without them no beam draws at any distance.
TEST_F(gfxPlanetEnvironmentTest, EachLevelsSearchlightBeamsDrawNearAndFadeOutByTheFogsOpaqueDistance)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, root->CreateFolderPath("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    for (const char* name : {"default", "demo_dogfight", "demo_night", "demo_river_chunks", "graphics_views"})
    {
        const auto* level = static_cast<gfxLevelEnvironmentSettings*>(
            objects->FindObjectByPath((std::string("global/environment/") + name).c_str()));
        ASSERT_NE(level, nullptr) << name;
        ASSERT_EQ(level->StageList.size(), 1u) << name;
        // The beams' settings belong to the level, while the fog's opaque distance belongs to its
        // stage. The two are edited apart in the data, and the checks below keep them consistent.
        const gfxSpotlightSettings& beams = level->Spotlights;
        const float opaque = level->StageList[0].FogSettings.FogOpaqueDistance;
        // Fixes the level's three fade settings so that only the distance varies. It calls the
        // function with the record's values directly, so no device or beam object is needed.
        const auto visibility = [&beams](float distance) {
            return gfxSpotLightBeam_Visibility(distance, beams.FadeStartDist, beams.FadePeakDist, beams.FadeMax0to1);
        };
        // A searchlight a kilometre away shines at full strength, one halfway to the fog is dimmer.
        EXPECT_FLOAT_EQ(visibility(1000.0f), 1.0f) << name;
        // Together with the next check this puts half the opaque distance strictly inside the
        // fade: a beam that ends earlier fails here, and one still at full strength there fails
        // the next line.
        EXPECT_GT(visibility(opaque * 0.5f), 0.0f) << name;
        EXPECT_LT(visibility(opaque * 0.5f), 1.0f) << name;
        // Gone where the fog hides everything (the beams draw unfogged), and faded out before it
        // rather than cut off at full strength.
        EXPECT_LE(beams.FadePeakDist, opaque) << name;
        // Compared exactly with 0, not nearly: the visibility has to reach zero by the opaque
        // distance, since even a faint beam would show against solid fog.
        EXPECT_EQ(visibility(opaque), 0.0f) << name;
        EXPECT_LT(visibility(beams.FadePeakDist - 10.0f), 0.01f) << name;
        // The beams' shape keeps the record's defaults.
        EXPECT_FLOAT_EQ(beams.StartSize, 40.0f) << name;
        EXPECT_FLOAT_EQ(beams.EndColor, 0.2f) << name;
    }
}

TEST_F(gfxPlanetEnvironmentTest, FarClipsOverTenKilometresAreReportedOutsideBourget)
{
    // The exemption goes by the spelling inside the name: "Le_Bourget_Night" and "bourget" may
    // exceed the limit, "LeBOURGET" may not. For other names 10000 itself passes and 12000 does
    // not, so the limit is inclusive.
    const struct
    {
        const char* name;
        float zFar;
        bool passes;
    } cases[] = {
        {"Le_Bourget_Night", 12000.0f, true},
        {"bourget", 12000.0f, true},
        {"channel", 10000.0f, true},
        {"channel", 12000.0f, false},
        {"LeBOURGET", 12000.0f, false},
    };
    for (const auto& c : cases)
    {
        gfxLevelEnvironmentSettings level;
        level.SetName(c.name);
        level.StageList.push_back(gfxStageSettings());
        // Two stages, with the far clip under test in the second. The first keeps the default of
        // 8000, so the check has to go through the whole list and the message has to name stage 1,
        // not 0.
        level.StageList.push_back(gfxStageSettings());
        level.StageList[1].ZFar = c.zFar;
        // The failing rows end the process, so EXPECT_DEATH runs them in a child process and the
        // loop continues in this one. The expected text is a regular expression, hence the escaped
        // parentheses around the distance.
        if (c.passes)
            EXPECT_TRUE(gfxLevelEnvironmentSettings_ValidateFarClip(level)) << c.name << " " << c.zFar;
        else
            EXPECT_DEATH(gfxLevelEnvironmentSettings_ValidateFarClip(level),
                         "Level " + std::string(c.name) +
                             " has far clip set to more than 10,000 \\( 12000.000 m \\) in stage 1")
                << c.name;
    }
}

TEST_F(gfxPlanetEnvironmentTest, EditingAStagesDepthOfFieldSetsFocusAndBlurMode)
{
    // Static, so that the hook lambdas can use these without capturing anything. Statics outlast
    // the test body, which is why the counter and the mode are reset before use.
    static float s_focus[3];
    static int32_t s_mode;
    static int s_focusSets;
    s_focusSets = 0;
    s_mode = -1;
    gfxStageSettingsHooks hooks;
    // Reports the focus last stored by setFocus as the current one. An edit can then be compared
    // with it, and setFocus is called only for a real change.
    hooks.getFocus = [](float* d, float* r, float* b) {
        *d = s_focus[0];
        *r = s_focus[1];
        *b = s_focus[2];
        return true;
    };
    hooks.setFocus = [](float d, float r, float b) {
        s_focus[0] = d;
        s_focus[1] = r;
        s_focus[2] = b;
        ++s_focusSets;
    };
    hooks.setBlurMode = [](int32_t mode) { s_mode = mode; };
    // 99 stands apart from the starting -1 and from the 0 and 1 of the two explicit modes, so the
    // checks can tell that the default mode was asked for.
    hooks.setDefaultBlurMode = [] { s_mode = 99; };
    gfxStageSettings_SetHooks(hooks);
    // Notification is on only for the edits in this test and is switched off again below, before
    // the hooks are reset.
    types->SetChangeNotification(true);
    dbNamedObject* object = types->CreateObject("gfxStageSettings", "stage");
    gfxStageSettings& stage = *static_cast<gfxStageSettings*>(object);
    // Not applied yet: the default mode.
    ASSERT_TRUE(object->SetAttributeText("DepthOfFieldFocalDepth", "120"));
    EXPECT_EQ(s_focusSets, 1);
    EXPECT_FLOAT_EQ(s_focus[0], 120.0f);
    EXPECT_EQ(s_mode, 99);
    // This flag decides which blur mode an edit sets. While it is false the edit asks for the
    // default mode, as checked above with 99; once it is true the mode follows
    // DepthOfFieldEnabled, 0 for off and 1 for on.
    stage.depthOfFieldApplied = true;
    ASSERT_TRUE(object->SetAttributeText("DepthOfFieldEnabled", "false"));
    EXPECT_EQ(s_focusSets, 1) << "the focus did not change";
    EXPECT_EQ(s_mode, 0);
    ASSERT_TRUE(object->SetAttributeText("DepthOfFieldEnabled", "true"));
    EXPECT_EQ(s_mode, 1);
    object->GetObjectType()->DestroyInstance(object, false);
    types->SetChangeNotification(false);
    // The hooks are installed through a free function and outlive the test, so an empty set
    // replaces these; later edits of a stage must not reach this test's counters.
    gfxStageSettings_SetHooks(gfxStageSettingsHooks());
}

TEST_F(gfxPlanetEnvironmentTest, TheLevelsRecordIsChosenElseDefaultWithThePackThatFollowsTheName)
{
    gfxLevelEnvironmentSettings* own = Level("global/environment", "channel");
    gfxLevelEnvironmentSettings* fallback = Level("global/environment", "default");
    const struct
    {
        const char* level;
        const gfxLevelEnvironmentSettings* expected;
        // The pack follows the record that was found, not the level that was asked for: "unknown"
        // has no record, takes "default" and with it the default pack.
        const char* pack;
    } cases[] = {
        {"channel", own, "environments/channel/environment"},
        {"unknown", fallback, "environments/default/environment"},
    };
    for (const auto& c : cases)
    {
        gfxPlanetEnvironment& environment = Environment(c.level);
        EXPECT_EQ(environment.GetSettings(), c.expected) << c.level;
        EXPECT_EQ(environment.GetDefaultSettings(), fallback) << c.level;
        EXPECT_STREQ(environment.GetTexturePackBase(), c.pack) << c.level;
        // The stage is the element inside the record's own list and not a copy. That is why later
        // tests can edit the record and have the environment follow.
        EXPECT_EQ(environment.GetStage(), &c.expected->StageList[0]) << c.level;
        // Needed at the end of every pass, since the next row creates the singleton again.
        gfxPlanetEnvironment::DestroyInstance();
    }
    // The platform folder comes first.
    gfxLevelEnvironmentSettings* platform = Level("global/environment_win32", "channel");
    // Both folders now hold a "channel", so this shows the order of the search and not just that
    // the platform folder is searched.
    EXPECT_EQ(Environment("channel").GetSettings(), platform);
}

// A mission record's "EnvironmentSettings" names the record (and pack) the mission shares; an
// empty one, a name without a record or no mission record leave the mission's own name's.
TEST_F(gfxPlanetEnvironmentTest, AMissionsRecordNamesTheEnvironmentItShares)
{
    gfxLevelEnvironmentSettings* coast = Level("global/environment", "coast");
    gfxLevelEnvironmentSettings* own = Level("global/environment", "own");
    gfxLevelEnvironmentSettings* fallback = Level("global/environment", "default");
    dbFolder* missions = root->CreateFolderPath("global/metagame/missions");
    Make<meMissionInfo>(missions, "shares")->EnvironmentSettings = crString("coast");
    Make<meMissionInfo>(missions, "own");
    // Two steps fail for this one: "nowhere" has no record, so the mission's own name is tried,
    // and "lost" has none either, which leaves "default". The mission "own" above leaves the field
    // empty and stops at the record of its own name.
    Make<meMissionInfo>(missions, "lost")->EnvironmentSettings = crString("nowhere");
    const struct
    {
        const char* mission;
        const gfxLevelEnvironmentSettings* expected;
        const char* pack;
    } cases[] = {
        {"shares", coast, "environments/coast/environment"},
        {"own", own, "environments/own/environment"},
        {"lost", fallback, "environments/default/environment"},
        {"unrecorded", fallback, "environments/default/environment"},
    };
    for (const auto& c : cases)
    {
        gfxPlanetEnvironment& environment = Environment(c.mission);
        EXPECT_EQ(environment.GetSettings(), c.expected) << c.mission;
        EXPECT_STREQ(environment.GetTexturePackBase(), c.pack) << c.mission;
        gfxPlanetEnvironment::DestroyInstance();
    }
}

TEST_F(gfxPlanetEnvironmentTest, APlaneWithoutItsOwnRecordTakesTheOneOfItsNameWithoutTheLastCharacter)
{
    gfxLevelEnvironmentSettings* abc = Level("global/environment_win32/planes", "abc");
    // A default is present on purpose: if dropping the last character did not work, the lookup
    // would land on this record and the check below would fail. With "abc2" the search misses,
    // drops the "2" and finds "abc".
    Level("global/environment_win32", "default");
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    environment->LoadPlaneSettings("abc2");
    EXPECT_EQ(environment->GetSettings(), abc);
    EXPECT_STREQ(environment->GetTexturePackBase(), "environments/planes/abc/environment");
    // LoadPlaneSettings does the work Initialise does for a mission, so the environment counts as
    // initialised although Initialise was never called.
    EXPECT_TRUE(environment->IsPlaneScreenMode());
    EXPECT_TRUE(environment->IsInitialised());
    // A plane screen's environment frees no texture.
    EXPECT_EQ(environment->GetOwnedTextureCount(), 0u);
}

TEST_F(gfxPlanetEnvironmentTest, MissingRecordsEmptyStageListsAndASecondCreationAreFatal)
{
    // Runs before any "default" record exists; with one the lookup would fall back to it and not
    // fail. The pattern also fixes the order in which the message lists the searched paths,
    // platform folder first.
    EXPECT_DEATH(Environment("nowhere"), "global/environment_win32/nowhere.*global/environment/nowhere");
    Level("global/environment", "empty", 0);
    // The record is found here and the failure comes from its empty stage list. The death tests
    // above and here run in child processes, so this process still has no environment afterwards.
    EXPECT_DEATH(Environment("empty"), "No Stage created for level environment settings");
    Level("global/environment", "default");
    // This creation has to succeed in the test's own process, so that the one inside the death
    // test is the second. TearDown destroys it.
    gfxPlanetEnvironment_Create();
    EXPECT_DEATH(gfxPlanetEnvironment_Create(), "Singleton initialised twice");
}

TEST_F(gfxPlanetEnvironmentTest, TheSunIsAtTheZenithForZeroAnglesAndIsRecomputedOnlyOnChange)
{
    gfxLevelEnvironmentSettings* level = Level("global/environment", "default");
    // With both angles at 0 the sun is straight up, (0, 1, 0). The w of 0 marks a direction, which
    // a translation leaves unchanged.
    level->SunTheta = 0.0f;
    level->SunAlpha = 0.0f;
    gfxPlanetEnvironment& environment = Environment("default");
    const maVector4D sun = environment.GetSunDirection();
    EXPECT_FLOAT_EQ(sun.x, 0.0f);
    EXPECT_FLOAT_EQ(sun.y, 1.0f);
    EXPECT_FLOAT_EQ(sun.z, 0.0f);
    EXPECT_FLOAT_EQ(sun.w, 0.0f);
    const maVector4D light = environment.GetLightDirection();
    // The light direction is the sun direction reversed: it points from the sun down to the
    // ground.
    EXPECT_FLOAT_EQ(light.y, -1.0f);
    // The simulation sees the same sun.
    EXPECT_FLOAT_EQ(gfxEnvironmentHandOver::GetSunDirection().y, 1.0f);
    // 45 degrees down from the zenith, turned a quarter about the vertical.
    level->SunTheta = -45.0f;
    level->SunAlpha = 90.0f;
    // No call announces the new angles; asking for the direction notices that they differ from the
    // last ones. Tilting by 45 degrees leaves y at cos 45 = 0.7071 and gives a horizontal part of
    // 0.7071, which the quarter turn puts wholly on x, leaving z at 0.
    const maVector4D turned = environment.GetSunDirection();
    EXPECT_NEAR(turned.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(turned.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z, 1.0f, 1e-6f);
}

TEST_F(gfxPlanetEnvironmentTest, PlaneLightingScalesByItsMultipliersBlendedByDistance)
{
    gfxLevelEnvironmentSettings* level = Level("global/environment", "default");
    gfxLightSettings& stage = level->StageList[0].LightSettings;
    stage.LightAmbient = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    stage.LightAmbient2 = maVector4D(0.5f, 0.5f, 0.5f, 0.5f);
    stage.LightDiffuse = maVector4D(1.0f, 0.5f, 0.25f, 1.0f);
    stage.LightSpecular = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    stage.LitDiffuseFalloff = 3.0f;
    gfxCommonLightingSettingsNPCPlane& npc = level->LightingNPCPlane;
    gfxPlanetEnvironment& environment = Environment("default");

    // Multipliers at 0 are unset: ambient x 0.4, diffuse and specular x 1; the stage's constants.
    environment.SetPlayerPlaneLighting();
    // The stage's ambient 1 becomes 1 x 0.4 = 0.4 and its second ambient 0.5 x 0.4 = 0.2, with w
    // scaled like the other components. Diffuse y stays at 0.5. NdotLpow is the stage's
    // LitDiffuseFalloff, since the plane's record is not active.
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightAmbient.x, 0.4f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightAmbient2.w, 0.2f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightDiffuse.y, 0.5f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().NdotLpow, 3.0f);

    npc.NPCPlaneCloseDistance = 100.0f;
    npc.NPCPlaneFarDistance = 300.0f;
    npc.NPCPlaneDiffMultClose = 2.0f;
    npc.NPCPlaneDiffMultFar = 4.0f;
    // The stage's diffuse x is 1, so the applied x equals the multiplier. At 200 between 100 and
    // 300 the blend is (200 - 100) / 200 = 0.5, giving 2 + 0.5 x (4 - 2) = 3. The last two rows
    // have no span to divide by, so they must pick one end without blending.
    const struct
    {
        float closeDistance, farDistance, distance, diffuse;
    } cases[] = {
        {100.0f, 300.0f, 50.0f, 2.0f},    // nearer than close: close
        {100.0f, 300.0f, 100.0f, 2.0f},   // at close: close
        {100.0f, 300.0f, 200.0f, 3.0f},   // between: blended
        {100.0f, 300.0f, 300.0f, 4.0f},   // at far: far
        {100.0f, 300.0f, 1000.0f, 4.0f},  // beyond: far
        {200.0f, 200.0f, 200.5f, 4.0f},   // equal distances: far above them
        {200.0f, 200.0f, 200.0f, 2.0f},   // and close at them
    };
    for (const auto& c : cases)
    {
        npc.NPCPlaneCloseDistance = c.closeDistance;
        npc.NPCPlaneFarDistance = c.farDistance;
        environment.SetNPCPlaneLighting(c.distance);
        EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightDiffuse.x, c.diffuse) << c.distance;
    }

    // An active record brings its own colours and constants; an inactive one the stage's colours.
    npc.Active = true;
    // The multiplier still applies to the record's own colour. The last row left both distances at
    // 200, so 1000 takes the far multiplier: 0.1 x 4 = 0.4.
    npc.LightDiffuse = maVector4D(0.1f, 0.1f, 0.1f, 1.0f);
    npc.LitDiffuseFalloff = 7.0f;
    environment.SetNPCPlaneLighting(1000.0f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightDiffuse.x, 0.4f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().NdotLpow, 7.0f);
    // The crew's colour is set but its record is not made active, so the 0.9 must not appear in
    // the result.
    level->LightingCrew.LightDiffuse = maVector4D(0.9f, 0.9f, 0.9f, 1.0f);
    environment.SetCrewLighting();
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightDiffuse.x, 1.0f) << "inactive: the stage's colours";
    environment.SetTerrainLighting();
    // 0.2 is the x of the terrain record's default LitShadParm. The default lighting below must
    // put it back to 0; otherwise whatever draws next would inherit the terrain's constants.
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().CityscapeParams.x, 0.2f);
    environment.SetDefaultLighting();
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().LightDiffuse.z, 0.25f);
    EXPECT_FLOAT_EQ(environment.GetAppliedLighting().CityscapeParams.x, 0.0f);
}

TEST_F(gfxPlanetEnvironmentTest, BloomConstantsStayFiniteForThresholdsOfOneAndMore)
{
    gfxLevelEnvironmentSettings* level = Level("global/environment", "default");
    gfxPlanetEnvironment& environment = Environment("default");
    // Size x is BloomSize x 12 and y its reciprocal, at most 1: 0.05 gives 0.6, whose reciprocal
    // 1.67 becomes 1. Threshold y is 1 / (1 - threshold), so 0.2 gives 1 / 0.8 = 1.25. At 1 that
    // would divide by zero and above 1 turn negative, so the threshold stops at 0.999, giving
    // 1000.
    const struct
    {
        float size, threshold;
        float sizeX, sizeY, thresholdX, thresholdY;
    } cases[] = {
        {0.6f, 0.2f, 7.2f, 1.0f / 7.2f, 0.2f, 1.25f},
        {0.05f, 0.5f, 0.6f, 1.0f, 0.5f, 2.0f},
        {0.6f, 1.0f, 7.2f, 1.0f / 7.2f, 0.999f, 1000.0f},
        {0.6f, 3.0f, 7.2f, 1.0f / 7.2f, 0.999f, 1000.0f},
    };
    for (const auto& c : cases)
    {
        level->StageList[0].BloomSize = c.size;
        level->StageList[0].BloomThreshold = c.threshold;
        // The constants are derived again from the stage at each call, so an edit of the record
        // shows only after this.
        environment.SetupFrameLighting();
        EXPECT_FLOAT_EQ(environment.GetBloomSize().x, c.sizeX) << c.size;
        EXPECT_FLOAT_EQ(environment.GetBloomSize().y, c.sizeY) << c.size;
        EXPECT_FLOAT_EQ(environment.GetBloomThreshold().x, c.thresholdX) << c.threshold;
        // The tolerance is relative because 1 - 0.999 is not exact in a float, and dividing by so
        // small a number enlarges the error: near 1000 a fixed small tolerance would fail.
        EXPECT_NEAR(environment.GetBloomThreshold().y, c.thresholdY, c.thresholdY * 1e-3f) << c.threshold;
        EXPECT_TRUE(std::isfinite(environment.GetBloomThreshold().y));
    }
    // The sun light points along the light direction; the fog carries the stage's density.
    level->StageList[0].FogSettings.FogDensity = 0.25f;
    environment.SetupFrameLighting();
    EXPECT_EQ(environment.GetSunLight().type, slLightType_Directional);
    EXPECT_NEAR(environment.GetFogVolume().density, 0.25f, 1e-6f);
}

TEST(gfxSkyDome, TheCapHas256VerticesAnd1350IndicesFromTheZenithTo108Degrees)
{
    std::vector<maVector3D> vertices;
    std::vector<uint16_t> indices;
    gfxSkyDome_BuildMesh(&vertices, &indices);
    ASSERT_EQ(vertices.size(), gfxSkyDome_VertexCount);
    ASSERT_EQ(indices.size(), gfxSkyDome_IndexCount);
    // An index past the last vertex would make the draw read outside the vertex buffer. The loop
    // asserts, so the first bad index ends the test and does not report hundreds.
    for (uint16_t index : indices)
        ASSERT_LT(index, vertices.size());
    EXPECT_FLOAT_EQ(vertices[0].y, 1.0f);
    // The last vertex lies on the lower rim. 1.8849558 radians are 108 degrees, so its y is about
    // -0.309: the dome reaches 18 degrees below the horizon and leaves no gap there. All vertices
    // lie on the unit sphere.
    EXPECT_NEAR(vertices[255].y, std::cos(1.8849558f), 1e-6f);
    for (const maVector3D& v : vertices)
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
}

TEST(gfxSunOcclusion, TheSunBehindTheCameraHasNoVisibilityAtTheNextUpdate)
{
    // This test uses no fixture, so it starts each rendering part itself, and the end of the test
    // shuts them down in the reverse order, the device last through its destructor.
    pmTestControl device{pmBackEnd_Null, 64, 64};
    pmShaderSymbols_Startup(256);
    pmMatrixStack_Startup(8);
    // The sun's sphere draws with the sky dome's shader.
    pmShader_SetLoadHook(pmTestShaderTextHook);
    ASSERT_TRUE(gfxSkyDome_Create(nullptr, nullptr));
    pmViewport* viewport = pmViewport_Create();
    maProjection projection{};
    maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, 1.0f, 1.0f, 10000.0f});
    pmViewport_SetProjection(viewport, projection);
    // Looking along +z from the origin; the device counts 250 samples for any query.
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    pmNullDevice_GetScript()->queryResult = 250;
    {
        // The inner block destroys the query before the sky dome, the viewport and the device it
        // uses are taken down below.
        gfxSunSettings sun;
        gfxSunOcclusionQuery query;
        // Before any result exists the sun counts as fully visible.
        EXPECT_FLOAT_EQ(query.GetVisibility(), 1.0f);
        // Render takes the measurement and Update makes it the visible value, so a result is read
        // one update later. With the sun behind the camera the old value 1 stays until Update
        // replaces it with 0.
        query.Render(maVector4D(0.0f, 0.0f, -1.0f, 0.0f), sun, viewport);
        EXPECT_FALSE(query.IsSunInView());
        EXPECT_FLOAT_EQ(query.GetVisibility(), 1.0f) << "read a frame later";
        query.Update();
        EXPECT_FLOAT_EQ(query.GetVisibility(), 0.0f);
        // Ahead, twice the camera's far clip away: in view once the far plane moves to the sun's.
        query.Render(maVector4D(0.0f, 0.0f, 1.0f, 0.0f), sun, viewport);
        EXPECT_TRUE(query.IsSunInView());
        query.Update();
        // The scripted device answers 250 to every query, so the total and the unoccluded count
        // are equal and the visibility is 250 / 250 = 1.
        EXPECT_EQ(query.GetUnoccludedCount(), 250u) << "the counts come from the device's queries";
        EXPECT_FLOAT_EQ(query.GetVisibility(), 1.0f);
        // The first number is the total and the second the unoccluded part: 100 / 400 = 0.25. The
        // 0, 0 further down checks that no samples at all give 0 and not a division by zero.
        query.SetCounts(400, 100);
        query.Update();
        EXPECT_FLOAT_EQ(query.GetVisibility(), 0.25f);
        query.SetCounts(0, 0);
        query.Update();
        EXPECT_FLOAT_EQ(query.GetVisibility(), 0.0f);
        // A sphere just outside the side of the view, or beyond the sun's far clip: out of view.
        EXPECT_FALSE(gfxSunOcclusionQuery::SphereInView(viewport, maVector3D(9000.0f, 0.0f, 1000.0f), 10.0f, 20000.0f));
        // The last argument is the far distance that counts, not the viewport's own: 19000 is
        // beyond the camera's 10000 and still in view. Of the spheres of radius 10 below, the one
        // at 21000 starts at 20990 and is out, while the one at 20005 starts at 19995 and is in.
        EXPECT_TRUE(gfxSunOcclusionQuery::SphereInView(viewport, maVector3D(0.0f, 0.0f, 19000.0f), 10.0f, 20000.0f));
        EXPECT_FALSE(gfxSunOcclusionQuery::SphereInView(viewport, maVector3D(0.0f, 0.0f, 21000.0f), 10.0f, 20000.0f));
        EXPECT_TRUE(gfxSunOcclusionQuery::SphereInView(viewport, maVector3D(0.0f, 0.0f, 20005.0f), 10.0f, 20000.0f))
            << "the sphere still reaches inside";
    }
    // The script belongs to the null device and not to this test, so the scripted count is cleared
    // for whatever runs next.
    pmNullDevice_GetScript()->queryResult = 0;
    pmViewport_Destroy(viewport);
    gfxSkyDome_Destroy();
    pmShader_SetLoadHook(nullptr);
    pmMatrixStack_Shutdown();
    pmShaderSymbols_Shutdown();
}

TEST_F(gfxPlanetEnvironmentTest, TheShipsTakeTheLevelsShininessUntilTheEnvironmentGoes)
{
    gfxLevelEnvironmentSettings* level = Level("global/environment", "default");
    // Set before the environment is made, because the ships are given the value while it
    // initialises.
    level->ShininessShips = 12.0f;
    Environment("default");
    EXPECT_FLOAT_EQ(gfxEnvironmentHandOver::GetShipShininess(), 12.0f);
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_FLOAT_EQ(gfxEnvironmentHandOver::GetShipShininess(), 30.0f) << "the record's default without one";
}

TEST_F(gfxPlanetEnvironmentTest, TheScriptsClipPlanesGoToTheStageAndTheCameraTakesThemTheNextFrame)
{
    Level("global/environment", "default");
    gfxPlanetEnvironment& environment = Environment("default");
    // Gives the camera known planes, so that the check before the frame compares with 10000. The
    // camera's state outlives the environment, which is why the same planes are set again at the
    // end.
    gfxCamera_SetClipPlanes(1.0f, 10000.0f);
    // The return value tells the caller whether an environment took the plane. The value is
    // written into the current stage, so the record itself changes.
    EXPECT_TRUE(gfxEnvironmentHandOver::SetFarClip(5000.0f));
    EXPECT_TRUE(gfxEnvironmentHandOver::SetNearClip(2.0f));
    EXPECT_FLOAT_EQ(environment.GetStage()->ZFar, 5000.0f);
    EXPECT_FLOAT_EQ(gfxCutsceneCamera_GetState().farPlane, 10000.0f) << "not before the frame";
    // Only this step copies the stage's planes to the camera. A script can therefore change both
    // at any point of a frame, and the camera takes them together.
    environment.ApplyClipPlanes();
    EXPECT_FLOAT_EQ(gfxCutsceneCamera_GetState().farPlane, 5000.0f);
    EXPECT_FLOAT_EQ(gfxCutsceneCamera_GetState().nearPlane, 2.0f);
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_FALSE(gfxEnvironmentHandOver::SetFarClip(4000.0f)) << "no environment takes it";
    gfxCamera_SetClipPlanes(1.0f, 10000.0f);
}

TEST_F(gfxPlanetEnvironmentTest, ALevelWithoutTerrainStreamsNothingAndDrawsNoTerrain)
{
    Level("global/environment", "default");
    gfxPlanetEnvironment& environment = Environment("default");
    // CreateTerrain reads the flag when it is called, so clearing it after Initialise is early
    // enough.
    meGameState::GetInstance()->EnableTerrain = false;
    environment.CreateTerrain();
    EXPECT_EQ(environment.GetLevelTerrain(), nullptr);
    // This and the next three calls run without a terrain. A level load and its frames may make
    // them regardless, so each has to return quietly; false means there is nothing left to stream.
    EXPECT_FALSE(environment.PrestreamTerrain());
    environment.LoadTerrainCollision();
    environment.RenderTerrain();
    environment.UpdateTerrainTextures();
    // A mission's environment owns eight textures even without terrain, whereas that of a plane
    // screen owns none.
    EXPECT_EQ(environment.GetOwnedTextureCount(), 8u);
}

// The environment starts the weather, updates it with its stage's rain and snow and releases it at
// its deletion; the splatter draws only while the stage's rain is 0.01 or more.
TEST_F(gfxPlanetEnvironmentTest, TheWeatherLivesWithTheEnvironmentAndTakesTheStagesAmounts)
{
    pmTestControl control(pmBackEnd_Null, 64, 64);
    pmShaderSymbols_Startup(1024);
    gfxLevelEnvironmentSettings* level = Level("global/environment", "default");
    level->StageList[0].Rain = 0.5f;
    gfxPlanetEnvironment& environment = Environment("default");
    ASSERT_TRUE(gfxWeather_IsInitialised());
    EXPECT_NE(gfxWeather_GetResources().splatterDecl, nullptr);
    // The spawn rate is scaled by the stage's rain and the time step, so 100 gives a whole number
    // of drops for the check below.
    gfxWeather_GetSplatter().SetSpawnRate(100.0f);
    environment.Update(0.1f);  // 100 x 0.5 x 0.1
    EXPECT_EQ(gfxWeather_GetSplatter().GetActiveCount(), 5);
    gfxWeather_RenderSplatter();
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 5);
    // Just under the limit of 0.01. The five drops stay in the list because the update is skipped,
    // yet none is drawn: the active count and the quads drawn are separate checks.
    environment.GetStage()->Rain = 0.009f;
    environment.Update(0.1f);
    EXPECT_EQ(gfxWeather_GetSplatter().GetActiveCount(), 5);  // no update below 0.01
    gfxWeather_RenderSplatter();
    EXPECT_EQ(gfxWeather_GetSplatterQuadsDrawn(), 0);
    gfxWeather_GetSplatter().SetSpawnRate(0.0f);
    // Destroyed here and not left to TearDown: the weather releases its resources with the
    // environment, which has to happen before the shader symbols and the device go. The splatter
    // can still be asked afterwards and is empty.
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_FALSE(gfxWeather_IsInitialised());
    EXPECT_EQ(gfxWeather_GetSplatter().GetActiveCount(), 0);
    EXPECT_EQ(gfxWeather_GetResources().splatterDecl, nullptr);
    pmShaderSymbols_Shutdown();
}

TEST_F(gfxPlanetEnvironmentTest, TheStageChoosesTheShadowCastersAndTheEnvironmentOwnsTheLevelsCity)
{
    Level("global/environment", "default");
    gfxPlanetEnvironment& environment = Environment("default");
    // Step 63: the stage's bits, whatever was set before.
    for (int32_t bits : {2, 5, 0, 15})
    {
        environment.GetStage()->SceneShadowsBits = bits;
        environment.ConfigureSceneShadows();
        EXPECT_EQ(slSceneShadow_GetCasterBits(), uint32_t(bits));
    }
    // No city named: none is made and the polled steps end at once.
    environment.CreateCityScape("", 8);
    EXPECT_EQ(environment.GetCityScape(), nullptr);
    EXPECT_FALSE(environment.StreamCityScape());
    EXPECT_FALSE(environment.IsCityScapeStreaming());
    // A city made before the load (the front end's caching) is the environment's; its deletion
    // takes the city with it.
    gfxCityScape* city = gfxCityScape::CreateInstance();
    // The instance already exists, so it is taken over and no second city is made. Nothing has
    // been requested for it, so streaming ends at the first poll.
    environment.CreateCityScape("demo", 8);
    EXPECT_EQ(environment.GetCityScape(), city);
    EXPECT_FALSE(environment.StreamCityScape()) << "nothing requested";
    EXPECT_FALSE(environment.IsCityScapeStreaming());
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(gfxCityScape::GetInstance(), nullptr);
}
TEST_F(gfxPlanetEnvironmentTest, WithoutACameraStartThePrestreamWarnsOnceAndStreamsWithoutPrefill)
{
    Level("global/environment", "default");
    gfxPlanetEnvironment& environment = Environment("default");
    // A terrain made before the load (the front end's caching) is the environment's.
    gfxLevelTerrain* terrain = gfxLevelTerrain::CreateInstance();
    // The existing terrain is adopted, as the pointer check shows, and from here on the
    // environment deletes it.
    environment.CreateTerrain();
    ASSERT_EQ(environment.GetLevelTerrain(), terrain);
    // The mission names no cutscene: one warning, the streaming goes on without a camera.
    twLogCapture log;
    // Called twice because a load polls this step until it returns false; the warning must not
    // repeat with every poll.
    EXPECT_FALSE(environment.PrestreamTerrain());
    EXPECT_FALSE(environment.PrestreamTerrain());
    const std::string text = log.Text();
    const std::string warning =
        "Invalid camera start position and camera target position. Unable to prestream terrain chunks";
    const size_t first = text.find(warning);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching again from one character after the first match finds only a second warning, so
    // npos means there was exactly one.
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "warned once";
    EXPECT_FALSE(terrain->WasPrefilled());
    // The environment's deletion takes the terrain first.
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(gfxLevelTerrain::GetInstance(), nullptr);
}
// The front end's terrain made ahead ("CacheTerrain"): the level layout's terrain, else the current
// mission's, made once and the environment held for the mission; the mission's Initialise takes
// it over with its terrain; a terrain made for another level than the one loading is remade.
TEST_F(gfxPlanetEnvironmentTest, ATerrainMadeAheadIsHeldForTheMissionAndRemadeForAnotherLevel)
{
    Level("global/environment", "default");
    meGameState* state = meGameState::GetInstance();
    state->SetMissionName("default");
    state->EnableTerrain = true;
    twLogCapture log;
    // Created but not initialised: the terrain can be made ahead before any mission has chosen its
    // environment record.
    gfxPlanetEnvironment* environment = gfxPlanetEnvironment_Create();
    // No terrain named: nothing made, nothing held.
    environment->CacheTerrain();
    EXPECT_EQ(environment->GetLevelTerrain(), nullptr);
    EXPECT_FALSE(environment->IsHeldForMission());

    state->GetLevelLayout().terrainName = "ahead_a";
    environment->CacheTerrain();
    gfxLevelTerrain* ahead = environment->GetLevelTerrain();
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(ahead->GetName(), "ahead_a");
    EXPECT_TRUE(environment->IsHeldForMission());
    // A repeated call must keep the terrain; making it again would throw away what the first call
    // had loaded and leave pointers to it dangling.
    environment->CacheTerrain();
    EXPECT_EQ(environment->GetLevelTerrain(), ahead) << "made once";

    // A plane screen lit its plane with it and is done: back to made ahead, the terrain kept.
    environment->LoadPlaneSettings("none");
    // Neither "none" nor "non" has a record, so the screen falls back to "default".
    // EndPlaneScreenMode must undo only the initialisation, since the terrain is still meant for
    // the mission.
    EXPECT_TRUE(environment->IsInitialised());
    environment->EndPlaneScreenMode();
    EXPECT_FALSE(environment->IsInitialised());
    EXPECT_EQ(environment->GetLevelTerrain(), ahead);

    // The mission's load: its environment from here on, the same terrain.
    environment->Initialise();
    // Initialise ends the hold, and CreateTerrain then finds a terrain whose name matches the
    // level layout's and keeps it.
    EXPECT_FALSE(environment->IsHeldForMission());
    environment->CreateTerrain();
    EXPECT_EQ(environment->GetLevelTerrain(), ahead);
    EXPECT_EQ(gfxLevelTerrain::GetInstance(), ahead);

    // Another level loading: the terrain made for the first goes, the second's is made.
    state->GetLevelLayout().terrainName = "ahead_b";
    // The name no longer matches, so the old terrain is deleted and "ahead" dangles from here on.
    // The checks compare the name and not the old pointer, because the new terrain could be given
    // the same address.
    environment->CreateTerrain();
    ASSERT_NE(environment->GetLevelTerrain(), nullptr);
    EXPECT_EQ(environment->GetLevelTerrain()->GetName(), "ahead_b");
    EXPECT_EQ(gfxLevelTerrain::GetInstance(), environment->GetLevelTerrain());
    gfxPlanetEnvironment::DestroyInstance();
    EXPECT_EQ(gfxLevelTerrain::GetInstance(), nullptr);
}
} // namespace
