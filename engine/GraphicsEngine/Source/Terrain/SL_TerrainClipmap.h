#pragma once
// Clipmaps of the terrain's splatted ground textures: a stack of four square levels per texture
// channel, each a render-target texture covering a square of the x-z plane twice the side of the
// level below it, all following the camera, each level with a texture of its own. The stack is bookkeeping only (where each level is,
// which part of its texture holds valid content, the toroidal offsets after incremental updates);
// the texture cache draws the contents. World positions are integer metres.

#include "Maths/MA_Vector.h"
#include "PM_ShaderSymbols.h"

#include <cstdint>

struct pmTexture;

// A level's square: centre, side (twice the half side), half side, corners.
struct slClipmapRect
{
    int32_t centreX = 0, centreZ = 0;
    int32_t sizeX = 0, sizeZ = 0;
    int32_t halfX = 0, halfZ = 0;
    int32_t minX = 0, minZ = 0;
    int32_t maxX = 0, maxZ = 0;
};

struct slClipmapLevel
{
    slClipmapRect current;
    slClipmapRect inTexture;  // the square the texture holds (as at the last write)
    int32_t anchorMinX = 0, anchorMinZ = 0, anchorMaxX = 0, anchorMaxZ = 0;  // in-texture square at the last full render
    float toroidalU = 0.0f, toroidalV = 0.0f;
    int32_t lastMoveX = 0, lastMoveZ = 0;
    int32_t wrapCase = -1;  // -1 after a full render; bit 1 moved towards -x, bit 0 towards -z
};

struct slClipmapStackDesc
{
    int32_t levelCount;  // not used: a stack always has four levels
    int32_t maximumSize;
    uint32_t resolution;
    const char* name;
};

class SlClipmapStack
{
public:
    static constexpr int32_t LevelCount = 4;

    explicit SlClipmapStack(const slClipmapStackDesc& desc);
    ~SlClipmapStack();
    SlClipmapStack(const SlClipmapStack&) = delete;
    SlClipmapStack& operator=(const SlClipmapStack&) = delete;

    // Level indices outside 0..3 are logged and ignored.
    void SetCentre(int32_t level, int32_t x, int32_t z);
    void SetSize(int32_t level, int32_t width, int32_t height);
    void ResetValidatedRegion(int32_t level);
    // Records the level's square as the one its texture holds, then grows the validated region
    // by the rectangle, kept three texels inside the texture's edges.
    void AddValidatedRegion(int32_t level, float minU, float minV, float maxU, float maxV);
    // The coverage bounds become the union of the levels' in-texture squares.
    void UpdateBounds();
    void RecordUpdate(int32_t level, bool incremental, float moveU, float moveV, int32_t wrapCase, int32_t moveX,
                      int32_t moveZ);
    // Uploads the stack's constants; true when the rectangle overlaps a level's in-texture square.
    bool SetShaderConstants(float x, float z, float width, float height);
    // Whether the integer rectangle touches the coverage bounds (shared edges count).
    bool TouchesCoverage(int32_t x0, int32_t z0, int32_t x1, int32_t z1) const;

    // Accessors answer level 0 for an index out of range (logged).
    const slClipmapLevel& GetLevel(int32_t level) const;
    const float* GetValidatedRegion(int32_t level) const;
    const float* GetRegion(int32_t level) const;
    const float* GetToroidalOffset(int32_t level) const;
    const int32_t* GetCoverageBounds() const { return m_coverage; }
    int32_t GetLevelCount() const { return LevelCount; }
    int32_t GetMaximumSize() const { return m_maximumSize; }
    float GetBorder() const { return m_border; }
    float GetOneMinusBorder() const { return m_oneMinusBorder; }
    const char* GetName() const { return m_name; }
    // The stack owns its levels' textures (set by the texture cache); level i is bound to the
    // shader symbol "<name>Texture<i>".
    void SetTexture(int32_t level, pmTexture* texture);
    pmTexture* GetTexture(int32_t level) const;

private:
    bool CheckLevel(int32_t level) const;

    float m_regions[LevelCount][4] = {};
    float m_validated[LevelCount][4] = {};
    float m_toroidal[LevelCount][4] = {};
    slClipmapLevel m_levels[LevelCount];
    int32_t m_maximumSize;
    float m_border;
    float m_oneMinusBorder;
    pmTexture* m_textures[LevelCount] = {};
    pmShaderSymbolId m_textureSymbols[LevelCount];
    pmShaderSymbolId m_regionsSymbol;
    pmShaderSymbolId m_validatedSymbol;
    pmShaderSymbolId m_toroidalSymbol;
    int32_t m_coverage[4] = {-100000, -100000, 100000, 100000};
    char m_name[32] = {};
};

class slClipmapController
{
public:
    slClipmapController(const slClipmapStackDesc* descs, int32_t count);
    virtual ~slClipmapController();
    slClipmapController(const slClipmapController&) = delete;
    slClipmapController& operator=(const slClipmapController&) = delete;

    // Each level is pushed ahead of the point along the direction by scale x its own side, plus
    // the pushes of every finer level.
    void UpdateCentres(const maVector3D& point, const maVector3D& direction, float scale);
    // Whether a tile rectangle lies under a stack's coverage; when it does, every stack's shader
    // constants are uploaded and the answer is whether any level overlaps it.
    bool IsCovered(float x, float z, float width, float height);
    // The render targets lost their contents: every validated region becomes empty.
    void OnDeviceReset();

    int32_t GetStackCount() const { return m_count; }
    SlClipmapStack* GetStack(int32_t index) const { return index >= 0 && index < m_count ? m_stacks[index] : nullptr; }

private:
    int32_t m_count;
    SlClipmapStack** m_stacks;
};
