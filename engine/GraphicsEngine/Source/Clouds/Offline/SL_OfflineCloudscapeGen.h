#pragma once
// Turns the particles of an offline cloud into the vertex data of cloud particle groups (four
// vertices a particle in the cloud manager's particle layout) and a renderable cloud around
// them. A cloud of more particles than a group can address gets several groups.

#include <cstdint>

class slCloud;
class slCloudParticleGroup;
class slOfflineCloud;
struct pmVertexDecl;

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
    void FillLocal(slCloudParticleGroup* group) const;
    void Fill(slCloudParticleGroup* group, bool local) const;
    slCloudParticleGroup* CreateParticleGroup(bool local, bool copy) const;
    // A cloud with the offline cloud's shape, matrices, lighting and gradient, and one group per
    // 16,384 particles; null when out of memory.
    slCloud* CreateCloud(bool local, bool copy);

private:
    int32_t m_targetByteOrder;
    pmVertexDecl* m_decl;
    const slOfflineCloud* m_cloud;
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};
