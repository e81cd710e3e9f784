/*
 * Holds clouds in a fixed array of slots and works out for each frame which of them show, in which
 * of nine tiles, and in what order they draw. PrepareFrame stores the view, has the clouds wrapped
 * round the camera, tested and listed by depth, then queues one key for each visible cloud and
 * tile. The render phase later passes that key to DrawCallback, which looks it up in the same tile
 * lists, so the lists must stay unchanged between queueing and drawing. Line queries walk the
 * slots directly. Links between records are self-relative, which lets a population be written as
 * an image, and ValidateImage checks such an image before use.
 */
#include "SL_CloudsPopulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "InPlaceData/CR_InPlaceData.h"
#include "PM_Viewport.h"
#include "SL_Cloud.h"
#include "SL_CloudMemory.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudImpostors.h"
#include "SL_CloudManager.h"
#include "SL_Clouds.h"
#include "SL_SortedRenderPhase.h"
#include "Tracing/CR_Log.h"

namespace
{
// Indexed by tile. The odd tiles, which share an edge with tile 0, count 0.8 of their distance and
// the corner tiles all of it. An edge and a corner tile both at 1000 give 800 and 1000, so the
// corner sorts as farther.
const float k_cloudTileWeights[slCloudsPopulation_TileCount] = {1.0f, 0.8f, 1.0f, 0.8f, 1.0f, 0.8f, 1.0f, 0.8f, 1.0f};

maVector3D CloudBoxMiddle(const maAlignedBox& box)
{
    return maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}

// The bounding sphere of the box moved by offset is not wholly behind any of the six planes.
bool CloudBoxVisible(const maPlane planes[6], const maAlignedBox& box, const maVector3D& offset, float* radius)
{
    const maVector3D centre = CloudBoxMiddle(box);
    const maVector3D c(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z);
    *radius = 0.5f * maVector3D::Length(maVector3D(box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z));
    // The radius is half the box diagonal: a 200 x 100 x 200 box has diagonal 300 and radius 150,
    // so a centre 160 behind a plane gives -10 and is rejected. The sphere is larger than the box,
    // so a box just outside may pass. The radius is set on either result, and TilePass uses it
    // again.
    for (int i = 0; i < 6; ++i)
        if (maPlane_DistanceToPoint(c, planes[i]) + *radius < 0.0f)
            return false;
    return true;
}

// Depth as a sort key: a NaN sorts as the nearest.
float CloudDepthKey(float depth)
{
    // A NaN compares false with everything, which would break the strict ordering that std::sort
    // requires.
    return std::isnan(depth) ? -INFINITY : depth;
}

// Moves value into [low, high] by whole steps; nothing for a step that is not a positive finite
// number (a zero extent would never get there).
float CloudWrap(float value, float low, float high, float step)
{
    // Written as a negated test so that a NaN step is refused as well.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(value))
        return value;
    // With a window of -500 to 500 and step 1000, 2600 is 2.1 steps over, takes 3 steps and lands
    // on -400.
    if (value > high)
        value -= step * std::ceil((value - high) / step);
    // The same from below: -1700 is 1.2 steps under, takes 2 steps and lands on 300. Values
    // exactly on either edge stay where they are.
    if (value < low)
        value += step * std::ceil((low - value) / step);
    return value;
}
}  // namespace

slCloudsPopulationParameters slCloudsPopulationParameters::MakeDefault()
{
    slCloudsPopulationParameters p{};
    p.style = 0;
    p.capacity = 100;
    p.carried8 = 8000.0f;
    p.baseHeight = 1500.0f;
    const float carried[16] = {8000.0f, 1200.0f, 1900.0f, 600.0f, 1800.0f, -200.0f, 200.0f, 0.2f,
                               0.6f,    0.8f,    0.8f,    0.9f,   0.99f,   1.0f,    1.25f, 0.0f};
    std::memcpy(p.carried, carried, sizeof(carried));
    // Replaces the table's last 0.0 by a derived value: the larger of 1200 and 1900 times 1.7,
    // which is 3230.
    p.carried[15] = std::max(p.carried[1], p.carried[2]) * 1.7f;  // offset 76
    p.carriedInts[0] = 11;
    p.carriedInts[1] = 11;
    const int32_t offline[4] = {4, 4, 13, 15};
    std::memcpy(p.offlineCloud, offline, sizeof(offline));
    return p;
}

// ---------------------------------------------------------------------------
// Life of a population built in code

slCloudsPopulation* slCloudsPopulation::Create(const slCloudsPopulationParameters& parameters)
{
    void* memory = slCloudMemory_Allocate(sizeof(slCloudsPopulation));
    auto* params = slCloudMemory_AllocateArray<slCloudsPopulationParameters>(1);
    auto* view = slCloudMemory_AllocateArray<slCloudsView>(1);
    // The three blocks are wanted together. If one allocation fails, those that succeeded are
    // given back and the caller gets null.
    if (memory == nullptr || params == nullptr || view == nullptr)
    {
        slCloudMemory_Free(memory);
        slCloudMemory_Free(params);
        slCloudMemory_Free(view);
        return nullptr;
    }
    slCloudsPopulation* p = new (memory) slCloudsPopulation;
    // Members not set below start at zero, including the cloud count and the list-storage flag.
    // There are no slots yet: Initialise makes them, for the capacity taken here from the
    // parameters.
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    *params = parameters;
    slCloudMemory_Link(&p->m_parameters, params);
    slCloudMemory_Link(&p->m_view, view);
    p->m_capacity = parameters.capacity;
    for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
        p->m_tileOrder[t] = uint32_t(t);
    slClouds_ForceRegeneration = false;
    return p;
}

void slCloudsPopulation::Destroy(slCloudsPopulation* population)
{
    if (population == nullptr)
        return;
    // Clear has to run while the population's own memory is still allocated, since it reads the
    // slots and lists through it.
    population->Clear();
    slCloudMemory_Free(population->m_view.Get());
    slCloudMemory_Free(population->m_parameters.Get());
    slCloudMemory_Free(population);
}

void slCloudsPopulation::ResetSlot(slCloudsSlot& slot)
{
    slot.cloud.Set(nullptr);
    // A zero direction has dot product 0 with any view direction, below the 0.99 limit in
    // ResortIfTurned, so the particles are sorted the first time the cloud is seen.
    slot.sortDirection = maVector3D(0.0f, 0.0f, 0.0f);
    slot.depth = -1.0f;
    slot.heightExtent = 0.0f;
    std::memset(slot.visible, 0, sizeof(slot.visible));
}

// Needs to run once before clouds are added. If either allocation fails both are released and the
// population stays without slots, in which state AddCloud returns false and Update does nothing.
void slCloudsPopulation::Initialise()
{
    slCloudsSlot* slots = slCloudMemory_AllocateArray<slCloudsSlot>(m_capacity);
    // One block serves all nine lists, each with room for every slot. With capacity 100 the list
    // of tile 3 starts at entry 300.
    auto* storage = slCloudMemory_AllocateArray<crRelPtr<slCloudsSlot>>(slCloudsPopulation_TileCount * m_capacity);
    if (slots == nullptr || storage == nullptr)
    {
        slCloudMemory_Free(slots);
        slCloudMemory_Free(storage);
        return;
    }
    for (uint32_t i = 0; i < m_capacity; ++i)
    {
        slCloudsSlot& slot = slots[i];
        const int32_t first = slClouds_TakeImpostorIds();
        for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
        {
            // A negative slot means no impostor slot; DrawCallback draws an impostor only for a
            // slot of 0 or more.
            slot.tiles[t].impostorSlot = -1;
            // Each slot reserves nine consecutive ids, one for each tile, so the copies of one
            // cloud in different tiles have different impostor ids.
            slot.tiles[t].impostorId = first + t;
        }
        ResetSlot(slot);
    }
    slCloudMemory_Link(&m_slots, slots);
    for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
    {
        slCloudMemory_Link(&m_tileLists[t], storage + size_t(t) * m_capacity);
        m_tileCounts[t] = 0;
    }
    // Tells Clear that the lists are a separate block to be freed through the list of tile 0.
    m_listStorage = 1;
    m_count = 0;
}

bool slCloudsPopulation::AddCloud(slCloud* cloud)
{
    // On false the cloud is not taken over, and the caller must still dispose of it.
    if (m_count >= m_capacity || !m_slots)
        return false;
    if (m_count == 0)
    {
        // The first cloud contributes its whole world box, later ones just their position. A first
        // box from x -200 to 200 and a second cloud at x 1800 give an extent of 2000, which is
        // also the distance between tiles in x.
        m_boundsMin = cloud->GetWorldBounds().min;
        m_boundsMax = cloud->GetWorldBounds().max;
    }
    else
    {
        maAlignedBox box = {m_boundsMin, m_boundsMax};
        maBoundingBox_AddPoint(&box, cloud->GetPosition());
        m_boundsMin = box.min;
        m_boundsMax = box.max;
    }
    m_extent = maVector3D(m_boundsMax.x - m_boundsMin.x, m_boundsMax.y - m_boundsMin.y, m_boundsMax.z - m_boundsMin.z);
    // From here on the population owns the cloud and Clear destroys it. Used slots are the first
    // m_count ones, without gaps.
    slCloudMemory_Link(&m_slots[m_count].cloud, cloud);
    ++m_count;
    return true;
}

void slCloudsPopulation::Clear()
{
    // A streamed image belongs to the level environment: nothing of it is freed here.
    if (!slCloudMemory_Contains(this))
        return;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        slCloud::Destroy(m_slots[i].cloud.Get());
        m_slots[i].cloud.Set(nullptr);
    }
    // Only the list of tile 0 points at the start of the shared block, so one free covers all nine
    // lists.
    if (m_listStorage != 0)
        slCloudMemory_Free(m_tileLists[0].Get());
    m_listStorage = 0;
    for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
    {
        m_tileLists[t].Set(nullptr);
        m_tileCounts[t] = 0;
    }
    // After this the population is as it was before Initialise, which has to run again before
    // clouds can be added.
    slCloudMemory_Free(m_slots.Get());
    m_slots.Set(nullptr);
    m_count = 0;
}

void slCloudsPopulation::CreateDeviceResources()
{
    // Walks the whole capacity rather than the used count, skipping slots without a cloud.
    // ValidateImage therefore checks the clouds of unused slots too.
    for (uint32_t i = 0; m_slots && i < m_capacity; ++i)
        if (slCloud* cloud = m_slots[i].cloud.Get())
            cloud->CreateVideoObjects();
}

void slCloudsPopulation::ReleaseDeviceResources()
{
    for (uint32_t i = 0; m_slots && i < m_capacity; ++i)
        if (slCloud* cloud = m_slots[i].cloud.Get())
            cloud->ReleaseVideoObjects();
}

// ---------------------------------------------------------------------------
// The frame

maVector3D slCloudsPopulation::GetTileOffset(int32_t tile, const maVector3D& e)
{
    // Tile 0 is the centre; tiles 1 to 8 go round it, starting at +z. The height never shifts.
    // With an extent of (2000, 300, 3000) tile 4 lies at (2000, 0, -3000).
    switch (tile)
    {
    case 1: return maVector3D(0.0f, 0.0f, e.z);
    case 2: return maVector3D(e.x, 0.0f, e.z);
    case 3: return maVector3D(e.x, 0.0f, 0.0f);
    case 4: return maVector3D(e.x, 0.0f, -e.z);
    case 5: return maVector3D(0.0f, 0.0f, -e.z);
    case 6: return maVector3D(-e.x, 0.0f, -e.z);
    case 7: return maVector3D(-e.x, 0.0f, 0.0f);
    case 8: return maVector3D(-e.x, 0.0f, e.z);
    default: return maVector3D(0.0f, 0.0f, 0.0f);
    }
}

void slCloudsPopulation::SetView(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                                 const maProjection& projection)
{
    // Needs the view block to exist. The camera matrix has its forward axis in row 2 and its
    // position in row 3.
    slCloudsView& v = *m_view;
    v.camera = camera;
    std::memcpy(v.planes, planes, sizeof(v.planes));
    v.projection = projection;
    v.position = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    v.forward = maVector3D(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
    maMatrix4x4_InverseOf(&v.worldToCamera, camera);
    v.viewRange = farDistance;
    if (m_tileIndefinitely)
    {
        // Limits the range of the outer tiles by the smaller horizontal extent and the height
        // between camera and cloud layer. An extent of 3000 and a height of 4000 give 1.35 * 5000
        // = 6750, used unless farDistance is smaller.
        const float m = std::min(m_extent.x, m_extent.z);
        const float h = std::fabs((m_boundsMin.y + m_boundsMax.y) * 0.5f - v.position.y);
        v.viewRange = std::min(farDistance, 1.35f * std::sqrt(m * m + h * h));
    }
    maPlane_FromNormalAndPoint(&v.viewPlane, v.forward, v.position);
    // Both planes are the same here, so depths from TileZeroPass and from TilePass are measured
    // alike.
    v.depthPlane = v.viewPlane;
}

void slCloudsPopulation::ResortIfTurned(slCloudsSlot& slot)
{
    const slCloudsView& v = *m_view;
    const float length = maVector3D::Length(v.forward);
    const maVector3D dir = length > 0.0f ? maVector3D(v.forward.x / length, v.forward.y / length, v.forward.z / length)
                                         : v.forward;
    // Particles are sorted again only after the view has turned by about 8 degrees (cosine 0.99)
    // since the last sort. The direction is kept per slot, not per tile, so once one tile has
    // sorted the cloud, the other tiles of the same frame find it up to date.
    if (maVector3D::Dot(slot.sortDirection, dir) >= 0.99f)
        return;
    slot.sortDirection = dir;
    slCloud* cloud = slot.cloud.Get();
    for (uint32_t g = 0; g < cloud->GetGroupCount(); ++g)
        if (slCloudParticleGroup* group = cloud->GetGroup(g))
            group->Sort(v.viewPlane);
}

void slCloudsPopulation::TileZeroPass(slCloudsSlot& slot)
{
    slCloud* cloud = slot.cloud.Get();
    if (cloud == nullptr)
        return;
    maVector3D position = cloud->GetPosition();
    if (m_tileIndefinitely)
    {
        // Moves the cloud itself by whole extents into the window centred on the camera. Tile 0
        // thus surrounds the camera at all times, and the other tiles are offset copies of it.
        position.x = CloudWrap(position.x, m_windowMinX, m_windowMaxX, m_extent.x);
        position.z = CloudWrap(position.z, m_windowMinZ, m_windowMaxZ, m_extent.z);
        maMatrix4x4& world = cloud->WorldTransform();
        world.m[3][0] = position.x;
        world.m[3][1] = position.y;
        world.m[3][2] = position.z;
        world.m[3][3] = 1.0f;
        // The bounds and the inverse must follow the new matrix: the visibility test below reads
        // the bounds, and the line queries read both.
        cloud->UpdateBounds();
        maMatrix4x4_InverseOf(&cloud->InverseWorldTransform(), world);
    }
    const maAlignedBox& box = cloud->GetWorldBounds();
    slot.heightExtent = box.max.y - box.min.y;
    slot.widthExtent = box.max.x - box.min.x;
    slot.depthExtent = box.max.z - box.min.z;
    float radius;
    slot.visible[0] = CloudBoxVisible(m_view->planes, box, maVector3D(0.0f, 0.0f, 0.0f), &radius) ? 1 : 0;
    // A hidden cloud keeps its earlier depth. It still takes a place in the tile's list, but
    // VisitQueued skips it by its visible flag.
    if (!slot.visible[0])
        return;
    ResortIfTurned(slot);
    slot.depth = maPlane_DistanceToPoint(position, m_view->depthPlane);
}

void slCloudsPopulation::TilePass(slCloudsSlot& slot, int32_t tile)
{
    slCloud* cloud = slot.cloud.Get();
    if (cloud == nullptr)
        return;
    const maVector3D p = cloud->GetPosition();
    // The cloud stays in its tile 0 place; the tile's offset is added only to the position and box
    // tested here.
    const maVector3D position(p.x + m_tileOffset.x, p.y + m_tileOffset.y, p.z + m_tileOffset.z);
    float radius;
    slot.visible[tile] = CloudBoxVisible(m_view->planes, cloud->GetWorldBounds(), m_tileOffset, &radius) ? 1 : 0;
    if (!slot.visible[tile])
        return;
    // The slot has a single depth that each tile overwrites, so the tile's list must be sorted
    // before the next tile's pass begins.
    slot.depth = maPlane_DistanceToPoint(position, m_view->viewPlane);
    // The near side of the sphere decides. At depth 7000 with radius 150 and a range of 6750 the
    // cloud is dropped, since 6850 exceeds the range. Tile 0 has no such test.
    if (slot.depth - radius > m_view->viewRange)
    {
        slot.visible[tile] = 0;
        return;
    }
    ResortIfTurned(slot);
}

void slCloudsPopulation::RebuildList(int32_t tile, bool sortByDepth)
{
    crRelPtr<slCloudsSlot>* list = m_tileLists[tile].Get();
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < m_count; ++i)
        list[i].Set(&m_slots[i]);
    // All used slots are listed, hidden ones too, so a position in the list is always below
    // m_count.
    m_tileCounts[tile] = m_count;
    if (!sortByDepth)
        return;
    // Sorted as plain pointers and written back afterwards, because a self-relative entry would
    // point elsewhere once moved.
    std::vector<slCloudsSlot*> order(m_count);
    for (uint32_t i = 0; i < m_count; ++i)
        order[i] = &m_slots[i];
    std::sort(order.begin(), order.end(), [](const slCloudsSlot* a, const slCloudsSlot* b) {
        // Greater depth first, so the clouds of a tile come farthest to nearest.
        return CloudDepthKey(a->depth) > CloudDepthKey(b->depth);
    });
    for (uint32_t i = 0; i < m_count; ++i)
        list[i].Set(order[i]);
}

void slCloudsPopulation::SortSlotsByDepth()
{
    // Slot records hold a self-relative cloud word: they move as (record, cloud) pairs.
    struct Moved
    {
        slCloudsSlot slot;
        slCloud* cloud;
    };
    // Used without tiling, where the slot array itself is put in order. The tile records move with
    // their cloud, so each cloud keeps its impostor slot and ids.
    std::vector<Moved> moved(m_count);
    for (uint32_t i = 0; i < m_count; ++i)
    {
        std::memcpy(static_cast<void*>(&moved[i].slot), &m_slots[i], sizeof(slCloudsSlot));
        moved[i].cloud = m_slots[i].cloud.Get();
    }
    std::sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) {
        return CloudDepthKey(a.slot.depth) > CloudDepthKey(b.slot.depth);
    });
    for (uint32_t i = 0; i < m_count; ++i)
    {
        std::memcpy(static_cast<void*>(&m_slots[i]), &moved[i].slot, sizeof(slCloudsSlot));
        // The copied record still holds an offset that was right for its former address; setting
        // the pointer again makes it fit the new one.
        m_slots[i].cloud.Set(moved[i].cloud);
    }
}

void slCloudsPopulation::OrderTiles()
{
    // Any point would do as long as it is the same in each tile: here it is the window's low
    // corner at the middle height of the clouds.
    const maVector3D reference(m_windowMinX, (m_boundsMin.y + m_boundsMax.y) * 0.5f, m_windowMinZ);
    float value[slCloudsPopulation_TileCount];
    for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
    {
        const maVector3D o = GetTileOffset(t);
        value[t] = maPlane_DistanceToPoint(maVector3D(reference.x + o.x, reference.y + o.y, reference.z + o.z),
                                           m_view->viewPlane) *
                   k_cloudTileWeights[t];
        m_tileOrder[t] = uint32_t(t);
    }
    // A bubble sort over entries 1 to 8, largest weighted distance first. Entry 0 is left out and
    // still holds tile 0 afterwards.
    for (int32_t pass = 1; pass < slCloudsPopulation_TileCount; ++pass)
        for (int32_t i = 1; i + 1 < slCloudsPopulation_TileCount; ++i)
            if (CloudDepthKey(value[m_tileOrder[i]]) < CloudDepthKey(value[m_tileOrder[i + 1]]))
                std::swap(m_tileOrder[i], m_tileOrder[i + 1]);
    // The outer tiles first, farthest first; tile 0 last.
    const uint32_t first = m_tileOrder[0];
    // Shifts the sorted tiles down by one place: 0,2,1,3,8,4,7,5,6 becomes 2,1,3,8,4,7,5,6,0.
    for (int32_t i = 0; i + 1 < slCloudsPopulation_TileCount; ++i)
        m_tileOrder[i] = m_tileOrder[i + 1];
    m_tileOrder[slCloudsPopulation_TileCount - 1] = first;
}

void slCloudsPopulation::Update()
{
    if (!m_slots || !m_view)
        return;
    m_cameraPosition = m_view->position;
    // The window is exactly one extent wide in x and z, so wrapping by whole extents can bring any
    // cloud into it. It must be set before the tile 0 pass, which wraps to it.
    m_windowMaxX = m_cameraPosition.x + m_extent.x * 0.5f;
    m_windowMaxZ = m_cameraPosition.z + m_extent.z * 0.5f;
    m_windowMinX = m_cameraPosition.x - m_extent.x * 0.5f;
    m_windowMinZ = m_cameraPosition.z - m_extent.z * 0.5f;
    m_currentTile = 0;
    m_tileOffset = maVector3D(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < m_count; ++i)
        TileZeroPass(m_slots[i]);
    // Without tiling just tile 0 is in use. Its list follows the slot order, which has already
    // been sorted by depth.
    if (!m_tileIndefinitely)
    {
        SortSlotsByDepth();
        RebuildList(0, false);
        m_tileOrder[0] = 0;
        return;
    }
    // Built before the outer tiles run, because their passes overwrite the slot depths that this
    // sort reads.
    RebuildList(0, true);
    for (int32_t t = 1; t < slCloudsPopulation_TileCount; ++t)
    {
        m_currentTile = uint32_t(t);
        m_tileOffset = GetTileOffset(t);
        for (uint32_t i = 0; i < m_count; ++i)
            TilePass(m_slots[i], t);
        RebuildList(t, true);
    }
    OrderTiles();
}

void slCloudsPopulation::PrepareFrame(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                                      const maProjection& projection, slSortedRenderPhase* phase,
                                      bool cloudscapeRunning)
{
    // The current population goes through the module's functions, any other sets its own view and
    // updates itself. When the cloudscape is not running neither happens, and the queueing below
    // works from the lists as they stand.
    if (cloudscapeRunning && slClouds_GetPopulation() == this)
    {
        slClouds_UpdateView(camera, farDistance, planes, projection);
        slClouds_Update();
    }
    else if (cloudscapeRunning)
    {
        SetView(camera, farDistance, planes, projection);
        Update();
    }
    // Zeroing comes before the queueing and the ring moves on after it, so that all counts of this
    // frame land in one entry.
    slClouds_BeginFrameStats();
    QueueVisibleClouds(phase);
    slClouds_AdvanceFrameStats();
}

bool slCloudsPopulation::DrawsImpostor(const slCloudsTileRecord& record)
{
    // A cloud with no impostor, or one not yet rendered, counts as a full cloud, so it is still
    // queued and drawn in the meantime.
    return slCloudImpostors_GetSettings().imposteringOnly && record.hasImpostor != 0 && record.rendered != 0;
}

// The common walk behind queueing and key listing: tiles in draw order, then each tile's list from
// its front, passing on only the visible clouds.
template <typename F>
void slCloudsPopulation::VisitQueued(F&& visit) const
{
    const uint32_t tiles = GetTileOrderCount();
    for (uint32_t o = 0; o < tiles; ++o)
    {
        const int32_t tile = int32_t(m_tileOrder[o]);
        if (tile < 0 || tile >= slCloudsPopulation_TileCount || !m_tileLists[tile])
            continue;
        const maVector3D offset = GetTileOffset(tile);
        for (uint32_t p = 0; p < m_tileCounts[tile]; ++p)
        {
            const slCloudsSlot* slot = m_tileLists[tile][p].Get();
            if (slot == nullptr || !slot->visible[tile] || !slot->cloud)
                continue;
            const maVector3D middle = CloudBoxMiddle(slot->cloud->GetWorldBounds());
            const slCloudsTileRecord& record = slot->tiles[tile];
            // The key packs the place in the tile's list above 16 bits of tile number: place 5 in
            // tile 3 gives 5 * 65536 + 3 = 327683. The point handed on is the middle of the box in
            // that tile.
            visit(int32_t(p << 16 | uint32_t(tile)),
                  maVector3D(middle.x + offset.x, middle.y + offset.y, middle.z + offset.z),
                  DrawsImpostor(record));
        }
    }
}

void slCloudsPopulation::QueueVisibleClouds(slSortedRenderPhase* phase)
{
    const uint32_t ring = slClouds_FrameStats.ring % 5;
    // The control flags choose by kind: a cloud whose kind is switched off is neither pushed nor
    // counted.
    VisitQueued([&](int32_t key, const maVector3D& position, bool impostor) {
        // A refused push still counts: the phase reports its own refusals.
        if (impostor)
        {
            if (slClouds_ControlFlags & slCloudsControl_QueueImpostors)
            {
                if (phase != nullptr)
                    phase->PushPoint(&slCloudsPopulation::DrawCallback, this, key, position);
                ++slClouds_FrameStats.impostorsQueued[ring];
            }
        }
        else if (slClouds_ControlFlags & slCloudsControl_QueueClouds)
        {
            if (phase != nullptr)
                phase->PushPoint(&slCloudsPopulation::DrawCallback, this, key, position);
            ++slClouds_FrameStats.cloudsQueued[ring];
        }
    });
}

void slCloudsPopulation::GetQueueKeys(std::vector<int32_t>* keys) const
{
    keys->clear();
    // Uses the same walk and flags as QueueVisibleClouds, so with unchanged state it gives the
    // same keys in the same order, without touching a phase or the statistics.
    VisitQueued([&](int32_t key, const maVector3D&, bool impostor) {
        const uint32_t bit = impostor ? slCloudsControl_QueueImpostors : slCloudsControl_QueueClouds;
        if (slClouds_ControlFlags & bit)
            keys->push_back(key);
    });
}

void slCloudsPopulation::DrawCallback(void* user, int32_t key)
{
    const slCloudsPopulation* population = static_cast<const slCloudsPopulation*>(user);
    // Undoes the packing of VisitQueued: 327683 gives tile 3 and place 5. The key is checked
    // against the present lists, and one that no longer fits draws nothing.
    const int32_t tile = int32_t(uint32_t(key) & 0xFFFFu);
    const uint32_t position = uint32_t(key) >> 16;
    if (population == nullptr || tile >= slCloudsPopulation_TileCount || position >= population->m_tileCounts[tile] ||
        !population->m_tileLists[tile])
        return;
    const slCloudsSlot* slot = population->m_tileLists[tile][position].Get();
    if (slot == nullptr || !slot->cloud)
        return;
    const slCloudsTileRecord& record = slot->tiles[tile];
    // Decided again at draw time from the record as it is now, so the choice may differ from the
    // one made when the cloud was queued.
    if ((slClouds_ControlFlags & slCloudsControl_DrawAllInFull) || !DrawsImpostor(record))
    {
        maMatrix4x4 offset;
        maMatrix4x4_MakeTranslation(&offset, population->GetTileOffset(tile));
        // The cloud's own transform stays in tile 0; this matrix moves the draw to the tile. It
        // must be popped on every way out, or later draws would inherit the offset.
        pmMatrixStack_PushPostMultiplyMatrix(offset);
        slClouds_SetSpriteGroup(*slot);
        const slCloudsView* view = population->GetView();
        slClouds_DrawCloud(slot->cloud.Get(), 1, view != nullptr ? view->planes : nullptr);
        if (slClouds_ControlFlags & slCloudsControl_DrawVolumeBoxes)
            slClouds_DrawCloudBounds(slot->cloud.Get(), slClouds_GetTileDebugColour(tile));
        pmMatrixStack_PopMatrix();
        return;
    }
    // Impostors draw under an identity matrix, without the tile offset that full clouds get. A
    // slot number outside the impostors' range draws nothing.
    pmMatrixStack_PushIdentity();
    if (slCloudImpostors* impostors = slCloudImpostors::GetInstance())
        if (record.impostorSlot >= 0 && record.impostorSlot < impostors->GetSlotCount())
            impostors->DrawSlot(record.impostorSlot, (slClouds_ControlFlags & slCloudsControl_DrawImpostorFrames) != 0);
    pmMatrixStack_PopMatrix();
}

// ---------------------------------------------------------------------------
// Line queries

namespace
{
// Calls visit(cloud) for each used slot's cloud whose world bounds the segment touches.
template <typename F>
void ForEachCloudOnSegment(const slCloudsSlot* slots, uint32_t count, const maVector3D& from, const maVector3D& to,
                           F&& visit)
{
    // The box test spares the visitor clouds the segment cannot touch. Clouds are tested where
    // they stand in tile 0, not at their copies in the outer tiles.
    for (uint32_t i = 0; slots != nullptr && i < count; ++i)
    {
        const slCloud* cloud = slots[i].cloud.Get();
        if (cloud != nullptr && maAlignedBox_IntersectsSegment(cloud->GetWorldBounds(), from, to))
            visit(*cloud);
    }
}
}  // namespace

float slCloudsPopulation::OpacityThroughLine(const maVector3D& from, const maVector3D& to) const
{
    float sum = 0.0f;
    ForEachCloudOnSegment(m_slots.Get(), m_count, from, to, [&](const slCloud& cloud) {
        const maMatrix4x4& inv = cloud.GetInverseWorldTransform();
        // The code below moves the points by translation alone, so a cloud whose diagonal differs
        // from 1 is reported and adds nothing. The remaining clouds are still summed.
        if (inv.m[0][0] != 1.0f || inv.m[1][1] != 1.0f || inv.m[2][2] != 1.0f)
        {
            crLog_Warning("slCloudsPopulation::OpacityThroughLine(): Arbitrarily-aligned clouds not supported\n");
            return;
        }
        const maVector3D t(inv.m[3][0], inv.m[3][1], inv.m[3][2]);
        // Adding the inverse translation takes the points into the cloud's space: for a cloud at x
        // 1000 it is -1000, so x 1200 becomes 200. The sum has no upper limit.
        sum += cloud.GetShape().ApproximateDensityThroughLine(maVector3D(from.x + t.x, from.y + t.y, from.z + t.z),
                                                              maVector3D(to.x + t.x, to.y + t.y, to.z + t.z));
    });
    return sum;
}

int32_t slCloudsPopulation::CountVolumesCrossed(const maVector3D& from, const maVector3D& to) const
{
    int32_t count = 0;
    ForEachCloudOnSegment(m_slots.Get(), m_count, from, to, [&](const slCloud& cloud) {
        maVector3D a, b;
        // Transforms with the full inverse matrix, so unlike OpacityThroughLine this also counts
        // rotated or scaled clouds.
        maMatrix4x4_TransformPoint(&a, cloud.GetInverseWorldTransform(), from);
        maMatrix4x4_TransformPoint(&b, cloud.GetInverseWorldTransform(), to);
        const slCloudShape& shape = cloud.GetShape();
        // Each volume the segment touches counts once, even where volumes overlap each other.
        for (uint32_t v = 0; v < shape.GetVolumeCount(); ++v)
            if (maAlignedBox_IntersectsSegment(shape.GetVolume(v).particleBounds, a, b))
                ++count;
    });
    return count;
}

// ---------------------------------------------------------------------------
// Images

void slCloudsPopulation::WriteInPlace(crInPlaceDataBuilder& builder)
{
    // The image's lists are written one by one: its list-storage word is 0.
    const uint32_t listStorage = m_listStorage;
    // Clear frees the lists as a block of their own when this word is set, which does not hold for
    // lists inside an image. The live population gets its value back at the end.
    m_listStorage = 0;
    builder.SerialisePointer(
        nullptr, this, 1, sizeof(slCloudsPopulation),
        [](crInPlaceDataBuilder& b, void* element, uint32_t, uint32_t, void*) {
            slCloudsPopulation& p = *static_cast<slCloudsPopulation*>(element);
            b.SerialisePointer(
                &p.m_parameters, p.m_parameters.Get(), p.m_parameters ? 1 : 0, sizeof(slCloudsPopulationParameters),
                [](crInPlaceDataBuilder& w, void* e, uint32_t, uint32_t, void*) { w.AddMembers32(e, 26); }, nullptr);
            b.SerialisePointer(
                &p.m_view, p.m_view.Get(), p.m_view ? 1 : 0, sizeof(slCloudsView),
                [](crInPlaceDataBuilder& w, void* e, uint32_t, uint32_t, void*) { w.AddMembers32(e, 312 / 4); },
                nullptr);
            // All slots are written up to the capacity, not just the used ones, because the tile
            // lists are sized by it as well. An empty slot writes its cloud pointer with zero
            // elements.
            b.SerialisePointer(
                &p.m_slots, p.m_slots.Get(), p.m_slots ? p.m_capacity : 0, sizeof(slCloudsSlot),
                [](crInPlaceDataBuilder& w, void* e, uint32_t count, uint32_t, void*) {
                    auto* slots = static_cast<slCloudsSlot*>(e);
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        slCloudsSlot& s = slots[i];
                        slCloud* cloud = s.cloud.Get();
                        w.SerialisePointer(
                            &s.cloud, cloud, cloud != nullptr ? 1 : 0, sizeof(slCloud),
                            [](crInPlaceDataBuilder& c, void* object, uint32_t, uint32_t, void*) {
                                static_cast<slCloud*>(object)->WriteInPlace(c);
                            },
                            nullptr);
                        // Seven words in a row from sortDirection on: the members that follow it
                        // in the slot must stay adjacent and 32 bits wide.
                        w.AddMembers32(&s.sortDirection, 7);
                        w.AddMembers32(s.visible, slCloudsPopulation_TileCount);
                        for (slCloudsTileRecord& r : s.tiles)
                        {
                            w.AddMembers32(&r, 5);
                            w.AddMember32(&r.impostorId);
                        }
                    }
                },
                nullptr);
            b.AddMember32(&p.m_capacity);
            b.AddMember32(&p.m_count);
            for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
            {
                b.SerialisePointer(
                    &p.m_tileLists[t], p.m_tileLists[t].Get(), p.m_tileLists[t] ? p.m_capacity : 0, 4,
                    [](crInPlaceDataBuilder& w, void* e, uint32_t count, uint32_t, void*) {
                        auto* entries = static_cast<crRelPtr<slCloudsSlot>*>(e);
                        // Entries point at slots already written with the slot array, so only the
                        // pointers are added here. Unused entries are null and are skipped.
                        for (uint32_t i = 0; i < count; ++i)
                            if (entries[i])
                                w.AddPointerMember(&entries[i], entries[i].Get());
                    },
                    nullptr);
            }
            b.AddMembers32(p.m_tileCounts, slCloudsPopulation_TileCount);
            b.AddMembers32(p.m_reserved, slCloudsPopulation_TileCount);
            b.AddMembers32(p.m_tileOrder, slCloudsPopulation_TileCount);
            // Twenty words in a row from m_boundsMin on. A change to the members behind it has to
            // change this count too.
            b.AddMembers32(&p.m_boundsMin, 20);
        },
        nullptr);
    m_listStorage = listStorage;
}

namespace
{
// The records an accepted image is made of: [start, end) each. The frame update writes into the
// clouds, slots and lists, so no two records may overlap (a write would move a checked word).
typedef std::vector<std::pair<const uint8_t*, const uint8_t*>> CloudImageRecords;

// The image bytes [base, base + size) hold bytes bytes at p, 4-aligned; the record is noted.
bool CloudImageHolds(const uint8_t* base, size_t size, const void* p, uint64_t bytes, CloudImageRecords* records)
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    if (q == nullptr || q < base || (reinterpret_cast<uintptr_t>(q) & 3u) != 0)
        return false;
    const uint64_t offset = uint64_t(q - base);
    // Compares with the space that is left instead of adding, as offset + bytes could wrap round.
    // With size 1000 and offset 900, 200 bytes are refused because only 100 remain.
    if (offset > size || bytes > uint64_t(size) - offset)
        return false;
    // Empty records take up no bytes and cannot overlap anything, so they are not noted.
    if (bytes > 0)
        records->push_back({q, q + bytes});
    return true;
}

bool CloudImageShapeValid(const uint8_t* base, size_t size, const slCloudShape& shape, CloudImageRecords* records)
{
    // The pointer is examined only when the count is above zero; an empty array may have any
    // pointer.
    if (shape.GetVolumeCount() > 0 && !CloudImageHolds(base, size, shape.GetVolumes(),
                                                       uint64_t(shape.GetVolumeCount()) * sizeof(slCloudVolume), records))
        return false;
    if (shape.GetPointCount() > 0 && !CloudImageHolds(base, size, shape.GetPoints(),
                                                      uint64_t(shape.GetPointCount()) * sizeof(maVector3D), records))
        return false;
    return true;
}

bool CloudImageGroupValid(const uint8_t* base, size_t size, const slCloudParticleGroup& group,
                          CloudImageRecords* records)
{
    // Limits the count before it is used for the sizes and the index limit below.
    if (group.GetParticleCount() > slCloudParticleGroup_MaxParticles)
        return false;
    if (group.GetParticleCount() > 0 &&
        !CloudImageHolds(base, size, group.GetPositions(), uint64_t(group.GetParticleCount()) * sizeof(maVector3D),
                         records))
        return false;
    if (group.GetLocalVertexData() != nullptr)
    {
        // Raw bytes: any alignment.
        const uint8_t* data = group.GetLocalVertexData();
        // The offset is tested first, so that the subtraction from size cannot go below zero.
        if (data < base || uint64_t(data - base) > size || group.GetVertexDataSize() > size - size_t(data - base))
            return false;
        if (group.GetVertexDataSize() > 0)
            records->push_back({data, data + group.GetVertexDataSize()});
    }
    // At most six indices a particle, enough for two triangles: 10 particles allow up to 60.
    return group.GetIndexCount() <= 6 * group.GetParticleCount();
}

bool CloudImageCloudValid(const uint8_t* base, size_t size, const slCloud& cloud, CloudImageRecords* records)
{
    if (!CloudImageShapeValid(base, size, cloud.GetShape(), records))
        return false;
    const uint32_t groups = cloud.GetGroupCount();
    if (groups == 0)
        return true;
    // Must pass before GetGroup reads the array. The count is widened first: 2^30 groups times 4
    // would wrap to 0 in 32 bits.
    if (!CloudImageHolds(base, size, cloud.GetGroupArray(), uint64_t(groups) * 4, records))
        return false;
    for (uint32_t g = 0; g < groups; ++g)
    {
        const slCloudParticleGroup* group = cloud.GetGroup(g);
        // The order matters: the group's own bytes are checked before its counts and pointers are
        // read.
        if (group == nullptr || !CloudImageHolds(base, size, group, sizeof(slCloudParticleGroup), records) ||
            !CloudImageGroupValid(base, size, *group, records))
            return false;
    }
    return true;
}

// True when no two records overlap (a record named twice, such as a cloud in two slots, is one).
bool CloudImageRecordsApart(CloudImageRecords* records)
{
    // Sorted by start, so comparing each record with the one before it is enough. [0,16) and
    // [16,32) pass, [0,16) and [12,20) do not.
    std::sort(records->begin(), records->end());
    records->erase(std::unique(records->begin(), records->end()), records->end());
    for (size_t i = 1; i < records->size(); ++i)
        if ((*records)[i].first < (*records)[i - 1].second)
            return false;
    return true;
}
}  // namespace

bool slCloudsPopulation::ValidateImage(const slCloudsPopulation* p, const void* image, size_t size)
{
    const uint8_t* base = static_cast<const uint8_t*>(image);
    CloudImageRecords records;
    // Each step proves the memory that the next one reads: the root first, then the blocks it
    // points to, then the lists and clouds. The first failure is logged and ends the check.
    if (!CloudImageHolds(base, size, p, sizeof(slCloudsPopulation), &records))
    {
        crLog_Error("slCloudsPopulation: the image root lies outside the image\n");
        return false;
    }
    if (p->m_count > p->m_capacity)
    {
        crLog_Error("slCloudsPopulation: the image holds %u clouds in %u slots\n", p->m_count, p->m_capacity);
        return false;
    }
    if (!CloudImageHolds(base, size, p->m_parameters.Get(), sizeof(slCloudsPopulationParameters), &records) ||
        !CloudImageHolds(base, size, p->m_view.Get(), sizeof(slCloudsView), &records) ||
        (p->m_capacity > 0 &&
         !CloudImageHolds(base, size, p->m_slots.Get(), uint64_t(p->m_capacity) * sizeof(slCloudsSlot), &records)))
    {
        crLog_Error("slCloudsPopulation: the image lacks its parameters, view or %u slots\n", p->m_capacity);
        return false;
    }
    const uint8_t* slots = reinterpret_cast<const uint8_t*>(p->m_slots.Get());
    for (int32_t t = 0; t < slCloudsPopulation_TileCount; ++t)
    {
        // Tile numbers index the arrays of nine and the counts bound the walk over each list, so
        // both are limited before anything uses them.
        if (p->m_tileOrder[t] >= uint32_t(slCloudsPopulation_TileCount) || p->m_tileCounts[t] > p->m_capacity)
        {
            crLog_Error("slCloudsPopulation: tile %d of the image is out of range\n", int(t));
            return false;
        }
        const crRelPtr<slCloudsSlot>* list = p->m_tileLists[t].Get();
        if (list == nullptr)
        {
            if (p->m_tileCounts[t] != 0)
            {
                crLog_Error("slCloudsPopulation: tile list %d of the image is missing\n", int(t));
                return false;
            }
            continue;
        }
        // A list must have room for the whole capacity even if its count is smaller, since
        // RebuildList later writes up to m_count entries into it.
        if (!CloudImageHolds(base, size, list, uint64_t(p->m_capacity) * 4, &records))
        {
            crLog_Error("slCloudsPopulation: tile list %d lies outside the image\n", int(t));
            return false;
        }
        for (uint32_t i = 0; i < p->m_capacity; ++i)
        {
            const uint8_t* entry = reinterpret_cast<const uint8_t*>(list[i].Get());
            if (entry == nullptr)
            {
                // Empty entries are accepted only beyond the tile's count. An entry that is set
                // must be valid wherever it stands.
                if (i < p->m_tileCounts[t])
                {
                    crLog_Error("slCloudsPopulation: tile list %d has an empty entry %u\n", int(t), i);
                    return false;
                }
                continue;
            }
            // An entry must fall exactly on the start of a slot: at or after the array, a whole
            // number of slots in, and below the capacity. A pointer into the middle of a slot is
            // refused.
            if (entry < slots || size_t(entry - slots) % sizeof(slCloudsSlot) != 0 ||
                size_t(entry - slots) / sizeof(slCloudsSlot) >= p->m_capacity)
            {
                crLog_Error("slCloudsPopulation: tile list %d entry %u is not a slot\n", int(t), i);
                return false;
            }
        }
    }
    for (uint32_t i = 0; i < p->m_capacity; ++i)
    {
        const slCloud* cloud = p->m_slots[i].cloud.Get();
        if (cloud == nullptr)
        {
            // The first m_count slots must have a cloud, as ResortIfTurned and the bounds code
            // rely on real cloud records. Later slots may be empty, but a cloud found there is
            // checked as well.
            if (i < p->m_count)
            {
                crLog_Error("slCloudsPopulation: slot %u of the image has no cloud\n", i);
                return false;
            }
            continue;
        }
        if (!CloudImageHolds(base, size, cloud, sizeof(slCloud), &records) ||
            !CloudImageCloudValid(base, size, *cloud, &records))
        {
            crLog_Error("slCloudsPopulation: the cloud of slot %u lies outside the image\n", i);
            return false;
        }
    }
    // Runs last, when the records of all parts have been gathered. A cloud shared by two slots
    // gives identical records and passes; partly overlapping ones fail.
    if (!CloudImageRecordsApart(&records))
    {
        crLog_Error("slCloudsPopulation: records of the image overlap\n");
        return false;
    }
    return true;
}
