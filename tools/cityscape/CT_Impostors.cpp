/*
 * Draws a detailed model from the front into a small RGBA picture, using a headless rendering
 * context. The constructor starts the renderer and installs a load hook that answers shader
 * requests with the one shader held here; the destructor undoes this in reverse. Render can be
 * called repeatedly in between: it loads a model, draws it at the context's full size, reads the
 * frame back and averages it down. The back end and the hook are global state, so other rendering
 * is affected while an object of this type exists.
 */
#include "CT_Impostors.h"

#include <cstring>

#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_Profile.h"
#include "PM_ModelCommandStream.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"

namespace
{
// Every material of the model draws with this: its faces' normals from the screen-space
// derivatives of the model-space position, one light, a stone colour and the tint.
const char* const k_ctImpostorShader = R"(technique Default
pass P0
@vertex
#version 330 core
uniform mat4 g_pmWorldViewProjection;
in vec4 a_position;
out vec3 v_position;
void main()
{
    v_position = a_position.xyz;
    gl_Position = a_position * g_pmWorldViewProjection;
}
@fragment
#version 330 core
uniform float g_ctImpostorTint;
in vec3 v_position;
out vec4 o_colour;
void main()
{
    vec3 n = normalize(cross(dFdx(v_position), dFdy(v_position)));
    if (n.z > 0.0)
        n = -n;
    float light = 0.35 + 0.65 * max(dot(n, normalize(vec3(-0.4, 0.8, -0.45))), 0.0);
    o_colour = vec4(vec3(0.74, 0.64, 0.52) * light * g_ctImpostorTint, 1.0);
}
)";

// The name is ignored, so every request with an extension gets the same shader text. Each call
// hands out a fresh copy made with new[], without a closing zero; its length goes to *size, which
// stays unset when the result is null.
char* CtImpostorShaderHook(const char*, const char* extension, size_t* size)
{
    if (extension == nullptr || extension[0] == 0)
        return nullptr;
    const size_t length = std::strlen(k_ctImpostorShader);
    char* data = new char[length];
    std::memcpy(data, k_ctImpostorShader, length);
    *size = length;
    return data;
}
} // namespace

ctImpostorRenderer::ctImpostorRenderer(uint32_t maxWidth, uint32_t maxHeight)
    : m_maxWidth(maxWidth), m_maxHeight(maxHeight)
{
    // Must be read before the switch below, so that the destructor can put the earlier choice
    // back.
    m_previousBackEnd = pmRenderControl_GetRequestedBackEnd();
    pmRenderControl_SetBackEnd(pmBackEnd_Headless);
    pmDirect3D_Startup();
    pmRenderControlParams params = {2, maxWidth, maxHeight, 3, 2, 2, nullptr, 0, 0};
    m_control = pmRenderControl_Create(&params);
    // The object still exists after this return, with a null m_control that makes Render fail with
    // a message and the destructor skip what was never started.
    if (m_control == nullptr)
        return;
    pmShaderSymbols_Startup(256);
    pmCommonShaderSymbols_Startup();
    pmMatrixStack_Startup(8);
    // The detailed model's geometry and render states resolve only through their stream types.
    pmModelStream_RegisterTypes();
    pmShader_SetLoadHook(CtImpostorShaderHook);
}

ctImpostorRenderer::~ctImpostorRenderer()
{
    if (m_control != nullptr)
    {
        pmShader_SetLoadHook(nullptr);
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmRenderControl_Destroy(m_control);
    }
    // These two ran before the context was created, so they are undone even when that failed.
    pmDirect3D_Shutdown();
    pmRenderControl_SetBackEnd(m_previousBackEnd);
}

bool ctImpostorRenderer::Render(const std::vector<uint8_t>& modelFile, const float sprite[5], uint32_t width,
                                uint32_t height, float tint, std::vector<uint8_t>* rgba, std::string* error)
{
    if (m_control == nullptr)
    {
        *error = "no headless GL context";
        return false;
    }
    // The frame must divide evenly into the picture: 1024 to 256 gives blocks of 4, while 1024 to
    // 300 is refused. That also rules out pictures larger than the context. Zero is tested first
    // because it cannot be a divisor.
    if (width == 0 || height == 0 || m_maxWidth % width != 0 || m_maxHeight % height != 0 || sprite[3] == 0.0f ||
        sprite[4] == 0.0f)
    {
        *error = "the picture or the sprite has no size";
        return false;
    }
    // The model is loaded from this block, which is released only after the model has been
    // destroyed.
    auto* bytes = static_cast<uint8_t*>(mem_AllocateAligned(modelFile.size(), 64));
    std::memcpy(bytes, modelFile.data(), modelFile.size());
    pmModel* model = pmModel_LoadFromMemory(bytes, modelFile.size());
    if (model == nullptr)
    {
        mem_Free(bytes);
        *error = "the detailed model does not load";
        return false;
    }
    // The sprite's centre at the origin of the view, the building between depth 0 and 2 x depth.
    const float halfWidth = sprite[3] < 0.0f ? -sprite[3] : sprite[3];
    // Only the size of sprite[3] and sprite[4] counts here, so a sprite with a negative extent
    // gives the same view.
    const float halfHeight = sprite[4] < 0.0f ? -sprite[4] : sprite[4];
    // Half sizes of 50 and 200 give a depth of 4 x 200 + 100 = 900, and the projection then maps 0
    // to 1800 onto 0 to 1.
    const float depth = 4.0f * (halfWidth > halfHeight ? halfWidth : halfHeight) + 100.0f;
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 0.0f);
    const maMatrix4x4 projection = {{{1.0f / halfWidth, 0, 0, 0},
                                     {0, 1.0f / halfHeight, 0, 0},
                                     {0, 0, 0.5f / depth, 0},
                                     {0, 0, 0, 1}}};
    pmViewport_SetProjectionMatrix(viewport, projection);
    // Moves the point sprite[0..2] to (0, 0, depth), which projects to the middle of the picture
    // at half depth.
    const maMatrix4x4 place = {{{1, 0, 0, 0},
                                {0, 1, 0, 0},
                                {0, 0, 1, 0},
                                {-sprite[0], -sprite[1], depth - sprite[2], 1}}};
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_ctImpostorTint"), tint);
    bool drawn = false;
    std::vector<uint8_t> frame(size_t(m_maxWidth) * m_maxHeight * 4, 0);
    if (pmRenderControl_BeginRender() == 1)
    {
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushSetMatrix(&place);
        pmModel_BindStreams(model);
        pmModelCommandStream_Execute(pmModelCommandStream_GetBound());
        // Unbound again because the model is destroyed further down.
        pmModel_BindStreams(nullptr);
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        drawn = pmRenderControl_ReadPixels(0, 0, m_maxWidth, m_maxHeight, frame.data());
    }
    // Reached whether or not the frame was drawn, so both outcomes release the same things.
    pmShader_SetCurrent(nullptr);
    pmViewport_Destroy(viewport);
    pmModel_ReleaseStreams(model);
    pmModel_Destroy(model);
    mem_Free(bytes);
    if (!drawn)
    {
        *error = "the picture could not be drawn and read back";
        return false;
    }
    // The frame is the context's size; the picture is scaled down by box filtering.
    rgba->assign(size_t(width) * height * 4, 0);
    // A 1024 x 512 frame and a 256 x 128 picture give 4 x 4 blocks, so each output pixel averages
    // 16 samples.
    const uint32_t sx = m_maxWidth / width, sy = m_maxHeight / height;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                // The clear leaves alpha 0 and the shader writes 1, so the averaged alpha tells
                // how much of the pixel is covered: 8 of 16 samples give 2040 / 16 = 127, rounded
                // down. Colour is averaged with the black background in the same way.
                uint32_t sum = 0;
                for (uint32_t v = 0; v < sy; ++v)
                    for (uint32_t u = 0; u < sx; ++u)
                        sum += frame[((size_t(y) * sy + v) * m_maxWidth + size_t(x) * sx + u) * 4 + c];
                (*rgba)[(size_t(y) * width + x) * 4 + c] = uint8_t(sum / (sx * sy));
            }
    return true;
}
