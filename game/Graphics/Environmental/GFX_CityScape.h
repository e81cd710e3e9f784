#pragma once
// The level's city: reads the city WAD "cityscape/cities/<name>.wad.w32", makes the cityscape
// manager, loads the model library "<name>.cml.w32", the structure library "<name>.mcsl" and the
// placements "placements.csp" from it, then waits for the model chunks, binds the structures to
// their render bins and sorts the bins. The mission loader polls both steps.

#include <cstdint>

#include "Cityscape/SL_CityScape.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

struct pmVertexBufferPool;

class gfxCityScape : public crSingleton<gfxCityScape>
{
public:
    enum State : int32_t
    {
        State_Created = 0,
        State_WadRequested = 1,
        State_ModelsLoading = 2,
        State_Ready = 3,
        State_Failed = 4, // the WAD or a model library failed: the level has no city
    };
    // Instance buffers of the pool and instances in one, the render-bin memory and the most
    // collision results a query hands over.
    static constexpr int32_t VertexBufferCount = 4;
    static constexpr uint32_t InstancesPerBuffer = 2048;
    static constexpr uint32_t BinMemoryBytes = 1024 * 1024;
    static constexpr uint32_t MaxCollisionResults = 512;

    gfxCityScape();
    ~gfxCityScape() override;

    // Requests the city WAD as a cached file under the given memory-pool kind.
    void StartLoad(const char* cityName, int32_t poolType);
    // True while the WAD is still being read; then the libraries and placements load from it.
    bool ProcessCityWad();
    // True while the model libraries still stream their chunks.
    bool UpdateLoading();

    int32_t GetState() const { return m_state; }
    const char* GetCityName() const { return m_cityName.c_str(); }
    slCityScape* GetEngineCityScape() const { return m_engineCityScape; }

private:
    void SetupMemory();

    int32_t m_state = State_Created;
    slCityScape* m_engineCityScape;
    pmVertexBufferPool* m_instanceVertexBuffers = nullptr;
    bool m_binsStarted = false;
    crString m_cityName;
    char m_wadPath[260] = {};
};
