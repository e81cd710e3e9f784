#pragma once
// "Color And Decals Information": the player's aircraft's three diffuse colours and the next decal
// texture in each of its four decal slots, on the live aircraft.

#include <cstdint>

#include "DevSupport/TW_DebugPageManager.h"

class gfxPlaneColorScheme;
class twDebugControlButton;
class twDebugControlColor;

class dpColorAndDecals : public twDebugPage
{
public:
    dpColorAndDecals();

    // The base, then the colour controls from the aircraft's colours (x 255 truncated, alpha 255).
    void OnActivate() override;
    // Slot n takes the next decal texture when the aircraft has a slot n.
    void NextDecal(int32_t slot);
    void SetColour(int32_t index, uint32_t colour);

    twDebugControlColor* GetColour(int32_t index) const { return m_colours[index]; }
    // The counters of the four slots, shared by every page (tests start them again).
    static int32_t GetDecalCounter(int32_t slot);
    static void ResetDecalCounters();
    // The scheme edited in place of the player's aircraft's (tests; null: the aircraft's).
    static void SetSchemeOverride(gfxPlaneColorScheme* scheme);

private:
    struct Binding
    {
        dpColorAndDecals* page;
        int32_t index;
    };
    static gfxPlaneColorScheme* PlayerScheme();

    twDebugControlButton* m_decals[4] = {};
    twDebugControlColor* m_colours[3] = {};
    Binding m_decalBindings[4] = {};
    Binding m_colourBindings[3] = {};
};
