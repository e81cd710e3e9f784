/*
 * Fills and queries the cityscape's grid of cells, which holds the placed buildings by value.
 * Setup sizes the grid and UpdateDerived prepares the values that point lookups read, so both must
 * run before any query. A collision query turns its shape into a cell range, walks the placements
 * there through ever finer tests and stores hits through Query::Add in shared result buffers,
 * which Query::Hand then passes to the callback. IntersectSegment is built on that path with a
 * callback that keeps the nearest hit. Damage, occupancy and the tallest top are handled by
 * separate passes over the same cells.
 */
#include "Cityscape/SL_CityScape.h"

#include <algorithm>
#include <cmath>

#include "Maths/MA_Geometry.h"
#include "Tracing/CR_Log.h"

// --- cells and grid --------------------------------------------------------------------------

void slCityScapeCell::UpdateStructureRanges()
{
    // Starting again from zero lets the ranges shrink when structures have changed; a cell without
    // structures ends at 0 for both.
    maxImpostorDistance = 0.0f;
    maxDrawDistance = 0.0f;
    const slCityScapeStructure* last = nullptr;
    for (const slCityScapePlacement& placement : placements)
    {
        const slCityScapeStructure* structure = placement.GetStructure();
        // Skips runs of the same structure only. A structure that comes back later in the list is
        // looked at again, which is harmless because taking a maximum twice changes nothing.
        if (structure == nullptr || structure == last)
            continue;
        last = structure;
        maxImpostorDistance = std::max(maxImpostorDistance, structure->LodDistances[2]);
        maxDrawDistance = std::max(maxDrawDistance, structure->LodDistances[3]);
    }
}

// A new cell's box is inside out (FLT_MAX to -FLT_MAX), so the first call takes lo and hi as they
// are and later calls can only widen it.
void slCityScapeCell::Grow(const maVector3D& lo, const maVector3D& hi)
{
    boxMin = maVector3D(std::min(boxMin.x, lo.x), std::min(boxMin.y, lo.y), std::min(boxMin.z, lo.z));
    boxMax = maVector3D(std::max(boxMax.x, hi.x), std::max(boxMax.y, hi.y), std::max(boxMax.z, hi.z));
}

// Divides the box evenly on x and z, while a cell spans the full height. For example, x from -100
// to 300 across 4 cells gives cells 100 wide. A count of zero gives size 0 rather than a division
// by zero.
void slCityScapeGrid::Setup(const maVector3D& gridOffset, const maVector3D& lo, const maVector3D& hi,
                            uint32_t acrossX, uint32_t acrossZ)
{
    cellsX = acrossX;
    cellsZ = acrossZ;
    boxMin = lo;
    boxMax = hi;
    offset = gridOffset;
    cellSize = maVector3D(acrossX != 0 ? (hi.x - lo.x) / float(acrossX) : 0.0f, hi.y - lo.y,
                          acrossZ != 0 ? (hi.z - lo.z) / float(acrossZ) : 0.0f);
    // Resizing alone would keep the old cells with their placements and boxes, so they are dropped
    // first.
    cells.clear();
    cells.resize(size_t(acrossX) * acrossZ);
    UpdateDerived();
}

// Must run again after any change to offset, boxMin, cellSize or the cell counts, because
// GetCellCoords reads only the values derived here.
void slCityScapeGrid::UpdateDerived()
{
    // A size of 0 gets the reciprocal 0 instead of infinity, so every finite point lands in cell 0
    // on that axis.
    auto reciprocal = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    reciprocalSize = maVector3D(reciprocal(cellSize.x), reciprocal(cellSize.y), reciprocal(cellSize.z));
    origin = maVector3D(offset.x + boxMin.x, offset.y + boxMin.y, offset.z + boxMin.z);
    // Converting before subtracting makes a grid without cells give -1, where unsigned arithmetic
    // would wrap to a huge value.
    lastColumn = float(cellsX) - 1.0f;
    lastRow = float(cellsZ) - 1.0f;
}

// With origin.x -100, cells 100 wide and 4 columns, x = 150 gives 2.5 and so column 2, while x =
// 900 gives 10 and is clamped to column 3. Clamping is done on the floats because converting an
// out-of-range float to an integer is undefined. Height is ignored. A grid without cells still
// answers 0, 0, so callers must check for that themselves.
void slCityScapeGrid::GetCellCoords(const maVector3D& p, int32_t* x, int32_t* z) const
{
    // NaN falls to 0 with the negatives.
    float fx = std::min((p.x - origin.x) * reciprocalSize.x, lastColumn);
    float fz = std::min((p.z - origin.z) * reciprocalSize.z, lastRow);
    if (!(fx > 0.0f))
        fx = 0.0f;
    if (!(fz > 0.0f))
        fz = 0.0f;
    *x = int32_t(fx);
    *z = int32_t(fz);
}

uint32_t slCityScapeGrid::GetCellIndex(const maVector3D& p) const
{
    int32_t x, z;
    GetCellCoords(p, &x, &z);
    return uint32_t(z) * cellsX + uint32_t(x);
}

// The extra cell on each side reaches buildings that overhang their own cell. Columns 2 to 3 of 8
// become 1 to 4. A sphere wholly outside the grid still yields the border cells, since the
// coordinates are clamped, so callers need their own distance test.
void slCityScapeGrid::GetCellRangeOfSphere(const maVector3D& centre, float radius, int32_t* x0, int32_t* z0,
                                           int32_t* x1, int32_t* z1) const
{
    GetCellCoords(maVector3D(centre.x - radius, centre.y, centre.z - radius), x0, z0);
    GetCellCoords(maVector3D(centre.x + radius, centre.y, centre.z + radius), x1, z1);
    *x0 = std::max(*x0 - 1, 0);
    *z0 = std::max(*z0 - 1, 0);
    *x1 = std::min(*x1 + 1, int32_t(cellsX) - 1);
    *z1 = std::min(*z1 + 1, int32_t(cellsZ) - 1);
}

void slCityScapeGrid::GetCellRangeOfVolume(const maVector3D& lo, const maVector3D& hi, int32_t* x0, int32_t* z0,
                                           int32_t* x1, int32_t* z1) const
{
    // Only x and z are clamped; the heights pass through unused, because cells are not divided
    // vertically.
    const maVector3D a(std::max(lo.x, boxMin.x), lo.y, std::max(lo.z, boxMin.z));
    const maVector3D b(std::min(hi.x, boxMax.x), hi.y, std::min(hi.z, boxMax.z));
    GetCellCoords(a, x0, z0);
    GetCellCoords(b, x1, z1);
    *x0 = std::max(*x0 - 1, 0);
    *z0 = std::max(*z0 - 1, 0);
    *x1 = std::min(*x1 + 1, int32_t(cellsX) - 1);
    *z1 = std::min(*z1 + 1, int32_t(cellsZ) - 1);
}

// --- cityscape -------------------------------------------------------------------------------

slCityScape::slCityScape()
{
    m_lodScale = ComputeLodScale(1.0471976f);
    // Starting 2 away from the current scale keeps the two values different, so comparing them
    // cannot suggest that the scale was already handed on.
    m_lastHandedLodScale = m_lodScale + 2.0f;
    // Without this the cityscape's own buffers would have room for no hits, and Add would refuse
    // the first one whenever no shared buffers are hooked in.
    SetMaxCollisionResults(DefaultMaxCollisionResults);
}

// The pre-cull type is only declared here, so it is freed through the function stored along with
// it.
slCityScape::~slCityScape()
{
    if (m_precull != nullptr && m_releasePrecull != nullptr)
        m_releasePrecull(m_precull);
}

float slCityScape::ComputeLodScale(float fieldOfView) const
{
    const float x = std::max(fieldOfView, 0.4363323f);
    // A quadratic in the field of view: 1.0471976 gives about 0.97, and the smallest input let
    // through gives about 0.40. The curve turns downwards for large inputs and is negative from
    // about 18.6, which is where the 0.01 floor keeps the scale positive.
    const float scale = LodCurve1 * x + LodCurve0 + LodCurve2 * x * x;
    return scale <= 0.01f ? 0.01f : scale;
}

uint32_t slCityScape::GetMemoryUsage() const
{
    // An estimate from fixed sizes per cell and per placement. It counts entries, not reserved
    // capacity, and leaves out the managed table and the collision buffers.
    uint32_t bytes = 104;
    for (const slCityScapeCell& cell : m_grid.cells)
        bytes += 48 + 36 * uint32_t(cell.placements.size());
    return bytes + uint32_t(m_occupancy.size());
}

uint32_t slCityScape::GetPlacementCount() const
{
    uint32_t count = 0;
    for (const slCityScapeCell& cell : m_grid.cells)
        count += uint32_t(cell.placements.size());
    return count;
}

// One bit per cell, lowest bit first: cell 10 is bit 2 of byte 1. The bits are a snapshot, so this
// must run again after placements are added or removed.
void slCityScape::BuildOccupancy()
{
    const size_t count = m_grid.cells.size();
    m_occupancy.assign(count / 8 + 1, 0);
    for (size_t i = 0; i < count; ++i)
        if (!m_grid.cells[i].placements.empty())
            m_occupancy[i / 8] = uint8_t(m_occupancy[i / 8] | (1u << (i % 8)));
}

// Ends the life of every placement, so pointers and ids obtained earlier must not be used
// afterwards. The grid's column and row counts stay as they were.
void slCityScape::ReleaseCells()
{
    m_grid.cells.clear();
    m_grid.cells.shrink_to_fit();
    m_occupancy.clear();
}

float slCityScape::GetHighestCellTop() const
{
    float top = -FLT_MAX;
    for (const slCityScapeCell& cell : m_grid.cells)
        top = std::max(top, cell.boxMax.y);
    return top;
}

void slCityScape::ComputeTallestStructureTop()
{
    float top = NoStructureTop;
    // The flag lets a first top below NoStructureTop count: a lone structure with top -1200 gives
    // -1200, not -1000.
    bool any = false;
    for (const slCityScapeCell& cell : m_grid.cells)
        for (const slCityScapePlacement& placement : cell.placements)
            if (const slCityScapeStructure* structure = placement.GetStructure())
            {
                top = any ? std::max(top, structure->BoundingBox[4]) : structure->BoundingBox[4];
                any = true;
            }
    m_tallestStructureTop = top;
}

// The default id fails the bounds test like any other bad one, so it yields null and a report.
slCityScapePlacement* slCityScape::GetPlacement(const slCityScapePlacementId& id) const
{
    if (id.cellIndex < m_grid.cells.size() && id.entryIndex < m_grid.cells[id.cellIndex].placements.size())
        return const_cast<slCityScapePlacement*>(&m_grid.cells[id.cellIndex].placements[id.entryIndex]);
    static int32_t s_occurrence = 0;
    crLog_WarningRepeated(++s_occurrence, "?? slCityScape::GetPlacement(%u, %u) is outside the cityscape",
                          id.cellIndex, id.entryIndex);
    return nullptr;
}

// Looks the id up in the managed table and then checks the cell and entry found, so a table row
// pointing outside the grid also ends in null, with the other overload's report.
slCityScapePlacement* slCityScape::GetPlacement(int32_t placementId) const
{
    const slCityScapePlacementId id = FindManagedPlacement(uint32_t(placementId));
    if (!id.IsValid())
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? slCityScape: no managed placement %i", placementId);
        return nullptr;
    }
    return GetPlacement(id);
}

// Checks the bounds before calling GetPlacement so that probing for a missing entry stays silent.
slCityScapePlacement* slCityScape::GetPlacementInCell(int32_t cell, int32_t index) const
{
    if (cell < 0 || index < 0)
        return nullptr;
    const slCityScapePlacementId id{uint32_t(cell), uint32_t(index)};
    if (id.cellIndex >= m_grid.cells.size() || id.entryIndex >= m_grid.cells[id.cellIndex].placements.size())
        return nullptr;
    return GetPlacement(id);
}

void slCityScape::FindPlacementsInSphere(const maVector3D& centre, float radius,
                                         std::vector<std::pair<int32_t, int32_t>>& found) const
{
    // ReleaseCells leaves the column and row counts in place, so without this test the range below
    // would index an empty vector.
    if (m_grid.cells.empty())
        return;
    int32_t x0, z0, x1, z1;
    m_grid.GetCellRangeOfSphere(centre, radius, &x0, &z0, &x1, &z1);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const uint32_t cellIndex = uint32_t(z) * m_grid.cellsX + uint32_t(x);
            const slCityScapeCell& cell = m_grid.cells[cellIndex];
            for (size_t k = 0; k < cell.placements.size(); ++k)
                if (cell.placements[k].GetStructure() != nullptr &&
                    maVector3D::Distance(cell.placements[k].position, centre) <= radius)
                    found.emplace_back(int32_t(cellIndex), int32_t(k));
        }
}

// With total health 100 and 70 already taken, an amount of 30 returns true and 29 returns false. A
// placement already at or past its total takes no more damage and answers by the flag alone; a
// total of 0 counts as that case.
bool slCityScape::DamagePlacement(const slCityScapePlacementId& id, uint16_t amount, bool noReport)
{
    slCityScapePlacement* placement = GetPlacement(id);
    if (placement == nullptr)
        return false;
    const uint16_t total = placement->GetTotalHealth();
    if (placement->GetDamageTaken() >= total)
        return !noReport;
    // Decided before ApplyDamage, while the damage taken is still the old value. The sum is 32
    // bits wide, so 65000 + 1000 stays 66000 instead of wrapping to 464.
    const bool destroys = uint32_t(placement->GetDamageTaken()) + amount >= total && !noReport;
    placement->ApplyDamage(amount);
    return destroys && total != slCityScapePlacement::Indestructible;
}

void slCityScape::SetAllDamageStates(int32_t state)
{
    for (slCityScapeCell& cell : m_grid.cells)
        for (slCityScapePlacement& placement : cell.placements)
            placement.SetDamageState(state);
}

void slCityScape::ResetAllDamage()
{
    for (slCityScapeCell& cell : m_grid.cells)
        for (slCityScapePlacement& placement : cell.placements)
            placement.ResetDamage();
}

// Matches by pointer, so only placements that use this very structure object are touched.
void slCityScape::RefreshStructureHealth(const slCityScapeStructure* structure)
{
    for (slCityScapeCell& cell : m_grid.cells)
        for (slCityScapePlacement& placement : cell.placements)
            if (placement.GetStructure() == structure)
            {
                placement.SetTotalHealth(0);
                placement.SetDamageState(placement.GetDamageState());
            }
}

// A linear search in table order: the first row wins if an id occurs twice, and an unknown id
// gives the invalid default.
slCityScapePlacementId slCityScape::FindManagedPlacement(uint32_t id) const
{
    for (const slCityScapeManagedPlacement& entry : m_managed)
        if (entry.id == id)
            return {entry.cellIndex, entry.entryIndex};
    return {};
}

int32_t slCityScape::FindManagedPlacementId(uint32_t cellIndex, uint32_t entryIndex) const
{
    for (const slCityScapeManagedPlacement& entry : m_managed)
        if (entry.cellIndex == cellIndex && entry.entryIndex == entryIndex)
            return int32_t(entry.id);
    return -1;
}

// --- collision -------------------------------------------------------------------------------

void slCityScape::SetMaxCollisionResults(uint32_t count) { m_ownResults.Resize(count); }

bool slCityScape::Query::Add(uint32_t cellIndex, size_t entry, slCityScapePlacement& placement,
                             const slCityScapeHitRecord& hit)
{
    slCityScapeCollisionResults& results = cityscape->Results();
    // Tested only when another hit arrives, so with 512 slots the 512th hit is stored quietly and
    // the 513th brings the warning and ends the walk.
    if (count >= results.GetMax())
    {
        crLog_Warning("s_collisionResults_Max for slCityScape::Collide() has been reached. Returning.");
        return false;
    }
    // The three arrays run in parallel, and entries from count onwards may be left over from
    // earlier queries.
    results.placements[count] = &placement;
    results.ids[count] = {cellIndex, uint32_t(entry)};
    results.hits[count] = hit;
    ++count;
    return true;
}

// Called with a count of 0 too. A callback must not start another query on the same buffers while
// it still reads these, since that query fills them again from index 0.
int32_t slCityScape::Query::Hand() const
{
    slCityScapeCollisionResults& results = cityscape->Results();
    return callback(cityscape, userData, userDataSize, count, results.placements.data(), results.ids.data(), &kind,
                    results.hits.data());
}

void slCityScape::CollideSegment(const maVector3D& start, const maVector3D& end, bool exact,
                                 slCityScapeCollideCallback callback, void* userData, uint32_t userDataSize)
{
    // Here the callback is not called at all for a grid without cells, unlike in CollideSphere.
    if (callback == nullptr || m_grid.cells.empty())
        return;
    Query query{this, callback, userData, userDataSize, slCityScapeCollide_Segment};
    maVector3D direction;
    maVector3D::Subtract(&direction, end, start);
    const float length = maVector3D::Length(direction);
    // Written as a negation so that a NaN length is caught as well, before the divisions below.
    if (!(length > 0.0f)) // a zero-length segment hits nothing
    {
        query.Hand();
        return;
    }
    const maVector3D unit(direction.x / length, direction.y / length, direction.z / length);
    // The segment's x and z extent is widened by half a cell each way. With origin 0 and cells 100
    // wide, x from 120 to 180 becomes 70 to 230, which is columns 0 to 2.
    const float halfX = m_grid.cellSize.x * 0.5f, halfZ = m_grid.cellSize.z * 0.5f;
    int32_t x0, z0, x1, z1;
    m_grid.GetCellCoords(maVector3D(std::min(start.x, end.x) - halfX, 0.0f, std::min(start.z, end.z) - halfZ), &x0, &z0);
    m_grid.GetCellCoords(maVector3D(std::max(start.x, end.x) + halfX, 0.0f, std::max(start.z, end.z) + halfZ), &x1, &z1);
    // The range is the whole rectangle around the segment, so the box test drops the cells a
    // slanted segment misses. It relies on each cell box enclosing its buildings. In the visitor,
    // returning true means carry on with the next placement.
    WalkCells(
        x0, z0, x1, z1, [&](const slCityScapeCell& cell) { return maSegment_IntersectsBox(start, end, cell.boxMin, cell.boxMax); },
        [&](uint32_t cellIndex, size_t k, slCityScapePlacement& placement, const slCityScapeStructure& structure) {
            if (placement.GetDamageState() == slCityScapePlacement::State_Destroyed)
                return true;
            maVector3D centre;
            placement.TransformPoint(&centre, structure.Centre);
            const float radius = placement.ScaleRadius(structure.Radius);
            // A cheap rejection by bounding sphere before the ends are moved into the placement's
            // frame.
            if (maSegment_SphereContact(nullptr, start, unit, length, centre, radius * radius) == 0)
                return true;
            maVector3D localStart, localEnd, normal;
            // In the placement's own frame the structure's box is axis-aligned. The parameter is a
            // fraction of the segment, so it holds for the world segment too, but the box normal
            // stays local.
            placement.WorldToLocal(&localStart, start);
            placement.WorldToLocal(&localEnd, end);
            float parameter = 0.0f;
            if (!maSegment_IntersectBox(&parameter, localStart, localEnd, structure.GetBoundsMin(),
                                        structure.GetBoundsMax(), &normal))
                return true;
            if (exact && structure.Collision != nullptr && slCityScape_ExactSegmentHook != nullptr &&
                !slCityScape_ExactSegmentHook(placement, start, end, &parameter, &normal))
                return true;
            // Hits are stored in walk order, not sorted along the segment.
            return query.Add(cellIndex, k, placement, slCityScapeHitRecord{0.0f, normal, parameter});
        });
    query.Hand();
}

int32_t slCityScape::CollideSphere(const maVector3D& centre, float radius, slCityScapeCollideCallback callback,
                                   void* userData, uint32_t userDataSize)
{
    if (callback == nullptr)
        return 0;
    Query query{this, callback, userData, userDataSize, slCityScapeCollide_Sphere};
    if (m_grid.cells.empty())
        return query.Hand();
    int32_t x0, z0, x1, z1;
    m_grid.GetCellRangeOfSphere(centre, radius, &x0, &z0, &x1, &z1);
    WalkCells(
        x0, z0, x1, z1,
        [&](const slCityScapeCell& cell) {
            return maAlignedBox_WithinDistance(maAlignedBox{cell.boxMin, cell.boxMax}, centre, radius * radius);
        },
        [&](uint32_t cellIndex, size_t k, slCityScapePlacement& placement, const slCityScapeStructure& structure) {
            maVector3D sphereCentre;
            placement.TransformPoint(&sphereCentre, structure.Centre);
            const float sphereRadius = placement.ScaleRadius(structure.Radius);
            maVector3D d;
            maVector3D::Subtract(&d, sphereCentre, centre);
            // Compares squares to avoid a root. Spheres that merely touch are rejected: radii 10
            // and 5 need a centre distance below 15.
            if ((radius + sphereRadius) * (radius + sphereRadius) <= maVector3D::LengthSquared(d))
                return true;
            maVector3D local;
            placement.WorldToLocal(&local, centre);
            const float sx = slCityScapePlacement::DecodeScale(placement.scaleX);
            const float sz = slCityScapePlacement::DecodeScale(placement.scaleZ);
            const float* box = structure.BoundingBox;
            // Signed offsets from the query centre to the box faces, with x and z scaled back to
            // world size. For a box from -10 to 10, scale 2 and local x = 13, lo is -46 and hi is
            // -6, so the loop adds 36. An axis on which the centre lies between the faces adds
            // nothing.
            const float lo[3] = {(box[0] - local.x) * sx, box[1] - local.y, (box[2] - local.z) * sz};
            const float hi[3] = {(box[3] - local.x) * sx, box[4] - local.y, (box[5] - local.z) * sz};
            float distanceSquared = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                if (lo[axis] > 0.0f)
                    distanceSquared += lo[axis] * lo[axis];
                else if (hi[axis] < 0.0f)
                    distanceSquared += hi[axis] * hi[axis];
            }
            if (distanceSquared > radius * radius)
                return true;
            const float distance = std::max(0.0f, std::sqrt(distanceSquared) - sphereRadius);
            return query.Add(cellIndex, k, placement, slCityScapeHitRecord{distance, maVector3D(0, 0, 0), 0.0f});
        });
    return query.Hand();
}

namespace
{
struct slCityScapeNearestHit
{
    // Starts as the caller's limit, so a hit beyond it is never taken.
    float parameter;
    const slCityScapePlacement* placement;
    slCityScapePlacementId id;
    maVector3D normal;
};

int32_t slCityScapeKeepNearest(slCityScape*, void* userData, uint32_t, uint32_t count,
                               slCityScapePlacement* const* placements, const slCityScapePlacementId* ids,
                               const int32_t*, const slCityScapeHitRecord* hits)
{
    auto* nearest = static_cast<slCityScapeNearestHit*>(userData);
    for (uint32_t i = 0; i < count; ++i)
        if (hits[i].parameter < nearest->parameter)
            *nearest = {hits[i].parameter, placements[i], ids[i], hits[i].normal};
    return int32_t(count);
}
} // namespace

// With fraction 1 and hits at 0.6 and 0.3, the result is 0.3; on a miss fraction is left alone.
// Exact testing is off, so hits are on structure boxes. The local record can serve as user data
// because the callback runs before CollideSegment returns.
bool slCityScape::IntersectSegment(const maVector3D& start, const maVector3D& end, float& fraction,
                                   slCityScapeHit* hit) const
{
    slCityScapeNearestHit nearest{fraction, nullptr, {}, maVector3D(0, 1, 0)};
    const_cast<slCityScape*>(this)->CollideSegment(start, end, false, slCityScapeKeepNearest, &nearest,
                                                   sizeof(nearest));
    if (nearest.placement == nullptr)
        return false;
    fraction = nearest.parameter;
    if (hit != nullptr)
    {
        hit->placementId = FindManagedPlacementId(nearest.id.cellIndex, nearest.id.entryIndex);
        hit->placement = const_cast<slCityScapePlacement*>(nearest.placement);
        hit->id = nearest.id;
        // Uses the fraction just lowered, so it must come after that assignment.
        hit->point = maVector3D(start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction,
                                start.z + (end.z - start.z) * fraction);
        // The box normal in the placement's frame, turned into the world.
        const float s = slCityScapePlacement::DecodeUnit(nearest.placement->sine);
        const float c = slCityScapePlacement::DecodeUnit(nearest.placement->cosine);
        const maVector3D& n = nearest.normal;
        // A rotation about the vertical axis: sine 1 and cosine 0 turn (1, 0, 0) into (0, 0, 1).
        // Scale can be left out because a box normal lies along one axis.
        hit->normal = maVector3D(c * n.x - s * n.z, n.y, c * n.z + s * n.x);
    }
    return true;
}
