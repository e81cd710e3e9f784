#include "SL_TerrainSplatTarget.h"

#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Target.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "SL_TerrainSplatData.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>

slSplatTarget::slSplatTarget(uint32_t width, uint32_t height, pmTexture* texture, pmTextureFormat format,
                             bool doubleSize)
    : m_width(doubleSize ? width * 2 : width), m_height(doubleSize ? height * 2 : height)
{
    slSplatData::StartupVertexDecls();
    pmTargetParameters params{};
    params.width = m_width;
    params.height = m_height;
    params.colourCount = 1;
    params.colourFormats[0] = format;
    for (int32_t i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = pmTextureFormat_None;
    m_target = pmTarget_Create(&params, nullptr);
    m_shaders[0] = pmShader_Load("SL_SplatPCT3");
    m_shaders[1] = pmShader_Load("SL_SplatNormalPCT3");
    m_projectionSymbol = pmShaderSymbols_GetId("g_slSplatProjection");
    if (m_projectionSymbol < 0)
        crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                    "invalid shader id.",
                    "g_slSplatProjection");
    if (texture != nullptr)
        SetColorTexture(texture);
}

slSplatTarget::~slSplatTarget()
{
    for (pmShader*& shader : m_shaders)
    {
        if (shader != nullptr)
        {
            if (pmShader_GetCurrent() == shader)
                pmShader_SetCurrent(nullptr);
            pmShader_Destroy(shader);
        }
        shader = nullptr;
    }
    if (m_target != nullptr)
    {
        pmTarget_SetColorTexture(m_target, nullptr, 0);
        pmTarget_Destroy(m_target);
    }
    if (m_texture != nullptr)
        pmTexture_Destroy(m_texture);
    slSplatData::ShutdownVertexDecls();
}

pmTexture* slSplatTarget::CreateMatchingTexture(uint32_t levels)
{
    return m_target != nullptr ? pmTarget_CreateMatchingColorTexture("sl_splat_target", m_target, 0, levels) : nullptr;
}

void slSplatTarget::SetColorTexture(pmTexture* texture)
{
    if (texture == m_texture)
        return;
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (m_target != nullptr)
        pmTarget_SetColorTexture(m_target, texture, 0);
    if (m_texture != nullptr)
        pmTexture_Destroy(m_texture);
    m_texture = texture;
}

void slSplatTarget::SetMapping(const float mapping[4], pmTexture* target, int32_t channel)
{
    if (mapping != nullptr)
        std::copy(mapping, mapping + 4, m_mapping);
    SetColorTexture(target);
    m_channel = channel == 1 ? 1 : 0;
}

void slSplatTarget::BeginClipmapLevel(int32_t, bool clear)
{
    if (m_target == nullptr || m_begun)
        return;
    // Cleared to transparent black: a texel nothing was drawn to holds no ground. Without the
    // clear the texture keeps what it holds (a null request would clear everything).
    const pmTargetClear request{clear ? 0x08u : 0u, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
    pmTarget_Begin(m_target, &request);
    m_begun = true;
}

void slSplatTarget::EndClipmapLevel()
{
    if (!m_begun)
        return;
    pmTarget_SetScissorRect(m_target, nullptr);
    pmTarget_End(m_target);
    m_begun = false;
}

void slSplatTarget::DrawSplatData(const slSplatData* data, const float tile[4], const float* clip, const float* offset)
{
    if (data == nullptr || !data->CanDraw() || tile == nullptr)
        return;
    ++m_drawCount;
    if (!m_begun || data->GetVertexDecl() == nullptr)
        return;
    const float moveU = offset != nullptr ? offset[0] : 0.0f, moveV = offset != nullptr ? offset[1] : 0.0f;
    const float ax = tile[0] + moveU, ay = tile[1] + moveV;
    const float sx = tile[2] - tile[0], sy = tile[3] - tile[1];
    // Tile space onto the target: u to x = 2u - 1 and v to y = 1 - 2v (row 0 is the top).
    maMatrix4x4 projection;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            projection.m[r][c] = 0.0f;
    projection.m[0][0] = 2.0f * sx;
    projection.m[1][1] = -2.0f * sy;
    projection.m[2][2] = 1.0f;
    projection.m[3][0] = 2.0f * ax - 1.0f;
    projection.m[3][1] = 1.0f - 2.0f * ay;
    projection.m[3][3] = 1.0f;
    pmShaderSymbolId_SetMatrix(m_projectionSymbol, projection);
    pmTargetScissorRect scissor{0, 0, int32_t(m_width), int32_t(m_height)};
    if (clip != nullptr)
    {
        const int32_t x0 = int32_t(std::lround((clip[0] + moveU) * float(m_width)));
        const int32_t y0 = int32_t(std::lround((clip[1] + moveV) * float(m_height)));
        const int32_t x1 = int32_t(std::lround((clip[2] + moveU) * float(m_width)));
        const int32_t y1 = int32_t(std::lround((clip[3] + moveV) * float(m_height)));
        scissor = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    }
    pmTarget_SetScissorRect(m_target, &scissor);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmShader_SetCurrent(m_shaders[m_channel]);
    pmVertexDecl_Set(const_cast<pmVertexDecl*>(data->GetVertexDecl()));
    pmVertexBuffer_Set(data->vertexBuffer);
    pmIndexBuffer_Set(data->indexBuffer);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, data->indexCount, 0, 0, data->largestIndex);
}
