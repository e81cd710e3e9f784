#pragma once
// Triangle lists of a box, a sphere (or dome) and a cylinder (or truncated cone) written into
// locked vertex memory in any vertex layout. The caller sizes the buffer (36 vertices for the
// box, GetSphereVertexCount for the sphere, GetCylinderVertexCount for the cylinder), locks it,
// calls the creator and unlocks it. Filled usages: position, normal, first texture coordinate
// and first colour; every other component is written as zeros. Colours are 0xRRGGBBAA.

#include <cstdint>

struct pmVertexDecl;

struct slPrimitiveCubeParams
{
    float m_sizeX, m_sizeY, m_sizeZ;
    uint32_t m_colour;
};

struct slPrimitiveSphereParams
{
    float m_radiusX, m_radiusY, m_radiusZ; // Y is the polar axis
    float m_sweep;                         // 2 pi: closed sphere; less: dome open at the bottom
    uint32_t m_segments;                   // around the polar axis
    uint32_t m_rings;                      // from the top pole over the sweep
    uint32_t m_colour;
};

struct slPrimitiveCylinderParams
{
    float m_topRadiusX, m_height, m_topRadiusZ;     // top rim at y = +height
    float m_bottomRadiusX, m_depth, m_bottomRadiusZ; // bottom rim at y = -depth
    uint32_t m_segments;
    uint32_t m_colour;
};

class slPrimitiveFactory
{
public:
    static constexpr uint32_t c_cubeVertexCount = 36;

    static void CreateCube(void* vertices, const pmVertexDecl* decl, const slPrimitiveCubeParams& params);
    // 3 x segments x (2 x rings - 2) closed, 3 x segments x (2 x rings - 1) as a dome; 0 for a
    // shape that cannot be built (no segment, a closed sphere under 2 rings, a dome without
    // rings, or a count past 32 bits).
    static uint32_t GetSphereVertexCount(const slPrimitiveSphereParams& params);
    static void CreateSphere(void* vertices, const pmVertexDecl* decl, const slPrimitiveSphereParams& params);
    // 12 x segments; 0 without segments or past 32 bits.
    static uint32_t GetCylinderVertexCount(const slPrimitiveCylinderParams& params);
    static void CreateCylinder(void* vertices, const pmVertexDecl* decl, const slPrimitiveCylinderParams& params);

    // Whether a sweep closes the sphere (2 pi in single precision).
    static bool IsClosedSweep(float sweep);

    // One component of one vertex (all four values cleared first); an unfilled usage warns and
    // stays zero.
    static void GetVertexDataForSpherePoint(const slPrimitiveSphereParams& params, uint32_t usage, float latitude,
                                            float longitude, float out[4]);
    // end: +1 top, -1 bottom; cap: on a cap rather than the side wall; centre: the cap's centre.
    static void GetVertexDataForCylinderPoint(const slPrimitiveCylinderParams& params, uint32_t usage, float angle,
                                              float end, bool cap, bool centre, float out[4]);
};
