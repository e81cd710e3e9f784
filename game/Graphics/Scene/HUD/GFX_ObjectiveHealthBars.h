#pragma once
// "ObjectiveHealthBars": ten labelled bars in the top right corner that mission scripts fill with
// a value, the summed health of an entity list or a running-down time; bars flash when the value
// falls past a step and keep flashing at their warning level. Two containers stack bars one
// under another.

#include <cstdint>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "String/CR_String.h"

struct pmFont;
class utlSerializer;

struct gfxObjectiveHealthBar
{
    static constexpr int32_t kValue = 0;
    static constexpr int32_t kEntityList = 1;
    static constexpr int32_t kTimer = 2;

    uint8_t inUse = 0;
    uint8_t active = 0;
    uint8_t hidden = 0;
    int32_t kind = kValue;
    // The shown fill after the update (1 - value when the bar does not fill up).
    float fraction = 100.0f;
    // The value fraction of the previous update.
    float previousFraction = 100.0f;
    // Fractions of the viewport.
    float width = 1.0f, height = 1.0f;
    float x = 0.0f, y = 0.0f;
    int32_t entityList = -1;
    float maximum = 0.0f;
    float current = 0.0f;
    crString label;
    uint8_t showTime = 0;
    uint8_t fillsUp = 0;
    // In the value's sense.
    float warning = 0.0f;
    float targetValue = 0.0f;
    // RGBA (0xRRGGBBAA).
    uint32_t barColor = 0xFF0000FFu;
    uint32_t backColor = 0xFFFFFFFFu;
    uint32_t textColor = 0xFFFFFFFFu;
    uint32_t targetColor = 0x00FF00FFu;
    uint32_t flashColor = 0xFFFFFFFFu;
    float flashTime = 0.0f;
    float flashPeriod = 0.0f;
    // Percent.
    float healthStep = 12.5f;
    uint8_t flashing = 0;
    pmFont* font = nullptr;
    float viewportWidth = 0.0f, viewportHeight = 0.0f;
    float textScale = 0.5f;
    float lineHeight = 0.01f;
    // The panel around bar and label, fractions of the viewport.
    float boxWidth = 0.0f, boxHeight = 0.0f;
};

struct gfxObjectiveHealthBarContainer
{
    uint8_t inUse = 0;
    float x = 0.7f, y = 0.02f;
    std::vector<int32_t> bars;
};

// The summed health and maximum health of the entities of a mission entity list; false when the
// list does not exist. The entity side sets it; unset, entity-list bars read empty.
using gfxObjectiveHealthBars_ListHealthHook = bool (*)(int32_t list, float* health, float* maximum);
void gfxObjectiveHealthBars_SetListHealthHook(gfxObjectiveHealthBars_ListHealthHook hook);

class gfxObjectiveHealthBars : public gfxHUDElement
{
public:
    static constexpr int32_t kBarCount = 10;
    static constexpr int32_t kContainerCount = 2;
    static constexpr float kPanelGapPixels = 5.0f;

    explicit gfxObjectiveHealthBars(const char* name);

    void Reset() override;
    // Every bar back to its defaults, placed at the top right under the frame picture's width,
    // sized from the element's layout; the containers free at the first bar's place.
    void Init() override;
    void Update(float frameTime) override;
    void Render() override;

    // The first free bar, or -1 after the report (every bar in use).
    int32_t FindFreeBar() const;
    int32_t FindFreeContainer() const;
    // Takes the first free bar: in use, inactive, shown, of that kind, and stacks it under the
    // bar before it. -1 when none is free.
    int32_t AllocateBar(int32_t kind, float maximum, float current, bool fillsUp);
    int32_t AllocateContainer();
    void AdjustHealthBarToCorrectScreenPosition(int32_t index);

    // Null for an index outside 0..9 or a bar not in use.
    gfxObjectiveHealthBar* GetBar(int32_t index);
    const gfxObjectiveHealthBar* GetBar(int32_t index) const;
    // Any bar, in use or not; null outside 0..9.
    const gfxObjectiveHealthBar* GetBarSlot(int32_t index) const;
    gfxObjectiveHealthBarContainer* GetContainer(int32_t index);
    const gfxObjectiveHealthBarContainer* GetContainerSlot(int32_t index) const;
    int32_t GetBarsInUse() const;

    // Active with its layout worked out (label lines, panel size), flash cleared.
    void Activate(gfxObjectiveHealthBar& bar);
    // Top right corner: (0.925 - panel width, 0.075).
    static void ResetPosition(gfxObjectiveHealthBar& bar);
    // A value bar loses the amount (within 0..maximum) and flashes; other kinds are unchanged.
    static void Damage(gfxObjectiveHealthBar& bar, float amount);
    // The value fraction (0..1) before the fill direction: current over maximum, or the list's
    // health over its maximum; 0 without a maximum.
    static float ValueFraction(const gfxObjectiveHealthBar& bar);
    // The fill as shown: the value fraction, or 1 minus it when the bar does not fill up.
    static float ShownFraction(const gfxObjectiveHealthBar& bar);
    // Frees the bar and lays every container in use out again.
    void Recycle(gfxObjectiveHealthBar& bar);
    // Appends the bar (once) and lays the container out.
    void AddToContainer(int32_t container, int32_t bar);
    void LayoutContainer(gfxObjectiveHealthBarContainer& container);

    // The label of three: the second, or the first when longer, else the third when longer; the
    // second always in a network game.
    static const char* ChooseLabel(const char* first, const char* second, const char* third, bool network);
    // Advances one bar by dt with the flash period.
    static void UpdateBar(gfxObjectiveHealthBar& bar, float frameTime, float flashPeriod);
    // "m:ss" of a timer bar's shown time (time left when it fills up, else time gone).
    static crString FormatTime(const gfxObjectiveHealthBar& bar);
    // The element's flash period (Floats[0], 0 without one).
    float GetFlashPeriod() const;

    // The checkpoint state, written or read in one pass (little-endian). A read that does not
    // fit (too few bytes, counts or bar indexes out of range) changes nothing and returns false.
    bool Save(utlSerializer& serializer);

private:
    void LayoutBar(gfxObjectiveHealthBar& bar) const;
    void DrawBar(gfxObjectiveHealthBar& bar);

    std::vector<gfxObjectiveHealthBar> m_bars;
    std::vector<gfxObjectiveHealthBarContainer> m_containers;
};

gfxObjectiveHealthBars* gfxObjectiveHealthBars_Find();
