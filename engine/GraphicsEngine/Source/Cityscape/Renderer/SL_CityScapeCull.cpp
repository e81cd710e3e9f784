/*
 * Decides each frame which city placements go into the render bins, and at which level of detail.
 * A pre-cull batch flags whole grid cells; the view's cull waits for it, files the cells into the
 * manager's lists, and turns those lists into cached whole cells or into chunks of placements for
 * cull jobs. Gathering then reads the job outputs and adds the placements to the model, impostor
 * or shadow bins, so the jobs must have finished by then. The shadow cull uses the cell lists and
 * LOD scale as the view's cull left them, so the view goes first. Both batches share the chunk
 * list, the placement caches and the statistics, which later calls overwrite.
 */
#include "Cityscape/Renderer/SL_CityScapeCull.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeShaders.h"
#include "Cityscape/SL_CityScapeStructure.h"
#include "Job/JOB_Batch.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Viewport.h"
#include "SL_CityScapeCullJobs.h"
#include "Tracing/CR_Log.h"

namespace
{
slCityScapeCullSettings s_cscSettings;
// Each pass resets just the counters it is about to refill, so the block can hold numbers from
// different passes side by side.
slCityScapeCullStats s_cscStats{};

// 16383 is the largest fade fraction that fits in bits 0-13 of a code, so the band covers its last
// 5000 steps, from just above 11383 up to 16383.
constexpr uint32_t kCscFadeBandStart = 16383 - 5000;

// Writes a float's bits into the block at a 32-bit word index counted from its start. The index is
// tied to the layout of the struct: moving or inserting a field there means changing the numbers
// passed here. The copy goes through memcpy so that a float can be stored without an aliasing
// cast.
void CscWord(slCityScapeCullViewParams& params, uint32_t word, float value)
{
    std::memcpy(reinterpret_cast<uint32_t*>(&params) + word, &value, sizeof(float));
}

// The area-light value of a cell: its grid cell's light in shading mode 2, else 255.
uint8_t CscCellArea(const slCityScapeGrid& grid, const slCityScapeCell& cell)
{
    const slCityScapeAreaLightGrid* lights = slCityScapeAreaLights_GetCurrent();
    if (!slCityScape_IsAreaLightMode() || lights == nullptr)
        return 255;
    // The middle of the box picks the grid cell, as a corner may lie on a border shared with a
    // neighbour.
    maVector3D centre;
    maVector3D::Lerp(&centre, 0.5f, cell.boxMin, cell.boxMax);
    int32_t x = 0, z = 0;
    grid.GetCellCoords(centre, &x, &z);
    return uint8_t(lights->GetCellLight(x, z));
}

// Stable two-pass radix sort by the 16-bit code through a scratch array of the same size.
void CscSortByCode(slCityScapePlacementCacheEntry* entries, slCityScapePlacementCacheEntry* scratch, uint32_t count)
{
    // The low byte is sorted first, and the second pass keeps that order among equal high bytes.
    // Codes 0x0201, 0x0102, 0x0101 become 0x0201, 0x0101, 0x0102 after the first pass and 0x0101,
    // 0x0102, 0x0201 after the second.
    for (uint32_t shift = 0; shift < 16; shift += 8)
    {
        // Counts are stored one slot up, so after the running sum offsets[b] is the first output
        // index of byte b. For bytes 5, 3, 5 the byte 3 starts at 0 and the byte 5 at 1. The extra
        // slot takes the count of byte 255.
        uint32_t offsets[257] = {};
        for (uint32_t i = 0; i < count; ++i)
            ++offsets[((entries[i].code >> shift) & 0xFF) + 1];
        for (uint32_t b = 0; b < 256; ++b)
            offsets[b + 1] += offsets[b];
        for (uint32_t i = 0; i < count; ++i)
            scratch[offsets[(entries[i].code >> shift) & 0xFF]++] = entries[i];
        // Exchanges the local pointers only, so the number of passes must stay even for the result
        // to end in the caller's first array.
        std::swap(entries, scratch);
    }
    // Two passes: the sorted data is back in the first array.
}
} // namespace

slCityScapeCullSettings& slCityScape_GetCullSettings() { return s_cscSettings; }
slCityScapeCullStats& slCityScape_GetCullStats() { return s_cscStats; }

float slCityScape_GetLodCoverage(int32_t index) { return slCityScape_GetTuningValue(index); }

void slCityScape_SetLodCoverage(int32_t index, float value) { slCityScape_SetTuningValue(index, value); }

// The arrays get their full size once and are then filled by index next to a separate count, so
// the vector sizes say nothing about how much is valid. Fixed storage also matters because jobs
// are given addresses of elements in the bounds, stats and outputs arrays.
slCityScapeCullState::slCityScapeCullState()
    : chunks(slCityScapeCull_MaxChunks), sorted(slCityScapeCull_SortedCacheSize),
      sortScratch(slCityScapeCull_SortedCacheSize), unsorted(slCityScapeCull_UnsortedCacheSize)
{
    for (slCityScapeCullBatch& batch : batches)
    {
        // With six entries per job this is 192 * 6 = 1152 slots, which matches the chunk limit: a
        // full chunk list exactly fills the job slots.
        batch.jobChunks.resize(slCityScapeCull_MaxJobs * slCityScapeCull_EntriesPerJob);
        batch.bounds.resize(slCityScapeCull_MaxJobs);
        batch.stats.resize(slCityScapeCull_MaxJobs);
        batch.outputs.resize(slCityScapeCull_MaxJobs);
        batch.cached.resize(slCityScapeCull_MaxCachedCells);
    }
}

// --- render entries ----------------------------------------------------------------------------

void slCityScapeStructure::AddRenderEntry(int32_t level, int32_t damage, const slCityScapePlacement& placement) const
{
    const slCityScapeStructure& structure = *this;
    // Bins and model entries share one flat layout, with the damage states of a level next to each
    // other. Level and damage are not range-checked here, so callers must pass valid ones.
    const int32_t slot = level * slCityScapeStructure::DamageCount + damage;
    slCityScapeRenderBin* bin = structure.RenderBins[slot];
    if (bin == nullptr)
    {
        static int32_t s_occurrence = 0;
        const slCityScapeModelEntry* entry = structure.ModelEntries[slot];
        crLog_ErrorRepeated(++s_occurrence, "? add render bin entry lod:%d dmgMdl:%d missing ( %s )", level, damage,
                            entry != nullptr ? entry->GetName() : "");
        return;
    }
    bin->AddEntry(&placement);
}

// Works like the render variant but picks the bin differently: the model entry chooses its own
// shadow bin if it has one, else the structure's common bin.
void slCityScapeStructure::AddShadowEntry(int32_t level, int32_t damage, const slCityScapePlacement& placement) const
{
    const slCityScapeStructure& structure = *this;
    const slCityScapeModelEntry* entry = structure.ModelEntries[level * slCityScapeStructure::DamageCount + damage];
    // The common bin must exist even when the model entry has a bin of its own; without it nothing
    // is added.
    if (structure.ShadowRenderBin == nullptr || entry == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? add shadow render bin entry lod:%d dmgMdl:%d .. missing model", level,
                              damage);
        return;
    }
    slCityScapeRenderBin* bin = entry->m_shadowBin != nullptr ? static_cast<slCityScapeRenderBin*>(entry->m_shadowBin)
                                                              : structure.ShadowRenderBin;
    bin->AddEntry(&placement);
}

// Resolves the structure and the current damage state at the time of the call. A placement without
// a structure is skipped silently here, while the shadow variant logs a warning.
void slCityScapePlacement::AddRenderEntry(int32_t level) const
{
    const slCityScapeStructure* structure = GetStructure();
    if (structure != nullptr)
        structure->AddRenderEntry(level, GetDamageState(), *this);
}

void slCityScapePlacement::AddShadowEntry(int32_t level) const
{
    const slCityScapePlacement& placement = *this;
    const slCityScapeStructure* structure = placement.GetStructure();
    if (structure == nullptr)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? struct=null");
        return;
    }
    structure->AddShadowEntry(level, placement.GetDamageState(), placement);
}

// --- pre-cull and cull -------------------------------------------------------------------------

void slCityScape_MakeCullViewRecord(pmViewport* viewport, slCityScapeCullViewRecord* record)
{
    const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    std::copy_n(volume->frustum.planes, 6, record->planes);
    record->view = pmViewport_GetViewMatrix(viewport);
    record->projection = pmViewport_GetProjectionMatrix(viewport);
}

void slCityScape::StartPrecull(pmViewport* viewport)
{
    if (m_precull == nullptr || viewport == nullptr)
        return;
    JobBatch* batch = m_precull->batch;
    // The batch works from the parameters filled in below, so a run still under way has to end
    // before they are overwritten.
    if (batch->GetState() == JobBatchState_Kicked)
        batch->WaitForAllJobsToFinish(false);
    // The table is brought up to date before the kick, while no pre-cull run is active.
    UpdateStructureLodTable();

    slCityScapePreCullParams& p = m_precull->params;
    // Distance culling is on for projection kind 0 only; kind 1, which the cull treats as
    // orthographic, runs without it.
    p.distanceCulling = pmViewport_GetProjectionParams(viewport).kind == 0 ? 1u : 0u;
    p.shadowRange = s_cscSettings.nearCellDistance;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    p.cameraPosition = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    // This is still the scale of the previous view cull. The view's cull compares it with the new
    // scale and runs the batch again if they differ.
    p.distanceScale = m_lodScale;
    const maMatrix4x4& view = pmViewport_GetViewMatrix(viewport);
    // The third column of the view matrix with its translation term forms a plane whose value at a
    // world point is that point's view depth: x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2].
    p.depthPlane.normal = maVector3D(view.m[0][2], view.m[1][2], view.m[2][2]);
    p.depthPlane.d = view.m[3][2];
    p.wideningDirection = s_cscSettings.extrusionDirection;
    p.wideningReach = s_cscSettings.precullExpandedFrustum != 0 ? s_cscSettings.extrusionLength : 0.0f;
    std::copy_n(pmViewport_GetVisibilityVolume(viewport)->frustum.planes, 6, p.planes);
    // Marks the parameters as filled, which the view's cull checks before it kicks the batch again
    // with a changed scale.
    m_precull->started = true;
    batch->Kick();
}

// Sorts the visible cells into the manager's far, inside and test lists. Flag byte i belongs to
// grid cell i, so both arrays must keep the same order and size, and the batch must have finished
// before the flags are read.
void slCityScape::GatherPrecull()
{
    slCityScapeManager* manager = slCityScapeManager::GetInstance();
    if (manager == nullptr)
        return;
    manager->ClearCellLists();
    s_cscStats.preCells = s_cscStats.preInside = 0;
    s_cscStats.prePlacementsTested = s_cscStats.prePlacementsFar = 0;
    const std::vector<uint8_t>& flags = m_precull->flags;
    for (size_t i = 0; i < flags.size(); ++i)
    {
        const uint8_t f = flags[i];
        if ((f & slCityScapePreCull_Visible) == 0)
            continue;
        slCityScapeCell* cell = &m_grid.cells[i];
        const uint32_t count = uint32_t(cell->placements.size());
        ++s_cscStats.preCells;
        if ((f & slCityScapePreCull_Inside) != 0)
            ++s_cscStats.preInside;
        // A far cell that is also near stays out of the far list, but only with both switches on.
        // Flagged visible, far and near, it goes to the test or inside list; with either switch
        // off it goes to the far list, unless models only is set.
        const bool near = s_cscSettings.nearCells && s_cscSettings.precullInShadowPass != 0 && (f & slCityScapePreCull_Near) != 0;
        if ((f & slCityScapePreCull_Far) != 0 && !near && s_cscSettings.modelsOnly == 0)
        {
            // The placement counters grow only when the manager accepts the cell, whereas the cell
            // counters above include refused ones.
            if (manager->AddCell(slCityScapeManager::CellList_Far, cell))
                s_cscStats.prePlacementsFar += count;
            continue;
        }
        const uint32_t list = (f & slCityScapePreCull_Inside) != 0 ? slCityScapeManager::CellList_Inside
                                                                   : slCityScapeManager::CellList_Test;
        if (manager->AddCell(list, cell))
            s_cscStats.prePlacementsTested += count;
    }
}

// Returns false and leaves the cache as it was when it is full, so callers count only the cells
// that went in.
bool slCityScape::CacheCullCell(uint32_t b, slCityScapeCell* cell, uint16_t level, uint16_t kind)
{
    slCityScapeCullBatch& batch = m_cull->batches[b];
    if (batch.cachedCount >= slCityScapeCull_MaxCachedCells)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? can't cache more cull cells %i .. aborting func",
                              int32_t(batch.cachedCount));
        return false;
    }
    batch.cached[batch.cachedCount++] = {cell, level, kind};
    return true;
}

// Splits a cell into runs of at most 64 placements: 150 placements give runs starting at 0, 64 and
// 128 with 64, 64 and 22 entries. False means the chunk list is full, and runs of this cell added
// before that point stay in the list. An empty cell returns true so that the caller goes on with
// the next one.
bool slCityScape::AddCullChunks(slCityScapeCell* cell, uint16_t kind)
{
    const uint32_t m = uint32_t(cell->placements.size());
    if (m == 0)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? trying to add cell with #entries=0.. skipping it");
        return true;
    }
    for (uint32_t first = 0; first < m; first += slCityScapeCull_PlacementsPerEntry)
    {
        if (m_cull->chunkCount >= slCityScapeCull_MaxChunks)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence, "?? count of batched placements out of range %d .. aborting",
                                  int32_t(m_cull->chunkCount));
            return false;
        }
        const uint32_t count = std::min(m - first, slCityScapeCull_PlacementsPerEntry);
        m_cull->chunks[m_cull->chunkCount++] = {first, uint16_t(count), kind, cell};
    }
    return true;
}

// Packs the shared chunk list into jobs of six entries: 14 chunks make three jobs holding 6, 6 and
// 2. Each batch keeps its own copy of the chunks, because the shared list is emptied by the next
// cull while the gathering still needs to match outputs to cells.
void slCityScape::MakeCullJobs(uint32_t b)
{
    slCityScapeCullBatch& batch = m_cull->batches[b];
    const uint32_t chunkCount = m_cull->chunkCount;
    const uint32_t per = slCityScapeCull_EntriesPerJob;
    for (uint32_t first = 0; first < chunkCount; first += per)
    {
        if (batch.jobCount >= slCityScapeCull_MaxJobs)
            break;
        const uint32_t j = batch.jobCount;
        slCityScapeCullChunk* slot = &batch.jobChunks[j * per];
        slCityScapeCullJobEntry entries[slCityScapeCull_EntriesPerJob] = {};
        for (uint32_t k = 0; k < per; ++k)
        {
            // Unused slots are overwritten with a null cell, as the gathering walks all six slots
            // of a job and would otherwise meet chunks of an earlier frame.
            slot[k] = first + k < chunkCount ? m_cull->chunks[first + k] : slCityScapeCullChunk{0, 0, 0, nullptr};
            // The entry points straight into the cell's placement array, so that array must not be
            // resized until the jobs are done.
            if (slot[k].cell != nullptr && slot[k].count != 0)
                entries[k] = {slot[k].cell->placements.data() + slot[k].start, slot[k].count,
                              slot[k].kind == slCityScapeCullKind_Inside};
        }
        Job* job = batch.jobBatch != nullptr ? batch.jobBatch->AddJob(&slCityscapeCullJob_Type) : nullptr;
        // The chunk slots for this job are already written, but the job count has not been raised,
        // so the gathering never looks at them.
        if (job == nullptr)
            break;
        // Bounds, stats and outputs are indexed by job, which gives every job its own element to
        // write without locking.
        slCityscapeCullJob_Fill(job, slCityScape_GetStructureLodTable().rows, &batch.params, batch.frustumData,
                                entries, per, &batch.bounds[j], &batch.stats[j], &batch.outputs[j]);
        ++batch.jobCount;
        if (batch.jobCount == slCityScapeCull_MaxJobs)
        {
            static int32_t s_occurrence = 0;
            crLog_WarningRepeated(++s_occurrence, "Trying to run too many cityscape cull jobs .. aborting");
            break;
        }
    }
    s_cscStats.jobCount[b] = batch.jobCount;
}

void slCityScape::Cull(const slCityScapeCullRequest& request)
{
    if (m_precull == nullptr || m_cull == nullptr || request.batch > 1)
        return;
    const uint32_t b = request.batch;
    slCityScapeCullBatch& batch = m_cull->batches[b];
    slCityScapeCullViewParams& p = batch.params;
    // Starts from a fresh block so that no value of the previous frame survives, such as the
    // camera position when the request has no viewport.
    p = slCityScapeCullViewParams{};
    p.kind = b;
    p.flags = request.flags;
    p.farDistance = request.maxDrawDistance;
    p.cascadeMask = request.frustumMask;
    if (request.viewport != nullptr)
    {
        const maMatrix4x4& camera = pmViewport_GetCameraMatrix(request.viewport);
        for (uint32_t i = 0; i < 3; ++i)
            CscWord(p, 2 + i, camera.m[3][i]);
    }
    // Only the shadow batch gets the bias, and a negative one counts as 0. With a distance of 1225
    // and a bias of 100 the view uses 1225 and the shadow splits 1325.
    p.shadowRange = s_cscSettings.shadowDistance + (b == 1 ? std::max(s_cscSettings.shadowBias, 0.0f) : 0.0f);
    CscWord(p, 8, s_cscSettings.secondDistance);
    // The four coverage tuning values go to words 9 to 12 and are read anew on each cull, so a
    // changed value takes effect with the next one.
    for (int32_t i = 0; i < 4; ++i)
        CscWord(p, 9 + uint32_t(i), slCityScape_GetTuningValue(i));
    CscWord(p, 14, 8.0f);
    CscWord(p, 15, 8.0f);
    batch.frustumData = request.frustumData;
    batch.jobBatch = request.jobBatch;
    // Both counts are cleared before any path is chosen. With jobs switched off or an orthographic
    // view, the gathering then finds zero jobs instead of those of the last frame.
    batch.jobCount = 0;
    batch.cachedCount = 0;
    UpdateStructureLodTable();
    m_cull->chunkCount = 0;

    if (b == 0)
    {
        // The view alone computes the scale; the shadow batch takes over the stored one. It has to
        // be known before the lists are gathered, since the pre-cull flags depend on it.
        m_lodScale = ComputeLodScale(request.fieldOfView);
        JobBatch* precull = m_precull->batch;
        if (precull->GetState() == JobBatchState_Kicked)
            precull->WaitForAllJobsToFinish(false);
        // The pre-cull ran with the scale of the last view; a new field of view classes the cells
        // again with this view's scale, or far cells of the old scale go whole to the impostors.
        float& precullScale = m_precull->params.distanceScale;
        // The limit is the float epsilon, so near a scale of 1 practically every change counts.
        // The repeated run is waited for at once, because the flags are read right after it.
        if (m_precull->started && std::fabs(precullScale - m_lodScale) > 1.1920929e-07f)
        {
            precullScale = m_lodScale;
            precull->Kick();
            precull->WaitForAllJobsToFinish(false);
        }
        GatherPrecull();
    }
    // Set after the view branch so that the view's jobs get the new scale, and before the jobs are
    // made.
    p.distanceScale = m_lodScale;

    // The job cell count is that of the latest cull of either batch, while the cached cell count
    // belongs to the view and survives the shadow cull.
    s_cscStats.jobCells = 0;
    if (b == 0)
        s_cscStats.cacheCells = 0;
    slCityScapeManager* manager = slCityScapeManager::GetInstance();
    const bool orthographic =
        request.viewport != nullptr && pmViewport_GetProjectionParams(request.viewport).kind == 1;
    // An orthographic view makes no jobs: its test-list cells are cached whole and later drawn at
    // level 0 without placement tests. The shadow batch does nothing on this path.
    if (manager != nullptr && orthographic)
    {
        if (b == 0)
            for (uint32_t i = 0; i < manager->GetCellCount(slCityScapeManager::CellList_Test); ++i)
                if (CacheCullCell(0, manager->GetCells(slCityScapeManager::CellList_Test)[i], 0,
                                  slCityScapeCullKind_Inside))
                    ++s_cscStats.cacheCells;
    }
    else if (manager != nullptr)
    {
        if (b == 0 && s_cscSettings.cacheFarCells)
            for (uint32_t i = 0; i < manager->GetCellCount(slCityScapeManager::CellList_Far); ++i)
                if (CacheCullCell(b, manager->GetCells(slCityScapeManager::CellList_Far)[i], 3,
                                  slCityScapeCullKind_Far))
                    ++s_cscStats.cacheCells;
        // Test cells go in first, so when the chunk list runs out of room the inside cells lose
        // out first.
        const uint32_t lists[2] = {slCityScapeManager::CellList_Test, slCityScapeManager::CellList_Inside};
        const uint16_t kinds[2] = {slCityScapeCullKind_Test, slCityScapeCullKind_Inside};
        for (uint32_t l = 0; l < 2; ++l)
            for (uint32_t i = 0; i < manager->GetCellCount(lists[l]); ++i)
            {
                if (!AddCullChunks(manager->GetCells(lists[l])[i], kinds[l]))
                    break;
                ++s_cscStats.jobCells;
            }
        // Jobs need the table rows and the frustum data they read.
        if (s_cscSettings.useJobs && slCityScape_GetStructureLodTable().rows != nullptr &&
            batch.frustumData != nullptr)
            MakeCullJobs(b);
    }
    if (b == 0)
        HandLodScaleToImpostors();
}

// Passes the LOD scale on to the impostor bins. The scale handed over last is remembered, so
// frames with an unchanged scale skip the walk over the bins.
void slCityScape::HandLodScaleToImpostors()
{
    if (std::fabs(m_lodScale - m_lastHandedLodScale) <= 1.1920929e-07f)
        return;
    const uint32_t n = slCityScapeRenderBins_GetCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        slCityScapeRenderBin* bin = slCityScapeRenderBins_GetBin(i);
        // The bin list mixes types, and the type check is what makes the downcast valid.
        if (bin != nullptr && bin->GetType()->IsDerivedFrom(&slCityScapeModelEntry_Impostor::RenderBin::s_type))
            static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(bin)->SetFovScalar(m_lodScale);
    }
    m_lastHandedLodScale = m_lodScale;
}

uint32_t slCityScape::GetCullJobCount(uint32_t batch) const
{
    return m_cull != nullptr && batch < 2 ? m_cull->batches[batch].jobCount : 0;
}

// The array has room for the maximum number of jobs; only the first GetCullJobCount elements
// belong to the latest cull of that batch.
const slCityScapeDepthRange* slCityScape::GetCullJobBounds(uint32_t batch) const
{
    return m_cull != nullptr && batch < 2 ? m_cull->batches[batch].bounds.data() : nullptr;
}

// --- gathering ---------------------------------------------------------------------------------

void slCityScape::AddCachedCells(uint32_t b)
{
    s_cscStats.impostors = 0;
    s_cscStats.lowLod = 0;
    const slCityScapeCullBatch& batch = m_cull->batches[b];
    for (uint32_t i = 0; i < batch.cachedCount; ++i)
    {
        const slCityScapeCachedCell& cached = batch.cached[i];
        // Looked up once per cell, since all placements of a cell share the value.
        const uint8_t area = CscCellArea(m_grid, *cached.cell);
        const bool far = cached.kind == slCityScapeCullKind_Far;
        for (slCityScapePlacement& placement : cached.cell->placements)
        {
            // Fade 0 marks a placement shown purely as an impostor and 255 one shown purely as a
            // model. Both values are stored before the placement is added, so they are in place
            // whenever the bin reads them.
            placement.fade = far ? 0 : 255;
            placement.areaLight = area;
            placement.AddRenderEntry(far ? cached.level : 0);
        }
        if (far)
            s_cscStats.impostors += uint32_t(cached.cell->placements.size());
    }
}

// Mode 1 gathers the view; other modes gather the casters of one shadow split, given by frustum.
// Both caches are emptied on each call that gets past the first check, so whoever needs the view's
// sorted cache must read it before a shadow split is gathered.
void slCityScape::GetCulled(int32_t mode, uint32_t b, uint32_t frustum)
{
    if (m_cull == nullptr || b > 1)
        return;
    const uint32_t c = std::min(frustum, 4u);
    m_cull->sortedCount = 0;
    m_cull->unsortedCount = 0;
    if (mode == 1)
    {
        s_cscStats.highLod = s_cscStats.highLodImp = 0;
        std::fill(std::begin(s_cscStats.levels), std::end(s_cscStats.levels), 0u);
    }
    else
    {
        s_cscStats.casters[c] = 0;
        std::fill(std::begin(s_cscStats.casterLevels[c]), std::end(s_cscStats.casterLevels[c]), 0u);
    }
    const slCityScapeCullBatch& batch = m_cull->batches[b];
    // The frustum must have been enabled in the cull request. A mask of 30 has bits 1 to 4 set, so
    // it allows the shadow splits and refuses frustum 0. The caches and this pass's counters are
    // already cleared at this point.
    if ((batch.params.cascadeMask & (1u << c)) == 0)
    {
        static int32_t s_occurrence = 0;
        crLog_WarningRepeated(++s_occurrence, "?? not enabled cull frustum .. aborting func");
        return;
    }
    if (mode == 1)
        AddCachedCells(b);

    uint32_t* jobStats = s_cscStats.jobs[c];
    std::fill(jobStats, jobStats + 4, 0u);
    for (uint32_t j = 0; j < batch.jobCount; ++j)
    {
        const uint32_t* counters = batch.stats[j].counters;
        jobStats[0] += counters[slCityScapeCullCounter_ViewTested + c];
        jobStats[1] += counters[5 + c];
        jobStats[2] += counters[slCityScapeCullCounter_ViewKept + c];
        jobStats[3] += counters[slCityScapeCullCounter_CascadeTooSmall + c];
        const slCityScapeCullOutput& out = batch.outputs[j];
        for (uint32_t k = 0; k < slCityScapeCull_EntriesPerJob; ++k)
        {
            const slCityScapeCullChunk& chunk = batch.jobChunks[j * slCityScapeCull_EntriesPerJob + k];
            if (chunk.cell == nullptr)
            {
                if (chunk.count != 0)
                {
                    static int32_t s_occurrence = 0;
                    crLog_WarningRepeated(++s_occurrence, "?? incorrect setup cull-batch .. skipping it ");
                }
                continue;
            }
            const uint8_t area = CscCellArea(m_grid, *chunk.cell);
            bool cacheFull = false;
            for (uint32_t i = 0; i < chunk.count && !cacheFull; ++i)
            {
                // Bit 0 is required in every mode, and a shadow split needs its own bit as well.
                // For split 2 a visibility of 5 (bits 0 and 2) casts, while 4 (bit 2 alone) is
                // skipped here.
                if ((out.visibility[k][i] & 1) == 0)
                    continue;
                // Guards against a cell that has lost placements since the chunk was made: start
                // 64 with index 10 needs at least 75 placements.
                if (chunk.cell->placements.size() < size_t(chunk.start) + i + 1)
                {
                    static int32_t s_occurrence = 0;
                    crLog_WarningRepeated(++s_occurrence, "?? getculled data.. indexentry out of bounds .. skipping");
                    continue;
                }
                slCityScapePlacement& placement = chunk.cell->placements[chunk.start + i];
                // Limited to 3 because the level indexes the four-element statistics rows.
                const uint16_t level = std::min<uint16_t>(out.lod[k][i], 3);
                uint16_t code = out.fade[k][i];
                if (mode != 1)
                {
                    // Casters go straight to their bin, unsorted. Their fade and area light are
                    // not touched, so the values set for the view stay valid.
                    if ((out.visibility[k][i] & (1u << c)) != 0)
                    {
                        placement.AddShadowEntry(level);
                        ++s_cscStats.casters[c];
                        ++s_cscStats.casterLevels[c][level];
                    }
                    continue;
                }
                ++s_cscStats.levels[level];
                placement.areaLight = area;
                // Level 3 placements are pure impostors and need no draw order, so they go to the
                // cache that is not sorted.
                if (level == 3)
                {
                    ++s_cscStats.highLodImp;
                    placement.fade = 0;
                    if (m_cull->unsortedCount >= slCityScapeCull_UnsortedCacheSize)
                    {
                        static int32_t s_occurrence = 0;
                        crLog_WarningRepeated(++s_occurrence, "?? un-sorted placements cache too small %d.. aborting",
                                              int32_t(m_cull->unsortedCount));
                        // Ends the current chunk only. The flag starts afresh with the next chunk,
                        // so placements bound for the other cache can still be taken from there.
                        cacheFull = true;
                        continue;
                    }
                    m_cull->unsorted[m_cull->unsortedCount++] = {&placement, level, code};
                    continue;
                }
                ++s_cscStats.highLod;
                placement.fade = 255;
                const uint32_t f = code & 16383u;
                // Only level 2 fades over to the impostor. A fraction of 12383 lies 1000 steps
                // into the band, which gives a fade of 0.8 * 255 = 204; at 16383 the fade reaches
                // 0.
                if (level == 2 && f > kCscFadeBandStart)
                {
                    const uint32_t diff = f - kCscFadeBandStart;
                    placement.fade = uint8_t((1.0f - float(diff) / 5000.0f) * 255.0f);
                    // Reverses the sort order inside the band and keeps the level bits: fraction
                    // 12383 becomes 15383 and 15383 becomes 12383. The fade was computed from the
                    // original fraction and does not change.
                    if (s_cscSettings.mirrorFades)
                        code = uint16_t((code & ~16383u) | (16383u - diff));
                }
                if (m_cull->sortedCount >= slCityScapeCull_SortedCacheSize)
                {
                    static int32_t s_occurrence = 0;
                    crLog_WarningRepeated(++s_occurrence, "?? sorted placements cache too small %d.. aborting",
                                          int32_t(m_cull->sortedCount));
                    cacheFull = true;
                    continue;
                }
                m_cull->sorted[m_cull->sortedCount++] = {&placement, level, code};
            }
        }
    }
    if (mode != 1)
        return;
    // The level sits in the top two bits of the code, so the sort groups by level first and by
    // fade fraction within a level. Placements are added to the bins only after this, because the
    // order of adding carries the sort result.
    CscSortByCode(m_cull->sorted.data(), m_cull->sortScratch.data(), m_cull->sortedCount);
    for (uint32_t i = 0; i < m_cull->unsortedCount; ++i)
        m_cull->unsorted[i].placement->AddRenderEntry(m_cull->unsorted[i].level);
    for (uint32_t i = 0; i < m_cull->sortedCount; ++i)
        m_cull->sorted[i].placement->AddRenderEntry(m_cull->sorted[i].level);
}

// Only the first count entries are valid, and only until the next gathering. They point into the
// cells' placement arrays, so they also end when those arrays are resized.
const slCityScapePlacementCacheEntry* slCityScape::GetSortedCache(uint32_t* count) const
{
    *count = m_cull != nullptr ? m_cull->sortedCount : 0;
    return m_cull != nullptr ? m_cull->sorted.data() : nullptr;
}

// --- forced level and debug drawing ------------------------------------------------------------

void slCityScape::RenderAllAtLod(pmViewport* viewport, int32_t level)
{
    // Bypasses the pre-cull, the jobs and the caches: cells are tested here and their placements
    // are all added at the given level. Fade and area light keep whatever an earlier pass stored.
    if (viewport == nullptr || m_grid.cells.empty())
        return;
    const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    // Both ends of the range are inclusive, and the cell index below is built without a check, so
    // the range has to lie inside the grid.
    m_grid.GetCellRangeOfVolume(volume->bounds.min, volume->bounds.max, &x0, &z0, &x1, &z1);
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            slCityScapeCell& cell = m_grid.cells[uint32_t(z) * m_grid.cellsX + uint32_t(x)];
            if (cell.placements.empty())
                continue;
            maBoundingSphere sphere;
            maVector3D::Lerp(&sphere.centre, 0.5f, cell.boxMin, cell.boxMax);
            // Half the box diagonal, so the sphere encloses the whole box. A box of 60 by 80 by 0
            // gets a radius of 50. The test may keep a cell just outside the view but does not
            // reject one because of a protruding corner.
            sphere.radius = 0.5f * maVector3D::Distance(cell.boxMin, cell.boxMax);
            if (!pmVisibilityVolume_TestSphere(volume, sphere))
                continue;
            for (slCityScapePlacement& placement : cell.placements)
                placement.AddRenderEntry(level);
        }
    // The added entries are drawn right away instead of waiting for the regular passes. Impostors
    // must be prepared before their pass, and the reset comes last because both passes use the
    // entries.
    slCityScapeRenderBins_DrawModelPass();
    slCityScapeRenderBins_PrepareImpostors();
    slCityScapeRenderBins_DrawImpostorPass();
    slCityScapeRenderBins_FrameReset();
}

// Works on the sorted cache of the latest gathering, so it shows something only after a view pass
// that no shadow split has followed.
void slCityScape::RenderDebugBoundingBoxes()
{
    if (m_cull == nullptr)
        return;
    for (uint32_t i = 0; i < m_cull->sortedCount; ++i)
    {
        const slCityScapePlacementCacheEntry& entry = m_cull->sorted[i];
        if (entry.level != 0)
            continue;
        slCityScapePlacement& placement = *entry.placement;
        // The model itself is added to its bin even when no box hook is set.
        placement.AddRenderEntry(0);
        const slCityScapeStructure* structure = placement.GetStructure();
        if (structure == nullptr || slCityScape_DebugBoxHook == nullptr)
            continue;
        maMatrix4x4 world;
        placement.GetMatrix(&world);
        const phyCollisionModel* model = structure->Collision;
        if (model == nullptr || model->nodes.empty())
        {
            // Without collision nodes the structure's own bounds are drawn in grey; real hit boxes
            // below are drawn in white, so the two cases can be told apart.
            slCityScape_DebugBoxHook(world, structure->GetBoundsMin(), structure->GetBoundsMax(), 0x7F7F7F7Fu);
            continue;
        }
        for (const phyCollisionModelNode* node : model->nodes)
        {
            maMatrix4x4 nodeWorld, boxWorld;
            maMatrix4x4_Multiply(&nodeWorld, world, node->GetWorldTransform());
            for (const phyHitBox* box : node->boxes)
            {
                // Placement, node and box transforms are chained, since the hit box corners are
                // given in the box's own space.
                maMatrix4x4_Multiply(&boxWorld, nodeWorld, box->transform);
                slCityScape_DebugBoxHook(boxWorld, box->localMin, box->localMax, 0xFFFFFFFFu);
            }
        }
    }
}

// --- statistics lines --------------------------------------------------------------------------

void slCityScape_GetCullStatsText(std::string& text)
{
    const slCityScapeCullStats& s = s_cscStats;
    char line[512];
    // Output longer than the buffer is cut off but still terminated. In the text, prePl(m) is the
    // number of placements sent to the tests and prePl(i) the number in far cells.
    std::snprintf(line, sizeof(line),
                  "# culled.. impostors %d, lowLod %d, highLod %d, highLodImp %d; mlod=[%d %d %d %d] ; preCells "
                  "%d(ins=%d), jobCells %d, cacheCells %d ; prePl(m):%d, prePl(i):%d",
                  int(s.impostors), int(s.lowLod), int(s.highLod), int(s.highLodImp), int(s.levels[0]),
                  int(s.levels[1]), int(s.levels[2]), int(s.levels[3]), int(s.preCells), int(s.preInside),
                  int(s.jobCells), int(s.cacheCells), int(s.prePlacementsTested), int(s.prePlacementsFar));
    text = line;
}

void slCityScape_GetLodStatsText(std::string& text)
{
    // Row 0 belongs to the view and is not printed, so C0 to C3 in the text are rows 1 to 4.
    const auto& l = s_cscStats.casterLevels;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "# culled.. C0 = L0:%d, L1:%d, L2:%d, L3:%d ; C1 = L0:%d, L1:%d, L2:%d, L3:%d ; C2 = L0:%d, L1:%d, "
                  "L2:%d, L3:%d ; C3 = L0:%d, L1:%d, L2:%d, L3:%d ",
                  int(l[1][0]), int(l[1][1]), int(l[1][2]), int(l[1][3]), int(l[2][0]), int(l[2][1]), int(l[2][2]),
                  int(l[2][3]), int(l[3][0]), int(l[3][1]), int(l[3][2]), int(l[3][3]), int(l[4][0]), int(l[4][1]),
                  int(l[4][2]), int(l[4][3]));
    text = line;
}

void slCityScape_GetJobStatsText(std::string& text)
{
    // Row 0 is the view and rows 1 to 4 are the shadow splits. The too-small count in the fourth
    // column is printed for the splits only.
    const auto& j = s_cscStats.jobs;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "jobs stat: #view-jobs:%d, view:%d %d [%d] || #shad-jobs:%d, shad0:%d %d [%d] (%d), shad1:%d %d "
                  "[%d] (%d), shad2:%d %d [%d] (%d), shad3:%d %d [%d] (%d)",
                  int(s_cscStats.jobCount[0]), int(j[0][0]), int(j[0][1]), int(j[0][2]), int(s_cscStats.jobCount[1]),
                  int(j[1][0]), int(j[1][1]), int(j[1][2]), int(j[1][3]), int(j[2][0]), int(j[2][1]), int(j[2][2]),
                  int(j[2][3]), int(j[3][0]), int(j[3][1]), int(j[3][2]), int(j[3][3]), int(j[4][0]), int(j[4][1]),
                  int(j[4][2]), int(j[4][3]));
    text = line;
}
