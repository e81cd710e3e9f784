#pragma once
// The clouds of one level and what drawing them takes each frame: a fixed number of cloud slots,
// the frame's view, per-slot visibility and depth per tile, the draw order and per-tile impostor
// state; and line queries (cloud opacity, volumes crossed). The records are the layouts of the
// streamed ".cloudpop" image, used in place; a population built in code lives in the cloud record
// memory. With tiling the population's box repeats 3 x 3 around the camera.

#include <cstdint>
#include <vector>

#include "InPlaceData/CR_RelPtr.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"

class crInPlaceDataBuilder;
class slCloud;
class slSortedRenderPhase;

constexpr int32_t slCloudsPopulation_TileCount = 9;

struct slCloudsPopulationParameters
{
    int32_t style;
    uint32_t capacity;
    float carried8;
    float baseHeight;
    float carried[16];  // offsets 16 .. 76
    int32_t carriedInts[2];
    int32_t offlineCloud[4];

    static slCloudsPopulationParameters MakeDefault();
};
static_assert(sizeof(slCloudsPopulationParameters) == 104);

struct slCloudsView
{
    maMatrix4x4 camera;
    float viewRange;
    maPlane planes[6];
    maProjection projection;
    maMatrix4x4 worldToCamera;
    maVector3D position;
    maVector3D forward;
    maPlane viewPlane;
    maPlane depthPlane;
    uint32_t zero[2];
};
static_assert(sizeof(slCloudsView) == 320);

struct slCloudsTileRecord
{
    uint32_t zero[4];
    int32_t impostorSlot;
    uint8_t hasImpostor;
    uint8_t needsRender;
    uint8_t rendered;
    uint8_t padding;
    int32_t impostorId;
};
static_assert(sizeof(slCloudsTileRecord) == 28);

struct slCloudsSlot
{
    crRelPtr<slCloud> cloud;
    maVector3D sortDirection;
    float depth;
    float heightExtent;
    float widthExtent;
    float depthExtent;
    uint32_t visible[slCloudsPopulation_TileCount];
    slCloudsTileRecord tiles[slCloudsPopulation_TileCount];
};
static_assert(sizeof(slCloudsSlot) == 320);

class slCloudsPopulation
{
public:
    // A population in the cloud record memory with its own copy of the parameters and a view
    // record; Initialise makes the slots.
    static slCloudsPopulation* Create(const slCloudsPopulationParameters& parameters);
    // Clear, then frees the view, the parameters and the record.
    static void Destroy(slCloudsPopulation* population);

    void Initialise();
    // False when every slot is taken (nothing changes).
    bool AddCloud(slCloud* cloud);
    // Destroys the clouds and frees the slots and lists.
    void Clear();

    void CreateDeviceResources();
    void ReleaseDeviceResources();

    void SetView(const maMatrix4x4& camera, float farDistance, const maPlane planes[6], const maProjection& projection);
    const maVector3D& GetCameraPosition() const { return m_view->position; }
    const maVector3D& GetCameraDirection() const { return m_view->forward; }
    static maVector3D GetTileOffset(int32_t tile, const maVector3D& extent);
    maVector3D GetTileOffset(int32_t tile) const { return GetTileOffset(tile, m_extent); }

    // Visibility, wrapping and sorting of every slot for every tile in use.
    void Update();
    // View, update (when the cloudscape runs) and queueing into the phase, with the statistics.
    void PrepareFrame(const maMatrix4x4& camera, float farDistance, const maPlane planes[6],
                      const maProjection& projection, slSortedRenderPhase* phase, bool cloudscapeRunning);
    void QueueVisibleClouds(slSortedRenderPhase* phase);
    // The keys queueing would push now, in queue order (developer pages and checks).
    void GetQueueKeys(std::vector<int32_t>* keys) const;
    // The sorted render phase's callback: key = list position << 16 | tile.
    static void DrawCallback(void* population, int32_t key);
    // Whether a cloud in a tile draws its impostor (one rendered, and the impostors' settings
    // not on particles only) rather than its particles.
    static bool DrawsImpostor(const slCloudsTileRecord& record);

    // Releases every impostor once when control bit 64 is set, then selects and renders the
    // impostors of the visible clouds (at most the per-frame budget unless forced).
    void UpdateImpostors();
    void Release_AllImpostors_();
    // Whether one cloud in one tile wants an impostor now, and whether it must be rendered again.
    // The impostor's sphere is centred on the box and covers 1.15 times its half diagonal, or the
    // half diagonal and the cloud's puff reach as the sprite shader draws it (a puff centred in the
    // box is then inside it).
    void SelectImpostor(slCloudsTileRecord& record, const maAlignedBox& box, float puffReach, maBoundingSphere& sphere,
                        bool force);

    float OpacityThroughLine(const maVector3D& from, const maVector3D& to) const;
    int32_t CountVolumesCrossed(const maVector3D& from, const maVector3D& to) const;

    void WriteInPlace(crInPlaceDataBuilder& builder);
    // Checks a resolved image's root before it is used: counts within the capacity, the arrays
    // present, every list entry one of the slots, every cloud, group and shape array within its
    // image. False (logged) refuses the image.
    static bool ValidateImage(const slCloudsPopulation* population, const void* image, size_t size);

    void SetTileIndefinitely(bool on) { m_tileIndefinitely = on ? 1 : 0; }
    bool GetTileIndefinitely() const { return m_tileIndefinitely != 0; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCount() const { return m_count; }
    slCloudsSlot& GetSlot(uint32_t index) const { return m_slots[index]; }
    const slCloudsPopulationParameters* GetParameters() const { return m_parameters.Get(); }
    slCloudsPopulationParameters* Parameters() { return m_parameters.Get(); }
    const slCloudsView* GetView() const { return m_view.Get(); }
    uint32_t GetTileListCount(int32_t tile) const { return m_tileCounts[tile]; }
    slCloudsSlot* GetTileListEntry(int32_t tile, uint32_t position) const { return m_tileLists[tile][position].Get(); }
    const uint32_t* GetTileOrder() const { return m_tileOrder; }
    uint32_t GetTileOrderCount() const { return m_tileIndefinitely ? slCloudsPopulation_TileCount : 1; }
    const maVector3D& GetBoundsMin() const { return m_boundsMin; }
    const maVector3D& GetBoundsMax() const { return m_boundsMax; }
    const maVector3D& GetExtent() const { return m_extent; }

private:
    void ResetSlot(slCloudsSlot& slot);
    void TileZeroPass(slCloudsSlot& slot);
    void TilePass(slCloudsSlot& slot, int32_t tile);
    void ResortIfTurned(slCloudsSlot& slot);
    void RebuildList(int32_t tile, bool sortByDepth);
    void SortSlotsByDepth();
    void OrderTiles();
    // Calls visit(key, position, impostor) for every visible slot of every tile in drawing order.
    template <typename F>
    void VisitQueued(F&& visit) const;

    crRelPtr<slCloudsPopulationParameters> m_parameters;
    crRelPtr<slCloudsView> m_view;
    crRelPtr<slCloudsSlot> m_slots;
    uint32_t m_capacity;
    uint32_t m_count;
    crRelPtr<crRelPtr<slCloudsSlot>> m_tileLists[slCloudsPopulation_TileCount];
    uint32_t m_tileCounts[slCloudsPopulation_TileCount];
    uint32_t m_reserved[slCloudsPopulation_TileCount];
    // 1 when the nine lists are one block of this run-time population (list 0 its start); 0 in an
    // image, whose lists are written one by one.
    uint32_t m_listStorage;
    uint32_t m_tileOrder[slCloudsPopulation_TileCount];
    uint8_t m_tileIndefinitely;
    [[maybe_unused]] uint8_t m_padding[3];
    maVector3D m_boundsMin;
    maVector3D m_boundsMax;
    maVector3D m_extent;
    maVector3D m_cameraPosition;
    float m_windowMaxX;
    float m_windowMaxZ;
    float m_windowMinX;
    float m_windowMinZ;
    maVector3D m_tileOffset;
    uint32_t m_currentTile;
};
static_assert(sizeof(slCloudsPopulation) == 252, "the population's image layout");
