/*
 * Sets up and tears down the state the cityscape renderer shares, and keeps data derived from a
 * cityscape's cells and structures. The manager creates the shader, model and structure managers
 * and publishes the instance buffer pool that the render bins draw from. For a cityscape, the code
 * builds a structure LOD table, an optional area-light grid and the pre-cull cell data with its
 * job batch. These are copies or views of the cells and the first structure library, so
 * RefreshStructureData has to run after either changes.
 */
#include "Cityscape/Renderer/SL_CityScapeManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeShaders.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "Job/JOB_Batch.h"
#include "Maths/MA_Projection.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "SL_CityScapeCullJobs.h"
#include "Tracing/CR_Log.h"

namespace
{
// One table for the whole program, filled from the first structure library only.
slCityScapeStructureLodTable s_csmLodTable;
float s_csmLodDistanceScale = 1.0f;
maVector3D s_csmLightDirection(0.0f, 0.0f, 0.0f);
float s_csmTuning[4] = {0.016f, 0.01f, 0.006f, 2e-05f};

// Used for both allocating and freeing the rows; aligned storage must be released with the
// alignment it was allocated with.
constexpr size_t kCsmLodTableAlignment = 128;
} // namespace

// --- manager ---------------------------------------------------------------------------------

slCityScapeManager::slCityScapeManager(pmVertexBufferPool* pool, uint32_t maxCollisionResults, bool variantShading,
                                       bool areaLighting)
{
    slRenderStats_Reset();
    // Area lighting wins when both flags are set. The mode has to be set before the code below
    // asks for it to choose the vertex stride.
    slCityScape_SetShadingMode(areaLighting ? 2 : variantShading ? 1 : 0);

    slCityScapeModelShaderManager::CreateInstance()->LoadShaders();
    slCityScapeShaders_ResetInstanceConstants();
    slCityScapeModelManager::CreateInstance();
    slCityScapeStructureManager::CreateInstance();

    m_vertexBuffers = pool;
    // Bytes per instance vertex, with and without area lights. A 65536-byte buffer holds 1820 or
    // 3276 instances, rounded down. Without a pool the capacity is 0, which the impostor bins take
    // as no limit.
    const uint32_t stride = slCityScape_IsAreaLightMode() ? 36 : 20;
    m_instancesPerBuffer = pool != nullptr ? uint32_t(pmVertexBufferPool_GetBufferSize(pool)) / stride : 0;
    slCityScapeInstanceBuffers_Set(pool, m_instancesPerBuffer);

    m_results.Resize(maxCollisionResults);
    // The hook points at a member, so the manager must stay at the same address while it is
    // installed.
    slCityScape_CollisionResultsHook = &m_results;

    // The lists get their full size at once: the vector's size is the capacity, and m_cellCounts
    // tells how many slots are in use.
    for (uint32_t list = 0; list < CellList_Count; ++list)
        m_cells[list].assign(CellListCapacity[list], nullptr);
}

slCityScapeManager::~slCityScapeManager()
{
    // Swapping with an empty vector frees the storage, which clear() would keep.
    for (std::vector<slCityScapeCell*>& list : m_cells)
        std::vector<slCityScapeCell*>().swap(list);
    // Cleared only while it still points here, so results installed by another owner stay in
    // place.
    if (slCityScape_CollisionResultsHook == &m_results)
        slCityScape_CollisionResultsHook = nullptr;
    m_results.Resize(0);
    // The pool is only detached here, not destroyed.
    slCityScapeInstanceBuffers_Set(nullptr, 0);
    slCityScape_DestroyAreaLightGrid();
    slCityScapeStructureManager::DestroyInstance();
    slCityScapeModelManager::DestroyInstance();
    slCityScapeModelShaderManager::DestroyInstance();
}

// A full list drops the cell with a warning and returns false. The list index itself is not
// checked and must be below CellList_Count.
bool slCityScapeManager::AddCell(uint32_t list, slCityScapeCell* cell)
{
    if (m_cellCounts[list] >= m_cells[list].size())
    {
        crLog_Warning("?? cell-array out of bounds %d .. skipping add", int32_t(m_cellCounts[list]));
        return false;
    }
    m_cells[list][m_cellCounts[list]++] = cell;
    return true;
}

// Only the counts go back to zero. Old pointers stay in the slots, so readers must stop at the
// count.
void slCityScapeManager::ClearCellLists()
{
    for (uint32_t& count : m_cellCounts)
        count = 0;
}

// --- structure LOD table and tuning ------------------------------------------------------------

const slCityScapeStructureLodTable& slCityScape_GetStructureLodTable() { return s_csmLodTable; }

void slCityScape_FreeStructureLodTable()
{
    if (s_csmLodTable.rows != nullptr)
        ::operator delete[](s_csmLodTable.rows, std::align_val_t(kCsmLodTableAlignment));
    // Also clears builtFrom, so the next update builds the table again.
    s_csmLodTable = slCityScapeStructureLodTable{};
}

// The scale is applied when rows are filled, so a new value reaches the table at its next refill,
// for example through RefreshStructureData.
void slCityScape_SetLodDistanceScale(float scale) { s_csmLodDistanceScale = scale; }
float slCityScape_GetLodDistanceScale() { return s_csmLodDistanceScale; }
void slCityScape_SetLightDirection(const maVector3D& direction) { s_csmLightDirection = direction; }
const maVector3D& slCityScape_GetLightDirection() { return s_csmLightDirection; }

// An index outside 0 to 3 reads as 0, and the setter ignores it.
float slCityScape_GetTuningValue(int32_t index) { return index >= 0 && index < 4 ? s_csmTuning[index] : 0.0f; }

void slCityScape_SetTuningValue(int32_t index, float value)
{
    if (index >= 0 && index < 4)
        s_csmTuning[index] = value;
}

namespace
{
const slCityScapeStructureLibrary* CsmFirstLibrary()
{
    const slCityScapeStructureManager* structures = slCityScapeStructureManager::GetInstance();
    return structures != nullptr ? structures->GetLibrary(0) : nullptr;
}

// Expects rowCount to be no larger than the library's structure count, which both callers see to
// beforehand.
void CsmFillLodRows(const slCityScapeStructureLibrary& library)
{
    const std::vector<slCityScapeStructure>& list = library.GetStructures();
    for (uint32_t i = 0; i < s_csmLodTable.rowCount; ++i)
    {
        const slCityScapeStructure& structure = list[i];
        slCityScapeStructureCullInfo& row = s_csmLodTable.rows[i];
        std::copy(structure.BoundingBox, structure.BoundingBox + 6, row.box);
        row.sphereOffset = structure.Centre;
        row.sphereRadius = structure.Radius;
        // With a scale of 1.5, a distance of 400 is stored as 600.
        for (int32_t d = 0; d < 4; ++d)
            row.lodDistances[d] = structure.LodDistances[d] * s_csmLodDistanceScale;
    }
}
} // namespace

void slCityScape::UpdateStructureLodTable()
{
    const slCityScapeStructureLibrary* library = CsmFirstLibrary();
    if (library == nullptr || library->GetStructureCount() == 0)
        return;
    const void* list = library->GetStructures().data();
    // The table counts as current while the structure list sits at the same address. Structures
    // edited in place, or a new distance scale, are not noticed here.
    if (s_csmLodTable.builtFrom == list && s_csmLodTable.rows != nullptr)
        return;
    const uint32_t count = uint32_t(library->GetStructureCount());
    // Existing rows are reused if they are enough: a table for 300 serves 200 structures, while
    // 400 need a new one.
    if (s_csmLodTable.rows == nullptr || s_csmLodTable.capacity < count)
    {
        slCityScape_FreeStructureLodTable();
        s_csmLodTable.rows = static_cast<slCityScapeStructureCullInfo*>(
            ::operator new[](sizeof(slCityScapeStructureCullInfo) * count, std::align_val_t(kCsmLodTableAlignment)));
        s_csmLodTable.capacity = count;
    }
    // Set before the fill, which takes its loop bound from rowCount, and after the free above,
    // which resets the whole table.
    s_csmLodTable.builtFrom = list;
    s_csmLodTable.rowCount = count;
    CsmFillLodRows(*library);
}

// The cells update their ranges first, because the pre-cull data refreshed at the end copies their
// draw distances.
void slCityScape::RefreshStructureData()
{
    for (slCityScapeCell& cell : m_grid.cells)
        cell.UpdateStructureRanges();
    ComputeTallestStructureTop();
    UpdateStructureLodTable();
    const slCityScapeStructureLibrary* library = CsmFirstLibrary();
    // Fills the rows even if the update above returned early, so in-place edits and a new distance
    // scale get through.
    if (library != nullptr && s_csmLodTable.rows != nullptr &&
        s_csmLodTable.rowCount == uint32_t(library->GetStructureCount()))
        CsmFillLodRows(*library);
    if (m_precull != nullptr)
        UpdatePrecullCellData();
}

// --- area lights ---------------------------------------------------------------------------------

namespace
{
// The cells of a cityscape as the area-light grid asks for them.
class CsmCellSource : public slCityScapeCellSource
{
public:
    // Keeps a reference to the cityscape's grid, so the cityscape must outlive this object.
    explicit CsmCellSource(const slCityScape* cityscape) : m_grid(cityscape->GetGrid()) {}
    // The range is first column, first row, last column, last row, with the last ones included.
    // False means there are no cells and the range was not written.
    bool GetCellRange(const float box[6], int32_t range[4]) const override
    {
        if (m_grid.cells.empty())
            return false;
        m_grid.GetCellRangeOfVolume(maVector3D(box[0], box[1], box[2]), maVector3D(box[3], box[4], box[5]), &range[0],
                                    &range[1], &range[2], &range[3]);
        return true;
    }
    bool GetViewCellRange(int32_t range[4]) const override
    {
        if (m_grid.cells.empty())
            return false;
        pmViewport* viewport = pmViewportStack_GetTop();
        const pmVisibilityVolume* volume = viewport != nullptr ? pmViewport_GetVisibilityVolume(viewport) : nullptr;
        if (volume == nullptr) // no view: every cell
        {
            // An 8 by 6 grid gives 0, 0, 7, 5.
            range[0] = range[1] = 0;
            range[2] = int32_t(m_grid.cellsX) - 1;
            range[3] = int32_t(m_grid.cellsZ) - 1;
            return true;
        }
        const maAlignedBox& bounds = *pmVisibilityVolume_GetBounds(volume);
        m_grid.GetCellRangeOfVolume(bounds.min, bounds.max, &range[0], &range[1], &range[2], &range[3]);
        return true;
    }
    // An empty cell's box is inverted: its square of the grid serves instead.
    void GetCellBox(int32_t column, int32_t row, float box[6]) const override
    {
        // Cells are stored row by row: column 3 of row 2 in a grid 8 cells wide is index 19.
        const slCityScapeCell& cell = m_grid.cells[size_t(row) * m_grid.cellsX + size_t(column)];
        if (!cell.placements.empty())
        {
            const float b[6] = {cell.boxMin.x, cell.boxMin.y, cell.boxMin.z, cell.boxMax.x, cell.boxMax.y, cell.boxMax.z};
            std::copy(b, b + 6, box);
            return;
        }
        // With an origin of 100 and cells 50 wide, column 3 runs from 250 to 300.
        const float x = m_grid.origin.x + m_grid.cellSize.x * float(column);
        const float z = m_grid.origin.z + m_grid.cellSize.z * float(row);
        const float b[6] = {x, m_grid.origin.y, z, x + m_grid.cellSize.x, m_grid.origin.y + m_grid.cellSize.y,
                            z + m_grid.cellSize.z};
        std::copy(b, b + 6, box);
    }

private:
    const slCityScapeGrid& m_grid;
};

// The grid is given the address of cells, so cells must stay declared before it, and the object
// must not be copied or moved.
struct CsmAreaLights
{
    const slCityScape* owner;
    CsmCellSource cells;
    slCityScapeAreaLightGrid grid;
    explicit CsmAreaLights(const slCityScape* cityscape)
        : owner(cityscape), cells(cityscape), grid(&cells, int32_t(cityscape->GetGrid().cellsX), int32_t(cityscape->GetGrid().cellsZ))
    {
    }
};
CsmAreaLights* s_csmAreaLights = nullptr;
} // namespace

void slCityScape_CreateAreaLightGrid(const slCityScape* cityscape)
{
    // Any earlier grid goes even if no new one follows, so a null cityscape or another shading
    // mode leaves none.
    slCityScape_DestroyAreaLightGrid();
    if (!slCityScape_IsAreaLightMode() || cityscape == nullptr)
        return;
    s_csmAreaLights = new CsmAreaLights(cityscape);
    slCityScapeAreaLights_SetCurrent(&s_csmAreaLights->grid);
}

void slCityScape_DestroyAreaLightGrid()
{
    // The current pointer is cleared before the delete so that it doesn't dangle, and only if it
    // refers to this grid.
    if (s_csmAreaLights != nullptr && slCityScapeAreaLights_GetCurrent() == &s_csmAreaLights->grid)
        slCityScapeAreaLights_SetCurrent(nullptr);
    delete s_csmAreaLights;
    s_csmAreaLights = nullptr;
}

void slCityScape_ClearAreaLights()
{
    if (slCityScape_IsAreaLightMode() && s_csmAreaLights != nullptr)
        s_csmAreaLights->grid.Clear();
}

void slCityScape_AddAreaLight(const maBoundingSphere& sphere, float strength)
{
    // The grid takes the strength before the radius, the reverse of this function's own order.
    if (slCityScape_IsAreaLightMode() && s_csmAreaLights != nullptr)
        s_csmAreaLights->grid.AddLight(sphere.centre.x, sphere.centre.y, sphere.centre.z, strength, sphere.radius);
}

void slCityScape_SetAreaLightParams(float r, float g, float b, float a)
{
    if (!slCityScape_IsAreaLightMode() || s_csmAreaLights == nullptr)
        return;
    const float params[4] = {r, g, b, a};
    s_csmAreaLights->grid.SetParams(params);
}

// --- volume query ------------------------------------------------------------------------------

void slCityScape::CollideVolume(const pmVisibilityVolume* volume, slCityScapeCollideCallback callback, void* userData,
                                uint32_t userDataSize)
{
    if (callback == nullptr)
        return;
    Query query{this, callback, userData, userDataSize, slCityScapeCollide_Volume};
    // With no volume or no cells the query is still handed over, with nothing added to it.
    if (volume == nullptr || m_grid.cells.empty())
    {
        query.Hand();
        return;
    }
    const maAlignedBox& bounds = *pmVisibilityVolume_GetBounds(volume);
    int32_t x0, z0, x1, z1;
    m_grid.GetCellRangeOfVolume(bounds.min, bounds.max, &x0, &z0, &x1, &z1);
    // Works in two steps: the cell's box is tested against the volume first, then a sphere for
    // each placement.
    WalkCells(
        x0, z0, x1, z1,
        [&](const slCityScapeCell& cell) {
            return pmVisibilityVolume_TestBox(volume, maAlignedBox{cell.boxMin, cell.boxMax});
        },
        [&](uint32_t cellIndex, size_t k, slCityScapePlacement& placement, const slCityScapeStructure& structure) {
            // The structure's sphere is in its own space, so the placement moves the centre and
            // scales the radius before the test.
            maBoundingSphere sphere;
            placement.TransformPoint(&sphere.centre, structure.Centre);
            sphere.radius = placement.ScaleRadius(structure.Radius);
            // A sphere outside the volume returns true without adding a hit; otherwise the result
            // of Add goes back to WalkCells.
            return !pmVisibilityVolume_TestSphere(volume, sphere) ||
                   query.Add(cellIndex, k, placement, slCityScapeHitRecord{});
        });
    query.Hand();
}

// --- pre-cull set-up ---------------------------------------------------------------------------

namespace
{
// Reached through m_releasePrecull. It owns the batch and the cull state as well as the pre-cull
// object itself.
void CsmReleasePrecull(slCityScapePrecull* precull)
{
    // The cityscape goes: so does an area-light grid over its cells.
    if (s_csmAreaLights != nullptr && s_csmAreaLights->owner == precull->owner)
        slCityScape_DestroyAreaLightGrid();
    if (precull->batch != nullptr)
    {
        // Jobs already started work on the arrays inside precull, so they must finish before any
        // of it is deleted.
        if (precull->batch->GetState() == JobBatchState_Kicked)
            precull->batch->WaitForAllJobsToFinish(false);
        delete precull->batch;
    }
    delete precull->cull;
    delete precull;
}
} // namespace

void slCityScape::UpdatePrecullCellData()
{
    if (m_precull == nullptr)
        return;
    // The smaller size bounds the loop, so neither array is overrun if the grid and the pre-cull
    // cells differ in number.
    const size_t n = std::min(m_precull->cells.size(), m_grid.cells.size());
    for (size_t i = 0; i < n; ++i)
    {
        const slCityScapeCell& cell = m_grid.cells[i];
        slCityScapePreCullCell& data = m_precull->cells[i];
        // An empty cell has no usable box, so its data is reset and given a negative draw
        // distance, which no real distance can be within.
        if (cell.placements.empty())
        {
            data = slCityScapePreCullCell{};
            data.drawDistance = -1.0f;
            continue;
        }
        const float box[6] = {cell.boxMin.x, cell.boxMin.y, cell.boxMin.z, cell.boxMax.x, cell.boxMax.y, cell.boxMax.z};
        std::copy(box, box + 6, data.box);
        data.centre = maVector3D((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
        // Half the diagonal encloses the whole box: sides of 60, 0 and 80 have a diagonal of 100
        // and give a radius of 50.
        data.radius = 0.5f * maVector3D::Distance(cell.boxMin, cell.boxMax);
        data.drawDistance = cell.maxDrawDistance;
        data.impostorDistance = cell.maxImpostorDistance;
    }
}

void slCityScape::SetupPrecull()
{
    // The previous set-up goes first, including its jobs, which point into its own arrays.
    if (m_precull != nullptr && m_releasePrecull != nullptr)
        m_releasePrecull(m_precull);
    m_precull = new slCityScapePrecull();
    m_precull->owner = this;
    m_precull->cull = new slCityScapeCullState();
    m_cull = m_precull->cull;
    m_releasePrecull = &CsmReleasePrecull;

    const uint32_t n = uint32_t(uint64_t(m_grid.cellsX) * m_grid.cellsZ);
    // Both arrays get their final size before the jobs take pointers into them. Resizing them
    // later would leave those pointers dangling, so updates must write in place.
    m_precull->cells.assign(n, slCityScapePreCullCell{});
    m_precull->flags.assign(n, 0);
    UpdatePrecullCellData();

    // The extra job takes the remainder. If a job held 100 cells, 250 cells would make three jobs
    // of 100, 100 and 50; 200 cells would also make three, the last with a count of 0.
    const uint32_t jobs = n / slCityScapePreCull_CellsPerJob + 1;
    m_precull->batch = new JobBatch("CityScapePrecull", jobs, 0, 16, 0);
    JobList* list = m_precull->batch->GetList(0);
    for (uint32_t k = 0; k < jobs; ++k)
    {
        const uint32_t first = k * slCityScapePreCull_CellsPerJob;
        // The subtraction cannot wrap, since even the last job's first cell is at most n.
        const uint32_t count = std::min(n - first, slCityScapePreCull_CellsPerJob);
        Job* job = list != nullptr ? list->AddJob(&slCityscapePreCullJob_Type) : nullptr;
        if (job == nullptr)
            break;
        // Jobs are only filled here, not started. Each gets its own slice of flags and cells,
        // while params is shared by all of them.
        slCityscapePreCullJob_Fill(job, m_precull->flags.data() + first, &m_precull->params,
                                   m_precull->cells.data() + first, count);
    }
}
