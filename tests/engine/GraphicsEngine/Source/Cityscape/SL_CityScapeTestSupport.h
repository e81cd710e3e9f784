#pragma once
// Helpers of the cityscape tests: a null render device with shaders made from any name, the bin
// registry started with small settings, and a recorder of fatal errors.

#include <cstdio>
#include <cstring>
#include <string>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "Cityscape/SL_CityScapeRenderBin.h"
#include "Cityscape/SL_CityScapeShaders.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"

// Every shader name loads (a shader text with both bodies).
inline char* slCityTestShaderHook(const char* name, const char*, size_t* size)
{
    const std::string text = pmTestShaderText(name);
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    *size = text.size();
    return data;
}

// The null device, the shader hook and the bin registry (shading mode 0 unless set).
class slCityTestDevice
{
public:
    explicit slCityTestDevice(uint32_t allocationSize = 1u << 20, uint32_t maxEntries = 512)
    {
        pmShaderSymbols_Startup(256);
        m_previousHook = pmShader_GetLoadHook();
        pmShader_SetLoadHook(slCityTestShaderHook);
        slCityScapeRenderBinSettings settings;
        settings.allocationSize = allocationSize;
        settings.maxEntriesPerBuffer = maxEntries;
        slCityScapeRenderBins_Startup(settings);
    }
    ~slCityTestDevice()
    {
        slCityScapeRenderBins_Shutdown();
        slCityScapeInstanceBuffers_Set(nullptr, 0);
        slCityScapeAreaLights_SetCurrent(nullptr);
        slCityScape_SetShadingMode(0);
        slCityScapeRenderBins_SetCascadedShadows(true);
        slCityScapeRenderBins_SetDetailedShadow(false);
        pmShader_SetLoadHook(m_previousHook);
        pmShaderSymbols_Shutdown();
    }
    slCityTestDevice(const slCityTestDevice&) = delete;
    slCityTestDevice& operator=(const slCityTestDevice&) = delete;

    pmTestControl control{pmBackEnd_Null, 64, 64};

private:
    pmShaderLoadHook m_previousHook = nullptr;
};

// A placement record's first 19 bytes: position, condition, fade, sine, cosine, scales, light.
struct slCityTestPlacement
{
    float x, y, z;
    int8_t condition;
    uint8_t fade, sine, cosine, scaleX, scaleZ, areaLight, spare;
};
