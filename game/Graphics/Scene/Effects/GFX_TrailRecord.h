#pragma once
// A contrail's record and an owner's hold on it: what the trail manager's owners (plane effects)
// need, below the manager's own floor.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

struct gfxTrailAttributes
{
    uint32_t Colour = 0xFFFFFFFFu; // 0xRRGGBBAA; the alpha byte is replaced by the age alpha
    float AlphaStart = 130.0f;     // 0..255 scale
    float AlphaEnd = 0.0f;
    float WidthStart = 0.06f; // half-widths, world units
    float WidthEnd = 0.5f;
    float SegmentLengthSqr = 25.0f;
    float LingerTime = 2.0f; // seconds a point lives
    bool FiniteLife = false;
    float LifeTime = 0.0f;
    maVector3D Drift = maVector3D(0.0f, 0.0f, 0.0f); // kept, not read
    bool UpdatePosition = false;
};

constexpr int32_t gfxTrail_MaxPoints = 50;
// One trail record; the vertex jobs read it directly.
struct gfxTrail
{
    maMatrix4x4 headTransform; // translation row = head position
    int32_t attributesIndex;
    float points[gfxTrail_MaxPoints][3];
    float lives[gfxTrail_MaxPoints]; // remaining seconds of each point
    int32_t ringStart;               // slot of the oldest point
    int32_t pointCount;
    uint8_t finished;
    float age;
    float startPosition[3];
    float velocity[3];
    float acceleration[3];
    // Raised each time the record is taken from the pool, so that an owner whose trail was
    // finished and given to another owner can tell (gfxTrailHandle).
    uint32_t generation;

    void SetTransform(const maMatrix4x4& transform) { headTransform = transform; }
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetAcceleration(float x, float y, float z);
    void Finish() { finished = 1; }
    void ClearPoints()
    {
        ringStart = 0;
        pointCount = 0;
    }
    // Point k from the oldest (0).
    const float* GetPoint(int32_t k) const { return points[(ringStart + k) % gfxTrail_MaxPoints]; }
    float GetLife(int32_t k) const { return lives[(ringStart + k) % gfxTrail_MaxPoints]; }
    void AddPoint(const float* p, float life);
    // One frame of a trail: dt is the local time step at its head.
    void Update(const gfxTrailAttributes& attributes, float dt);
};

// An owner's hold on a trail: does nothing once the trail went back to the pool and out again.
class gfxTrailHandle
{
public:
    gfxTrailHandle() = default;
    explicit gfxTrailHandle(gfxTrail* trail) : m_trail(trail), m_generation(trail != nullptr ? trail->generation : 0) {}
    // Null when the trail now belongs to someone else (or there is none).
    gfxTrail* Get() const { return m_trail != nullptr && m_trail->generation == m_generation ? m_trail : nullptr; }
    void SetPosition(float x, float y, float z)
    {
        if (gfxTrail* trail = Get())
            trail->SetPosition(x, y, z);
    }
    // Finishes the trail and lets go of it.
    void Finish()
    {
        if (gfxTrail* trail = Get())
            trail->Finish();
        m_trail = nullptr;
    }

private:
    gfxTrail* m_trail = nullptr;
    uint32_t m_generation = 0;
};

