#pragma once
// A level's look as data: the level environment record ("global/environment/<level>") with its
// lighting sets, sun angles, sky, ocean and water settings and its list of stages; each stage
// holds clip planes, weather, bloom, depth of field, scene-shadow casters, fog, light, sun and
// cityscape settings. Registered with the database; read by the planet environment.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

// The colours of one lighting set. Inactive: the stage's light colours are used instead.
class gfxCommonLightingSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    bool Active = false;
    maVector4D LightAmbient = maVector4D(0.7f, 0.7f, 0.7f, 1.0f);
    maVector4D LightAmbient2 = maVector4D(0.7f, 0.7f, 0.7f, 1.0f);
    maVector4D LightSpecular = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    maVector4D LightDiffuse = maVector4D(0.5f, 0.5f, 0.5f, 1.0f);
};

class gfxCommonLightingSettingsPlayerPlane : public gfxCommonLightingSettings
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float PlayerPlaneSpecMult = 0.0f;
    float PlayerPlaneDiffMult = 0.0f;
    float PlayerPlaneAmbientMult = 0.0f;
    float LitDiffuseFalloff = 1.2f;
    float LitAmbientFill = 1.0f;
    maVector4D ShadowColor = maVector4D(0.05f, 0.1f, 0.2f, 1.0f);
};

class gfxCommonLightingSettingsNPCPlane : public gfxCommonLightingSettings
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float NPCPlaneSpecMultClose = 0.0f;
    float NPCPlaneDiffMultClose = 0.0f;
    float NPCPlaneAmbientMultClose = 0.0f;
    float NPCPlaneSpecMultFar = 0.0f;
    float NPCPlaneDiffMultFar = 0.0f;
    float NPCPlaneAmbientMultFar = 0.0f;
    float NPCPlaneCloseDistance = 0.0f;
    float NPCPlaneFarDistance = 0.0f;
    float LitDiffuseFalloff = 1.2f;
    float LitAmbientFill = 1.0f;
    maVector4D ShadowColor = maVector4D(0.05f, 0.1f, 0.2f, 1.0f);
};

class gfxCommonLightingSettingsCityscape : public gfxCommonLightingSettings
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector4D LitShadParm = maVector4D(0.1f, 2.0f, 0.0f, 0.0f);
};

class gfxCommonLightingSettingsTrees : public gfxCommonLightingSettings
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector4D ShadowColor = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D LitShadParm = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
};

class gfxCommonLightingSettingsTerrain : public gfxCommonLightingSettings
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector4D LitShadParm = maVector4D(0.2f, 2.0f, 0.0f, 0.0f);
};

class gfxFogSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float FogDensity = 0.0f;
    float FogOpaqueDistance = 0.0f;
    float FogAltitudeDensity = 0.1f;
    float FogOpaqueHeight = 0.0f;
    maVector4D FogColor = maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
};

class gfxLightSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector4D LightAmbient = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D LightAmbient2 = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D LightSpecular = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D LightDiffuse = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    float Contrast = 0.0f;
    float ContrastCenter = 0.5f;
    float Desaturation = 0.0f;
    bool ColorAdjustEnable = false;
    maVector3D ColorLowLight = maVector3D(0.0f, 0.0f, 0.0f);
    float ColorLowLightAlpha = 0.0f;
    maVector3D ColorMidLight = maVector3D(0.0f, 0.0f, 0.0f);
    float ColorMidLightAlpha = 0.0f;
    maVector3D ColorHighLight = maVector3D(0.0f, 0.0f, 0.0f);
    float ColorHighLightAlpha = 0.0f;
    float Brightness = 0.0f;
    float Mood = 0.0f;
    float ToneDiffuse = 0.0f;
    float ToneSpecular = 0.0f;
    maVector2D BloomParam = maVector2D(2.1f, 1.0f);
    maVector2D BrightPassParam = maVector2D(0.9f, 0.1f);
    float LitDiffuseFalloff = 1.1f;
    float LitAmbientFill = 1.0f;
    float ShadowPerc = 0.6f;
    maVector4D ShadowColor = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
    maVector4D LitShadParm = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    float TerrainSpecularCutoff = 0.8f;
    float TerrainSpecularIntensity = 0.1f;
    float TerrainVertexNormalBias = 1.0f;
};

// Quarter of the combined flare texture an element draws.
enum gfxLensFlareTextureName : int32_t
{
    gfxLensFlareTexture_Lens1 = 0,
    gfxLensFlareTexture_Lens2 = 1,
    gfxLensFlareTexture_Lens3 = 2,
    gfxLensFlareTexture_Lens4 = 3,
    gfxLensFlareTexture_Lens5 = 4,
};

// One element of the flare line: its place (0 the view centre, -1 the sun, +1 mirrored beyond
// the centre), size (the quad is Size x 6 wide), texture quarter and colour.
class gfxLensFlareSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float DistAlongLine = 0.0f;
    float Size = 0.0f;
    gfxLensFlareTextureName TextureName = gfxLensFlareTexture_Lens1;
    maVector4D Color = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
};

// A timed flare element: drawn on the flare line from its base, sliding along it at
// DistAlongLine line units a second while active (gfxLensFlare::TimedFlare); the id lets it be
// turned on and off.
class gfxLensFlareTimedSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    int32_t Id = 0;
    bool Active = true;
    float BaseDistAlongLine = 0.0f;
    float DistAlongLine = 0.0f;
    float Size = 0.0f;
    gfxLensFlareTextureName TextureName = gfxLensFlareTexture_Lens1;
    maVector4D Color = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
};

class gfxSunSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Read by the water; not exposed.
    float specularPower = 0.0f;
    float specularStrength = 0.0f;
    maVector4D SunColor = maVector4D(1.2f, 0.4f, 0.1f, 1.0f);
    float SunRadius = 500.0f;
    float SunNearClip = 1.0f;
    float SunFarClip = 20000.0f;
    maVector4D SunHaloColor = maVector4D(1.2f, 0.4f, 0.1f, 1.0f);
    maVector4D sunHaloColorCurrent = maVector4D(1.2f, 0.4f, 0.1f, 1.0f);
    float SunHaloRadius = 200.0f;
    float SunBackRadius = 300.0f;
    float ObscuredSunFlareAlpha = 0.0f;
    maVector4D SunGlareColor = maVector4D(1.0f, 0.4f, 0.1f, 1.0f);
    maVector4D MoonColor = maVector4D(0.75f, 1.0f, 1.0f, 1.0f);
    float MoonRadius = 0.03f;
    dbVector<gfxLensFlareSettings> LensFlareList;
    dbVector<gfxLensFlareTimedSettings> LensFlareTimedList;
};

class gfxCityscapeSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float MaxShadowsDistance = 1225.0f;
    float FadeShadowsDistance = 200.0f;
    float MaxShadowDistImpostors = 1225.0f;
    float CityscapeShadowsAmount = 0.0f;
    float CityscapeShadowsLength = 0.5f;
    float CityscapeShininess = 0.0f;
    float CityscapeShadowCorrection = 1.0f;
    float CityscapeMipLodBiasDiffuse = 0.0f;
    float CityscapeMipLodBiasSpecular = 0.0f;
    float ImpostorMipLodBias = 0.0f;
    float DamageTextureBias = 0.0f;
};

// Which geometry casts scene shadows.
enum : int32_t
{
    gfxSceneShadows_CityScape = 1,
    gfxSceneShadows_Terrain = 2,
    gfxSceneShadows_Landmarks = 4,
};

class gfxStageSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float ZNear = 1.0f;
    float ZFar = 8000.0f;
    float Rain = 0.0f;
    float Snow = 0.0f;
    float BloomSize = 0.6f;
    float BloomThreshold = 0.2f;
    float DepthOfFieldFocalDepth = 75.0f;
    float DepthOfFieldFocalRange = 5000.0f;
    float DepthOfFieldBlurSize = 0.8f;
    bool DepthOfFieldEnabled = true;
    // Set when the stage is selected with depth of field on; not exposed.
    bool depthOfFieldApplied = false;
    int32_t SceneShadowsBits = 15;
    gfxFogSettings FogSettings;
    gfxLightSettings LightSettings;
    gfxSunSettings SunSettings;
    gfxCityscapeSettings CityScapeSettings;
};

class gfxBuildingFireLightSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    maVector4D LightColor = maVector4D(0.501961f, 0.25098f, 0.12549f, 1.0f);
    float GlobalLightSizeNormalised = 1.0f;
    float DirectionalLightSizeNormalised = 2.5f;
    float LightSizeFlickerNormalised = 0.05f;
    float IntensityFlicker = 1.0f;
    float Intensity = 5.0f;
    float Reflectivity = 0.01f;
    float SunShadowAmount = 0.0f;
};

class gfxSpotlightSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float StartSize = 40.0f;
    float EndSize = 120.0f;
    float StartAlpha = 0.3f;
    float EndAlpha = 0.7f;
    float StartColor = 0.3f;
    float EndColor = 0.2f;
    float StartIntensity = 1.0f;
    float EndIntensity = 0.4f;
    float FadeMax0to1 = 0.0f;
    float FadeStartDist = 0.0f;
    float FadePeakDist = 0.0f;
};

class gfxWeatherSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float Rain = 0.0f;
    float Snow = 0.0f;
    float tilt[4] = {4.0f, 0.0f, -75.0f, 0.0f};
};

// The level's ocean as far as the environment reads it (the ocean's own fields come with it).
class gfxOceanSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    bool Enabled = true;
    float Height = 0.0f;
    float NoiseFallOff = 0.58f;
    float AnimationSpeed = 1.4f;
    float AnimationMulti = 1.27f;
    float NoiseScale = 0.07f;
    float NoiseStrength = 10.0f;
    maVector4D WaterColor = maVector4D(0.12f, 0.22f, 0.29f, 1.0f);
    float CloudShadow = 0.0f;
    float ExtraDiffuseCloudShadow = 0.0f;
    float WhiteCapsAlpha = 0.0f;
    float WhiteCapsMapSize = 0.0f;
    float WhiteCapsSpecularStrength = 0.0f;
    float WhiteCapsSpecularShininess = 0.0f;
    float WhiteCapsSpeed = 0.0f;
    float WhiteCapsAmount = 0.0f;
    float SpecularShininess = 0.0f;
    float SpecularStrength = 0.0f;
    maVector4D DepthAdjColorMin = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector4D DepthAdjColorMax = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    maVector2D DepthAdjCenter = maVector2D(0.0f, 0.0f);
    float DepthAdjWidth = 0.0f;
    float DepthAdjHeight = 0.0f;
    maVector2D FlowDirection = maVector2D(0.0f, 0.0f);
    float FlowSpeed = 0.001f;
    float Reflectance = 0.0f;
    float ReflectionHeight = 0.0f;
    float ReflectionAmbientBoost = 0.0f;
    float ReflectionLightBoost = 0.0f;
    bool ShipReflectionsEnabled = false;
    float ShipReflectionColorMultiplier = 1.0f;
    float OceanGeoReflectionDistortionFactor = 0.1f;
};

// The level's river and lake look as far as the environment holds it.
class gfxShinyWaterSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    enum Implementation : int32_t
    {
        DisabledUseOldWater = 0,
        ShinyWater = 1,
    };

    int32_t Implementation = DisabledUseOldWater;
    float SunSpecularExponent = 100.0f;
    float SunSpecularIntensity = 5.0f;
    float VisibleDepth = 1200.0f;
    maVector4D DeepWaterColour = maVector4D(0.2f, 0.22f, 0.25f, 1.0f);
    float MinimumReflectance = 0.05f;
    float MaximumReflectance = 0.4f;
    float FakeFresnelExponent = 0.0f;
    float ReflectionScatterStrength = 0.2f;
    float RefractionScatterStrength = 0.3f;
    float ScatterAttenuationDistance = 1000.0f;
    float DistanceNormalFlattening = 0.0f;
    float FlowSpeedMultiplier = 1.0f;
    bool UseGlobalColor = false;
    bool UseGlobalVisibleDepth = false;
};

class gfxLevelEnvironmentSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    dbVector<gfxStageSettings> StageList;
    gfxCommonLightingSettingsPlayerPlane LightingPlayerPlane;
    gfxCommonLightingSettingsPlayerPlane LightingPlayerChromePlane;
    gfxCommonLightingSettingsNPCPlane LightingNPCPlane;
    gfxCommonLightingSettings LightingCrew;
    gfxCommonLightingSettingsCityscape LightingCityScape;
    gfxCommonLightingSettingsTrees LightingCityScapeTrees;
    gfxCommonLightingSettingsTerrain LightingTerrain;
    gfxOceanSettings Oceaninfo;
    float SunAlpha = 0.36f;
    float SunTheta = 2.91f;
    bool IsDayTime = true;
    bool IsGlareEnabled = true;
    int32_t MaxLandmarkTypes = 128;
    int32_t MaxLod0Landmarks = 2;
    float SkyboxHeight = 0.0f;
    float SkyboxRotation = 0.0f;
    float ShininessShips = 30.0f;
    float ShininessLandmarks = 30.0f;
    float ShininessVehicles = 30.0f;
    float SoftCloudThreshold = 0.0f;
    gfxBuildingFireLightSettings BuildingFireLights;
    gfxSpotlightSettings Spotlights;
    bool Use2DTextureAndModel = false;
    bool IsSnowTerrainLevel = false;
    bool LoadTorpedoEffects = false;
    bool IsHighAltitudeLevel = false;
    gfxShinyWaterSettings ShinyWater;
};

// What a stage's depth-of-field edit changes in the full-screen effects (set by the graphics).
struct gfxStageSettingsHooks
{
    // The current focus (depth, range, blur size); false when there is none to compare with.
    bool (*getFocus)(float* depth, float* range, float* blurSize) = nullptr;
    void (*setFocus)(float depth, float range, float blurSize) = nullptr;
    // Blur mode 1 (depth of field) or 0 (none) as the current mode; or the default mode.
    void (*setBlurMode)(int32_t mode) = nullptr;
    void (*setDefaultBlurMode)() = nullptr;
};
void gfxStageSettings_SetHooks(const gfxStageSettingsHooks& hooks);
// A stage's depth-of-field and shadow edit: the focus and the blur mode follow it.
void gfxStageSettings_Changed(const gfxStageSettings& stage);

// Database validation: unless the record's name holds "bourget" or "Bourget", every stage whose
// ZFar passes 10000 is reported as a fatal error. False when one was.
bool gfxLevelEnvironmentSettings_ValidateFarClip(const gfxLevelEnvironmentSettings& level);
