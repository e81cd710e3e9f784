#pragma once
// Timed captions of a briefing or a front-end video: a database object holding the captions (keys
// of the string tables) and the font they are drawn in. The owning screen advances the clock by
// the speech's progress each frame, renders after its movie and resets the player when it goes.

#include <cstdint>

#include "Database/DB_Vector.h"
#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

struct pmFont;

struct muloSubtitle
{
    float time = 0.0f;          // start, seconds on the player's clock
    crString text;              // a string-table key
    float duration = 0.0f;      // seconds; 0 shows for one frame
    maVector2D position = maVector2D(0.5f, 0.8f);  // fractions of the screen
    uint8_t shownOut = 0;
};

// Where the drawing goes: by default the HUD text routine and the band strip; tests record it.
struct muloSubtitleDrawHooks
{
    void (*text)(const char* text, float x, float y, uint32_t colour, float scale);
    void (*band)(float top, float height, uint32_t colourValue);
};

class muloSubtitlePlayer : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    void Advance(float seconds) { m_clock += seconds; }
    // Clock 0, every caption waiting again, the font looked up again on the next draw.
    void Reset();
    // The clock (non-retail runs) and, with the profile's subtitles on, every caption due.
    void Render();
    void DrawText(const char* text, const maVector2D& position, bool withBand);

    float GetClock() const { return m_clock; }

    // A full-width strip fading in over its first quarter and out over its last (screen space,
    // no texture); the colour value 255 gives black.
    static void DrawBackground(float top, float height, uint32_t colourValue);
    // The vertex colour of the band's colour value at an alpha.
    static uint32_t BandVertexColour(uint32_t colourValue, uint32_t alpha);
    // Null hooks (or a null field) draw for real.
    static void SetDrawHooks(const muloSubtitleDrawHooks* hooks);

    dbVector<muloSubtitle> SubtitleData;
    crString Font;
    float FontScale = 1.0f;

private:
    uint32_t m_textColour = 0xFFFFFFFFu;
    uint32_t m_bandColour = 255;
    float m_clock = 0.0f;
    pmFont* m_font = nullptr;
};

// The clock step while speech plays: the channel's position change in seconds since the previous
// frame, held between 0 and the current position (the clock never runs backwards).
float muloSubtitle_SpeechStep(uint32_t previousMs, uint32_t currentMs);
