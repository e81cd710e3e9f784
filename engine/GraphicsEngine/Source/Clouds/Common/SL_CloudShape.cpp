/*
 * Stores a cloud shape as two owned arrays, box volumes and points, and builds, edits, samples and
 * serialises them. Each volume refers to its points by a first index and a count, so the point
 * order matters to the volumes. The two random builders append volumes through the same resize
 * path and then recompute the bounds, while the plain editing methods leave the bounds to the
 * caller. The preview shoots lines through those bounds and turns the density along each into a
 * grey pixel, so the bounds have to be current by then.
 */
#include "Common/SL_CloudShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Common/SL_CloudscapeStream.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_CloudMemory.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

slCloudVolume slCloudVolume::MakeDefault()
{
    slCloudVolume v;
    // Every byte is cleared first, so members not set below start at zero.
    std::memset(static_cast<void*>(&v), 0, sizeof(v));
    v.transform = maMatrix4x4_Identity;
    v.size = maVector3D(1.0f, 1.0f, 1.0f);
    const float params[6] = {1.0f, 1.0f, 0.9f, 1.0f, 1.0f, 0.09f};
    std::memcpy(v.params, params, sizeof(params));
    return v;
}

slCloudShape* slCloudShape::Create()
{
    return slCloudMemory_New<slCloudShape>();
}

void slCloudShape::Destroy(slCloudShape* shape)
{
    if (shape == nullptr)
        return;
    // The arrays go first, because the pointers to them live in the block freed next.
    shape->Release();
    slCloudMemory_Free(shape);
}

void slCloudShape::Construct()
{
    // Overwrites the array pointers without freeing them, so this is for raw memory; a shape that
    // already holds arrays needs Release instead.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_bounds = maAlignedBox_Empty;
}

// Pointers and counts are reset together, so the shape can be filled again afterwards. The bounds
// keep their old value.
void slCloudShape::Release()
{
    slCloudMemory_Free(m_volumes.Get());
    slCloudMemory_Free(m_points.Get());
    m_volumes.Set(nullptr);
    m_points.Set(nullptr);
    m_volumeCount = 0;
    m_pointCount = 0;
}

void slCloudShape::CopyFrom(const slCloudShape& other)
{
    // Copying a shape onto itself would free the arrays in Release before they are read.
    if (&other == this)
        return;
    Release();
    m_bounds = other.m_bounds;
    if (other.m_volumeCount > 0)
    {
        slCloudVolume* volumes = slCloudMemory_AllocateArray<slCloudVolume>(other.m_volumeCount);
        if (volumes != nullptr)
        {
            std::memcpy(static_cast<void*>(volumes), other.m_volumes.Get(), sizeof(slCloudVolume) * other.m_volumeCount);
            slCloudMemory_Link(&m_volumes, volumes);
            // The count is raised only once the array is linked, so a failed allocation leaves a
            // shape with no volumes rather than a count without storage.
            m_volumeCount = other.m_volumeCount;
        }
    }
    SetPoints(other.m_points.Get(), other.m_pointCount);
}

// Grows or shrinks to exactly n volumes, keeping the leading ones. Going from 2 to 3 copies
// entries 0 and 1 and gives entry 2 the defaults; n = 0 just frees the array. The bounds are not
// recomputed.
void slCloudShape::ResizeVolumes(uint32_t n)
{
    slCloudVolume* volumes = nullptr;
    if (n > 0)
    {
        volumes = slCloudMemory_AllocateArray<slCloudVolume>(n);
        // The old array has not been touched yet, so running out of memory leaves the shape as it
        // was.
        if (volumes == nullptr)
            return;
        const slCloudVolume fresh = slCloudVolume::MakeDefault();
        for (uint32_t i = 0; i < n; ++i)
            volumes[i] = i < m_volumeCount ? m_volumes[i] : fresh;
    }
    // Freed only now, since the loop above still reads from it.
    slCloudMemory_Free(m_volumes.Get());
    slCloudMemory_Link(&m_volumes, volumes);
    m_volumeCount = n;
}

// There is no spare capacity: each append allocates a new array and copies all earlier volumes, so
// long runs of appends grow quadratically in cost.
void slCloudShape::AppendVolume(const slCloudVolume& volume)
{
    const slCloudVolume copy = volume;  // the source may lie in the array being replaced
    ResizeVolumes(m_volumeCount + 1);
    if (m_volumes)
        m_volumes[m_volumeCount - 1] = copy;
}

// Keeps the order of the remaining volumes and ignores an index past the end. Removing index 1 of
// 5 moves three records down. Call UpdateBounds afterwards if the bounds are needed.
void slCloudShape::RemoveVolume(uint32_t index)
{
    if (index >= m_volumeCount)
        return;
    slCloudVolume* volumes = m_volumes.Get();
    std::memmove(static_cast<void*>(volumes + index), volumes + index + 1,
                 sizeof(slCloudVolume) * (m_volumeCount - index - 1));
    // The block keeps its size and a stale last record, which ResizeVolumes does not copy because
    // it stops at the count.
    --m_volumeCount;
    if (m_volumeCount == 0)
    {
        slCloudMemory_Free(volumes);
        m_volumes.Set(nullptr);
    }
}

// The old points are freed before the new ones are read, so the source must not lie in this
// shape's own array. The index ranges stored in the volumes are not adjusted.
void slCloudShape::SetPoints(const maVector3D* points, uint32_t count)
{
    slCloudMemory_Free(m_points.Get());
    m_points.Set(nullptr);
    m_pointCount = 0;
    if (count == 0 || points == nullptr)
        return;
    maVector3D* copy = slCloudMemory_AllocateArray<maVector3D>(count);
    if (copy == nullptr)
        return;
    std::memcpy(static_cast<void*>(copy), points, sizeof(maVector3D) * count);
    slCloudMemory_Link(&m_points, copy);
    m_pointCount = count;
}

void slCloudShape::UpdateBounds()
{
    m_bounds = maAlignedBox_Empty;
    for (uint32_t v = 0; v < m_volumeCount; ++v)
    {
        const slCloudVolume& volume = m_volumes[v];
        const maVector3D h(volume.size.x * 0.5f, volume.size.y * 0.5f, volume.size.z * 0.5f);
        // The three bits of corner pick the signs of x, y and z: corner 5 (binary 101) is +x, -y,
        // +z. All eight are needed because a rotated box can have its extreme point at any of
        // them.
        for (int corner = 0; corner < 8; ++corner)
        {
            const maVector3D local((corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y, (corner & 4) ? h.z : -h.z);
            maVector3D world;
            maMatrix4x4_TransformPoint(&world, volume.transform, local);
            maBoundingBox_AddPoint(&m_bounds, world);
        }
    }
}

namespace
{
// The builders' shared generators, each seeded with 666 on first use.
utlRandom* CloudShapeSharedGenerator(int which)
{
    // The state persists between calls, so a second build continues the sequence instead of
    // repeating the first. One generator per builder keeps either from shifting the other's
    // numbers.
    static utlRandom generators[2];
    static bool seeded[2] = {false, false};
    if (!seeded[which])
    {
        utlRandom_Seed(&generators[which], 666);
        seeded[which] = true;
    }
    return &generators[which];
}
}  // namespace

// Appends count boxes to whatever the shape already holds. All are centred on position and differ
// in size and in two parameters.
void slCloudShape::AddRandomBoxes(utlRandom* rng, const maVector3D& position, const maVector3D& size, uint32_t count,
                                  float fillFactor, float lowerScale, float upperScale)
{
    if (rng == nullptr)
        rng = CloudShapeSharedGenerator(0);
    const maVector3D low(size.x * lowerScale, size.y * lowerScale, size.z * lowerScale);
    const maVector3D high(size.x * upperScale, size.y * upperScale, size.z * upperScale);
    for (uint32_t i = 0; i < count; ++i)
    {
        slCloudVolume box = slCloudVolume::MakeDefault();
        // The order of the draws (size, then parameter 1, then parameter 0) decides what a given
        // seed produces; reordering them changes the shapes.
        utlRandom_Vector3Range(rng, &box.size, low, high);
        maMatrix4x4_MakeTranslation(&box.transform, position);
        box.fillFactor = fillFactor;
        box.params[1] = 0.3f + 0.7f * utlRandom_Float(rng);
        box.params[0] = utlRandom_Float(rng);
        AppendVolume(box);
    }
    UpdateBounds();
}

namespace
{
// Adds four children per call and recurses into each, depth first: depth 2 adds 4 + 16 = 20
// volumes. Children keep the pattern's size; their shrinking is carried by the transform alone.
void CloudShapeSubdivide(slCloudShape& shape, const maMatrix4x4& parent, const maMatrix4x4 children[4],
                         const slCloudVolume& pattern, uint32_t depth)
{
    if (depth == 0)
        return;
    for (int c = 0; c < 4; ++c)
    {
        slCloudVolume child = pattern;
        // parent x child: a point goes through the child's frame first, then the parent's.
        maMatrix4x4_Multiply(&child.transform, parent, children[c]);
        shape.AppendVolume(child);
        // The parent matrix passed down is the local copy, not the array element, because the
        // appends below reallocate the array.
        CloudShapeSubdivide(shape, child.transform, children, pattern, depth - 1);
    }
}
}  // namespace

// Draws four child transforms once and reuses them at every level, which makes the shape
// self-similar. With the root it appends (4^(depth + 1) - 1) / 3 volumes, so depth 3 gives 85.
void slCloudShape::BuildBySubdivision(utlRandom* rng, const maVector3D& position, const maVector3D& size,
                                      uint32_t depth, float fillFactor)
{
    if (rng == nullptr)
        rng = CloudShapeSharedGenerator(1);
    maMatrix4x4 children[4];
    // A box reaches 0.5 of its size from its centre, so offsets up to 0.45 keep a child's centre
    // inside its parent.
    const maVector3D reach(size.x * 0.45f, size.y * 0.45f, size.z * 0.45f);
    // In radians: about 3.6 degrees either way for x and z, 72 degrees for y.
    const maVector3D turn(0.06283186f, 1.2566371f, 0.06283186f);
    for (maMatrix4x4& child : children)
    {
        maVector3D offset, angles, scale;
        utlRandom_Vector3Range(rng, &offset, maVector3D(-reach.x, -reach.y, -reach.z), reach);
        utlRandom_Vector3Range(rng, &angles, maVector3D(-turn.x, -turn.y, -turn.z), turn);
        // The factors multiply down the levels: two levels down a box is scaled by between 0.36
        // and 0.81.
        utlRandom_Vector3Range(rng, &scale, maVector3D(0.6f, 0.6f, 0.6f), maVector3D(0.9f, 0.9f, 0.9f));
        maMatrix4x4 t, r, s, rs;
        maMatrix4x4_MakeTranslation(&t, offset);
        maMatrix4x4_FromEulerAngles(&r, maVector3D(angles.y, angles.z, angles.x));
        maMatrix4x4_MakeScale(&s, scale);
        // translation x rotation x scale: a point is scaled first and moved last.
        maMatrix4x4_Multiply(&rs, r, s);
        maMatrix4x4_Multiply(&child, t, rs);
    }
    slCloudVolume root = slCloudVolume::MakeDefault();
    maMatrix4x4_MakeTranslation(&root.transform, position);
    root.size = size;
    root.fillFactor = fillFactor;
    root.params[0] = 0.5f;
    AppendVolume(root);
    CloudShapeSubdivide(*this, root.transform, children, root, depth);
    UpdateBounds();
}

// Sums the contribution of each point whose sphere the segment passes through, taking only volumes
// whose box the segment hits. A segment of zero length yields 0.
float slCloudShape::ApproximateDensityThroughLine(const maVector3D& p0, const maVector3D& p1) const
{
    float sum = 0.0f;
    const maVector3D* points = m_points.Get();
    maVector3D d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const float length = maVector3D::Length(d);
    if (length > 0.0f)
        d = maVector3D(d.x / length, d.y / length, d.z / length);
    for (uint32_t v = 0; v < m_volumeCount; ++v)
    {
        const slCloudVolume& volume = m_volumes[v];
        if (volume.size.x == 0.0f || volume.size.y == 0.0f || volume.size.z == 0.0f)
            continue;
        const maMatrix4x4& m = volume.transform;
        // Subdivision children carry their scale in the transform, so they fail this test and are
        // skipped with a warning.
        if (m.m[0][0] != 1.0f || m.m[1][1] != 1.0f || m.m[2][2] != 1.0f)
        {
            crLog_Warning("slCloudShape::ApproximateDensityThroughLine(): Arbitrarily-aligned cloud volumes not "
                          "supported\n");
            continue;
        }
        // Without rotation, shifting the segment by the translation is enough to test it against a
        // box centred on the origin.
        const maVector3D t(m.m[3][0], m.m[3][1], m.m[3][2]);
        const maVector3D h(volume.size.x * 0.5f, volume.size.y * 0.5f, volume.size.z * 0.5f);
        if (!maSegment_IntersectsBox(maVector3D(p0.x - t.x, p0.y - t.y, p0.z - t.z),
                                     maVector3D(p1.x - t.x, p1.y - t.y, p1.z - t.z), maVector3D(-h.x, -h.y, -h.z), h))
            continue;
        if (points == nullptr || volume.metaballRadiusSq <= 0.0f)
            continue;
        // Cuts the range to the points that exist: first 90, count 20 with 100 points visits 90 to
        // 99.
        const uint32_t end = std::min(m_pointCount, volume.firstPoint + volume.pointCount);
        for (uint32_t i = volume.firstPoint; i < end; ++i)
        {
            const maVector3D& c = points[i];
            const float along = std::clamp(maVector3D::Dot(maVector3D(c.x - p0.x, c.y - p0.y, c.z - p0.z), d), 0.0f,
                                           length);
            const maVector3D q(p0.x + d.x * along, p0.y + d.y * along, p0.z + d.z * along);
            const float dist2 = maVector3D::LengthSquared(maVector3D(q.x - c.x, q.y - c.y, q.z - c.z));
            // Negative only when q lies strictly between the ends. On a segment from 0 to 10, q =
            // 4 gives 6 * -4 = -24; a q clamped to an end gives 0, so that point is left out.
            const float inside = maVector3D::Dot(maVector3D(p1.x - q.x, p1.y - q.y, p1.z - q.z),
                                                 maVector3D(p0.x - q.x, p0.y - q.y, p0.z - q.z));
            if (dist2 < volume.metaballRadiusSq && inside < 0.0f)
                sum += (1.0f - dist2 / volume.metaballRadiusSq) * volume.metaballWeight;
        }
    }
    return sum;
}

// Writes three equal bytes per pixel, so rgb needs room for size x size x 3 bytes. A shape without
// volumes comes out white.
void slCloudShape::MakePreview(uint8_t* rgb) const
{
    const maVector3D& lo = m_bounds.min;
    const maVector3D& hi = m_bounds.max;
    const float last = float(slCloudShape_PreviewSize - 1);
    for (int32_t r = 0; r < slCloudShape_PreviewSize; ++r)
    {
        // Row 0 is the top of the image and maps to the highest y.
        const float y = lo.y + (hi.y - lo.y) * float(slCloudShape_PreviewSize - 1 - r) / last;
        for (int32_t i = 0; i < slCloudShape_PreviewSize; ++i)
        {
            const float x = lo.x + (hi.x - lo.x) * float(i) / last;
            const float density = ApproximateDensityThroughLine(maVector3D(x, y, lo.z), maVector3D(x, y, hi.z));
            const float scaled = std::trunc(density * 255.0f);
            // Denser is darker: 0 gives 255, 0.5 gives 255 - 127 = 128, and 1 or more gives 0.
            const float value = std::clamp(255.0f - scaled, 0.0f, 255.0f);
            const uint8_t byte = uint8_t(value);
            rgb[0] = rgb[1] = rgb[2] = byte;
            rgb += 3;
        }
    }
}

void slCloudVolume_WriteInPlace(crInPlaceDataBuilder& builder, slCloudVolume* volumes, uint32_t count)
{
    static_assert(sizeof(slCloudVolume) % 4 == 0);
    // The records go out as plain 32-bit words, hence the size check above.
    builder.AddMembers32(volumes, count * uint32_t(sizeof(slCloudVolume) / 4));
}

void slCloudShape::WriteInPlace(crInPlaceDataBuilder& builder)
{
    builder.AddMembers32(&m_bounds, 6);
    builder.SerialisePointer(
        &m_volumes, m_volumes.Get(), m_volumeCount, sizeof(slCloudVolume),
        [](crInPlaceDataBuilder& b, void* elements, uint32_t count, uint32_t, void*) {
            slCloudVolume_WriteInPlace(b, static_cast<slCloudVolume*>(elements), count);
        },
        nullptr);
    builder.AddMember32(&m_volumeCount);
    builder.SerialisePointer(
        &m_points, m_points.Get(), m_pointCount, sizeof(maVector3D),
        [](crInPlaceDataBuilder& b, void* elements, uint32_t count, uint32_t, void*) { b.AddMembers32(elements, 3 * count); },
        nullptr);
    builder.AddMember32(&m_pointCount);
}

// Applies the matrix after each volume's own transform and moves the matrix's scale into the size.
// For a volume with unit axes, a scale of 2 leaves the axes at length 1 and doubles the size.
void slCloudShape::Transform(const maMatrix4x4& matrix)
{
    float scale[3];
    for (int r = 0; r < 3; ++r)
        scale[r] = std::sqrt(matrix.m[r][0] * matrix.m[r][0] + matrix.m[r][1] * matrix.m[r][1] +
                             matrix.m[r][2] * matrix.m[r][2]);
    for (uint32_t i = 0; i < m_volumeCount; ++i)
    {
        slCloudVolume& volume = m_volumes[i];
        maMatrix4x4 moved;
        maMatrix4x4_Multiply(&moved, matrix, volume.transform);
        for (int r = 0; r < 3; ++r)
        {
            const float length = std::sqrt(moved.m[r][0] * moved.m[r][0] + moved.m[r][1] * moved.m[r][1] +
                                           moved.m[r][2] * moved.m[r][2]);
            // A collapsed axis stays zero instead of dividing by zero. A zero scale also makes the
            // size zero, which the density test skips.
            if (length > 0.0f)
                for (int c = 0; c < 3; ++c)
                    moved.m[r][c] /= length;
        }
        volume.transform = moved;
        volume.size = maVector3D(volume.size.x * scale[0], volume.size.y * scale[1], volume.size.z * scale[2]);
    }
    UpdateBounds();
}

bool slCloudShapePreview_Read(sfStream& stream, uint8_t* rgb)
{
    uint32_t width = 0, height = 0;
    if (!slCloudscapeStream_ReadU32(stream, width) || !slCloudscapeStream_ReadU32(stream, height))
        return false;
    const char* error = nullptr;
    // The pixel read below has a fixed length, so other dimensions are refused before rgb is
    // touched.
    if (width != uint32_t(slCloudShape_PreviewSize))
        error = "Serialize slCloudShapePreview failed. Width must be 128!";
    else if (height != uint32_t(slCloudShape_PreviewSize))
        error = "Serialize slCloudShapePreview failed. Height must be 128!";
    if (error != nullptr)
    {
        crLog_Error("%s", error);
        slCloudscapeStream_Fail(stream, error);
        return false;
    }
    return slCloudscapeStream_ReadBytes(stream, rgb, uint32_t(slCloudShape_PreviewSize * slCloudShape_PreviewSize * 3));
}

bool slCloudShapePreview_Write(sfStream& stream, const uint8_t* rgb)
{
    // Same order as the reader expects: width, height, pixels. The chain stops at the first failed
    // write.
    return slCloudscapeStream_WriteU32(stream, uint32_t(slCloudShape_PreviewSize)) &&
           slCloudscapeStream_WriteU32(stream, uint32_t(slCloudShape_PreviewSize)) &&
           slCloudscapeStream_WriteBytes(stream, rgb, uint32_t(slCloudShape_PreviewSize * slCloudShape_PreviewSize * 3));
}
