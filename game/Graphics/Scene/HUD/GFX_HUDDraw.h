#pragma once
// The HUD's screen space (a 1280 x 720 virtual screen scaled into the real one, a safe area
// 0.075 in from every edge) and its drawing helpers: textured rectangles and polygons, outlines
// and text through the immediate 2-D interface. Colours are RGBA (0xRRGGBBAA).

#include <cstdint>

#include "Maths/MA_Vector.h"

class gfxHUDImage;
struct pmFont;
struct pmTexture;

// The managed font of that name; null while managed fonts are not started.
pmFont* gfxHUD_FindFont(const char* name);

// Text alignments: 2 right, 3 centred, others left.
constexpr int32_t gfxHUDAlign_Right = 2;
constexpr int32_t gfxHUDAlign_Centre = 3;

maVector2D gfxHUD_GetVirtualScreenSize();
// The scale of a real screen: width / 1280 below 16:9, else height / 720.
float gfxHUD_ScaleFor(float width, float height);
// Of the default target's viewport.
float gfxHUD_GetScale();
maVector2D gfxHUD_GetScreenSize();
maVector2D gfxHUD_VirtualToScreenFraction(const maVector2D& size);
maVector2D gfxHUD_VirtualFractionToScreenFraction(const maVector2D& fraction);
float gfxHUD_GetSafeAreaMargin();
maVector2D gfxHUD_GetTopRightAnchor(float width);

// The 2-D vertex colour of an RGBA colour (0xAARRGGBB).
constexpr uint32_t gfxHUD_ToVertexColour(uint32_t rgba) { return (rgba >> 8) | (rgba << 24); }

void gfxHUD_DrawPolygon(const maVector2D* positions, const maVector2D* uvs, uint32_t count, pmTexture* texture,
                        uint32_t colour, int32_t projectionMode);
void gfxHUD_DrawImageRect(float x, float y, float width, float height, pmTexture* texture, float uL, float vT,
                          float uR, float vB, uint32_t colour, int32_t projectionMode);
// A null image draws an untextured quad; an image whose texture is missing draws nothing.
void gfxHUD_DrawImageCentred(float x, float y, float width, float height, const gfxHUDImage* image, uint32_t colour);
void gfxHUD_DrawRectOutline(bool centred, float x, float y, float width, float height, uint32_t colour);

maVector2D gfxHUD_MeasureText(pmFont* font, const char* text, float scale);
void gfxHUD_DrawText(pmFont* font, const char* text, uint32_t colour, float x, float y, float maxWidth, float scale,
                     int32_t alignment, int32_t budget, int32_t controlCodes);
void gfxHUD_DrawTextLevel(pmFont* font, const char* text, uint32_t level, float x, float y, float maxWidth,
                          int32_t budget, float scale, int32_t alignment, int32_t controlCodes);
int32_t gfxHUD_CountTextLines(const char* text, float regionWidth, pmFont* font, int32_t alignment, float scale,
                              int32_t controlCodes);
float gfxHUD_GetWrappedTextHeight(const char* text, float regionWidth, pmFont* font, int32_t alignment, float scale,
                                  int32_t controlCodes);
// The HUD's 2-D render state set (unit-square projection, alpha blend, no depth test, no
// texture, identity view); the HUD manager applies it before pass 1 and elements restore it.
void gfxHUD_Apply2DState();
