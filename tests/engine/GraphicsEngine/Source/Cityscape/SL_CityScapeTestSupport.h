#pragma once
// Helpers of the cityscape tests: a null render device with shaders made from any name, the bin
// registry started with small settings, and a recorder of fatal errors.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeShaders.h"
#include "MT_Tool.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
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

// The model tool's file of a description.
inline std::vector<uint8_t> slCityTestModelFile(const std::string& text)
{
    mtDescription d;
    std::string error;
    EXPECT_TRUE(mtTool_Parse(text, &d, &error)) << error;
    std::vector<uint8_t> file;
    EXPECT_TRUE(mtTool_BuildFile(d, &file, &error)) << error;
    return file;
}

// A model of a description, resolved in place.
class slCityTestModel
{
public:
    explicit slCityTestModel(const std::string& text)
    {
        const std::vector<uint8_t> file = slCityTestModelFile(text);
        m_bytes = static_cast<uint8_t*>(mem_AllocateAligned(file.size(), 64));
        std::memcpy(m_bytes, file.data(), file.size());
        model = pmModel_LoadFromMemory(m_bytes, file.size());
        EXPECT_NE(model, nullptr);
    }
    ~slCityTestModel()
    {
        if (model != nullptr)
        {
            pmModel_ReleaseStreams(model);
            pmModel_Destroy(model);
        }
        mem_Free(m_bytes);
    }
    slCityTestModel(const slCityTestModel&) = delete;
    slCityTestModel& operator=(const slCityTestModel&) = delete;

    pmModel* model = nullptr;

private:
    uint8_t* m_bytes = nullptr;
};
