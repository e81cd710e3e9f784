#include "Graphics/HUD/GFX_HUDElements.h"

#include <algorithm>
#include <cstring>


bool gfxTrainingMessager::Show(const char* text, float time, bool modal)
{
    m_shown.push_back({text != nullptr ? text : "", time, modal});
    return true;
}

// ---------------------------------------------------------------------------
// Health bars

gfxObjectiveHealthBars::gfxObjectiveHealthBars(const char* name) : gfxHUDElement(name)
{
    // Stacked down the right side of the screen.
    for (int32_t i = 0; i < kBarCount; ++i)
    {
        m_bars[i].homeX = 0.75f;
        m_bars[i].homeY = 0.2f + 0.05f * float(i);
        m_bars[i].x = m_bars[i].homeX;
        m_bars[i].y = m_bars[i].homeY;
    }
}

int32_t gfxObjectiveHealthBars::TakeBar(int32_t kind, float full, float current, bool direction)
{
    for (int32_t i = 0; i < kBarCount; ++i)
    {
        gfxHealthBar& bar = m_bars[i];
        if (bar.inUse)
            continue;
        const float homeX = bar.homeX;
        const float homeY = bar.homeY;
        bar = gfxHealthBar();
        bar.homeX = homeX;
        bar.homeY = homeY;
        bar.x = homeX;
        bar.y = homeY;
        bar.inUse = true;
        bar.kind = kind;
        bar.direction = direction;
        bar.full = full;
        bar.current = current;
        return i;
    }
    return -1;
}

int32_t gfxObjectiveHealthBars::TakeContainer()
{
    for (int32_t i = 0; i < kContainerCount; ++i)
        if (!m_containers[i].inUse)
        {
            m_containers[i] = gfxHealthBarContainer();
            m_containers[i].inUse = true;
            return i;
        }
    return -1;
}

gfxHealthBar* gfxObjectiveHealthBars::GetBar(int32_t id)
{
    return id >= 0 && id < kBarCount && m_bars[id].inUse ? &m_bars[id] : nullptr;
}

const gfxHealthBar* gfxObjectiveHealthBars::GetBar(int32_t id) const
{
    return id >= 0 && id < kBarCount && m_bars[id].inUse ? &m_bars[id] : nullptr;
}

const gfxHealthBar* gfxObjectiveHealthBars::GetBarSlot(int32_t id) const
{
    return id >= 0 && id < kBarCount ? &m_bars[id] : nullptr;
}

gfxHealthBarContainer* gfxObjectiveHealthBars::GetContainer(int32_t id)
{
    return id >= 0 && id < kContainerCount && m_containers[id].inUse ? &m_containers[id] : nullptr;
}

void gfxObjectiveHealthBars::Activate(gfxHealthBar& bar)
{
    bar.active = true;
    ++bar.starts;
}

void gfxObjectiveHealthBars::ResetPosition(gfxHealthBar& bar)
{
    bar.x = bar.homeX;
    bar.y = bar.homeY;
}

void gfxObjectiveHealthBars::SetLabels(gfxHealthBar& bar, const char* a, const char* b, const char* c, bool flag)
{
    const char* texts[3] = {a, b, c};
    size_t longest = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        bar.labels[i] = texts[i] != nullptr ? texts[i] : "";
        longest = std::max(longest, bar.labels[i].size());
    }
    bar.labelFlag = flag;
    bar.width = std::max(bar.width, float(longest) * kCharacterWidth);
    bar.height = std::max(bar.height, kLabelHeight);
}

float gfxObjectiveHealthBars::GetPercent(const gfxHealthBar& bar)
{
    return bar.full != 0.0f ? bar.current / bar.full : 0.0f;
}

void gfxObjectiveHealthBars::Damage(gfxHealthBar& bar, float amount)
{
    if (bar.kind == gfxHealthBar::kTimer)
        return;
    bar.current = std::max(0.0f, bar.current - amount);
}

void gfxObjectiveHealthBars::Recycle(gfxHealthBar& bar)
{
    bar.container = -1;
    bar.active = false;
    bar.inUse = false;
    ResetPosition(bar);
}

void gfxObjectiveHealthBars::AddToContainer(int32_t container, int32_t id)
{
    gfxHealthBarContainer* holder = GetContainer(container);
    gfxHealthBar* bar = GetBar(id);
    if (holder == nullptr || bar == nullptr)
        return;
    int32_t below = 0;
    for (int32_t i = 0; i < kBarCount; ++i)
        if (i != id && m_bars[i].inUse && m_bars[i].container == container)
            ++below;
    bar->container = container;
    bar->x = holder->x;
    bar->y = holder->y + 0.05f * float(below);
}

int32_t gfxObjectiveHealthBars::GetBarsInUse() const
{
    int32_t count = 0;
    for (const gfxHealthBar& bar : m_bars)
        count += bar.inUse ? 1 : 0;
    return count;
}
