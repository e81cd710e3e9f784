/*
 * Fills caller-supplied memory with unindexed triangles for cubes, spheres or domes, and capped
 * cylinders, in the vertex layout that a declaration describes. Each creator checks its arguments,
 * walks the shape triangle by triangle and hands each corner to a writer, which asks a callback
 * for one component at a time. Creators are never told the buffer size, so the caller must make
 * room first: 36 vertices for a cube, otherwise the result of the matching count method for the
 * same parameters. Refused arguments are logged and leave the buffer untouched.
 */
#include "SL_PrimitiveFactory.h"

#include <cmath>
#include <limits>

#include "PM_VertexDecl.h"
#include "PM_WriteIterators.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float c_pfPi = 3.14159265358979323846f;
constexpr float c_pfTwoPi = 6.28318530717958647692f;
constexpr float c_pfHalfPi = 1.57079632679489661923f;

// Unpacks 0xRRGGBBAA into red, green, blue, alpha floats from 0 to 1: 0xFF8000FF gives 1, 0.502,
// 0, 1.
void PfColour(uint32_t colour, float out[4])
{
    out[0] = float((colour >> 24) & 0xFFu) / 255.0f;
    out[1] = float((colour >> 16) & 0xFFu) / 255.0f;
    out[2] = float((colour >> 8) & 0xFFu) / 255.0f;
    out[3] = float(colour & 0xFFu) / 255.0f;
}

// Checks the arguments of a creator; false (after logging) when nothing may be written.
bool PfArguments(const char* name, const void* vertices, const pmVertexDecl* decl)
{
    if (vertices == nullptr)
    {
        crLog_Error("slPrimitiveFactory::%s() was called with a NULL vertex buffer. Aborting function.", name);
        return false;
    }
    if (decl == nullptr)
    {
        crLog_Error("slPrimitiveFactory::%s() was called with a NULL vertex decl. Aborting function.", name);
        return false;
    }
    // Must follow the null test, since it reads the declaration. With no components there would be
    // nothing to write per vertex.
    if (pmVertexDecl_GetComponentCount(decl) <= 0)
    {
        crLog_Error("slPrimitiveFactory::%s() was called with an empty vertex decl. Aborting function.", name);
        return false;
    }
    return true;
}

// Writes vertices one component at a time in the declaration's order.
class PfWriter
{
public:
    // Keeps pointers into the declaration and the vertex memory without owning either, so both
    // must outlive the writer. Both must have passed PfArguments.
    PfWriter(void* vertices, const pmVertexDecl* decl)
        : m_components(pmVertexDecl_GetComponents(decl)), m_count(pmVertexDecl_GetComponentCount(decl))
    {
        pmSmartWriteVI_Initialise(&m_it, m_components, m_count, vertices, 0, 0);
    }
    ~PfWriter() { pmSmartWriteVI_End(&m_it); }
    // A copy would end the same iterator a second time in its destructor.
    PfWriter(const PfWriter&) = delete;
    PfWriter& operator=(const PfWriter&) = delete;

    // fill(usage, out[4]) gives one component's values.
    template <typename Fill> void Vertex(const Fill& fill)
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            // Cleared for each component, so whatever the callback leaves unset is written as
            // zero. Every component gets a write, even one the shape has no data for, which keeps
            // later components in step with the declaration.
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            fill(m_components[i].usage, values);
            pmSmartWriteVI_WriteFloats(&m_it, values);
        }
    }

private:
    pmSmartWriteVI m_it{};
    const pmVertexComponent* m_components;
    int32_t m_count;
};

struct PfBoxCorner
{
    float x, y, z; // signs of the half sizes
    float u, v;
};

struct PfBoxFace
{
    // Shared by all six corners, which gives flat faces; a box corner is therefore repeated with a
    // different normal on each face it touches.
    float normal[3];
    // Two separate triangles of three corners, with the shared diagonal stored twice because there
    // are no indices.
    PfBoxCorner corners[6];
};

// Faces -Z, +Z, +X, -X, +Y, -Y; each triangle winds so that (b - a) x (c - a) is the normal.
constexpr PfBoxFace c_pfBoxFaces[6] = {
    {{0, 0, -1}, {{-1, -1, -1, 1, 1}, {-1, 1, -1, 1, 0}, {1, -1, -1, 0, 1},
                  {1, -1, -1, 0, 1}, {-1, 1, -1, 1, 0}, {1, 1, -1, 0, 0}}},
    {{0, 0, 1}, {{-1, 1, 1, 0, 0}, {-1, -1, 1, 0, 1}, {1, 1, 1, 1, 0},
                 {1, 1, 1, 1, 0}, {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}}},
    {{1, 0, 0}, {{1, 1, 1, 1, 0}, {1, -1, 1, 1, 1}, {1, 1, -1, 0, 0},
                 {1, -1, 1, 1, 1}, {1, -1, -1, 0, 1}, {1, 1, -1, 0, 0}}},
    {{-1, 0, 0}, {{-1, 1, -1, 1, 0}, {-1, -1, -1, 1, 1}, {-1, 1, 1, 0, 0},
                  {-1, 1, 1, 0, 0}, {-1, -1, -1, 1, 1}, {-1, -1, 1, 0, 1}}},
    {{0, 1, 0}, {{1, 1, 1, 1, 0}, {1, 1, -1, 1, 1}, {-1, 1, 1, 0, 0},
                 {-1, 1, 1, 0, 0}, {1, 1, -1, 1, 1}, {-1, 1, -1, 0, 1}}},
    {{0, -1, 0}, {{-1, -1, 1, 1, 0}, {-1, -1, -1, 1, 1}, {1, -1, 1, 0, 0},
                  {1, -1, 1, 0, 0}, {-1, -1, -1, 1, 1}, {1, -1, -1, 0, 1}}},
};

// A vertex count past 32 bits cannot be drawn or allocated: 0.
uint32_t PfCount(uint64_t count) { return count > std::numeric_limits<uint32_t>::max() ? 0u : uint32_t(count); }
} // namespace

// Floats near two pi lie about 4.8e-7 apart, wider than this tolerance, so only the exact float
// value of c_pfTwoPi counts as closed. A sweep of 6.2832f is treated as a dome.
bool slPrimitiveFactory::IsClosedSweep(float sweep) { return std::fabs(sweep - c_pfTwoPi) < 1.1920929e-7f; }

void slPrimitiveFactory::CreateCube(void* vertices, const pmVertexDecl* decl, const slPrimitiveCubeParams& params)
{
    if (!PfArguments("CreateCube", vertices, decl))
        return;
    // Sizes are full edge lengths centred on the origin: a size of 2 puts the faces at -1 and +1.
    const float half[3] = {params.m_sizeX * 0.5f, params.m_sizeY * 0.5f, params.m_sizeZ * 0.5f};
    float colour[4];
    PfColour(params.m_colour, colour);
    PfWriter writer(vertices, decl);
    for (const PfBoxFace& face : c_pfBoxFaces)
        for (const PfBoxCorner& corner : face.corners)
            writer.Vertex([&](uint32_t usage, float out[4]) {
                switch (usage)
                {
                case pmVertexUsage_Position:
                    out[0] = corner.x * half[0];
                    out[1] = corner.y * half[1];
                    out[2] = corner.z * half[2];
                    break;
                case pmVertexUsage_Normal:
                    out[0] = face.normal[0];
                    out[1] = face.normal[1];
                    out[2] = face.normal[2];
                    break;
                case pmVertexUsage_TexCoords0:
                    out[0] = corner.u;
                    out[1] = corner.v;
                    break;
                case pmVertexUsage_ColorDiffuse:
                    for (int i = 0; i < 4; ++i)
                        out[i] = colour[i];
                    break;
                default: break;
                }
            });
}

uint32_t slPrimitiveFactory::GetSphereVertexCount(const slPrimitiveSphereParams& params)
{
    const bool closed = IsClosedSweep(params.m_sweep);
    // A closed sphere needs a ring for each polar cap, a dome only the top one. This also keeps
    // the subtractions here and in CreateSphere from going below zero.
    if (params.m_segments == 0 || params.m_rings < (closed ? 2u : 1u))
        return 0;
    // A cap takes 3 vertices per segment and a band between caps takes 6. With 8 segments and 4
    // rings, a closed sphere has 2 caps and 2 bands, 144 vertices; a dome has 1 cap and 3 bands,
    // 168.
    return PfCount(3ull * params.m_segments * (2ull * params.m_rings - (closed ? 2u : 1u)));
}

void slPrimitiveFactory::GetVertexDataForSpherePoint(const slPrimitiveSphereParams& params, uint32_t usage,
                                                     float latitude, float longitude, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    // The trigonometry is needed for positions and normals only, so other components skip it.
    const bool onSphere = usage == pmVertexUsage_Position || usage == pmVertexUsage_Normal;
    const float cosA = onSphere ? std::cos(latitude) : 0.0f, sinA = onSphere ? std::sin(latitude) : 0.0f;
    const float cosB = onSphere ? std::cos(longitude) : 0.0f, sinB = onSphere ? std::sin(longitude) : 0.0f;
    switch (usage)
    {
    case pmVertexUsage_Position:
        out[0] = params.m_radiusX * cosA * cosB;
        out[1] = params.m_radiusY * sinA;
        out[2] = params.m_radiusZ * cosA * sinB;
        break;
    case pmVertexUsage_Normal:
        // The direction on a unit sphere, without the radii, so its length stays 1 whatever the
        // shape's proportions.
        out[0] = cosA * cosB;
        out[1] = sinA;
        out[2] = cosA * sinB;
        break;
    case pmVertexUsage_TexCoords0:
        out[0] = longitude / c_pfTwoPi;
        // Runs from 0 at the bottom pole to 1 at the top pole.
        out[1] = (latitude + c_pfHalfPi) / c_pfPi;
        break;
    case pmVertexUsage_ColorDiffuse: PfColour(params.m_colour, out); break;
    default:
        crLog_Warning("GetVertexDataForSpherePoint() was called with an unsupported vertex component usage. This "
                      "component will be zero.");
        break;
    }
}

void slPrimitiveFactory::CreateSphere(void* vertices, const pmVertexDecl* decl, const slPrimitiveSphereParams& params)
{
    if (!PfArguments("CreateSphere", vertices, decl))
        return;
    if (GetSphereVertexCount(params) == 0)
    {
        crLog_Error("slPrimitiveFactory::CreateSphere() was called with %u segments and %u rings, too few for a %s. "
                    "Aborting function.",
                    params.m_segments, params.m_rings, IsClosedSweep(params.m_sweep) ? "sphere" : "dome");
        return;
    }
    const bool closed = IsClosedSweep(params.m_sweep);
    const float dB = c_pfTwoPi / float(params.m_segments);
    // Latitude drops by half the sweep over all rings. With 4 rings, a sweep of two pi steps 45
    // degrees and reaches the bottom pole; a sweep of pi steps 22.5 degrees and stops at the
    // equator.
    const float dA = params.m_sweep / (2.0f * float(params.m_rings));
    PfWriter writer(vertices, decl);
    const auto point = [&](float a, float b) {
        writer.Vertex(
            [&](uint32_t usage, float out[4]) { GetVertexDataForSpherePoint(params, usage, a, b, out); });
    };

    float b = 0.0f;
    // Top cap. Longitude decreases so that the triangles face outward, the same winding rule as
    // the box faces.
    for (uint32_t s = 0; s < params.m_segments; ++s, b -= dB)
    {
        point(c_pfHalfPi, 0.0f);
        point(c_pfHalfPi - dA, b);
        point(c_pfHalfPi - dA, b - dB);
    }
    if (closed)
    {
        b = c_pfTwoPi;
        // Seen from below the order is mirrored, so longitude must increase here to keep the
        // bottom cap facing outward.
        for (uint32_t s = 0; s < params.m_segments; ++s, b += dB)
        {
            point(-c_pfHalfPi, 0.0f);
            point(-c_pfHalfPi + dA, b);
            point(-c_pfHalfPi + dA, b + dB);
        }
    }
    // Bands start on the top cap's rim and repeat its longitude steps, so the edges meet exactly.
    float a = c_pfHalfPi - dA;
    // Zero for a closed sphere of 2 rings, whose caps meet at the equator, and for a dome of 1
    // ring.
    const uint32_t bands = params.m_rings - (closed ? 2u : 1u);
    for (uint32_t r = 0; r < bands; ++r)
    {
        const float a2 = a - dA;
        b = 0.0f;
        for (uint32_t s = 0; s < params.m_segments; ++s)
        {
            const float b2 = b - dB;
            point(a, b);
            point(a2, b);
            point(a, b2);
            point(a, b2);
            point(a2, b);
            point(a2, b2);
            b = b2;
        }
        a = a2;
    }
}

uint32_t slPrimitiveFactory::GetCylinderVertexCount(const slPrimitiveCylinderParams& params)
{
    // Each segment takes 3 vertices per cap and 6 for its side, so 8 segments need 96. The product
    // is formed in 64 bits; from 357913942 segments it passes 32 bits and becomes 0, which
    // CreateCylinder refuses.
    return PfCount(12ull * params.m_segments);
}

// end is +1 for the top and -1 for the bottom, and serves as both selector and sign. centre
// matters only together with cap.
void slPrimitiveFactory::GetVertexDataForCylinderPoint(const slPrimitiveCylinderParams& params, uint32_t usage,
                                                       float angle, float end, bool cap, bool centre, float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const bool top = end > 0.0f;
    const float radiusX = top ? params.m_topRadiusX : params.m_bottomRadiusX;
    const float extent = top ? params.m_height : params.m_depth;
    const float radiusZ = top ? params.m_topRadiusZ : params.m_bottomRadiusZ;
    switch (usage)
    {
    case pmVertexUsage_Position:
        // Height and depth are both measured away from the origin, so a positive depth of 3 puts
        // the bottom at y = -3.
        out[1] = end * extent;
        if (!(cap && centre))
        {
            out[0] = radiusX * std::cos(angle);
            out[2] = radiusZ * std::sin(angle);
        }
        break;
    case pmVertexUsage_Normal:
        // Caps point straight along y; sides point straight out from the axis. Rim positions are
        // therefore emitted separately for cap and side, giving a hard edge.
        if (cap)
            out[1] = end;
        else
        {
            out[0] = std::cos(angle);
            out[2] = std::sin(angle);
        }
        break;
    case pmVertexUsage_TexCoords0:
        if (cap && centre)
            out[0] = out[1] = 0.5f;
        else if (cap)
        {
            out[0] = angle / c_pfTwoPi;
            out[1] = 0.5f;
        }
        else
        {
            out[0] = 1.0f - angle / c_pfTwoPi;
            // Maps the top edge to 0 and the bottom edge to 1.
            out[1] = (1.0f - end) * 0.5f;
        }
        break;
    case pmVertexUsage_ColorDiffuse: PfColour(params.m_colour, out); break;
    default:
        crLog_Warning("GetVertexDataForCylinderPoint() was called with an unsupported vertex component usage. This "
                      "component will be zero.");
        break;
    }
}

void slPrimitiveFactory::CreateCylinder(void* vertices, const pmVertexDecl* decl,
                                        const slPrimitiveCylinderParams& params)
{
    if (!PfArguments("CreateCylinder", vertices, decl))
        return;
    if (GetCylinderVertexCount(params) == 0)
    {
        crLog_Error("slPrimitiveFactory::CreateCylinder() was called with %u segments. Aborting function.",
                    params.m_segments);
        return;
    }
    const float dT = c_pfTwoPi / float(params.m_segments);
    PfWriter writer(vertices, decl);
    const auto point = [&](float angle, float end, bool cap, bool centre) {
        writer.Vertex([&](uint32_t usage, float out[4]) {
            GetVertexDataForCylinderPoint(params, usage, angle, end, cap, centre, out);
        });
    };

    float t = 0.0f;
    // Decreasing angles make the top cap face +Y.
    for (uint32_t s = 0; s < params.m_segments; ++s, t -= dT)
    {
        point(0.0f, 1.0f, true, true);
        point(t, 1.0f, true, false);
        point(t - dT, 1.0f, true, false);
    }
    t = 0.0f;
    // Increasing angles make the bottom cap face -Y.
    for (uint32_t s = 0; s < params.m_segments; ++s, t += dT)
    {
        point(0.0f, -1.0f, true, true);
        point(t, -1.0f, true, false);
        point(t + dT, -1.0f, true, false);
    }
    t = 0.0f;
    for (uint32_t s = 0; s < params.m_segments; ++s)
    {
        // Carried over as the next segment's start, so neighbouring side quads share identical
        // edge positions.
        const float t2 = t - dT;
        point(t, 1.0f, false, false);
        point(t, -1.0f, false, false);
        point(t2, -1.0f, false, false);
        point(t, 1.0f, false, false);
        point(t2, -1.0f, false, false);
        point(t2, 1.0f, false, false);
        t = t2;
    }
}
