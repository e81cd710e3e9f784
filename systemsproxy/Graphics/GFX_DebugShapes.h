#pragma once
// Shapes drawn at once from the debug primitives: 2-D outlines and rectangles in pixels,
// 3-D grids, axes, boxes, circles, spheres, cylinders, capsules and arrows. Nothing is
// queued; call between the render device's begin and end of scene.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// The "Im3D_PC" simple shader, when the render device has a shader manager.
void gfxDebugDraw_SetupLineShader();

// 2-D, in pixels of the current viewport; colours 0xRRGGBBAA.
void gfxDebugDraw_Circle2D(const maVector2D& centre, float radius, uint32_t colour);
void gfxDebugDraw_RectOutline2D(const maVector2D& corner0, const maVector2D& corner1, uint32_t colour);
// Filled, in the current debug colour, every corner moved by -0.49 pixels.
void gfxDebugDraw_Rect2D(float x, float y, float width, float height, float texLeft, float texTop, float texRight,
                         float texBottom);
// Sets the current debug colour from the packed colour (it stays set) and draws the rectangle.
void gfxDebugDraw_Rect2DColoured(const maVector2D& corner0, const maVector2D& corner1, uint32_t colour,
                                 float texLeft, float texTop, float texRight, float texBottom);
void gfxDebugDraw_FullScreenQuad(float texLeft, float texTop, float texRight, float texBottom);
void gfxDebugDraw_Triangle2D(const maVector2D& a, const maVector2D& b, const maVector2D& c);

// 3-D, in the current debug colour unless stated.
// Always white: lines of a grid in the plane z = centre.z.
void gfxDebugDraw_Grid(const maVector3D& centre, const maVector2D& size, const maVector2D& cells);
void gfxDebugDraw_Axes(const maVector3D& position, const maQuaternion& orientation, float length);
void gfxDebugDraw_AxesColoured(const maVector3D& position, const maQuaternion& orientation, float length,
                               const float* colour);
void gfxDebugDraw_MatrixAxes(const maMatrix4x4& matrix, float length);
void gfxDebugDraw_GetBoxCorners(const maVector3D& halfExtents, maVector3D* corners);
void gfxDebugDraw_OrientedBox(const maMatrix4x4& matrix, const maVector3D& halfExtents);
void gfxDebugDraw_OrientedCube(const maMatrix4x4& matrix, float halfSize);
void gfxDebugDraw_Box(const maVector3D& minimum, const maVector3D& maximum);
void gfxDebugDraw_SolidBox(const maVector3D& halfExtents, uint32_t colour);
void gfxDebugDraw_Circle(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                         int32_t segments);
void gfxDebugDraw_Ellipse(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radiusU,
                          float radiusV, int32_t segments);
void gfxDebugDraw_Arc(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                      float startAngle, float endAngle, int32_t segments);
void gfxDebugDraw_HalfCircle(const maVector3D& centre, const maVector3D& u, const maVector3D& v, float radius,
                             int32_t segments);
void gfxDebugDraw_FilledRingSector(const maVector3D& centre, const maVector3D& u, const maVector3D& v,
                                   float innerRadius, float width, float fraction, int32_t segmentsPerTurn);
void gfxDebugDraw_RingSectorOutline(const maVector3D& centre, const maVector3D& u, const maVector3D& v,
                                    float innerRadius, float width, float fraction, int32_t segmentsPerTurn);
void gfxDebugDraw_Sphere(const maVector3D& centre, float radius, int32_t rings, int32_t meridians, int32_t segments);
void gfxDebugDraw_SphereDefault(const maVector3D& centre, float radius);
// axis: the full length vector from one end to the other.
void gfxDebugDraw_Cylinder(const maVector3D& centre, const maVector3D& axis, float radius, int32_t segments);
void gfxDebugDraw_SolidCylinder(const maVector3D& centre, const maVector3D& axis, float radius, int32_t segments,
                                uint32_t colour);
void gfxDebugDraw_Capsule(const maVector3D& centre, const maVector3D& axis, float radius, int32_t segments);
void gfxDebugDraw_Arrow(const maVector3D& from, const maVector3D& to, float headSize);
// points: count (x, z) pairs; the closed outline at height y.
void gfxDebugDraw_Polygon(const maVector2D* points, int32_t count, float y, const float* colour);

// A camera-facing quad (a strip of four, "Im3D_PCT_NoFog") of half size s round the centre,
// facing the camera of the viewport on top of the viewport stack.
void gfxDraw_Billboard(const maVector3D& centre, float halfSize, const float* colour);

// A light beam from origin to end as camera-facing quads (a triangle list, position-colour-texture
// format, with the current shader and states). Of quadCount quads over the whole beam (quad j at
// s = j / (quadCount - 1)), those with s in [from, to) are drawn (s = 1 with to = 1): quad j sits
// at s^2 of the way, its radius and grey level interpolated by s^2; the grey fills all four
// colour channels, so the opacity equals the brightness. Returns the quads drawn.
int32_t gfxDrawLightBeam(const maVector3D& origin, const maVector3D& end, float startRadius, float endRadius,
                         float startGrey, float endGrey, int32_t quadCount, float from, float to);
// The quads of [from, to) among quadCount: the first index and the count.
void gfxLightBeam_QuadRange(int32_t quadCount, float from, float to, int32_t* first, int32_t* count);

// The unit vector of (x, 0, z).
maVector3D gfxVector_HorizontalDirection(const maVector3D& v);
