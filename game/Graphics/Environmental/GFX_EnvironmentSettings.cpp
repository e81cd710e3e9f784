/*
 * Binds the environment record classes to the database and carries stage edits through to the
 * full-screen effects. Each registration block lists the fields of its class that the database can
 * reach, and the type accessors further down let an object report its registered class. An edit to
 * a stage's depth of field or shadow bits goes through a static callback to
 * gfxStageSettings_Changed, which acts only through the function pointers kept in s_stageHooks.
 * The far-clip check stands apart: it reads a level's stages and reports those that reach too far.
 */
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"

#include <cstring>

#include "Database/DB_Registration.h"
#include "Debugging/CR_Debug.h"

namespace
{
// The one set of hooks shared by all stages, replaced whole by gfxStageSettings_SetHooks. Its
// pointers start null and gfxStageSettings_Changed tests each before calling it, so an edit made
// before the graphics sets them does nothing, and passing a default-made struct disconnects them
// again.
gfxStageSettingsHooks s_stageHooks;

// Adapts the database's change callback to gfxStageSettings_Changed. The cast has no type check,
// so this may be attached only to attributes of gfxStageSettings, as the registration below does.
void gfxStageSettings_AttributeChanged(const dbAttributeChangeInfo* info)
{
    // A change without an info or an object is ignored, since there is no stage to apply.
    if (info != nullptr && info->GetObject() != nullptr)
        gfxStageSettings_Changed(*static_cast<const gfxStageSettings*>(info->GetObject()));
}
} // namespace

// Base of the lighting sets. The derived sets below name it as their parent and list only the
// fields they add, so a colour common to all sets belongs here.
DB_REGISTER_CLASS(gfxCommonLightingSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Active);
    DB_ATTRIBUTE(LightAmbient);
    DB_ATTRIBUTE(LightAmbient2);
    DB_ATTRIBUTE(LightSpecular);
    DB_ATTRIBUTE(LightDiffuse);
}

// Used for both the player plane and the player chrome plane of a level, so a field added here
// appears in both. The three multipliers start at 0, not at a neutral 1.
DB_REGISTER_CLASS(gfxCommonLightingSettingsPlayerPlane, gfxCommonLightingSettings)
{
    DB_ATTRIBUTE(PlayerPlaneSpecMult);
    DB_ATTRIBUTE(PlayerPlaneDiffMult);
    DB_ATTRIBUTE(PlayerPlaneAmbientMult);
    DB_ATTRIBUTE(LitDiffuseFalloff);
    DB_ATTRIBUTE(LitAmbientFill);
    DB_ATTRIBUTE(ShadowColor);
}

// The multipliers come in a close and a far set, with the two distances that go with them. All
// eight start at 0.
DB_REGISTER_CLASS(gfxCommonLightingSettingsNPCPlane, gfxCommonLightingSettings)
{
    DB_ATTRIBUTE(NPCPlaneSpecMultClose);
    DB_ATTRIBUTE(NPCPlaneDiffMultClose);
    DB_ATTRIBUTE(NPCPlaneAmbientMultClose);
    DB_ATTRIBUTE(NPCPlaneSpecMultFar);
    DB_ATTRIBUTE(NPCPlaneDiffMultFar);
    DB_ATTRIBUTE(NPCPlaneAmbientMultFar);
    DB_ATTRIBUTE(NPCPlaneCloseDistance);
    DB_ATTRIBUTE(NPCPlaneFarDistance);
    DB_ATTRIBUTE(LitDiffuseFalloff);
    DB_ATTRIBUTE(LitAmbientFill);
    DB_ATTRIBUTE(ShadowColor);
}

DB_REGISTER_CLASS(gfxCommonLightingSettingsCityscape, gfxCommonLightingSettings)
{
    DB_ATTRIBUTE(LitShadParm);
}

// Has the cityscape's LitShadParm and a ShadowColor besides, but both start at zero here, while
// the cityscape set starts its LitShadParm at (0.1, 2, 0, 0).
DB_REGISTER_CLASS(gfxCommonLightingSettingsTrees, gfxCommonLightingSettings)
{
    DB_ATTRIBUTE(ShadowColor);
    DB_ATTRIBUTE(LitShadParm);
}

DB_REGISTER_CLASS(gfxCommonLightingSettingsTerrain, gfxCommonLightingSettings)
{
    DB_ATTRIBUTE(LitShadParm);
}

DB_REGISTER_CLASS(gfxFogSettings, dbNamedObject)
{
    DB_ATTRIBUTE(FogDensity);
    DB_ATTRIBUTE(FogOpaqueDistance);
    DB_ATTRIBUTE(FogAltitudeDensity);
    DB_ATTRIBUTE(FogOpaqueHeight);
    DB_ATTRIBUTE(FogColor);
}

DB_REGISTER_CLASS(gfxLightSettings, dbNamedObject)
{
    DB_ATTRIBUTE(LightAmbient);
    DB_ATTRIBUTE(LightAmbient2);
    DB_ATTRIBUTE(LightSpecular);
    DB_ATTRIBUTE(LightDiffuse);
    DB_ATTRIBUTE(Contrast);
    DB_ATTRIBUTE(ContrastCenter);
    DB_ATTRIBUTE(Desaturation);
    DB_ATTRIBUTE(ColorAdjustEnable);
    DB_ATTRIBUTE(ColorHighLight);
    DB_ATTRIBUTE(ColorHighLightAlpha);
    DB_ATTRIBUTE(ColorLowLight);
    DB_ATTRIBUTE(ColorLowLightAlpha);
    DB_ATTRIBUTE(ColorMidLight);
    DB_ATTRIBUTE(ColorMidLightAlpha);
    DB_ATTRIBUTE(Brightness);
    DB_ATTRIBUTE(ToneDiffuse);
    DB_ATTRIBUTE(ToneSpecular);
    DB_ATTRIBUTE(Mood);
    DB_ATTRIBUTE(TerrainSpecularCutoff);
    DB_ATTRIBUTE(TerrainSpecularIntensity);
    DB_ATTRIBUTE(TerrainVertexNormalBias);
    DB_ATTRIBUTE(BloomParam);
    DB_ATTRIBUTE(BrightPassParam);
    DB_ATTRIBUTE(LitDiffuseFalloff);
    DB_ATTRIBUTE(LitAmbientFill);
    DB_ATTRIBUTE(ShadowPerc);
    DB_ATTRIBUTE(ShadowColor);
    DB_ATTRIBUTE(LitShadParm);
}

// The names stand in the order of the enum's values, 0 to 4, so "lens1" goes with
// gfxLensFlareTexture_Lens1 and "lens5" with gfxLensFlareTexture_Lens5. A new value needs its name
// at the same place in this list.
DB_REGISTER_ENUM(gfxLensFlareTextureName, "lens1", "lens2", "lens3", "lens4", "lens5")

DB_REGISTER_CLASS(gfxLensFlareSettings, dbNamedObject)
{
    DB_ATTRIBUTE(DistAlongLine);
    DB_ATTRIBUTE(Size);
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(Color);
}

DB_REGISTER_CLASS(gfxLensFlareTimedSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Id);
    DB_ATTRIBUTE(Active);
    DB_ATTRIBUTE(BaseDistAlongLine);
    DB_ATTRIBUTE(DistAlongLine);
    DB_ATTRIBUTE(Size);
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(Color);
}

// specularPower, specularStrength and sunHaloColorCurrent are members too but are left out, so
// they are not reachable as attributes; SunHaloColor is the halo colour that data can set.
DB_REGISTER_CLASS(gfxSunSettings, dbNamedObject)
{
    DB_ATTRIBUTE(SunColor);
    DB_ATTRIBUTE(SunRadius);
    DB_ATTRIBUTE(SunNearClip);
    DB_ATTRIBUTE(SunFarClip);
    DB_ATTRIBUTE(SunHaloRadius);
    DB_ATTRIBUTE(SunBackRadius);
    DB_ATTRIBUTE(ObscuredSunFlareAlpha);
    DB_ATTRIBUTE(SunHaloColor);
    DB_ATTRIBUTE(SunGlareColor);
    DB_ATTRIBUTE(MoonColor);
    DB_ATTRIBUTE(MoonRadius);
    DB_ATTRIBUTE(LensFlareList);
    DB_ATTRIBUTE(LensFlareTimedList);
}

DB_REGISTER_CLASS(gfxCityscapeSettings, dbNamedObject)
{
    DB_ATTRIBUTE(MaxShadowsDistance);
    DB_ATTRIBUTE(FadeShadowsDistance);
    DB_ATTRIBUTE(MaxShadowDistImpostors);
    DB_ATTRIBUTE(CityscapeShadowsAmount);
    DB_ATTRIBUTE(CityscapeShadowsLength);
    DB_ATTRIBUTE(CityscapeShininess);
    DB_ATTRIBUTE(CityscapeShadowCorrection);
    DB_ATTRIBUTE(CityscapeMipLodBiasDiffuse);
    DB_ATTRIBUTE(CityscapeMipLodBiasSpecular);
    DB_ATTRIBUTE(ImpostorMipLodBias);
    DB_ATTRIBUTE(DamageTextureBias);
}

// depthOfFieldApplied is left out on purpose: it is state set when the stage is selected, not
// data, and gfxStageSettings_Changed relies on it to choose the blur mode.
DB_REGISTER_CLASS(gfxStageSettings, dbNamedObject)
{
    DB_ATTRIBUTE(ZNear);
    DB_ATTRIBUTE(ZFar);
    DB_ATTRIBUTE(Rain);
    DB_ATTRIBUTE(Snow);
    DB_ATTRIBUTE(BloomSize);
    DB_ATTRIBUTE(BloomThreshold);
    // These five attributes report their edits, so a change shows at once in the running effects.
    // The others are plain and call nothing here when edited.
    DB_ATTRIBUTE_NOTIFY(DepthOfFieldFocalDepth, &gfxStageSettings_AttributeChanged);
    DB_ATTRIBUTE_NOTIFY(DepthOfFieldFocalRange, &gfxStageSettings_AttributeChanged);
    DB_ATTRIBUTE_NOTIFY(DepthOfFieldBlurSize, &gfxStageSettings_AttributeChanged);
    DB_ATTRIBUTE_NOTIFY(DepthOfFieldEnabled, &gfxStageSettings_AttributeChanged);
    // Runs the same handler as the depth-of-field fields, which does not read the bits: an edit
    // here only applies the focus and blur mode again. The default of 15 sets the three named
    // casters (1 + 2 + 4) and bit 8.
    DB_ATTRIBUTE_NOTIFY(SceneShadowsBits, &gfxStageSettings_AttributeChanged);
    // The four blocks are held by value, so each stage has its own fog, light, sun and cityscape
    // settings and an edit to one stage leaves the others as they were.
    DB_ATTRIBUTE(FogSettings);
    DB_ATTRIBUTE(LightSettings);
    DB_ATTRIBUTE(SunSettings);
    DB_ATTRIBUTE(CityScapeSettings);
}

DB_REGISTER_CLASS(gfxBuildingFireLightSettings, dbNamedObject)
{
    DB_ATTRIBUTE(LightColor);
    DB_ATTRIBUTE(GlobalLightSizeNormalised);
    DB_ATTRIBUTE(DirectionalLightSizeNormalised);
    DB_ATTRIBUTE(LightSizeFlickerNormalised);
    DB_ATTRIBUTE(IntensityFlicker);
    DB_ATTRIBUTE(Intensity);
    DB_ATTRIBUTE(Reflectivity);
    DB_ATTRIBUTE(SunShadowAmount);
}

DB_REGISTER_CLASS(gfxSpotlightSettings, dbNamedObject)
{
    DB_ATTRIBUTE(StartSize);
    DB_ATTRIBUTE(EndSize);
    DB_ATTRIBUTE(StartAlpha);
    DB_ATTRIBUTE(EndAlpha);
    DB_ATTRIBUTE(StartColor);
    DB_ATTRIBUTE(EndColor);
    DB_ATTRIBUTE(StartIntensity);
    DB_ATTRIBUTE(EndIntensity);
    DB_ATTRIBUTE(FadeMax0to1);
    DB_ATTRIBUTE(FadeStartDist);
    DB_ATTRIBUTE(FadePeakDist);
}

// The tilt array is a member but not an attribute, so it keeps the values given in the header
// unless code changes it.
DB_REGISTER_CLASS(gfxWeatherSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Rain);
    DB_ATTRIBUTE(Snow);
}

DB_REGISTER_CLASS(gfxOceanSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Enabled);
    DB_ATTRIBUTE(Height);
    DB_ATTRIBUTE(NoiseFallOff);
    DB_ATTRIBUTE(AnimationSpeed);
    DB_ATTRIBUTE(AnimationMulti);
    DB_ATTRIBUTE(NoiseScale);
    DB_ATTRIBUTE(NoiseStrength);
    DB_ATTRIBUTE(WaterColor);
    DB_ATTRIBUTE(CloudShadow);
    DB_ATTRIBUTE(ExtraDiffuseCloudShadow);
    DB_ATTRIBUTE(WhiteCapsAlpha);
    DB_ATTRIBUTE(WhiteCapsMapSize);
    DB_ATTRIBUTE(WhiteCapsSpecularStrength);
    DB_ATTRIBUTE(WhiteCapsSpecularShininess);
    DB_ATTRIBUTE(WhiteCapsSpeed);
    DB_ATTRIBUTE(WhiteCapsAmount);
    DB_ATTRIBUTE(SpecularShininess);
    DB_ATTRIBUTE(SpecularStrength);
    DB_ATTRIBUTE(DepthAdjColorMin);
    DB_ATTRIBUTE(DepthAdjColorMax);
    DB_ATTRIBUTE(DepthAdjCenter);
    DB_ATTRIBUTE(DepthAdjWidth);
    DB_ATTRIBUTE(DepthAdjHeight);
    DB_ATTRIBUTE(FlowDirection);
    DB_ATTRIBUTE(FlowSpeed);
    DB_ATTRIBUTE(Reflectance);
    DB_ATTRIBUTE(ReflectionHeight);
    DB_ATTRIBUTE(ReflectionAmbientBoost);
    DB_ATTRIBUTE(ReflectionLightBoost);
    DB_ATTRIBUTE(ShipReflectionsEnabled);
    DB_ATTRIBUTE(ShipReflectionColorMultiplier);
    DB_ATTRIBUTE(OceanGeoReflectionDistortionFactor);
}

DB_REGISTER_CLASS(gfxShinyWaterSettings, dbNamedObject)
{
    // Registered as the plain int32_t it is, not as an enum: data gives the number, 0 for the old
    // water and 1 for the shiny water.
    DB_ATTRIBUTE(Implementation);
    DB_ATTRIBUTE(SunSpecularExponent);
    DB_ATTRIBUTE(SunSpecularIntensity);
    DB_ATTRIBUTE(VisibleDepth);
    DB_ATTRIBUTE(DeepWaterColour);
    DB_ATTRIBUTE(MinimumReflectance);
    DB_ATTRIBUTE(MaximumReflectance);
    DB_ATTRIBUTE(FakeFresnelExponent);
    DB_ATTRIBUTE(ReflectionScatterStrength);
    DB_ATTRIBUTE(RefractionScatterStrength);
    DB_ATTRIBUTE(ScatterAttenuationDistance);
    DB_ATTRIBUTE(DistanceNormalFlattening);
    DB_ATTRIBUTE(FlowSpeedMultiplier);
    DB_ATTRIBUTE(UseGlobalColor);
    DB_ATTRIBUTE(UseGlobalVisibleDepth);
}

// The root record: the lighting sets, ocean, fire lights, spotlights and water are held by value,
// and StageList holds the stages that gfxLevelEnvironmentSettings_ValidateFarClip walks.
DB_REGISTER_CLASS(gfxLevelEnvironmentSettings, dbNamedObject)
{
    DB_ATTRIBUTE(LightingPlayerPlane);
    DB_ATTRIBUTE(LightingPlayerChromePlane);
    DB_ATTRIBUTE(LightingNPCPlane);
    DB_ATTRIBUTE(LightingCrew);
    DB_ATTRIBUTE(LightingCityScape);
    DB_ATTRIBUTE(LightingCityScapeTrees);
    DB_ATTRIBUTE(LightingTerrain);
    DB_ATTRIBUTE(SunAlpha);
    DB_ATTRIBUTE(SunTheta);
    DB_ATTRIBUTE(IsDayTime);
    DB_ATTRIBUTE(IsGlareEnabled);
    DB_ATTRIBUTE(MaxLandmarkTypes);
    DB_ATTRIBUTE(MaxLod0Landmarks);
    DB_ATTRIBUTE(StageList);
    DB_ATTRIBUTE(Oceaninfo);
    DB_ATTRIBUTE(SkyboxHeight);
    DB_ATTRIBUTE(SkyboxRotation);
    DB_ATTRIBUTE(ShininessShips);
    DB_ATTRIBUTE(ShininessLandmarks);
    DB_ATTRIBUTE(ShininessVehicles);
    DB_ATTRIBUTE(SoftCloudThreshold);
    DB_ATTRIBUTE(BuildingFireLights);
    DB_ATTRIBUTE(Spotlights);
    DB_ATTRIBUTE(Use2DTextureAndModel);
    DB_ATTRIBUTE(IsSnowTerrainLevel);
    DB_ATTRIBUTE(LoadTorpedoEffects);
    DB_ATTRIBUTE(IsHighAltitudeLevel);
    DB_ATTRIBUTE(ShinyWater);
}

// Defines the static type accessor that each class declares in the header. The virtual
// GetObjectType forwards to it, so an object seen through a base pointer still reports its own
// class. A new settings class needs a line below as well as its registration block, or its
// accessor stays undefined at link time.
#define GFX_ENVIRONMENT_TYPE(T)                                                                                        \
    dbObjectType* T::GetStaticObjectType() { return dbClassTypeCache<T>::Get(); }
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettings)
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettingsPlayerPlane)
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettingsNPCPlane)
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettingsCityscape)
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettingsTrees)
GFX_ENVIRONMENT_TYPE(gfxCommonLightingSettingsTerrain)
GFX_ENVIRONMENT_TYPE(gfxFogSettings)
GFX_ENVIRONMENT_TYPE(gfxLightSettings)
GFX_ENVIRONMENT_TYPE(gfxLensFlareSettings)
GFX_ENVIRONMENT_TYPE(gfxLensFlareTimedSettings)
GFX_ENVIRONMENT_TYPE(gfxSunSettings)
GFX_ENVIRONMENT_TYPE(gfxCityscapeSettings)
GFX_ENVIRONMENT_TYPE(gfxStageSettings)
GFX_ENVIRONMENT_TYPE(gfxBuildingFireLightSettings)
GFX_ENVIRONMENT_TYPE(gfxSpotlightSettings)
GFX_ENVIRONMENT_TYPE(gfxWeatherSettings)
GFX_ENVIRONMENT_TYPE(gfxOceanSettings)
GFX_ENVIRONMENT_TYPE(gfxShinyWaterSettings)
GFX_ENVIRONMENT_TYPE(gfxLevelEnvironmentSettings)
#undef GFX_ENVIRONMENT_TYPE

void gfxStageSettings_SetHooks(const gfxStageSettingsHooks& hooks) { s_stageHooks = hooks; }

// Pushes the stage's focus first, then the blur mode. Each hook is optional, and a missing one
// skips just its own step.
void gfxStageSettings_Changed(const gfxStageSettings& stage)
{
    float depth = 0.0f, range = 0.0f, blur = 0.0f;
    // False when there is no getFocus hook or it has nothing to report; the zeros above are then
    // never compared and the focus is set regardless.
    const bool known = s_stageHooks.getFocus != nullptr && s_stageHooks.getFocus(&depth, &range, &blur);
    // Skips the call when the effects already hold exactly these values. With a current focus of
    // 75, 5000, 0.5 and a stage of 75, 5000, 0.8, only the blur size differs, yet all three values
    // are sent.
    if (s_stageHooks.setFocus != nullptr &&
        (!known || depth != stage.DepthOfFieldFocalDepth || range != stage.DepthOfFieldFocalRange ||
         blur != stage.DepthOfFieldBlurSize))
        s_stageHooks.setFocus(stage.DepthOfFieldFocalDepth, stage.DepthOfFieldFocalRange, stage.DepthOfFieldBlurSize);
    // Only a stage selected with depth of field on may switch the current mode between 1 and 0.
    // For any other stage the default mode is asked for, whatever DepthOfFieldEnabled says.
    if (stage.depthOfFieldApplied)
    {
        if (s_stageHooks.setBlurMode != nullptr)
            s_stageHooks.setBlurMode(stage.DepthOfFieldEnabled ? 1 : 0);
    }
    else if (s_stageHooks.setDefaultBlurMode != nullptr)
        s_stageHooks.setDefaultBlurMode();
}

bool gfxLevelEnvironmentSettings_ValidateFarClip(const gfxLevelEnvironmentSettings& level)
{
    // The name may be null: such a level gets no exemption and is reported with an empty name.
    const char* name = level.GetName();
    // The match is case-sensitive and may fall anywhere in the name, so "BOURGET" is not exempt.
    // An exempt level returns before any stage is looked at.
    if (name != nullptr && (std::strstr(name, "bourget") != nullptr || std::strstr(name, "Bourget") != nullptr))
        return true;
    bool ok = true;
    // Goes on after a failure so that, where the error call returns, each offending stage is
    // reported. A level without stages passes.
    for (uint32_t i = 0; i < level.StageList.size(); ++i)
    {
        const float zFar = level.StageList[i].ZFar;
        // The limit itself is allowed: 10000 passes, as does the default of 8000, while 12000 in
        // the third stage is reported as 12000.000 m in stage 2, counted from zero.
        if (zFar > 10000.0f)
        {
            // The casts make the arguments match %0.3f and %i, which a variadic call does not
            // convert by itself.
            crDebug_FatalError("Level %s has far clip set to more than 10,000 ( %0.3f m ) in stage %i",
                               name != nullptr ? name : "", double(zFar), int(i));
            ok = false;
        }
    }
    return ok;
}
