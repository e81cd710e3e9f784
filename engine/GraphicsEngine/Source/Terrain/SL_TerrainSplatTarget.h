#pragma once
// The render target that splat data is drawn into: one colour target whose texture the caller
// swaps (a clipmap level, a cache texture). A tile's splats (in the tile's own 0..1 space) are
// placed on a rectangle of the target, optionally clipped to part of it and moved, which is how
// clipmap levels are updated in wrapped bands.

#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"

#include "PM_Target.h"
#include "PM_Viewport.h"
#include "SL_TerrainSplatData.h"

#include <cstdint>
#include <vector>

struct pmIndexBuffer;
struct pmShader;
struct pmVertexBuffer;
struct pmVertexDecl;
class slSplatlas;
struct slSplatlasEntry;

// The normal-map overdraw view of the render debug page: normal splats add up instead of blending.
extern bool slTerrainNormalMapOverdraw;

class slSplatTarget
{
public:
    // A target of width x height of the colour format (doubled on both axes with doubleSize); one
    // of no size only captures (no surfaces, no shaders).
    slSplatTarget(uint32_t width, uint32_t height, pmTexture* texture, pmTextureFormat format, bool doubleSize);
    ~slSplatTarget();
    slSplatTarget(const slSplatTarget&) = delete;
    slSplatTarget& operator=(const slSplatTarget&) = delete;

    // A new texture "sl_splat_target" that matches the target.
    pmTexture* CreateMatchingTexture(uint32_t levels);
    // Draws go to texture (one reference held).
    void SetColorTexture(pmTexture* texture);
    pmTexture* GetColorTexture() const { return m_texture; }
    // The clipmap mapping quadruple and the channel (0 colour splats, 1 normal-map splats).
    void SetMapping(const float mapping[4], pmTexture* target, int32_t channel);
    void BeginClipmapLevel(int32_t level, bool clear);
    void EndClipmapLevel();

    // Draws data with the tile's 0..1 space placed on tile (min u, min v, max u, max v of the target),
    // clipped to clip and moved by offset (both may be null: the whole tile, no move).
    void DrawSplatData(const slSplatData* data, const float tile[4], const float* clip, const float* offset);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    pmTarget* GetTarget() const { return m_target; }
    // Draws made since construction (each DrawSplatData that had something to draw).
    uint32_t GetDrawCount() const { return m_drawCount; }

    // Drawing splat data and immediate quads. The projection rectangle (min x, min y, max x, max y
    // of the target in 0..1) places the splats' 0..1 space; the clear colour starts magenta.
    void SetClearColor(float red, float green, float blue, float alpha);
    void SetViewportRect(const pmViewportRect* rect);
    // 0 colour splats, 1 normal-map splats; selects the shader.
    void SetMode(int32_t mode);
    void Begin(bool clear);
    void BeginPCT2(bool clear) { BeginWith(clear, true); }
    void BeginPCT3(bool clear) { BeginWith(clear, false); }
    // One quarter of the target: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    void BeginQuadrant(int32_t quadrant, bool clear);
    void End();
    // Both clip corners or neither; the offset moves the projection rectangle only.
    void SetProjection(const float min[2], const float max[2], const float* clipMin, const float* clipMax,
                       const float* offset);
    void ResetProjection();
    void Clear();
    void DrawIndexed(const pmVertexDecl* decl, pmVertexBuffer* vertices, pmIndexBuffer* indices, uint32_t indexCount,
                     uint32_t largestIndex);
    void DrawSplatData(const pmVertexDecl* decl, pmVertexBuffer* vertices, pmIndexBuffer* indices,
                       uint32_t indexCount, uint32_t largestIndex, bool clear);
    void SaveColorAsDDS(const char* fileName);

    // Quads, drawn at once or captured (four vertices each, corners in order around the quad);
    // colours are 0xRRGGBBAA, stored byte-reversed as the vertex colour attribute reads them.
    int32_t GetMaxVertices() const;
    void SetSplatTexture(pmTexture* texture) { m_splatTexture = texture; }
    void AddPrimitives(int32_t type, uint32_t vertexCount);
    void AddVertex(float x, float y, uint32_t colour, float u, float v);
    void AddLine(float x0, float y0, uint32_t colour0, float u0, float v0, float x1, float y1, uint32_t colour1,
                 float u1, float v1);
    void EndPrimitives();
    // Capture: quads touching the unit square are kept with their texture coordinates moved into
    // the splatlas; the others are dropped and counted at the end of their batch.
    void BeginCapture(slSplatlas* splatlas);
    void EndCapture();
    // A new record of the captured quads (packed vertices), null when nothing was captured.
    slSplatData* CreateSplatData() const;
    bool IsCapturing() const { return m_capturing; }
    const std::vector<slSplatVertex>& GetCapturedVertices() const { return m_capturedVertices; }
    const std::vector<uint32_t>& GetCapturedIndices() const { return m_capturedIndices; }

    const float* GetProjectionRect() const { return m_projection; }
    const float* GetTint() const { return m_tint; }
    const pmTargetScissorRect& GetScissor() const { return m_scissor; }
    const pmViewportRect& GetViewport() const { return m_viewport; }
    int32_t GetMode() const { return m_mode; }
    pmShader* GetSelectedShader() const { return m_selected; }

private:
    void BeginWith(bool clear, bool pct2);
    void SelectShader();
    void SetProjectionMatrix(const float rect[4]);
    // The splat draws carry their own projection; when no viewport is being rendered (the frame's
    // off-screen step) an identity one is pushed so the draw bracket finds a current viewport.
    void PushViewportIfNone();
    void PopViewport();
    static bool QuadTouchesUnitSquare(const slSplatVertex quad[4]);

    uint32_t m_width;
    uint32_t m_height;
    pmTarget* m_target = nullptr;
    pmTexture* m_texture = nullptr;
    pmShader* m_shaders[2] = {};
    pmShaderSymbolId m_projectionSymbol = -1;
    float m_mapping[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    int32_t m_channel = 0;
    bool m_begun = false;
    pmViewport* m_stackViewport = nullptr;
    bool m_pushedViewport = false;
    uint32_t m_drawCount = 0;

    bool m_doubleSize = false;
    pmShaderSymbolId m_tintSymbol = -1;
    pmVertexDecl* m_pct2Decl = nullptr;
    pmVertexDecl* m_pct3Decl = nullptr;
    pmShader* m_selected = nullptr;
    bool m_capturing = false;
    bool m_pct2 = false;
    uint32_t m_captureBase = 0;
    std::vector<slSplatVertex> m_capturedVertices;
    std::vector<uint32_t> m_capturedIndices;
    size_t m_writeIndex = 0;
    uint8_t* m_writePosition = nullptr;
    pmTexture* m_splatTexture = nullptr;
    slSplatlas* m_splatlas = nullptr;
    const slSplatlasEntry* m_entry = nullptr;
    float m_clearColour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    int32_t m_mode = 0;
    float m_projection[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_tint[4] = {};
    pmTargetScissorRect m_scissor{};
    pmViewportRect m_viewport{};
    slSplatVertex m_quad[4] = {};
    uint32_t m_quadVertices = 0;
    uint32_t m_culledQuads = 0;
};
