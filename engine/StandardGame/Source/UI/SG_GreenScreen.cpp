// The green screen's drawers, its per-frame draw with scrolling and its factory type.

#include "StandardGame/UI/SG_GreenScreen.h"

#include <cfloat>
#include <cstring>

#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Colour.h"

namespace
{
// These values index both the texture name table and the renderer's texture array, so a new
// texture needs its value before kGsTextureCount and its name at the same position in the table.
enum sgGreenScreenTexture
{
    kGsPanel,
    kGsSlider,
    kGsSliderMarker,
    kGsArrow,
    kGsTextureCount,
};
const char* const kGsTextureNames[kGsTextureCount] = {"btnback", "slider", "slidermv", "arrow"};

// State shared by the drawers and Render. The two bottoms are written while a menu draws and read
// by the next Render, so scrolling follows the layout with a lag of one frame. They are not
// cleared in between: a frame that draws no selected element leaves the earlier selectedBottom in
// force.
struct sgGreenScreenRenderer
{
    pmFont* font = nullptr;
    pmTexture* textures[kGsTextureCount] = {};
    float contentBottom = 0.0f;
    float selectedBottom = 0.0f;
    float scroll = 0.0f;
};

sgGreenScreenRenderer& GsRenderer()
{
    static sgGreenScreenRenderer renderer;
    return renderer;
}

constexpr uint32_t kGsWhite = 0xffffffffu;

void GsSetWidgetStates()
{
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xffffffffu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
}

// The font's height in pixels: its metrics' height times its vertical scale, truncated.
float GsFontPixelHeight(const pmFont* font)
{
    return float(int32_t(pmFont_GetMetrics(font)->values[0] * pmFont_GetSettings(font)->yScale));
}

// White text of the given pixel height with its origin at (x, y).
void GsPrintToFont(const char* text, float x, float y, float pixelHeight)
{
    pmFont* font = GsRenderer().font;
    // Without a font the text is dropped quietly, so the drawers can run before InitialiseRenderer
    // or after ReleaseRenderer.
    if (font == nullptr)
        return;
    const float fontHeight = GsFontPixelHeight(font);
    // The height is a divisor below, and its truncation can bring a very small font to 0.
    if (!(fontHeight > 0.0f))
        return;
    pmFont_SetColorTableEntry(font, 0, kGsWhite);
    // The font is stretched to the wanted size: 18 pixels from a font 24 high gives a scale of
    // 0.75 on both axes.
    const float scale = pixelHeight / fontHeight;
    const pmTextTransform transform = {x, y, scale, scale, 0.0f};
    pmFont_PrintA(font, &transform, text, -1, 0);
}

sgGreenScreenTextSink s_gsTextSink = &GsPrintToFont;

void GsPrintText(const char* text, float x, float y, float pixelHeight)
{
    s_gsTextSink(text != nullptr ? text : "", x, y, pixelHeight);
}

// One textured quad, corners clockwise from the top left, in top-left pixels.
void GsDrawQuad(pmTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour, float uLeft, float uRight,
              float vTop, float vBottom)
{
    pmCommonShaderSymbols_SetDiffuseTexture(texture);
    GsSetWidgetStates();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    // No iterator means no draw was opened here, so pmImmediate2D_End must not be reached.
    if (it == nullptr)
        return;
    const float corners[4][4] = {
        {x0, y0, uLeft, vTop}, {x1, y0, uRight, vTop}, {x1, y1, uRight, vBottom}, {x0, y1, uLeft, vBottom}};
    for (const auto& corner : corners)
    {
        pmWrite_Float2(it, corner[0], corner[1]);
        pmWrite_Colour2D(it, sgColour_ToImmediate2D(colour));
        pmWrite_Float2(it, corner[2], corner[3]);
    }
    pmImmediate2D_End();
}

// A panel of 200 x 30 pixels times the scale with the element's text; returns the next cursor.
maVector2D GsDrawPanel(const crString& text, const maVector2D& at, uint32_t colour, float scale)
{
    // At scale 1 the panel is 30 high and the cursor moves 33, which leaves a gap of 3 pixels. At
    // 0.6 it is 120 x 18, the text is 10.8 high and the cursor moves 19.8.
    GsDrawQuad(GsRenderer().textures[kGsPanel], at.x, at.y, at.x + 200.0f * scale, at.y + 30.0f * scale, colour, 0.0f,
             1.0f, 0.05f, 0.98f);
    // Set again after the quad, so the text does not depend on the state the immediate draw left
    // behind.
    GsSetWidgetStates();
    GsPrintText(text.c_str(), at.x + 6.0f, at.y + 1.5f + 18.0f * scale, 18.0f * scale);
    return maVector2D(at.x, at.y + 33.0f * scale);
}

// Records where an element ended and passes the cursor through. Positions are in unscrolled menu
// coordinates, because Render applies the scroll through the matrix stack and not through the
// cursor.
maVector2D GsPlaced(const maVector2D& next, bool selected)
{
    GsRenderer().contentBottom = next.y;
    if (selected)
        GsRenderer().selectedBottom = next.y;
    return next;
}

// The definition is ignored, and the new object belongs to the caller.
utlObject* GsCreateGreenScreen(const utlObjectDefinition&)
{
    return new sgGreenScreen;
}
}  // namespace

maVector2D sgGreenScreen_DrawButton(const crString& label, const maVector2D& cursor, bool selected)
{
    return GsPlaced(GsDrawPanel(label, cursor, selected ? sgGreenScreen_SelectedColour : sgGreenScreen_UnselectedColour,
                            1.0f),
                  selected);
}

// A flagged label is drawn smaller but also counts as the selected element, so Render scrolls to
// keep it in view.
maVector2D sgGreenScreen_DrawLabel(const crString& label, const maVector2D& cursor, bool flagged)
{
    return GsPlaced(flagged ? GsDrawPanel(label, cursor, sgGreenScreen_FlaggedLabelColour, 0.6f)
                          : GsDrawPanel(label, cursor, sgGreenScreen_LabelColour, 1.0f),
                  flagged);
}

maVector2D sgGreenScreen_DrawListOption(const crString& text, const maVector2D& cursor, bool listOpen, bool current)
{
    // A closed list draws nothing and records nothing, so its options take no room in the layout.
    if (!listOpen)
        return cursor;
    const maVector2D next =
        GsDrawPanel(text, maVector2D(cursor.x + 50.0f, cursor.y),
                  current ? sgGreenScreen_SelectedColour : sgGreenScreen_UnselectedColour, 1.0f);
    // The option is indented by 50 pixels, but the returned cursor goes back to the caller's x so
    // that following elements are not indented too.
    return GsPlaced(maVector2D(cursor.x, next.y), current);
}

maVector2D sgGreenScreen_DrawSlider(const crString& label, const maVector2D& cursor, bool selected, float value)
{
    sgGreenScreenRenderer& renderer = GsRenderer();
    const float x = cursor.x;
    const float y = cursor.y;
    // The texture's right edge is the value itself, so a value of 0.5 stretches the left half of
    // the image over the whole bar.
    GsDrawQuad(renderer.textures[kGsSlider], x + 26.0f, y, x + 174.0f, y + 30.0f,
             selected ? sgGreenScreen_SelectedColour : sgGreenScreen_UnselectedColour, 0.0f, value, 0.0f, 1.0f);
    // Both arrows use one image. The left one swaps its u coordinates to mirror it.
    GsDrawQuad(renderer.textures[kGsArrow], x, y, x + 30.0f, y + 30.0f, kGsWhite, 0.95f, 0.05f, 0.05f, 0.95f);
    GsDrawQuad(renderer.textures[kGsArrow], x + 170.0f, y, x + 200.0f, y + 30.0f, kGsWhite, 0.05f, 0.95f, 0.05f, 0.95f);
    // The marker's centre runs from x + 43 at value 0 to x + 156 at value 1. The value is not
    // clamped here, so one outside 0 to 1 places the marker beyond that span.
    const float centre = x + 113.0f * value + 43.0f;
    GsDrawQuad(renderer.textures[kGsSliderMarker], centre - 15.0f, y, centre + 15.0f, y + 30.0f, kGsWhite, 0.05f, 0.95f,
             0.05f, 0.95f);
    GsSetWidgetStates();
    GsPrintText(label.c_str(), x + 36.0f, y + 1.5f + 18.0f, 18.0f);
    return GsPlaced(maVector2D(x, y + 33.0f), selected);
}

// Splits the text at newlines and prints each piece one step lower, starting at y 40. With a font
// height of 20 the step is 16, so lines lie at 40, 56 and 72. Empty lines still take a step.
// Nothing reaches the text sink while there is no font, as the font gives the line height.
void sgGreenScreen_DrawMessage(const crString& message)
{
    pmFont* font = GsRenderer().font;
    if (font == nullptr)
        return;
    // The identity matrix keeps the message at fixed screen positions even when it is drawn inside
    // Render's scrolled matrix.
    pmMatrixStack_PushIdentity();
    GsSetWidgetStates();
    const float lineStep = 0.8f * GsFontPixelHeight(font);
    const float textHeight = 0.8f * GsFontPixelHeight(font);
    char line[sgGreenScreen_MessageLineLength + 1];
    const char* at = message.c_str();
    if (at == nullptr)
        at = "";
    for (int32_t k = 0; *at != '\0'; ++k)
    {
        const char* end = strchr(at, '\n');
        const size_t length = end != nullptr ? size_t(end - at) : strlen(at);
        // A line longer than the buffer is cut.
        const size_t kept = length < sgGreenScreen_MessageLineLength ? length : sgGreenScreen_MessageLineLength;
        memcpy(line, at, kept);
        line[kept] = '\0';
        // A piece ended by a newline starts at x 350, the unterminated last piece at 280. For
        // "a\nb" that puts "a" at 350 and "b" at 280.
        GsPrintText(line, end != nullptr ? 350.0f : 280.0f, 40.0f + lineStep * float(k), textHeight);
        if (end == nullptr)
            break;
        at = end + 1;
    }
    pmMatrixStack_PopMatrix();
}

void sgGreenScreen_SetTextSink(sgGreenScreenTextSink sink)
{
    // Null brings back the font printer, so the sink can be called without a check.
    s_gsTextSink = sink != nullptr ? sink : &GsPrintToFont;
}

sgGreenScreen::~sgGreenScreen() {}

// Fills the renderer before the hooks go in, so a drawer called through them finds its font and
// textures. Message text goes to DrawMessage and list headers go to DrawLabel.
void sgGreenScreen::InitialiseRenderer(pmFont* font)
{
    sgGreenScreenRenderer& renderer = GsRenderer();
    renderer.font = font;
    for (int i = 0; i < kGsTextureCount; ++i)
        renderer.textures[i] = pmTexture_CreateNamed(kGsTextureNames[i]);
    fwGreenScreen_SetOutputTextHook(&sgGreenScreen_DrawMessage);
    fwGreenScreen_SetButtonHook(&sgGreenScreen_DrawButton);
    fwGreenScreen_SetSliderHook(&sgGreenScreen_DrawSlider);
    fwGreenScreen_SetListHeaderHook(&sgGreenScreen_DrawLabel);
    fwGreenScreen_SetListEntryHook(&sgGreenScreen_DrawListOption);
}

void sgGreenScreen::ReleaseRenderer()
{
    sgGreenScreenRenderer& renderer = GsRenderer();
    for (pmTexture*& texture : renderer.textures)
    {
        if (texture != nullptr)
            pmTexture_Destroy(texture);
        // Cleared so that a second release does not destroy the same texture twice.
        texture = nullptr;
    }
    renderer.font = nullptr;
    fwGreenScreen_SetOutputTextHook(nullptr);
    fwGreenScreen_SetButtonHook(nullptr);
    fwGreenScreen_SetSliderHook(nullptr);
    fwGreenScreen_SetListHeaderHook(nullptr);
    fwGreenScreen_SetListEntryHook(nullptr);
}

// Chooses the scroll from the last recorded layout, then draws the menu under a matrix moved up by
// that amount. Drawing records the layout for the next call.
void sgGreenScreen::Render()
{
    sgGreenScreenRenderer& renderer = GsRenderer();
    pmViewport* viewport = pmViewportStack_GetTop();
    const float height = viewport != nullptr ? float(pmViewport_GetTargetHeight(viewport)) : 0.0f;
    const float limit = height * 0.8888889f;
    const float half = height * 0.44444445f;
    float scroll = 0.0f;
    // A menu that fits within 8/9 of the height is not scrolled. For a height of 900 the limit is
    // 800 and half is 400. With content ending at 1500, a selection at 600 scrolls by 200, which
    // puts it at 400. One at 1200 is past 1100, so the scroll stops at 700 and the content ends at
    // 800.
    if (renderer.contentBottom > limit)
    {
        if (renderer.selectedBottom > half && renderer.selectedBottom < renderer.contentBottom - half)
            scroll = renderer.selectedBottom - half;
        else if (renderer.selectedBottom > renderer.contentBottom - half)
            scroll = renderer.contentBottom - limit;
    }
    renderer.scroll = scroll;

    pmTextRegion savedRegion = {};
    if (renderer.font != nullptr)
    {
        // Copied by value before the region is changed, so the font's other users get their own
        // region back after the draw.
        savedRegion = *pmFont_GetRegion(renderer.font);
        pmTextRegion unbounded = savedRegion;
        unbounded.x = 0.0f;
        unbounded.y = 0.0f;
        unbounded.width = FLT_MAX;
        unbounded.height = FLT_MAX;
        pmFont_SetRegion(renderer.font, &unbounded);
    }
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    maMatrix4x4 translation = maMatrix4x4_Identity;
    // The bottom row holds the translation. Negative y moves the menu up in top-left pixels.
    translation.m[3][1] = -scroll;
    pmMatrixStack_PushPreMultiplyMatrix(translation);
    Draw();
    pmMatrixStack_PopMatrix();
    pmSamplerState_Set(&pmSamplerState_LinearMipPointClamp, 0);
    if (renderer.font != nullptr)
        pmFont_SetRegion(renderer.font, &savedRegion);
}

void sgGreenScreen_RegisterType(utlObjectFactory_Base& factory)
{
    factory.RegisterType(crString("sgGreenScreen"), &GsCreateGreenScreen, nullptr);
}

void sgGreenScreen_UnregisterType(utlObjectFactory_Base& factory)
{
    factory.UnregisterType(crString("sgGreenScreen"));
}

float sgGreenScreen_GetContentBottom()
{
    return GsRenderer().contentBottom;
}

float sgGreenScreen_GetSelectedBottom()
{
    return GsRenderer().selectedBottom;
}

float sgGreenScreen_GetScroll()
{
    return GsRenderer().scroll;
}
