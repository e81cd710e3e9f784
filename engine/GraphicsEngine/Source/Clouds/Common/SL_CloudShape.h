#pragma once
// The volume of one cloud as boxes (cloud volumes), each optionally filled with metaball points,
// and the density of cloud along a segment. The record is the 48-byte layout a cloud image holds;
// its arrays are self-relative words, so a shape built in code lives in the cloud record memory
// (Create, or as a member of a cloud made there).

#include <cstdint>

#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"

class crInPlaceDataBuilder;
class sfStream;
struct utlRandom;

struct slCloudVolume
{
    maMatrix4x4 transform;
    maVector3D size;
    uint32_t firstPoint;
    uint32_t pointCount;
    float fillFactor;
    float metaballWeight;
    float metaballRadiusSq;
    float params[6];
    maAlignedBox particleBounds;

    // Identity, size (1, 1, 1), no points, the default params, zero particle bounds.
    static slCloudVolume MakeDefault();
};
static_assert(sizeof(slCloudVolume) == 144, "the volume's image layout");

constexpr int32_t slCloudShape_PreviewSize = 128;

class slCloudShape
{
public:
    static slCloudShape* Create();
    static void Destroy(slCloudShape* shape);

    // Empty arrays, empty bounds.
    void Construct();
    // Releases the arrays and copies every volume, the bounds and the points of other.
    void CopyFrom(const slCloudShape& other);
    void Release();

    // A new array of n default volumes holding the first min(old, n) volumes.
    void ResizeVolumes(uint32_t n);
    void AppendVolume(const slCloudVolume& volume);
    // Later volumes move down; an index at or past the count does nothing.
    void RemoveVolume(uint32_t index);
    // Replaces the metaball points.
    void SetPoints(const maVector3D* points, uint32_t count);

    // The union of the volumes' boxes; the empty box without volumes.
    void UpdateBounds();
    // Moves every volume by the matrix (applied after its own transform): its size grows by the
    // lengths of the matrix's first three rows, which its new transform keeps normalised.
    void Transform(const maMatrix4x4& matrix);

    // count boxes at position, each of a size drawn between size x lower and size x upper; with no
    // generator a shared one seeded with 666 on first use.
    void AddRandomBoxes(utlRandom* rng, const maVector3D& position, const maVector3D& size, uint32_t count,
                        float fillFactor, float lowerScale, float upperScale);
    // A root box and, while depth is above 0, four children per box placed by four random transforms
    // drawn once (1 + 4 + ... + 4^depth volumes, depth first); the shared generator is a second one.
    void BuildBySubdivision(utlRandom* rng, const maVector3D& position, const maVector3D& size, uint32_t depth,
                            float fillFactor);

    // Metaball density along start..end in the shape's space.
    float ApproximateDensityThroughLine(const maVector3D& start, const maVector3D& end) const;
    // 128 x 128 RGB bytes of the shape seen along z, row 0 the top of the box.
    void MakePreview(uint8_t* rgb) const;

    void WriteInPlace(crInPlaceDataBuilder& builder);

    const maAlignedBox& GetBounds() const { return m_bounds; }
    void SetBounds(const maAlignedBox& bounds) { m_bounds = bounds; }
    uint32_t GetVolumeCount() const { return m_volumeCount; }
    slCloudVolume* GetVolumes() const { return m_volumes.Get(); }
    slCloudVolume& GetVolume(uint32_t index) const { return m_volumes[index]; }
    uint32_t GetPointCount() const { return m_pointCount; }
    maVector3D* GetPoints() const { return m_points.Get(); }

private:
    uint32_t m_reserved;
    maAlignedBox m_bounds;
    crRelPtr<slCloudVolume> m_volumes;
    uint32_t m_volumeCount;
    crRelPtr<maVector3D> m_points;
    uint32_t m_pointCount;
    uint32_t m_reservedTail;
};
static_assert(sizeof(slCloudShape) == 48, "the shape's image layout");

// The preview block of a shape file: u32 width and height (both 128), then the RGB pixels. The
// reader logs a size that is not 128 x 128, fails the stream and reads no pixels.
bool slCloudShapePreview_Read(sfStream& stream, uint8_t* rgb);
bool slCloudShapePreview_Write(sfStream& stream, const uint8_t* rgb);

// Registers the 36 words of each of count volumes.
void slCloudVolume_WriteInPlace(crInPlaceDataBuilder& builder, slCloudVolume* volumes, uint32_t count);
