/*
 * Draws a model by running its command stream with a temporary draw handler and material hook,
 * then puts the earlier ones back. Render leaves the bone array, the private materials and the
 * overrides in s_mr, because the handler and the hooks are plain functions with no object to work
 * on. For a draw command, MrDrawNode swaps the overrides into the node's materials, calls the
 * library's geometry draw and swaps the old values back. The material hook uploads bones and binds
 * the material. The pointers in s_mr are set only for the length of one Render.
 */
#include "SL_ModelRenderer.h"

#include <new>
#include <strings.h>

#include "Character/RG_SkeletonInstance.h"
#include "Memory/MEM_Pool.h"
#include "Memory/MEM_Root.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ModelRenderStates.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

namespace
{
// The rows the skinning shaders' "g_rgBoneArray" holds (48 bones).
constexpr int32_t kMrBoneRowsMax = 144;
// No node is current. Such a draw gets no override swaps but is still passed to the library's
// draw.
constexpr uint16_t kMrNoNode = 0xFFFF;
const char* const kMrDiffuseSymbol = "m_pmDiffuseTexture";

// The drawing's shared state: one Render at a time.
struct MrDrawState
{
    const slShaderSkinnedModelRenderer* renderer = nullptr;
    const std::vector<maVector4D>* boneArray = nullptr;
    pmModelStream* materials = nullptr;
    // Render holds a reference on both overrides until the draw has ended.
    pmShader* shaderOverride = nullptr;
    pmTexture* textureOverride = nullptr;
    // What the draw wrapper replaced, one entry per render-state item of the node drawn.
    std::vector<pmTexture*> savedTextures;
    // Each non-null saved entry carries a reference taken at the swap and given back after the
    // restore.
    std::vector<pmShader*> savedShaders;
    // Each of the two hooks caches its own id with the generation it was read at; -1 forces the
    // first lookup.
    pmShaderSymbolId fullArrayId = -1;
    uint32_t fullArrayGeneration = 0;
    pmShaderSymbolId paletteId = -1;
    uint32_t paletteGeneration = 0;
    int32_t cutWarnings = 0;
};
MrDrawState s_mr;

// The bone array symbol, looked up once per start of the symbol table (an older id is stale).
pmShaderSymbolId MrBoneSymbol(pmShaderSymbolId* id, uint32_t* generation)
{
    // A negative id is looked up again at every call, even when the generation matches.
    if (*id < 0 || *generation != pmShaderSymbols_GetGeneration())
    {
        *id = pmShaderSymbols_GetId("g_rgBoneArray");
        *generation = pmShaderSymbols_GetGeneration();
    }
    return *id;
}

// Rows beyond what the shaders hold are cut, with a warning.
int32_t MrCutRows(size_t rows)
{
    // 48 bones make 144 rows and pass whole; 50 bones make 150 and lose the last 6, which are
    // bones 48 and 49.
    if (rows <= size_t(kMrBoneRowsMax))
        return int32_t(rows);
    crLog_WarningRepeated(++s_mr.cutWarnings, "Bone array of %u rows cut to the shaders' %d.", uint32_t(rows),
                          kMrBoneRowsMax);
    return kMrBoneRowsMax;
}

bool MrIsDiffuse(const pmModelRenderStateSetting* setting)
{
    // The type is tested first, so names are compared for texture settings only; upper and lower
    // case are equal.
    return setting->m_type == pmModelRenderStateValue_Texture && strcasecmp(setting->m_name, kMrDiffuseSymbol) == 0;
}

// Calls f(item index, material) for each render-state item of the node.
template <class F>
void MrForItems(pmModelStream* stream, uint16_t node, uint32_t count, F f)
{
    // A null item is skipped but still uses up its index, so i keeps matching the saved arrays.
    for (uint32_t i = 0; i < count; ++i)
        if (auto* material = static_cast<pmModelRenderState*>(pmModelStream_GetNodexItem(stream, node, i)))
            f(i, material);
}

template <class F>
void MrForDiffuseSettings(pmModelRenderState* material, F f)
{
    pmModelRenderStateSetting* setting = pmModelRenderState_GetSetting(material, 0);
    for (uint32_t s = 0; s < material->m_settingCount; ++s, setting = pmModelRenderStateSetting_GetNext(setting))
        if (MrIsDiffuse(setting))
            f(setting);
}

// Command 9: the node's geometry with the overrides swapped into its materials and out again.
void MrDrawNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    // A clear bit 0 hides the node, while a node without a flags entry is drawn. The return comes
    // before any swap, so there is nothing to undo.
    if (const pmModelStream* flags = pmModel_GetBoundNodeFlagsStream())
    {
        const uint32_t* flag = pmNodeFlagsStream_GetFlags(flags, node);
        if (flag != nullptr && (*flag & 1u) == 0)
            return;
    }
    pmModelStream* materials = s_mr.materials;
    // Without a render-state copy the count is 0 and neither override takes effect.
    const uint32_t count = materials != nullptr ? pmModelStream_GetNodexDataCount(materials, node) : 0;
    const pmModelStream* geometry = pmModel_GetBoundGeometryStream();
    const bool drawable = node != kMrNoNode && geometry != nullptr && pmModelGeometryStream_HasNodex(geometry, node);
    bool texturesSwapped = false;
    bool shadersSwapped = false;
    if (s_mr.textureOverride != nullptr)
    {
        // Refilled for each node, so that nothing saved for the previous node can be restored into
        // this one.
        s_mr.savedTextures.assign(count, nullptr);
        if (drawable && count > 0)
        {
            MrForItems(materials, node, count, [](uint32_t i, pmModelRenderState* material) {
                MrForDiffuseSettings(material, [i](pmModelRenderStateSetting* setting) {
                    s_mr.savedTextures[i] = pmModelRenderStateSetting_GetTexture(setting);
                });
            });
            // The saved textures keep a reference while the override stands in for them.
            for (pmTexture* texture : s_mr.savedTextures)
                if (texture != nullptr)
                    pmTexture_AddReference(texture);
            pmModelRenderStateStream_SetTexture(materials, node, kMrDiffuseSymbol, s_mr.textureOverride);
            texturesSwapped = true;
        }
    }
    if (s_mr.shaderOverride != nullptr)
    {
        s_mr.savedShaders.assign(count, nullptr);
        if (drawable && count > 0)
        {
            // An item without a shader is saved as null and gets null back, so it ends as it
            // began.
            MrForItems(materials, node, count, [](uint32_t i, pmModelRenderState* material) {
                s_mr.savedShaders[i] = pmModelRenderState_GetShader(material);
                if (s_mr.savedShaders[i] != nullptr)
                    pmShader_AddReference(s_mr.savedShaders[i]);
            });
            pmModelRenderStateStream_SetShader(materials, node, s_mr.shaderOverride);
            shadersSwapped = true;
        }
    }
    // The overrides are in place only around this call. The materials belong to the renderer's
    // copy, which later draws use again, so both swaps are undone before returning.
    pmModelGeometryStream_DrawNodex(n, word, operands);
    if (texturesSwapped)
    {
        // The same walk as at the save, so index i finds its own texture. The saved references are
        // dropped only once the settings have their textures back.
        MrForItems(materials, node, count, [](uint32_t i, pmModelRenderState* material) {
            MrForDiffuseSettings(material, [i](pmModelRenderStateSetting* setting) {
                pmModelRenderStateSetting_AssignTexture(setting, s_mr.savedTextures[i]);
            });
        });
        for (pmTexture* texture : s_mr.savedTextures)
            if (texture != nullptr)
                pmTexture_Destroy(texture);
    }
    if (shadersSwapped)
    {
        MrForItems(materials, node, count, [](uint32_t i, pmModelRenderState* material) {
            pmModelRenderState_AssignShader(material, s_mr.savedShaders[i]);
        });
        for (pmShader* shader : s_mr.savedShaders)
            if (shader != nullptr)
                pmShader_Destroy(shader);
    }
}

// Both hooks end here, after their bone upload; returning 1 lets the batch be drawn.
int32_t MrApply(void* material)
{
    pmModelRenderStateStream_BindMaterial(static_cast<pmModelRenderState*>(material));
    return 1;
}
} // namespace

slSkinnedModelRenderer::slSkinnedModelRenderer(rgSkeletonInstance* skeleton) : slModelRenderer(skeleton)
{
    // 20 joints give 60 rows. A null skeleton gives an empty array, which UpdateBoneArray and both
    // hooks allow for.
    const uint32_t bones = skeleton != nullptr ? skeleton->GetJointCount() : 0;
    m_boneArray.assign(3 * size_t(bones), maVector4D(0.0f, 0.0f, 0.0f, 0.0f));
}

slShaderSkinnedModelRenderer::slShaderSkinnedModelRenderer(rgSkeletonInstance* skeleton)
    : slSkinnedModelRenderer(skeleton)
{
}

// Frees the render-state copy only; the model, the skeleton and the extra stream are left alone.
slShaderSkinnedModelRenderer::~slShaderSkinnedModelRenderer()
{
    pmModelStream_Destroy(m_renderStates);
}

// A second call replaces the earlier render-state copy, along with any changes made to it. The
// bone hook is chosen here rather than per draw, so it follows the model set last.
void slShaderSkinnedModelRenderer::SetModel(pmModel* model)
{
    m_model = model;
    pmModelStream_Destroy(m_renderStates);
    m_renderStates = pmModelStream_Clone(pmModel_GetStreamOfType(model, pmModelStreamType_RenderStates));
    m_materialHook = pmModel_GetStreamOfType(model, pmModelStreamType_KeyedLists) != nullptr ? &PaletteBoneHook
                                                                                            : &FullArrayBoneHook;
}

// The length passed is in rows, not bones. With a null skeleton the array keeps its last pose.
void slShaderSkinnedModelRenderer::UpdateBoneArray(const rgSkeletonInstance* skeleton)
{
    if (skeleton != nullptr && !m_boneArray.empty())
        skeleton->BuildSkinningPalette(m_boneArray.data(), uint32_t(m_boneArray.size()));
}

// The copy starts with the current pose and shares the model, the skeleton and the extra stream.
// The render states are cloned because Render writes overrides into them.
slShaderSkinnedModelRenderer* slShaderSkinnedModelRenderer::Clone() const
{
    auto* copy = new (std::nothrow) slShaderSkinnedModelRenderer(m_skeleton);
    if (copy == nullptr)
        return nullptr;
    copy->m_model = m_model;
    copy->m_preDraw = m_preDraw;
    copy->m_boneArray = m_boneArray;
    copy->m_userValue = m_userValue;
    copy->m_materialHook = m_materialHook;
    copy->m_extraStream = m_extraStream;
    copy->m_renderStates = m_renderStates != nullptr ? pmModelStream_Clone(m_renderStates) : nullptr;
    return copy;
}

void slShaderSkinnedModelRenderer::Render(pmShader* shaderOverride, pmTexture* diffuseOverride)
{
    // Both are read before anything is replaced, so that other model drawing finds its own handler
    // and hook again afterwards.
    const pmModelMaterialHook savedHook = pmModelCommandStream_GetMaterialHook();
    const pmModelCommandHandler savedDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    s_mr.renderer = this;
    s_mr.boneArray = &m_boneArray;
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    s_mr.shaderOverride = shaderOverride;
    // The reference keeps the shader alive through the pre-draw hook and the whole draw.
    if (shaderOverride != nullptr)
        pmShader_AddReference(shaderOverride);
    // Runs before the draw handler, the material hook and the streams are installed.
    if (m_preDraw != nullptr)
        m_preDraw();
    s_mr.materials = m_renderStates;
    s_mr.textureOverride = diffuseOverride;
    if (diffuseOverride != nullptr)
        pmTexture_AddReference(diffuseOverride);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, &MrDrawNode);
    pmModelCommandStream_SetMaterialHook(m_materialHook);
    // The order matters: the extra stream and the private render states are bound after the
    // model's streams so that they take the place of the model's own.
    pmModel_BindStreams(m_model);
    if (m_extraStream != nullptr)
        pmModelStream_Bind(m_extraStream);
    if (m_renderStates != nullptr)
        pmModelStream_Bind(m_renderStates);
    // A model without a command stream draws nothing, but the cleanup below still runs.
    if (const pmModelStream* commands = pmModel_GetStreamOfType(m_model, pmModelStreamType_Command))
        pmModelCommandStream_Execute(commands);
    pmModelCommandStream_SetMaterialHook(savedHook);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, savedDraw);
    // With the array pointer cleared, a hook called outside Render uploads no bones and only binds
    // its material.
    s_mr.renderer = nullptr;
    s_mr.boneArray = nullptr;
    s_mr.materials = nullptr;
    if (s_mr.textureOverride != nullptr)
        pmTexture_Destroy(s_mr.textureOverride);
    if (s_mr.shaderOverride != nullptr)
        pmShader_Destroy(s_mr.shaderOverride);
    s_mr.textureOverride = nullptr;
    s_mr.shaderOverride = nullptr;
}

int32_t slShaderSkinnedModelRenderer::FullArrayBoneHook(uint32_t, void* material)
{
    const pmShaderSymbolId id = MrBoneSymbol(&s_mr.fullArrayId, &s_mr.fullArrayGeneration);
    if (s_mr.boneArray != nullptr)
    {
        const std::vector<maVector4D>& bones = *s_mr.boneArray;
        // An empty array has no first row to take the address of, so it is sent as null with 0
        // rows.
        pmShaderSymbolId_SetVector4DArray(id, bones.empty() ? nullptr : &bones[0].x, MrCutRows(bones.size()));
    }
    return MrApply(material);
}

// Packs the bones named by the current node's palette into consecutive shader rows. Palette {7, 2}
// puts bone 7 (rows 21 to 23) into rows 0 to 2 and bone 2 (rows 6 to 8) into rows 3 to 5. A node
// without a palette uploads nothing.
int32_t slShaderSkinnedModelRenderer::PaletteBoneHook(uint32_t, void* material)
{
    const pmModelStream* palettes = pmModelStream_GetBound(pmModelStreamType_KeyedLists);
    uint32_t count = 0;
    const uint32_t* palette =
        palettes != nullptr ? pmModelKeyedListStream_Find(palettes, pmModelStream_GetCurrentNodex(), &count) : nullptr;
    if (palette != nullptr && s_mr.boneArray != nullptr)
    {
        const pmShaderSymbolId id = MrBoneSymbol(&s_mr.paletteId, &s_mr.paletteGeneration);
        const int32_t rows = MrCutRows(3 * size_t(count));
        // Resizing may allocate while drawing: the main pool is opened for it.
        memPool* main = memRoot::GetMainPool();
        const bool locked = main != nullptr && main->IsLocked();
        // Only a pool found locked is unlocked and locked again; one that was open stays open.
        if (locked)
            main->SetLocked(false);
        pmShaderSymbolId_SetVector4DArraySize(id, rows);
        if (locked)
            main->SetLocked(true);
        const std::vector<maVector4D>& bones = *s_mr.boneArray;
        // Two limits hold: the target rows must fit the cut size, so with 144 rows i stops after
        // 47, and the source bone must lie inside the array. With 90 rows bone 29 is copied and
        // bone 30 is skipped, leaving its slot unwritten.
        for (uint32_t i = 0; i < count && int32_t(3 * i + 3) <= rows; ++i)
            if (3 * size_t(palette[i]) + 3 <= bones.size())
                pmShaderSymbolId_SetMatrix3x4InArray(id, &bones[3 * size_t(palette[i])].x, int32_t(3 * i));
    }
    return MrApply(material);
}
