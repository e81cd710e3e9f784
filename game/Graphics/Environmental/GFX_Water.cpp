#include "Graphics/Environmental/GFX_Water.h"

#include "Debugging/CR_Debug.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "PM_Texture.h"

namespace
{
struct WaterState
{
    bool started = false;
    bool visible = true;
    bool renderingReflection = false;
    maMatrix4x4 reflectionMirror = maMatrix4x4_Identity;
    int32_t reflectionsQuality = 1;
    gfxShinyWaterSettings* shinySettings = nullptr;
    gfxOceanSettings* oceanSettings = nullptr;
    pmTexture* reflectionColour = nullptr;
    pmTexture* reflectionDepth = nullptr;
    float waterColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float waterTime = 0.0f;
};

WaterState s_water;

constexpr float k_depthEpsilon = 1.1920929e-7f;

void ClearTargets()
{
    s_water.reflectionColour = nullptr;
    s_water.reflectionDepth = nullptr;
}
} // namespace

namespace gfxWater
{
void Startup(bool /*createOcean*/, gfxOceanSettings* oceanSettings, gfxShinyWaterSettings* shinySettings)
{
    if (s_water.started)
        crDebug_FatalError("gfxWater has already been started");
    s_water.shinySettings = shinySettings;
    s_water.oceanSettings = oceanSettings;
    s_water.visible = true;
    s_water.renderingReflection = false;
    s_water.waterTime = 0.0f;
    ClearTargets();
    if (oceanSettings != nullptr)
        SetWaterColour(oceanSettings->WaterColor);
    s_water.started = true;
}

void Shutdown()
{
    s_water.started = false;
    s_water.shinySettings = nullptr;
    s_water.oceanSettings = nullptr;
    ClearTargets();
}

bool IsStarted() { return s_water.started; }
bool IsVisible() { return s_water.visible; }
bool IsRenderingReflection() { return s_water.renderingReflection; }

void SetReflectionsQuality(int32_t quality) { s_water.reflectionsQuality = quality; }
int32_t GetReflectionsQuality() { return s_water.reflectionsQuality; }

bool TestFrustumLooksDown(const maPlane planes[6])
{
    static const int k_pairs[4][2] = {{2, 0}, {0, 3}, {3, 1}, {1, 2}};
    for (const auto& pair : k_pairs)
    {
        maVector3D edge;
        maVector3D::Cross(&edge, planes[pair[0]].normal, planes[pair[1]].normal);
        // The edge's rise taken along the view (the near plane faces into it), whatever the handedness.
        const float rise = maVector3D::Dot(edge, planes[4].normal) < 0.0f ? -edge.y : edge.y;
        if (rise < 0.0f)
            return true;
    }
    return false;
}

void TestVisibility(const maPlane* planes)
{
    if (planes != nullptr)
        s_water.visible = TestFrustumLooksDown(planes);
}

void BeginFrame()
{
    ClearTargets();
    // The render-target pool's acquisition comes with the GL side of the water.
}

void RenderOffscreen(const maPlane* planes)
{
    TestVisibility(planes);
    if (s_water.started && s_water.visible)
        BeginFrame();
}

void EndFrame()
{
    if (s_water.started && s_water.reflectionsQuality != 0)
        ClearTargets();
}

bool HasReflectionTargets() { return s_water.reflectionColour != nullptr || s_water.reflectionDepth != nullptr; }

pmTexture* GetReflectionTexture()
{
    if (s_water.reflectionsQuality == 0)
        return pmTextureDefaults_GetBlackTransparent();
    return s_water.reflectionColour;
}

maMatrix4x4 MakeReflectionMirror(float height)
{
    maMatrix4x4 mirror = maMatrix4x4_Identity;
    mirror.m[1][1] = -1.0f;
    mirror.m[3][1] = 2.0f * height;
    return mirror;
}

void BeginReflection(float height)
{
    s_water.reflectionMirror = MakeReflectionMirror(height);
    s_water.renderingReflection = true;
}

void EndReflection()
{
    s_water.renderingReflection = false;
    s_water.reflectionMirror = maMatrix4x4_Identity;
}

const maMatrix4x4& GetReflectionMirror() { return s_water.reflectionMirror; }

float OneOverDepth(float depth) { return 1.0f / (depth + k_depthEpsilon); }

float OneOverVisibleDepth(const gfxShinyWaterSettings* settings, float ownMaxVisibleDepth)
{
    const bool global = settings != nullptr && settings->UseGlobalVisibleDepth;
    return OneOverDepth(global ? settings->VisibleDepth : ownMaxVisibleDepth);
}

const float* GetWaterColour() { return s_water.waterColour; }

void SetWaterColour(const maVector4D& colour)
{
    s_water.waterColour[0] = colour.x;
    s_water.waterColour[1] = colour.y;
    s_water.waterColour[2] = colour.z;
    s_water.waterColour[3] = colour.w;
}

gfxShinyWaterSettings* GetShinySettings() { return s_water.shinySettings; }
gfxOceanSettings* GetOceanSettings() { return s_water.oceanSettings; }
} // namespace gfxWater
