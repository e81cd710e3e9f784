#pragma once
// The green screen's renderer: the drawers the green-screen core calls for its buttons, sliders,
// labels, list options and message text, drawn as textured panels and font text in screen
// pixels, and the per-frame draw that scrolls a long menu to keep the selection in view.
// sgGreenScreen is the green screen the game's object factory makes. Main thread only.

#include <cstdint>

#include "GreenScreen/FW_GreenScreen.h"

struct pmFont;

class sgGreenScreen : public fwGreenScreen
{
public:
    sgGreenScreen() = default;
    ~sgGreenScreen() override;

    // Keeps the font, makes the four textures by name and installs the drawers.
    static void InitialiseRenderer(pmFont* font);
    // Drops the textures and the font and installs no drawers.
    static void ReleaseRenderer();
    // The current menu, scrolled after the layout of the previous frame.
    void Render();
};

// Registers "sgGreenScreen" on a factory (and removes it).
void sgGreenScreen_RegisterType(utlObjectFactory_Base& factory);
void sgGreenScreen_UnregisterType(utlObjectFactory_Base& factory);

// The drawers: each draws one element at the cursor and returns the next cursor.
maVector2D sgGreenScreen_DrawButton(const crString& label, const maVector2D& cursor, bool selected);
maVector2D sgGreenScreen_DrawSlider(const crString& label, const maVector2D& cursor, bool selected, float value);
maVector2D sgGreenScreen_DrawLabel(const crString& label, const maVector2D& cursor, bool flagged);
maVector2D sgGreenScreen_DrawListOption(const crString& text, const maVector2D& cursor, bool listOpen,
                                        bool current);
void sgGreenScreen_DrawMessage(const crString& message);

// Colours (0xRRGGBBAA).
constexpr uint32_t sgGreenScreen_SelectedColour = 0x339966ffu;
constexpr uint32_t sgGreenScreen_UnselectedColour = 0x996633ffu;
constexpr uint32_t sgGreenScreen_FlaggedLabelColour = 0xcfcfcfffu;
constexpr uint32_t sgGreenScreen_LabelColour = 0x7f7f7fffu;
// Message lines are cut to this many characters.
constexpr uint32_t sgGreenScreen_MessageLineLength = 1015;

// Where the texts go: the renderer's font by default; a test may catch them instead (text, origin,
// pixel height).
typedef void (*sgGreenScreenTextSink)(const char* text, float x, float y, float pixelHeight);
void sgGreenScreen_SetTextSink(sgGreenScreenTextSink sink);

// The layout of the last draw: the y below the last element and below the last selected one.
float sgGreenScreen_GetContentBottom();
float sgGreenScreen_GetSelectedBottom();
// The scroll of the last Render (pixels the menu moved up).
float sgGreenScreen_GetScroll();
