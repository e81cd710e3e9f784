#pragma once
// Helpers of the benchmarks that draw on llvmpipe: a headless render control and shaders made
// from text.

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <EGL/egl.h>
#include <benchmark/benchmark.h>

#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"

// A headless (EGL surfaceless) render control of the size; null without a GL context.
inline pmRenderControl* benchHeadlessControl(uint32_t width, uint32_t height)
{
    pmDirect3D_Startup();
    pmRenderControl_SetBackEnd(pmBackEnd_Headless);
    pmRenderControlParams params = {2, width, height, 3, 2, 2, nullptr, 0, 0};
    pmRenderControl* control = pmRenderControl_Create(&params);
    return control != nullptr && pmGL_IsAvailable() ? control : nullptr;
}

// A headless control ready to draw models: the matrix stack and the shader symbols started and
// the shaders read through the hook; null without a GL context.
inline pmRenderControl* benchDrawingControl(uint32_t width, uint32_t height,
                                            char* (*shaderHook)(const char*, const char*, size_t*))
{
    pmRenderControl* control = benchHeadlessControl(width, height);
    if (control == nullptr)
        return nullptr;
    pmMatrixStack_Startup(64);
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmShader_SetLoadHook(shaderHook);
    return control;
}

// The shader of that name built from the text (read through the load hook); null on failure.
inline pmShader* benchShaderFromText(const char* name, const std::string& text)
{
    static std::string s_benchShaderText;
    s_benchShaderText = text;
    pmShader_SetLoadHook([](const char*, const char*, size_t* size) -> char* {
        char* data = new char[s_benchShaderText.size()];
        std::memcpy(data, s_benchShaderText.data(), s_benchShaderText.size());
        *size = s_benchShaderText.size();
        return data;
    });
    pmShader* shader = pmShader_Load(name);
    pmShader_SetLoadHook(nullptr);
    return shader;
}

// A shader file of a data folder by lower-case name and extension, as a shader load hook
// returns it; null when there is none.
inline char* benchShaderFileFromFolder(const char* folder, const char* name, const char* extension, size_t* size)
{
    std::string file = name;
    for (char& c : file)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream in(std::string(folder) + "/" + file + extension, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    char* data = new char[s.size()];
    std::memcpy(data, s.data(), s.size());
    *size = s.size();
    return data;
}

// Times frames into the viewport: cleared, drawn by frame() (which answers how many items it
// drew) and finished on the GL side before the next; the items are the frames' sum.
template <class Frame>
void benchRunGLFrames(benchmark::State& state, pmViewport* viewport, Frame frame)
{
    int64_t drawn = 0;
    for (auto _ : state)
    {
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        drawn += frame();
        pmViewport_EndRender(viewport);
        eglWaitClient();
    }
    state.SetItemsProcessed(drawn);
}

// The one fixture of a device type, made at first use and kept for the run.
template <class Device>
Device& benchDevice()
{
    static Device device;
    return device;
}

// Times frames of a device fixture (a `ready` flag and a `viewport`): skipped with the text while
// the fixture is not ready; each frame runs prepare() and answers draw(device)'s count.
template <class Device, class Prepare, class Draw>
void benchRunDeviceFrames(benchmark::State& state, const char* notReady, Prepare prepare, Draw draw)
{
    Device& device = benchDevice<Device>();
    if (!device.ready)
    {
        state.SkipWithError(notReady);
        return;
    }
    benchRunGLFrames(state, device.viewport, [&] {
        prepare();
        return int64_t(draw(device));
    });
}
