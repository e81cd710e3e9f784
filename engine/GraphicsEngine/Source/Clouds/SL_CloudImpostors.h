#pragma once
// Cloud impostors: sheets of 1024 x 1024 texels cut into a 16 x 16 grid of cells, rectangles of
// cells handed out first fit within a memory budget, a cloud rendered into its rectangle through
// an off-screen viewport, and the finished quads drawn in its place.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

struct pmShader;
struct pmTexture;
struct pmVertexDecl;
struct pmViewport;
struct pmTargetParameters;
struct slCloudsSlot;

struct slCloudImpostorSheet
{
    pmTexture* texture;
    uint64_t used[4];  // one bit per cell, row-major
    float inverseWidth;
    float inverseHeight;
    int32_t cellsPerRow;
    int32_t cellRows;
    uint32_t bytes;

    bool IsUsed(int32_t cell) const { return (used[cell >> 6] >> (cell & 63)) & 1u; }
    void SetUsed(int32_t cell, bool on)
    {
        const uint64_t bit = uint64_t(1) << (cell & 63);
        used[cell >> 6] = on ? used[cell >> 6] | bit : used[cell >> 6] & ~bit;
    }
};

struct slCloudImpostorSlot
{
    int32_t sheet = -1;
    int32_t cell = -1;
    int32_t cellsWide = 1;
    int32_t cellsHigh = 1;
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    maVector3D centre{0, 0, 0};
    float halfWidth = 0, halfHeight = 0;
    uint8_t screenQuad = 0;
    maVector3D eye{0, 0, 0}, forward{0, 0, 0}, right{0, 0, 0}, up{0, 0, 0};
    int32_t projectionKind = 0;
    float nearDistance = 0, farDistance = 0;
    float left = 0, rightExtent = 0, bottom = 0, top = 0;
    maVector3D nearCentre{0, 0, 0}, farCentre{0, 0, 0};
    float widthTexels = 0, heightTexels = 0;
};

// Values the population's selection shares with the developer pages.
struct slCloudImpostorSettings
{
    float startDistance = 100.0f;
    float scale = 0.3f;
    uint32_t budgetPerFrame = 150;
    float maximumTexels = 512.0f;
    float regenerationAngle = 0.0026179939f;
    uint64_t memoryBudget = 16u * 1048576u;
    uint64_t memoryUsed = 0;
    int32_t sheetViewMode = 1;
    // Clouds with a rendered impostor draw it; off, every cloud draws its particles.
    bool imposteringOnly = true;
};
slCloudImpostorSettings& slCloudImpostors_GetSettings();
// The budget from the generation property "ImpostorsMemorySizeInMB".
void slCloudImpostors_SetMemoryBudgetMB(uint32_t megabytes);

// Makes the off-screen viewport (pmViewport_CreateOffscreen by default; tests replace it, null
// restores it).
typedef pmViewport* (*slCloudImpostorViewportFactory)(const pmTargetParameters* params, pmViewport* const* sources,
                                                      int32_t count);
void slCloudImpostors_SetViewportFactory(slCloudImpostorViewportFactory factory);

class slCloudImpostors : public crSingleton<slCloudImpostors>
{
public:
    static constexpr int32_t k_sheetSize = 1024;
    static constexpr int32_t k_cells = 16;

    slCloudImpostors(pmViewport* const* viewportSources, int32_t viewportCount);
    ~slCloudImpostors() override;

    void SetView(const maMatrix4x4& camera, const maProjection& projection);
    int32_t AllocateSlot(int32_t cellsWide, int32_t cellsHigh);
    bool ReleaseSlot(int32_t slot);
    bool AddNewImposterSheet(pmTexture* texture, uint32_t bytes);
    void RenderSlot(int32_t slot, const slCloudsSlot& populationSlot);
    void DrawSlot(int32_t slot, bool outline);
    void DrawSheet(int32_t page);

    const slCloudImpostorSlot& GetSlot(int32_t slot) const { return m_slots[size_t(slot)]; }
    slCloudImpostorSlot& EditSlot(int32_t slot) { return m_slots[size_t(slot)]; }
    int32_t GetSlotCount() const { return int32_t(m_slots.size()); }
    int32_t GetSlotsInUse() const { return m_slotsInUse; }
    int32_t GetSheetCount() const { return int32_t(m_sheets.size()); }
    const slCloudImpostorSheet& GetSheet(int32_t sheet) const { return m_sheets[size_t(sheet)]; }
    pmViewport* GetViewport() const { return m_viewport; }
    const maVector3D& GetCameraPosition() const { return m_cameraPosition; }
    const maVector3D& GetCameraUp() const { return m_cameraUp; }
    pmVertexDecl* GetSpriteDecl() const { return m_spriteDecl; }
    pmShader* GetSpriteShader() const { return m_spriteShader; }

private:
    bool TryTakeCells(slCloudImpostorSheet& sheet, int32_t cellsWide, int32_t cellsHigh, int32_t* cell);
    bool AddSheetWithinBudget();

    maProjection m_projection{};
    maVector3D m_cameraPosition{0, 0, 0};
    maVector3D m_cameraForward{0, 0, 1};
    maVector3D m_cameraUp{0, 1, 0};
    maMatrix4x4 m_cameraMatrix{};
    int32_t m_cellsPerRow = 0;
    int32_t m_cellRows = 0;
    std::vector<slCloudImpostorSheet> m_sheets;
    pmViewport* m_viewport = nullptr;
    int32_t m_slotsInUse = 0;
    std::vector<slCloudImpostorSlot> m_slots;
    pmVertexDecl* m_spriteDecl = nullptr;
    pmVertexDecl* m_quadDecl = nullptr;
    pmShader* m_spriteShader = nullptr;
    pmShader* m_quadShader = nullptr;
    pmShader* m_alphaOnlyShader = nullptr;
};
