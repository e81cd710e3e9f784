#pragma once
// "Diagnostics": a developer's free text line, up to 544 coloured 3-D lines (boxes and spheres
// among them) and a small graph of named values that each live 150 updates without a new
// sample. The free functions act on the element named "Diagnostics" (nothing without one).

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Maths/MA_Vector.h"
#include "StandardGame/UI/SG_Graph.h"

struct pmFont;

class gfxDiagnostics : public gfxHUDElement
{
public:
    static constexpr int32_t kLineSlots = 544;
    static constexpr int32_t kSeriesLife = 150;
    static constexpr uint32_t kMaxSeries = 8;
    static constexpr uint32_t kTextSize = 256;
    static constexpr int32_t kSphereFirstSlot = 64;
    static constexpr int32_t kSphereLines = 48;

    struct LineSlot
    {
        maVector3D from = maVector3D(0.0f, 0.0f, 0.0f);
        maVector3D to = maVector3D(0.0f, 0.0f, 0.0f);
        uint32_t colour = 0; // 0: free
    };
    struct Series
    {
        std::string name;
        int32_t life = 0;
        float value = 0.0f;
        // The value of each update, which the graph reads; kept in place.
        sgSampleRing* ring = nullptr;
    };

    explicit gfxDiagnostics(const char* name);
    ~gfxDiagnostics() override;

    void Update(float frameTime) override;
    void Render() override;

    void SetText(const char* text);
    const char* GetText() const { return m_text; }
    // Slots of 544 and above (and below 0) are ignored.
    void SetLine(int32_t slot, const maVector3D& from, const maVector3D& to, uint32_t colour);
    const LineSlot& GetLine(int32_t slot) const { return m_lines[size_t(slot)]; }
    int32_t CountUsedLines() const;
    // A series of that name takes the value and lives again; a new name while fewer than eight
    // live gets the next hue (135 degrees on); a ninth is ignored.
    void PlotValue(const char* name, float value);
    const std::vector<Series>& GetSeries() const { return m_series; }
    const sgGraph& GetGraph() const { return m_graph; }
    void SetFont(pmFont* font) { m_font = font; }

private:
    void RemoveSeries(size_t index);

    pmFont* m_font = nullptr;
    char m_text[kTextSize] = {};
    std::vector<LineSlot> m_lines;
    uint32_t m_nextHue = 0;
    sgGraph m_graph;
    std::vector<Series> m_series;
};

// The free functions of the element named "Diagnostics".
void gfxDiagnostics_Printf(const char* format, ...);
void gfxDiagnostics_SetLine(int32_t slot, float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                            uint32_t colour);
// The 12 edges of the box (corners rotated by the placement's 3 x 3 rows, then moved by its
// translation) in 12 slots from the first; answers first + 12.
int32_t gfxDiagnostics_AddBox(int32_t first, float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                              const float rotation[9], const maVector3D& translation, uint32_t colour);
// 48 lines from slot 64 + 48 x number: three circles of latitude and three through the poles.
void gfxDiagnostics_AddSphere(int32_t number, float x, float y, float z, float radius, uint32_t colour);
// PlotValue and the always-draw flag.
void gfxDiagnostics_Plot(const char* name, float value);
