#pragma once
// The particle system's three on-screen debug displays, made by the particle renderer's start-up:
// the particle heap's buckets as bars, one timing line per particle module class, and the names
// of the running effects at their places in the world. Each works out what it shows first
// (rectangles and lines, text lines, named instances) and then draws it with the graphics
// library's immediate 2-D drawing and fonts.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PM_FontLayout.h"
#include "Utility/CR_Singleton.h"

class slEffectSystem;
class slEffectInstance;
struct pmFont;

// Packed colours: red in the highest byte, alpha in the lowest.
struct slDebugRect
{
    float x, y, w, h;
    uint32_t colour;
};

class slParticleSystemHeapDisplay : public crSingleton<slParticleSystemHeapDisplay>
{
public:
    enum Layer : int32_t
    {
        Layer_Background = 0,
        Layer_Lines,
        Layer_Used,
        Layer_Allocations,
        Layer_Count,
    };

    slParticleSystemHeapDisplay();
    // Without swap: bars of (w, h) side by side along x, blocks along y. With swap: bars of (h, w)
    // one above the other along y, blocks along x.
    void Setup(float x, float y, float w, float h, bool swap, uint32_t background, uint32_t lines, uint32_t used,
               uint32_t allocations);
    // The rectangles of every layer whose colour has alpha (separator lines as thin rectangles
    // across the bar), in drawing order.
    std::vector<slDebugRect> Collect(const slEffectSystem& system) const;
    void Draw(const slEffectSystem& system) const;

    float originX = 0.05f, originY = 0.05f;
    float barWidth = 0.9f, barHeight = 0.02f;
    bool blocksAlongX = true;
    float stepX = 0.0f, stepY = 0.03f;
    uint32_t colours[Layer_Count] = {0x404080FFu, 0xFFFFFF80u, 0xFFFFFF40u, 0x00FF00FFu};
};

class slParticleModuleTimerDisplay : public crSingleton<slParticleModuleTimerDisplay>
{
public:
    static constexpr int32_t kClassCount = 29;

    void Setup(pmFont* font, float x, float y, float width, float height, int32_t regionA, int32_t regionB,
               bool showAll);
    void SetScale(float s) { scaleX = scaleY = s; }
    // "%s %1.8f / %1.8f" for each class shown (every class with show-all, else those whose first
    // value is above 0), in class order.
    std::vector<std::string> Lines() const;
    void Draw() const;

    static const char* GetClassText(int32_t classId);

    pmFont* font = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    float scaleX = 1.0f, scaleY = 1.0f;
    pmTextRegion region = {};
    bool showAll = false;
    float first[kClassCount] = {};
    float second[kClassCount] = {};
};

class slParticleEffectNameRender : public crSingleton<slParticleEffectNameRender>
{
public:
    void Setup(pmFont* given, uint32_t textColour, float textScale);
    // The live instances named from the camera: not finished, drawn in the last render pass, and
    // nearer than the range.
    std::vector<const slEffectInstance*> Select(const slEffectSystem& system, const maVector3D& camera) const;
    void Draw(const slEffectSystem& system, float cameraX, float cameraY, float cameraZ) const;

    pmFont* font = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    float scale = 1.0f;
    float range = 1000.0f;
    // World to clip space (row vectors) of the view the names are written over.
    maMatrix4x4 viewProjection = maMatrix4x4_Identity;
};
