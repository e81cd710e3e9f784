/*
 * Draws the HUD's images, outlines and text, and converts between three measures: virtual units on
 * a 1280 by 720 layout, viewport pixels, and screen fractions from 0 to 1. Positions reach the
 * draw calls as screen fractions; images and outlines use them directly in the unit-square
 * projection, while text turns them into a pixel region first. One scale factor, taken from the
 * current viewport, links virtual units to pixels. Image and outline draws set their own
 * projection, texture and matrix but not blending, depth or culling, which gfxHUD_Apply2DState
 * sets.
 */
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"

#include <algorithm>

#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "PM_WriteIterators.h"

namespace
{
constexpr float kVirtualWidth = 1280.0f;
constexpr float kVirtualHeight = 720.0f;
constexpr float kSafeMargin = 0.075f;
constexpr uint32_t kLayoutLines = 16;
} // namespace

// Null before the managed fonts are started; the measuring and drawing functions here accept a
// null font and do nothing with it.
pmFont* gfxHUD_FindFont(const char* name)
{
    return pmFont_AreManagedFontsStarted() ? pmFont_FindManagedFont(name) : nullptr;
}

maVector2D gfxHUD_GetVirtualScreenSize() { return maVector2D(kVirtualWidth, kVirtualHeight); }

// Gives the smaller of the two axis ratios, so the whole virtual layout fits. A 1024 by 768 screen
// is narrower than 16:9 and gives 1024 / 1280 = 0.8; 2560 by 1080 is wider and gives 1080 / 720 =
// 1.5. A height of 0 or less gives 1, which also avoids the division.
float gfxHUD_ScaleFor(float width, float height)
{
    if (height <= 0.0f)
        return 1.0f;
    return width / height < 1.7777778f ? width / kVirtualWidth : height / kVirtualHeight;
}

maVector2D gfxHUD_GetScreenSize()
{
    // The viewport on top of the stack wins, so sizes follow a pushed viewport; the render
    // control's size serves when the stack is empty.
    if (const pmViewport* viewport = pmViewportStack_GetTop())
        return maVector2D(float(pmViewport_GetViewportRectWidth(viewport)),
                          float(pmViewport_GetViewportRectHeight(viewport)));
    return maVector2D(float(pmRenderControl_GetViewportWidth()), float(pmRenderControl_GetViewportHeight()));
}

float gfxHUD_GetScale()
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    return gfxHUD_ScaleFor(screen.x, screen.y);
}

// Keeps shapes undistorted on any aspect ratio. At 2560 by 1080 the scale is 1.5, so 128 by 72
// units become 192 by 108 pixels, which is 0.075 by 0.1 of the screen. An axis without extent
// gives 0.
maVector2D gfxHUD_VirtualToScreenFraction(const maVector2D& size)
{
    const maVector2D screen = gfxHUD_GetScreenSize();
    const float scale = gfxHUD_ScaleFor(screen.x, screen.y);
    return maVector2D(screen.x > 0.0f ? size.x * scale / screen.x : 0.0f,
                      screen.y > 0.0f ? size.y * scale / screen.y : 0.0f);
}

// On a 16:9 screen the fraction comes back unchanged; at 2560 by 1080 an x of 0.5 becomes 640 *
// 1.5 / 2560 = 0.375.
maVector2D gfxHUD_VirtualFractionToScreenFraction(const maVector2D& fraction)
{
    return gfxHUD_VirtualToScreenFraction(maVector2D(fraction.x * kVirtualWidth, fraction.y * kVirtualHeight));
}

float gfxHUD_GetSafeAreaMargin() { return kSafeMargin; }

// The left edge of a box whose right edge touches the safe margin: a width of 0.2 starts at x =
// 0.725.
maVector2D gfxHUD_GetTopRightAnchor(float width) { return maVector2D(1.0f - kSafeMargin - width, kSafeMargin); }

void gfxHUD_DrawPolygon(const maVector2D* positions, const maVector2D* uvs, uint32_t count, pmTexture* texture,
                        uint32_t colour, int32_t projectionMode)
{
    pmImmediate2D_SetProjectionMode(projectionMode);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(texture, &pmSamplerState_LinearClamp);
    pmMatrixStack_PushIdentity();
    // Begin can return null. The vertices and End are then skipped, but the matrix pushed above
    // must still be popped.
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, count))
    {
        const uint32_t vertexColour = gfxHUD_ToVertexColour(colour);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Each vertex is written as position, colour, then texture coordinate; the outline
            // writes the same order, with zero coordinates.
            pmWrite_Float2(it, positions[i].x, positions[i].y);
            pmWrite_Colour2D(it, vertexColour);
            pmWrite_Float2(it, uvs[i].x, uvs[i].y);
        }
        pmImmediate2D_End();
    }
    pmMatrixStack_PopMatrix();
}

void gfxHUD_DrawImageRect(float x, float y, float width, float height, pmTexture* texture, float uL, float vT,
                          float uR, float vB, uint32_t colour, int32_t projectionMode)
{
    // Strip order: top left, bottom left, top right, bottom right. The texture coordinates below
    // must keep the same order.
    const maVector2D positions[4] = {maVector2D(x, y), maVector2D(x, y + height), maVector2D(x + width, y),
                                     maVector2D(x + width, y + height)};
    const maVector2D uvs[4] = {maVector2D(uL, vT), maVector2D(uL, vB), maVector2D(uR, vT), maVector2D(uR, vB)};
    gfxHUD_DrawPolygon(positions, uvs, 4, texture, colour, projectionMode);
}

void gfxHUD_DrawImageCentred(float x, float y, float width, float height, const gfxHUDImage* image, uint32_t colour)
{
    const float left = x - width * 0.5f;
    const float top = y - height * 0.5f;
    // A null image draws a plain rectangle in the colour, while an image that has no texture draws
    // nothing.
    if (image == nullptr)
    {
        gfxHUD_DrawImageRect(left, top, width, height, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                             pmIm2DProjectionMode_UnitSquare);
        return;
    }
    if (image->texture == nullptr)
        return;
    gfxHUD_DrawImageRect(left, top, width, height, image->texture, image->uL, image->vT, image->uR, image->vB, colour,
                         pmIm2DProjectionMode_UnitSquare);
}

void gfxHUD_DrawRectOutline(bool centred, float x, float y, float width, float height, uint32_t colour)
{
    const float x0 = centred ? x - width * 0.5f : x;
    const float y0 = centred ? y - height * 0.5f : y;
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    // Four separate point pairs for a line list: top, bottom, left and right edge.
    const float lines[8][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmMatrixStack_PushIdentity();
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_LineList, 8))
    {
        const uint32_t vertexColour = gfxHUD_ToVertexColour(colour);
        for (const float* p : lines)
        {
            pmWrite_Float2(it, p[0], p[1]);
            pmWrite_Colour2D(it, vertexColour);
            pmWrite_Float2(it, 0.0f, 0.0f);
        }
        pmImmediate2D_End();
    }
    pmMatrixStack_PopMatrix();
}

maVector2D gfxHUD_MeasureText(pmFont* font, const char* text, float scale)
{
    if (font == nullptr)
        return maVector2D(0.0f, 0.0f);
    // Measuring against the virtual screen makes the result virtual units, whatever the real
    // viewport is. The height returned is one line's, even for text with several lines.
    pmFont_SetScaleAndRenderStates(font, 1.0f, kVirtualWidth, kVirtualHeight);
    pmFontStringSize size = {0.0f, 0.0f};
    pmFont_MeasureString(&size, font, text, 1);
    return maVector2D(size.width * scale, pmFont_GetLineHeight(font) * scale);
}

void gfxHUD_DrawText(pmFont* font, const char* text, uint32_t colour, float x, float y, float maxWidth, float scale,
                     int32_t alignment, int32_t budget, int32_t controlCodes)
{
    if (font == nullptr || text == nullptr)
        return;
    pmFont_SetScaleAndRenderStates(font, 1.0f, kVirtualWidth, kVirtualHeight);
    pmFontStringSize size = {0.0f, 0.0f};
    pmFont_MeasureString(&size, font, text, controlCodes);
    const maVector2D screen = gfxHUD_GetScreenSize();
    const float hudScale = gfxHUD_ScaleFor(screen.x, screen.y);
    // Region width in pixels, 10 wider than the measured text. It is capped at maxWidth of the
    // screen, so 0.75 on a 1280 pixel screen allows 960.
    float width = size.width * scale * hudScale + 10.0f;
    const float height = size.height * scale * hudScale;
    if (screen.x > 0.0f && width / screen.x > maxWidth)
        width = maxWidth * screen.x;
    float px = x * screen.x;
    const float py = y * screen.y;
    // Shifts the region's left edge so that x names its centre or right edge. It uses the capped
    // width, so this must follow the cap: x = 0.5 on 1280 pixels with a width of 210 starts at
    // 535.
    if (alignment == gfxHUDAlign_Centre)
        px -= width * 0.5f;
    else if (alignment == gfxHUDAlign_Right)
        px -= width;
    pmMatrixStack_PushIdentity();
    pmFont_SetColorTableEntry(font, 0, colour);
    // Copied by value, because the font's region is replaced for this print and put back
    // afterwards for other users of the font.
    const pmTextRegion kept = *pmFont_GetRegion(font);
    const pmTextRegion region = {px, py, width, height, alignment, 0};
    pmFont_SetRegion(font, &region);
    const pmTextTransform transform = {0.0f, 0.0f, scale, scale, 0.0f};
    pmFont_PrintA(font, &transform, text, budget, controlCodes);
    pmFont_SetRegion(font, &kept);
    pmMatrixStack_PopMatrix();
}

void gfxHUD_DrawTextLevel(pmFont* font, const char* text, uint32_t level, float x, float y, float maxWidth,
                          int32_t budget, float scale, int32_t alignment, int32_t controlCodes)
{
    if (text == nullptr || text[0] == '\0')
        return;
    // Capped at 255 so that a larger level cannot spill into the colour bytes.
    const uint32_t alpha = std::min(uint32_t(float(level) / 255.0f * 255.0f), 255u);
    gfxHUD_DrawText(font, text, 0xFFFFFF00u | alpha, x, y, maxWidth, scale, alignment, budget, controlCodes);
}

// Lays the text out in a temporary region without drawing it and returns the number of lines
// produced. The layout has storage for 16 lines. The font's current scale is used as it stands, so
// the caller sets it first.
int32_t gfxHUD_CountTextLines(const char* text, float regionWidth, pmFont* font, int32_t alignment, float scale,
                              int32_t controlCodes)
{
    if (font == nullptr || text == nullptr || text[0] == '\0')
        return 0;
    const pmTextRegion kept = *pmFont_GetRegion(font);
    const pmTextRegion region = {0.0f, 0.0f, regionWidth, kVirtualHeight, alignment, 0};
    pmFont_SetRegion(font, &region);
    pmTextLayoutLine lines[kLayoutLines];
    pmTextLayout layout{};
    pmTextLayout_Initialise(&layout, lines, kLayoutLines);
    const pmTextTransform transform = {0.0f, 0.0f, scale, scale, 0.0f};
    pmFont_GenerateLayoutA(font, &layout, &transform, text, controlCodes);
    pmFont_SetRegion(font, &kept);
    return int32_t(layout.m_lineCount);
}

float gfxHUD_GetWrappedTextHeight(const char* text, float regionWidth, pmFont* font, int32_t, float scale,
                                  int32_t controlCodes)
{
    if (font == nullptr || text == nullptr || text[0] == '\0')
        return 0.0f;
    const maVector2D screen = gfxHUD_GetScreenSize();
    // Must come before the count, which does not set the font's scale itself.
    pmFont_SetScaleAndRenderStates(font, 1.0f, screen.x, screen.y);
    const int32_t lines = gfxHUD_CountTextLines(text, regionWidth, font, pmTextAlign_Left, scale, controlCodes);
    return float(lines) * pmFont_GetMetrics(font)->values[1] * scale * pmFont_GetSettings(font)->yScale;
}

// Puts the renderer into a known state for flat drawing: no culling, no depth test, alpha
// blending, and no texture, custom shader or view transform left from earlier drawing.
void gfxHUD_Apply2DState()
{
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmImmediate2D_SetShader(nullptr);
    pmImmediate2D_SetViewMatrix(&maMatrix4x4_Identity);
}
