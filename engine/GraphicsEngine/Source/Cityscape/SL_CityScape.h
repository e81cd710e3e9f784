// The level's cityscape: a uniform grid of cells holding placed buildings by value, their damage,
// the managed placement table and the collision queries over them. The game reaches it through
// the virtual queries; test cities derive and answer those themselves.
#pragma once

#include "Cityscape/SL_CityScapePlacement.h"
#include "Maths/MA_Vector.h"

#include <cfloat>
#include <cstdint>
#include <utility>
#include <vector>

class slCityScape;
struct pmVisibilityVolume;
struct slCityScapePrecull;
struct slCityScapeCullState;
struct slCityScapeCullRequest;
struct slCityScapeDepthRange;
struct slCityScapePlacementCacheEntry;
struct pmViewport;
class utlSerializer;
class utlXmlElement;

// Cell index (row-major) and entry index within the cell; both 0xFFFFFFFF for none.
struct slCityScapePlacementId
{
    uint32_t cellIndex = 0xFFFFFFFFu;
    uint32_t entryIndex = 0xFFFFFFFFu;
    bool IsValid() const { return cellIndex != 0xFFFFFFFFu || entryIndex != 0xFFFFFFFFu; }
    bool operator==(const slCityScapePlacementId&) const = default;
};

// What a segment test reports of the structure it struck.
struct slCityScapeHit
{
    int32_t placementId = -1; // the managed id, -1 for a building without one
    slCityScapePlacement* placement = nullptr;
    slCityScapePlacementId id; // its cell and entry
    maVector3D point{0.0f, 0.0f, 0.0f};
    maVector3D normal{0.0f, 1.0f, 0.0f};
};

struct slCityScapeCell
{
    maVector3D boxMin = maVector3D(FLT_MAX, FLT_MAX, FLT_MAX);
    maVector3D boxMax = maVector3D(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    std::vector<slCityScapePlacement> placements;
    float maxImpostorDistance = 0.0f; // the largest third LodDistances value of its structures
    float maxDrawDistance = 0.0f;     // the largest fourth

    void UpdateStructureRanges();
    void Grow(const maVector3D& lo, const maVector3D& hi);
};

struct slCityScapeGrid
{
    std::vector<slCityScapeCell> cells;
    maVector3D cellSize = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D offset = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D boxMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D boxMax = maVector3D(0.0f, 0.0f, 0.0f);
    uint32_t cellsX = 0;
    uint32_t cellsZ = 0;
    maVector3D reciprocalSize = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D origin = maVector3D(0.0f, 0.0f, 0.0f);
    float lastColumn = 0.0f;
    float lastRow = 0.0f;

    void Setup(const maVector3D& gridOffset, const maVector3D& lo, const maVector3D& hi, uint32_t acrossX,
               uint32_t acrossZ);
    void UpdateDerived();
    // The cell column and row of a point, clamped to the grid.
    void GetCellCoords(const maVector3D& p, int32_t* x, int32_t* z) const;
    uint32_t GetCellIndex(const maVector3D& p) const;
    // Inclusive column and row ranges of the cells a sphere can touch, widened by one cell.
    void GetCellRangeOfSphere(const maVector3D& centre, float radius, int32_t* x0, int32_t* z0, int32_t* x1,
                              int32_t* z1) const;
    // The same for a box (a visibility volume's bounds), first clamped to the city's box.
    void GetCellRangeOfVolume(const maVector3D& lo, const maVector3D& hi, int32_t* x0, int32_t* z0, int32_t* x1,
                              int32_t* z1) const;
};

struct slCityScapeManagedPlacement
{
    uint32_t id = 0;
    uint32_t cellIndex = 0;
    uint32_t entryIndex = 0;
};

// One collision result: distance (sphere query), normal and segment parameter (segment query).
struct slCityScapeHitRecord
{
    float distance = 0.0f;
    maVector3D normal = maVector3D(0.0f, 0.0f, 0.0f);
    float parameter = 0.0f;
};

enum : int32_t
{
    slCityScapeCollide_Sphere = 0,
    slCityScapeCollide_Segment = 1,
    slCityScapeCollide_Volume = 2,
};

typedef int32_t (*slCityScapeCollideCallback)(slCityScape* cityscape, void* userData, uint32_t userDataSize,
                                               uint32_t count, slCityScapePlacement* const* placements,
                                               const slCityScapePlacementId* ids, const int32_t* kind,
                                               const slCityScapeHitRecord* hits);

// The buffers a query fills from index 0 and hands to its callback; valid during the callback.
struct slCityScapeCollisionResults
{
    std::vector<slCityScapePlacement*> placements;
    std::vector<slCityScapePlacementId> ids;
    std::vector<slCityScapeHitRecord> hits;

    void Resize(uint32_t count)
    {
        placements.assign(count, nullptr);
        ids.assign(count, slCityScapePlacementId{});
        hits.assign(count, slCityScapeHitRecord{});
    }
    uint32_t GetMax() const { return uint32_t(placements.size()); }
};

// The level's result buffers, set while the cityscape manager exists; without it a cityscape
// uses buffers of its own.
inline slCityScapeCollisionResults* slCityScape_CollisionResultsHook = nullptr;

// Refines an exact segment hit by a structure's collision models under the placement's matrix:
// false when the models are missed; else parameter and normal are replaced. Registered by the
// cityscape renderer; without it exact queries keep the box hit.
inline bool (*slCityScape_ExactSegmentHook)(const slCityScapePlacement& placement, const maVector3D& start,
                                            const maVector3D& end, float* parameter, maVector3D* normal) = nullptr;

class slCityScape
{
public:
    // The tallest structure top when the level has no structure.
    static constexpr float NoStructureTop = -1000.0f;
    static constexpr uint32_t DefaultMaxCollisionResults = 512;

    slCityScape();
    virtual ~slCityScape();
    slCityScape(const slCityScape&) = delete;
    slCityScape& operator=(const slCityScape&) = delete;

    // --- the queries the game uses -------------------------------------------------------
    // The largest local box top of the placed structures; NoStructureTop without any.
    virtual float GetTallestStructureTop() const { return m_tallestStructureTop; }
    // The highest top of any cell, -FLT_MAX when there is none.
    virtual float GetHighestCellTop() const;
    // The segment start + fraction x (end - start) against the standing structures: true when it
    // struck one nearer than fraction, which it then lowers, and the hit record is filled.
    virtual bool IntersectSegment(const maVector3D& start, const maVector3D& end, float& fraction,
                                  slCityScapeHit* hit) const;
    // The placement of a managed id (the scripts' ids); null, with a report, for an unknown one.
    virtual slCityScapePlacement* GetPlacement(int32_t placementId) const;
    // A placement by its cell and its index there; null when the cityscape holds none.
    virtual slCityScapePlacement* GetPlacementInCell(int32_t cell, int32_t index) const;
    // Appends {cell, index} of every placement with a structure whose position lies within the sphere.
    virtual void FindPlacementsInSphere(const maVector3D& centre, float radius,
                                        std::vector<std::pair<int32_t, int32_t>>& found) const;

    // --- placements and damage -------------------------------------------------------------
    // Null, with a report, for an id outside the grid.
    slCityScapePlacement* GetPlacement(const slCityScapePlacementId& id) const;
    // True when this damage destroys the placement (or it already was) and the flag is clear.
    bool DamagePlacement(const slCityScapePlacementId& id, uint16_t amount, bool noReport);
    void SetAllDamageStates(int32_t state);
    void ResetAllDamage();
    void SerialiseDamage(utlSerializer& serializer);
    void RefreshStructureHealth(const slCityScapeStructure* structure);
    // Cell structure ranges, the structure LOD table's rows and the pre-cull cell data again.
    void RefreshStructureData();
    // Rebuilds the structure LOD table when the first structure library is not the one it was
    // built from.
    void UpdateStructureLodTable();
    slCityScapePlacementId CreateSingleStructure(const char* name);
    void ReleaseCells();
    uint32_t GetMemoryUsage() const;
    float ComputeLodScale(float fieldOfView) const;
    float GetLodScale() const { return m_lodScale; }
    uint32_t GetPlacementCount() const;

    // --- loading ---------------------------------------------------------------------------
    void LoadPlacements(const char* fileName);
    // False, cityscape unchanged, for a file that is not a whole, consistent placements file.
    bool LoadPlacementsFromMemory(const uint8_t* data, size_t size);
    void LoadDescription(const utlXmlElement* element);
    void LoadManagedPlacements(const char* fileName);
    // The table is the child of root named "ManagedPlacements".
    void LoadManagedPlacementsFromDocument(const utlXmlElement* root);
    slCityScapePlacementId FindManagedPlacement(uint32_t id) const;
    int32_t FindManagedPlacementId(uint32_t cellIndex, uint32_t entryIndex) const;

    // --- collision ---------------------------------------------------------------------------
    void SetMaxCollisionResults(uint32_t count);
    void CollideSegment(const maVector3D& start, const maVector3D& end, bool exact, slCityScapeCollideCallback callback,
                        void* userData, uint32_t userDataSize);
    int32_t CollideSphere(const maVector3D& centre, float radius, slCityScapeCollideCallback callback, void* userData,
                          uint32_t userDataSize);
    // Every placement with a structure whose world sphere lies in the volume (kind 2).
    void CollideVolume(const pmVisibilityVolume* volume, slCityScapeCollideCallback callback, void* userData,
                       uint32_t userDataSize);
    // Recomputes the tallest structure top from the placements.
    void ComputeTallestStructureTop();

    // --- pre-cull ----------------------------------------------------------------------------
    // Sizes and fills the per-cell cull data and flags and the jobs of the batch "CityScapePrecull".
    void SetupPrecull();
    void UpdatePrecullCellData();
    // Null before SetupPrecull.
    slCityScapePrecull* GetPrecull() const { return m_precull; }

    // --- per-frame culling (tw_cityscape; nothing before SetupPrecull) -----------------------
    // Waits for a running pre-cull, builds its parameters from the viewport and kicks it.
    void StartPrecull(pmViewport* viewport);
    // Adds the cull jobs of the request's batch (0 view first, then 1 shadow) to its job batch.
    void Cull(const slCityScapeCullRequest& request);
    // After the cull jobs finished: mode 1 the view (batch 0, frustum 0) into the model and
    // impostor bins, mode 2 a shadow split (batch 1, split 1..4) into the shadow bins.
    void GetCulled(int32_t mode, uint32_t batch, uint32_t frustum);
    // Every placement of the cells the viewport sees at one level, drawn and flushed.
    void RenderAllAtLod(pmViewport* viewport, int32_t level);
    // The level-0 entries of the last view again, with their boxes through the debug box hook.
    void RenderDebugBoundingBoxes();
    // The placement grid's debug drawing (mode 1 draw, 2 transfer visibility): nothing here.
    void RenderDebugGrid(int32_t mode) { (void)mode; }
    uint32_t GetCullJobCount(uint32_t batch) const;
    const slCityScapeDepthRange* GetCullJobBounds(uint32_t batch) const;
    const slCityScapePlacementCacheEntry* GetSortedCache(uint32_t* count) const;
    slCityScapeCullState* GetCullState() const { return m_cull; }
    float GetLastHandedLodScale() const { return m_lastHandedLodScale; }

    const slCityScapeGrid& GetGrid() const { return m_grid; }
    slCityScapeGrid& GetGrid() { return m_grid; }
    const std::vector<uint8_t>& GetOccupancy() const { return m_occupancy; }
    void BuildOccupancy();

    static constexpr float LodCurve0 = -0.027192915f;
    static constexpr float LodCurve1 = 1.008633f;
    static constexpr float LodCurve2 = -0.054137275f;

private:
    slCityScapeCollisionResults& Results()
    {
        return slCityScape_CollisionResultsHook != nullptr ? *slCityScape_CollisionResultsHook : m_ownResults;
    }
    // The hits of one query: Add stores one, false (after the report) when the buffers are full;
    // Hand gives the callback all stored so far.
    struct Query
    {
        slCityScape* cityscape;
        slCityScapeCollideCallback callback;
        void* userData;
        uint32_t userDataSize;
        int32_t kind;
        uint32_t count = 0;
        bool Add(uint32_t cellIndex, size_t entry, slCityScapePlacement& placement, const slCityScapeHitRecord& hit);
        int32_t Hand() const;
    };
    // Every placement with a structure in the inclusive cell range, cell by cell (rows, then
    // columns), of the cells that cellTest passes: visit(cell index, entry, placement, structure)
    // answers false to end the walk.
    template <class CellTest, class Visit>
    void WalkCells(int32_t x0, int32_t z0, int32_t x1, int32_t z1, CellTest cellTest, Visit visit)
    {
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x)
            {
                const uint32_t cellIndex = uint32_t(z) * m_grid.cellsX + uint32_t(x);
                slCityScapeCell& cell = m_grid.cells[cellIndex];
                if (cell.placements.empty() || !cellTest(cell))
                    continue;
                for (size_t k = 0; k < cell.placements.size(); ++k)
                {
                    slCityScapePlacement& placement = cell.placements[k];
                    const slCityScapeStructure* structure = placement.GetStructure();
                    if (structure != nullptr && !visit(cellIndex, k, placement, *structure))
                        return;
                }
            }
    }

    void GatherPrecull();
    bool CacheCullCell(uint32_t batch, slCityScapeCell* cell, uint16_t level, uint16_t kind);
    bool AddCullChunks(slCityScapeCell* cell, uint16_t kind);
    void MakeCullJobs(uint32_t batch);
    void AddCachedCells(uint32_t batch);
    void HandLodScaleToImpostors();

    slCityScapeGrid m_grid;
    std::vector<uint8_t> m_occupancy;
    float m_lodScale;
    float m_lastHandedLodScale;
    float m_tallestStructureTop = NoStructureTop;
    mutable std::vector<slCityScapeManagedPlacement> m_managed;
    slCityScapeCollisionResults m_ownResults;
    // Made by SetupPrecull together with its release (the cull jobs live on a higher floor).
    slCityScapePrecull* m_precull = nullptr;
    slCityScapeCullState* m_cull = nullptr; // made and freed with the pre-cull state
    void (*m_releasePrecull)(slCityScapePrecull*) = nullptr;
};
