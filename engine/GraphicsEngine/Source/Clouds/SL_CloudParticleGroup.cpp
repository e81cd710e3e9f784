/*
 * Holds a cloud group's particle vertices, sorts the particles by distance from a plane and draws
 * them whole or culled. The group record lives in the cloud memory, while its device objects sit
 * in a map keyed by the record's address. Vertex data is allocated, locked, written and unlocked;
 * then the vertex and index buffers are made, Sort writes the draw order, and the draws follow it.
 * The culled draw reuses the order of the last Sort and measurements of the quads that are kept
 * until the vertex data changes.
 */
#include "SL_CloudParticleGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "InPlaceData/CR_InPlaceData.h"
#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "PM_VertexPacking.h"
#include "SL_CloudManager.h"
#include "SL_CloudMemory.h"
#include "SL_Clouds.h"
#include "Tracing/CR_Log.h"

namespace
{
// Two values of a particle component in its stored type; false for a type the layout does not use.
bool CloudGroupReadPair(const uint8_t* at, const pmVertexComponent& c, float out[2])
{
    if (c.dataType == pmVertexComponentDataType_Half)
    {
        uint16_t h[2];
        // Copied out instead of read through a cast pointer, so the component's offset needs no
        // alignment.
        std::memcpy(h, at + c.offset, sizeof(h));
        out[0] = pmFloat_FromHalf(h[0]);
        out[1] = pmFloat_FromHalf(h[1]);
        return true;
    }
    if (c.dataType == pmVertexComponentDataType_Float)
    {
        std::memcpy(out, at + c.offset, 2 * sizeof(float));
        return true;
    }
    return false;
}

// Three values of a particle component in its stored type; false for a type the layout does not use.
bool CloudGroupReadTriple(const uint8_t* at, const pmVertexComponent& c, float out[3])
{
    // With fewer than three elements the third value would be read from whatever follows the
    // component.
    if (c.elementCount < 3)
        return false;
    if (c.dataType == pmVertexComponentDataType_Half)
    {
        uint16_t h[3];
        std::memcpy(h, at + c.offset, sizeof(h));
        for (int i = 0; i < 3; ++i)
            out[i] = pmFloat_FromHalf(h[i]);
        return true;
    }
    if (c.dataType == pmVertexComponentDataType_Float)
    {
        std::memcpy(out, at + c.offset, 3 * sizeof(float));
        return true;
    }
    return false;
}

// A vertex's corner offset as the sprite shader draws it: a generated particle holds its offset
// in the first pair and its rotation (sine, cosine) in the second; one written without rotation
// holds its offset in the second. Its length.
float CloudGroupCornerLength(const float offset[2], const float turn[2])
{
    // A generated offset (x, y) is turned by sine s and cosine c into (x c - y s, x s + y c).
    // Offset (3, 4) with turn (0, 1) stays (3, 4), length 5. Offset (0, 0) with turn (3, 4) takes
    // the second pair as the corner itself, length 5 again.
    const bool generated = offset[0] != 0.0f || offset[1] != 0.0f;
    const float x = generated ? offset[0] * turn[1] - offset[1] * turn[0] : turn[0];
    const float y = generated ? offset[0] * turn[0] + offset[1] * turn[1] : turn[1];
    return std::sqrt(x * x + y * y);
}

// Particle p's two triangles (its four vertices from 4 p).
uint16_t* CloudGroupWriteQuad(uint16_t* out, uint32_t particle)
{
    // Particle 2 owns vertices 8 to 11 and gets the triangles 8, 9, 10 and 8, 10, 11.
    const uint16_t v = uint16_t(4u * particle);
    out[0] = v;
    out[1] = uint16_t(v + 1);
    out[2] = uint16_t(v + 2);
    out[3] = v;
    out[4] = uint16_t(v + 2);
    out[5] = uint16_t(v + 3);
    return out + 6;
}

// A particle's quad as the cull sees it: the centre (its first vertex's position, group space),
// how far its other vertices' positions stray from it, and its largest corner offset.
struct CloudQuadExtent
{
    maVector3D centre;
    float spread;
    float reach;
};

// The quads' extents of vertex data in the particle layout; empty when the data cannot be read so.
std::vector<CloudQuadExtent> CloudGroupQuadExtents(const uint8_t* data, uint32_t particles, uint32_t dataSize)
{
    std::vector<CloudQuadExtent> extents;
    const pmVertexComponent* layout = slClouds_GetParticleVertexComponents();
    const int32_t components = slClouds_GetParticleVertexComponentCount();
    const uint32_t stride = pmVertexComponent_GetStreamStride(layout, components, 0);
    // Data in another layout is recognised by its size, which must be exactly four strides a
    // particle. The product is taken in 64 bits so that it cannot wrap round to a false match.
    if (data == nullptr || stride == 0 || components < 5 || uint64_t(particles) * 4u * stride != dataSize)
        return extents;
    extents.resize(particles);
    for (uint32_t p = 0; p < particles; ++p)
    {
        maVector3D at[4];
        float reach = 0.0f;
        for (uint32_t v = 0; v < 4; ++v)
        {
            const uint8_t* vertex = data + (size_t(p) * 4u + v) * stride;
            // Layout entries 0, 3 and 4 are read as the position, the corner offset and the turn;
            // one unreadable entry gives up the whole group.
            float position[3], offset[2], turn[2];
            if (!CloudGroupReadTriple(vertex, layout[0], position) || !CloudGroupReadPair(vertex, layout[3], offset) ||
                !CloudGroupReadPair(vertex, layout[4], turn))
                return {};
            at[v] = maVector3D(position[0], position[1], position[2]);
            reach = std::max(reach, CloudGroupCornerLength(offset, turn));
        }
        float spread = 0.0f;
        for (uint32_t v = 1; v < 4; ++v)
            spread = std::max(spread, maVector3D::Length(maVector3D(at[v].x - at[0].x, at[v].y - at[0].y, at[v].z - at[0].z)));
        // A quad that is not finite is never left out.
        if (!std::isfinite(reach) || !std::isfinite(spread) || !std::isfinite(at[0].x) || !std::isfinite(at[0].y) ||
            !std::isfinite(at[0].z))
            reach = INFINITY;
        extents[p] = {at[0], spread, reach};
    }
    return extents;
}

// The run-time record beside a group: what its image words may not hold.
struct CloudGroupDevice
{
    // Not owned: no release here destroys it. The draws use it only when slClouds_GetParticleDecl
    // returns null.
    pmVertexDecl* decl = nullptr;
    pmVertexBuffer* vertexBuffer = nullptr;
    // Owned copy of the vertex bytes, allocated with the video buffer and zero until CopyToShadow
    // fills it.
    uint8_t* shadow = nullptr;
    // A ring whose slot 0 is the buffer Draw uses; Sort turns the ring and then writes the new
    // slot 0.
    pmIndexBuffer* indexBuffers[slCloudParticleGroup_IndexBufferCount] = {};
    // One record a particle, left in draw order by Sort; the culled draw picks its particles from
    // it.
    slCloudSortRecord* sortArray = nullptr;
    // The address of the vertex buffer's lock, held from LockVertexData to UnlockVertexData so
    // that CopyToShadow can read it. It stays null for local data.
    uint8_t* locked = nullptr;
    // The culled draws': the sorted order's indices of the particles kept (made on the first
    // culled draw), whether a sort has written the order, and the quads' extents (read once).
    pmIndexBuffer* keptIndices = nullptr;
    bool sorted = false;
    bool extentsRead = false;
    std::vector<CloudQuadExtent> extents;
    // All the quads as one: spread bounds every quad's centre and spread about the centre.
    CloudQuadExtent whole = {};

    bool IsEmpty() const
    {
        // An entry may be erased only when this holds: erasing it does not destroy the buffers or
        // arrays its raw pointers name.
        if (decl != nullptr || vertexBuffer != nullptr || shadow != nullptr || sortArray != nullptr || locked != nullptr ||
            keptIndices != nullptr || !extents.empty())
            return false;
        for (pmIndexBuffer* b : indexBuffers)
            if (b != nullptr)
                return false;
        return true;
    }
};

// Main thread only, like every group operation.
std::unordered_map<const slCloudParticleGroup*, CloudGroupDevice>& CloudGroupDevices()
{
    static std::unordered_map<const slCloudParticleGroup*, CloudGroupDevice> devices;
    return devices;
}

// Looks up without making an entry, so that the getters leave the map as it was.
const CloudGroupDevice* FindCloudGroupDevice(const slCloudParticleGroup* group)
{
    auto& devices = CloudGroupDevices();
    auto it = devices.find(group);
    return it != devices.end() ? &it->second : nullptr;
}

CloudGroupDevice& CloudGroupDeviceOf(const slCloudParticleGroup* group)
{
    // Makes an empty entry when the group has none. The reference outlives growth of the map, but
    // not the erasing of its own entry.
    return CloudGroupDevices()[group];
}

// The map's buckets come from the pool current when it grew (a mission's): once its last group
// has gone they go back, so that the pool ends empty.
void ReleaseCloudGroupDevicesIfNone()
{
    auto& devices = CloudGroupDevices();
    if (devices.empty())
        std::unordered_map<const slCloudParticleGroup*, CloudGroupDevice>().swap(devices);
}

// A reference to the group's entry may be dead after this call, so callers make it their last step
// with the entry.
void DropCloudGroupDeviceIfEmpty(const slCloudParticleGroup* group)
{
    auto& devices = CloudGroupDevices();
    auto it = devices.find(group);
    if (it != devices.end() && it->second.IsEmpty())
        devices.erase(it);
    ReleaseCloudGroupDevicesIfNone();
}

void DestroyCloudGroupIndexBuffers(CloudGroupDevice& device)
{
    for (pmIndexBuffer*& b : device.indexBuffers)
    {
        pmIndexBuffer_Destroy(b);
        b = nullptr;
    }
    if (device.keptIndices != nullptr)
        pmIndexBuffer_Destroy(device.keptIndices);
    device.keptIndices = nullptr;
    // The culled draw must not go by the old order until Sort has written a new one.
    device.sorted = false;
}

// The quads' extents are read again after the vertex data changes.
void ForgetCloudGroupExtents(CloudGroupDevice& device)
{
    // IsEmpty counts the extents, so left-over ones would keep the group's entry in the map.
    device.extents.clear();
    device.extents.shrink_to_fit();
    device.extentsRead = false;
}
}  // namespace

// Null when the cloud memory is spent.
slCloudParticleGroup* slCloudParticleGroup::Create()
{
    return slCloudMemory_New<slCloudParticleGroup>();
}

// Makes a group with local data only, whose bytes are a pattern and not real vertices: byte i is
// seed + 7 i modulo 256, so seed 10 gives 10, 17, 24. The positions are copied and the bounds
// grown around them.
slCloudParticleGroup* slCloudParticleGroup::CreateLocalPattern(const maVector3D* positions, uint32_t count,
                                                               uint32_t bytesPerParticle, uint8_t seed)
{
    // The product below is 32-bit; if it wrapped, the group would get less data than its particle
    // count calls for. A count of zero is tested first because it cannot divide.
    if (count > 0 && bytesPerParticle > UINT32_MAX / count)
        return nullptr;
    slCloudParticleGroup* group = Create();
    if (group == nullptr || !group->AllocateLocal(count, count * bytesPerParticle))
    {
        // Destroy accepts null, so this serves both a group that was not made and one whose data
        // could not be allocated.
        Destroy(group);
        return nullptr;
    }
    uint8_t* bytes = group->LockVertexData();
    for (uint32_t i = 0; bytes != nullptr && i < count * bytesPerParticle; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    group->UnlockVertexData();
    maAlignedBox box = maAlignedBox_Empty;
    for (uint32_t i = 0; i < count; ++i)
    {
        group->m_positions[i] = positions[i];
        maBoundingBox_AddPoint(&box, positions[i]);
    }
    // With no particles the box was never grown, so the bounds take a default box instead of the
    // empty marker.
    group->m_bounds = count > 0 ? box : maAlignedBox{};
    return group;
}

void slCloudParticleGroup::Destroy(slCloudParticleGroup* group)
{
    if (group == nullptr)
        return;
    // The data goes while the record can still be read for its pointers. An entry that still holds
    // a declaration survives this release, so it is erased separately before the record itself is
    // freed.
    group->ReleaseVertexData();
    CloudGroupDevices().erase(group);
    ReleaseCloudGroupDevicesIfNone();
    slCloudMemory_Free(group);
}

void slCloudParticleGroup::Construct()
{
    // Overwrites the pointers without freeing what they name, so it is meant for a fresh record.
    // The transform alone needs a value other than zero, as a zero matrix would collapse the
    // particles to one point.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_transform = maMatrix4x4_Identity;
}

// The first declaration set stays until the group is destroyed; a later call is refused and
// logged, even with the same pointer.
void slCloudParticleGroup::SetVertexDecl(pmVertexDecl* decl)
{
    CloudGroupDevice& device = CloudGroupDeviceOf(this);
    if (device.decl != nullptr)
    {
        crLog_Error("slCloudParticleGroup::SetVertexDecl() failed. Not allowed to change vertex decl once set!");
        return;
    }
    device.decl = decl;
    // Setting null on a group without device state would otherwise leave behind the empty entry
    // just made.
    DropCloudGroupDeviceIfEmpty(this);
}

pmVertexDecl* slCloudParticleGroup::GetVertexDecl() const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    return device != nullptr ? device->decl : nullptr;
}

pmVertexBuffer* slCloudParticleGroup::GetVertexBuffer() const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    return device != nullptr ? device->vertexBuffer : nullptr;
}

pmIndexBuffer* slCloudParticleGroup::GetIndexBuffer(int32_t index) const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    if (device == nullptr || index < 0 || index >= slCloudParticleGroup_IndexBufferCount)
        return nullptr;
    return device->indexBuffers[index];
}

const uint8_t* slCloudParticleGroup::GetShadowCopy() const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    return device != nullptr ? device->shadow : nullptr;
}

const slCloudSortRecord* slCloudParticleGroup::GetSortArray() const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    return device != nullptr ? device->sortArray : nullptr;
}

namespace
{
// The refusals both allocations share; false when the group may not take new vertex data.
bool CloudGroupMayAllocate(const slCloudParticleGroup& group, uint32_t particleCount, const char* function)
{
    // New data over old would lose the pointers to what is already there, so the old data has to
    // be released first.
    if (group.GetVertexBuffer() != nullptr || group.GetLocalVertexData() != nullptr)
    {
        crLog_Error("slCloudParticleGroup::%s() failed. vertex data already exists!", function);
        return false;
    }
    // A 16-bit index reaches 65536 vertices, which is 16384 particles of four vertices each.
    if (particleCount > slCloudParticleGroup_MaxParticles)
    {
        crLog_Error("slCloudParticleGroup::%s() failed. %u particles is more than the %u a group can address!",
                    function, particleCount, slCloudParticleGroup_MaxParticles);
        return false;
    }
    return true;
}
}  // namespace

bool slCloudParticleGroup::AllocateLocal(uint32_t particleCount, uint32_t byteSize)
{
    if (!CloudGroupMayAllocate(*this, particleCount, "AllocateLocal"))
        return false;
    // Both blocks are obtained before the group is changed, so on failure whichever one arrived is
    // freed and the group stays as it was.
    uint8_t* data = byteSize > 0 ? static_cast<uint8_t*>(slCloudMemory_Allocate(byteSize)) : nullptr;
    maVector3D* positions = particleCount > 0 ? slCloudMemory_AllocateArray<maVector3D>(particleCount) : nullptr;
    if ((data == nullptr && byteSize > 0) || (positions == nullptr && particleCount > 0))
    {
        slCloudMemory_Free(data);
        slCloudMemory_Free(positions);
        return false;
    }
    m_particleCount = particleCount;
    m_vertexDataSize = byteSize;
    // Positions can outlast the vertex data, since ReleaseVideoObjects keeps them; the old array
    // is freed before the new one is linked.
    slCloudMemory_Free(m_positions.Get());
    slCloudMemory_Link(&m_localVertexData, data);
    slCloudMemory_Link(&m_positions, positions);
    return true;
}

bool slCloudParticleGroup::AllocateVideo(uint32_t particleCount, uint32_t byteSize)
{
    if (!CloudGroupMayAllocate(*this, particleCount, "AllocateVideo"))
        return false;
    // Allocated first, so that running out of cloud memory leaves the group and its map entry
    // untouched.
    maVector3D* positions = particleCount > 0 ? slCloudMemory_AllocateArray<maVector3D>(particleCount) : nullptr;
    if (positions == nullptr && particleCount > 0)
        return false;
    CloudGroupDevice& device = CloudGroupDeviceOf(this);
    m_particleCount = particleCount;
    m_vertexDataSize = byteSize;
    device.vertexBuffer = pmVertexBuffer_Create(int32_t(byteSize));
    slCloudMemory_Free(m_positions.Get());
    slCloudMemory_Link(&m_positions, positions);
    m_videoBytes += byteSize;
    // ReleaseVideoObjects leaves the shadow in place, so one from an earlier allocation may still
    // be here.
    delete[] device.shadow;
    // At least one byte is allocated, and the trailing parentheses zero the copy.
    device.shadow = new uint8_t[byteSize > 0 ? byteSize : 1]();
    return true;
}

uint8_t* slCloudParticleGroup::LockVertexData()
{
    // Local data comes before the vertex buffer and needs no lock. Null means that the group has
    // neither, or that the buffer's lock gave null.
    if (uint8_t* local = m_localVertexData.Get())
        return local;
    CloudGroupDevice* device = const_cast<CloudGroupDevice*>(FindCloudGroupDevice(this));
    if (device == nullptr || device->vertexBuffer == nullptr)
        return nullptr;
    device->locked = static_cast<uint8_t*>(pmVertexBuffer_Lock(device->vertexBuffer, 0, m_vertexDataSize));
    return device->locked;
}

void slCloudParticleGroup::UnlockVertexData()
{
    CloudGroupDevice* device = const_cast<CloudGroupDevice*>(FindCloudGroupDevice(this));
    // Done before the return for local data, so that writes to either kind make the next culled
    // draw measure the quads again.
    if (device != nullptr)
        ForgetCloudGroupExtents(*device);
    if (m_localVertexData)
        return;
    if (device == nullptr || device->vertexBuffer == nullptr)
        return;
    pmVertexBuffer_Unlock(device->vertexBuffer);
    device->locked = nullptr;
}

// Copies only between LockVertexData and UnlockVertexData of a group with a vertex buffer. Outside
// that span, or with local data, there is no locked address and the call does nothing.
void slCloudParticleGroup::CopyToShadow()
{
    CloudGroupDevice* device = const_cast<CloudGroupDevice*>(FindCloudGroupDevice(this));
    if (device != nullptr && device->locked != nullptr && device->shadow != nullptr)
        std::memcpy(device->shadow, device->locked, m_vertexDataSize);
}

bool slCloudParticleGroup::CreateIndexBuffer()
{
    if (m_particleCount == 0)
    {
        crLog_Error("slCloudParticleGroup::CreateIndexBuffer() failed. zero particle count!");
        return false;
    }
    if (GetIndexBuffer(0) != nullptr)
    {
        crLog_Error("slCloudParticleGroup::CreateIndexBuffer() failed. index buffer already exists!");
        return false;
    }
    CloudGroupDevice& device = CloudGroupDeviceOf(this);
    // Six 16-bit indices are 12 bytes a particle, so 100 particles add 1200 bytes for each buffer
    // in the ring.
    for (pmIndexBuffer*& b : device.indexBuffers)
    {
        b = pmIndexBuffer_Create(int32_t(6 * m_particleCount), pmIndexType_16Bit);
        m_videoBytes += 12 * m_particleCount;
    }
    delete[] device.sortArray;
    // The records start in particle order with equal keys. They do not count as a sorted order
    // until Sort has run.
    device.sortArray = new slCloudSortRecord[m_particleCount];
    for (uint32_t i = 0; i < m_particleCount; ++i)
        device.sortArray[i] = {uint16_t(i), 0, 0.0f};
    return true;
}

void slCloudParticleGroup::CreateVideoObjects()
{
    // A group from AllocateVideo has its vertex buffer already; one with local data gets its
    // buffer made from that data here.
    if (GetVertexBuffer() == nullptr)
    {
        CloudGroupDevice& device = CloudGroupDeviceOf(this);
        device.vertexBuffer = pmVertexBuffer_CreateFromData(int32_t(m_vertexDataSize), m_localVertexData.Get());
    }
    // A group built on the device has its index buffers already.
    if (GetIndexBuffer(0) == nullptr)
        CreateIndexBuffer();
}

// Leaves the local data, positions, shadow copy and declaration alone, so a group with local data
// can have its buffers made again by CreateVideoObjects.
void slCloudParticleGroup::ReleaseVideoObjects()
{
    auto& devices = CloudGroupDevices();
    auto it = devices.find(this);
    if (it == devices.end())
        return;
    CloudGroupDevice& device = it->second;
    if (device.vertexBuffer != nullptr)
        pmVertexBuffer_Destroy(device.vertexBuffer);
    device.vertexBuffer = nullptr;
    DestroyCloudGroupIndexBuffers(device);
    delete[] device.sortArray;
    device.sortArray = nullptr;
    ForgetCloudGroupExtents(device);
    // Last, because it may erase the entry that device refers to.
    DropCloudGroupDeviceIfEmpty(this);
}

// Goes further than ReleaseVideoObjects by dropping the positions and the shadow too, but leaves
// the local vertex data and the counts. A declaration also stays, and keeps the map entry alive.
void slCloudParticleGroup::ReleaseAll()
{
    slCloudMemory_Free(m_positions.Get());
    m_positions.Set(nullptr);
    auto& devices = CloudGroupDevices();
    auto it = devices.find(this);
    if (it != devices.end())
    {
        CloudGroupDevice& device = it->second;
        DestroyCloudGroupIndexBuffers(device);
        delete[] device.sortArray;
        device.sortArray = nullptr;
        if (device.vertexBuffer != nullptr)
            pmVertexBuffer_Destroy(device.vertexBuffer);
        device.vertexBuffer = nullptr;
        device.locked = nullptr;
        delete[] device.shadow;
        device.shadow = nullptr;
        ForgetCloudGroupExtents(device);
        DropCloudGroupDeviceIfEmpty(this);
    }
    m_videoBytes = 0;
}

// Leaves the group with no particles and no vertex data, which is the state AllocateLocal and
// AllocateVideo demand.
void slCloudParticleGroup::ReleaseVertexData()
{
    ReleaseAll();
    slCloudMemory_Free(m_localVertexData.Get());
    m_localVertexData.Set(nullptr);
    m_particleCount = 0;
    m_vertexDataSize = 0;
}

// Orders the particles by signed distance from the plane, greatest first, and writes their quads
// in that order to the buffer Draw uses. Without index buffers it does nothing.
void slCloudParticleGroup::Sort(const maPlane& plane)
{
    auto& devices = CloudGroupDevices();
    auto it = devices.find(this);
    if (it == devices.end() || it->second.indexBuffers[0] == nullptr)
        return;
    CloudGroupDevice& device = it->second;
    // The direction stored here runs from the group's origin to the middle of its bounds and does
    // not depend on the plane. Bounds from (0, 0, 0) to (0, 0, 10) give the middle (0, 0, 5) and
    // the direction (0, 0, 1). A middle at the origin is stored as it is, to avoid dividing by
    // zero.
    const maVector3D centre((m_bounds.min.x + m_bounds.max.x) * 0.5f, (m_bounds.min.y + m_bounds.max.y) * 0.5f,
                            (m_bounds.min.z + m_bounds.max.z) * 0.5f);
    const float length = maVector3D::Length(centre);
    m_sortDirection = length > 0.0f ? maVector3D(centre.x / length, centre.y / length, centre.z / length) : centre;

    // The ring turns: the buffer written now is drawn while the older four may still be read.
    pmIndexBuffer* oldest = device.indexBuffers[0];
    // With buffers A, B, C the ring becomes B, C, A: B is written and drawn now, and A, drawn
    // until now, is the last to be written again.
    for (int32_t i = 0; i + 1 < slCloudParticleGroup_IndexBufferCount; ++i)
        device.indexBuffers[i] = device.indexBuffers[i + 1];
    device.indexBuffers[slCloudParticleGroup_IndexBufferCount - 1] = oldest;

    if (device.sortArray == nullptr)
        return;
    // Both draws send nothing while this count is zero, as it is in a newly constructed group.
    m_indexCount = 6 * m_particleCount;
    const maVector3D* positions = m_positions.Get();
    slCloudSortRecord* records = device.sortArray;
    // The particle count is 16-bit for the sort, as the indices are.
    const uint32_t count = m_particleCount & 0xFFFFu;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float key = positions != nullptr ? maPlane_DistanceToPoint(positions[i], plane) : 0.0f;
        records[i] = {uint16_t(i), 0, std::isnan(key) ? -INFINITY : key};  // a NaN would break the order
    }
    if (m_indexCount == 0)
        return;
    // Distances 2, 9 and 5 for particles 0, 1 and 2 give the order 1, 2, 0. Keys that were NaN are
    // minus infinity by now and come last. Particles with equal keys may end up in either order.
    std::sort(records, records + count,
              [](const slCloudSortRecord& a, const slCloudSortRecord& b) { return a.key > b.key; });
    auto* out = static_cast<uint16_t*>(pmIndexBuffer_Lock(device.indexBuffers[0], 0, m_indexCount));
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        out = CloudGroupWriteQuad(out, records[i].index);
    pmIndexBuffer_Unlock(device.indexBuffers[0]);
    // Set only once the order has reached the index buffer; the culled draw reads the same order
    // from the sort records.
    device.sorted = true;
}

void slCloudParticleGroup::Draw() const
{
    const CloudGroupDevice* device = FindCloudGroupDevice(this);
    if (device == nullptr || device->vertexBuffer == nullptr || m_indexCount == 0)
        return;
    // The shared particle declaration goes before the group's own, which serves only when there is
    // no shared one.
    pmVertexDecl* decl = slClouds_GetParticleDecl();
    pmVertexDecl_Set(decl != nullptr ? decl : device->decl);
    pmMatrixStack_PushPostMultiplyMatrix(m_transform);
    pmVertexBuffer_SetToStream(device->vertexBuffer, 0, 0, -1);
    pmIndexBuffer_Set(device->indexBuffers[0]);
    // The last argument is the index of the group's last vertex: 39 for 10 particles.
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, m_indexCount, 0, 0, 4 * m_particleCount - 1);
    pmMatrixStack_PopMatrix();
    // The stream and indices are unbound again so that this group's buffers do not stay bound
    // after the draw.
    pmVertexBuffer_SetToStream(nullptr, 0, 0, -1);
    pmIndexBuffer_Set(nullptr);
}

// Returns the number of particles sent. The group is tested as one sphere first, and only when
// that settles nothing are the quads tested one by one. Those kept go into an index buffer of
// their own, so the one Draw uses keeps the full order.
uint32_t slCloudParticleGroup::Draw(const slCloudParticleCull& cull) const
{
    auto& devices = CloudGroupDevices();
    auto it = devices.find(this);
    if (it == devices.end() || it->second.vertexBuffer == nullptr || m_indexCount == 0)
        return 0;
    CloudGroupDevice& device = it->second;
    const uint32_t count = m_particleCount & 0xFFFFu;
    if (!device.extentsRead)
    {
        device.extents = CloudGroupQuadExtents(
            m_localVertexData ? m_localVertexData.Get() : m_keepShadowCopy ? device.shadow : nullptr, m_particleCount,
            m_vertexDataSize);
        // Marked as read even when the data could not be read. The extents are then empty and the
        // group goes whole, without a new attempt at each draw.
        device.extentsRead = true;
        maAlignedBox box = maAlignedBox_Empty;
        for (const CloudQuadExtent& quad : device.extents)
            maBoundingBox_AddPoint(&box, quad.centre);
        // The centre is the middle of the box around the quads' centres. Quads at x = 0 and x = 10
        // with spreads 1 and 2 give the centre 5 and the spread 7, the larger of 5 + 1 and 5 + 2.
        CloudQuadExtent& whole = device.whole;
        whole.centre = maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                  (box.min.z + box.max.z) * 0.5f);
        whole.spread = 0.0f;
        whole.reach = 0.0f;
        for (const CloudQuadExtent& quad : device.extents)
        {
            const maVector3D d(quad.centre.x - whole.centre.x, quad.centre.y - whole.centre.y,
                               quad.centre.z - whole.centre.z);
            whole.spread = std::max(whole.spread, maVector3D::Length(d) + quad.spread);
            whole.reach = std::max(whole.reach, quad.reach);
        }
    }
    // Without the sorted order or the quads the group goes whole, as Draw sends it.
    if (!device.sorted || device.sortArray == nullptr || device.extents.size() != m_particleCount ||
        m_indexCount != 6 * m_particleCount || m_particleCount > 0xFFFFu)
    {
        Draw();
        return m_particleCount;
    }
    // Made for the full particle count, since a view may keep nearly all of them.
    if (device.keptIndices == nullptr)
        device.keptIndices = pmIndexBuffer_Create(int32_t(6 * m_particleCount), pmIndexType_16Bit);
    if (device.keptIndices == nullptr)
    {
        Draw();
        return m_particleCount;
    }

    maMatrix4x4 world;
    // The same product that pushing the transform makes for the draw. The cull's planes and eye
    // must therefore be in the space the matrix stack's top leads to.
    maMatrix4x4_Multiply(&world, pmMatrixStack_GetTop(), m_transform);
    // A bound of how far the world matrix stretches a group-space length (its rows' lengths summed).
    float stretch = 0.0f;
    // The sum errs on the large side: a plain rotation gives 3 where lengths really stay as they
    // are. That can keep a quad needlessly but does not shrink its sphere.
    for (int r = 0; r < 3; ++r)
        stretch += maVector3D::Length(maVector3D(world.m[r][0], world.m[r][1], world.m[r][2]));
    // A fade range of zero or less turns the distance test off.
    const bool rangeTest = cull.fadeRange > 0.0f;
    // The margin covers the device rounding the same sums otherwise.
    constexpr float k_relativeMargin = 1.0f / 64.0f;
    constexpr float k_margin = 1.0f;

    // An extent's sphere as the shader draws it: its world centre, and its radius with the margin.
    const auto sphere = [&](const CloudQuadExtent& extent, maVector3D* centre) {
        maMatrix4x4_TransformPoint(centre, world,
                                   maVector3D(extent.centre.x * cull.centreScale, extent.centre.y * cull.centreScale,
                                              extent.centre.z * cull.centreScale));
        // The spread is a distance between positions, so it takes the centre scale and the
        // stretch; the corner reach takes only the corner scale. A reach of 10 at corner scale 2.4
        // with no spread gives 24, and the margins 0.375 and 1 make it 25.375.
        const float reach = extent.reach * cull.cornerScale + extent.spread * cull.centreScale * stretch;
        return reach + reach * k_relativeMargin + k_margin;
    };

    // The group as one sphere first: wholly inside the view and the range, it goes whole as Draw
    // sends it; wholly outside a plane or beyond the range, not at all.
    {
        maVector3D centre;
        const float radius = sphere(device.whole, &centre);
        // A radius that is not finite settles nothing for the group as a whole.
        if (std::isfinite(radius))
        {
            bool inside = true, outside = false;
            // Distances are positive on the inner side of a plane. With radius 3, a centre at 5 is
            // clear of the plane, one at -5 is wholly outside, and one at 1 straddles it and
            // leaves the decision to the single quads.
            for (int p = 0; p < 6 && !outside; ++p)
            {
                const float distance = maPlane_DistanceToPoint(centre, cull.planes[p]);
                inside = inside && distance - radius >= 0.0f;
                outside = distance + radius < 0.0f;
            }
            if (!outside && rangeTest)
            {
                // With a range of 100 and a radius of 5, a centre 90 away is wholly within, one
                // 110 away wholly beyond, and one 98 away is left to the single quads.
                const float distance = maVector3D::Length(
                    maVector3D(centre.x - cull.eye.x, centre.y - cull.eye.y, centre.z - cull.eye.z));
                inside = inside && distance + radius <= cull.fadeRange;
                outside = distance - radius > cull.fadeRange;
            }
            if (outside)
                return 0;
            if (inside)
            {
                Draw();
                return m_particleCount;
            }
        }
    }

    // Written in place: the unlock sends the whole buffer, 12 bytes a particle.
    auto* const first = static_cast<uint16_t*>(pmIndexBuffer_Lock(device.keptIndices, 0, 6 * m_particleCount));
    // A failed lock costs only the culling: the group is drawn whole from the sorted buffer.
    if (first == nullptr)
    {
        Draw();
        return m_particleCount;
    }
    uint16_t* out = first;
    uint32_t kept = 0;
    // Walking the sort records, not the extents, keeps the remaining quads in the order of the
    // last Sort.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t particle = device.sortArray[i].index;
        // The index picks an entry of the extents, which hold exactly one for each particle.
        if (particle >= count)
            continue;
        maVector3D centre;
        const float radius = sphere(device.extents[particle], &centre);
        bool inside = std::isfinite(radius);
        // A sphere that straddles a plane passes: at distance -4 a radius of 5 leaves 1 and
        // passes, while a radius of 3 leaves -1 and fails.
        for (int p = 0; p < 6 && inside; ++p)
            inside = maPlane_DistanceToPoint(centre, cull.planes[p]) + radius >= 0.0f;
        if (inside && rangeTest)
        {
            const maVector3D ray(centre.x - cull.eye.x, centre.y - cull.eye.y, centre.z - cull.eye.z);
            // The nearest point of the sphere decides, so a quad partly within the range is kept.
            inside = maVector3D::Length(ray) - radius <= cull.fadeRange;
        }
        if (!inside)
            continue;
        out = CloudGroupWriteQuad(out, particle);
        ++kept;
    }
    // Comes before the return for no kept quads, which would otherwise leave the buffer locked.
    pmIndexBuffer_Unlock(device.keptIndices);
    if (kept == 0)
        return 0;
    pmVertexDecl* decl = slClouds_GetParticleDecl();
    pmVertexDecl_Set(decl != nullptr ? decl : device.decl);
    pmMatrixStack_PushPostMultiplyMatrix(m_transform);
    pmVertexBuffer_SetToStream(device.vertexBuffer, 0, 0, -1);
    pmIndexBuffer_Set(device.keptIndices);
    // Only the first 6 * kept indices were written in this call. The vertex range still spans the
    // whole group, because the kept quads can lie anywhere in it.
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, int32_t(6 * kept), 0, 0, 4 * m_particleCount - 1);
    pmMatrixStack_PopMatrix();
    pmVertexBuffer_SetToStream(nullptr, 0, 0, -1);
    pmIndexBuffer_Set(nullptr);
    return kept;
}

float slCloudParticleGroup::MeasurePuffReach() const
{
    // The shadow copy holds the vertex data only when the group keeps one (else it stays zero).
    return MeasurePuffReach(m_localVertexData ? m_localVertexData.Get() : m_keepShadowCopy ? GetShadowCopy() : nullptr);
}

// Finds the longest corner offset over all vertices, before any shader scale is applied. It
// returns -1 when the data is missing or does not fit the particle layout, and 0 when no finite
// corner has a length.
float slCloudParticleGroup::MeasurePuffReach(const uint8_t* data) const
{
    const pmVertexComponent* layout = slClouds_GetParticleVertexComponents();
    const int32_t components = slClouds_GetParticleVertexComponentCount();
    const uint32_t stride = pmVertexComponent_GetStreamStride(layout, components, 0);
    if (data == nullptr || stride == 0 || components < 5 || uint64_t(m_particleCount) * 4u * stride != m_vertexDataSize)
        return -1.0f;
    float reach = 0.0f;
    for (uint32_t v = 0; v < 4u * m_particleCount; ++v)
    {
        const uint8_t* vertex = data + size_t(v) * stride;
        float offset[2], turn[2];
        if (!CloudGroupReadPair(vertex, layout[3], offset) || !CloudGroupReadPair(vertex, layout[4], turn))
            return -1.0f;
        const float length = CloudGroupCornerLength(offset, turn);
        // A corner that is not finite is passed over, so that one such vertex cannot make the
        // result infinite.
        if (std::isfinite(length) && length > reach)
            reach = length;
    }
    return reach;
}

void slCloudParticleGroup::WriteInPlace(crInPlaceDataBuilder& builder)
{
    // Device objects have no place in an image. Each one still present is logged, but the build
    // goes on.
    if (const CloudGroupDevice* device = FindCloudGroupDevice(this))
    {
        if (device->decl != nullptr)
            crLog_Error("Cannot in-place data build slCloudParticleGroup - m_pVertexDecl is not NULL.");
        if (device->vertexBuffer != nullptr)
            crLog_Error("Cannot in-place data build slCloudParticleGroup - m_pVertexBuffer is not NULL.");
        if (device->shadow != nullptr)
            crLog_Error("Cannot in-place data build slCloudParticleGroup - m_pShadowVxBuf is not NULL.");
        for (int32_t i = 0; i < slCloudParticleGroup_IndexBufferCount; ++i)
            if (device->indexBuffers[i] != nullptr)
                crLog_Error("Cannot in-place data build slCloudParticleGroup - m_pIndexBuffer[%d] is not NULL.", i);
        if (device->locked != nullptr)
            crLog_Error("Cannot in-place data build slCloudParticleGroup - m_pLockedMem_VxBuf is not NULL.");
    }
    builder.AddMembers32(&m_transform, 16);
    builder.AddMember32(&m_particleCount);
    builder.AddMember32(&m_indexCount);
    builder.AddMembers32(&m_bounds, 6);
    builder.AddMember32(&m_vertexDataSize);
    // Vertex bytes are stored as they are, never swapped.
    builder.SerialisePointer(&m_localVertexData, m_localVertexData.Get(), m_vertexDataSize, 1, nullptr, nullptr);
    builder.AddMember32(&m_reserved);
    // A position is 12 bytes, three 32-bit words, so the callback adds 30 words for 10 positions.
    builder.SerialisePointer(
        &m_positions, m_positions.Get(), m_particleCount, 12,
        [](crInPlaceDataBuilder& b, void* elements, uint32_t count, uint32_t, void*) { b.AddMembers32(elements, 3 * count); },
        nullptr);
    builder.AddMembers32(&m_sortDirection, 3);
    builder.AddMember32(&m_videoBytes);
}
