/*
 * Prepares a landmark model for several drawing passes and draws it with the material that fits
 * the pass. SetModel clones the model's render states once per shader slot, and Draw binds the
 * clone chosen by MaterialSlot before running the model's command stream. The clones belong to the
 * LOD and are destroyed by Clear; the model and its command stream are only borrowed, so the model
 * must outlive its use here.
 */
#include "Graphics/Scene/Environmental/GFX_LandMarkLOD.h"

#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"

namespace
{
// The order must follow the gfxLandMarkShader enum, since the slot is the index.
const char* const kLmShaderNames[gfxLandMarkShader_Count] = {
    "LandMarks_DiffNormSpec", "LandMarks_DiffNormSpec1ALight", "LandMarks_DiffNormSpec2Alight",
    "LandMarks_Shadow",       "LandMarks_Reflection",          "LandMarks_DiffNormSpec_Fogged"};
} // namespace

const char* gfxLandMarkShader_Name(int32_t slot)
{
    return slot >= 0 && slot < gfxLandMarkShader_Count ? kLmShaderNames[slot] : "";
}

gfxLandMarkLOD::~gfxLandMarkLOD() { Clear(); }

void gfxLandMarkLOD::Clear()
{
    for (pmModelStream*& material : m_materials)
    {
        pmModelStream_Destroy(material);
        material = nullptr;
    }
    m_commands = nullptr;
    m_model = nullptr;
}

void gfxLandMarkLOD::SetModel(pmModel* model, int32_t lodIndex, pmShader* const shaders[gfxLandMarkShader_Count],
                              float shininess)
{
    // Releases the clones of an earlier model first, so SetModel can be called repeatedly; with a
    // null model this is all that happens apart from the level number.
    Clear();
    levelNumber = lodIndex;
    if (model == nullptr)
        return;
    m_model = model;
    m_commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    const pmModelStream* states = pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates);
    // The model and commands are already set, so such a model still draws, with no material of its
    // own bound.
    if (states == nullptr)
        return;
    for (int32_t slot = 0; slot < gfxLandMarkShader_Count; ++slot)
    {
        const bool areaLight = slot == gfxLandMarkShader_OneLight || slot == gfxLandMarkShader_TwoLights;
        // The slot stays null, which MaterialSlot takes as the sign to fall back to the main
        // material.
        if (areaLight && (shaders == nullptr || shaders[slot] == nullptr))
            continue;
        pmModelStream* clone = pmModelStream_Clone(states);
        m_materials[slot] = clone;
        if (clone == nullptr)
            continue;
        const uint32_t nodes = pmModelStream_GetNodexCount(clone);
        for (uint32_t node = 0; node < nodes; ++node)
        {
            if (shaders != nullptr && shaders[slot] != nullptr)
                pmModelRenderStateStream_SetShader(clone, uint16_t(node), shaders[slot]);
            // Relies on the enum order: slots 0 to 2 are the lit ones.
            if (slot <= gfxLandMarkShader_TwoLights)
                pmModelRenderStateStream_SetFloat(clone, uint16_t(node), "m_pmShininess", shininess);
        }
    }
}

// A count of 2 without a two-light material falls back to the main slot, not to the one-light
// slot. The light count matters only in the opaque pass.
int32_t gfxLandMarkLOD::MaterialSlot(int32_t pass, int32_t areaLightCount) const
{
    switch (pass)
    {
    case gfxLandMarkPass_Opaque:
        if (areaLightCount == 2 && m_materials[gfxLandMarkShader_TwoLights] != nullptr)
            return gfxLandMarkShader_TwoLights;
        if (areaLightCount == 1 && m_materials[gfxLandMarkShader_OneLight] != nullptr)
            return gfxLandMarkShader_OneLight;
        return gfxLandMarkShader_Main;
    case gfxLandMarkPass_Reflection:
        return gfxLandMarkShader_Reflection;
    case gfxLandMarkPass_Shadow:
        return gfxLandMarkShader_Shadow;
    case gfxLandMarkPass_Fogged:
        return gfxLandMarkShader_Fogged;
    default:
        return gfxLandMarkShader_Main;
    }
}

void gfxLandMarkLOD::Draw(pmModelStream* skinStream, int32_t pass, int32_t areaLightCount,
                          const maMatrix4x4& world) const
{
    if (m_model == nullptr || m_commands == nullptr)
        return;
    pmCommonShaderSymbols_SetSpecularTexture(pmTextureDefaults_GetBlack());
    // A scope object: it lasts until Draw returns, so it covers the command execution below.
    const pmCommonDiffuseWhiteScope diffuse;
    pmModel_BindStreams(m_model);
    if (skinStream != nullptr)
        pmModelStream_Bind(skinStream);
    // Bound after the model's own streams so that the pass's clone takes the place of the model's
    // render states.
    if (pmModelStream* material = m_materials[MaterialSlot(pass, areaLightCount)])
        pmModelStream_Bind(material);
    // The push must stay paired with the pop below; an early return between them would leave the
    // stack unbalanced.
    pmMatrixStack_PushPostMultiplyMatrix(world);
    pmModelCommandStream_Execute(m_commands);
    pmMatrixStack_PopMatrix();
}
