#pragma once
// The offline cloudscape: particle groups made from the particles of an offline cloud (four
// vertices a particle in the cloud manager's particle layout; a cloud of more particles than a
// group can address gets several groups), the block encodings of the shape and layer files, and
// the generator that turns shape files into two cloud layers, splat textures and shadow maps.

#include <cstdint>
#include <string>
#include <vector>

#include "Common/SL_CloudscapeStream.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class sfStream;
class slCloud;
class slCloudLayer;
class slCloudParticleGroup;
class slCloudShape;
class slMaterial;
class slOfflineCloud;
struct pmVertexDecl;
struct slCloudVolume;

// Block encodings at a file's version: a volume (transform, size, fill factor, params 1 and 0;
// params 2 to 4 from 1.3, params 5 from 1.4), a shape (bounds, volume count, volumes) and a
// material (block version, blend mode, reserved word, shader name, textures by symbol). Readers
// leave fields the file does not hold, or a failed stream does not deliver, unchanged.
constexpr uint32_t slCloudVolume_MinimumFileBytes = 88;
bool slCloudVolume_Read(sfStream& stream, slCloudVolume& volume, const slCloudscapeVersion& version);
bool slCloudVolume_Write(sfStream& stream, const slCloudVolume& volume, const slCloudscapeVersion& version);
// The reader releases the shape's volumes first and resizes them to the count read.
bool slCloudShape_Read(sfStream& stream, slCloudShape& shape, const slCloudscapeVersion& version);
bool slCloudShape_Write(sfStream& stream, const slCloudShape& shape, const slCloudscapeVersion& version);
// The reader releases the material's textures and shader (the blend mode stays until read). A
// texture name that is absolute or climbs out of its folder ("..") is refused with an error.
bool slMaterial_Read(sfStream& stream, slMaterial& material);
bool slMaterial_Write(sfStream& stream, const slMaterial& material);

class slOfflineCloudParticleGroupGen
{
public:
    // Target byte order 0 is this machine's; 1 and 2 the byte-swapped targets.
    slOfflineCloudParticleGroupGen(int32_t targetByteOrder, const slOfflineCloud* cloud);

    // Converts particles first .. first + count - 1 only (the whole cloud by default).
    void SetRange(uint32_t first, uint32_t count);
    uint32_t GetParticleCount() const { return m_count; }

    uint32_t GetVertexDataSize() const;
    void CopyParticlePositions(float* destination) const;
    bool FillVertexBuffer(void* memory) const;
    void SwapVertexData(void* memory) const;
    // The fills return the puff reach of the data written (as the group measures it), -1 when
    // nothing was written.
    float FillLocal(slCloudParticleGroup* group) const;
    float Fill(slCloudParticleGroup* group, bool local) const;
    slCloudParticleGroup* CreateParticleGroup(bool local, bool copy, float* reach = nullptr) const;
    // A cloud with the offline cloud's shape, matrices, lighting and gradient, one group per
    // 16,384 particles and the groups' puff reach; null when out of memory.
    slCloud* CreateCloud(bool local, bool copy);

private:
    int32_t m_targetByteOrder;
    pmVertexDecl* m_decl;
    const slOfflineCloud* m_cloud;
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};

// Sector cells and render sizes of the generator.
constexpr float slOfflineCloudscapeGen_CellSize = 1024.0f;
constexpr uint32_t slOfflineCloudscapeGen_RenderSize = 512;
constexpr uint32_t slOfflineCloudscapeGen_Seed = 107350425;

// Collects designed clouds from shape files, fills them with particles, sorts them into an
// export layer (vertex data in system memory in the target byte order) and a render layer
// (vertex buffers), renders a splat texture per sector and a shadow map per cloud and exports
// "cloudlayer.bin" with the listed textures into its folder.
class slOfflineCloudscapeGen
{
public:
    slOfflineCloudscapeGen(int32_t targetByteOrder, const char* folder);
    ~slOfflineCloudscapeGen();
    slOfflineCloudscapeGen(const slOfflineCloudscapeGen&) = delete;
    slOfflineCloudscapeGen& operator=(const slOfflineCloudscapeGen&) = delete;

    // Imports the shape file as a new cloud placed by the matrix (its translation moves the
    // cloud, the rest transforms the shape). False, and no cloud, when the file cannot be read.
    bool AddShape(const char* path, const maMatrix4x4& placement);
    // Fills every cloud with particles from one generator of the fixed seed and computes the box.
    void GenerateAll();
    // Destroys the previous pair and builds the export layer, then the render layer.
    void BuildLayers();
    slCloudLayer* BuildLayer(bool local);
    // One "sector%i.dds" a sector holding clouds, in "<folder>splats/". False when the viewport
    // or the shader cannot be made.
    bool RenderSplats();
    // One "%i.dds" a cloud of the render layer, in "<folder>shadowmaps/".
    bool RenderShadowMaps(const maVector3D& lightDirection);
    // Saves the export layer as "<folder>cloudlayer.bin" and copies each listed texture
    // ("<name>.dds") into the folder, over an older copy. False when the layer file fails.
    bool Export();

    // Cells of a box extent: trunc(extent / 1024 + 1), at least 1, at most 65535.
    static uint16_t CellCount(float extent);
    // The folder with "/" appended unless it is empty or ends in "/" or "\\", then the sub-folder.
    static std::string SubFolder(const std::string& folder, const char* name);

    const std::vector<slOfflineCloud*>& GetClouds() const { return m_clouds; }
    std::vector<std::string>& TextureNames() { return m_textureNames; }
    const maAlignedBox& GetBox() const { return m_box; }
    slCloudLayer* GetExportLayer() const { return m_exportLayer; }
    slCloudLayer* GetRenderLayer() const { return m_renderLayer; }
    const std::string& GetFolder() const { return m_folder; }

private:
    void DestroyLayers();

    std::string m_folder;
    int32_t m_targetByteOrder;
    std::vector<slOfflineCloud*> m_clouds;
    std::vector<std::string> m_textureNames;
    maAlignedBox m_box;
    slCloudLayer* m_exportLayer = nullptr;
    slCloudLayer* m_renderLayer = nullptr;
};
