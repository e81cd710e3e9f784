/*
 * Keeps the table of cityscape shader names by set and role and translates a name from one set to
 * another according to a global shading mode. The shader manager asks that table for its three
 * mode-dependent shaders, so the mode has to be chosen before loading. While the remap hook is
 * installed, names passed through it are answered from the same table or handed on to the earlier
 * hook. The area-light grid stands apart from this: it records lights and notes for each cell in
 * view which light reaches it best.
 */
#include "Cityscape/Renderer/SL_CityScapeShaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "PM_Shader.h"

namespace
{
int32_t s_cssShadingMode = 0;
pmShaderNameRemapHook s_cssPreviousHook = nullptr;
const slCityScapeAreaLightGrid* s_cssCurrentGrid = nullptr;

// Rows are indexed by shading mode and columns by slCityScapeShaderRole, so a new role or mode
// must keep both orders. Translating a name means finding its column in one row and reading the
// same column in another.
const char* const s_cssNames[3][slCityScapeShaderRole_Count] = {
    {"SL_CityScapeImpostor", "SL_CityScapeSpec", "SL_CityScapeSpec_Undamaged"},
    {"SL_CityScapeImpostorD", "SL_CityScapeSpecD", "SL_CityScapeSpec_UndamagedD"},
    {"SL_CityScapeImpostorALight", "SL_CityScapeSpecALight", "SL_CityScapeSpec_UndamagedALight"},
};

// The role of a name within one set, -1 when it is not there.
int32_t CssRoleIn(int32_t set, const char* name)
{
    if (name == nullptr)
        return -1;
    // The set is used as a row index without a check, so callers have to pass 0, 1 or 2.
    for (int32_t role = 0; role < slCityScapeShaderRole_Count; ++role)
        if (strcasecmp(s_cssNames[set][role], name) == 0)
            return role;
    return -1;
}
} // namespace

// A mode outside 0 to 2 falls back to 0, which lets the functions below index the name table with
// it directly.
void slCityScape_SetShadingMode(int32_t mode) { s_cssShadingMode = mode < 0 || mode > 2 ? 0 : mode; }
int32_t slCityScape_GetShadingMode() { return s_cssShadingMode; }

const char* slCityScapeShaders_GetSetName(int32_t set, int32_t role)
{
    if (set < 0 || set > 2 || role < 0 || role >= slCityScapeShaderRole_Count)
        return nullptr;
    return s_cssNames[set][role];
}

const char* slCityScapeShaders_GetName(int32_t role) { return slCityScapeShaders_GetSetName(s_cssShadingMode, role); }

const char* slCityScapeShaders_BaseToSet1(const char* name)
{
    const int32_t role = CssRoleIn(0, name);
    return role < 0 ? nullptr : s_cssNames[1][role];
}

const char* slCityScapeShaders_BaseToSet2(const char* name)
{
    const int32_t role = CssRoleIn(0, name);
    return role < 0 ? nullptr : s_cssNames[2][role];
}

const char* slCityScapeShaders_Set1ToCurrent(const char* name)
{
    const int32_t role = CssRoleIn(1, name);
    if (role < 0)
        return nullptr;
    return s_cssNames[s_cssShadingMode == 2 ? 2 : 0][role];
}

bool slCityScapeShaders_IsSet1Name(const char* name) { return CssRoleIn(1, name) >= 0; }
bool slCityScapeShaders_IsSet2Name(const char* name) { return CssRoleIn(2, name) >= 0; }

// Gives null when the name needs no change or is unknown. In mode 2 both base and "D" names are
// accepted: "sl_cityscapespecd" is found in set 1 at role 1 and becomes "SL_CityScapeSpecALight".
// A name already in set 2 matches neither lookup and gives null.
const char* slCityScapeShaders_RemapToCurrent(const char* name)
{
    switch (s_cssShadingMode)
    {
    case 0:
    {
        const int32_t role = CssRoleIn(1, name);
        return role < 0 ? nullptr : s_cssNames[0][role];
    }
    case 1:
        return slCityScapeShaders_BaseToSet1(name);
    default:
    {
        int32_t role = CssRoleIn(1, name);
        if (role < 0)
            role = CssRoleIn(0, name);
        return role < 0 ? nullptr : s_cssNames[2][role];
    }
    }
}

const char* slCityScapeShaders_RemapHook(const char* name)
{
    if (const char* mapped = slCityScapeShaders_Set1ToCurrent(name))
        return mapped;
    return s_cssPreviousHook != nullptr ? s_cssPreviousHook(name) : name;
}

// Holds one earlier hook, so each install needs its restore before the next. Installing twice in a
// row would save RemapHook as its own predecessor, and a name outside set 1 would then recurse
// without end.
void slCityScapeShaders_InstallRemapHook()
{
    s_cssPreviousHook = pmShader_GetNameRemapHook();
    pmShader_SetNameRemapHook(slCityScapeShaders_RemapHook);
}

void slCityScapeShaders_RestoreRemapHook()
{
    pmShader_SetNameRemapHook(s_cssPreviousHook);
    s_cssPreviousHook = nullptr;
}

void slCityScapeShaders_ResetInstanceConstants()
{
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slCityScapeInstancePosition"), 0.0f, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_slCityScapeInstanceRotateScale"), 1.0f, 1.0f, 1.0f, 1.0f);
}

// The first three shaders depend on the shading mode at this moment; a later mode change does not
// reach them until they are loaded again. The depth and shadow shaders are the same in all modes.
// Call ReleaseShaders before a reload, because the pointers are simply overwritten.
void slCityScapeModelShaderManager::LoadShaders()
{
    m_impostor = pmShader_Load(slCityScapeShaders_GetName(slCityScapeShaderRole_Impostor));
    m_specular = pmShader_Load(slCityScapeShaders_GetName(slCityScapeShaderRole_Specular));
    m_undamaged = pmShader_Load(slCityScapeShaders_GetName(slCityScapeShaderRole_SpecularUndamaged));
    m_impostorDepth = pmShader_Load("SL_CityScapeImpostorDZ");
    m_shadowDetailed = pmShader_Load("SL_CityScapeShadowD");
    m_shadowSimple = pmShader_Load("SL_CityScapeSimpleShadowD");
    m_offsetToSpriteCenter = pmShaderSymbols_GetId("g_slCityScapeImpostorOffsetToSpriteCenter");
    m_halfSpriteSize = pmShaderSymbols_GetId("g_slCityScapeImpostorHalfSpriteSize");
    m_fadeInNear = pmShaderSymbols_GetId("g_slCityScapeImpostorFadeInNear");
    m_fadeInRange = pmShaderSymbols_GetId("g_slCityScapeImpostorFadeInRange");
    m_fadeOutNear = pmShaderSymbols_GetId("g_slCityScapeImpostorFadeOutNear");
    m_fadeOutRange = pmShaderSymbols_GetId("g_slCityScapeImpostorFadeOutRange");
    m_fovScalar = pmShaderSymbols_GetId("g_slCityScapeImpostorFovScalar");
    m_instanceInfo = pmShaderSymbols_GetId("g_pmInstanceInfo");
    m_texture = pmShaderSymbols_GetId("m_texture");
    m_shininess = pmShaderSymbols_GetId("m_pmShininess");
}

void slCityScapeModelShaderManager::ReleaseShaders()
{
    for (pmShader** slot : {&m_impostorDepth, &m_shadowDetailed, &m_shadowSimple, &m_impostor, &m_specular, &m_undamaged})
    {
        // Clearing the slot lets the destructor call this again after an explicit release without
        // destroying a shader twice.
        if (*slot != nullptr)
            pmShader_Destroy(*slot);
        *slot = nullptr;
    }
}

// Negative sizes become 0, which gives an empty grid. The cell source is borrowed and must outlive
// the calls to AddLight.
slCityScapeAreaLightGrid::slCityScapeAreaLightGrid(const slCityScapeCellSource* cityscape, int32_t width, int32_t depth)
    : m_width(width > 0 ? width : 0), m_depth(depth > 0 ? depth : 0), m_cityscape(cityscape)
{
    const size_t cells = size_t(m_width) * size_t(m_depth);
    m_cellLights = new int8_t[cells];
    m_cellDistances = new float[cells];
    m_lights = new slCityScapeAreaLight[MaxLights]();
    Clear();
    for (size_t i = 0; i < cells; ++i)
        m_cellDistances[i] = 0.0f;
    m_colorId = pmShaderSymbols_GetId("g_pmCityscapeAreaLightColor");
    m_dataId = pmShaderSymbols_GetId("g_pmcityscapearealightdata");
    pmShaderSymbolId_SetVector3D(m_colorId, 0.0f, 0.0f, 0.0f);
    pmShaderSymbolId_SetVector4D(m_dataId, 0.0f, 0.0f, 0.0f, 0.0f);
}

void slCityScapeAreaLightGrid::Clear()
{
    // Bytes of 0xFF read back as -1 in a signed byte, meaning no light. The distances can stay
    // stale, since AddLight tests for a negative index before it compares them.
    if (m_cellLights != nullptr)
        std::memset(m_cellLights, 0xFF, size_t(m_width) * size_t(m_depth));
    m_lightCount = 0;
}

void slCityScapeAreaLightGrid::AddLight(float x, float y, float z, float value, float radius)
{
    // The count is a signed byte: a light beyond 127 would wrap it.
    if (m_lights == nullptr || m_lightCount == INT8_MAX)
        return;
    const int32_t n = m_lightCount;
    m_lights[n] = {x, z, value, radius};
    ++m_lightCount;
    // The light is already stored here, so it counts in GetLightCount even when it ends up
    // reaching no cell.
    if (m_cityscape == nullptr)
        return;
    const float box[6] = {x - radius, y - radius, z - radius, x + radius, y + radius, z + radius};
    int32_t lightRange[4];
    int32_t viewRange[4];
    if (!m_cityscape->GetCellRange(box, lightRange) || !m_cityscape->GetViewCellRange(viewRange))
        return;
    // Both ranges are inclusive, so the larger start and smaller end give their overlap, and the
    // loops do not run when there is none. Cells outside the view keep their old entry, which ties
    // the result to the view at the time of the call.
    const int32_t c0 = std::max(lightRange[0], viewRange[0]), r0 = std::max(lightRange[1], viewRange[1]);
    const int32_t c1 = std::min({lightRange[2], viewRange[2], m_width - 1});
    const int32_t r1 = std::min({lightRange[3], viewRange[3], m_depth - 1});
    for (int32_t row = std::max(r0, 0); row <= r1; ++row)
        for (int32_t column = std::max(c0, 0); column <= c1; ++column)
        {
            float cell[6];
            m_cityscape->GetCellBox(column, row, cell);
            const float dx = (cell[0] + cell[3]) * 0.5f - x;
            const float dz = (cell[2] + cell[5]) * 0.5f - z;
            // Distance in the ground plane from the cell's centre to the light's rim, negative
            // inside it. A light of radius 10 at distance 6 gives -4 and beats one of radius 3 at
            // distance 0, which gives -3. On a tie the earlier light stays.
            const float edge = std::sqrt(dx * dx + dz * dz) - radius;
            const size_t i = size_t(row) * size_t(m_width) + size_t(column);
            if (m_cellLights[i] < 0 || edge < m_cellDistances[i])
            {
                m_cellLights[i] = int8_t(n);
                m_cellDistances[i] = edge;
            }
        }
}

int32_t slCityScapeAreaLightGrid::GetCellLight(int32_t column, int32_t row) const
{
    if (m_cellLights == nullptr || column < 0 || row < 0 || column >= m_width || row >= m_depth)
        return -1;
    return m_cellLights[size_t(row) * size_t(m_width) + size_t(column)];
}

// Safe to repeat, as the pointers are nulled. Afterwards AddLight does nothing and GetCellLight
// answers -1.
void slCityScapeAreaLightGrid::Destroy()
{
    delete[] m_cellLights;
    delete[] m_cellDistances;
    delete[] m_lights;
    m_cellLights = nullptr;
    m_cellDistances = nullptr;
    m_lights = nullptr;
    m_lightCount = 0;
}

void slCityScapeAreaLightGrid::SetParams(const float params[4])
{
    std::memcpy(m_params, params, sizeof(m_params));
    pmShaderSymbolId_SetVector4D(m_colorId, params[0], params[1], params[2], params[3]);
}

// The pointer is borrowed and the grid's destructor does not reset it, so the owner must set null
// before deleting the current grid.
void slCityScapeAreaLights_SetCurrent(const slCityScapeAreaLightGrid* grid) { s_cssCurrentGrid = grid; }
const slCityScapeAreaLightGrid* slCityScapeAreaLights_GetCurrent() { return s_cssCurrentGrid; }
