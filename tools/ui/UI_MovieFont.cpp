/*
 * Turns character codes into polygon outlines read from a font face with stb_truetype. Each code
 * is looked up as a glyph, its advance is scaled, and its lines and curves are flattened into
 * closed point lists. Results follow the order of the codes, and duplicates are kept. The first
 * code without a glyph ends the run with an error.
 */
#include "UI_MovieFont.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace
{
// Segments per quadratic or cubic curve.
constexpr int k_curveSteps = 4;
}  // namespace

const char* twuiFont_DefaultFolder() { return "/usr/share/fonts/truetype/dejavu"; }

bool twuiFont_Outlines(const std::vector<uint8_t>& face, const std::vector<uint32_t>& codes,
                       std::vector<twuiGlyphOutline>& glyphs, std::string& error)
{
    stbtt_fontinfo font;
    if (face.empty() || !stbtt_InitFont(&font, face.data(), stbtt_GetFontOffsetForIndex(face.data(), 0)))
    {
        error = "the face does not load";
        return false;
    }
    // Sizes come out in ems: with 2048 units per em, an advance of 1024 becomes 0.5.
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, 1.0f);
    // Cleared only once the face has loaded; a missing character later leaves the glyphs before it
    // in the list.
    glyphs.clear();
    for (uint32_t code : codes)
    {
        const int index = stbtt_FindGlyphIndex(&font, int(code));
        // Index 0 is the missing-glyph shape, so it is accepted only for code 0.
        if (index == 0 && code != 0)
        {
            error = "the face has no glyph for the character " + std::to_string(code);
            return false;
        }
        twuiGlyphOutline glyph;
        glyph.code = code;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
        glyph.advance = float(advance) * scale;
        stbtt_vertex* vertices = nullptr;
        const int count = stbtt_GetGlyphShape(&font, index, &vertices);
        // Current pen position in unscaled font units, the start point of the next curve.
        float x = 0, y = 0;
        auto point = [&](float px, float py) {
            // Font y points up; the negation makes it point down.
            glyph.contours.back().emplace_back(px * scale, -py * scale);
        };
        for (int i = 0; i < count; ++i)
        {
            const stbtt_vertex& v = vertices[i];
            switch (v.type)
            {
            case STBTT_vmove:
                glyph.contours.emplace_back();
                point(v.x, v.y);
                break;
            case STBTT_vline:
                if (!glyph.contours.empty())
                    point(v.x, v.y);
                break;
            case STBTT_vcurve:
                if (!glyph.contours.empty())
                    for (int step = 1; step <= k_curveSteps; ++step)
                    {
                        const float t = float(step) / k_curveSteps, s = 1.0f - t;
                        point(s * s * x + 2 * s * t * v.cx + t * t * v.x, s * s * y + 2 * s * t * v.cy + t * t * v.y);
                    }
                break;
            case STBTT_vcubic:
                if (!glyph.contours.empty())
                    for (int step = 1; step <= k_curveSteps; ++step)
                    {
                        const float t = float(step) / k_curveSteps, s = 1.0f - t;
                        point(s * s * s * x + 3 * s * s * t * v.cx + 3 * s * t * t * v.cx1 + t * t * t * v.x,
                              s * s * s * y + 3 * s * s * t * v.cy + 3 * s * t * t * v.cy1 + t * t * t * v.y);
                    }
                break;
            default:
                break;
            }
            x = v.x;
            y = v.y;
        }
        stbtt_FreeShape(&font, vertices);
        // Repeats the first point at the end unless the contour already returns to it.
        for (auto& contour : glyph.contours)
            if (!contour.empty() && contour.back() != contour.front())
                contour.push_back(contour.front());
        glyphs.push_back(std::move(glyph));
    }
    return true;
}
