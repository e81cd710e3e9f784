#pragma once
// Drawing of the UI player's render command buffers: the interpreter of kinds 0 to 13 with its
// transform, clip and shader stacks and stencil masking, the common UI render state, the shape
// and bitmap drawers, the text drawers (SG_QuillaneText) and the viewport bracket that centres
// the 16:9 UI area. Colours are 0xRRGGBBAA; vertices store them as R, G, B, A.

#include <cstdint>
#include <string>

class pdrScriptObject;
class qlnBitmapShape;
class qlnDynamicText;
class qlnRasterisedShape;
class qlnStaticText;
class qlnTrifanShape;
struct pmBlendState;
struct pmTexture;
struct pmViewport;
struct qlnRenderParameters;

namespace sgQuillane
{
class LoadedBitmap;

// The common UI state: no diffuse texture, UI samplers, the UI rasteriser, the blend (or, while
// a mask is being drawn, no colour writes), projection in pixels from the viewport's top left.
void SetUIRenderState(const pmBlendState* blend);
// Whether colours are written (false while a mask instance is drawn into the stencil).
bool IsMaskWriting();
void SetMaskWriting(bool writing);

// The point (x, y, 0, 1) through the transform's matrix.
void TransformPoint(const qlnRenderParameters& transform, float x, float y, float& outX, float& outY);

// Sets the largest 16:9 area centred in the viewport's rectangle (the UI size); End restores it.
void BeginUIViewport(pmViewport* viewport);
void EndUIViewport(pmViewport* viewport);

void DrawBitmapShape(const qlnBitmapShape* shape, const qlnRenderParameters& transform);
void DrawRasterisedShape(const qlnRasterisedShape* shape, const qlnRenderParameters& transform, bool swapSides);
void DrawTrifanShape(const qlnTrifanShape* shape, const qlnRenderParameters& transform);
void DrawRectangle(uint32_t colour, float x0, float y0, float x1, float y1);
// The texture (its whole area) over the rectangle, tinted by the colour; null draws the colour.
void DrawTexturedRectangle(pmTexture* texture, uint32_t colour, float x0, float y0, float x1, float y1);
void DrawLoadedBitmap(const LoadedBitmap* bitmap, const qlnRenderParameters& transform, const float movieSize[2]);
void DrawStaticText(const qlnStaticText* text, const qlnRenderParameters& transform);
void DrawDynamicText(const qlnDynamicText* field, const qlnRenderParameters& transform, const float stageSize[2],
                     const char* text, pdrScriptObject* object);

// What a text field shows: its text masked by asterisks (a "password" property of the script
// object, else the field's flag) or with backslashes doubled for the font's layout; the caret and
// scroll (in characters) clamped to it, read only while "CaretActive" is true.
struct FieldText
{
    std::string display;
    bool caretActive = false;
    uint32_t caret = 0;
    uint32_t scroll = 0;
};
void PrepareFieldText(const qlnDynamicText* field, const char* text, const pdrScriptObject* object, FieldText& out);

// The vertex colour of a UI colour: the bytes R, G, B, A in memory.
uint32_t VertexColour(uint32_t colour);
}  // namespace sgQuillane
