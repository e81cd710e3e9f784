/*
 * Starts and stops the shared resources of cloud rendering and keeps the one module state from
 * which a cloud pass takes its shader, textures and constants. A manager's start-up makes vertex
 * declarations and technique shaders, publishes the particle declaration and installs the reset
 * callback and rebuild hook; its shutdown takes these back. The free functions load sprite shaders
 * and textures into the module state and update its range, lights and camera from the current
 * population. Nothing reaches the shaders until slClouds_SetShaderConstants runs, which does
 * nothing before slClouds_RegisterShaderSymbols has been called once.
 */
#include "SL_CloudManager.h"

#include "SL_CloudsBuild.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Texture.h"
#include "SF_FilenameArchive.h"
#include "SL_Cloud.h"
#include "SL_CloudImpostors.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "SL_StreamingManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// The number after '#' becomes the upper half of slClouds_GetCloudDataVersion, so editing this
// string changes the data version.
const char* const k_cloudMgrVersionRevision = "$Revision: #192 $";
[[maybe_unused]] const char* const k_cloudMgrVersionChange = "$Change: 76425 $";
[[maybe_unused]] const char* const k_cloudMgrVersionDate = "$DateTime: 2008/03/19 17:29:06 $";

// Entry counts are repeated as literals in cloudMgrPrepareLayouts, in Startup and, for this
// layout, in slClouds_GetParticleVertexComponentCount; adding a component means changing them
// together.
pmVertexComponent s_cloudMgrParticleLayout[5] = {
    pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Medium, 3),
    pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Medium, 2),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, pmVertexRange_Unbounded, pmVertexQuality_Low, 2),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 2, pmVertexRange_Unbounded, pmVertexQuality_Medium, 2),
};
pmVertexComponent s_cloudMgrPreZLayout[5] = {
    pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Medium, 3),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 2, pmVertexRange_Unbounded, pmVertexQuality_Low, 2),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, pmVertexRange_Unbounded, pmVertexQuality_Medium, 4),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Medium, 2),
    pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
};
pmVertexComponent s_cloudMgrSplatLayout[2] = {
    pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
    pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
};
bool s_cloudMgrLayoutsReady = false;
// Used by Startup for all three declarations. ReleaseDeclarations hands the results to
// pmVertexDecl_Destroy whichever factory made them, so a replacement must return declarations
// which that call can destroy.
slCloudDeclFactory s_cloudMgrDeclFactory = pmVertexDecl_Create;

// The layouts are completed in place, and the flag limits this to one pass per process. Both
// Startup and slClouds_GetParticleVertexComponents call it, so either may come first.
void cloudMgrPrepareLayouts()
{
    if (s_cloudMgrLayoutsReady)
        return;
    pmVertexComponent_InitialiseDecl(s_cloudMgrParticleLayout, 5);
    pmVertexComponent_InitialiseDecl(s_cloudMgrPreZLayout, 5);
    pmVertexComponent_InitialiseDecl(s_cloudMgrSplatLayout, 2);
    s_cloudMgrLayoutsReady = true;
}

// Indexed by the slCloudsSymbol values, so the order here must follow that enumeration. A name too
// few would leave a null entry that registration passes on as a name.
const char* const k_cloudMgrSymbolNames[slCloudsSymbol_Count] = {
    "g_cloudSoftParticleThreshold", "m_pmSpriteGroupCenter", "m_pmSpriteGroupBox", "m_pmGradientTexture",
    "m_pmSplatsTexture", "m_pmDiffuseTexture", "m_pmMetaballTexNM", "g_pmLightDirection0", "m_pmLightPosition",
    "m_pmLightColor", "m_pmLightDirection", "m_pmActiveLightsNum", "m_pmAttenuFactor", "m_pmCloudParams",
    "g_slCloudRange", "m_impostorFadeFix", "m_pmFactors", "m_pmLightPos", "m_pmLocalAmbLight", "m_SunPos",
    "m_CameraPos", "m_cloudGradU", "s_SunGrad",
};
pmShaderSymbolId s_cloudMgrSymbolIds[slCloudsSymbol_Count];
// The table generation for which the ids were fetched. Ids are used only while it equals the
// current generation.
uint32_t s_cloudMgrSymbolGeneration = 0;
bool s_cloudMgrSymbolsRegistered = false;

const uint8_t k_cloudMgrSunGradBytes[10][3] = {{105, 113, 127}, {95, 103, 117}, {79, 84, 92}, {69, 74, 82},
                                                {65, 70, 78},    {46, 49, 55},   {36, 39, 45}, {16, 19, 25},
                                                {11, 14, 10},    {1, 2, 0}};

slCloudsModuleState s_cloudMgrModule;

// Local light position (8000, 1000, 8000) and the normalised ambient direction (-1, 1, -1, 0).
void cloudMgrSetLocalLights(slCloudsModuleState& m)
{
    m.localLightPosition[0] = 8000.0f;
    m.localLightPosition[1] = 1000.0f;
    m.localLightPosition[2] = 8000.0f;
    const float inv = 1.0f / std::sqrt(3.0f);
    m.localAmbientLight[0] = -inv;
    m.localAmbientLight[1] = inv;
    m.localAmbientLight[2] = -inv;
    m.localAmbientLight[3] = 0.0f;
}

// Overwrites the texture and shader pointers without releasing what they refer to, so a loaded
// state has to go through slClouds_ReleaseTextures and slClouds_ReleaseSpriteShaders first.
void cloudMgrInitialState(slCloudsModuleState& m)
{
    m = slCloudsModuleState{};
    cloudMgrSetLocalLights(m);
    // The unit vector from the sun position set below towards the origin: (0, -10000, 50000)
    // divided by its length. slCloudManager::SetSunPosition changes the sun position but not this
    // direction.
    m.lightDirection[0] = 0.0f;
    m.lightDirection[1] = -0.19611614f;
    m.lightDirection[2] = 0.98058068f;
    m.lightColour[0] = 1.0f;
    m.jitterSpread = 0.15f;
    m.sunPosition[0] = 0.0f;
    m.sunPosition[1] = 10000.0f;
    m.sunPosition[2] = -50000.0f;
    m.cloudRange = 50000.0f;
    m.rangeConstant[0] = 50000.0f;
    // The inverse width of the last tenth of the range, 1 / 5000 = 0.0002, the same rule
    // slClouds_UpdateRange applies to later ranges.
    m.rangeConstant[1] = 1.0f / (50000.0f - 45000.0f);
    m.gradientU[0] = 0.1f;
    m.gradientU[1] = 0.05f;
    const float params[2][4] = {{1, 0.2f, 1, 0.5f}, {1, 0.2f, 1, 0}};
    const float factors[2][4] = {{0, 1, 1, 0}, {1, 1, 1, 0}};
    std::memcpy(m.cloudParameters, params, sizeof params);
    std::memcpy(m.factors, factors, sizeof factors);
}

// Fills the module state during static initialisation, so it has its defaults without any manager.
// It must stay below s_cloudMgrModule, as objects in one source file are constructed in order of
// definition.
struct cloudMgrModuleInit
{
    cloudMgrModuleInit() { cloudMgrInitialState(s_cloudMgrModule); }
} s_cloudMgrModuleInit;

// A length field of 0 or 1 already counts as empty, and the characters are looked at only beyond
// that.
bool cloudMgrNameIsEmpty(const crString& name)
{
    return name.GetLengthField() <= 1 || name.c_str()[0] == '\0';
}

void cloudMgrDeviceReset(pmRenderControl*, uint32_t, uint32_t, void*)
{
    slClouds_OnDeviceReset();
}

// Takes the pointer by reference and clears it, so releasing the same slot twice does nothing the
// second time.
void cloudMgrReleaseShader(pmShader*& shader)
{
    if (shader != nullptr)
        pmShader_Destroy(shader);
    shader = nullptr;
}

void cloudMgrReleaseTexture(pmTexture*& texture)
{
    if (texture != nullptr)
        pmTexture_Destroy(texture);
    texture = nullptr;
}

// A texture that read nothing (no width) counts as missing.
// The texture when it holds an image; an empty one is let go.
pmTexture* cloudMgrKeepLoaded(pmTexture* texture)
{
    // Turning an image of zero width into null lets callers cover a failed load and an empty one
    // with a single null test.
    if (texture != nullptr && pmTexture_GetWidth(texture) == 0)
    {
        pmTexture_Destroy(texture);
        texture = nullptr;
    }
    return texture;
}

pmTexture* cloudMgrLoadTexture(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return cloudMgrKeepLoaded(pmTexture_Load(name));
}

bool cloudMgrHasPopulation()
{
    return slClouds_GetPopulation() != nullptr;
}
}  // namespace

// Null restores the default factory. The choice takes effect at the next Startup; declarations
// that already exist are not remade.
void slCloudManager_SetDeclFactory(slCloudDeclFactory factory)
{
    s_cloudMgrDeclFactory = factory != nullptr ? factory : pmVertexDecl_Create;
}

// Index 1 is given no name here. Startup stores a null technique for an empty name instead of
// loading a shader.
slCloudManagerSettings slCloudManagerSettings::MakeDefault()
{
    slCloudManagerSettings settings;
    settings.techniqueNames[0] = "SL_CloudSprite";
    settings.techniqueNames[2] = "SL_CloudPreZ";
    settings.techniqueNames[3] = "SL_CloudSpriteDebug";
    return settings;
}

// The result of Startup is not passed on: after a failure m_started stays clear, and the
// destructor then has only the declarations to release.
slCloudManager::slCloudManager(const slCloudManagerSettings& settings)
{
    std::memset(&m_random, 0, sizeof m_random);
    Startup(settings);
}

slCloudManager::~slCloudManager()
{
    if (m_started)
    {
        Shutdown();
        return;
    }
    // A start-up that failed part way keeps the declarations it made until now.
    ReleaseDeclarations();
}

// Each declaration is required, and a failure returns before the particle declaration is
// published, the callback is added or the hook is set, so no shared state refers to a half-started
// manager. Shader loads are not checked and do not stop the start-up.
bool slCloudManager::Startup(const slCloudManagerSettings& settings)
{
    if (m_started)
    {
        crLog_Error("slCloudManager::Startup called when already started up!\n");
        return false;
    }
    // The fixed seed gives the same random sequence after every start-up.
    utlRandom_Initialise(&m_random, 666);
    cloudMgrPrepareLayouts();
    // Without device resources the declarations, techniques, symbol ids and reset callback are
    // skipped, yet the manager still counts as started and still installs the rebuild hook.
    if (!settings.noDeviceResources)
    {
        m_particleVertexDecl = s_cloudMgrDeclFactory(s_cloudMgrParticleLayout, 5, true);
        if (m_particleVertexDecl == nullptr)
        {
            crLog_Error("Failed to create particle vertex declaration for clouds!\n");
            return false;
        }
        m_preZVertexDecl = s_cloudMgrDeclFactory(s_cloudMgrPreZLayout, 5, true);
        if (m_preZVertexDecl == nullptr)
        {
            crLog_Error("Failed to create PreZVertexDecl for clouds!\n");
            return false;
        }
        m_splatVertexDecl = s_cloudMgrDeclFactory(s_cloudMgrSplatLayout, 2, true);
        if (m_splatVertexDecl == nullptr)
        {
            crLog_Error("Failed to create particle vertex declaration for m_pSplatVertexDecl!\n");
            return false;
        }
        for (int32_t i = 0; i < slCloudManager_TechniqueCount; ++i)
            m_techniques[i] =
                cloudMgrNameIsEmpty(settings.techniqueNames[i]) ? nullptr : pmShader_Load(settings.techniqueNames[i].c_str());
        m_anisotropyId = pmShaderSymbols_GetId("g_slCloudAnisotropy");
        m_rangeId = pmShaderSymbols_GetId("g_slCloudRange");
        m_impostorRangeId = pmShaderSymbols_GetId("g_slCloudImpostorRange");
        m_splatFadeInId = pmShaderSymbols_GetId("g_slCloudSplatFadeIn");
        SetGlobalShaderConstants();
        // The particle declaration is lent, not handed over: this manager destroys it, and
        // Shutdown withdraws the pointer beforehand.
        slClouds_SetParticleDecl(m_particleVertexDecl);
    }
    m_started = 1;
    if (!settings.noDeviceResources)
        pmRenderControl_AddDeviceResetCallback(cloudMgrDeviceReset, nullptr);
    // A changed generation record without a handler of its own rebuilds the clouds.
    if (slClouds_GetRebuildHook() == nullptr)
        slClouds_SetRebuildHook(slClouds_RebuildFromProperties);
    return true;
}

// Undoes Startup with the users going before what they use: the callback and hook are removed
// first, then the clouds are torn down while the shaders and declarations still exist.
bool slCloudManager::Shutdown()
{
    if (!m_started)
    {
        crLog_Warning("slCloudManager::Shutdown called when not started up!\n");
        return false;
    }
    pmRenderControl_RemoveDeviceResetCallback(cloudMgrDeviceReset);
    // Only the hook that Startup installs is removed; a handler set by someone else stays in
    // place.
    if (slClouds_GetRebuildHook() == slClouds_RebuildFromProperties)
        slClouds_SetRebuildHook(nullptr);
    slClouds_Teardown();
    for (pmShader*& technique : m_techniques)
        cloudMgrReleaseShader(technique);
    // Compared first so that a declaration published by other code is kept. If it is this
    // manager's own, it must be withdrawn before the release below or the pointer would dangle.
    if (slClouds_GetParticleDecl() == m_particleVertexDecl)
        slClouds_SetParticleDecl(nullptr);
    ReleaseDeclarations();
    m_started = 0;
    return true;
}

// Copes with a partly filled set, as after a failed Startup, and clears each pointer so that a
// second call finds nothing to destroy.
void slCloudManager::ReleaseDeclarations()
{
    for (pmVertexDecl** decl : {&m_splatVertexDecl, &m_preZVertexDecl, &m_particleVertexDecl})
    {
        if (*decl != nullptr)
            pmVertexDecl_Destroy(*decl);
        *decl = nullptr;
    }
}

// Ranges are passed as a start and an inverse width: for 100 to 300 the second value is 1 / 200 =
// 0.005, so (d - 100) * 0.005 runs from 0 to 1. The impostor start is read from the module state
// at this moment, so a later change needs another call, and it must not be 500. g_slCloudRange is
// written again by slClouds_SetShaderConstants with the population's range.
void slCloudManager::SetGlobalShaderConstants()
{
    const float s = s_cloudMgrModule.impostorRangeStart;
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_slCloudAnisotropy"), 0.5f);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_slCloudRange"), 100.0f, 1.0f / (300.0f - 100.0f));
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_slCloudImpostorRange"), s, 1.0f / (500.0f - s));
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_slCloudSplatFadeIn"), 700.0f, 1.0f / (1000.0f - 700.0f));
}

// The direction is not normalised here, so a unit vector is expected: (0, 1, 0) puts the sun at
// (0, 100000, 0), while a longer vector puts it further out. Shaders see it after the next
// slClouds_SetShaderConstants.
void slCloudManager::SetSunPosition(const float direction[3])
{
    for (int32_t i = 0; i < 3; ++i)
        s_cloudMgrModule.sunPosition[i] = direction[i] * 100000.0f;
}

// Returns the shared static array, completed on demand, so it can be called before any manager has
// started. The caller must not free it.
const pmVertexComponent* slClouds_GetParticleVertexComponents()
{
    cloudMgrPrepareLayouts();
    return s_cloudMgrParticleLayout;
}

int32_t slClouds_GetParticleVertexComponentCount()
{
    return 5;
}

// Reads the decimal digits after the first '#', stopping at the first other character: "#192 $"
// gives 192. Null, no '#' or no digits after it gives 0.
uint32_t slClouds_ParseRevision(const char* text)
{
    const char* hash = text != nullptr ? std::strchr(text, '#') : nullptr;
    return hash != nullptr ? uint32_t(std::strtoul(hash + 1, nullptr, 10)) : 0u;
}

// Packs 1 into the low 16 bits, 4 into the next 16 and the revision into the upper 32. Revision
// 192 is 0xC0, so the result is 0x000000C000040001. The casts come before the shifts because
// shifting a 32-bit value by 32 is undefined.
uint64_t slClouds_GetCloudDataVersion()
{
    return uint64_t(1) | uint64_t(4) << 16 | uint64_t(slClouds_ParseRevision(k_cloudMgrVersionRevision)) << 32;
}

slCloudsModuleState& slClouds_GetModuleState()
{
    return s_cloudMgrModule;
}

void slClouds_ResetModuleState()
{
    cloudMgrInitialState(s_cloudMgrModule);
}

const char* slClouds_GetSymbolName(int32_t symbol)
{
    return symbol >= 0 && symbol < slCloudsSymbol_Count ? k_cloudMgrSymbolNames[symbol] : nullptr;
}

// Returns -1 for an index out of range, before the first registration, and also once the symbol
// table's generation has moved on, so a stale id is never given out.
pmShaderSymbolId slClouds_GetSymbolId(int32_t symbol)
{
    if (!s_cloudMgrSymbolsRegistered || s_cloudMgrSymbolGeneration != pmShaderSymbols_GetGeneration() || symbol < 0 ||
        symbol >= slCloudsSymbol_Count)
        return -1;
    return s_cloudMgrSymbolIds[symbol];
}

// The ids are fetched first because the array size below is set through one of them. The
// generation is recorded last, after the lookups, so that it describes the table as they left it.
void slClouds_RegisterShaderSymbols()
{
    for (int32_t i = 0; i < slCloudsSymbol_Count; ++i)
        s_cloudMgrSymbolIds[i] = pmShaderSymbols_GetId(k_cloudMgrSymbolNames[i]);
    // The symbol table lives as long as the process: its array grows in the base pool, never in
    // the level's pool that is current while a mission loads its clouds.
    mem_PushPool(0);
    pmShaderSymbolId_SetVector4DArraySize(s_cloudMgrSymbolIds[slCloudsSymbol_SunGrad], 10);
    mem_PopPool();
    s_cloudMgrSymbolGeneration = pmShaderSymbols_GetGeneration();
    s_cloudMgrSymbolsRegistered = true;
}

// Copies the module state into the shader constants, so changes to that state must come before
// this call to count. Stale ids are fetched again here, but the first registration is left to the
// caller.
void slClouds_SetShaderConstants()
{
    if (!s_cloudMgrSymbolsRegistered)
        return;
    if (s_cloudMgrSymbolGeneration != pmShaderSymbols_GetGeneration())
        slClouds_RegisterShaderSymbols();
    const slCloudsModuleState& m = s_cloudMgrModule;
    // Clamps the style to an index of the two-entry arrays: anything but 1 uses entry 0.
    const int32_t style = m.style == 1 ? 1 : 0;
    const pmShaderSymbolId* id = s_cloudMgrSymbolIds;
    pmShaderSymbolId_SetFloat(id[slCloudsSymbol_SoftParticleThreshold], m.softParticleThreshold);
    const float* c = m.spriteGroupCentre;
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_SpriteGroupCenter], c[0], c[1], c[2], c[3]);
    const float* b = m.spriteGroupBox;
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_SpriteGroupBox], b[0], b[1], b[2], b[3]);
    pmShaderSymbolId_SetTextureWithSampler(id[slCloudsSymbol_GradientTexture], m.gradientTexture[style],
                                           &pmSamplerState_TrilinearWrap);
    pmShaderSymbolId_SetTextureWithSampler(id[slCloudsSymbol_SplatsTexture], m.splatsTexture[style],
                                           &pmSamplerState_TrilinearWrap);
    // The same splats texture is bound a second time under another symbol, with point sampling
    // where the first binding is trilinear.
    pmShaderSymbolId_SetTextureWithSampler(id[slCloudsSymbol_DiffuseTexture], m.splatsTexture[style],
                                           &pmSamplerState_PointMipPointWrap);
    const float* p = m.cloudParameters[style];
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_CloudParams], p[0], p[1], p[2], p[3]);
    pmShaderSymbolId_SetVector3D(id[slCloudsSymbol_CloudRange], m.rangeConstant[0], m.rangeConstant[1],
                                 m.rangeConstant[2]);
    pmShaderSymbolId_SetFloat(id[slCloudsSymbol_ImpostorFadeFix], m.impostorFadeFix);
    const float* f = m.factors[style];
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_Factors], f[0], f[1], f[2], f[3]);
    const float* lp = m.localLightPosition;
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_LightPos], lp[0], lp[1], lp[2], lp[3]);
    const float* la = m.localAmbientLight;
    pmShaderSymbolId_SetVector4D(id[slCloudsSymbol_LocalAmbLight], la[0], la[1], la[2], la[3]);
    pmShaderSymbolId_SetVector3D(id[slCloudsSymbol_SunPos], m.sunPosition[0], m.sunPosition[1], m.sunPosition[2]);
    pmShaderSymbolId_SetVector3D(id[slCloudsSymbol_CameraPos], m.cameraPosition[0], m.cameraPosition[1],
                                 m.cameraPosition[2]);
    pmShaderSymbolId_SetVector2D(id[slCloudsSymbol_GradU], m.gradientU[0], m.gradientU[1]);
    // Scales each byte to 0..1 (51 becomes 0.2) and pads each row to four floats, as the array
    // call takes four-component vectors. The 10 rows must match the array size set at
    // registration.
    float gradient[10][4];
    for (int32_t i = 0; i < 10; ++i)
    {
        for (int32_t k = 0; k < 3; ++k)
            gradient[i][k] = float(k_cloudMgrSunGradBytes[i][k]) * (1.0f / 255.0f);
        gradient[i][3] = 0.0f;
    }
    pmShaderSymbolId_SetVector4DArray(id[slCloudsSymbol_SunGrad], &gradient[0][0], 10);
}

// Style 0 takes the soft-particle shader only when the threshold is above zero and that shader is
// loaded, and otherwise falls back to the plain sprite shader. Other styles ignore the threshold.
// The result can be null if nothing is loaded.
pmShader* slClouds_GetPassShader()
{
    const slCloudsModuleState& m = s_cloudMgrModule;
    if (m.style == 0)
        return m.softParticleThreshold > 0.0f && m.softParticleShader != nullptr ? m.softParticleShader
                                                                                 : m.spriteShader[0];
    return m.spriteShader[m.style == 1 ? 1 : 0];
}

// Identifies the shader of the pass by pointer, so its answer always matches what
// slClouds_SetPassState makes current. The null test comes first, since a null shader would
// otherwise equal an unloaded slot. On false neither output is written.
bool slClouds_GetPassPuffPlacement(float* centreScale, float* cornerScale)
{
    const slCloudsModuleState& m = s_cloudMgrModule;
    const pmShader* shader = slClouds_GetPassShader();
    if (shader == nullptr)
        return false;
    if (shader == m.spriteShader[0])
    {
        *centreScale = slClouds_SpriteCentreScale;
        *cornerScale = slClouds_SpriteCornerScale;
        return true;
    }
    if (shader == m.softParticleShader)
    {
        *centreScale = 1.0f;
        *cornerScale = 1.0f;
        return true;
    }
    return false;
}

// Pass 1 tests depth without writing it and pass 2 turns depth off; for other values the depth
// state already set stays in force. Mask 0xF lets all four colour channels through.
void slClouds_SetPassState(int32_t pass)
{
    pmShader_SetCurrent(slClouds_GetPassShader());
    pmWriteMask_Set(0xF, 0);
    pmBlendState_Set(&pmBlendState_Premultiplied, 0xFFFFFFFFu);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    if (pass == 1)
        pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    else if (pass == 2)
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
}

// Releasing first makes a repeated call a reload without leaking the old shaders. The release also
// clears entry 1, which is not loaded again here.
void slClouds_LoadSpriteShaders()
{
    slClouds_ReleaseSpriteShaders();
    s_cloudMgrModule.spriteShader[0] = pmShader_Load("sl_cloudsprite");
    s_cloudMgrModule.softParticleShader = pmShader_Load("sl_cloudsprite_softparticles");
}

void slClouds_ReleaseSpriteShaders()
{
    cloudMgrReleaseShader(s_cloudMgrModule.spriteShader[0]);
    cloudMgrReleaseShader(s_cloudMgrModule.spriteShader[1]);
    cloudMgrReleaseShader(s_cloudMgrModule.softParticleShader);
}

// Fills only the entries of style 0, from the texture pack if there is one and otherwise from
// files. A missing texture is logged and left null; the caller gets no result to check.
void slClouds_LoadTextures(slTexturePackGroup* source, const char* gradientName)
{
    slCloudsModuleState& m = s_cloudMgrModule;
    cloudMgrReleaseTexture(m.gradientTexture[0]);
    cloudMgrReleaseTexture(m.splatsTexture[0]);
    const char* name = gradientName != nullptr ? gradientName : "";
    if (source != nullptr)
    {
        m.gradientTexture[0] = cloudMgrKeepLoaded(name[0] != '\0' ? source->GetTexture(name) : nullptr);
        m.splatsTexture[0] = cloudMgrKeepLoaded(source->GetTexture("cloudtexturepage"));
    }
    else
    {
        // The gradient folder is registered as a search path just for this one load. The load root
        // must be moved off the slot before the slot is released, which is why the splats texture
        // is loaded in between. A negative slot means there is nothing to release.
        const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "cloudscape/gradients/");
        pmTexture_SetLoadRoot(slot);
        m.gradientTexture[0] = cloudMgrLoadTexture(name);
        pmTexture_SetLoadRoot(2);
        m.splatsTexture[0] = cloudMgrLoadTexture("cloudtexturepage");
        if (slot >= 0)
            sfFileManager_ReleasePath(slot);
    }
    if (m.gradientTexture[0] == nullptr)
        crLog_Error("no gradient texture\n");
    if (m.splatsTexture[0] == nullptr)
        crLog_Error("no splats texture\n");
}

void slClouds_ReleaseTextures()
{
    slCloudsModuleState& m = s_cloudMgrModule;
    for (int32_t s = 0; s < 2; ++s)
    {
        cloudMgrReleaseTexture(m.gradientTexture[s]);
        cloudMgrReleaseTexture(m.splatsTexture[s]);
        cloudMgrReleaseTexture(m.metaballTexture[s]);
    }
}

void slClouds_SetSoftParticleThreshold(float threshold)
{
    s_cloudMgrModule.softParticleThreshold = threshold;
}

// Takes the style and range from the population, using style 0 without parameters and the last
// stored range without a view. For a range of 20000 the inverse fade width is 1 / (20000 - 18000)
// = 0.0005. The population's own update comes last, once the new range is stored.
void slClouds_UpdateRange()
{
    const slCloudsPopulation* population = slClouds_GetPopulation();
    if (population == nullptr)
        return;
    slCloudsModuleState& m = s_cloudMgrModule;
    m.style = population->GetParameters() != nullptr ? population->GetParameters()->style : 0;
    const float range = population->GetView() != nullptr ? population->GetView()->viewRange * 1.0f : m.cloudRange;
    m.cloudRange = range;
    m.rangeConstant[0] = range;
    m.rangeConstant[1] = 1.0f / (range - range * 0.9f);
    m.rangeConstant[2] = 0.0f;
    slClouds_GetPopulation()->Update();
}

// Puts the fixed local light values back on each update, so a change made to them elsewhere in the
// module state lasts only until the next call.
void slClouds_UpdateLights()
{
    if (!cloudMgrHasPopulation())
        return;
    slCloudsModuleState& m = s_cloudMgrModule;
    cloudMgrSetLocalLights(m);
}

void slClouds_Update()
{
    if (!cloudMgrHasPopulation())
        return;
    slClouds_UpdateRange();
    slClouds_UpdateLights();
}

void slClouds_UpdateView(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                         const maProjection& projection)
{
    slCloudsPopulation* population = slClouds_GetPopulation();
    if (population == nullptr)
        return;
    population->SetView(camera, farDistance, planes, projection);
    if (slCloudImpostors* impostors = slCloudImpostors::GetInstance())
        impostors->SetView(camera, projection);
    // Read back only after SetView, so the stored camera position is the one the population holds
    // for this view.
    const maVector3D& position = population->GetCameraPosition();
    s_cloudMgrModule.cameraPosition[0] = position.x;
    s_cloudMgrModule.cameraPosition[1] = position.y;
    s_cloudMgrModule.cameraPosition[2] = position.z;
}

void slClouds_PrepareFrame(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                           const maProjection& projection, slSortedRenderPhase* phase, bool cloudscapeRunning)
{
    if (slCloudsPopulation* population = slClouds_GetPopulation())
        population->PrepareFrame(camera, farDistance, planes, projection, phase, cloudscapeRunning);
}

void slClouds_UpdateImpostors()
{
    if (slCloudsPopulation* population = slClouds_GetPopulation())
        population->UpdateImpostors();
}

// Only stores the values; they reach the shaders with the next slClouds_SetShaderConstants, so
// each group needs both calls in this order before it is drawn. A slot without a cloud is centred
// on the origin.
void slClouds_SetSpriteGroup(const slCloudsSlot& slot)
{
    slCloudsModuleState& m = s_cloudMgrModule;
    const maVector3D position = slot.cloud ? slot.cloud->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    // The inverse of half the extent: 400 gives 0.005, so an offset of 200 from the centre scales
    // to 1. A zero extent gives 0 instead of a division by zero.
    auto inverse = [](float extent) { return extent != 0.0f ? 2.0f / extent : 0.0f; };
    m.spriteGroupCentre[0] = position.x;
    m.spriteGroupCentre[1] = position.y;
    m.spriteGroupCentre[2] = position.z;
    m.spriteGroupCentre[3] = inverse(slot.heightExtent);
    m.spriteGroupBox[0] = inverse(slot.widthExtent);
    m.spriteGroupBox[1] = inverse(slot.heightExtent);
    m.spriteGroupBox[2] = inverse(slot.depthExtent);
    m.spriteGroupBox[3] = 0.0f;
}

// Only raises the regeneration flag and does no rebuilding inside the reset callback. Without a
// population the flag is left alone, and the result is true either way.
bool slClouds_OnDeviceReset()
{
    if (cloudMgrHasPopulation())
        slClouds_ForceRegeneration = true;
    return true;
}
