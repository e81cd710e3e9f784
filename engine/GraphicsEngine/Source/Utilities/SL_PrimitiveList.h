#pragma once
// Debug labels (a short text at a screen position, or at the screen position of the current
// matrix, over an optional background) and dynamic lists of lines and boxes that callers add,
// move and remove one by one and that draw in few immediate draws. They share the start-up,
// declarations and shaders of the debug primitives. Main (render) thread only.

#include <cstdint>
#include <vector>

#include "SL_Primitive.h"

struct pmFont;
struct pmTexture;

class slLabel : public slPrimitive
{
public:
    enum
    {
        TextSize = 512
    };
    // World anchored: the position comes from the current matrix at each draw.
    slLabel(const char* text, pmFont* font, float backgroundWidth, float backgroundHeight, float scale,
            uint32_t backgroundColour);
    // Fixed at (x, y) pixels of the current viewport's target.
    slLabel(const char* text, pmFont* font, float x, float y, float backgroundWidth, float backgroundHeight,
            float scale, uint32_t backgroundColour);
    SL_PRIMITIVE_TYPE;
    void Render() override;
    // Copies the text, keeping at most 511 characters.
    void SetText(const char* text);

    float m_scale;
    pmFont* m_font;
    char m_text[TextSize];
    uint32_t m_textColour = slPrimitive_White;
    uint8_t m_worldAnchored;
    float m_x;
    float m_y;
    float m_backgroundWidth;
    float m_backgroundHeight;
    uint32_t m_backgroundColour;
};

class slDynamicLineList : public slPrimitive
{
public:
    struct Line
    {
        uint32_t colour;
        maVector3D start;
        maVector3D end;
        slDynamicLineList* owner;
    };

    slDynamicLineList() = default;
    ~slDynamicLineList() override;
    slDynamicLineList(const slDynamicLineList&) = delete;
    slDynamicLineList& operator=(const slDynamicLineList&) = delete;
    const utlRTTI* GetType() const override;
    void Render() override;

    Line* AddLine();
    void SetLine(Line* line, uint32_t colour, const maVector3D& start, const maVector3D& end);
    void RemoveLine(Line* line);
    int32_t GetCount() const { return m_count; }
    const std::vector<Line*>& GetLines() const { return m_lines; }

private:
    int32_t m_count = 0;
    std::vector<Line*> m_lines;
};

class slDynamicCubeList : public slPrimitive
{
public:
    struct Cube
    {
        maVector3D centre;
        maVector3D size;
        uint32_t colour;
        pmTexture* texture;
        slDynamicCubeList* owner;
    };
    enum
    {
        CubesPerDraw = 100
    };

    slDynamicCubeList() = default;
    ~slDynamicCubeList() override;
    slDynamicCubeList(const slDynamicCubeList&) = delete;
    slDynamicCubeList& operator=(const slDynamicCubeList&) = delete;
    const utlRTTI* GetType() const override;
    // Runs of cubes of one texture, in draws of at most 100 cubes.
    void Render() override;
    // All cubes without their textures.
    void RenderUntextured();

    Cube* AddCube();
    // Writes the values and moves the cube in front of the first cube of the same texture.
    void SetCube(Cube* cube, const maVector3D& centre, const maVector3D& size, uint32_t colour, pmTexture* texture);
    void RemoveCube(Cube* cube);
    int32_t GetCount() const { return m_count; }
    const std::vector<Cube*>& GetCubes() const { return m_cubes; }

private:
    void DrawCubes(size_t first, size_t count, pmTexture* texture);

    int32_t m_count = 0;
    std::vector<Cube*> m_cubes;
};
