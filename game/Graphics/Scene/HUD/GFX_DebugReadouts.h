#pragma once
// Developer read-outs (typically group 30, outside retail runs): the frame rate ("FPSCounter"),
// a scrolling graph of profiler sections or the draw-call count ("ProfileGraph"; an element whose
// name holds "Gpu" shows only the draw calls) and the names of the memory pools over budget
// ("MemoryBudgets"). All text is in "TNR22".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "StandardGame/UI/SG_Graph.h"

struct pmFont;

// The program's frame rates, kept by the main loop: the frames of the last second, the sum of
// the per-second rates (clamped to 0..30) and the seconds summed. Unset: all 0.
struct gfxFrameRateSource
{
    uint32_t* current = nullptr;
    uint64_t* sum = nullptr;
    uint32_t* count = nullptr;
};
void gfxFPSCounter_SetSource(const gfxFrameRateSource& source);

class gfxFPSCounter : public gfxHUDElement
{
public:
    // Starts the average again (the sum and count of the source to 0).
    explicit gfxFPSCounter(const char* name);
    void Render() override;

    // The frames of the last second (0 unset).
    static uint32_t GetCurrentRate();
    // "FPS: %d ( avg %d )" (avg 0 without a second summed).
    static std::string Text();
    // White from 30, yellow 26-29, orange 21-25, red up to 20 (RGBA).
    static uint32_t Colour(uint32_t rate);

private:
    pmFont* m_font = nullptr;
};

class gfxProfileGraph : public gfxHUDElement
{
public:
    static constexpr uint32_t kMaxSeries = 8;

    explicit gfxProfileGraph(const char* name);
    ~gfxProfileGraph() override;

    // One series per Strings entry (a profiler section), coloured Colors[i]; none in GPU mode.
    void Init() override;
    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t index) const override;
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t index) const override;
    crString GetFloatLabel(int32_t index) const override;

    bool IsGpuMode() const { return m_gpu; }
    const sgGraph& GetGraph() const { return m_graph; }
    // "%d draw calls ( %d vertices )" and its colour: green up to 2000 calls, orange to 2500,
    // red above.
    static std::string DrawCallText(uint32_t draws, uint32_t vertices);
    static uint32_t DrawCallColour(uint32_t draws);

private:
    pmFont* m_font = nullptr;
    bool m_gpu = false;
    sgGraph m_graph;
    // The graph's lines keep their sources' addresses.
    std::vector<std::unique_ptr<sgProfilerSource>> m_sources;
};

class gfxMemoryBudgets : public gfxHUDElement
{
public:
    explicit gfxMemoryBudgets(const char* name);
    // The pools in use that overflowed into their fallback (the test framework's blown pools).
    void Update(float frameTime) override;
    // Nothing without a blown pool.
    void Render() override;
    const std::vector<std::string>& GetBlownPools() const { return m_blown; }

private:
    std::vector<std::string> m_blown;
    pmFont* m_font = nullptr;
};
