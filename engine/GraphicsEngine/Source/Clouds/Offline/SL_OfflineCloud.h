#pragma once
// A cloud shape being turned into particles: each volume filled with sprite particles shaped by
// a density map and the generation settings, and the light-space matrices of the lighting pass.
// The shape's arrays are self-relative words, so an offline cloud lives in the cloud record
// memory (Create / Destroy).

#include <cstdint>
#include <string>
#include <vector>

#include "Common/SL_CloudShape.h"
#include "SL_Material.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class sfStream;
class slCloudDensityMap;
class slCloudGenerationProperties;
struct slCloudLightingSettings;
struct utlRandom;

struct slOfflineCloudParticle
{
    maVector3D position;
    maVector3D colourA;
    float reserved[12];
    maVector3D colourB;
    maVector3D cornerLight[4];
    float size;
    float opacity;
    uint32_t volumeIndex;
    float shade;
    float lightDepth;
    float rotation;
    uint32_t textureFrame;
    float cornerValues[4];
};
static_assert(sizeof(slOfflineCloudParticle) == 176, "the offline particle's layout");

// Most particles one volume is given; a larger target is clamped.
constexpr int64_t slOfflineCloud_MaxVolumeParticles = 1000000;
// Candidates a volume may try per particle of its target before its fill gives up.
constexpr int64_t slOfflineCloud_AttemptsPerParticle = 64;

class slOfflineCloud : public slCloudShape
{
public:
    static slOfflineCloud* Create();
    static void Destroy(slOfflineCloud* cloud);

    void ClearParticles();
    // Fills every volume with particles; no generator uses a shared one seeded with 666.
    void GenerateParticles(utlRandom* generator, float amount, float heightScale, float sizeScalarMin,
                           float sizeScalarMax, const float mapOrigin[2], const float mapScale[2],
                           const slCloudDensityMap* map, uint8_t channel, const slCloudGenerationProperties& settings);
    void UpdateWorldBounds();
    void ComputeLightMatrices(const slCloudLightingSettings& settings);
    // Keeps about one particle in n.
    void ThinParticles(uint16_t n);

    std::vector<slOfflineCloudParticle>& Particles() { return m_particles; }
    const std::vector<slOfflineCloudParticle>& GetParticles() const { return m_particles; }
    maMatrix4x4& WorldTransform() { return m_world; }
    const maMatrix4x4& GetWorldTransform() const { return m_world; }
    const maAlignedBox& GetWorldBounds() const { return m_worldBounds; }
    const maMatrix4x4& GetLightViewProjection() const { return m_lightViewProjection; }
    const maMatrix4x4& GetLightTextureMatrix() const { return m_lightTexture; }
    const maMatrix4x4& GetLightCamera() const { return m_lightCamera; }
    const maMatrix4x4& GetLightProjection() const { return m_lightProjection; }
    void SetAtlas(uint32_t columns, uint32_t rows, uint32_t firstFrame, uint32_t lastFrame);
    uint32_t GetAtlasColumns() const { return m_atlasColumns; }
    uint32_t GetAtlasRows() const { return m_atlasRows; }
    uint32_t GetFirstFrame() const { return m_firstFrame; }
    uint32_t GetLastFrame() const { return m_lastFrame; }
    const maVector3D& GetLighting() const { return m_lighting; }
    const maVector3D* GetGradient() const { return m_gradient; }
    void SetLighting(const maVector3D& lighting, const maVector3D gradient[8]);
    slMaterial& Material() { return m_material; }
    const slMaterial& GetMaterial() const { return m_material; }
    // The folder of the shape file the cloud was read from ("" before an import).
    const std::string& GetDirectory() const { return m_directory; }

    // The shape file (".scs" appended to a path without a dot): preview, volumes, material, atlas,
    // lighting and gradient. False for a null path or a file that cannot be created.
    bool ExportShape(const char* path);
    // Releases the shape and reads a shape file; the material's textures load from the file's
    // folder. False for a null path, a missing file or a file newer than the current version.
    bool ImportShape(const char* path);
    // The content of a shape file from a stream (the shape already released); name is for the
    // messages. False for a newer version or a malformed file.
    bool ReadShape(sfStream& stream, const char* name);
    // Whether the last fill of a volume gave up before its target (the attempts ran out).
    bool FillGaveUp() const { return m_fillGaveUp; }

private:
    slOfflineCloud();
    ~slOfflineCloud();

    maAlignedBox m_worldBounds;
    alignas(16) maMatrix4x4 m_world;
    maMatrix4x4 m_lightViewProjection;
    maMatrix4x4 m_lightTexture;
    maMatrix4x4 m_lightCamera;
    maMatrix4x4 m_lightProjection;
    uint32_t m_atlasColumns = 1;
    uint32_t m_atlasRows = 1;
    uint32_t m_firstFrame = 0;
    uint32_t m_lastFrame = 0;
    std::vector<slOfflineCloudParticle> m_particles;
    slMaterial m_material;
    std::string m_directory;
    maVector3D m_lighting;
    maVector3D m_gradient[8];
    bool m_fillGaveUp = false;
};

// The path a shape file is read from or written to: ".scs" appended when the path holds no ".".
std::string slOfflineCloud_ShapePath(const char* path);

// The oriented box of a volume: its transform and half its size.
struct slCloudVolumeBox
{
    maMatrix4x4 transform;
    maVector3D halfSize;
};
void slCloudVolume_GetOrientedBox(const slCloudVolume& volume, slCloudVolumeBox* box);
// A random point on the surface of the box spanned by a and b.
maVector3D slOfflineCloud_RandomPointOnBox(utlRandom* generator, const maVector3D& a, const maVector3D& b);
// How much a particle at position (in its volume's space) grows towards the volume's edge: 1 at
// the centre with no bias, 0 at the smallest extent m or beyond.
float slOfflineCloud_EnlargeFactor(const maVector3D& position, float m, float bias);
// The next 32-bit output x 2^-32, rounded to single precision.
float slOfflineCloud_Random01(utlRandom* generator);
// The light matrices of every cloud, then the lighting pass over the list.
void slOfflineCloud_ComputeAllLightMatrices(slOfflineCloud* const* clouds, uint32_t count,
                                            const slCloudLightingSettings& settings);
