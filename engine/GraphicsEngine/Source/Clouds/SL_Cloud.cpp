/*
 * Builds and destroys clouds, which own a shape made of volumes and an array of particle groups,
 * and keeps the values derived from them: inverse matrix, world bounds and puff reach. Bounds flow
 * one way, from the shape's local box through the world matrix into the world box, so a shape
 * change needs UpdateBounds afterwards. Adding a group refreshes neither bounds nor puff reach;
 * those wait for UpdateBoundsWithGroups and UpdatePuffReach. WriteInPlace passes the same members
 * and the groups to a builder.
 */
#include "SL_Cloud.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "InPlaceData/CR_InPlaceData.h"
#include "SL_Primitive.h"
#include "PM_Viewport.h"
#include "SL_CloudMemory.h"
#include "SL_CloudParticleGroup.h"

namespace
{
// The version keywords of the cloud module.
const char k_cloudRevisionKeyword[] = "$Revision: #192 $";
const char k_cloudChangeKeyword[] = "$Change: 76425 $";
const char k_cloudDateKeyword[] = "$DateTime: 2008/03/19 17:29:06 $";

// Parses the numbers out of the keyword strings: atoi starts after the marker, skips a leading
// space and stops at the first non-digit, so "#192 $" gives 192. A missing marker gives 0.
slCloudVersion MakeCloudVersion()
{
    slCloudVersion v{};
    v.version = 1;
    v.subVersion = 0;
    const char* hash = std::strchr(k_cloudRevisionKeyword, '#');
    v.revision = hash != nullptr ? std::atoi(hash + 1) : 0;
    const char* colon = std::strchr(k_cloudChangeKeyword, ':');
    v.change = colon != nullptr ? std::atoi(colon + 1) : 0;
    // The first colon ends the keyword name, as the time holds colons too; the last '$' is wanted
    // because the first one opens the string. The copied text keeps its surrounding spaces and is
    // cut to leave room for the terminator.
    const char* start = std::strchr(k_cloudDateKeyword, ':');
    const char* end = std::strrchr(k_cloudDateKeyword, '$');
    if (start != nullptr && end != nullptr && end > start)
    {
        size_t n = size_t(end - start - 1);
        if (n > sizeof(v.date) - 1)
            n = sizeof(v.date) - 1;
        std::memcpy(v.date, start + 1, n);
        v.date[n] = 0;
    }
    return v;
}
}  // namespace

const slCloudVersion& slCloud_GetVersion()
{
    // Built on the first call; later calls return the same object.
    static const slCloudVersion version = MakeCloudVersion();
    return version;
}

slCloud* slCloud::Create()
{
    return slCloudMemory_New<slCloud>();
}

slCloud* slCloud::CreateBox(const maVector3D& position, const maVector3D& size, const maVector3D* points,
                           uint32_t pointCount, float weight, float radiusSq)
{
    slCloud* cloud = Create();
    if (cloud == nullptr)
        return nullptr;
    slCloudVolume volume = slCloudVolume::MakeDefault();
    volume.size = size;
    volume.firstPoint = 0;
    volume.pointCount = pointCount;
    volume.metaballWeight = weight;
    volume.metaballRadiusSq = radiusSq;
    // The box is centred on the volume's origin: size (4, 2, 6) gives corners (-2, -1, -3) and (2,
    // 1, 3). Position enters only through the world matrix.
    const maVector3D h(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    volume.particleBounds = {maVector3D(-h.x, -h.y, -h.z), h};
    cloud->m_shape.AppendVolume(volume);
    cloud->m_shape.SetPoints(points, pointCount);
    // Must precede SetWorldTransform, which derives the world bounds from the shape's bounds.
    cloud->m_shape.UpdateBounds();
    maMatrix4x4 world;
    maMatrix4x4_MakeTranslation(&world, position);
    cloud->SetWorldTransform(world);
    return cloud;
}

// Accepts null. Groups go first because the array holds the only links to them used here, then the
// array, the shape's data and last the cloud's own memory.
void slCloud::Destroy(slCloud* cloud)
{
    if (cloud == nullptr)
        return;
    for (uint32_t i = 0; i < cloud->m_groupCount; ++i)
        slCloudParticleGroup::Destroy(cloud->m_groups[i].Get());
    slCloudMemory_Free(cloud->m_groups.Get());
    cloud->m_groups.Set(nullptr);
    cloud->m_groupCount = 0;
    cloud->m_shape.Release();
    slCloudMemory_Free(cloud);
}

void slCloud::Construct()
{
    // Has to come first, since it would wipe any default set earlier. It also zeroes the group
    // count, group link and puff reach, which get no other value here.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_world = maMatrix4x4_Identity;
    m_inverseWorld = maMatrix4x4_Identity;
    m_shape.Construct();
    m_worldBounds = maAlignedBox_Empty;
    m_lighting = slCloud_DefaultLighting;
    slCloud_DefaultGradient(m_gradient);
}

void slCloud_DefaultGradient(maVector3D gradient[8])
{
    // Eight steps from dark to white in 0 to 255 units, scaled to 0 to 1 below: 224 becomes about
    // 0.878.
    static const float k_gradient[8][3] = {{8, 9, 10},      {80, 90, 102},   {110, 120, 132}, {168, 174, 188},
                                           {190, 197, 207}, {224, 224, 224}, {250, 250, 250}, {255, 255, 255}};
    for (int i = 0; i < 8; ++i)
        gradient[i] = maVector3D(k_gradient[i][0] / 255.0f, k_gradient[i][1] / 255.0f, k_gradient[i][2] / 255.0f);
}

void slCloud::SetLighting(const maVector3D& lighting, const maVector3D gradient[8])
{
    m_lighting = lighting;
    for (int i = 0; i < 8; ++i)
        m_gradient[i] = gradient[i];
}

// Grows the array by exactly one entry and hands the group to the cloud, whose Destroy will
// destroy it.
void slCloud::AddGroup(slCloudParticleGroup* group)
{
    auto* groups = slCloudMemory_AllocateArray<crRelPtr<slCloudParticleGroup>>(m_groupCount + 1);
    if (groups == nullptr)
        return;
    // Each link is made anew at its new address instead of copying the array's bytes; the old
    // array is freed only after its last entry has been read.
    for (uint32_t i = 0; i < m_groupCount; ++i)
        slCloudMemory_Link(&groups[i], m_groups[i].Get());
    slCloudMemory_Link(&groups[m_groupCount], group);
    slCloudMemory_Free(m_groups.Get());
    slCloudMemory_Link(&m_groups, groups);
    ++m_groupCount;
}

// Keeps matrix, inverse and world bounds in step, so m_world should not be written alone. The
// bounds set here cover the shape only; group boxes count again after UpdateBoundsWithGroups.
void slCloud::SetWorldTransform(const maMatrix4x4& world)
{
    m_world = world;
    maMatrix4x4_InverseOf(&m_inverseWorld, world);
    UpdateBounds();
}

// Encloses the eight transformed corners in a new axis-aligned box. A cube from -1 to 1 turned 45
// degrees about z therefore spans about -1.414 to 1.414 in x and y.
maAlignedBox slCloud_TransformBounds(const maAlignedBox& local, const maMatrix4x4& world)
{
    maAlignedBox box = maAlignedBox_Empty;
    // Without this exit the inverted limits would be transformed as real corners and yield a huge
    // box that no longer counts as empty.
    if (local.min.x > local.max.x)
        return box;  // an empty box stays empty
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of the index choose max or min for x, y and z: corner 5 is max x, min y,
        // max z.
        const maVector3D p((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                           (corner & 4) ? local.max.z : local.min.z);
        maVector3D moved;
        maMatrix4x4_TransformPoint(&moved, world, p);
        maBoundingBox_AddPoint(&box, moved);
    }
    return box;
}

void slCloud::BoundsFrom(const maAlignedBox& local)
{
    m_worldBounds = slCloud_TransformBounds(local, m_world);
}

void slCloud::UpdateBounds()
{
    BoundsFrom(m_shape.GetBounds());
}

void slCloud::UpdateBoundsWithGroups()
{
    maAlignedBox box = m_shape.GetBounds();
    for (uint32_t i = 0; i < m_groupCount; ++i)
    {
        // Group boxes are merged before the transform, so they are taken to be in the cloud's
        // local space. Two opposite corners suffice for an axis-aligned box.
        const maAlignedBox& g = m_groups[i]->GetBounds();
        maBoundingBox_AddPoint(&box, g.min);
        maBoundingBox_AddPoint(&box, g.max);
    }
    BoundsFrom(box);
}

void slCloud::UpdatePuffReach()
{
    // Stands for "nothing measured": with no groups, or only negative results, the stored reach
    // survives. Results of -1, 3 and 2 store 3, and a measured 0 is stored too.
    float reach = -1.0f;
    for (uint32_t i = 0; i < m_groupCount; ++i)
    {
        const float group = m_groups[i]->MeasurePuffReach();
        reach = group > reach ? group : reach;
    }
    if (reach >= 0.0f)
        m_puffReach = reach;
}

void slCloud::CreateVideoObjects()
{
    UpdatePuffReach();
    for (uint32_t i = 0; i < m_groupCount; ++i)
        m_groups[i]->CreateVideoObjects();
}

void slCloud::ReleaseVideoObjects()
{
    for (uint32_t i = 0; i < m_groupCount; ++i)
        m_groups[i]->ReleaseVideoObjects();
}

uint32_t slCloud::DrawVolumes(uint32_t colour) const
{
    const uint32_t count = m_shape.GetVolumeCount();
    if (count == 0)
        return 0;
    for (uint32_t v = 0; v < count; ++v)
    {
        const slCloudVolume& volume = m_shape.GetVolume(v);
        const maVector3D h(volume.size.x * 0.5f, volume.size.y * 0.5f, volume.size.z * 0.5f);
        // The volume's transform is combined with the matrix already on the stack. The cloud's
        // m_world is not applied here, so the caller's matrix decides where the boxes land; each
        // push is matched by a pop.
        pmMatrixStack_PushPostMultiplyMatrix(volume.transform);
        slBoundingBox(maVector3D(-h.x, -h.y, -h.z), h, colour, nullptr, nullptr).Render();
        pmMatrixStack_PopMatrix();
    }
    return count;
}

// Counts are in 32-bit words: 16 a matrix, 64 for the four in m_light, 6 for the box, 24 for the
// gradient. A member added to the cloud needs its own call here.
void slCloud::WriteInPlace(crInPlaceDataBuilder& builder)
{
    builder.AddMembers32(&m_world, 16);
    builder.AddMembers32(&m_inverseWorld, 16);
    builder.AddMembers32(m_light, 4 * 16);
    builder.AddMembers32(&m_worldBounds, 6);
    m_shape.WriteInPlace(builder);
    builder.SerialisePointer(
        &m_groups, m_groups.Get(), m_groupCount, 4,
        [](crInPlaceDataBuilder& b, void* elements, uint32_t count, uint32_t, void*) {
            // Two levels of pointers are followed: the outer callback walks the array of 4-byte
            // links, the inner one lets each group write its own members. A null link is passed
            // with a count of 0.
            auto* words = static_cast<crRelPtr<slCloudParticleGroup>*>(elements);
            for (uint32_t i = 0; i < count; ++i)
            {
                slCloudParticleGroup* group = words[i].Get();
                b.SerialisePointer(
                    &words[i], group, group != nullptr ? 1 : 0, sizeof(slCloudParticleGroup),
                    [](crInPlaceDataBuilder& inner, void* g, uint32_t, uint32_t, void*) {
                        static_cast<slCloudParticleGroup*>(g)->WriteInPlace(inner);
                    },
                    nullptr);
            }
        },
        nullptr);
    builder.AddMember32(&m_groupCount);
    builder.AddMembers32(&m_lighting, 3);
    builder.AddMembers32(m_gradient, 8 * 3);
    builder.AddMember32(&m_puffReach);
}
