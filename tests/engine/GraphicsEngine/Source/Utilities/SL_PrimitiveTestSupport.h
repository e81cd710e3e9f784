#pragma once
// The graphics state the primitive tests draw with: immediate drawing, shader symbols, the
// matrix stack, immediate 2-D and the primitives' start-up, made in order and undone in
// reverse; shaders come through a load hook.

#include <cstring>
#include <string>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "PM_Draw.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Primitive.h"

// A shader text with both bodies for every name (the null device compiles nothing).
inline char* slTestShaderHook(const char*, const char*, size_t* size)
{
    const std::string text = pmTestShaderText();
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    *size = text.size();
    return data;
}

class slTestGraphics
{
public:
    explicit slTestGraphics(pmShaderLoadHook hook = slTestShaderHook)
    {
        pmShader_SetLoadHook(hook);
        pmDrawImmediateVertices_Startup(1 << 20);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(16);
        pmImmediate2D_Startup();
        slPrimitive_Startup();
        pmDrawStats_Reset();
    }
    ~slTestGraphics()
    {
        slPrimitive_SetDeferred(false);
        while (slPrimitive_GetStartupCount() > 0)
            slPrimitive_Shutdown();
        pmImmediate2D_Shutdown();
        pmShader_SetCurrent(nullptr);
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmVertexDecl_Set(nullptr);
        pmDrawImmediateVertices_Shutdown();
        pmShader_SetLoadHook(nullptr);
    }
    slTestGraphics(const slTestGraphics&) = delete;
    slTestGraphics& operator=(const slTestGraphics&) = delete;
};
