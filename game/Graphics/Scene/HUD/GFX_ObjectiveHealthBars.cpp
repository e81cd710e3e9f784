/*
 * Keeps a fixed pool of labelled bars for the HUD, each fed by a plain value, a countdown or the
 * health of an entity list. A caller allocates a slot, sets it up through its index and activates
 * it; from then on Update works out the shown fraction and the flash, and Render draws from those
 * stored results. Containers hold bar indices, not pointers, and stack their bars downwards from
 * one corner. The inUse flag decides whether an index is live: clearing it and laying out the
 * containers again is what removes a bar from a stack. Save writes the pool or replaces it as a
 * whole.
 */
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "UTL_Serializer.h"

namespace
{
// Shared by all bars. While it is null, bars of the entity-list kind read as empty.
gfxObjectiveHealthBars_ListHealthHook s_listHealthHook = nullptr;

// Both edges are fractions of the screen: the right side of the first bar's box lies at 0.925 of
// the width, its top at 0.075 of the height.
constexpr float kRightEdge = 0.925f;
constexpr float kTopEdge = 0.075f;
constexpr uint32_t kPanelColour = 0x00000033u;   // black, alpha 51
constexpr uint32_t kOutlineColour = 0x00000066u; // black, alpha 102
constexpr uint32_t kPictureColour = 0xFFFFFFCCu; // white, alpha 204

// At least 1, because callers divide by it to turn pixels into screen fractions.
float RequestedWidth() { return float(std::max(pmRenderControl_GetRequestedWidth(), 1u)); }
float RequestedHeight() { return float(std::max(pmRenderControl_GetRequestedHeight(), 1u)); }

// A missing font counts as height 0. Callers that subtract 15 from the result test the font
// themselves, as they would otherwise get a negative line height.
float FontLineHeight(const pmFont* font) { return font != nullptr ? font->metrics.values[1] : 0.0f; }

// The pixel width of a picture of the HUD pack (0 without one).
float ImageWidth(const gfxHUDImage* image) { return image != nullptr ? image->UV.z : 0.0f; }

// Alpha is the lowest byte, so the mask keeps the three colour bytes. The cap at 255 stops a
// larger alpha from spilling into them.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFF00u) | std::min(alpha, 255u); }

// The picture over the rectangle, its texture cut at the fraction; a missing picture draws the
// plain rectangle when wanted.
void DrawPicture(const gfxHUDImage* image, float x, float y, float width, float height, float cut, uint32_t colour,
                 bool plainWithoutImage)
{
    if (image == nullptr)
    {
        // The fill asks for the plain rectangle so that the bar stays readable without its
        // picture; the back and frame are then simply left out.
        if (plainWithoutImage)
            gfxHUD_DrawImageRect(x, y, width, height, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                                 pmIm2DProjectionMode_UnitSquare);
        return;
    }
    // An image entry without a texture draws nothing, even when a plain rectangle was asked for.
    if (image->texture == nullptr)
        return;
    // Only the right texture edge moves with the cut. With uL 0.2, uR 0.6 and cut 0.5 the texture
    // ends at 0.4, so a half-full bar shows the left half of its picture instead of squeezing the
    // whole picture.
    gfxHUD_DrawImageRect(x, y, width, height, image->texture, image->uL, image->vT,
                         image->uL + (image->uR - image->uL) * cut, image->vB, colour, pmIm2DProjectionMode_UnitSquare);
}


// A string as its byte count and bytes; false when a read count exceeds what is left.
// One field's bytes, whichever way the serializer runs.
template <class T> void BarField(utlSerializer& s, T& value) { s.Serialise(&value, uint32_t(sizeof(T))); }

bool StringField(utlSerializer& s, crString& text)
{
    // The count goes first in both directions: taken from the text when writing, overwritten by
    // the stored one when reading.
    uint32_t length = s.IsLoading() ? 0u : uint32_t(text.size());
    BarField(s, length);
    if (!s.IsLoading())
    {
        if (length > 0)
            s.Serialise(const_cast<char*>(text.c_str()), length);
        return true;
    }
    // Checked before the buffer is sized, so that a damaged count cannot ask for a huge
    // allocation.
    if (length > s.GetRemaining())
        return false;
    // The extra zero byte ends the string, since the text is rebuilt from a plain character
    // pointer. An empty string reads no bytes and gives "".
    std::vector<char> bytes(size_t(length) + 1, '\0');
    if (length > 0)
        s.Serialise(bytes.data(), length);
    text = crString(bytes.data());
    return true;
}
} // namespace

void gfxObjectiveHealthBars_SetListHealthHook(gfxObjectiveHealthBars_ListHealthHook hook) { s_listHealthHook = hook; }

gfxObjectiveHealthBars::gfxObjectiveHealthBars(const char* name) : gfxHUDElement(name) { Init(); }

void gfxObjectiveHealthBars::Init()
{
    // Starts from default bars, so indices handed out earlier no longer refer to a bar in use.
    m_bars.assign(kBarCount, gfxObjectiveHealthBar());
    // The picture's pixel width becomes a screen fraction. A 185 pixel frame on a 1850 pixel wide
    // screen takes 0.1, which puts x at 0.825.
    const float x = kRightEdge - ImageWidth(GetImage(0)) / RequestedWidth();
    const maVector2D size = GetSize();
    pmFont* font = gfxHUD_FindFont("Calibri");
    for (gfxObjectiveHealthBar& bar : m_bars)
    {
        bar.font = font;
        bar.viewportWidth = RequestedWidth();
        bar.viewportHeight = RequestedHeight();
        bar.x = x;
        bar.y = kTopEdge;
        bar.width = size.x;
        bar.height = size.y;
        // Needs the font, width and height set above. It gives free slots a box height too, which
        // the placing of the next slot reads.
        LayoutBar(bar);
    }
    // Must follow the bars, since each container takes its corner from bar 0.
    m_containers.assign(kContainerCount, gfxObjectiveHealthBarContainer());
    for (gfxObjectiveHealthBarContainer& container : m_containers)
    {
        container.x = m_bars[0].x;
        container.y = m_bars[0].y;
    }
}

void gfxObjectiveHealthBars::Reset()
{
    // All bars are freed before any container is laid out. GetBar then returns null for every
    // index, so the layout pass empties each container's list.
    for (gfxObjectiveHealthBar& bar : m_bars)
        bar.inUse = bar.active = bar.hidden = 0;
    for (gfxObjectiveHealthBarContainer& container : m_containers)
    {
        container.inUse = 0;
        LayoutContainer(container);
    }
}

int32_t gfxObjectiveHealthBars::FindFreeBar() const
{
    // The lowest free slot wins, so a recycled index is handed out again. Callers must not keep an
    // index after recycling its bar.
    for (int32_t i = 0; i < int32_t(m_bars.size()); ++i)
        if (!m_bars[size_t(i)].inUse)
            return i;
    dsReportError("script", "Too many Health bars in use");
    return -1;
}

int32_t gfxObjectiveHealthBars::FindFreeContainer() const
{
    for (int32_t i = 0; i < int32_t(m_containers.size()); ++i)
        if (!m_containers[size_t(i)].inUse)
            return i;
    dsReportError("script", "Too many health bars containers in use");
    return -1;
}

// Reserves a slot but leaves it inactive, so it is neither updated nor, unless the element always
// draws, rendered until Activate. Returns -1 when the pool is full. The entity list starts at -1
// and has to be set afterwards for a bar of that kind.
int32_t gfxObjectiveHealthBars::AllocateBar(int32_t kind, float maximum, float current, bool fillsUp)
{
    const int32_t index = FindFreeBar();
    if (index < 0)
        return -1;
    gfxObjectiveHealthBar& bar = m_bars[size_t(index)];
    bar.inUse = 1;
    bar.active = 0;
    bar.hidden = 0;
    bar.kind = kind;
    bar.maximum = maximum;
    bar.current = current;
    bar.fillsUp = fillsUp ? 1 : 0;
    bar.entityList = -1;
    AdjustHealthBarToCorrectScreenPosition(index);
    return index;
}

int32_t gfxObjectiveHealthBars::AllocateContainer()
{
    const int32_t index = FindFreeContainer();
    if (index >= 0)
        m_containers[size_t(index)].inUse = 1;
    return index;
}

// Places a bar by its slot number: slot 0 goes to the top right corner, any other slot directly
// under the box of the slot before it. It reads that slot's box height as it is now and does not
// follow later changes.
void gfxObjectiveHealthBars::AdjustHealthBarToCorrectScreenPosition(int32_t index)
{
    gfxObjectiveHealthBar* bar = GetBar(index);
    if (bar == nullptr)
    {
        dsReportError("script", "AdjustHealthBarToCorrectScreenPosition() called using an Invalid HealthBar id: %d\n",
                      index);
        return;
    }
    if (index == 0)
    {
        ResetPosition(*bar);
        return;
    }
    const gfxObjectiveHealthBar& before = m_bars[size_t(index - 1)];
    bar->x = before.x;
    // The gap is given in pixels and divided by the screen height, because y and boxHeight are
    // screen fractions.
    bar->y = before.y + before.boxHeight + kPanelGapPixels / RequestedHeight();
}

gfxObjectiveHealthBar* gfxObjectiveHealthBars::GetBar(int32_t index)
{
    // Null for a free slot as well as for an index out of range. Container layout relies on this
    // to drop recycled bars.
    return index >= 0 && index < kBarCount && m_bars[size_t(index)].inUse ? &m_bars[size_t(index)] : nullptr;
}

const gfxObjectiveHealthBar* gfxObjectiveHealthBars::GetBar(int32_t index) const
{
    return index >= 0 && index < kBarCount && m_bars[size_t(index)].inUse ? &m_bars[size_t(index)] : nullptr;
}

const gfxObjectiveHealthBar* gfxObjectiveHealthBars::GetBarSlot(int32_t index) const
{
    // Unlike GetBar this also returns free slots, so the caller has to look at inUse.
    return index >= 0 && index < kBarCount ? &m_bars[size_t(index)] : nullptr;
}

gfxObjectiveHealthBarContainer* gfxObjectiveHealthBars::GetContainer(int32_t index)
{
    return index >= 0 && index < int32_t(m_containers.size()) && m_containers[size_t(index)].inUse
               ? &m_containers[size_t(index)]
               : nullptr;
}

const gfxObjectiveHealthBarContainer* gfxObjectiveHealthBars::GetContainerSlot(int32_t index) const
{
    return index >= 0 && index < int32_t(m_containers.size()) ? &m_containers[size_t(index)] : nullptr;
}

int32_t gfxObjectiveHealthBars::GetBarsInUse() const
{
    int32_t count = 0;
    for (const gfxObjectiveHealthBar& bar : m_bars)
        count += bar.inUse ? 1 : 0;
    return count;
}

// Works out the box from the label, so font, label and width must be set before. It also clears a
// running flash. It does not move the bar or those below it.
void gfxObjectiveHealthBars::LayoutBar(gfxObjectiveHealthBar& bar) const
{
    bar.textScale = 0.5f;
    bar.viewportWidth = RequestedWidth();
    bar.viewportHeight = RequestedHeight();
    // With a font line height of 35 a label line takes 0.5 × (35 - 15) = 10 pixels.
    bar.lineHeight = bar.font != nullptr ? 0.5f * (FontLineHeight(bar.font) - 15.0f) : 0.0f;
    // At least one line, so that an empty label still reserves its row.
    const int32_t lines = std::max(gfxHUD_CountTextLines(bar.label.c_str(), bar.viewportWidth * bar.width, bar.font,
                                                         pmTextAlign_Left, bar.textScale, 1),
                                   1);
    bar.boxWidth = bar.width;
    // With 10 pixel lines, one line adds 10 + 10 = 20 pixels under the bar and two lines add 20 +
    // 5 = 25. DrawBar replaces this height with one measured from the wrapped text.
    bar.boxHeight = bar.height + float(lines) * bar.lineHeight / bar.viewportHeight +
                    (lines == 1 ? 10.0f : 5.0f) / bar.viewportHeight;
    bar.flashTime = 0.0f;
    bar.flashing = 0;
}

void gfxObjectiveHealthBars::Activate(gfxObjectiveHealthBar& bar)
{
    bar.active = 1;
    LayoutBar(bar);
}

void gfxObjectiveHealthBars::ResetPosition(gfxObjectiveHealthBar& bar)
{
    // Uses boxWidth, so the bar must have been laid out once; the right side of the box then
    // touches the edge.
    bar.x = kRightEdge - bar.boxWidth;
    bar.y = kTopEdge;
}

// Only plain value bars take damage; timers and entity lists get their value elsewhere. A negative
// amount raises the value, up to the maximum.
void gfxObjectiveHealthBars::Damage(gfxObjectiveHealthBar& bar, float amount)
{
    if (bar.kind != gfxObjectiveHealthBar::kValue)
        return;
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order.
    bar.current = std::clamp(bar.current - amount, 0.0f, std::max(bar.maximum, 0.0f));
    bar.flashing = 1;
}

float gfxObjectiveHealthBars::ValueFraction(const gfxObjectiveHealthBar& bar)
{
    float value = bar.current;
    float maximum = bar.maximum;
    // An entity-list bar ignores its own current and maximum and asks the hook. Without a hook, or
    // when the hook returns false, the fraction is 0.
    if (bar.kind == gfxObjectiveHealthBar::kEntityList &&
        (s_listHealthHook == nullptr || !s_listHealthHook(bar.entityList, &value, &maximum)))
        return 0.0f;
    // Written as a negation so that a NaN maximum is turned away too, along with zero and negative
    // ones, before the division.
    if (!(maximum > 0.0f))
        return 0.0f;
    return std::clamp(value / maximum, 0.0f, 1.0f);
}

float gfxObjectiveHealthBars::ShownFraction(const gfxObjectiveHealthBar& bar)
{
    const float value = ValueFraction(bar);
    // A value of 0.75 shows as 0.75 on a bar that fills up and as 0.25 on one that does not.
    return bar.fillsUp ? value : 1.0f - value;
}

void gfxObjectiveHealthBars::UpdateBar(gfxObjectiveHealthBar& bar, float frameTime, float flashPeriod)
{
    // A timer stores the time left, so it runs down to 0 and stays there.
    if (bar.kind == gfxObjectiveHealthBar::kTimer)
        bar.current = std::clamp(bar.current - frameTime, 0.0f, std::max(bar.maximum, 0.0f));
    const float value = ValueFraction(bar);
    // Value bars are left out because Damage starts their flash. The step must be above 0, or the
    // loop below would never reach its end.
    if (bar.kind != gfxObjectiveHealthBar::kValue && bar.healthStep > 0.0f)
        for (int32_t k = 1;; ++k)
        {
            // The step is a percentage. At 25 the boundaries are 0.75, 0.5 and 0.25, and k = 4
            // gives 0 and ends the loop. A fall from 0.8 to 0.7 within one frame crosses 0.75 and
            // starts a flash.
            const float boundary = 1.0f - float(k) * bar.healthStep / 100.0f;
            if (boundary <= 0.0f)
                break;
            if (bar.previousFraction > boundary && boundary > value)
                bar.flashing = 1;
        }
    // A bar at or below its warning level keeps restarting the flash, while a single hit or
    // crossing runs it once. With a period of 0.5 a run ends as soon as flashTime passes 1.0.
    if (value <= bar.warning || bar.flashing)
    {
        bar.flashTime += frameTime;
        // Without a period there is nothing to flash.
        if (!(flashPeriod > 0.0f) || bar.flashTime > 2.0f * flashPeriod)
        {
            bar.flashTime = 0.0f;
            bar.flashing = 0;
        }
    }
    // Stores the value before any inversion, because the boundaries above are compared with the
    // value and not with the shown fraction.
    bar.previousFraction = value;
    bar.fraction = bar.fillsUp ? value : 1.0f - value;
}

float gfxObjectiveHealthBars::GetFlashPeriod() const { return GetFloatCount() > 0 ? GetFloat(0) : 0.0f; }

void gfxObjectiveHealthBars::Update(float frameTime)
{
    gfxHUDElement::Update(frameTime);
    const float period = GetFlashPeriod();
    for (gfxObjectiveHealthBar& bar : m_bars)
        if (bar.inUse && bar.active)
            UpdateBar(bar, frameTime, period);
}

// The slot is freed before the layout pass so that containers drop the index and close the gap.
// Bars outside a container stay where they are.
void gfxObjectiveHealthBars::Recycle(gfxObjectiveHealthBar& bar)
{
    bar.inUse = 0;
    for (gfxObjectiveHealthBarContainer& container : m_containers)
        if (container.inUse)
            LayoutContainer(container);
    bar.active = 0;
}

void gfxObjectiveHealthBars::AddToContainer(int32_t container, int32_t bar)
{
    gfxObjectiveHealthBarContainer* holder = GetContainer(container);
    if (holder == nullptr || GetBar(bar) == nullptr)
        return;
    // Adding a bar twice keeps its first place; the stack is laid out again either way.
    if (std::find(holder->bars.begin(), holder->bars.end(), bar) == holder->bars.end())
        holder->bars.push_back(bar);
    LayoutContainer(*holder);
}

void gfxObjectiveHealthBars::LayoutContainer(gfxObjectiveHealthBarContainer& container)
{
    // Walks down from the container's corner, one box height and one gap per bar. Hidden bars
    // still take up their place, since only inUse is tested.
    float y = container.y;
    std::vector<int32_t> kept;
    for (int32_t index : container.bars)
    {
        gfxObjectiveHealthBar* bar = GetBar(index);
        if (bar == nullptr)
            continue;
        kept.push_back(index);
        bar->x = container.x;
        bar->y = y;
        y += bar->boxHeight + kPanelGapPixels / RequestedHeight();
    }
    // The list shrinks to the bars still in use, in the same order, so a reused slot does not turn
    // up in its former container.
    container.bars.swap(kept);
}

// Outside network games the first text wins if it is longer than the second, then the third if it
// is longer than the second; ties go to the second. Lengths 4, 6 and 9 choose the third. Null
// counts as empty, and the result is never null.
const char* gfxObjectiveHealthBars::ChooseLabel(const char* first, const char* second, const char* third,
                                                bool network)
{
    const auto length = [](const char* text) { return text != nullptr ? std::strlen(text) : size_t(0); };
    const char* fallback = second != nullptr ? second : "";
    if (network)
        return fallback;
    if (length(first) > length(second))
        return first;
    if (length(third) > length(second))
        return third;
    return fallback;
}

crString gfxObjectiveHealthBars::FormatTime(const gfxObjectiveHealthBar& bar)
{
    // A bar that fills up shows the time left, the other kind the time elapsed.
    const float t = std::max(bar.fillsUp ? bar.current : bar.maximum - bar.current, 0.0f);
    char text[32];
    // 125.4 seconds gives "2:05". Rounding down first matters because the format rounds to
    // nearest: 59.7 would otherwise print as 60 seconds instead of 59.
    std::snprintf(text, sizeof(text), "%0.0f:%02.0f", double(std::floor(t / 60.0f)),
                  double(std::fmod(std::floor(t), 60.0f)));
    return crString(text);
}

void gfxObjectiveHealthBars::Render()
{
    // The always-draw setting shows every slot, even free or hidden ones.
    for (gfxObjectiveHealthBar& bar : m_bars)
        if (IsAlwaysDraw() || (bar.inUse && bar.active && !bar.hidden))
            DrawBar(bar);
    gfxHUD_Apply2DState();
}

void gfxObjectiveHealthBars::DrawBar(gfxObjectiveHealthBar& bar)
{
    const float a = gfxHUD_GetScale();
    const maVector2D screen = gfxHUD_GetScreenSize();
    bar.viewportWidth = std::max(screen.x, 1.0f);
    bar.viewportHeight = std::max(screen.y, 1.0f);
    bar.flashPeriod = GetFlashPeriod();
    const float labelScale = bar.textScale * a;
    bar.lineHeight = bar.font != nullptr ? (FontLineHeight(bar.font) - 15.0f) * bar.textScale * a : 0.0f;
    // Measured at the unscaled text size against the virtual screen width; the HUD scale is
    // applied when the box height is formed below.
    const float labelHeight = gfxHUD_GetWrappedTextHeight(bar.label.c_str(), bar.width * gfxHUD_GetVirtualScreenSize().x + 2.0f,
                                                          bar.font, pmTextAlign_Left, bar.textScale, 1);
    bar.boxWidth = bar.width;
    bar.boxHeight = bar.height + labelHeight * a / bar.viewportHeight + 5.0f * a / bar.viewportHeight;

    // Panel.
    gfxHUD_DrawImageRect(bar.x, bar.y, bar.boxWidth, bar.boxHeight, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kPanelColour,
                         pmIm2DProjectionMode_UnitSquare);
    gfxHUD_DrawRectOutline(false, bar.x, bar.y, bar.boxWidth, bar.boxHeight, kOutlineColour);
    // Back, fill (inset by half the difference of the frame and fill pictures), flash, frame.
    const gfxHUDImage* frame = GetImage(0);
    const gfxHUDImage* fill = GetImage(1);
    const gfxHUDImage* back = GetImage(2);
    DrawPicture(back, bar.x, bar.y, bar.width, bar.height, 1.0f, kPictureColour, false);
    const float inset = 0.5f * (ImageWidth(frame) - ImageWidth(fill)) / gfxHUD_GetVirtualScreenSize().x * a;
    // Follows the fraction stored by the last update, so a changed value shows only after the next
    // one. Width and texture cut shrink together, which keeps the picture's proportions.
    const float fillWidth = (bar.width - inset) * bar.fraction;
    const float fillCut = std::clamp(bar.fraction, 0.0f, 1.0f);
    if (fillWidth > 0.0f)
        DrawPicture(fill, bar.x + inset, bar.y, fillWidth, bar.height, fillCut, bar.barColor, true);
    if (bar.flashTime > 0.0f && bar.flashPeriod > 0.0f && fillWidth > 0.0f)
    {
        // The absolute sine peaks twice per period, so a full run of two periods gives four
        // pulses. At a quarter of the period the level is 1 and the alpha 255.
        const float level = std::fabs(std::sin(6.2831855f * bar.flashTime / bar.flashPeriod));
        const uint32_t colour = GetColorCount() > 1 ? GetColor(1) : 0xFFFFFFFFu;
        DrawPicture(fill, bar.x + inset, bar.y, fillWidth, bar.height, fillCut,
                    WithAlpha(colour, uint32_t(255.0f * level)), true);
    }
    DrawPicture(frame, bar.x, bar.y, bar.width, bar.height, 1.0f, kPictureColour, false);

    // Label under the bar, and the time of a timer bar on the label line.
    const float labelY = bar.y + bar.height;
    gfxHUD_DrawTextLevel(bar.font, bar.label.c_str(), 255, bar.x + 5.0f / bar.viewportWidth, labelY, bar.width,
                         -1, labelScale, pmTextAlign_Left, 1);
    if (bar.kind == gfxObjectiveHealthBar::kTimer && bar.showTime)
        gfxHUD_DrawTextLevel(bar.font, FormatTime(bar).c_str(), 255, bar.x + bar.width * 0.5f, labelY, bar.width, -1,
                             labelScale, gfxHUDAlign_Centre, 1);
}

bool gfxObjectiveHealthBars::Save(utlSerializer& serializer)
{
    // A read goes into copies first so that a short or bad record changes nothing.
    std::vector<gfxObjectiveHealthBar> bars = m_bars;
    std::vector<gfxObjectiveHealthBarContainer> containers = m_containers;
    const bool loading = serializer.IsLoading();

    uint32_t barCount = uint32_t(bars.size());
    // The order and sizes of the fields from here on are the record's layout; writing and reading
    // share this one path, so a change affects both.
    BarField(serializer, barCount);
    if (loading && barCount != uint32_t(kBarCount))
        return false;
    // Members not listed here, such as font, healthStep and previousFraction, keep what the live
    // slot holds when reading, because the copies began as m_bars.
    for (gfxObjectiveHealthBar& bar : bars)
    {
        BarField(serializer, bar.inUse);
        BarField(serializer, bar.active);
        BarField(serializer, bar.hidden);
        BarField(serializer, bar.kind);
        BarField(serializer, bar.fraction);
        BarField(serializer, bar.x);
        BarField(serializer, bar.y);
        BarField(serializer, bar.width);
        BarField(serializer, bar.height);
        BarField(serializer, bar.entityList);
        BarField(serializer, bar.maximum);
        BarField(serializer, bar.current);
        if (!StringField(serializer, bar.label))
            return false;
        BarField(serializer, bar.showTime);
        BarField(serializer, bar.fillsUp);
        BarField(serializer, bar.warning);
        BarField(serializer, bar.targetValue);
        BarField(serializer, bar.barColor);
        BarField(serializer, bar.backColor);
        BarField(serializer, bar.textColor);
        BarField(serializer, bar.targetColor);
        BarField(serializer, bar.flashColor);
        BarField(serializer, bar.flashTime);
        BarField(serializer, bar.flashPeriod);
    }
    uint32_t containerCount = uint32_t(containers.size());
    BarField(serializer, containerCount);
    // Fewer containers than the pool holds are accepted and filled up at the end, whereas the bar
    // count has to match exactly.
    if (loading && containerCount > uint32_t(kContainerCount))
        return false;
    containers.resize(containerCount);
    for (gfxObjectiveHealthBarContainer& container : containers)
    {
        BarField(serializer, container.inUse);
        BarField(serializer, container.x);
        BarField(serializer, container.y);
        uint32_t count = uint32_t(container.bars.size());
        BarField(serializer, count);
        // Each index takes four bytes, so a count above a quarter of what is left cannot be
        // genuine. This is tested before the resize.
        if (loading && (count > serializer.GetRemaining() / 4u || count > uint32_t(kBarCount)))
            return false;
        container.bars.resize(count);
        for (int32_t& index : container.bars)
        {
            BarField(serializer, index);
            // Indices are checked for range only. One that names a free slot is dropped at the
            // next layout.
            if (loading && (index < 0 || index >= kBarCount))
                return false;
        }
    }
    // Writing ends here; the copies are thrown away and the live pool is untouched.
    if (!loading)
        return true;
    // A loader that ran out of bytes has failed somewhere on the way.
    if (const utlSerialBufferBase* buffer = dynamic_cast<const utlSerialBufferBase*>(&serializer))
        if (buffer->HasFailed())
            return false;
    // Brings the pool back to its full size with default containers before the swap, so slot
    // searches see the usual number.
    containers.resize(kContainerCount);
    m_bars.swap(bars);
    m_containers.swap(containers);
    return true;
}

gfxObjectiveHealthBars* gfxObjectiveHealthBars_Find()
{
    // Null when the manager has no such element, or has one of another type under this name.
    return dynamic_cast<gfxObjectiveHealthBars*>(gfxHUDManager_FindElement("ObjectiveHealthBars"));
}
