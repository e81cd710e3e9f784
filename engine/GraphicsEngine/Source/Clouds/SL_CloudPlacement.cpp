/*
 * Grows rectangles on one channel of a density map and turns each into a cloud centre with one
 * box. Place drives the work: Begin derives a cell grid from the sample size, Grow walks a square
 * spiral out from a seed point, and an accepted rectangle marks its cells taken so that later
 * seeds there are skipped. End frees the grid and the candidates, while the results add up over
 * calls until Clear. The grid is indexed unchecked, so the cell functions and Grow may run only
 * between a successful Begin and End.
 */
#include "SL_CloudPlacement.h"

#include <algorithm>
#include <cmath>

#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "Tracing/CR_Log.h"

namespace
{
// A grid finer than this a side is refused (the sample size is a setting).
constexpr double k_placementMaxGridSide = 4096.0;
// A seed's raw density must be above this, so exactly 0.1 is passed over. It also keeps the seed
// density that Grow divides by above zero when Place calls it.
constexpr float k_placementSeedDensity = 0.1f;
}  // namespace

float slCloudPlacement::Raw(float u, float v) const
{
    return m_map->SampleBilinear(u, v, m_channel);
}

// Grow judges each side of a ring by this shaped value but the rectangle as a whole by the raw
// one; Place scales the box height with it.
float slCloudPlacement::Shaped(float raw) const
{
    return slCloudDensityMap_HeightRatioFromDensity(raw, m_properties->MinimumVolumeHeightRatio);
}

// Clamps to the grid, so points outside the map land in border cells and a NaN in column or row 0.
// The last column also takes the strip lost by rounding the width down: with a cell of 0.3 the
// grid is 3 wide, and u = 0.95 gives 3.17, held to column 2.
int32_t slCloudPlacement::CellIndex(float u, float v) const
{
    const float cu = u / m_cellU, cv = v / m_cellV;
    const int32_t column = cu >= float(m_gridWidth - 1) ? m_gridWidth - 1 : (cu > 0.0f ? int32_t(cu) : 0);
    const int32_t row = cv >= float(m_gridHeight - 1) ? m_gridHeight - 1 : (cv > 0.0f ? int32_t(cv) : 0);
    return row * m_gridWidth + column;
}

uint8_t slCloudPlacement::GetCell(float u, float v) const
{
    return m_grid[size_t(CellIndex(u, v))];
}

void slCloudPlacement::SetCell(float u, float v, uint8_t value)
{
    m_grid[size_t(CellIndex(u, v))] = value;
}

void slCloudPlacement::SetCells(float u0, float v0, float u1, float v1, uint8_t value)
{
    // The corners may come in either order. Each index is split back into column and row: 23 on a
    // grid 10 wide is column 3, row 2.
    const int32_t a = CellIndex(u0, v0), b = CellIndex(u1, v1);
    const int32_t c0 = std::min(a % m_gridWidth, b % m_gridWidth), c1 = std::max(a % m_gridWidth, b % m_gridWidth);
    const int32_t r0 = std::min(a / m_gridWidth, b / m_gridWidth), r1 = std::max(a / m_gridWidth, b / m_gridWidth);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            m_grid[size_t(r * m_gridWidth + c)] = value;
}

bool slCloudPlacement::Begin(const slCloudGenerationProperties& properties, const slCloudDensityMap& map,
                             uint8_t channel)
{
    m_properties = &properties;
    m_map = &map;
    m_channel = channel;
    // World sample size over world map size is the cell in map units: 64 over 8192 is 1/128, hence
    // 128 cells on that axis.
    m_cellU = properties.SampleSize / properties.Scale.x;
    m_cellV = properties.SampleSize / properties.Scale.z;
    const double width = std::floor(1.0 / double(m_cellU)), height = std::floor(1.0 / double(m_cellV));
    // Negated so that a NaN size or scale is refused too. The limits are tested in double before
    // the casts to int32_t, which the infinite width of a zero cell must not reach.
    if (!(m_cellU > 0.0f && m_cellV > 0.0f && width >= 1.0 && height >= 1.0 && width <= k_placementMaxGridSide &&
          height <= k_placementMaxGridSide))
    {
        crLog_Warning("slCloudPlacement: sample size %g over a %g x %g map gives no usable grid\n",
                      double(properties.SampleSize), double(properties.Scale.x), double(properties.Scale.z));
        m_gridWidth = m_gridHeight = 0;
        m_grid.clear();
        return false;
    }
    m_gridWidth = int32_t(width);
    m_gridHeight = int32_t(height);
    m_grid.assign(size_t(m_gridWidth) * size_t(m_gridHeight), 1);
    return true;
}

// Leaves m_results alone. m_map and m_properties stay set but point at the caller's objects, so
// they must not be used after this.
void slCloudPlacement::End()
{
    m_candidates.clear();
    m_candidates.shrink_to_fit();
    m_grid.clear();
    m_grid.shrink_to_fit();
}

// Returns false, with the grid unchanged, when the rectangle ends up shorter than MinCloudSize on
// either axis; out is written even then.
bool slCloudPlacement::Grow(float us, float vs, slCloudPlacementCandidate* out)
{
    const slCloudGenerationProperties& p = *m_properties;
    const float s = Raw(us, vs);
    const float t = Shaped(s);
    float uMin = us, uMax = us, vMin = vs, vMax = vs;
    // How far each edge may still move: the map border at first, pulled in to the current extent
    // once that edge is closed.
    float uLo = 0.0f, uHi = 1.0f, vLo = 0.0f, vHi = 1.0f;
    struct Point
    {
        float u, v;
    };
    std::vector<Point> sampled{{us, vs}};

    slCloudPlacementCandidate& r = *out;
    auto record = [&]() {
        r.vMin = vMin;
        r.vMax = vMax;
        r.uMin = uMin;
        r.uMax = uMax;
        r.width = (uMax - uMin) * p.Scale.x;
        r.aspect = (uMax - uMin) / (vMax - vMin);
        r.centreU = (uMin + uMax) * 0.5f;
        r.centreV = (vMin + vMax) * 0.5f;
        r.centre = maVector3D(r.centreU * p.Scale.x, 0.0f, r.centreV * p.Scale.z);
    };
    // Values of the bare seed, which stand when no ring is walked, since record runs only at the
    // end of a ring.
    r.centreU = us;
    r.centreV = vs;
    r.centre = maVector3D(us * p.Scale.x, 0.0f, vs * p.Scale.z);
    r.width = p.SampleSize;
    r.seedDensity = s;
    r.aspect = 1.0f;
    r.vMin = r.vMax = vs;
    r.uMin = r.uMax = us;

    if (p.FinishCloudDensityThreshold < 1.0f)
    {
        float cu = us, cv = vs;
        // The ring at which the spiral has left the unit square on every side for certain.
        const int32_t lastRing = int32_t(std::max(1.0f / m_cellU, 1.0f / m_cellV)) + 2;
        for (int32_t ring = 1; ring <= lastRing; ++ring)
        {
            for (int32_t side = 0; side < 4; ++side)
            {
                // Sides go +u, +v, -u, -v. Ring 1 takes 1, 1, 2, 2 steps and ends one cell before
                // the seed on both axes; ring 2 takes 3, 3, 4, 4 and ends two cells before it.
                const int32_t steps = side < 2 ? 2 * ring - 1 : 2 * ring;
                const float du = side == 0 ? m_cellU : (side == 2 ? -m_cellU : 0.0f);
                const float dv = side == 1 ? m_cellV : (side == 3 ? -m_cellV : 0.0f);
                // The row or column the side runs along, against the limit of the edge it lies on.
                const bool beyond = side == 0 ? cv < vLo : side == 1 ? cu > uHi : side == 2 ? cv > vHi : cu < uLo;
                float sum = 0.0f;
                int32_t tested = 0, taken = 0;
                // A closed edge is not sampled again, but the walk still crosses the whole side so
                // that the next one starts at the right corner.
                if (beyond)
                {
                    cu += du * float(steps);
                    cv += dv * float(steps);
                }
                else
                {
                    for (int32_t step = 0; step < steps; ++step)
                    {
                        cu += du;
                        cv += dv;
                        if (cu >= uLo && cu <= uHi && cv >= vLo && cv <= vHi)
                        {
                            ++tested;
                            // A taken cell counts as tested but adds nothing to the sum, so it
                            // also pulls the side's average down.
                            if (GetCell(cu, cv) != 0)
                            {
                                sum += Shaped(Raw(cu, cv));
                                sampled.push_back({cu, cv});
                            }
                            else
                                ++taken;
                        }
                        const bool atLimit = side == 0 ? cu >= uHi : side == 1 ? cv >= vHi : side == 2 ? cu <= uLo : cv <= vLo;
                        if (atLimit)
                        {
                            // Nothing past the limit is sampled, so the rest is jumped: with 5
                            // steps and the limit met at step 1, the other 3 are added at once.
                            const int32_t rest = steps - step - 1;
                            cu += du * float(rest);
                            cv += dv * float(rest);
                            break;
                        }
                    }
                }
                // The end of a side sets the edge the next side runs along: side 0 ends at the new
                // uMax, where side 1 begins. Skipped sides do this too.
                if (side == 0)
                    uMax = std::min(std::max(uMax, cu), uHi);
                else if (side == 1)
                    vMax = std::min(std::max(vMax, cv), vHi);
                else if (side == 2)
                    uMin = std::max(std::min(uMin, cu), uLo);
                else
                    vMin = std::max(std::min(vMin, cv), vLo);
                if (tested > 0)
                {
                    // Mean shaped density of the side relative to the seed's: a sum of 1.2 over 4
                    // tested cells with t = 0.6 gives 0.5.
                    const float a = (sum / float(tested)) / t;
                    const bool invalid = float(taken) / float(tested) > p.FinishEdgeValidityTolerance &&
                                         taken >= p.FinishEdgeMinimumInvalid;
                    if (a < p.FinishEdgeDensityThreshold || invalid)
                    {
                        // The failing row or column stays in the rectangle; the next ring's pass
                        // along this edge lies beyond the limit and is skipped.
                        if (side == 0)
                            vLo = vMin;
                        else if (side == 1)
                            uHi = uMax;
                        else if (side == 2)
                            vHi = vMax;
                        else
                            uLo = uMin;
                    }
                }
            }
            record();
            float rawSum = 0.0f;
            for (const Point& point : sampled)
                if (point.u >= 0.0f && point.u <= 1.0f && point.v >= 0.0f && point.v <= 1.0f &&
                    GetCell(point.u, point.v) != 0)
                    rawSum += Raw(point.u, point.v);
            const float d = rawSum / s / float(sampled.size());
            // Exact comparison works because limits are copied from extents and extents are
            // clamped to limits. An edge stopped by the map border counts as closed as well.
            const bool closed = uLo == uMin && uHi == uMax && vLo == vMin && vHi == vMax;
            // Size is tested after a whole ring, so it can overshoot: with samples of 100 and a
            // maximum of 500, an unhindered rectangle goes 200, 400, 600 and stops there.
            if (closed || (uMax - uMin) * p.Scale.x >= p.MaxCloudSize || (vMax - vMin) * p.Scale.z >= p.MaxCloudSize ||
                !(d > p.FinishCloudDensityThreshold))
                break;
        }
    }
    if (!((uMax - uMin) * p.Scale.x >= p.MinCloudSize && (vMax - vMin) * p.Scale.z >= p.MinCloudSize))
        return false;
    SetCells(uMin, vMin, uMax, vMax, 0);
    return true;
}

void slCloudPlacement::Place(const slCloudGenerationProperties& properties, const slCloudDensityMap& map,
                             uint8_t channel)
{
    m_candidates.clear();
    m_candidates.reserve(slCloudPlacement_MaxCandidates);
    m_results.reserve(size_t(channel + 1) * slCloudPlacement_MaxCandidates);
    if (!Begin(properties, map, channel))
        return End();
    // Goes from the last sample to the first; decrementing inside the test lets the unsigned index
    // end at 0 and copes with an empty list. Refused seeds do not count towards the cap.
    for (uint32_t i = map.GetSampleCount(channel); i-- > 0 && m_candidates.size() < slCloudPlacement_MaxCandidates;)
    {
        float u, v;
        map.GetSample(i, channel, &u, &v);
        if (!(Raw(u, v) > k_placementSeedDensity) || GetCell(u, v) == 0)
            continue;
        slCloudPlacementCandidate candidate;
        if (Grow(u, v, &candidate))
            m_candidates.push_back(candidate);
    }
    for (const slCloudPlacementCandidate& c : m_candidates)
    {
        slCloudPlacementResult result;
        result.centre = c.centre;
        result.channel = channel;
        const float h = Shaped(c.seedDensity);
        slCloudPlacementBox box;
        box.offset = maVector3D(0.0f, 0.0f, 0.0f);
        box.size = maVector3D((c.uMax - c.uMin) * properties.Scale.x, properties.Scale.y * h,
                              (c.vMax - c.vMin) * properties.Scale.z);
        // A seed density of 0.3 gives 0.6; from 0.5 upwards the box is at full opacity.
        box.opacity = std::min(2.0f * c.seedDensity, 1.0f);
        box.heightFactor = h;
        result.boxes.push_back(box);
        m_results.push_back(std::move(result));
    }
    End();
}

void slCloudPlacement::Clear()
{
    m_results.clear();
    m_results.shrink_to_fit();
    m_candidates.clear();
    m_candidates.shrink_to_fit();
}
