#pragma once
// The light of generated cloud particles: each particle reads, from a 32 x 32 raster across the
// light direction, how much light reaches it through the particles in front of it (one direct
// colour and four from the sides), then darkens the raster under its own footprint. Particles
// go farthest along the light first.

#include <cstdint>

#include "Maths/MA_Vector.h"

class slOfflineCloud;
struct utlRandom;

struct slCloudLightingSettings
{
    // The direction the light travels.
    maVector3D lightDirection{0.0f, -1.0f, 0.0f};
    maVector3D lightColour{1.0f, 1.0f, 1.0f};
    // Copied into lighting colour A of every particle a pass lights.
    maVector3D secondColour{0.0f, 0.0f, 0.0f};
    float intensity = 1.0f;
    maVector3D gradient[8];
    float jitterSpread = 0.15f;
    // The corner jitter's generator; null uses a shared one seeded with 1000 on first use.
    utlRandom* jitterGenerator = nullptr;

    // Defaults, the gradient a cloud's.
    slCloudLightingSettings();
};

constexpr int32_t slCloudLightRaster_Size = 32;

struct slCloudLightCell
{
    float r, g, b, a;
};

class slCloudLightRaster
{
public:
    void Clear();
    // Centre, light origin and direction, the light frame from the direction, size 2 x radius.
    void SetProjection(const maVector3D& centre, float radius, const maVector3D& origin, const maVector3D& direction);

    // The cell of a world point, clamped to the raster.
    void CellOf(const maVector3D& p, int32_t* column, int32_t* row) const;
    // Spread radius in cells of a point (at least 1).
    int32_t SpreadCells(const maVector3D& p) const;
    // Mean G of the sample rectangle around a cell and the four directional samples.
    void Gather(int32_t column, int32_t row, int32_t spread, slCloudLightCell* mean, slCloudLightCell samples[4]) const;
    // Every cell under the square footprint of side size at p becomes cell x A + colour.
    void Splat(const maVector3D& p, float size, const slCloudLightCell& colour);

    slCloudLightCell& Cell(int32_t column, int32_t row) { return m_cells[row * slCloudLightRaster_Size + column]; }
    const slCloudLightCell& Cell(int32_t column, int32_t row) const
    {
        return m_cells[row * slCloudLightRaster_Size + column];
    }
    const maVector3D& GetSide() const { return m_side; }
    const maVector3D& GetUp() const { return m_up; }
    float GetNear() const { return m_near; }
    const maVector3D& GetOrigin() const { return m_origin; }

private:
    slCloudLightCell Mean(int32_t c0, int32_t c1, int32_t r0, int32_t r1) const;

    slCloudLightCell m_cells[slCloudLightRaster_Size * slCloudLightRaster_Size];
    maVector3D m_centre;
    maVector3D m_side;
    maVector3D m_up;
    float m_size = 0.0f;
    float m_halfSize = 0.0f;
    maVector3D m_origin;
    maVector3D m_direction;
    float m_near = 0.0f;
};

// The side and up axes across a light direction: up from (0, 1, 0), or (1, 0, 0) for a light
// within 0.98 of vertical, or (0, 0, 1) when that is within 0.98 too.
void slCloudLighting_Frame(const maVector3D& direction, maVector3D* side, maVector3D* up);
// Lights every cloud of the list in order, each with the others as possible occluders.
void slCloudLighting_LightClouds(const slCloudLightingSettings& settings, slOfflineCloud* const* clouds,
                                 uint32_t count);
