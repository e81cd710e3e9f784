#pragma once
// The cityscape's shader family in its three sets (0 base names, 1 names ending in "D", 2 names
// ending in "ALight" for area-lit buildings), the remap of model materials to the set in use,
// the shader manager holding the set's shaders and constant ids, and the area-light grid.

#include <cstdint>

#include "PM_ShaderSymbols.h"
#include "Utility/CR_Singleton.h"

struct pmShader;

enum : int32_t
{
    slCityScapeShaderRole_Impostor = 0,
    slCityScapeShaderRole_Specular = 1,
    slCityScapeShaderRole_SpecularUndamaged = 2,
    slCityScapeShaderRole_Count = 3,
};

// The shading mode chosen when the cityscape manager is created (0, 1 or 2; 2 is area lights).
void slCityScape_SetShadingMode(int32_t mode);
int32_t slCityScape_GetShadingMode();
inline bool slCityScape_IsAreaLightMode() { return slCityScape_GetShadingMode() == 2; }

const char* slCityScapeShaders_GetName(int32_t role);
const char* slCityScapeShaders_GetSetName(int32_t set, int32_t role);
// Null for a name outside the table; names compare ignoring case.
const char* slCityScapeShaders_BaseToSet1(const char* name);
const char* slCityScapeShaders_BaseToSet2(const char* name);
const char* slCityScapeShaders_Set1ToCurrent(const char* name);
bool slCityScapeShaders_IsSet1Name(const char* name);
bool slCityScapeShaders_IsSet2Name(const char* name);
// The name a material's shader takes in the current set, null when it stays.
const char* slCityScapeShaders_RemapToCurrent(const char* name);
// The hook installed while a chunk's models resolve: set-1 names go to the current set, the rest
// to the hook that was installed before.
const char* slCityScapeShaders_RemapHook(const char* name);
void slCityScapeShaders_InstallRemapHook();
void slCityScapeShaders_RestoreRemapHook();
void slCityScapeShaders_ResetInstanceConstants();

class slCityScapeModelShaderManager : public crSingleton<slCityScapeModelShaderManager>
{
public:
    slCityScapeModelShaderManager() = default;
    ~slCityScapeModelShaderManager() override { ReleaseShaders(); }

    void LoadShaders();
    void ReleaseShaders();
    pmShader* GetImpostorShader() const { return m_impostor; }
    pmShader* GetSpecularShader() const { return m_specular; }
    pmShader* GetUndamagedSpecularShader() const { return m_undamaged; }
    // 0 the detailed shadow shader, 1 the simple one.
    pmShader* GetShadowShader(int32_t index) const { return index == 0 ? m_shadowDetailed : m_shadowSimple; }

    pmShader* m_impostor = nullptr;
    pmShader* m_specular = nullptr;
    pmShader* m_undamaged = nullptr;
    pmShaderSymbolId m_offsetToSpriteCenter = -1;
    pmShaderSymbolId m_halfSpriteSize = -1;
    pmShaderSymbolId m_fadeInNear = -1;
    pmShaderSymbolId m_fadeInRange = -1;
    pmShaderSymbolId m_fadeOutNear = -1;
    pmShaderSymbolId m_fadeOutRange = -1;
    pmShaderSymbolId m_fovScalar = -1;
    pmShaderSymbolId m_instanceInfo = -1;
    pmShaderSymbolId m_texture = -1;
    pmShaderSymbolId m_shininess = -1;
    pmShader* m_impostorDepth = nullptr;
    pmShader* m_shadowDetailed = nullptr;
    pmShader* m_shadowSimple = nullptr;
};

// What the area-light grid asks of the cityscape: cell ranges {first column, first row, last
// column, last row} (inclusive, each grown by one cell and clamped to the grid) and cell boxes.
class slCityScapeCellSource
{
public:
    virtual ~slCityScapeCellSource() = default;
    // Cells under a box {min x, y, z, max x, y, z}; false when none.
    virtual bool GetCellRange(const float box[6], int32_t range[4]) const = 0;
    // Cells under the current view's visibility volume; false when none.
    virtual bool GetViewCellRange(int32_t range[4]) const = 0;
    virtual void GetCellBox(int32_t column, int32_t row, float box[6]) const = 0;
};

struct slCityScapeAreaLight
{
    float x, z, value, radius;
};
static_assert(sizeof(slCityScapeAreaLight) == 16);

class slCityScapeAreaLightGrid
{
public:
    static constexpr int32_t MaxLights = 128;

    slCityScapeAreaLightGrid(const slCityScapeCellSource* cityscape, int32_t width, int32_t depth);
    ~slCityScapeAreaLightGrid() { Destroy(); }
    slCityScapeAreaLightGrid(const slCityScapeAreaLightGrid&) = delete;
    slCityScapeAreaLightGrid& operator=(const slCityScapeAreaLightGrid&) = delete;

    void Clear();
    void AddLight(float x, float y, float z, float value, float radius);
    int32_t GetCellLight(int32_t column, int32_t row) const;
    void Destroy();
    void SetParams(const float params[4]);

    int32_t GetLightCount() const { return m_lightCount; }
    const slCityScapeAreaLight* GetLights() const { return m_lights; }

private:
    int32_t m_width;
    int32_t m_depth;
    int8_t* m_cellLights = nullptr;
    float* m_cellDistances = nullptr;
    slCityScapeAreaLight* m_lights = nullptr;
    int8_t m_lightCount = 0;
    const slCityScapeCellSource* m_cityscape;
    pmShaderSymbolId m_colorId;
    pmShaderSymbolId m_dataId;
    float m_params[4] = {};
};

// The level's grid whose lights the instance data carries (null without area lights).
void slCityScapeAreaLights_SetCurrent(const slCityScapeAreaLightGrid* grid);
const slCityScapeAreaLightGrid* slCityScapeAreaLights_GetCurrent();
