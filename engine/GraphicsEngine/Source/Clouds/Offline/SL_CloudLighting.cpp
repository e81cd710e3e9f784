/*
 * Lights the particles of offline clouds by sweeping them through a square raster laid across the
 * light direction. For each target cloud the raster is cleared and fitted around its world bounds,
 * and the particles of the target and of the clouds overlapping it in that projection are sorted
 * by depth along the direction. Each particle first gathers the light in the cells around it, then
 * splats what it passes on, so later particles see what earlier ones left. Only the target's
 * particles keep the results. The raster needs Clear and SetProjection before any gather or splat.
 */
#include "Offline/SL_CloudLighting.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Offline/SL_OfflineCloud.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Cloud.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float k_lightOpticalDepth = 100.0f;
constexpr float k_lightAlbedo = 0.9f;
// Used twice: as a factor of the light gain in LightClouds and, through its square root 0.3, as
// the rate at which the gather width grows with distance.
constexpr float k_lightSpread = 0.09f;
constexpr float k_lightPi = 3.14159265358979f;

// Seeded on first use only. The state carries on between calls, so a second LightClouds call
// continues the sequence; a caller that needs repeatable jitter passes its own seeded generator.
utlRandom* LightingSharedGenerator()
{
    static utlRandom generator;
    static bool seeded = false;
    if (!seeded)
    {
        utlRandom_Seed(&generator, 1000);
        seeded = true;
    }
    return &generator;
}

// Maps -1..1 to a cell: -1 gives 0, 0 gives Size / 2, and 1, which would be Size, gives the last
// cell. Positions outside end in the border cells. The range is tested before the cast because
// converting an out-of-range float is undefined, and the negated test also sends a NaN, such as 0
// / 0 from a zero radius, to cell 0.
int32_t LightingCellIndex(float t)
{
    const float cell = float(slCloudLightRaster_Size) * (t + 1.0f) / 2.0f;
    if (!(cell > 0.0f))
        return 0;
    return cell >= float(slCloudLightRaster_Size - 1) ? slCloudLightRaster_Size - 1 : int32_t(cell);
}

// One particle of the sweep, found by cloud and index, so no particle array may be reordered or
// resized while the list is in use.
struct LightingWork
{
    slOfflineCloud* cloud;
    uint32_t particle;
    maVector3D world;
    float depth;
};
}  // namespace

slCloudLightingSettings::slCloudLightingSettings()
{
    slCloud_DefaultGradient(gradient);
}

void slCloudLighting_Frame(const maVector3D& L, maVector3D* side, maVector3D* up)
{
    maVector3D u(0.0f, 1.0f, 0.0f);
    if (std::fabs(maVector3D::Dot(L, u)) > 0.98f)
    {
        u = maVector3D(1.0f, 0.0f, 0.0f);
        if (std::fabs(maVector3D::Dot(L, u)) > 0.98f)
            u = maVector3D(0.0f, 0.0f, 1.0f);
    }
    *side = maVector3D_Unit(maVector3D_CrossOf(L, u));
    *up = maVector3D_Unit(maVector3D_CrossOf(*side, L));
}

void slCloudLightRaster::Clear()
{
    // Full light in every channel: a gather before the first splat returns 1.
    for (slCloudLightCell& cell : m_cells)
        cell = {1.0f, 1.0f, 1.0f, 1.0f};
}

void slCloudLightRaster::SetProjection(const maVector3D& centre, float radius, const maVector3D& origin,
                                       const maVector3D& direction)
{
    m_centre = centre;
    slCloudLighting_Frame(direction, &m_side, &m_up);
    m_size = 2.0f * radius;
    m_halfSize = radius;
    m_origin = origin;
    m_direction = direction;
    // Depth at which the bounding sphere begins. With the origin 1.1 radii before the centre, as
    // LightClouds places it, and a unit direction, this is 0.1 x radius.
    m_near = maVector3D::Dot(direction, maVector3D_Sub(centre, origin)) - radius;
}

void slCloudLightRaster::CellOf(const maVector3D& p, int32_t* column, int32_t* row) const
{
    const maVector3D d = maVector3D_Sub(p, m_centre);
    *column = LightingCellIndex(maVector3D::Dot(d, m_side) / m_halfSize);
    *row = LightingCellIndex(maVector3D::Dot(d, m_up) / m_halfSize);
}

// Width in cells of the area a particle gathers from, growing with its distance from the origin
// along the direction. At the centre of a cloud that distance is 1.1 x radius and the raster is 2
// x radius wide, so the width is 1.1 x 0.3 / 2 = 0.165 of the raster. The result stays between 1
// and the raster size.
int32_t slCloudLightRaster::SpreadCells(const maVector3D& p) const
{
    const float cells = std::fabs(maVector3D::Dot(m_direction, maVector3D_Sub(p, m_origin))) *
                        std::sqrt(k_lightSpread) * float(slCloudLightRaster_Size) / m_size;
    const int32_t spread = cells >= float(slCloudLightRaster_Size) ? slCloudLightRaster_Size
                           : cells > 0.0f                          ? int32_t(cells)
                                                                   : 0;
    return spread == 0 ? 1 : spread;
}

// Both ranges are inclusive and must not be empty, or the division would be 0 / 0.
slCloudLightCell slCloudLightRaster::Mean(int32_t c0, int32_t c1, int32_t r0, int32_t r1) const
{
    slCloudLightCell sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
        {
            const slCloudLightCell& cell = Cell(c, r);
            sum.r += cell.r;
            sum.g += cell.g;
            sum.b += cell.b;
            sum.a += cell.a;
        }
    const float n = float((c1 - c0 + 1) * (r1 - r0 + 1));
    return {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

// Averages the block around a cell, clipped to the raster, and derives four corner samples from
// its quadrants. Bit 0 of the sample index picks the high column side and bit 1 the high row side.
// Spreads of 2 and 3 both give half = 1, a 3 x 3 block away from the border.
void slCloudLightRaster::Gather(int32_t column, int32_t row, int32_t spread, slCloudLightCell* mean,
                                slCloudLightCell samples[4]) const
{
    const int32_t half = spread / 2;
    const int32_t last = slCloudLightRaster_Size - 1;
    const int32_t c0 = std::clamp(column - half, 0, last), c1 = std::clamp(column + half, 0, last);
    const int32_t r0 = std::clamp(row - half, 0, last), r1 = std::clamp(row + half, 0, last);
    *mean = Mean(c0, c1, r0, r1);
    const int32_t width = c1 - c0 + 1, height = r1 - r0 + 1;
    // A block one cell wide or high has no two halves, and Mean would get an empty range.
    if (width < 2 || height < 2)
    {
        for (int n = 0; n < 4; ++n)
            samples[n] = *mean;
        return;
    }
    // An odd width gives the extra cell to the high side: 3 columns split into 1 and 2.
    const int32_t cm = c0 + width / 2, rm = r0 + height / 2;
    // Quadrants by (high column, high row).
    const slCloudLightCell q[2][2] = {{Mean(c0, cm - 1, r0, rm - 1), Mean(c0, cm - 1, rm, r1)},
                                      {Mean(cm, c1, r0, rm - 1), Mean(cm, c1, rm, r1)}};
    for (int n = 0; n < 4; ++n)
    {
        const int hc = n & 1, hr = n >> 1;
        const slCloudLightCell& own = q[hc][hr];
        const slCloudLightCell& across = q[1 - hc][hr];
        const slCloudLightCell& along = q[hc][1 - hr];
        const slCloudLightCell& diagonal = q[1 - hc][1 - hr];
        // The weights add up to 4, so an evenly lit block keeps its value. A quadrant at 1 among
        // three at 0 gives 1.5 / 4 = 0.375.
        auto mix = [&](float slCloudLightCell::*f) {
            return (1.5f * own.*f + 0.75f * across.*f + 0.75f * along.*f + 1.0f * diagonal.*f) / 4.0f;
        };
        samples[n] = {mix(&slCloudLightCell::r), mix(&slCloudLightCell::g), mix(&slCloudLightCell::b),
                      mix(&slCloudLightCell::a)};
    }
}

// Covers the cells spanned by a square of side size centred on p and aligned with the raster's
// axes. CellOf clamps the corners, so a square beyond the edge still marks border cells.
void slCloudLightRaster::Splat(const maVector3D& p, float size, const slCloudLightCell& colour)
{
    const maVector3D s = maVector3D_Scaled(m_side, size * 0.5f), u = maVector3D_Scaled(m_up, size * 0.5f);
    int32_t c0 = slCloudLightRaster_Size, c1 = -1, r0 = slCloudLightRaster_Size, r1 = -1;
    for (int corner = 0; corner < 4; ++corner)
    {
        const maVector3D q = maVector3D_Add(maVector3D_Add(p, (corner & 1) ? s : maVector3D_Scaled(s, -1.0f)),
                                           (corner & 2) ? u : maVector3D_Scaled(u, -1.0f));
        int32_t c, r;
        CellOf(q, &c, &r);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
        {
            slCloudLightCell& cell = Cell(c, r);
            // The old content is scaled by the splat's alpha before the colour is added.
            // LightClouds passes exp(-100), so there the splat practically replaces the cell.
            cell.r = cell.r * colour.a + colour.r;
            cell.g = cell.g * colour.a + colour.g;
            cell.b = cell.b * colour.a + colour.b;
            cell.a = cell.a * colour.a + colour.a;
        }
}

void slCloudLighting_LightClouds(const slCloudLightingSettings& settings, slOfflineCloud* const* clouds,
                                 uint32_t count)
{
    utlRandom* generator = settings.jitterGenerator != nullptr ? settings.jitterGenerator : LightingSharedGenerator();
    const maVector3D L = settings.lightDirection;
    const float k = k_lightOpticalDepth * k_lightAlbedo / (4.0f * k_lightPi);
    const float A = std::exp(-k_lightOpticalDepth);
    // k is 100 x 0.9 / (4 pi) = 7.162, so scale is about 0.645.
    const float scale = k * k_lightSpread;
    auto raster = std::make_unique<slCloudLightRaster>();
    std::vector<LightingWork> work;
    std::vector<slOfflineCloud*> listed;
    for (uint32_t t = 0; t < count; ++t)
    {
        slOfflineCloud* target = clouds[t];
        target->UpdateWorldBounds();
        const maAlignedBox& bounds = target->GetWorldBounds();
        // Half the diagonal of the box, so the raster's square holds the whole box from any light
        // direction.
        const float r = 0.5f * maVector3D::Length(maVector3D_Sub(bounds.max, bounds.min));
        const maVector3D c = maAlignedBox_Centre(bounds);
        const maVector3D o = maVector3D_Sub(c, maVector3D_Scaled(L, 1.1f * r));
        raster->Clear();
        raster->SetProjection(c, r, o, L);

        listed.assign(1, target);
        for (uint32_t j = 0; j < count; ++j)
        {
            if (j == t)
                continue;
            slOfflineCloud* other = clouds[j];
            other->UpdateWorldBounds();
            const maAlignedBox& b = other->GetWorldBounds();
            // Projects the eight corners of the other cloud's box onto the raster axes to get its
            // extent there, relative to the target's centre.
            float sideLo = 3.4e38f, sideHi = -3.4e38f, upLo = 3.4e38f, upHi = -3.4e38f;
            for (int corner = 0; corner < 8; ++corner)
            {
                const maVector3D q((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                                   (corner & 4) ? b.max.z : b.min.z);
                const maVector3D d = maVector3D_Sub(q, c);
                const float s = maVector3D::Dot(d, raster->GetSide()), u = maVector3D::Dot(d, raster->GetUp());
                sideLo = std::min(sideLo, s);
                sideHi = std::max(sideHi, s);
                upLo = std::min(upLo, u);
                upHi = std::max(upHi, u);
            }
            // Only overlap across the light counts; the position along L is not tested, so clouds
            // on either side of the target are listed. Extents that merely touch the square's edge
            // are left out.
            if (sideHi > -r && sideLo < r && upHi > -r && upLo < r)
                listed.push_back(other);
        }

        // Only the target's own particles are reset; occluders are splatted as they are.
        work.clear();
        for (slOfflineCloud* cloud : listed)
        {
            std::vector<slOfflineCloudParticle>& particles = cloud->Particles();
            for (uint32_t i = 0; i < particles.size(); ++i)
            {
                slOfflineCloudParticle& particle = particles[i];
                maVector3D P;
                maMatrix4x4_TransformPoint(&P, cloud->GetWorldTransform(), particle.position);
                const float depth = maVector3D::Dot(L, maVector3D_Sub(P, o));
                if (cloud == target)
                {
                    particle.lightDepth = depth;
                    particle.colourA = settings.secondColour;
                    particle.colourB = maVector3D(1.0f, 1.0f, 1.0f);
                    // Drawn in stored particle order before the sweep is sorted, so that order
                    // decides which particle gets which jitter.
                    for (float& value : particle.cornerValues)
                        value = utlRandomRange(generator, -settings.jitterSpread, settings.jitterSpread);
                }
                work.push_back({cloud, i, P, depth});
            }
        }
        // Greatest depth along L first. Equal depths keep their listed order, which puts the
        // target's particles ahead of the others.
        std::stable_sort(work.begin(), work.end(),
                         [](const LightingWork& a, const LightingWork& b) { return a.depth > b.depth; });

        for (const LightingWork& item : work)
        {
            slOfflineCloudParticle& particle = item.cloud->Particles()[item.particle];
            int32_t column, row;
            raster->CellOf(item.world, &column, &row);
            slCloudLightCell G, samples[4];
            // Gathering has to come before this particle's own splat, or it would be lit by what
            // it has just written.
            raster->Gather(column, row, raster->SpreadCells(item.world), &G, samples);
            const slCloudLightCell& S = samples[3];
            // On a cleared raster S is 1 and the splat is 1.5 x 0.645 = 0.967; a particle
            // gathering only from cells so covered passes on 0.967 x 0.967 = 0.935. Light thus
            // fades layer by layer, and the cap keeps it at 1 or below.
            const slCloudLightCell splat = {std::min(1.5f * S.r * scale, 1.0f), std::min(1.5f * S.g * scale, 1.0f),
                                            std::min(1.5f * S.b * scale, 1.0f), A};
            raster->Splat(item.world, particle.size, splat);
            if (item.cloud != target)
                continue;
            const maVector3D& colour = settings.lightColour;
            // The particle as a whole gets the block's mean, its corners the four weighted
            // samples, all tinted by the light colour.
            particle.colourB = maVector3D(G.r * scale * colour.x, G.g * scale * colour.y, G.b * scale * colour.z);
            for (int n = 0; n < 4; ++n)
                particle.cornerLight[n] = maVector3D(samples[n].r * scale * colour.x, samples[n].g * scale * colour.y,
                                                     samples[n].b * scale * colour.z);
        }
        std::vector<slOfflineCloudParticle>& own = target->Particles();
        // Has to wait until the sweep is over, since the work list refers to these particles by
        // index.
        std::stable_sort(own.begin(), own.end(), [](const slOfflineCloudParticle& a, const slOfflineCloudParticle& b) {
            return a.lightDepth > b.lightDepth;
        });
    }
}
