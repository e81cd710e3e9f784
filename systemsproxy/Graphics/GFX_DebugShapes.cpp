/*
 * Draws debug shapes at once, without keeping any geometry. Wire shapes are split into single
 * calls of gfxDebugDraw_Line, mostly in the current debug colour, while solid shapes set a shader
 * and the position-and-colour declaration and write vertices between an immediate Begin and End.
 * The 2-D shapes use their own immediate path under an identity matrix. Shaders and declarations
 * set here stay current afterwards, and a few functions leave the shader to the caller. Vertex
 * counts given to Begin have to match the number of vertices then written.
 */
#include "GFX_DebugShapes.h"

#include <cmath>

#include "GFX_DebugDraw.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"

namespace
{
constexpr float kTurn = 6.2831855f;
constexpr float kPi = 3.14159265f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

using maVectorOps::Add;
using maVectorOps::Sub;
using maVectorOps::Mul;

void Line(const maVector3D& a, const maVector3D& b)
{
    // The colour is read again for each line, so a gfxDebugDraw_SetColour between two shapes takes
    // effect at once.
    gfxDebugDraw_Line(a, b, gfxDebugDraw_GetColour());
}

// If the device, the manager or the shader is missing, nothing changes and the shape is drawn with
// the shader already current.
void DebugShapesUseShader(gfxSimpleShaderType type)
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    if (shaders != nullptr)
        if (pmShader* shader = shaders->GetShader(type))
            pmShader_SetCurrent(shader);
}

// Solid shapes: the position-and-colour format with the "Im3D_PC" shader.
void SolidSetup()
{
    DebugShapesUseShader(gfxSimpleShader_Im3D_PC);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPC());
}

void DebugShapesWriteVertex(pmVertexWriteIterator* it, const maVector3D& p, uint32_t colour)
{
    pmWrite_Float3(it, p.x, p.y, p.z);
    pmWrite_Colour(it, colour);
}

// The writes follow the 2-D vertex order: position, colour, texture coordinates. The colour must
// already be in the 0xAARRGGBB form of DebugShapesColour2D.
void Write2D(pmVertexWriteIterator* it, float x, float y, uint32_t colour, float u, float v)
{
    pmWrite_Float2(it, x, y);
    pmWrite_Colour2D(it, colour);
    pmWrite_Float2(it, u, v);
}

// The current colour as a 2-D vertex colour, 0xAARRGGBB.
uint32_t DebugShapesColour2D()
{
    const uint32_t packed = gfxDebugDraw_PackColour(gfxDebugDraw_GetColour());  // red lowest
    // Alpha and green keep their places while red and blue change over: 0xFF332211 (red 0x11)
    // becomes 0xFF112233.
    return (packed & 0xFF00FF00u) | ((packed & 0xFFu) << 16) | ((packed >> 16) & 0xFFu);
}

// The two corners' rectangle as two triangles: left-top, right-top, left-bottom; left-bottom,
// right-top, right-bottom.
void Rect2D(int32_t projection, float left, float top, float right, float bottom, float texLeft, float texTop,
            float texRight, float texBottom)
{
    const uint32_t colour = DebugShapesColour2D();
    // Pushed before the Begin test and popped after it, so the matrix stack stays balanced even
    // when no iterator is returned. The projection mode and the view matrix are not put back.
    pmMatrixStack_PushIdentity();
    pmImmediate2D_SetProjectionMode(projection);
    pmImmediate2D_SetViewMatrix(&maMatrix4x4_Identity);
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6))
    {
        Write2D(it, left, top, colour, texLeft, texTop);
        Write2D(it, right, top, colour, texRight, texTop);
        Write2D(it, left, bottom, colour, texLeft, texBottom);
        Write2D(it, left, bottom, colour, texLeft, texBottom);
        Write2D(it, right, top, colour, texRight, texTop);
        Write2D(it, right, bottom, colour, texRight, texBottom);
        pmImmediate2D_End();
    }
    pmMatrixStack_PopMatrix();
}

// Point i of a circle family: centre + ru cos(angle) U + rv sin(angle) V.
maVector3D OnEllipse(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float ru, float rv,
                     float angle)
{
    // The radii multiply u and v as they come, so the axes must be unit length for ru and rv to be
    // true distances. Angle 0 lies on u and a quarter turn on v.
    return Add(centre, Add(Mul(u, ru * std::cos(angle)), Mul(v, rv * std::sin(angle))));
}

// Lines between consecutive points for i = 0 .. segments at angle(i).
template <class AngleOf>
void EllipseLines(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float ru, float rv,
                  int32_t segments, AngleOf angleOf)
{
    // segments + 1 points give segments lines, so both end angles are reached. With segments at 0
    // there is a single point and no line; a negative value skips the loop.
    gfxDebugDraw_SetupLineShader();
    maVector3D previous;
    for (int32_t i = 0; i <= segments; ++i)
    {
        const maVector3D point = OnEllipse(centre, u, v, ru, rv, angleOf(i));
        if (i > 0)
            Line(previous, point);
        previous = point;
    }
}

// The cylinder family's perpendiculars to the axis, scaled by the radius.
void Perpendiculars(const maVector3D& axis, float radius, maVector3D* u, maVector3D* v)
{
    // The cross product vanishes when the axis lies along z, and the x axis then takes its place.
    // For axis (0,2,0) and radius 3, p is (2,0,0) and q is (0,0,4), giving u = (3,0,0) and v =
    // (0,0,3). The axis must not be zero, since neither cross product would then give a direction.
    maVector3D p = maVector3D_CrossOf(axis, maVector3D(0, 0, 1));
    if (maVector3D::Length(p) < 1.1920929e-7f)
        p = maVector3D_CrossOf(axis, maVector3D(1, 0, 0));
    const maVector3D q = maVector3D_CrossOf(p, axis);
    *u = Mul(maVector3D_Unit(p), radius);
    *v = Mul(maVector3D_Unit(q), radius);
}

maVector3D RimOffset(const maVector3D& u, const maVector3D& v, int32_t i, int32_t n)
{
    // u and v already contain the radius. Point 0 lies on v, and i = n comes back to it, which the
    // callers use to close their rims.
    const float angle = float(i) * kTurn / float(n);
    return Add(Mul(u, std::sin(angle)), Mul(v, std::cos(angle)));
}

uint32_t DebugShapesVertexColour(uint32_t packed)
{
    // From 0xRRGGBBAA to red in the lowest byte: 0x11223344 becomes 0x44332211.
    return __builtin_bswap32(packed);
}
}  // namespace

// Sets the shader and no declaration. Functions that draw lines without calling this, such as
// gfxDebugDraw_Arrow and gfxDebugDraw_Polygon, use whatever shader is current.
void gfxDebugDraw_SetupLineShader()
{
    DebugShapesUseShader(gfxSimpleShader_Im3D_PC);
}

void gfxDebugDraw_Circle2D(const maVector2D& centre, float radius, uint32_t colour)
{
    maVector2D previous(centre.x + radius, centre.y);
    float angle = 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        // A sixteenth of a turn, 22.5 degrees, so the sixteenth line ends at the starting point
        // but for rounding.
        angle += 0.3926991f;
        const maVector2D next(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        gfxDebugDraw_Line2D(previous, next, colour);
        previous = next;
    }
}

// a and b may be any two opposite corners, as the four lines only combine their coordinates.
void gfxDebugDraw_RectOutline2D(const maVector2D& a, const maVector2D& b, uint32_t colour)
{
    gfxDebugDraw_Line2D(maVector2D(a.x, a.y), maVector2D(b.x, a.y), colour);
    gfxDebugDraw_Line2D(maVector2D(b.x, a.y), maVector2D(b.x, b.y), colour);
    gfxDebugDraw_Line2D(maVector2D(b.x, b.y), maVector2D(a.x, b.y), colour);
    gfxDebugDraw_Line2D(maVector2D(a.x, b.y), maVector2D(a.x, a.y), colour);
}

void gfxDebugDraw_Rect2D(float x, float y, float width, float height, float texLeft, float texTop, float texRight,
                         float texBottom)
{
    // Both edges move by the same 0.49 of a pixel, so the size is kept: x = 10 and width = 20
    // cover 9.51 to 29.51. Mode 0 goes with pixel coordinates.
    Rect2D(0, x - 0.49f, y - 0.49f, x + width - 0.49f, y + height - 0.49f, texLeft, texTop, texRight, texBottom);
}

// Changes the current debug colour and does not restore it, so later shapes that use the current
// colour take this one. The corners are turned into a position and a size: a.x = 10 and b.x = 30
// give a width of 20.
void gfxDebugDraw_Rect2DColoured(const maVector2D& a, const maVector2D& b, uint32_t colour, float texLeft,
                                 float texTop, float texRight, float texBottom)
{
    gfxDebugDraw_SetColour(float(colour >> 24) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                           float((colour >> 8) & 0xFF) / 255.0f, float(colour & 0xFF) / 255.0f);
    gfxDebugDraw_Rect2D(a.x, a.y, b.x - a.x, b.y - a.y, texLeft, texTop, texRight, texBottom);
}

void gfxDebugDraw_FullScreenQuad(float texLeft, float texTop, float texRight, float texBottom)
{
    const uint32_t width = pmRenderControl_GetViewportWidth();
    const uint32_t height = pmRenderControl_GetViewportHeight();
    // Half a pixel expressed in the 0 to 1 range of mode 1: a width of 1280 gives about -0.00039.
    // A viewport size of 0 gives no shift and avoids the division.
    const float dx = width > 0 ? -0.5f / float(width) : 0.0f;
    const float dy = height > 0 ? -0.5f / float(height) : 0.0f;
    Rect2D(1, dx, dy, 1.0f + dx, 1.0f + dy, texLeft, texTop, texRight, texBottom);
}

void gfxDebugDraw_Triangle2D(const maVector2D& a, const maVector2D& b, const maVector2D& c)
{
    const uint32_t colour = DebugShapesColour2D();
    pmMatrixStack_PushIdentity();
    pmImmediate2D_SetProjectionMode(0);
    pmImmediate2D_SetViewMatrix(&maMatrix4x4_Identity);
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 3))
    {
        // The texture coordinates are written as 0 because the 2-D vertex has room for them even
        // where no texture is wanted.
        for (const maVector2D& p : {a, b, c})
            Write2D(it, p.x, p.y, colour, 0.0f, 0.0f);
        pmImmediate2D_End();
    }
    pmMatrixStack_PopMatrix();
}

// Draws in the plane z = centre.z, in white whatever the current debug colour is. Both cell counts
// are used as divisors and must not be 0.
void gfxDebugDraw_Grid(const maVector3D& centre, const maVector2D& size, const maVector2D& cells)
{
    gfxDebugDraw_SetupLineShader();
    const float left = centre.x - size.x * 0.5f, right = centre.x + size.x * 0.5f;
    const float bottom = centre.y - size.y * 0.5f, top = centre.y + size.y * 0.5f;
    const int32_t columns = int32_t(cells.x), rows = int32_t(cells.y);
    for (int32_t i = 0; columns >= 0 && i <= columns; ++i)
    {
        const float x = left + float(i) * (size.x / cells.x);
        gfxDebugDraw_Line(maVector3D(x, bottom, centre.z), maVector3D(x, top, centre.z), kWhite);
    }
    for (int32_t i = 0; rows >= 0 && i <= rows; ++i)
    {
        const float y = bottom + float(i) * (size.y / cells.y);
        gfxDebugDraw_Line(maVector3D(left, y, centre.z), maVector3D(right, y, centre.z), kWhite);
    }
}

namespace
{
// colours holds three pointers to four floats, one for each axis. The axes are not normalised
// here, so a longer axis gives a longer line.
void AxesFrom(const maVector3D& position, const maVector3D* axes, float length, const float* const* colours)
{
    gfxDebugDraw_SetupLineShader();
    for (int i = 0; i < 3; ++i)
        gfxDebugDraw_Line(position, Add(position, Mul(axes[i], length)), colours[i]);
}

void QuaternionAxes(const maQuaternion& q, maVector3D* axes)
{
    maQuaternion_GetXAxis(&axes[0], q);
    maQuaternion_GetYAxis(&axes[1], q);
    maQuaternion_GetZAxis(&axes[2], q);
}
}  // namespace

void gfxDebugDraw_Axes(const maVector3D& position, const maQuaternion& orientation, float length)
{
    maVector3D axes[3];
    QuaternionAxes(orientation, axes);
    const float* colours[3] = {kRed, kGreen, kBlue};
    AxesFrom(position, axes, length, colours);
}

void gfxDebugDraw_AxesColoured(const maVector3D& position, const maQuaternion& orientation, float length,
                               const float* colour)
{
    maVector3D axes[3];
    QuaternionAxes(orientation, axes);
    // The four floats are read once before drawing starts, and the three axes share that copy.
    const float copy[4] = {colour[0], colour[1], colour[2], colour[3]};
    const float* colours[3] = {copy, copy, copy};
    AxesFrom(position, axes, length, colours);
}

void gfxDebugDraw_MatrixAxes(const maMatrix4x4& m, float length)
{
    // Rows 0 to 2 are the axes and row 3 is the position. The rows keep their scale: a row of
    // length 2 drawn with length 1 gives a line of length 2.
    const maVector3D axes[3] = {maVector3D(m.m[0][0], m.m[0][1], m.m[0][2]), maVector3D(m.m[1][0], m.m[1][1], m.m[1][2]),
                                maVector3D(m.m[2][0], m.m[2][1], m.m[2][2])};
    const float* colours[3] = {kRed, kGreen, kBlue};
    AxesFrom(maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]), axes, length, colours);
}

// The numbering is shared by kBoxEdges, the fans of gfxDebugDraw_SolidBox and the strip in
// gfxBoxMesh, so a change of order must be made in all of them. Odd corners are at +y, and the
// even corner just before has the same x and z at -y.
void gfxDebugDraw_GetBoxCorners(const maVector3D& h, maVector3D* corners)
{
    corners[0] = maVector3D(-h.x, -h.y, -h.z);
    corners[1] = maVector3D(-h.x, +h.y, -h.z);
    corners[2] = maVector3D(+h.x, -h.y, -h.z);
    corners[3] = maVector3D(+h.x, +h.y, -h.z);
    corners[4] = maVector3D(+h.x, -h.y, +h.z);
    corners[5] = maVector3D(+h.x, +h.y, +h.z);
    corners[6] = maVector3D(-h.x, -h.y, +h.z);
    corners[7] = maVector3D(-h.x, +h.y, +h.z);
}

namespace
{
// The two corners of an edge differ in a single coordinate, with four edges along each axis: 0-2,
// 1-3, 4-6 and 5-7, for instance, run along x.
const int kBoxEdges[12][2] = {{0, 1}, {0, 2}, {0, 6}, {1, 7}, {1, 3}, {2, 3},
                              {2, 4}, {3, 5}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

void BoxEdges(const maVector3D* corners)
{
    for (const auto& edge : kBoxEdges)
        Line(corners[edge[0]], corners[edge[1]]);
}
}  // namespace

void gfxDebugDraw_OrientedBox(const maMatrix4x4& matrix, const maVector3D& halfExtents)
{
    gfxDebugDraw_SetupLineShader();
    maVector3D corners[8];
    gfxDebugDraw_GetBoxCorners(halfExtents, corners);
    // The corners stay in the box's own space and the stack places them. The pop must follow the
    // last line, or later drawing would inherit the matrix.
    pmMatrixStack_PushPostMultiplyMatrix(matrix);
    BoxEdges(corners);
    pmMatrixStack_PopMatrix();
}

void gfxDebugDraw_OrientedCube(const maMatrix4x4& matrix, float halfSize)
{
    gfxDebugDraw_OrientedBox(matrix, maVector3D(halfSize, halfSize, halfSize));
}

void gfxDebugDraw_Box(const maVector3D& minimum, const maVector3D& maximum)
{
    gfxDebugDraw_SetupLineShader();
    const maVector3D centre = Mul(Add(minimum, maximum), 0.5f);
    maVector3D corners[8];
    // The corners are built around the origin and then moved. A box from (0,0,0) to (2,4,6) has
    // half extents (1,2,3) and is moved by (1,2,3).
    gfxDebugDraw_GetBoxCorners(Mul(Sub(maximum, minimum), 0.5f), corners);
    for (maVector3D& corner : corners)
        corner = Add(corner, centre);
    BoxEdges(corners);
}

void gfxDebugDraw_SolidBox(const maVector3D& halfExtents, uint32_t colour)
{
    SolidSetup();
    maVector3D corners[8];
    gfxDebugDraw_GetBoxCorners(halfExtents, corners);
    // Two fans from opposite corners cover the box, six triangles and three faces each. Around
    // corner 0 they are -z (1, 3, 2), -y (2, 4, 6) and -x (6, 7, 1); around corner 5 they are +x,
    // +y and +z. The first rim corner comes again at the end to close the fan.
    static const uint16_t fan0[8] = {0, 1, 3, 2, 4, 6, 7, 1};
    static const uint16_t fan5[8] = {5, 4, 2, 3, 1, 7, 6, 4};
    gfxDebugDraw_IndexedFan(8, fan0, corners, DebugShapesVertexColour(colour));
    gfxDebugDraw_IndexedFan(8, fan5, corners, DebugShapesVertexColour(colour));
}

void gfxDebugDraw_Circle(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                         int32_t segments)
{
    gfxDebugDraw_Ellipse(centre, u, v, radius, radius, segments);
}

void gfxDebugDraw_Ellipse(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radiusU,
                          float radiusV, int32_t segments)
{
    EllipseLines(centre, u, v, radiusU, radiusV, segments,
                 [segments](int32_t i) { return float(i) * kTurn / float(segments); });
}

void gfxDebugDraw_Arc(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                      float startAngle, float endAngle, int32_t segments)
{
    EllipseLines(centre, u, v, radius, radius, segments, [=](int32_t i) {
        // Both ends are included, and endAngle may be smaller than startAngle, which draws the arc
        // the other way round.
        return startAngle + (float(i) / float(segments)) * (endAngle - startAngle);
    });
}

void gfxDebugDraw_HalfCircle(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                             int32_t segments)
{
    // The segments share half a turn, from u over v to -u: 12 segments are 15 degrees each.
    EllipseLines(centre, u, v, radius, radius, segments,
                 [segments](int32_t i) { return float(i) * kTurn / float(segments) * 0.5f; });
}

namespace
{
// Sector point i (of n) at radius r.
maVector3D SectorPoint(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float r, float fraction,
                       int32_t i, int32_t n)
{
    // The angle is divided by n, the truncated segment count, so the sector ends exactly at its
    // fraction of a turn. With 10 segments a turn and a fraction of 0.25, n is 2 and the steps are
    // 45 degrees, still 90 in total.
    return OnEllipse(centre, u, v, r, r, float(i) * kTurn * fraction / float(n));
}
}  // namespace

void gfxDebugDraw_FilledRingSector(const maVector3D& centre, const maVector3D& u, const maVector3D& v,
                                   float innerRadius, float width, float fraction, int32_t segmentsPerTurn)
{
    // A fraction too small for one segment truncates to 0 and draws nothing. That also keeps n
    // from being a zero divisor in SectorPoint.
    const int32_t n = int32_t(float(segmentsPerTurn) * fraction);
    if (n <= 0)
        return;
    SolidSetup();
    // gfxDebugDraw_PackColour already puts red in the lowest byte, so no byte swap is needed here.
    const uint32_t colour = gfxDebugDraw_PackColour(gfxDebugDraw_GetColour());
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, uint32_t(2 * n + 2));
    if (it == nullptr)
        return;
    // Inner and outer points alternate, n + 1 pairs in all: 32 segments a turn and a fraction of
    // 0.25 give n = 8 and 18 vertices, the count passed to Begin.
    for (int32_t i = 0; i <= n; ++i)
    {
        DebugShapesWriteVertex(it, SectorPoint(centre, u, v, innerRadius, fraction, i, n), colour);
        DebugShapesWriteVertex(it, SectorPoint(centre, u, v, innerRadius + width, fraction, i, n), colour);
    }
    pmDrawImmediateVertices_EndIterator();
}

void gfxDebugDraw_RingSectorOutline(const maVector3D& centre, const maVector3D& u, const maVector3D& v,
                                    float innerRadius, float width, float fraction, int32_t segmentsPerTurn)
{
    const int32_t n = int32_t(float(segmentsPerTurn) * fraction);
    if (n <= 0)
        return;
    gfxDebugDraw_SetupLineShader();
    for (int32_t i = 0; i <= n; ++i)
    {
        const maVector3D inner = SectorPoint(centre, u, v, innerRadius, fraction, i, n);
        const maVector3D outer = SectorPoint(centre, u, v, innerRadius + width, fraction, i, n);
        // Each step draws a spoke, and from the second step on also the two pieces back to the
        // step before. That is 3 * n + 1 lines, 25 for n = 8.
        Line(inner, outer);
        if (i > 0)
        {
            Line(inner, SectorPoint(centre, u, v, innerRadius, fraction, i - 1, n));
            Line(outer, SectorPoint(centre, u, v, innerRadius + width, fraction, i - 1, n));
        }
    }
}

void gfxDebugDraw_Sphere(const maVector3D& centre, float radius, int32_t rings, int32_t meridians, int32_t segments)
{
    for (int32_t i = 0; i < rings; ++i)
    {
        // Heights run from the bottom pole upwards in steps of 180 / rings degrees. With 12 rings
        // they go from -90 to 75: the first circle shrinks to a point and the top pole gets none.
        const float angle = float(i) * kPi / float(rings) - kPi * 0.5f;
        gfxDebugDraw_Circle(maVector3D(centre.x, centre.y + radius * std::sin(angle), centre.z), maVector3D(0, 0, 1),
                            maVector3D(1, 0, 0), radius * std::cos(angle), segments);
    }
    for (int32_t i = 0; i < meridians; ++i)
    {
        // These are full circles through both poles, so half a turn of directions is enough; 8
        // meridians are 22.5 degrees apart.
        const float angle = float(i) * kPi / float(meridians) - kPi;
        gfxDebugDraw_Circle(centre, maVector3D(std::sin(angle), 0, std::cos(angle)), maVector3D(0, 1, 0), radius,
                            segments);
    }
}

void gfxDebugDraw_SphereDefault(const maVector3D& centre, float radius)
{
    // 12 + 8 circles of 30 segments make 600 separate line calls.
    gfxDebugDraw_Sphere(centre, radius, 12, 8, 30);
}

// c is the middle, and the length of axis is the full height: axis (0,2,0) reaches from 1 below c
// to 1 above it. Each of the n steps draws two spokes, one side line and two rim pieces, so n = 8
// makes 40 lines.
void gfxDebugDraw_Cylinder(const maVector3D& c, const maVector3D& axis, float radius, int32_t n)
{
    gfxDebugDraw_SetupLineShader();
    maVector3D u, v;
    Perpendiculars(axis, radius, &u, &v);
    const maVector3D top = Add(c, Mul(axis, 0.5f));
    const maVector3D bottom = Sub(c, Mul(axis, 0.5f));
    for (int32_t i = 0; i < n; ++i)
    {
        const maVector3D o = RimOffset(u, v, i, n);
        const maVector3D next = RimOffset(u, v, i + 1, n);
        Line(top, Add(top, o));
        Line(Add(top, o), Add(bottom, o));
        Line(Add(bottom, o), bottom);
        Line(Add(top, o), Add(top, next));
        Line(Add(bottom, o), Add(bottom, next));
    }
}

void gfxDebugDraw_SolidCylinder(const maVector3D& c, const maVector3D& axis, float radius, int32_t n,
                                uint32_t packedColour)
{
    // n divides the angle in RimOffset, so values below 1 are turned away before any state is
    // changed.
    if (n < 1)
        return;
    SolidSetup();
    maVector3D u, v;
    Perpendiculars(axis, radius, &u, &v);
    const maVector3D top = Add(c, Mul(axis, 0.5f));
    const maVector3D bottom = Sub(c, Mul(axis, 0.5f));
    const uint32_t colour = DebugShapesVertexColour(packedColour);
    if (pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, uint32_t(2 * n + 2)))
    {
        // The side strip goes round to i = n, which repeats the first pair and closes the wall.
        // For n = 8 it has 18 vertices.
        for (int32_t i = 0; i <= n; ++i)
        {
            DebugShapesWriteVertex(it, Add(top, RimOffset(u, v, i, n)), colour);
            DebugShapesWriteVertex(it, Add(bottom, RimOffset(u, v, i, n)), colour);
        }
        pmDrawImmediateVertices_EndIterator();
    }
    // A cap is a fan of its centre and n + 1 rim points, n + 2 vertices. If one cap gets no
    // iterator the function returns, so a failure on the top also leaves out the bottom.
    for (const maVector3D& cap : {top, bottom})
    {
        pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleFan, uint32_t(n + 2));
        if (it == nullptr)
            return;
        DebugShapesWriteVertex(it, cap, colour);
        for (int32_t i = 0; i <= n; ++i)
            DebugShapesWriteVertex(it, Add(cap, RimOffset(u, v, i, n)), colour);
        pmDrawImmediateVertices_EndIterator();
    }
}

// axis spans the straight part, and the round ends add a radius on each side: axis (0,2,0) with
// radius 0.5 reaches from -1.5 to 1.5 around c.
void gfxDebugDraw_Capsule(const maVector3D& c, const maVector3D& axis, float radius, int32_t n)
{
    gfxDebugDraw_SetupLineShader();
    maVector3D u, v;
    Perpendiculars(axis, radius, &u, &v);
    const maVector3D h = Mul(axis, 0.5f);
    const maVector3D a = maVector3D_Unit(axis);
    const maVector3D top = Add(c, h);
    const maVector3D bottom = Sub(c, h);
    for (int32_t i = 0; i < n; ++i)
    {
        const maVector3D o = RimOffset(u, v, i, n);
        const maVector3D next = RimOffset(u, v, i + 1, n);
        // The half circle multiplies its axes by the radius itself, so the rim offset, which
        // already contains it, must first be made unit length.
        const maVector3D d = maVector3D_Unit(o);
        // The lower half circle uses the reversed axis so that it bulges away from the body; both
        // run from d over the pole to -d.
        gfxDebugDraw_HalfCircle(bottom, d, Mul(a, -1.0f), radius, 12);
        gfxDebugDraw_HalfCircle(top, d, a, radius, 12);
        Line(Add(bottom, o), Add(top, o));
        Line(Add(top, o), Add(top, next));
        Line(Add(bottom, o), Add(bottom, next));
    }
}

// Draws the shaft and four barbs at the tip without setting a shader, so the caller does that
// first.
void gfxDebugDraw_Arrow(const maVector3D& from, const maVector3D& to, float headSize)
{
    Line(from, to);
    // Without a length there is no direction to normalise, so the head is left out.
    if (from.x == to.x && from.y == to.y && from.z == to.z)
        return;
    const maVector3D d = maVector3D_Unit(Sub(from, to));
    // z serves as the helper direction unless the arrow runs almost along it, where the cross
    // product would come close to zero; x is used then.
    const bool alongZ = std::fabs(d.x) <= 0.001f && std::fabs(d.y) <= 0.001f && std::fabs(std::fabs(d.z) - 1.0f) <= 0.001f;
    const maVector3D up = alongZ ? maVector3D(1, 0, 0) : maVector3D(0, 0, 1);
    const maVector3D p1 = maVector3D_Unit(maVector3D_CrossOf(d, up));
    const maVector3D p2 = maVector3D_Unit(maVector3D_CrossOf(d, p1));
    // d points from the tip back to the tail, so this is a barb lying on the shaft. Turned 20
    // degrees both ways about p1 and p2, a headSize of 1 ends about 0.94 back and 0.34 to the
    // side.
    const maVector3D back = Mul(d, headSize);
    const float angle = 20.0f * 0.017453292f;
    for (const maVector3D& axis : {p1, p2})
        for (float sign : {1.0f, -1.0f})
        {
            maQuaternion q;
            maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{sign * angle, axis});
            maVector3D rotated;
            maQuaternion_RotateVector(&rotated, q, back);
            Line(to, Add(to, rotated));
        }
}

void gfxDebugDraw_Polygon(const maVector2D* points, int32_t count, float y, const float* colour)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const maVector2D& a = points[i];
        // The remainder joins the last point to the first: three points give 0-1, 1-2 and 2-0. A
        // count of 0 skips the loop, so there is no division by zero. A point's second coordinate
        // becomes z.
        const maVector2D& b = points[(i + 1) % count];
        gfxDebugDraw_Line(maVector3D(a.x, y, a.y), maVector3D(b.x, y, b.y), colour);
    }
}

maVector3D gfxVector_HorizontalDirection(const maVector3D& v)
{
    // Height is dropped before normalising, so the result has unit length in the ground plane:
    // (3,5,4) gives (0.6,0,0.8). v needs some horizontal part for there to be a direction.
    return maVector3D_Unit(maVector3D(v.x, 0.0f, v.z));
}

void gfxDraw_Billboard(const maVector3D& centre, float s, const float* colour)
{
    const pmViewport* viewport = pmViewportStack_GetTop();
    // Rows 0 and 1 of the camera matrix give its right and up directions, which turn the quad
    // towards the viewer. Without a viewport the identity makes it lie in the x-y plane.
    const maMatrix4x4 camera = viewport != nullptr ? pmViewport_GetCameraMatrix(viewport) : maMatrix4x4_Identity;
    const maVector3D right(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
    const maVector3D up(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
    // s is half the side length: sum leads to the upper right corner and difference to the lower
    // right, and their negatives to the other two.
    const maVector3D sum = Mul(Add(right, up), s);
    const maVector3D difference = Mul(Sub(right, up), s);
    DebugShapesUseShader(gfxSimpleShader_Im3D_PCT_NoFog);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPCT());
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, 4);
    if (it == nullptr)
        return;
    const uint32_t c = pmUByteNormalised_FromFloats(colour[0], colour[1], colour[2], colour[3]);
    // Strip order: upper right, upper left, lower right, lower left. u is 0 on the right and 1 on
    // the left.
    const struct
    {
        maVector3D p;
        float u, v;
    } corners[4] = {{Add(centre, sum), 0, 0}, {Sub(centre, difference), 1, 0}, {Add(centre, difference), 0, 1},
                    {Sub(centre, sum), 1, 1}};
    for (const auto& corner : corners)
    {
        DebugShapesWriteVertex(it, corner.p, c);
        pmWrite_Float2(it, corner.u, corner.v);
    }
    pmDrawImmediateVertices_EndIterator();
}

void gfxLightBeam_QuadRange(int32_t quadCount, float from, float to, int32_t* first, int32_t* count)
{
    *first = 0;
    *count = 0;
    // Fewer than two quads would make the divisor below 0. The negated comparison also turns away
    // a range containing NaN.
    if (quadCount < 2 || !(to > from))
        return;
    const float last = float(quadCount - 1);
    int32_t begin = -1;
    int32_t end = -1;
    for (int32_t j = 0; j < quadCount; ++j)
    {
        const float s = float(j) / last;
        // The range includes from and excludes to, so adjoining ranges share no quad; the last
        // quad, at s = 1, is let in when to reaches 1. With 5 quads, 0 to 0.5 gives quads 0 and 1,
        // and 0.5 to 1 gives 2, 3 and 4.
        if (s >= from && (s < to || (j == quadCount - 1 && to >= 1.0f)))
        {
            if (begin < 0)
                begin = j;
            end = j + 1;
        }
    }
    if (begin >= 0)
    {
        *first = begin;
        *count = end - begin;
    }
}

// Draws the chosen part of a beam as camera-facing quads and returns how many were written, 0 when
// the range is empty or no iterator is returned. It sets the declaration but no shader, which is
// the caller's task.
int32_t gfxDrawLightBeam(const maVector3D& origin, const maVector3D& end, float startRadius, float endRadius,
                         float startGrey, float endGrey, int32_t quadCount, float from, float to)
{
    int32_t first = 0;
    int32_t count = 0;
    gfxLightBeam_QuadRange(quadCount, from, to, &first, &count);
    if (count == 0)
        return 0;
    const pmViewport* viewport = pmViewportStack_GetTop();
    const maMatrix4x4 camera = viewport != nullptr ? pmViewport_GetCameraMatrix(viewport) : maMatrix4x4_Identity;
    const maVector3D right(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
    const maVector3D up(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPCT());
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleList, uint32_t(count) * 6u);
    if (it == nullptr)
        return 0;
    const maVector3D along = Sub(end, origin);
    const float last = float(quadCount - 1);
    for (int32_t j = first; j < first + count; ++j)
    {
        // j counts along the whole beam and not from first, so a beam drawn in several ranges
        // gives the same quads as one drawn at once.
        const float s = float(j) / last;
        // Squaring crowds the quads towards the origin: five quads lie at 0, 0.0625, 0.25, 0.5625
        // and 1. Radius and grey follow t too, so radii 1 and 5 give 2 at the middle quad.
        const float t = s * s;
        const maVector3D centre = Add(origin, Mul(along, t));
        const float radius = startRadius + (endRadius - startRadius) * t;
        float grey = startGrey + (endGrey - startGrey) * t;
        grey = grey < 0.0f ? 0.0f : (grey > 1.0f ? 1.0f : grey);
        // The grey also goes into alpha, so a quad fades in all four channels together.
        const uint32_t c = pmUByteNormalised_FromFloats(grey, grey, grey, grey);
        const maVector3D sum = Mul(Add(right, up), radius);
        const maVector3D difference = Mul(Sub(right, up), radius);
        const struct
        {
            maVector3D p;
            float u, v;
        } corners[4] = {{Add(centre, sum), 1, 0}, {Sub(centre, difference), 0, 0}, {Add(centre, difference), 1, 1},
                        {Sub(centre, sum), 0, 1}};
        // Two triangles share the diagonal from corner 0 to corner 3; they make up the 6 vertices
        // per quad reserved above.
        for (int32_t k : {1, 0, 3, 0, 2, 3})
        {
            DebugShapesWriteVertex(it, corners[k].p, c);
            pmWrite_Float2(it, corners[k].u, corners[k].v);
        }
    }
    pmDrawImmediateVertices_EndIterator();
    return count;
}
