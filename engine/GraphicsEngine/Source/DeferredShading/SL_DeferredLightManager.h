#pragma once
// The lights and fog volumes of a frame for the deferred shading pass, the per-frame lighting
// constants and the global fog pass.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "PM_ShaderSymbols.h"
#include "SL_LightDescription.h"

struct pmViewport;
struct pmTexture;

struct slFogVolume
{
    int32_t kind; // slFogKind_*: 0 global, 1 ellipsoid, 2 cone, 3 none
    maVector3D position;
    maVector3D direction;
    maVector3D dimensions;
    float coneTangent;
    float coneCosine;
    float density;
    float edgeSoftness;
    float range;
    float globalRamp;
    float globalHeightTerm;
    maVector3D colour0;
    maVector3D colour1;
    float globalColour[4];
    float noiseScale;
    float alpha;
    // The animated volumes' extras (slFogVolume_Init; zero in the other builders): the frame's
    // second axis (zero: the world axis least along the direction), the noise volume the density
    // is shaped by (null: none) and the time that moves the noise through the volume.
    maVector3D secondAxis;
    pmTexture* noiseTexture;
    float noiseTime;
};

void slFogVolume_MakeGlobal(slFogVolume* fog, const float colour[4], float density, float range, float globalRamp,
                            float globalHeightTerm);
void slFogVolume_MakeEllipsoid(slFogVolume* fog, const maVector3D& position, const maVector3D& colour0,
                               const maVector3D& colour1, const maVector3D& dimensions, float density,
                               float edgeSoftness, float noiseScale, float alpha, pmTexture* texture);
// angle: the whole cone angle in radians.
void slFogVolume_MakeCone(slFogVolume* fog, const maVector3D& position, const maVector3D& direction,
                          const maVector3D& colour, float size, float angle, float density, float edgeSoftness,
                          float globalRamp);

// The fog constants of a record; mode 2 in view space (the current world-to-view), other modes in
// world space.
void slFogVolume_SetShaderConstants(const slFogVolume& fog, int32_t mode);
// "g_pmFogGlobalRange" of a global fog (y is the height term).
void slFogVolume_GlobalRange(const slFogVolume& fog, float out[4]);
// The frame of a volume whose axis is direction and origin position: false (and nothing written)
// when the direction is zero within 0.001. out maps a point into the volume's frame. Its local x
// is the second axis made square to the direction when one is given (not zero and not along the
// direction), else the cross of the direction with the world axis least along it.
bool slFogVolume_ViewToVolume(maMatrix4x4* out, const maVector3D& direction, const maVector3D& position,
                              const maVector3D& secondAxis = maVector3D(0.0f, 0.0f, 0.0f));
// The same frame with unit axes, built in world space from a world direction and position, as seen
// from view space: out maps a view-space point into the volume's frame (steady as the camera turns).
bool slFogVolume_ViewToUnitVolume(maMatrix4x4* out, const maMatrix4x4& worldToView, const maVector3D& direction,
                                  const maVector3D& position,
                                  const maVector3D& secondAxis = maVector3D(0.0f, 0.0f, 0.0f));
// "g_pmFogNoise": x the noise repeats per metre, y the time, z 1 when the volume has noise (a
// texture and a scale above 0), else all 0.
void slFogVolume_NoiseParams(const slFogVolume& fog, float out[4]);

class slDeferredLightManager
{
public:
    explicit slDeferredLightManager(int32_t capacity);
    ~slDeferredLightManager();
    slDeferredLightManager(const slDeferredLightManager&) = delete;
    slDeferredLightManager& operator=(const slDeferredLightManager&) = delete;

    void AddLight(const slLightDescription& light);
    void AddFogVolume(const slFogVolume* fog);
    void Clear();
    void SetViewport(pmViewport* viewport) { m_Viewport = viewport; }
    void SetLightingConstants();
    void DrawGlobalFog();
    // Adds the frame's point, extended-point and spot lights onto the viewport being rendered:
    // each lights the pixels whose view-space position (from the view-depth texture, the viewport's
    // projection and the pixel) lies within its radius, fading with the squared distance share.
    // Lights at or behind the camera plane are left out. Returns the number drawn.
    int32_t DrawLights(pmTexture* viewDepth);
    // Lights a G-buffer's albedo (alpha 1 where drawn) and packed world normal (alpha the sun's
    // share the scene shadow left the point) along the frame's directional light into the viewport
    // being rendered: albedo x (ambient + colour x facing x share), the ambient and colour those of
    // the lighting set in force ("g_pmAmbientColor", "g_pmLightColor0"), then the global fog
    // ("g_pmFogColor", "g_pmFogGlobalRange") by the view depth, which also goes into the viewport's
    // second target (none read without a view-depth texture: no fog); texels never drawn are left
    // as they are. Returns 1 when drawn, 0 without a directional light, textures or shader.
    int32_t DrawSunLight(pmTexture* albedo, pmTexture* normal, pmTexture* viewDepth = nullptr);
    // Adds the frame's fire lights (slDeferredFireLights, at most its kMaxLights) onto the viewport
    // being rendered, in the fire-light colour times its reflectivity (alpha): each lights what
    // lies within its second (directional) size at full strength and, at a quarter of it, what
    // lies within its global size, both fading with the squared distance share. Lights at or
    // behind the camera plane, and all of them without colour, are left out. Returns the number
    // of lights drawn.
    int32_t DrawFireLights(pmTexture* viewDepth);
    // Blends the frame's ellipsoid and cone fog volumes over the viewport being rendered: each
    // pixel's ray is marched through the volume up to the scene's view depth, so fog lies over
    // what is inside or behind the volume and never over what stands in front of it. Volumes
    // without density or axis are left out. Returns the number drawn.
    int32_t DrawFogVolumes(pmTexture* viewDepth);

    int32_t GetLightCount() const { return m_LightCount; }
    const slLightDescription& GetLight(int32_t index) const { return m_Lights[index]; }
    int32_t GetFogVolumeCount() const { return m_FogCount; }
    const slFogVolume& GetFogVolume(int32_t index) const { return m_FogVolumes[index]; }
    const slFogVolume& GetGlobalFog() const { return m_GlobalFog; }
    bool HasDirectionalLight() const { return m_DirectionalFirst != 0; }

    // The fog shader of a record's kind (null for none or a null record).
    static struct pmShader* GetFogShader(const slFogVolume* fog);
    // The ambient-occlusion rotation texture the mission installs (not owned).
    static void SetSSAORotationTexture(pmTexture* texture);

private:
    slLightDescription* m_Lights;
    int32_t m_LightCapacity;
    int32_t m_LightCount = 0;
    slFogVolume* m_FogVolumes;
    int32_t m_FogCapacity;
    int32_t m_FogCount = 0;
    uint8_t m_DirectionalFirst = 0;
    slFogVolume m_GlobalFog;
    pmViewport* m_Viewport = nullptr;
    pmShaderSymbolId m_SymReciprocalViewportSize;
    pmShaderSymbolId m_SymViewSpaceVertical;
    pmShaderSymbolId m_SymViewNearFar;
    pmShaderSymbolId m_SymScreenSize;
    pmShaderSymbolId m_SymSSAOEnabled;
    pmShaderSymbolId m_SymSSAOParams;
    pmShaderSymbolId m_SymSSAOParams2;
    pmShaderSymbolId m_SymRotTex;
    pmShaderSymbolId m_SymDiffuseTexture;
};

// Debug switch: the lighting constants also set the global fog's constants.
extern bool g_slDeferred_SetGlobalFogConstants;
