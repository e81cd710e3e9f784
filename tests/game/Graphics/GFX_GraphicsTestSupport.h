#pragma once
// A null-device render control at a render size with the game's render-target pool (the
// mission's list, as a mission's flow takes it; the front end's start-up list again afterwards),
// the shader symbols, the anti-aliasing manager at a mode and a started render buffer; taken down
// in order.

#include <memory>

#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TestSupport.h"

class gfxTestFrame
{
public:
    gfxTestFrame(uint32_t width, uint32_t height, int32_t mode, bool pool = true, bool start = true)
    {
        gfxAAManager::CreateInstance();
        gfxAAManager::GetInstance()->SetAAMode(mode);
        pmRenderTargetPool_SetCreationCallback(pool ? &gfxRenderBuffer_DescribeTargetPool : nullptr);
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_InGame);
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, width, height);
        pmShaderSymbols_Startup(1024);
        if (start)
        {
            gfxRenderBuffer_Startup(mode);
            m_started = true;
        }
    }
    ~gfxTestFrame()
    {
        while (m_started && gfxRenderBuffer_GetStartupCount() > 0)
            gfxRenderBuffer_Shutdown();
        pmShaderSymbols_Shutdown();
        m_control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
        gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode_FrontEnd);
        gfxAAManager::DestroyInstance();
    }
    gfxTestFrame(const gfxTestFrame&) = delete;
    gfxTestFrame& operator=(const gfxTestFrame&) = delete;

private:
    std::unique_ptr<pmTestControl> m_control;
    bool m_started = false;
};

// Whether the render-target pool holds an entry of the size and format.
inline bool gfxTestPoolHas(uint32_t width, uint32_t height, pmTextureFormat format)
{
    for (int32_t i = 0; i < pmRenderTargetPool_GetEntryCount(); ++i)
        if (const pmTexture* texture = pmRenderTargetPool_GetEntryTexture(i);
            texture != nullptr && pmTexture_GetWidth(texture) == width && pmTexture_GetHeight(texture) == height &&
            pmTexture_GetFormat(texture) == format)
            return true;
    return false;
}

// The four floats of a symbol by name.
inline std::array<float, 4> gfxTestSymbol(const char* name)
{
    std::array<float, 4> value = {};
    pmShaderSymbolId_GetAsVector4D(pmShaderSymbols_GetId(name), value.data(), 0);
    return value;
}
