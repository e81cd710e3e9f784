#include "Offline/SL_OfflineCloudscapeGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Offline/SL_OfflineCloud.h"
#include "PM_WriteIterators.h"
#include "SL_Cloud.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "String/CR_Endian.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t k_genMaxSwapRuns = 32;

const pmVertexComponent* GenComponents()
{
    return slClouds_GetParticleVertexComponents();
}

int32_t GenComponentCount()
{
    return slClouds_GetParticleVertexComponentCount();
}

bool GenKnownOrder(int32_t order)
{
    return order >= 0 && order <= 2;
}
}  // namespace

slOfflineCloudParticleGroupGen::slOfflineCloudParticleGroupGen(int32_t targetByteOrder, const slOfflineCloud* cloud)
    : m_targetByteOrder(targetByteOrder), m_cloud(cloud)
{
    slCloudManager* manager = slCloudManager::GetInstance();
    m_decl = manager != nullptr ? manager->GetParticleVertexDecl() : nullptr;
    m_count = uint32_t(cloud->GetParticles().size());
}

void slOfflineCloudParticleGroupGen::SetRange(uint32_t first, uint32_t count)
{
    const uint32_t total = uint32_t(m_cloud->GetParticles().size());
    m_first = std::min(first, total);
    m_count = std::min(count, total - m_first);
}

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
    const uint32_t columns = m_cloud->GetAtlasColumns() != 0 ? m_cloud->GetAtlasColumns() : 4;
    const uint32_t rows = m_cloud->GetAtlasRows() != 0 ? m_cloud->GetAtlasRows() : 4;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const slOfflineCloudParticle& p = m_cloud->GetParticles()[m_first + i];
        const float sine = std::sin(p.rotation), cosine = std::cos(p.rotation);
        const uint32_t column = p.textureFrame % columns, row = p.textureFrame / columns;
        const float uLo = float(column) * (1.0f / float(columns)), vLo = float(row) * (1.0f / float(rows));
        const float uHi = float(column + 1) * (1.0f / float(columns)), vHi = float(row + 1) * (1.0f / float(rows));
        const float u[4] = {uLo, uHi, uHi, uLo}, v[4] = {vLo, vLo, vHi, vHi};
        const float ox[4] = {-p.size, p.size, p.size, -p.size}, oy[4] = {-p.size, -p.size, p.size, p.size};
        for (int corner = 0; corner < 4; ++corner)
        {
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
    for (uint32_t v = 0, vertices = GetVertexDataSize() / stride; v < vertices; ++v)
        for (int32_t r = 0; r < runCount; ++r)
        {
            if (runs[r].swap)
                crEndian_SwapArray(runs[r].width, vertex, runs[r].count);
            vertex += runs[r].width * runs[r].count;
        }
}

void slOfflineCloudParticleGroupGen::FillLocal(slCloudParticleGroup* group) const
{
    if (!group->AllocateLocal(m_count, GetVertexDataSize()))
        return;
    group->Bounds() = m_cloud->GetBounds();
    group->Transform() = m_cloud->GetWorldTransform();
    CopyParticlePositions(reinterpret_cast<float*>(group->GetPositions()));
    uint8_t* memory = group->LockVertexData();
    FillVertexBuffer(memory);
    SwapVertexData(memory);
    group->UnlockVertexData();
}

void slOfflineCloudParticleGroupGen::Fill(slCloudParticleGroup* group, bool local) const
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
            return;
    }
    group->Bounds() = m_cloud->GetBounds();
    if (group->GetVertexDecl() != m_decl)
        group->SetVertexDecl(m_decl);
    group->Transform() = m_cloud->GetWorldTransform();
    if (m_count > 0)
        CopyParticlePositions(reinterpret_cast<float*>(group->GetPositions()));
    uint8_t* memory = group->LockVertexData();
    FillVertexBuffer(memory);
    if (group->GetKeepShadowCopy())
        group->CopyToShadow();
    if (local)
        SwapVertexData(memory);
    group->UnlockVertexData();
    if (!reuse && !local && m_count > 0)
        group->CreateIndexBuffer();
}

slCloudParticleGroup* slOfflineCloudParticleGroupGen::CreateParticleGroup(bool local, bool copy) const
{
    slCloudParticleGroup* group = slCloudParticleGroup::Create();
    if (group == nullptr)
        return nullptr;
    group->SetKeepShadowCopy(copy);
    if (local)
        FillLocal(group);
    else
        Fill(group, false);
    return group;
}

slCloud* slOfflineCloudParticleGroupGen::CreateCloud(bool local, bool copy)
{
    slCloud* cloud = slCloud::Create();
    if (cloud == nullptr)
        return nullptr;
    cloud->GetShape().CopyFrom(*m_cloud);
    cloud->WorldTransform() = m_cloud->GetWorldTransform();
    maMatrix4x4_InvertOrthonormal(&cloud->InverseWorldTransform(), cloud->GetWorldTransform());
    maMatrix4x4* light = cloud->GetLightMatrices();
    light[0] = m_cloud->GetLightViewProjection();
    light[1] = m_cloud->GetLightTextureMatrix();
    light[2] = m_cloud->GetLightCamera();
    light[3] = m_cloud->GetLightProjection();
    cloud->UpdateBounds();
    // A group addresses at most 16,384 particles with its 16-bit indices.
    const uint32_t total = uint32_t(m_cloud->GetParticles().size());
    uint32_t first = 0;
    do
    {
        SetRange(first, slCloudParticleGroup_MaxParticles);
        slCloudParticleGroup* group = CreateParticleGroup(local, copy);
        if (group == nullptr)
            break;
        cloud->AddGroup(group);
        first += slCloudParticleGroup_MaxParticles;
    } while (first < total);
    SetRange(0, total);
    cloud->SetLighting(m_cloud->GetLighting(), m_cloud->GetGradient());
    return cloud;
}
