/*
 * Counts a mission time down and draws it as text that changes colour and blinks as it runs out; a
 * second element draws a single picture. Stepping moves the remaining time and the blink phase,
 * and drawing reads both without changing them. The element's layout floats steer it: 3 and 4 are
 * the limits for the colours, 4 also starts the blink, and 5 and 6 are the shown and hidden parts
 * of the blink period.
 */
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/CO_TimeManager.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "UTL_Serializer.h"

gfxHUDObjectiveTimer::gfxHUDObjectiveTimer(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
}

std::string gfxHUDObjectiveTimer::FormatTime(float remaining)
{
    // NaN, infinity and negative times read as zero, and the cap keeps the conversion inside the
    // int32_t range.
    const int32_t s = std::isfinite(remaining) && remaining > 0.0f ? int32_t(std::min(remaining, 2.0e9f)) : 0;
    // t counts blocks of ten minutes and r is the rest: 754 s gives t = 1 and r = 154, printed as
    // "12:34".
    const int32_t t = s / 600;
    const int32_t r = s % 600;
    char prefix[16] = " ";
    if (t != 0)
        std::snprintf(prefix, sizeof(prefix), "%d", t);
    char text[48];
    std::snprintf(text, sizeof(text), "%s%d:%d%d", prefix, r / 60, (r % 60) / 10, (r % 60) % 10);
    return text;
}

float gfxHUDObjectiveTimer::GameTimeStep()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    return time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale_World) : 0.0f;
}

void gfxHUDObjectiveTimer::Update(float) { Step(GameTimeStep()); }

void gfxHUDObjectiveTimer::Step(float step)
{
    if (!m_enabled)
        return;
    // Cleared before the limit is tested, so a time raised above it shows again whatever the
    // blink's last phase was.
    m_blinkOff = false;
    m_remaining = std::max(m_remaining - step, 0.0f);
    if (!(m_remaining < GetFloat(4)))
        return;
    m_blinkTimer -= step;
    // A period of 0 never blinks (and never loops).
    const float period = GetFloat(5) + GetFloat(6);
    // The timer runs downwards and wraps by whole periods, so a long step needs no loop: with a
    // period of 0.75, -1.0 gains 1.5 and becomes 0.5. After a wrap the shown part comes first,
    // then the hidden part below Floats[6].
    if (m_blinkTimer < 0.0f && period > 0.0f)
        m_blinkTimer += period * std::ceil(-m_blinkTimer / period);
    if (m_blinkTimer < GetFloat(6))
        m_blinkOff = true;
}

uint32_t gfxHUDObjectiveTimer::TextColour() const
{
    uint32_t colour = GetColor(0);
    if (m_remaining < GetFloat(3))
        colour = GetColor(1);
    // Tested last, so it wins when the time is below both limits.
    if (m_remaining < GetFloat(4))
        colour = GetColor(2);
    // Fade 0 leaves the colour's own alpha, and a fade equal to its length hides the text; alpha
    // 255 with fade 0.25 of 1 becomes 191.
    const float level = m_fadeLength > 0.0f ? 1.0f - m_fade / m_fadeLength : 1.0f;
    const float alpha = float(colour & 0xFFu) * std::clamp(level, 0.0f, 1.0f);
    return (colour & 0xFFFFFF00u) | uint32_t(std::min(alpha, 255.0f));
}

bool gfxHUDObjectiveTimer::Save(utlSerializer& serializer)
{
    // A read goes into copies first so that a short record changes nothing.
    uint8_t flags[2] = {uint8_t(m_enabled ? 1 : 0), uint8_t(m_blinkOff ? 1 : 0)};
    // This order is the record's layout and must match the assignments after the read.
    float fields[4] = {m_fadeLength, m_fade, m_remaining, m_blinkTimer};
    serializer.Serialise(&flags[0], 1);
    serializer.Serialise(&flags[1], 1);
    for (float& field : fields)
        serializer.Serialise(&field, 4);
    if (!serializer.IsLoading())
        return true;
    if (const utlSerialBufferBase* buffer = dynamic_cast<const utlSerialBufferBase*>(&serializer))
        if (buffer->HasFailed())
            return false;
    m_enabled = flags[0] != 0;
    m_blinkOff = flags[1] != 0;
    m_fadeLength = fields[0];
    m_fade = fields[1];
    m_remaining = fields[2];
    m_blinkTimer = fields[3];
    return true;
}

void gfxHUDObjectiveTimer::Render()
{
    if (!Draws())
        return;
    const std::string text = FormatTime(m_remaining);
    const maVector2D screen = gfxHUD_GetScreenSize();
    const maVector2D size = gfxHUD_MeasureText(m_font, text.c_str(), GetFloat(1));
    const float width = size.x * gfxHUD_GetScale();
    const maVector2D position = GetPosition();
    DrawTimerText(text.c_str(), position.x * screen.x - width * 0.5f, position.y * screen.y, TextColour(), GetFloat(1),
                  gfxHUDAlign_Right);
    gfxHUD_Apply2DState();
}

void gfxHUDObjectiveTimer::DrawTimerText(const char* text, float x, float y, uint32_t colour, float scale,
                                         int32_t alignment) const
{
    // Pixels become screen fractions below, so an empty screen must not reach the divisions.
    const maVector2D screen = gfxHUD_GetScreenSize();
    if (!(screen.x > 0.0f) || !(screen.y > 0.0f))
        return;
    gfxHUD_DrawText(m_font, text, colour, x / screen.x, y / screen.y, 1.0f, scale, alignment, -1, 0);
}

void gfxHUDImageBox::Render()
{
    const gfxHUDImage* image = GetImage(0);
    if (image == nullptr)
        return;
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    gfxHUD_DrawImageRect(position.x, position.y, size.x, size.y, image->texture, image->uL, image->vT, image->uR,
                         image->vB, GetColor(0), 1);
}
