#pragma once
// The cloud manager: start-up and shutdown of the cloud vertex declarations, technique shaders
// and global cloud constants; and beside it the cloud renderer's module state (textures, sprite
// shaders, lights, range and the shader constants the cloud shaders read).

#include <cstdint>

#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Random.h"

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"

struct pmShader;
struct pmTexture;
class slTexturePackGroup;
class slCloudsPopulation;
struct slCloudsSlot;
class slCloud;
class slSortedRenderPhase;

constexpr int32_t slCloudManager_TechniqueCount = 6;

struct slCloudManagerSettings
{
    crString techniqueNames[slCloudManager_TechniqueCount];
    uint8_t noDeviceResources = 0;

    // The names the level environment uses: "SL_CloudSprite", "", "SL_CloudPreZ",
    // "SL_CloudSpriteDebug", "", "".
    static slCloudManagerSettings MakeDefault();
};

class slCloudManager : public crSingleton<slCloudManager>
{
public:
    explicit slCloudManager(const slCloudManagerSettings& settings);
    ~slCloudManager() override;

    bool Startup(const slCloudManagerSettings& settings);
    bool Shutdown();
    bool IsStarted() const { return m_started != 0; }

    static void SetGlobalShaderConstants();
    static void SetSunPosition(const float direction[3]);

    pmVertexDecl* GetParticleVertexDecl() const { return m_particleVertexDecl; }
    pmVertexDecl* GetPreZVertexDecl() const { return m_preZVertexDecl; }
    pmVertexDecl* GetSplatVertexDecl() const { return m_splatVertexDecl; }
    pmShader* GetTechnique(int32_t index) const { return m_techniques[index]; }
    utlRandom& GetRandom() { return m_random; }

private:
    // Splat, pre-depth, then particle declaration.
    void ReleaseDeclarations();

    utlRandom m_random;
    pmVertexDecl* m_particleVertexDecl = nullptr;
    pmVertexDecl* m_preZVertexDecl = nullptr;
    pmVertexDecl* m_splatVertexDecl = nullptr;
    pmShader* m_techniques[slCloudManager_TechniqueCount] = {};
    pmShaderSymbolId m_anisotropyId = -1;
    pmShaderSymbolId m_rangeId = -1;
    pmShaderSymbolId m_impostorRangeId = -1;
    pmShaderSymbolId m_splatFadeInId = -1;
    uint8_t m_started = 0;
};

// Makes the manager's declarations (pmVertexDecl_Create by default; tools and tests replace it,
// null restores it).
typedef pmVertexDecl* (*slCloudDeclFactory)(pmVertexComponent* components, int32_t count, bool initialised);
void slCloudManager_SetDeclFactory(slCloudDeclFactory factory);

// The cloud particle layout (five components) the offline build makes its buffers with.
const pmVertexComponent* slClouds_GetParticleVertexComponents();
int32_t slClouds_GetParticleVertexComponentCount();

// 1 | 4 << 16 | revision << 32, the revision read from the version record's text.
uint64_t slClouds_GetCloudDataVersion();
// The number after '#' of a "$Revision: #N $" text; 0 without one.
uint32_t slClouds_ParseRevision(const char* text);

// Module state.
struct slCloudsModuleState
{
    int32_t style;
    pmTexture* gradientTexture[2];
    pmTexture* splatsTexture[2];
    pmTexture* metaballTexture[2];
    pmShader* spriteShader[2];
    pmShader* softParticleShader;
    float softParticleThreshold;
    float cameraPosition[3];
    float localLightPosition[4];
    float localAmbientLight[4];
    float lightDirection[3];
    float lightColour[3];
    float jitterSpread;
    float sunPosition[3];
    float cloudRange;
    float rangeConstant[3];
    float impostorFadeFix;
    float spriteGroupCentre[4];
    float spriteGroupBox[4];
    float gradientU[2];
    float cloudParameters[2][4];
    float factors[2][4];
    float impostorRangeStart;
};
slCloudsModuleState& slClouds_GetModuleState();
// Back to the initial values (textures and shaders must have been released).
void slClouds_ResetModuleState();

// The 23 symbol names, in the order their values are set.
enum slCloudsSymbol : int32_t
{
    slCloudsSymbol_SoftParticleThreshold,
    slCloudsSymbol_SpriteGroupCenter,
    slCloudsSymbol_SpriteGroupBox,
    slCloudsSymbol_GradientTexture,
    slCloudsSymbol_SplatsTexture,
    slCloudsSymbol_DiffuseTexture,
    slCloudsSymbol_MetaballTexture,
    slCloudsSymbol_LightDirection0,
    slCloudsSymbol_LightPosition,
    slCloudsSymbol_LightColor,
    slCloudsSymbol_LightDirection,
    slCloudsSymbol_ActiveLightsNum,
    slCloudsSymbol_AttenuFactor,
    slCloudsSymbol_CloudParams,
    slCloudsSymbol_CloudRange,
    slCloudsSymbol_ImpostorFadeFix,
    slCloudsSymbol_Factors,
    slCloudsSymbol_LightPos,
    slCloudsSymbol_LocalAmbLight,
    slCloudsSymbol_SunPos,
    slCloudsSymbol_CameraPos,
    slCloudsSymbol_GradU,
    slCloudsSymbol_SunGrad,
    slCloudsSymbol_Count
};
const char* slClouds_GetSymbolName(int32_t symbol);
pmShaderSymbolId slClouds_GetSymbolId(int32_t symbol);

void slClouds_RegisterShaderSymbols();
void slClouds_SetShaderConstants();
// Shader, write mask, blend, rasteriser and (pass 1 test without writes, pass 2 no test) depth.
void slClouds_SetPassState(int32_t pass);
// The shader the pass state chooses now.
pmShader* slClouds_GetPassShader();
// The sprite shader ("sl_cloudsprite") draws a puff's corner offsets this many times over; the
// soft-particle one draws them as they are.
inline constexpr float slClouds_SpriteCornerScale = 2.4f;
// and places a puff's centre at this share of its position in the group.
inline constexpr float slClouds_SpriteCentreScale = 0.85f;
// How the pass shader places a quad (centre and corner scales); false for a shader that is not
// one of the two sprite shaders.
bool slClouds_GetPassPuffPlacement(float* centreScale, float* cornerScale);

void slClouds_LoadSpriteShaders();
void slClouds_ReleaseSpriteShaders();
// Gradient and splat page for style 0: from the level's texture packs (the gradient by its name,
// the page as "cloudtexturepage"; call it once they have loaded) or, without them, as files from
// "cloudscape/gradients/". A texture that is missing or empty is logged and left null.
void slClouds_LoadTextures(slTexturePackGroup* source, const char* gradientName);
void slClouds_ReleaseTextures();

void slClouds_SetSoftParticleThreshold(float threshold);
void slClouds_UpdateRange();
void slClouds_UpdateLights();
void slClouds_Update();
// The population stores the view, the impostors take the camera and projection, and the module
// copies the camera position.
void slClouds_UpdateView(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                         const maProjection& projection);
// The current population's frame preparation and impostor update (nothing without one).
void slClouds_PrepareFrame(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                           const maProjection& projection, slSortedRenderPhase* phase, bool cloudscapeRunning);
void slClouds_UpdateImpostors();
// Sets the sprite group centre and box of one population slot's cloud.
void slClouds_SetSpriteGroup(const slCloudsSlot& slot);
// Device-reset callback: sets the force-regeneration flag while a population is current.
bool slClouds_OnDeviceReset();
