#pragma once
// The record of one ray hit test against entities (cnCollisionManager::HitTest), and the small
// geometric helpers the collision models' hit tests share.

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstdint>

// What a hit test found.
struct cnHitTestResult
{
    int32_t entityId = -1;
    maVector3D hitPoint{0.0f, 0.0f, 0.0f};
    int32_t hitLocation = -1;
    uint32_t extra = 0;
};

enum cnHitTestInflationMode : int32_t
{
    cnHitTestInflation_None = 0,
    cnHitTestInflation_ByDistance = 1,
    cnHitTestInflation_Fixed = 2,
};

// How a model's scale grows for a test.
struct cnHitTestInflation
{
    int32_t mode = cnHitTestInflation_None;     // cnHitTestInflationMode
    maVector3D origin{0.0f, 0.0f, 0.0f};        // distance is measured from here (mode 1)
    float fixedScale = 1.0f;                    // mode 2
    int32_t weaponClass = 0;                    // 0 projectiles, 1 crosshair
};

// Option bits of a hit test.
constexpr uint32_t cnHitTestOption_SkipPlainBuildings = 0x1;
constexpr uint32_t cnHitTestOption_AdmitNeutral = 0x2;
constexpr uint32_t cnHitTestOption_SkipDeadDyingInactive = 0x4;

// One ray hit test, filled by the caller. t is the fraction along the segment of the nearest hit
// so far (callers start it at 1 or above; FLT_MAX marks a copy that has not hit yet).
struct cnHitTest
{
    maVector3D start{0.0f, 0.0f, 0.0f};
    maVector3D end{0.0f, 0.0f, 0.0f};
    float t = 1.0f;
    float leadTime = 0.0f;
    int32_t testType = 0;        // a cnHitTestType: BoundingVolume, HitLocations, Mesh, MeshInHitLocations
    int32_t ignoredEntity = -1;  // entity id
    uint32_t inflationTeamMask = 0;
    uint32_t teamMask = 0xFFFFFFFFu;
    cnHitTestResult* result = nullptr;
    cnHitTestInflation inflation;
    uint32_t options = 0;

    // start + (end - start) * f
    maVector3D PointAt(float f) const
    {
        return maVector3D(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                          start.z + (end.z - start.z) * f);
    }
};

// ---- Geometric helpers (row vectors; a matrix's fourth row is the translation)

// Parameter of the point of segment a-b closest to p, clamped to [0, 1] (0 for a zero segment).
float cnSegment_ClosestParameter(const maVector3D& a, const maVector3D& b, const maVector3D& p);
// The same in the x-z plane.
float cnSegment_ClosestParameterXZ(const maVector3D& a, const maVector3D& b, const maVector3D& p);
// True when segment a-b comes within radius of the axis p-q (the capsule); t gets the parameter
// on a-b of the closest approach.
bool cnSegment_IntersectsCapsule(const maVector3D& a, const maVector3D& b, const maVector3D& p,
                                 const maVector3D& q, float radius, float* t);
// True when segment a-b enters the finite cylinder of axis p-q and the radius (no end caps
// beyond the axis ends).
bool cnSegment_IntersectsCylinder(const maVector3D& a, const maVector3D& b, const maVector3D& p,
                                  const maVector3D& q, float radius, float* t);
// Distance between segment a-b and the oriented box (half sizes, placed by world); the closest
// points go to onSegment and onBox when given. 0 when they meet.
float cnSegment_BoxDistance(const maVector3D& a, const maVector3D& b, const maMatrix4x4& world,
                            const maVector3D& half, maVector3D* onSegment, maVector3D* onBox);
// Distance from segment a-b to the sphere's surface (negative inside).
float cnSegment_SphereDistance(const maVector3D& a, const maVector3D& b, const maVector3D& centre, float radius);
// Nearest point of the box to p.
maVector3D cnAlignedBox_NearestPoint(const maAlignedBox& box, const maVector3D& p);
// The box scaled about its centre by the factor and grown by the margin on every side.
maAlignedBox cnAlignedBox_ScaledGrown(const maAlignedBox& box, float scale, float margin);
// Centre-and-half-size form of a min/max box given in the frame of placement: the half sizes,
// and the matrix that places a box centred on the origin (placement moved to the centre).
void cnAlignedBox_CentreForm(const maAlignedBox& box, const maMatrix4x4& placement, maVector3D* half,
                             maMatrix4x4* centred);
// Fraction of the first crossing of segment a-b into the box (0 when a is inside); false on a miss.
bool cnSegment_EnterBox(const maVector3D& a, const maVector3D& b, const maAlignedBox& box, float* t);
