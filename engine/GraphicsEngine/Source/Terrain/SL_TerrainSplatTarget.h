#pragma once
// The render target that splat data is drawn into: one colour target whose texture the caller
// swaps (a clipmap level, a cache texture). A tile's splats (in the tile's own 0..1 space) are
// placed on a rectangle of the target, optionally clipped to part of it and moved, which is how
// clipmap levels are updated in wrapped bands.

#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"

#include <cstdint>

struct pmShader;
struct pmTarget;
class slSplatData;

class slSplatTarget
{
public:
    // A target of width x height of the colour format (doubled on both axes with doubleSize).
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

private:
    uint32_t m_width;
    uint32_t m_height;
    pmTarget* m_target = nullptr;
    pmTexture* m_texture = nullptr;
    pmShader* m_shaders[2] = {};
    pmShaderSymbolId m_projectionSymbol;
    float m_mapping[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    int32_t m_channel = 0;
    bool m_begun = false;
    uint32_t m_drawCount = 0;
};
