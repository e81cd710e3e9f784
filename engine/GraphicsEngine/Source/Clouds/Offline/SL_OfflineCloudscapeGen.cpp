/*
 * Turns filled offline clouds into runtime clouds and writes the files of a cloudscape. A group
 * generator packs ranges of a cloud's particles into vertex data, swapped for the target platform
 * when the data is meant for export; the stream functions read and write shapes and materials. The
 * cloudscape generator owns the offline clouds and works in stages: AddShape, GenerateAll,
 * BuildLayers, then the renders and Export. BuildLayers makes two layers from the same clouds, one
 * in the target's byte order for saving and one in video memory for the pictures.
 */
#include "Offline/SL_OfflineCloudscapeGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Offline/SL_OfflineCloud.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "SF_FileFunctionTable.h"
#include "SF_FilenameArchive.h"
#include "SF_Stream.h"
#include "SL_Cloud.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_CloudLayer.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Material.h"
#include "String/CR_Endian.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Capacity of the array on the stack in SwapVertexData. A vertex layout that needs more runs than
// this is left unswapped.
constexpr int32_t k_genMaxSwapRuns = 32;

const pmVertexComponent* GenComponents()
{
    return slClouds_GetParticleVertexComponents();
}

int32_t GenComponentCount()
{
    return slClouds_GetParticleVertexComponentCount();
}

// The size and the fill treat an order outside 0..2 as 0, while SwapVertexData reports it and
// leaves the data alone. Order 0 means no swapping.
bool GenKnownOrder(int32_t order)
{
    return order >= 0 && order <= 2;
}
}  // namespace

// Keeps a plain pointer to the cloud, which has to outlive this object. The range starts out with
// a count of all the cloud's particles. Without a cloud manager the vertex declaration stays null.
slOfflineCloudParticleGroupGen::slOfflineCloudParticleGroupGen(int32_t targetByteOrder, const slOfflineCloud* cloud)
    : m_targetByteOrder(targetByteOrder), m_cloud(cloud)
{
    slCloudManager* manager = slCloudManager::GetInstance();
    m_decl = manager != nullptr ? manager->GetParticleVertexDecl() : nullptr;
    m_count = uint32_t(cloud->GetParticles().size());
}

// first is clamped before the subtraction, so total - m_first cannot wrap. Of 20,000 particles, a
// range from 16,384 with a count of 16,384 becomes 3,616 long, and a start past the end gives an
// empty range.
void slOfflineCloudParticleGroupGen::SetRange(uint32_t first, uint32_t count)
{
    const uint32_t total = uint32_t(m_cloud->GetParticles().size());
    m_first = std::min(first, total);
    m_count = std::min(count, total - m_first);
}

// Four vertices for each particle of the current range, so the result changes with SetRange.
// Allocation, fill and swap all have to see the same range.
uint32_t slOfflineCloudParticleGroupGen::GetVertexDataSize() const
{
    const int32_t platform = GenKnownOrder(m_targetByteOrder) ? m_targetByteOrder : 0;
    return m_count * 4 * pmSmartWriteVI_GetStride(GenComponents(), GenComponentCount(), platform);
}

void slOfflineCloudParticleGroupGen::CopyParticlePositions(float* destination) const
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const maVector3D& p = m_cloud->GetParticles()[m_first + i].position;
        destination[3 * i] = p.x;
        destination[3 * i + 1] = p.y;
        destination[3 * i + 2] = p.z;
    }
}

// Writes one quad per particle. Its four vertices share the particle's centre and differ in
// texture coordinate and corner offset; the offset is stored unrotated, with the sine and cosine
// of the rotation beside it. The memory has to hold GetVertexDataSize() bytes.
bool slOfflineCloudParticleGroupGen::FillVertexBuffer(void* memory) const
{
    if (memory == nullptr)
    {
        crLog_Error("slOfflineCloudParticleGroupGen::FillVertexBuffer failed. pMemory was NULL. Did we run out of "
                    "memory?");
        return false;
    }
    const int32_t platform = GenKnownOrder(m_targetByteOrder) ? m_targetByteOrder : 0;
    pmSmartWriteVI writer;
    pmSmartWriteVI_Initialise(&writer, GenComponents(), GenComponentCount(), memory, 4 * m_count, platform);
    // An atlas dimension of 0 falls back to 4, which also keeps the division and remainder below
    // defined.
    const uint32_t columns = m_cloud->GetAtlasColumns() != 0 ? m_cloud->GetAtlasColumns() : 4;
    const uint32_t rows = m_cloud->GetAtlasRows() != 0 ? m_cloud->GetAtlasRows() : 4;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const slOfflineCloudParticle& p = m_cloud->GetParticles()[m_first + i];
        const float sine = std::sin(p.rotation), cosine = std::cos(p.rotation);
        // Frames run along a row first. In a 4 x 4 atlas frame 13 is column 1 of row 3, so u
        // covers 0.25 to 0.5 and v covers 0.75 to 1.
        const uint32_t column = p.textureFrame % columns, row = p.textureFrame / columns;
        const float uLo = float(column) * (1.0f / float(columns)), vLo = float(row) * (1.0f / float(rows));
        const float uHi = float(column + 1) * (1.0f / float(columns)), vHi = float(row + 1) * (1.0f / float(rows));
        // The texture coordinates and the offsets go round the quad in the same order, so entry k
        // of all four arrays, and of the particle's corner light, belongs to the same corner.
        const float u[4] = {uLo, uHi, uHi, uLo}, v[4] = {vLo, vLo, vHi, vHi};
        const float ox[4] = {-p.size, p.size, p.size, -p.size}, oy[4] = {-p.size, -p.size, p.size, p.size};
        for (int corner = 0; corner < 4; ++corner)
        {
            // These five writes make up one vertex of 13 floats. They have to stay in step with
            // the component list the writer was initialised with.
            pmSmartWriteVI_Write3(&writer, p.position.x, p.position.y, p.position.z);
            pmSmartWriteVI_Write4(&writer, p.cornerLight[corner].x, p.cornerValues[corner], 0.0f, p.opacity);
            pmSmartWriteVI_Write2(&writer, u[corner], v[corner]);
            pmSmartWriteVI_Write2(&writer, ox[corner], oy[corner]);
            pmSmartWriteVI_Write2(&writer, sine, cosine);
        }
    }
    pmSmartWriteVI_End(&writer);
    return true;
}

// Swaps in place by walking the vertices run by run; a run without the swap flag is stepped over.
// It belongs after FillVertexBuffer with the same range and must run once, since a second pass
// would turn the bytes back.
void slOfflineCloudParticleGroupGen::SwapVertexData(void* memory) const
{
    if (m_targetByteOrder == 0)
        return;
    if (!GenKnownOrder(m_targetByteOrder))
    {
        crLog_Error("Error, unknown target platform endianness!");
        return;
    }
    if (memory == nullptr)
        return;
    // The data was written in the target's layout: its runs and stride.
    pmSwapRun runs[k_genMaxSwapRuns];
    const int32_t runCount =
        pmSmartWriteVI_BuildSwapLayout(GenComponents(), GenComponentCount(), m_targetByteOrder, runs, k_genMaxSwapRuns);
    const uint32_t stride = pmSmartWriteVI_GetStride(GenComponents(), GenComponentCount(), m_targetByteOrder);
    if (stride == 0 || runCount > k_genMaxSwapRuns)
        return;
    uint8_t* vertex = static_cast<uint8_t*>(memory);
    // The pointer advances by the runs alone, so their sizes have to add up to the stride for the
    // next vertex to start in the right place.
    for (uint32_t v = 0, vertices = GetVertexDataSize() / stride; v < vertices; ++v)
        for (int32_t r = 0; r < runCount; ++r)
        {
            if (runs[r].swap)
                crEndian_SwapArray(runs[r].width, vertex, runs[r].count);
            vertex += runs[r].width * runs[r].count;
        }
}

// Fills a group in local memory for export and returns its measured puff reach, or -1 when the
// allocation fails.
float slOfflineCloudParticleGroupGen::FillLocal(slCloudParticleGroup* group) const
{
    if (!group->AllocateLocal(m_count, GetVertexDataSize()))
        return -1.0f;
    group->Bounds() = m_cloud->GetBounds();
    group->Transform() = m_cloud->GetWorldTransform();
    CopyParticlePositions(reinterpret_cast<float*>(group->GetPositions()));
    uint8_t* memory = group->LockVertexData();
    FillVertexBuffer(memory);
    // Measured before the swap, while the floats are still readable on this machine.
    const float reach = group->MeasurePuffReach(memory);
    SwapVertexData(memory);
    group->UnlockVertexData();
    return reach;
}

// Refills a group in place when declaration, data size and particle count all match and it still
// has vertex data; otherwise the old data is released and allocated anew. Returns the measured
// puff reach, or -1 when there was no memory to measure.
float slOfflineCloudParticleGroupGen::Fill(slCloudParticleGroup* group, bool local) const
{
    const uint32_t size = GetVertexDataSize();
    const bool reuse = group->GetVertexDecl() == m_decl && group->GetVertexDataSize() == size &&
                       group->GetParticleCount() == m_count &&
                       (group->GetLocalVertexData() != nullptr || group->GetVertexBuffer() != nullptr);
    if (!reuse)
    {
        group->ReleaseVertexData();
        const bool allocated = local ? group->AllocateLocal(m_count, size) : group->AllocateVideo(m_count, size);
        if (!allocated)
            return -1.0f;
    }
    group->Bounds() = m_cloud->GetBounds();
    if (group->GetVertexDecl() != m_decl)
        group->SetVertexDecl(m_decl);
    group->Transform() = m_cloud->GetWorldTransform();
    if (m_count > 0)
        CopyParticlePositions(reinterpret_cast<float*>(group->GetPositions()));
    uint8_t* memory = group->LockVertexData();
    FillVertexBuffer(memory);
    // Measured while the data is at hand: a vertex buffer without a shadow copy is not read back.
    const float reach = memory != nullptr ? group->MeasurePuffReach(memory) : -1.0f;
    // Copied before the swap, so the shadow holds the data as FillVertexBuffer wrote it.
    if (group->GetKeepShadowCopy())
        group->CopyToShadow();
    if (local)
        SwapVertexData(memory);
    group->UnlockVertexData();
    // Only fresh, non-empty video data needs new indices: a reused group has the same particle
    // count as before.
    if (!reuse && !local && m_count > 0)
        group->CreateIndexBuffer();
    return reach;
}

// The group goes to the caller even when its data could not be allocated; a reach of -1 is the
// sign of that. Null is returned only when the group itself could not be created.
slCloudParticleGroup* slOfflineCloudParticleGroupGen::CreateParticleGroup(bool local, bool copy, float* reach) const
{
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    if (group == nullptr)
        return nullptr;
    group->SetKeepShadowCopy(copy);
    const float measured = local ? FillLocal(group) : Fill(group, false);
    if (reach != nullptr)
        *reach = measured;
    return group;
}

// Builds a runtime cloud with its own copy of the shape and as many groups as the particles need.
// Changes the range of this generator while it works and sets it back to the whole cloud at the
// end. The caller receives the cloud.
slCloud* slOfflineCloudParticleGroupGen::CreateCloud(bool local, bool copy)
{
    slCloud* cloud = slCloud::Create();
    if (cloud == nullptr)
        return nullptr;
    cloud->GetShape().CopyFrom(*m_cloud);
    cloud->WorldTransform() = m_cloud->GetWorldTransform();
    // This inverse suits a transform without scale. AddShape keeps to that by putting just the
    // translation into the world transform.
    maMatrix4x4_InvertOrthonormal(&cloud->InverseWorldTransform(), cloud->GetWorldTransform());
    // The four slots have fixed meanings that RenderShadowMaps relies on: it takes the shader
    // matrix from slot 0 and the camera from slot 2. They are copies, so the offline cloud's
    // matrices must be computed before this call.
    maMatrix4x4* light = cloud->GetLightMatrices();
    light[0] = m_cloud->GetLightViewProjection();
    light[1] = m_cloud->GetLightTextureMatrix();
    light[2] = m_cloud->GetLightCamera();
    light[3] = m_cloud->GetLightProjection();
    cloud->UpdateBounds();
    // A group addresses at most 16,384 particles with its 16-bit indices.
    const uint32_t total = uint32_t(m_cloud->GetParticles().size());
    uint32_t first = 0;
    float reach = -1.0f;
    // Four vertices times 16,384 particles use up the 65,536 values of a 16-bit index. 40,000
    // particles make groups of 16,384, 16,384 and 7,232. Testing at the end gives a cloud without
    // particles one empty group.
    do
    {
        SetRange(first, slCloudParticleGroup_MaxParticles);
        float groupReach = -1.0f;
        slCloudParticleGroup* group = CreateParticleGroup(local, copy, &groupReach);
        if (group == nullptr)
            break;
        cloud->AddGroup(group);
        // The cloud's reach is the largest of its groups; -1 stands for nothing measured and is
        // not passed on.
        reach = std::fmax(reach, groupReach);
        first += slCloudParticleGroup_MaxParticles;
    } while (first < total);
    SetRange(0, total);
    if (reach >= 0.0f)
        cloud->SetPuffReach(reach);
    cloud->SetLighting(m_cloud->GetLighting(), m_cloud->GetGradient());
    return cloud;
}

// ---------------------------------------------------------------------------
// Block encodings

bool slCloudVolume_Write(sfStream& stream, const slCloudVolume& volume, const slCloudscapeVersion& version)
{
    // The order is part of the file format: params[1] comes before params[0], params[2] to
    // params[4] follow from version 1.3 and params[5] from 1.4. slCloudVolume_Read has to mirror
    // any change, behind the same version tests.
    bool ok = slCloudscapeStream_WriteMatrix(stream, volume.transform) &&
              slCloudscapeStream_WriteVector(stream, volume.size) &&
              slCloudscapeStream_WriteFloats(stream, &volume.fillFactor, 1) &&
              slCloudscapeStream_WriteFloats(stream, &volume.params[1], 1) &&
              slCloudscapeStream_WriteFloats(stream, &volume.params[0], 1);
    if (ok && slCloudscapeVersion_AtLeast(version, 1, 3))
        ok = slCloudscapeStream_WriteFloats(stream, &volume.params[2], 3);
    if (ok && slCloudscapeVersion_AtLeast(version, 1, 4))
        ok = slCloudscapeStream_WriteFloats(stream, &volume.params[5], 1);
    return ok;
}

bool slCloudVolume_Read(sfStream& stream, slCloudVolume& volume, const slCloudscapeVersion& version)
{
    // The fields common to every version are read into locals first, so a record that ends early
    // leaves the volume unchanged. The later params are read straight into it, and an older file
    // leaves them at the values they had.
    maMatrix4x4 transform;
    maVector3D size;
    float values[3];
    if (!slCloudscapeStream_ReadMatrix(stream, transform) || !slCloudscapeStream_ReadVector(stream, size) ||
        !slCloudscapeStream_ReadFloats(stream, values, 3))
        return false;
    volume.transform = transform;
    volume.size = size;
    volume.fillFactor = values[0];
    volume.params[1] = values[1];
    volume.params[0] = values[2];
    if (slCloudscapeVersion_AtLeast(version, 1, 3) && !slCloudscapeStream_ReadFloats(stream, &volume.params[2], 3))
        return false;
    if (slCloudscapeVersion_AtLeast(version, 1, 4) && !slCloudscapeStream_ReadFloats(stream, &volume.params[5], 1))
        return false;
    return true;
}

bool slCloudShape_Write(sfStream& stream, const slCloudShape& shape, const slCloudscapeVersion& version)
{
    bool ok = slCloudscapeStream_WriteBox(stream, shape.GetBounds()) &&
              slCloudscapeStream_WriteU32(stream, shape.GetVolumeCount());
    for (uint32_t i = 0; ok && i < shape.GetVolumeCount(); ++i)
        ok = slCloudVolume_Write(stream, shape.GetVolume(i), version);
    return ok;
}

bool slCloudShape_Read(sfStream& stream, slCloudShape& shape, const slCloudscapeVersion& version)
{
    // The old shape is released before anything is read, so after a failure it is empty or partly
    // filled, not restored.
    shape.Release();
    maAlignedBox bounds;
    uint32_t count = 0;
    if (!slCloudscapeStream_ReadBox(stream, bounds) ||
        !slCloudscapeStream_ReadCount(stream, slCloudVolume_MinimumFileBytes, count))
        return false;
    shape.ResizeVolumes(count);
    if (shape.GetVolumeCount() != count)
    {
        // The failure is recorded in the stream because ReadShape ignores this function's result
        // and asks the stream at the end.
        slCloudscapeStream_Fail(stream, "out of cloud memory for the volumes");
        return false;
    }
    // The bounds as stored (not the union of the volumes read).
    shape.SetBounds(bounds);
    for (uint32_t i = 0; i < count; ++i)
        if (!slCloudVolume_Read(stream, shape.GetVolume(i), version))
            return false;
    return true;
}

namespace
{
// A texture name of a material file names a file below the material's folder.
bool GenTextureNameIsSafe(const std::string& name)
{
    // Refuses an empty name, a leading separator and a colon, which would name a root or a drive.
    // The loop then refuses a path part that is exactly "..": "a/../b" fails, while "a..b" and
    // "sky/puff" pass.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes name.size() because a name ending in a separator leaves start there;
    // substr then yields an empty part and the loop ends.
    while (start <= name.size())
    {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}
}  // namespace

bool slMaterial_Write(sfStream& stream, const slMaterial& material)
{
    // A block version, the blend mode, a reserved zero, the shader name and a 16-bit texture count
    // come first, then one pair of symbol and name per texture. slMaterial_Read expects exactly
    // this order.
    bool ok = slCloudscapeStream_WriteU16(stream, 1) && slCloudscapeStream_WriteU32(stream, material.GetBlendMode()) &&
              slCloudscapeStream_WriteU32(stream, 0) && slCloudscapeStream_WriteString(stream, material.GetShaderName()) &&
              slCloudscapeStream_WriteU16(stream, uint16_t(material.GetTextureCount()));
    for (uint32_t i = 0; ok && i < material.GetTextureCount(); ++i)
        ok = slCloudscapeStream_WriteString(stream, material.GetTextureSymbolName(i)) &&
             slCloudscapeStream_WriteString(stream, material.GetTextureName(i));
    return ok;
}

bool slMaterial_Read(sfStream& stream, slMaterial& material)
{
    uint16_t blockVersion = 0;
    slCloudscapeStream_ReadU16(stream, blockVersion);
    material.Release();
    uint32_t blendMode = 0, reserved = 0;
    std::string shader;
    uint16_t textures = 0;
    if (!slCloudscapeStream_ReadU32(stream, blendMode) || !slCloudscapeStream_ReadU32(stream, reserved) ||
        !slCloudscapeStream_ReadString(stream, shader) || !slCloudscapeStream_ReadU16(stream, textures))
        return false;
    material.SetBlendMode(blendMode);
    if (!shader.empty())
        material.SetShader(shader.c_str());
    for (uint16_t i = 0; i < textures; ++i)
    {
        // Both strings are read before the name is judged, so skipping a refused texture leaves
        // the stream at the next pair.
        std::string symbol, name;
        if (!slCloudscapeStream_ReadString(stream, symbol) || !slCloudscapeStream_ReadString(stream, name))
            return false;
        if (!GenTextureNameIsSafe(name))
        {
            crLog_Error("slMaterial: the texture name \"%s\" is not a name below the material's folder; it is skipped",
                        name.c_str());
            continue;
        }
        material.SetTexture(symbol.c_str(), name.c_str());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shape files

std::string slOfflineCloud_ShapePath(const char* path)
{
    // A null path is taken as empty. The search covers the whole path, so "shapes/puff" becomes
    // "shapes/puff.scs", while "../shapes/puff" already holds a dot and stays as it is.
    std::string result = path != nullptr ? path : "";
    if (result.find('.') == std::string::npos)
        result += ".scs";
    return result;
}

bool slOfflineCloud::ExportShape(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string file = slOfflineCloud_ShapePath(path);
    sfFile* handle = sfFile_Open(file.c_str(), "wb");
    if (handle == nullptr)
        return false;
    sfFileStream stream(handle);
    const slCloudscapeVersion version = slCloudscapeVersion_Current();
    std::vector<uint8_t> preview(size_t(slCloudShape_PreviewSize) * slCloudShape_PreviewSize * 3);
    MakePreview(preview.data());
    UpdateBounds();
    const uint32_t atlas[4] = {m_atlasColumns, m_atlasRows, m_firstFrame, m_lastFrame};
    // The chain stops at the first write that fails, and the steps below do nothing once ok is
    // false. ReadShape takes the blocks in this same order.
    bool ok = slCloudscapeStream_BeginWrite(stream) && slCloudscapeVersion_Write(stream, version) &&
              slCloudShapePreview_Write(stream, preview.data()) && slCloudShape_Write(stream, *this, version) &&
              slMaterial_Write(stream, m_material);
    for (int i = 0; ok && i < 4; ++i)
        ok = slCloudscapeStream_WriteU32(stream, atlas[i]);
    ok = ok && slCloudscapeStream_WriteVector(stream, m_lighting);
    for (int i = 0; ok && i < 8; ++i)
        ok = slCloudscapeStream_WriteVector(stream, m_gradient[i]);
    stream.Close();
    if (!ok)
        crLog_Error("Error exporting \"%s\": the file could not be written", file.c_str());
    return ok;
}

bool slOfflineCloud::ImportShape(const char* path)
{
    // Released before the path is looked at, so even a null path leaves the shape empty.
    Release();
    if (path == nullptr)
        return false;
    const std::string file = slOfflineCloud_ShapePath(path);
    const size_t separator = file.find_last_of("\\/");
    m_directory = separator != std::string::npos ? file.substr(0, separator + 1) : file;
    // The material's textures load from the shape file's folder.
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    // The load root is state shared by every texture load. The file's folder takes a path slot for
    // the length of this import; a file without a folder, or a failed slot, loads with no root.
    const int32_t slot = separator != std::string::npos
                             ? sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), m_directory.c_str())
                             : -1;
    pmTexture_SetLoadRoot(slot >= 0 ? slot : int32_t(pmTexture_NoRoot));
    // Both ways out after this point have to call it, or later texture loads would keep using this
    // shape's folder and the slot would stay taken.
    const auto restore = [&] {
        pmTexture_SetLoadRoot(previousRoot);
        if (slot >= 0)
            sfFileManager_ReleasePath(slot);
    };
    sfFile* handle = sfFile_Open(file.c_str(), "rb");
    if (handle == nullptr)
    {
        crLog_Error("Failed to locate file \"%s\"", file.c_str());
        restore();
        return false;
    }
    sfFileStream stream(handle);
    const bool ok = ReadShape(stream, file.c_str());
    restore();
    stream.Close();
    return ok;
}

bool slOfflineCloud::ReadShape(sfStream& stream, const char* name)
{
    slCloudscapeVersion version{0, 0, 0};
    slCloudscapeStream_BeginRead(stream);
    slCloudscapeVersion_Read(stream, version);
    // Checked before anything else is read, because a newer layout could not be followed. The
    // version starts at 0.0.0, so one that cannot be read counts as old and the failure check at
    // the end has to catch it.
    if (slCloudscapeVersion_Compare(version, slCloudscapeVersion_Current()) > 0)
    {
        crLog_Error("Error importing \"%s\". File version is newer than Solvane version. Please re-sync Corvanth",
                    name);
        return false;
    }
    std::vector<uint8_t> preview(size_t(slCloudShape_PreviewSize) * slCloudShape_PreviewSize * 3);
    // The results of these block reads are ignored on purpose of the flow below: HasFailed decides
    // once for the whole file. The preview has to be read, though it is not used, to reach the
    // shape behind it.
    slCloudShapePreview_Read(stream, preview.data());
    slCloudShape_Read(stream, *this, version);
    slMaterial_Read(stream, m_material);
    if (slCloudscapeVersion_AtLeast(version, 1, 1))
    {
        uint32_t atlas[4];
        bool ok = true;
        for (int i = 0; ok && i < 4; ++i)
            ok = slCloudscapeStream_ReadU32(stream, atlas[i]);
        if (ok)
            SetAtlas(atlas[0], atlas[1], atlas[2], atlas[3]);
    }
    else
        SetAtlas(4, 4, 12, 15);
    if (slCloudscapeVersion_AtLeast(version, 1, 4))
    {
        // Three floats of lighting, then eight gradient vectors: entry i starts at 3 + 3 x i, so
        // the last one takes values 24 to 26. An older file leaves the cloud's present lighting
        // and gradient in place.
        float values[27];
        if (slCloudscapeStream_ReadFloats(stream, values, 27))
        {
            maVector3D gradient[8];
            for (int i = 0; i < 8; ++i)
                gradient[i] = maVector3D(values[3 + 3 * i], values[4 + 3 * i], values[5 + 3 * i]);
            SetLighting(maVector3D(values[0], values[1], values[2]), gradient);
        }
    }
    if (stream.HasFailed())
    {
        crLog_Error("Error importing \"%s\": %s", name,
                    stream.GetFailure().empty() ? "the file is truncated" : stream.GetFailure().c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Generator

namespace
{
// The particle scalar range of the batch fill: the cloud module's values before any generation
// settings are applied.
constexpr float k_genSizeScalarMin = 0.2f;
constexpr float k_genSizeScalarMax = 0.6f;
// The off-screen target of the splats and shadow maps: one colour target and a depth target.
constexpr pmTextureFormat k_genColourFormat = 11;
constexpr pmTextureFormat k_genDepthFormat = 21;
// All four colour targets and depth.
constexpr uint32_t k_genClearFlags = 122;

// The off-screen viewport of the renders with its colour texture (the caller's reference).
pmViewport* GenCreateViewport(pmTexture** colour)
{
    *colour = pmTexture_Create2D("sl_cloudscapegen", slOfflineCloudscapeGen_RenderSize,
                                 slOfflineCloudscapeGen_RenderSize, k_genColourFormat, 1);
    // The texture is handed out before the viewport exists, so a null viewport may still come with
    // a texture to destroy. GenDestroyViewport therefore tests the two separately.
    if (*colour == nullptr)
        return nullptr;
    pmTargetParameters params = {};
    params.width = slOfflineCloudscapeGen_RenderSize;
    params.height = slOfflineCloudscapeGen_RenderSize;
    params.colourCount = 1;
    params.colourFormats[0] = k_genColourFormat;
    for (int i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = k_genDepthFormat;
    pmViewport* viewport = pmViewport_CreateOffscreen(&params);
    if (viewport != nullptr)
        pmViewport_SetColorTargetTexture(viewport, 0, *colour);
    return viewport;
}

void GenDestroyViewport(pmViewport* viewport, pmTexture* colour)
{
    if (viewport != nullptr)
        pmViewport_Destroy(viewport);
    if (colour != nullptr)
        pmTexture_Destroy(colour);
}

// An unknown name is logged and its negative id returned, so callers have to test the id before
// they set a value through it.
pmShaderSymbolId GenSymbol(const char* name)
{
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id < 0)
        crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                    "invalid shader id.",
                    name);
    return id;
}

// A folder that already exists is no error. The error_code overload reports through its argument
// instead of throwing.
bool GenMakeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        crLog_Error("slOfflineCloudscapeGen: cannot create the folder \"%s\"", folder.c_str());
        return false;
    }
    return true;
}

maVector3D GenBoxCentre(const maAlignedBox& box)
{
    return maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}

// Draws the cloud's groups sorted along the plane. The pictures are not faded by distance, as
// impostor renders are not.
void GenDrawGroups(const slCloud& cloud, const maPlane& plane)
{
    // This is module-wide state held at 1 for the draws and put to 0 afterwards, not to its
    // earlier value. The shader constants are set inside the loop, while the 1 is in force.
    float& fadeFix = slClouds_GetModuleState().impostorFadeFix;
    fadeFix = 1.0f;
    for (uint32_t g = 0; g < cloud.GetGroupCount(); ++g)
        if (slCloudParticleGroup* group = cloud.GetGroup(g))
        {
            group->Sort(plane);
            slClouds_SetShaderConstants();
            group->Draw();
        }
    fadeFix = 0.0f;
}
}  // namespace

slOfflineCloudscapeGen::slOfflineCloudscapeGen(int32_t targetByteOrder, const char* folder)
    : m_folder(folder != nullptr ? folder : ""), m_targetByteOrder(targetByteOrder), m_box(maAlignedBox_Empty)
{
}

// The offline clouds were made by slOfflineCloud::Create, so they go back through Destroy and not
// through delete.
slOfflineCloudscapeGen::~slOfflineCloudscapeGen()
{
    DestroyLayers();
    for (slOfflineCloud* cloud : m_clouds)
        slOfflineCloud::Destroy(cloud);
}

// The pointers are cleared because BuildLayers calls this before every rebuild, and because the
// renders and Export take null to mean that no layer was built.
void slOfflineCloudscapeGen::DestroyLayers()
{
    delete m_exportLayer;
    delete m_renderLayer;
    m_exportLayer = nullptr;
    m_renderLayer = nullptr;
}

// Counts the cells an extent touches, with one more when it ends exactly on a border: 2.5 cells
// give 3 and 2 cells also give 3. A negative or NaN extent fails the test below and gives 1, and
// large results stop at the 16-bit maximum.
uint16_t slOfflineCloudscapeGen::CellCount(float extent)
{
    const float cells = std::trunc(extent / slOfflineCloudscapeGen_CellSize + 1.0f);
    if (!(cells >= 1.0f))
        return 1;
    return cells >= 65535.0f ? uint16_t(65535) : uint16_t(cells);
}

// "out" and "splats/" give "out/splats/"; an empty name gives the folder with its separator, which
// Export uses as a prefix for file names.
std::string slOfflineCloudscapeGen::SubFolder(const std::string& folder, const char* name)
{
    // An empty folder is the working folder, not the root.
    const bool separated = folder.empty() || folder.back() == '/' || folder.back() == '\\';
    return folder + (separated ? "" : "/") + name;
}

bool slOfflineCloudscapeGen::AddShape(const char* path, const maMatrix4x4& placement)
{
    slOfflineCloud* cloud = slOfflineCloud::Create();
    if (cloud == nullptr)
        return false;
    if (!cloud->ImportShape(path))
    {
        slOfflineCloud::Destroy(cloud);
        return false;
    }
    // The placement is split in two: its translation, row 3, becomes the world transform, and the
    // rest is applied to the shape itself. The world transform thus stays a pure translation.
    maMatrix4x4_MakeTranslation(&cloud->WorldTransform(),
                                maVector3D(placement.m[3][0], placement.m[3][1], placement.m[3][2]));
    maMatrix4x4 shape = placement;
    shape.m[3][0] = shape.m[3][1] = shape.m[3][2] = 0.0f;
    shape.m[3][3] = 1.0f;
    cloud->Transform(shape);
    // The world bounds follow the transformed shape.
    cloud->UpdateWorldBounds();
    m_clouds.push_back(cloud);
    return true;
}

void slOfflineCloudscapeGen::GenerateAll()
{
    // The generator is local and seeded here, then shared by the clouds in turn, so the order of
    // the AddShape calls affects the particles of every cloud after the first.
    utlRandom generator;
    utlRandom_Seed(&generator, slOfflineCloudscapeGen_Seed);
    slCloudGenerationProperties settings;
    // With no map, the density comes from the volume's shade, and these values have no effect.
    const float origin[2] = {0.0f, 0.0f}, scale[2] = {0.0f, 0.0f};
    // The world bounds stay those of the placed design (the fill shrinks the volumes to their
    // particles): the box, the cells and the light matrices cover the whole design.
    for (slOfflineCloud* cloud : m_clouds)
        cloud->GenerateParticles(&generator, 1.0f, 1.0f, k_genSizeScalarMin, k_genSizeScalarMax, origin, scale, nullptr,
                                 0, settings);
    // Without clouds the box stays as it was; this also guards the front() below.
    if (m_clouds.empty())
        return;
    m_box = m_clouds.front()->GetWorldBounds();
    for (const slOfflineCloud* cloud : m_clouds)
    {
        maBoundingBox_AddPoint(&m_box, cloud->GetWorldBounds().min);
        maBoundingBox_AddPoint(&m_box, cloud->GetWorldBounds().max);
    }
}

// Needs the box from GenerateAll. The layer's far x and z edges are moved out to whole cells, so a
// design 2.5 cells wide becomes 3 full ones, while its height stays that of the box.
slCloudLayer* slOfflineCloudscapeGen::BuildLayer(bool local)
{
    const uint16_t across = CellCount(m_box.max.x - m_box.min.x);
    const uint16_t down = CellCount(m_box.max.z - m_box.min.z);
    const maVector3D maximum(m_box.min.x + float(across) * slOfflineCloudscapeGen_CellSize, m_box.max.y,
                             m_box.min.z + float(down) * slOfflineCloudscapeGen_CellSize);
    slCloudLayer* layer = new slCloudLayer(m_box.min, maximum, across, down);
    for (slOfflineCloud* cloud : m_clouds)
    {
        slOfflineCloudParticleGroupGen generator(local ? m_targetByteOrder : 0, cloud);
        // The new cloud is handed to the layer and not kept here. A cloud that could not be
        // created is left out, and Rebuild runs once after the last one is in.
        if (slCloud* made = generator.CreateCloud(local, false))
            layer->AddCloud(made);
    }
    layer->Rebuild();
    return layer;
}

// The two layers hold separate copies of the clouds, so particles, lighting or light matrices
// changed later do not reach the pictures or the export until this runs again.
void slOfflineCloudscapeGen::BuildLayers()
{
    DestroyLayers();
    m_exportLayer = BuildLayer(true);
    m_renderLayer = BuildLayer(false);
}

// Draws one top-level picture per occupied grid sector with an orthographic view as wide as the
// sector. Needs the render layer from BuildLayers. The result tells whether the viewport and the
// shader could be made.
bool slOfflineCloudscapeGen::RenderSplats()
{
    if (m_renderLayer == nullptr)
        return false;
    const std::string folder = SubFolder(m_folder, "splats/");
    if (!GenMakeFolder(folder))
        return false;
    pmTexture* colour = nullptr;
    pmViewport* viewport = GenCreateViewport(&colour);
    slClouds_RegisterShaderSymbols();
    pmShader* shader = pmShader_Load("SL_CloudSprite");
    const bool ready = viewport != nullptr && shader != nullptr;
    const std::vector<slCloudSector>& sectors = m_renderLayer->GetGrid().GetCells();
    for (size_t i = 0; ready && i < sectors.size(); ++i)
    {
        // Empty sectors write no file. The others keep their grid index in the name, so the
        // numbers may have gaps.
        if (sectors[i].GetItems().empty())
            continue;
        const maAlignedBox& box = sectors[i].GetBox();
        if (pmRenderControl_BeginRender() != 1)
            break;
        pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 0.0f);
        const float hx = (box.max.x - box.min.x) * 0.5f, hz = (box.max.z - box.min.z) * 0.5f;
        pmViewport_SetProjection(viewport, maProjection{1, -hx, hx, -hz, hz, -3.4028235e38f, 3.4028235e38f});
        maMatrix4x4 camera;
        // The camera sits at the sector's centre and looks along the Y axis with Z as its up
        // direction, so x and z of the sector span the picture.
        maMatrix4x4_MakeOrientation(&camera, GenBoxCentre(box), maVector3D(0, 1, 0), maVector3D(0, 0, 1));
        pmViewport_SetCameraMatrix(viewport, camera);
        pmViewport_BeginRender(viewport, k_genClearFlags, 1.0f, 0);
        maPlane plane;
        maPlane_FromNormalAndPoint(&plane, maVector3D(0, -1, 0), box.max);
        pmShader_SetCurrent(shader);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmBlendState_Set(&pmBlendState_Premultiplied, 0xFFFFFFFFu);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        const pmShaderSymbolId fogRange = GenSymbol("g_pmFogRange");
        if (fogRange >= 0)
            pmShaderSymbolId_SetVector3D(fogRange, 100000000.0f, 100000000.0f, 0.0f);
        // Draws the clouds of the whole layer, not just the sector's items, so a cloud reaching in
        // from a neighbouring sector shows up as well.
        for (const slCloud* cloud : m_renderLayer->GetClouds())
            GenDrawGroups(*cloud, plane);
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        // Large enough for the longest index: 6 letters, 20 digits, ".dds" and the terminator take
        // 31 characters.
        char name[32];
        std::snprintf(name, sizeof(name), "sector%zu.dds", i);
        pmTarget_SaveColorAsDDS(pmViewport_GetTarget(viewport), 0, (folder + name).c_str());
    }
    // Unset before the shader is destroyed, so that no destroyed shader stays current. The
    // clean-up also runs when the loop was skipped because something could not be created.
    pmShader_SetCurrent(nullptr);
    if (shader != nullptr)
        pmShader_Destroy(shader);
    GenDestroyViewport(viewport, colour);
    return ready;
}

// Draws each cloud of the render layer alone, seen from its light camera. lightDirection feeds the
// sorting plane and the shader, while the camera comes from the cloud's stored matrices, so it has
// to be the direction those were computed with.
bool slOfflineCloudscapeGen::RenderShadowMaps(const maVector3D& lightDirection)
{
    if (m_renderLayer == nullptr)
        return false;
    const std::string folder = SubFolder(m_folder, "shadowmaps/");
    if (!GenMakeFolder(folder))
        return false;
    pmTexture* colour = nullptr;
    pmViewport* viewport = GenCreateViewport(&colour);
    slClouds_RegisterShaderSymbols();
    pmShader* shader = pmShader_Load("SL_CloudShadowmapGen");
    const bool ready = viewport != nullptr && shader != nullptr;
    const std::vector<slCloud*>& clouds = m_renderLayer->GetClouds();
    for (size_t i = 0; ready && i < clouds.size(); ++i)
    {
        slCloud& cloud = *clouds[i];
        if (pmRenderControl_BeginRender() != 1)
            break;
        pmViewport_SetClearColor(viewport, 1.0f, 1.0f, 1.0f, 0.0f);
        // The view is as wide as the sphere round the cloud's world bounds, so clouds of different
        // sizes fill pictures of the same resolution.
        maBoundingSphere sphere;
        maBoundingSphere_FromTwoPoints(&sphere, cloud.GetWorldBounds().min, cloud.GetWorldBounds().max);
        const float r = sphere.radius;
        pmViewport_SetProjection(viewport, maProjection{1, -r, r, -r, r, r, 4.0f * r});
        pmViewport_SetCameraMatrix(viewport, cloud.GetLightMatrices()[2]);
        pmViewport_BeginRender(viewport, k_genClearFlags, 1.0f, 0);
        const pmShaderSymbolId shadowMatrix = GenSymbol("g_slCloudShadowMatrix");
        if (shadowMatrix >= 0)
            pmShaderSymbolId_SetMatrix(shadowMatrix, cloud.GetLightMatrices()[0]);
        const pmShaderSymbolId light = GenSymbol("g_pmLightDirection0");
        if (light >= 0)
            pmShaderSymbolId_SetVector3D(light, lightDirection.x, lightDirection.y, lightDirection.z);
        maPlane plane;
        maPlane_FromNormalAndPoint(&plane, lightDirection, sphere.centre);
        slCloudManager::SetGlobalShaderConstants();
        pmShader_SetCurrent(shader);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmBlendState_Set(slMaterial_GetPredefinedBlendState(slMaterialBlend_AlphaBlend), 0xFFFFFFFFu);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        GenDrawGroups(cloud, plane);
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        char name[32];
        // The number is the cloud's position in the render layer.
        std::snprintf(name, sizeof(name), "%zu.dds", i);
        pmTarget_SaveColorAsDDS(pmViewport_GetTarget(viewport), 0, (folder + name).c_str());
    }
    pmShader_SetCurrent(nullptr);
    if (shader != nullptr)
        pmShader_Destroy(shader);
    GenDestroyViewport(viewport, colour);
    return ready;
}

// Saves the export layer and copies the textures beside it. The result speaks for the layer alone:
// a texture that cannot be copied is logged and the rest go on.
bool slOfflineCloudscapeGen::Export()
{
    const std::string out = SubFolder(m_folder, "");
    const bool saved = m_exportLayer != nullptr && m_exportLayer->Save((out + "cloudlayer.bin").c_str());
    for (const std::string& name : m_textureNames)
    {
        const std::string source = name + ".dds";
        const size_t separator = source.find_last_of("\\/");
        // The folder part of the source is dropped: "sky/puff" is read from "sky/puff.dds" and
        // lands as "puff.dds" in the output folder, replacing a file of that name.
        const std::string destination = out + (separator != std::string::npos ? source.substr(separator + 1) : source);
        std::error_code error;
        std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            crLog_Warning("slOfflineCloudscapeGen: could not copy \"%s\"", source.c_str());
    }
    return saved;
}
