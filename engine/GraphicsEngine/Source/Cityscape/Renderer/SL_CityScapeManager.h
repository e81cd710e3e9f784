#pragma once
// The level's cityscape manager: it owns the three library singletons (shaders, models,
// structures), the instance vertex-buffer pool reference, the collision result buffers and the
// per-frame lists of visible cells. Beside it, the structure LOD table the cull jobs read (one
// row per structure of the first structure library), the global LOD distance scale and the four
// cull tuning values.

#include <cstdint>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/SL_CityScapeCullRecords.h"
#include "Utility/CR_Singleton.h"

struct pmVertexBufferPool;

class slCityScapeManager : public crSingleton<slCityScapeManager>
{
public:
    enum : uint32_t
    {
        CellList_Far = 0,
        CellList_Test = 1,
        CellList_Inside = 2,
        CellList_Count = 3,
    };
    static constexpr uint32_t CellListCapacity[CellList_Count] = {6144, 2048, 2048};

    // Shading mode 1 with the variant flag, 2 with the area-lighting flag (which wins), else 0.
    slCityScapeManager(pmVertexBufferPool* pool, uint32_t maxCollisionResults, bool variantShading,
                       bool areaLighting);
    ~slCityScapeManager() override;

    pmVertexBufferPool* GetVertexBufferPool() const { return m_vertexBuffers; }
    // The pool's buffer size over the instance stride (36 bytes in area-light mode, else 20).
    uint32_t GetInstancesPerBuffer() const { return m_instancesPerBuffer; }
    uint32_t GetMaxCollisionResults() const { return m_results.GetMax(); }
    slCityScapeCollisionResults& GetCollisionResults() { return m_results; }

    // The cell lists the view cull fills once a frame; Add is false (reported) when the list is full.
    bool AddCell(uint32_t list, slCityScapeCell* cell);
    slCityScapeCell* const* GetCells(uint32_t list) const { return m_cells[list].data(); }
    uint32_t GetCellCount(uint32_t list) const { return m_cellCounts[list]; }
    void ClearCellLists();

private:
    std::vector<slCityScapeCell*> m_cells[CellList_Count];
    uint32_t m_cellCounts[CellList_Count] = {};
    pmVertexBufferPool* m_vertexBuffers = nullptr;
    uint32_t m_instancesPerBuffer = 0;
    slCityScapeCollisionResults m_results;
};

// The structure LOD table: one row per structure of the first structure library, storage
// aligned to 128 bytes. It remembers the library list it was built from.
struct slCityScapeStructureLodTable
{
    const void* builtFrom = nullptr;
    slCityScapeStructureCullInfo* rows = nullptr;
    uint32_t rowCount = 0;
    uint32_t capacity = 0;
};
const slCityScapeStructureLodTable& slCityScape_GetStructureLodTable();
void slCityScape_FreeStructureLodTable();
// Multiplies every structure's LOD distances in the table (1.0 at start; the level sets 1.0 or 0.7).
void slCityScape_SetLodDistanceScale(float scale);
float slCityScape_GetLodDistanceScale();
// The four cull tuning values by index 0..3 (0.016, 0.01, 0.006, 2e-05 at start); an index out
// of range reads 0 and writes nothing.
float slCityScape_GetTuningValue(int32_t index);
void slCityScape_SetTuningValue(int32_t index, float value);
// The cityscape's light direction (the sun's, negated), written by the environment each frame.
void slCityScape_SetLightDirection(const maVector3D& direction);
const maVector3D& slCityScape_GetLightDirection();


// The environment's area-light calls; they act only in shading mode 2, on the area-light grid
// the last placement load made (one cell per grid cell of the city).
void slCityScape_ClearAreaLights();
// A light at the sphere's centre reaching its radius, with its strength.
void slCityScape_AddAreaLight(const maBoundingSphere& sphere, float strength);
void slCityScape_SetAreaLightParams(float r, float g, float b, float a);
// Makes the area-light grid of a loaded cityscape in shading mode 2 (and drops any earlier one).
void slCityScape_CreateAreaLightGrid(const slCityScape* cityscape);
void slCityScape_DestroyAreaLightGrid();

// The pre-cull state of a cityscape (SetupPrecull): twelve floats of cull data and one flag byte
// per cell, the parameter block the next StartPrecull fills and the batch "CityScapePrecull" whose
// one list holds a job per 2560 cells.
class JobBatch;
struct slCityScapePrecull
{
    std::vector<slCityScapePreCullCell> cells;
    std::vector<uint8_t> flags;
    slCityScapePreCullParams params{};
    JobBatch* batch = nullptr;
    const slCityScape* owner = nullptr;
    slCityScapeCullState* cull = nullptr; // the cull batches and caches of the same city
    bool started = false;                  // parameters written by a pre-cull start
};
