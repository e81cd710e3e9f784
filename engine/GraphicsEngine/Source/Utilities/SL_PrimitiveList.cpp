#include "SL_PrimitiveList.h"

#include <algorithm>

#include "Maths/MA_Matrix.h"
#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_PrimitiveDraw.h"
#include "Utility/CR_CStr.h"
#include "Tracing/CR_Log.h"

// ---------------------------------------------------------------------------
// Labels

const utlRTTI& slLabel::TypeInfo()
{
    static const utlRTTI s_type("slLabel", &slPrimitive::TypeInfo());
    return s_type;
}

const utlRTTI* slLabel::GetType() const
{
    return &TypeInfo();
}

slLabel::slLabel(const char* text, pmFont* font, float backgroundWidth, float backgroundHeight, float scale,
                 uint32_t backgroundColour)
    : m_scale(scale), m_font(font), m_text{}, m_worldAnchored(1), m_x(0.0f), m_y(0.0f),
      m_backgroundWidth(backgroundWidth), m_backgroundHeight(backgroundHeight), m_backgroundColour(backgroundColour)
{
    SetText(text);
}

slLabel::slLabel(const char* text, pmFont* font, float x, float y, float backgroundWidth, float backgroundHeight,
                 float scale, uint32_t backgroundColour)
    : m_scale(scale), m_font(font), m_text{}, m_worldAnchored(0), m_x(x), m_y(y), m_backgroundWidth(backgroundWidth),
      m_backgroundHeight(backgroundHeight), m_backgroundColour(backgroundColour)
{
    SetText(text);
}

void slLabel::SetText(const char* text)
{
    crCStr_Copy(m_text, text != nullptr ? text : "", sizeof(m_text));
}

void slLabel::Render()
{
    if (slPrimitive_GetStartupCount() == 0)
    {
        crLog_Error(" slLabel::Render() was called before slPrimitive_Startup(). Aborting function. ");
        return;
    }
    const pmViewport* viewport = pmViewportStack_GetTop();
    if (m_worldAnchored != 0)
    {
        if (viewport == nullptr)
            return;
        const maMatrix4x4& top = pmMatrixStack_GetTop();
        const maVector3D point(top.m[3][0], top.m[3][1], top.m[3][2]);
        const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
        const maVector3D toPoint = slPrim_Sub(point, maMatrix4x4_GetAxis(camera, 3));
        if (maVector3D::Dot(toPoint, maMatrix4x4_GetAxis(camera, 2)) <= 0.0f)
            return;
        maMatrix4x4 worldToProjection;
        pmTransform_GetWorldToProjection(&worldToProjection, 0);
        maVector4D projected;
        maMatrix4x4_TransformVector4(&projected, worldToProjection, maVector4D(point.x, point.y, point.z, 1.0f));
        if (projected.w == 0.0f)
            return;
        const float u = 0.5f * projected.x / projected.w + 0.5f;
        const float v = -0.5f * projected.y / projected.w + 0.5f;
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
            return;
        m_x = u * float(pmViewport_GetTargetWidth(viewport));
        m_y = v * float(pmViewport_GetTargetHeight(viewport));
    }

    pmMatrixStack_PushIdentity();
    pmVertexDecl* previousDecl = pmVertexDecl_GetCurrent();
    pmShader* previousShader = pmShader_GetCurrent();
    pmVertexDecl_Set(slPrimitive_GetDeclPCT());
    pmShader_SetCurrent(slPrimitive_GetUnlitShader());
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    const pmSamplerStateKeeper samplers(0, 1);
    pmSamplerState_Set(&pmSamplerState_PointClamp, 0);
    if (viewport != nullptr)
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);

    if ((m_backgroundColour & 0xFFu) != 0)
        if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4))
        {
            // The 2-D writers take 0xAARRGGBB.
            const uint32_t colour = (m_backgroundColour >> 8) | (m_backgroundColour << 24);
            const float corners[4][4] = {{m_x, m_y, 0.0f, 0.0f},
                                         {m_x + m_backgroundWidth, m_y, 1.0f, 0.0f},
                                         {m_x, m_y + m_backgroundHeight, 0.0f, 1.0f},
                                         {m_x + m_backgroundWidth, m_y + m_backgroundHeight, 1.0f, 1.0f}};
            for (const auto& c : corners)
            {
                pmWrite_Float2(it, c[0], c[1]);
                pmWrite_Colour2D(it, colour);
                pmWrite_Float2(it, c[2], c[3]);
            }
            pmImmediate2D_End();
        }

    if (m_font != nullptr && m_text[0] != '\0')
    {
        pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
        pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
        const pmTextRegion kept = *pmFont_GetRegion(m_font);
        const pmTextRegion screen = {0.0f, 0.0f, 3.4028235e38f, 3.4028235e38f, pmTextAlign_Left, 0};
        pmFont_SetRegion(m_font, &screen);
        pmFont_SetColorTableEntry(m_font, 0, m_textColour);
        const pmTextTransform transform = {
            m_x + 1.0f, m_y + pmFont_GetMetrics(m_font)->values[0] * m_scale * pmFont_GetSettings(m_font)->yScale,
            m_scale, m_scale, 0.0f};
        pmFont_PrintA(m_font, &transform, m_text, -1, 0);
        pmFont_SetRegion(m_font, &kept);
    }
    pmVertexDecl_Set(previousDecl);
    pmShader_SetCurrent(previousShader);
    pmMatrixStack_PopMatrix();
}

// ---------------------------------------------------------------------------
// Dynamic lists

namespace
{
// The face corners (a, b) of a dynamic cube in draw order.
const float kDynamicCubeCorners[6][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f},
                                         {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
struct DynamicCubeFace
{
    maVector3D u, v, n;
};
const DynamicCubeFace kDynamicCubeFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
};

template <typename Entry>
bool DynamicListErase(std::vector<Entry*>* entries, Entry* entry)
{
    const auto it = std::find(entries->begin(), entries->end(), entry);
    if (it == entries->end())
        return false;
    entries->erase(it);
    return true;
}
}  // namespace

slDynamicLineList::~slDynamicLineList()
{
    for (Line* line : m_lines)
        delete line;
}

const utlRTTI* slDynamicLineList::GetType() const
{
    return &slPrimitive::TypeInfo();
}

slDynamicLineList::Line* slDynamicLineList::AddLine()
{
    ++m_count;
    Line* line = new Line;
    line->owner = this;
    m_lines.push_back(line);
    return line;
}

void slDynamicLineList::SetLine(Line* line, uint32_t colour, const maVector3D& start, const maVector3D& end)
{
    if (std::find(m_lines.begin(), m_lines.end(), line) == m_lines.end())
        return;
    line->colour = colour;
    line->start = start;
    line->end = end;
}

void slDynamicLineList::RemoveLine(Line* line)
{
    if (!DynamicListErase(&m_lines, line))
        return;
    --m_count;
    delete line;
}

void slDynamicLineList::Render()
{
    if (m_count <= 0)
        return;
    slPrimitiveScope draw("slDynamicLineList", false, nullptr, nullptr, false);
    if (!draw.Begin(pmPrimitive_LineList, uint32_t(2 * m_lines.size())))
        return;
    for (const Line* line : m_lines)
    {
        draw.Vertex(line->start, line->colour, 0.0f, 0.0f);
        draw.Vertex(line->end, line->colour, 1.0f, 1.0f);
    }
}

slDynamicCubeList::~slDynamicCubeList()
{
    for (Cube* cube : m_cubes)
        delete cube;
}

const utlRTTI* slDynamicCubeList::GetType() const
{
    return &slPrimitive::TypeInfo();
}

slDynamicCubeList::Cube* slDynamicCubeList::AddCube()
{
    ++m_count;
    Cube* cube = new Cube{maVector3D(0.0f, 0.0f, 0.0f), maVector3D(1.0f, 1.0f, 1.0f), 0, nullptr, this};
    m_cubes.push_back(cube);
    return cube;
}

void slDynamicCubeList::SetCube(Cube* cube, const maVector3D& centre, const maVector3D& size, uint32_t colour,
                                pmTexture* texture)
{
    cube->centre = centre;
    cube->size = size;
    cube->colour = colour;
    cube->texture = texture;
    if (!DynamicListErase(&m_cubes, cube))
        return;
    const auto same = std::find_if(m_cubes.begin(), m_cubes.end(), [&](const Cube* c) { return c->texture == texture; });
    m_cubes.insert(same, cube);
}

void slDynamicCubeList::RemoveCube(Cube* cube)
{
    if (!DynamicListErase(&m_cubes, cube))
        return;
    --m_count;
    delete cube;
}

void slDynamicCubeList::DrawCubes(size_t first, size_t count, pmTexture* texture)
{
    slPrimitiveScope draw("slDynamicCubeList", true, slPrimitive_GetLitShader(), texture, false);
    for (size_t batch = 0; batch < count; batch += CubesPerDraw)
    {
        const size_t cubes = std::min<size_t>(CubesPerDraw, count - batch);
        if (!draw.Begin(pmPrimitive_TriangleList, uint32_t(cubes * 36)))
            return;
        for (size_t i = 0; i < cubes; ++i)
        {
            const Cube& cube = *m_cubes[first + batch + i];
            for (const DynamicCubeFace& face : kDynamicCubeFaces)
                for (const auto& corner : kDynamicCubeCorners)
                {
                    const maVector3D local = slPrim_Add(
                        slPrim_Add(slPrim_Scale(face.u, corner[0]), slPrim_Scale(face.v, corner[1])),
                        slPrim_Scale(face.n, 0.5f));
                    draw.Vertex(slPrim_Add(cube.centre, slPrim_Mul(local, cube.size)), face.n, cube.colour,
                                corner[0] + 0.5f, corner[1] + 0.5f);
                }
        }
    }
}

void slDynamicCubeList::Render()
{
    if (m_count < 1)
        return;
    for (size_t first = 0; first < m_cubes.size();)
    {
        size_t end = first + 1;
        while (end < m_cubes.size() && m_cubes[end]->texture == m_cubes[first]->texture)
            ++end;
        DrawCubes(first, end - first, m_cubes[first]->texture);
        first = end;
    }
}

void slDynamicCubeList::RenderUntextured()
{
    if (m_count <= 0)
        return;
    DrawCubes(0, m_cubes.size(), nullptr);
}
