/*
 * Draws the listed report lines as a column near the top left of the viewport, one row for each
 * list entry. Render settles whether to draw and with which font; DrawMessage places and prints
 * one line, then puts the font's region and the matrix stack back.
 */
#include "DevSupport/Messages/DS_DebugMessage.h"

#include "DevSupport/TW_DebugPageManager.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "Utility/EN_Environment.h"

void dsDebugMessage::Render()
{
    dsDebug_RecordCall("dsDebugMessage::Render");
    if (enEnvironment_IsRetail())
        return;
    if (const twDebugPageManager* pages = twDebugPageManager::GetInstance(); pages != nullptr && pages->IsShown())
        return;
    if (m_font == nullptr && pmFont_AreManagedFontsStarted())
        m_font = pmFont_FindManagedFont("TNR22");
    if (m_font != nullptr && m_state != dsDebugMessageState_Hidden)
    {
        for (size_t row = 0; row < m_messages.size(); ++row)
            if (m_messages[row].length() != 0)
                DrawMessage(m_messages[row], 1.0f, int32_t(row));
        return;
    }
    // Reached while hidden or without a font: the lines are dropped, so AddMessage can list the
    // same text again.
    m_messages.clear();
}

void dsDebugMessage::DrawMessage(const crString& text, float scale, int32_t row)
{
    // Alpha is the low byte: m_alpha 128 gives 0xFFFFFF80.
    const uint32_t colour = 0xFFFFFF00u | uint32_t(m_alpha & 0xFF);
    pmFont_SetScaleAndRenderStates(m_font, 0.75f, -1.0f, -1.0f);
    pmFontStringSize size = {0.0f, 0.0f};
    pmFont_MeasureString(&size, m_font, text.c_str(), 0);
    const float width = float(pmRenderControl_GetViewportWidth());
    const float height = float(pmRenderControl_GetViewportHeight());
    // On a viewport 720 high, row 2 with text 20 high starts at 72 + 40 = 112.
    const pmTextRegion box = {width * 0.0159f, height * 0.1f + float(row) * (size.height * scale),
                              size.width * scale + 10.0f, size.height * scale, pmTextAlign_Left, 0};
    pmMatrixStack_PushIdentity();
    pmFont_SetColorTableEntry(m_font, 0, colour);
    // A copy, not the pointer, so that the old region outlives the change.
    const pmTextRegion kept = *pmFont_GetRegion(m_font);
    pmFont_SetRegion(m_font, &box);
    const pmTextTransform transform = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    pmFont_PrintA(m_font, &transform, text.c_str(), -1, 0);
    pmFont_SetRegion(m_font, &kept);
    pmMatrixStack_PopMatrix();
}
