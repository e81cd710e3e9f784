/*
 * Keeps a layer's clouds in one flat list and also files them in the sectors of a loose grid, and
 * saves and loads the whole as a binary stream. The list drives removal, bounds and density
 * queries, while the sectors serve visibility, splat textures and the file layout. A cloud added
 * to the list reaches a sector only when the grid is rebuilt, and removal must clear both places
 * before the cloud is destroyed, because a sector destroys whatever it still holds. The block
 * functions at the end nest as layer, sector, cloud and particle group, each writer matched field
 * for field by its reader. A failed read returns false up the chain, and the layer then empties
 * itself.
 */
#include "SL_CloudLayer.h"

#include <cstdio>
#include <cstring>

#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_Texture.h"
#include "SF_FileFunctionTable.h"
#include "SF_Stream.h"
#include "SL_Cloud.h"
#include "SL_CloudParticleGroup.h"
#include "Tracing/CR_Log.h"

namespace
{
// Smallest records of the file, to check counts against the bytes left.
constexpr uint32_t k_layerSectorBytes = 4;
// Transform, particle count, vertex data size and bounding box, 96 bytes before any particle. With
// 960 bytes left in the stream, no more than 10 groups can follow.
constexpr uint32_t k_layerGroupBytes = 64 + 4 + 4 + 24;
// The world matrix, four light matrices and the world box make up 344 of these 376 bytes. A
// constant larger than the smallest real record would turn away valid files, so both must follow
// any change to the writers.
constexpr uint32_t k_layerCloudBytes = 5 * 64 + 24 + 24 + 4 + 4;

// 0 outside, 1 partly inside, 2 wholly inside the six planes (inside on the positive side).
int32_t LayerSphereInPlanes(const maPlane planes[6], const maBoundingSphere& sphere)
{
    // Starts at wholly inside and can only be lowered. With radius 10, a distance of 12 leaves the
    // result alone, 4 lowers it to 1, and -11 ends the test with 0. The distances are true lengths
    // only if the plane normals have unit length. A sphere outside near a corner of the volume may
    // still give 1, since each plane is tested on its own.
    int32_t result = 2;
    for (int i = 0; i < 6; ++i)
    {
        const float distance = maVector3D::Dot(planes[i].normal, sphere.centre) + planes[i].d;
        if (distance < -sphere.radius)
            return 0;
        if (distance < sphere.radius)
            result = 1;
    }
    return result;
}

// Removes the first match by moving the last item into its place, so the order of the list is not
// kept. Returns false and changes nothing when the item is absent.
template <class T>
bool LayerSwapOut(std::vector<T*>& list, T* item)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item)
        {
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Sector

slCloudSector::slCloudSector(slCloudSector&& other) noexcept : utlLooseGridCell<slCloud>(std::move(other))
{
    m_splat = other.m_splat;
    // The splat reference moves with the sector. Were it left here too, the destructor of the
    // moved-from sector would release it a second time.
    other.m_splat = nullptr;
}

slCloudSector::~slCloudSector()
{
    DeleteClouds();
    SetSplatTexture(nullptr);
}

// The sector takes a reference of its own, so the caller still has to release the one it holds.
// Null just drops the current texture.
void slCloudSector::SetSplatTexture(pmTexture* texture)
{
    if (m_splat != nullptr)
        pmTexture_Destroy(m_splat);
    m_splat = texture != nullptr ? pmTexture_AddReference(texture) : nullptr;
}

// Destroys the clouds without touching the layer's list, so that list must not be used to reach
// them afterwards.
void slCloudSector::DeleteClouds()
{
    while (!m_items.empty())
    {
        slCloud::Destroy(m_items.back());
        m_items.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Layer

slCloudLayer::slCloudLayer(const maVector3D& boxMinimum, const maVector3D& boxMaximum, uint32_t across, uint32_t down)
{
    const maVector3D centre((boxMinimum.x + boxMaximum.x) * 0.5f, (boxMinimum.y + boxMaximum.y) * 0.5f,
                            (boxMinimum.z + boxMaximum.z) * 0.5f);
    m_grid.Init(centre, maAlignedBox{boxMinimum, boxMaximum}, across, down);
}

// The body runs before the grid member is destroyed, so the sectors are already empty when their
// own destructors look for clouds to destroy.
slCloudLayer::~slCloudLayer()
{
    RemoveAllClouds();
}

// The cloud goes into the list only. Until Rebuild runs it belongs to no sector, and
// GetVisibleSectors will not lead to it.
void slCloudLayer::AddCloud(slCloud* cloud)
{
    m_clouds.push_back(cloud);
}

// Takes the cloud out of the list and out of the first sector found holding it, then destroys it.
// Destroying comes last so that neither container is left with a dangling pointer. A cloud that
// has not been filed in a sector yet is handled too, as the search then simply finds nothing.
void slCloudLayer::RemoveCloud(slCloud* cloud)
{
    LayerSwapOut(m_clouds, cloud);
    for (slCloudSector& sector : m_grid.Cells())
        if (LayerSwapOut(sector.Items(), cloud))
            break;
    slCloud::Destroy(cloud);
}

// RemoveCloud shortens the list by one on each pass, which is what ends the loop.
void slCloudLayer::RemoveAllClouds()
{
    while (!m_clouds.empty())
        RemoveCloud(m_clouds.back());
}

// Grows the box by both corners of each cloud's world bounds. With no clouds the result is
// maAlignedBox_Empty.
maAlignedBox slCloudLayer::GetCloudBounds() const
{
    maAlignedBox box = maAlignedBox_Empty;
    for (const slCloud* cloud : m_clouds)
    {
        maBoundingBox_AddPoint(&box, cloud->GetWorldBounds().min);
        maBoundingBox_AddPoint(&box, cloud->GetWorldBounds().max);
    }
    return box;
}

// Fits the grid to the present clouds and files them afresh, keeping the number of cells across
// and down. The sectors are emptied before Init because a sector's destructor would destroy the
// clouds still in it. Pointers to sectors taken earlier, such as those from GetVisibleSectors,
// should not be kept across this call.
void slCloudLayer::Rebuild()
{
    const maAlignedBox box = GetCloudBounds();
    const maVector3D centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f);
    // The clouds stay owned by the list while the sectors are made again.
    for (slCloudSector& sector : m_grid.Cells())
        sector.Items().clear();
    m_grid.Init(centre, box, m_grid.GetAcross(), m_grid.GetDown());
    for (slCloud* cloud : m_clouds)
    {
        const maAlignedBox& bounds = cloud->GetWorldBounds();
        const maVector3D middle((bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                                (bounds.min.z + bounds.max.z) * 0.5f);
        // The middle of the bounds picks the sector: a cloud spanning x from 10 to 30 is filed by
        // x = 20, even if it reaches into a neighbouring cell.
        m_grid.AddAt(middle, cloud, bounds);
    }
}

std::pair<uint32_t, uint32_t> slCloudLayer::GetSectorAt(float x, float z) const
{
    return m_grid.GetCell(maVector3D(x, 0.0f, z));
}

// Appends to the output without clearing it, so a caller reusing the vector must empty it first.
// Each sector is tested by a sphere built from its box corners, and sectors without clouds are
// reported as well. The stored result tells partly inside (1) from wholly inside (2).
void slCloudLayer::GetVisibleSectors(const maPlane planes[6], std::vector<slCloudVisibleSector>* out)
{
    for (slCloudSector& sector : m_grid.Cells())
    {
        maBoundingSphere sphere;
        maBoundingSphere_FromTwoPoints(&sphere, sector.GetBox().min, sector.GetBox().max);
        if (const int32_t result = LayerSphereInPlanes(planes, sphere))
            out->push_back(slCloudVisibleSector{&sector, result});
    }
}

// Sums the densities of the clouds the segment meets, going through the list rather than the
// sectors, so clouds not yet filed count too.
float slCloudLayer::GetDensityThroughLine(bool skip, const maVector3D& start, const maVector3D& end) const
{
    if (skip)
        return 0.0f;
    float density = 0.0f;
    for (const slCloud* cloud : m_clouds)
    {
        // The world box is a cheap rejection before the two transforms and the shape's own
        // estimate.
        if (!maSegment_IntersectsBox(start, end, cloud->GetWorldBounds().min, cloud->GetWorldBounds().max))
            continue;
        maVector3D a, b;
        // The shape works in the cloud's local space, so both ends go through the inverse world
        // transform, which has to match the current world transform.
        maMatrix4x4_TransformPoint(&a, cloud->GetInverseWorldTransform(), start);
        maMatrix4x4_TransformPoint(&b, cloud->GetInverseWorldTransform(), end);
        density += cloud->GetShape().ApproximateDensityThroughLine(a, b);
    }
    return density;
}

bool slCloudLayer::Save(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    sfFile* file = sfFile_Open(path, "wb");
    if (file == nullptr)
    {
        crLog_Error("Failed to locate file \"%s\"", path);
        return false;
    }
    sfFileStream stream(file);
    const slCloudscapeVersion version = slCloudscapeVersion_Current();
    // The chain stops at the first failure, and its order (stream start, version, layer) is the
    // one Read expects.
    const bool ok = slCloudscapeStream_BeginWrite(stream) && slCloudscapeVersion_Write(stream, version) &&
                    slCloudLayer_Write(stream, *this, version);
    stream.Close();
    if (!ok)
        crLog_Error("Failed to write the cloud layer \"%s\"", path);
    return ok;
}

// Replaces the contents of the layer with those of the stream. The old clouds go first, since
// reading makes the grid again.
bool slCloudLayer::Read(sfStream& stream, const char* name)
{
    RemoveAllClouds();
    slCloudscapeVersion version{0, 0, 0};
    const bool ok = slCloudscapeStream_BeginRead(stream) && slCloudscapeVersion_Read(stream, version) &&
                    slCloudLayer_Read(stream, *this, version);
    if (!ok)
    {
        crLog_Error("Error loading the cloud layer \"%s\": %s", name,
                    stream.GetFailure().empty() ? "the file is malformed" : stream.GetFailure().c_str());
        // A failed read may have left some clouds in the list and the sectors. They are destroyed
        // here and the grid is made anew with its current dimensions, so the caller gets an empty
        // but usable layer.
        RemoveAllClouds();
        m_grid.Init(m_grid.GetCentre(), m_grid.GetBox(), m_grid.GetAcross(), m_grid.GetDown());
    }
    return ok;
}

bool slCloudLayer::Load(const char* path)
{
    // The old clouds are dropped before the path is checked, so a null, empty or missing path also
    // leaves the layer without clouds.
    RemoveAllClouds();
    if (path == nullptr || path[0] == '\0')
        return false;
    sfFile* file = sfFile_Open(path, "rb");
    if (file == nullptr)
    {
        crLog_Error("Failed to locate file \"%s\"", path);
        return false;
    }
    sfFileStream stream(file);
    const bool ok = Read(stream, path);
    stream.Close();
    if (!ok)
        return false;
    // The splat textures beside the file: "<folder>splats/sector%i.dds" for each sector with clouds.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // Picks whichever separator comes later, or null if there is none. For "sky/day.bin" the slash
    // is at index 3, so the folder is the first 4 characters, "sky/"; without a separator the
    // folder is empty.
    const char* last = slash == nullptr || (backslash != nullptr && backslash > slash) ? backslash : slash;
    const std::string folder(path, last != nullptr ? size_t(last - path + 1) : 0);
    std::vector<slCloudSector>& sectors = m_grid.Cells();
    for (size_t i = 0; i < sectors.size(); ++i)
    {
        if (sectors[i].GetItems().empty())
            continue;
        // Even a 20-digit index needs only 31 characters with the terminator.
        char name[32];
        std::snprintf(name, sizeof(name), "sector%zu.dds", i);
        const std::string file = folder + "splats/" + name;
        crLog_Warning("Loading %s", file.c_str());
        // A missing texture does not fail the load; the sector is just left without a splat.
        pmTexture* texture = sfFile_Exists(file.c_str()) != 0 ? pmTexture_LoadFile(file.c_str()) : nullptr;
        sectors[i].SetSplatTexture(texture);
        // SetSplatTexture took its own reference, so the one from loading is given back.
        if (texture != nullptr)
            pmTexture_Destroy(texture);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Blocks

bool slCloudParticleGroup_Write(sfStream& stream, slCloudParticleGroup& group)
{
    const uint32_t count = group.GetParticleCount();
    const uint32_t size = group.GetVertexDataSize();
    bool ok = slCloudscapeStream_WriteMatrix(stream, group.GetTransform()) &&
              slCloudscapeStream_WriteU32(stream, count) && slCloudscapeStream_WriteU32(stream, size) &&
              slCloudscapeStream_WriteBox(stream, group.GetBounds());
    const maVector3D* positions = group.GetPositions();
    // Without positions, zero vectors are written so that the record still has the length its
    // count promises.
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = slCloudscapeStream_WriteVector(stream, positions != nullptr ? positions[i] : maVector3D(0, 0, 0));
    if (!ok)
        return false;
    if (group.GetLocalVertexData() != nullptr)
        ok = slCloudscapeStream_WriteBytes(stream, group.GetLocalVertexData(), size);
    else
    {
        // Without a local copy the bytes come from the locked vertex buffer. If the lock gives
        // nothing, size filler bytes are written one by one, so that the reader stays in step with
        // the records that follow.
        crLog_Warning("slCloudParticleGroup isn't storing vertex buffer locally! Export may end up as garbage!");
        const uint8_t* memory = group.LockVertexData();
        if (memory != nullptr)
            ok = slCloudscapeStream_WriteBytes(stream, memory, size);
        else
            for (uint32_t i = 0; ok && i < size; ++i)
                ok = slCloudscapeStream_WriteBytes(stream, "", 1);
        group.UnlockVertexData();
    }
    // The indices are not part of the record; the reader builds its own in the same way.
    if (count > 0 && group.GetIndexBuffer(0) == nullptr)
        group.CreateIndexBuffer();
    return ok;
}

bool slCloudParticleGroup_Read(sfStream& stream, slCloudParticleGroup& group)
{
    maMatrix4x4 transform;
    uint32_t count = 0, size = 0;
    maAlignedBox bounds;
    if (!slCloudscapeStream_ReadMatrix(stream, transform) || !slCloudscapeStream_ReadU32(stream, count) ||
        !slCloudscapeStream_ReadU32(stream, size) || !slCloudscapeStream_ReadBox(stream, bounds))
        return false;
    // Checked before anything is allocated, so a bad count cannot ask for a huge buffer. The sum
    // is done in 64 bits: 400,000,000 particles need 4,800,000,000 bytes, which would wrap in 32
    // bits and could pass.
    if (uint64_t(count) * 12 + size > slCloudscapeStream_BytesLeft(stream))
    {
        slCloudscapeStream_Fail(stream, "a particle group is larger than the rest of the file");
        return false;
    }
    group.Transform() = transform;
    group.Bounds() = bounds;
    if (!group.AllocateVideo(count, size))
    {
        slCloudscapeStream_Fail(stream, "a particle group's vertex data cannot be made");
        return false;
    }
    // Fills the whole position array through its first float, which relies on maVector3D being
    // three floats without padding.
    if (count > 0 && !slCloudscapeStream_ReadFloats(stream, &group.GetPositions()[0].x, 3 * count))
        return false;
    // When the buffer cannot be locked the bytes are skipped instead, so the next record still
    // starts at the right place and the group counts as read.
    uint8_t* memory = size > 0 ? group.LockVertexData() : nullptr;
    const bool ok = memory != nullptr ? slCloudscapeStream_ReadBytes(stream, memory, size)
                                      : slCloudscapeStream_Skip(stream, size);
    if (memory != nullptr)
        group.UnlockVertexData();
    if (ok && count > 0)
        group.CreateIndexBuffer();
    return ok;
}

bool slCloud_Write(sfStream& stream, slCloud& cloud, const slCloudscapeVersion& version)
{
    const maMatrix4x4* light = cloud.GetLightMatrices();
    bool ok = slCloudscapeStream_WriteMatrix(stream, cloud.GetWorldTransform());
    for (int i = 0; ok && i < 4; ++i)
        ok = slCloudscapeStream_WriteMatrix(stream, light[i]);
    ok = ok && slCloudscapeStream_WriteBox(stream, cloud.GetWorldBounds()) &&
         slCloudShape_Write(stream, cloud.GetShape(), version) &&
         slCloudscapeStream_WriteU32(stream, cloud.GetGroupCount());
    for (uint32_t g = 0; ok && g < cloud.GetGroupCount(); ++g)
        ok = slCloudParticleGroup_Write(stream, *cloud.GetGroup(g));
    // Lighting and the eight gradient vectors are written only from version 1.4 on; slCloud_Read
    // makes the same test, and the two must agree.
    if (ok && slCloudscapeVersion_AtLeast(version, 1, 4))
    {
        ok = slCloudscapeStream_WriteVector(stream, cloud.GetLighting());
        for (int i = 0; ok && i < 8; ++i)
            ok = slCloudscapeStream_WriteVector(stream, cloud.GetGradient()[i]);
    }
    return ok;
}

bool slCloud_Read(sfStream& stream, slCloud& cloud, const slCloudscapeVersion& version)
{
    maMatrix4x4 world;
    maMatrix4x4 light[4];
    maAlignedBox bounds;
    bool ok = slCloudscapeStream_ReadMatrix(stream, world);
    for (int i = 0; ok && i < 4; ++i)
        ok = slCloudscapeStream_ReadMatrix(stream, light[i]);
    ok = ok && slCloudscapeStream_ReadBox(stream, bounds);
    if (!ok)
        return false;
    cloud.WorldTransform() = world;
    // The inverse is not stored in the file, so it is derived here; density queries depend on it.
    maMatrix4x4_InverseOf(&cloud.InverseWorldTransform(), world);
    for (int i = 0; i < 4; ++i)
        cloud.GetLightMatrices()[i] = light[i];
    cloud.WorldBounds() = bounds;
    uint32_t groups = 0;
    if (!slCloudShape_Read(stream, cloud.GetShape(), version) ||
        !slCloudscapeStream_ReadCount(stream, k_layerGroupBytes, groups))
        return false;
    for (uint32_t g = 0; g < groups; ++g)
    {
        slCloudParticleGroup* group = slCloudParticleGroup::Create();
        if (group == nullptr)
        {
            slCloudscapeStream_Fail(stream, "out of cloud memory");
            return false;
        }
        // Attached before it is read, so a group that fails halfway is held by the cloud and not
        // lost.
        cloud.AddGroup(group);
        if (!slCloudParticleGroup_Read(stream, *group))
            return false;
    }
    if (slCloudscapeVersion_AtLeast(version, 1, 4))
    {
        // Three lighting floats, then eight gradient vectors. Gradient i starts at 3 + 3 * i, so
        // the last one uses values 24 to 26.
        float values[27];
        if (!slCloudscapeStream_ReadFloats(stream, values, 27))
            return false;
        maVector3D gradient[8];
        for (int i = 0; i < 8; ++i)
            gradient[i] = maVector3D(values[3 + 3 * i], values[4 + 3 * i], values[5 + 3 * i]);
        cloud.SetLighting(maVector3D(values[0], values[1], values[2]), gradient);
    }
    return true;
}

bool slCloudSector_Write(sfStream& stream, const slCloudSector& sector, const slCloudscapeVersion& version)
{
    const std::vector<slCloud*>& clouds = sector.GetItems();
    bool ok = slCloudscapeStream_WriteU32(stream, uint32_t(clouds.size()));
    // An empty sector is its count alone, 4 bytes, which is the minimum k_layerSectorBytes stands
    // for.
    if (ok && !clouds.empty())
        ok = slCloudscapeStream_WriteBox(stream, sector.GetBox());
    for (size_t i = 0; ok && i < clouds.size(); ++i)
        ok = slCloud_Write(stream, *clouds[i], version);
    return ok;
}

bool slCloudSector_Read(sfStream& stream, slCloudSector& sector, const slCloudscapeVersion& version)
{
    uint32_t count = 0;
    if (!slCloudscapeStream_ReadCount(stream, k_layerCloudBytes, count))
        return false;
    sector.DeleteClouds();
    // No box follows a zero count, so the sector keeps the one the grid gave it.
    if (count == 0)
        return true;
    if (!slCloudscapeStream_ReadBox(stream, sector.Box()))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        slCloud* cloud = slCloud::Create();
        if (cloud == nullptr)
        {
            slCloudscapeStream_Fail(stream, "out of cloud memory");
            return false;
        }
        // The sector owns the cloud from here on, read in full or not.
        const bool ok = slCloud_Read(stream, *cloud, version);
        sector.Add(cloud, cloud->GetWorldBounds().min, cloud->GetWorldBounds().max);
        if (!ok)
            return false;
    }
    return true;
}

bool slCloudLayer_Write(sfStream& stream, const slCloudLayer& layer, const slCloudscapeVersion& version)
{
    const utlLooseGrid<slCloudSector>& grid = layer.GetGrid();
    bool ok = slCloudscapeStream_WriteVector(stream, grid.GetCentre()) &&
              slCloudscapeStream_WriteBox(stream, grid.GetBox()) &&
              slCloudscapeStream_WriteU32(stream, grid.GetAcross()) &&
              slCloudscapeStream_WriteU32(stream, grid.GetDown()) &&
              slCloudscapeStream_WriteU32(stream, grid.GetAcross() * grid.GetDown());
    for (size_t i = 0; ok && i < grid.GetCells().size(); ++i)
        ok = slCloudSector_Write(stream, grid.GetCells()[i], version);
    return ok;
}

// Expects a layer without clouds, as Read ensures, because Init makes the sectors again and the
// loop only appends to the list.
bool slCloudLayer_Read(sfStream& stream, slCloudLayer& layer, const slCloudscapeVersion& version)
{
    maVector3D centre;
    maAlignedBox box;
    uint32_t across = 0, down = 0, count = 0;
    if (!slCloudscapeStream_ReadVector(stream, centre) || !slCloudscapeStream_ReadBox(stream, box) ||
        !slCloudscapeStream_ReadU32(stream, across) || !slCloudscapeStream_ReadU32(stream, down) ||
        !slCloudscapeStream_ReadCount(stream, k_layerSectorBytes, count))
        return false;
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match a count
    // of 0. The count was read against the bytes left, so this also limits the grid to what the
    // file can hold.
    if (uint64_t(across) * down != count)
    {
        slCloudscapeStream_Fail(stream, "the sector count differs from cells across x cells down");
        return false;
    }
    layer.m_grid.Init(centre, box, across, down);
    for (slCloudSector& sector : layer.m_grid.Cells())
    {
        const bool ok = slCloudSector_Read(stream, sector, version);
        // The clouds are listed before the result is checked, so those of a sector that failed
        // partway can still be found and destroyed by RemoveAllClouds.
        for (slCloud* cloud : sector.GetItems())
            layer.m_clouds.push_back(cloud);
        if (!ok)
            return false;
    }
    return true;
}
