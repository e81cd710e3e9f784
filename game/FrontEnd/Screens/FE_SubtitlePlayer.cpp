/*
 * Draws timed captions, each over a soft dark band, against a clock that the owner moves with
 * Advance. Render picks the captions that are due, looks up their text and hands them to DrawText,
 * which finds the font, sizes the band and then draws both or passes them to the hooks. The clock,
 * the font and each caption's shownOut flag persist between frames, so Reset must be called before
 * the same captions can play again.
 */
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"

#include <algorithm>
#include <cstdio>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"
#include "Tracing/CR_Log.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr float kWrapWidth = 0.8f;
const maVector2D kClockPosition(0.078f, 0.138f);
muloSubtitleDrawHooks s_hooks = {nullptr, nullptr};
}  // namespace

void muloSubtitlePlayer::SetDrawHooks(const muloSubtitleDrawHooks* hooks)
{
    s_hooks = hooks != nullptr ? *hooks : muloSubtitleDrawHooks{nullptr, nullptr};
}

void muloSubtitlePlayer::Reset()
{
    m_clock = 0.0f;
    for (muloSubtitle& subtitle : SubtitleData)
        subtitle.shownOut = 0;
    m_font = nullptr;
}

void muloSubtitlePlayer::Render()
{
    pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport != nullptr)
        sgQuillane::BeginUIViewport(viewport);
    if (!enEnvironment_IsRetail())
    {
        char clock[32];
        std::snprintf(clock, sizeof(clock), "%0.2f", double(m_clock));
        DrawText(clock, kClockPosition, false);
    }
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (profiles != nullptr && profiles->GetProfile()->Subtitles != 0)
    {
        for (muloSubtitle& subtitle : SubtitleData)
        {
            // A caption with time 2 and duration 3 is drawn from the first frame at or past 2 s up
            // to and including the first at or past 5 s. One whose whole span falls between two
            // frames is therefore still drawn once.
            if (subtitle.shownOut != 0 || subtitle.time > m_clock)
                continue;
            const crString text = coLocalisedStrings_GetString(subtitle.text.c_str());
            DrawText(text.c_str(), subtitle.position, true);
            if (m_clock >= subtitle.time + subtitle.duration)
                subtitle.shownOut = 1;  // drawn this frame still
        }
    }
    if (viewport != nullptr)
        sgQuillane::EndUIViewport(viewport);
}

void muloSubtitlePlayer::DrawText(const char* text, const maVector2D& position, bool withBand)
{
    // Looked up on use, since the managed fonts may not have started yet; once found, the font is
    // kept until Reset.
    if (m_font == nullptr && pmFont_AreManagedFontsStarted())
        m_font = pmFont_FindManagedFont(Font.c_str());
    if (m_font == nullptr)
    {
        crLog_Error("Subtitle Player has no font set! cannot display subtitles\n");
        return;
    }
    if (withBand)
    {
        // The position is a fraction of the screen and the margins are pixels, hence the divisions
        // by the height, which is held at 1 or more. With a line height of 30, a 720-pixel screen,
        // two lines and y 0.8, top is 0.8 - 50/720 = 0.731 and height is (60 + 52)/720 = 0.156.
        const float lineHeight = pmFont_GetMetrics(m_font)->values[1] * FontScale;
        const float screenWidth = float(pmRenderControl_GetWidescreenWidth());
        const float screenHeight = float(std::max(pmRenderControl_GetWidescreenHeight(), 1));
        // Counted with the same wrap width, alignment and scale as the text drawn below; if they
        // differed, the band would not fit the lines.
        const int32_t lines =
            gfxHUD_CountTextLines(text, kWrapWidth * screenWidth, m_font, gfxHUDAlign_Centre, FontScale, 1);
        const float top = position.y - (lineHeight + 20.0f) / screenHeight;
        const float height = (float(lines) * lineHeight + 12.0f + 40.0f) / screenHeight;
        if (s_hooks.band != nullptr)
            s_hooks.band(top, height, m_bandColour);
        else
            DrawBackground(top, height, m_bandColour);
    }
    if (s_hooks.text != nullptr)
        s_hooks.text(text, position.x, position.y, m_textColour, FontScale);
    else
        gfxHUD_DrawText(m_font, text, m_textColour, position.x, position.y, kWrapWidth, FontScale, gfxHUDAlign_Centre,
                        -1, 1);
}

// The value's own alpha is dropped: 255 with alpha 127 gives 0x7F000000, a half-transparent black.
uint32_t muloSubtitlePlayer::BandVertexColour(uint32_t colourValue, uint32_t alpha)
{
    // The value's bytes as RGBA, the vertex colour's as ARGB; the alpha is the band's own.
    return (gfxHUD_ToVertexColour(colourValue) & 0x00FFFFFFu) | (alpha << 24);
}

void muloSubtitlePlayer::DrawBackground(float top, float height, uint32_t colourValue)
{
    // For top 0.70 and height 0.16 the rows lie at 0.70, 0.74, 0.82 and 0.86. Two vertices in each
    // of the four rows make the 8 announced to pmImmediate2D_Begin, so the counts must change
    // together.
    const float rows[4] = {top, top + 0.25f * height, top + 0.75f * height, top + height};
    const uint32_t alphas[4] = {0, 127, 127, 0};
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmMatrixStack_PushIdentity();
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 8))
    {
        for (int32_t row = 0; row < 4; ++row)
        {
            const uint32_t colour = BandVertexColour(colourValue, alphas[row]);
            // Left then right in every row gives the zigzag order a triangle strip needs.
            for (float x : {0.0f, 1.0f})
            {
                pmWrite_Float2(it, x, rows[row]);
                pmWrite_Colour2D(it, colour);
                pmWrite_Float2(it, x, 0.0f);
            }
        }
        pmImmediate2D_End();
    }
    pmMatrixStack_PopMatrix();
}

float muloSubtitle_SpeechStep(uint32_t previousMs, uint32_t currentMs)
{
    // Converted before subtracting, as the unsigned difference would wrap when the position drops.
    // From 1000 to 1033 ms the step is 0.033 s; from 5000 back to 200 ms it is held at 0.
    const float step = (float(currentMs) - float(previousMs)) / 1000.0f;
    return std::clamp(step, 0.0f, float(currentMs) / 1000.0f);
}
