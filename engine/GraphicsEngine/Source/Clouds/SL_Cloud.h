#pragma once
// One cloud as the renderer holds it: its placement, world box, shape for density queries,
// particle groups for drawing, lighting values and colour gradient. The record is the 576-byte
// layout a cloud image holds; a cloud built in code lives in the cloud record memory.

#include <cstdint>

#include "Common/SL_CloudShape.h"
#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class crInPlaceDataBuilder;
class slCloudParticleGroup;

// The cloud data version the cloudscape files carry.
struct slCloudVersion
{
    int32_t version;
    int32_t subVersion;
    int32_t revision;
    int32_t change;
    char date[256];
};
const slCloudVersion& slCloud_GetVersion();

// The lighting values and colour gradient (darkest first) a cloud starts with.
inline constexpr maVector3D slCloud_DefaultLighting{1.0f, 0.1f, 0.3f};
void slCloud_DefaultGradient(maVector3D gradient[8]);
// The box of a box's eight corners moved by the matrix; an empty box stays empty.
maAlignedBox slCloud_TransformBounds(const maAlignedBox& local, const maMatrix4x4& world);

class slCloud
{
public:
    static slCloud* Create();
    // A cloud built in code from one box: a volume of size at its origin holding metaballs at
    // the cloud-space points (each of weight and squared radius), its particle bounds the box
    // itself, placed at position. Null when out of memory.
    static slCloud* CreateBox(const maVector3D& position, const maVector3D& size, const maVector3D* points,
                              uint32_t pointCount, float weight, float radiusSq);
    // Releases and deletes every group, frees the group array and the shape.
    static void Destroy(slCloud* cloud);

    // Identity world transform, empty shape, no groups, default lighting and gradient.
    void Construct();

    // Appends the group; the cloud owns it from then on.
    void AddGroup(slCloudParticleGroup* group);
    uint32_t GetGroupCount() const { return m_groupCount; }
    slCloudParticleGroup* GetGroup(uint32_t index) const { return m_groups[index].Get(); }
    const crRelPtr<slCloudParticleGroup>* GetGroupArray() const { return m_groups.Get(); }

    // Sets the world transform and its inverse and updates the world bounds.
    void SetWorldTransform(const maMatrix4x4& world);
    // World bounds = the box of the shape's bounds moved by the world transform.
    void UpdateBounds();
    // The same over the shape's bounds grown by every group's bounds.
    void UpdateBoundsWithGroups();

    // Measures the puff reach, then makes each group's device objects.
    void CreateVideoObjects();
    void ReleaseVideoObjects();

    // The largest distance of a puff's corner from the puff's centre over the groups whose
    // vertex data is at hand (local data or kept shadow copy); left as it was when no group's is
    // (a vertex buffer alone keeps the reach its builder measured).
    void UpdatePuffReach();
    float GetPuffReach() const { return m_puffReach; }
    // Set by a builder that measured its groups' data as it wrote it.
    void SetPuffReach(float reach) { m_puffReach = reach; }

    // Draws each volume's box as debug lines of the colour; returns the volume count.
    uint32_t DrawVolumes(uint32_t colour) const;

    void WriteInPlace(crInPlaceDataBuilder& builder);

    const maMatrix4x4& GetWorldTransform() const { return m_world; }
    maMatrix4x4& WorldTransform() { return m_world; }
    const maMatrix4x4& GetInverseWorldTransform() const { return m_inverseWorld; }
    maMatrix4x4& InverseWorldTransform() { return m_inverseWorld; }
    maMatrix4x4* GetLightMatrices() { return m_light; }
    const maAlignedBox& GetWorldBounds() const { return m_worldBounds; }
    maAlignedBox& WorldBounds() { return m_worldBounds; }
    slCloudShape& GetShape() { return m_shape; }
    const slCloudShape& GetShape() const { return m_shape; }
    const maVector3D& GetLighting() const { return m_lighting; }
    void SetLighting(const maVector3D& lighting, const maVector3D gradient[8]);
    const maVector3D* GetGradient() const { return m_gradient; }
    maVector3D GetPosition() const { return maVector3D(m_world.m[3][0], m_world.m[3][1], m_world.m[3][2]); }

private:
    void BoundsFrom(const maAlignedBox& local);

    maMatrix4x4 m_world;
    maMatrix4x4 m_inverseWorld;
    maMatrix4x4 m_light[4];
    maAlignedBox m_worldBounds;
    slCloudShape m_shape;
    crRelPtr<crRelPtr<slCloudParticleGroup>> m_groups;
    uint32_t m_groupCount;
    maVector3D m_lighting;
    maVector3D m_gradient[8];
    float m_puffReach;
};
static_assert(sizeof(slCloud) == 576, "the cloud's image layout");
