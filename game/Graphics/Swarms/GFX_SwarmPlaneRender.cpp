#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"

#include <cmath>

#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_ModelCommandStream.h"
#include "PM_Viewport.h"

namespace
{
// What the node handler draws for: set around each level's draw.
struct gfxSwarmPlaneDrawContext
{
    const gfxSwarmPlaneLOD* lod = nullptr;
    const gfxSwarmPlaneInstance* instance = nullptr;
    int32_t level = 0;
    bool glass = false;  // the pass draws the glass nodes, not the others
};
gfxSwarmPlaneDrawContext s_draw;
maMatrix4x4 s_cockpitTransform = maMatrix4x4_Identity;

void gfxSwarmPlane_DrawOpaqueNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    const int32_t state = s_draw.instance->GetNodeState(s_draw.level, node);
    if (state == 2 || s_draw.lod->IsGlassNode(node) != s_draw.glass)
        return;
    if (state != 1 && s_draw.lod->IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_DamagedOnly))
        return;
    pmModelGeometryStream_DrawNodex(n, word, operands);
}
}  // namespace

namespace
{
void gfxSwarm_SetRenderStates()
{
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
}
}  // namespace

void gfxSwarm_SetOpaqueRenderStates()
{
    gfxSwarm_SetRenderStates();
    pmBlendState_Set(&pmBlendState_Opaque, 0);
}

void gfxSwarm_SetTranslucentRenderStates()
{
    gfxSwarm_SetRenderStates();
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
}

maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale)
{
    maMatrix4x4 scaled = transform;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            scaled.m[row][column] *= scale;
    return scaled;
}

namespace
{
// Executes a level's command stream through the node handler; false without a model or stream.
bool gfxSwarmPlane_DrawLevelNodes(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  bool glass)
{
    const pmModel* model = actor.GetLODModel(level);
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (model == nullptr || lods == nullptr)
        return false;
    const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    if (commands == nullptr)
        return false;
    const gfxSwarmPlaneDrawContext previousContext = s_draw;
    s_draw = gfxSwarmPlaneDrawContext{&lods[level], &instance, level, glass};
    const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, gfxSwarmPlane_DrawOpaqueNode);
    pmModel_BindStreams(model);
    pmModelCommandStream_Execute(commands);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
    s_draw = previousContext;
    return true;
}

void gfxSwarmPlane_SetReflectivity(float reflectivity)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId("g_tarnwing2Reflectivity");
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, reflectivity, reflectivity, reflectivity, reflectivity);
}

// Source x 1 + destination x (1 - constant), for colour and alpha.
pmBlendState GlassBlendState()
{
    pmBlendState blend = pmBlendState_Opaque;
    blend.blendEnable[0] = 1;
    blend.source = 1;
    blend.destination = 12;
    blend.operation = 0;
    blend.sourceAlpha = 1;
    blend.destinationAlpha = 12;
    blend.alphaOperation = 0;
    return blend;
}
}  // namespace

void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    gfxSwarmPlane_DrawLevelNodes(actor, instance, level, false);
}

uint32_t gfxSwarmPlane_GlassBlendFactor(float alpha)
{
    const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t a = uint32_t(std::trunc(clamped * 255.0f));
    return a << 24 | a << 16 | a << 8 | a;
}

bool gfxSwarmPlane_DrawLevelGlass(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                                  bool frontEnd)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (level < 0 || level >= gfxSwarmPlaneLOD_Count - 1 || lods == nullptr || lods[level].tableACount == 0 ||
        !actor.HasLODModel(level))
        return false;
    const uint32_t mask = pmWriteMask_Get(0);
    pmWriteMask_Set(0xF, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullCCW);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    static const pmBlendState s_glassBlend = GlassBlendState();
    pmBlendState_Set(&s_glassBlend, gfxSwarmPlane_GlassBlendFactor(gfxSwarmPlaneLOD_GetGlassAlpha(frontEnd)));
    gfxSwarmPlane_SetReflectivity(gfxSwarmPlaneLOD_GetGlassReflectivity(frontEnd));
    const bool drawn = gfxSwarmPlane_DrawLevelNodes(actor, instance, level, true);
    gfxSwarmPlane_SetReflectivity(0.0f);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmWriteMask_Set(mask, 0);
    return drawn;
}

gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             const gfxSwarmPlaneRenderOptions& options)
{
    gfxSwarmPlaneRenderStats stats;
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (lods == nullptr)
        return stats;
    actor.ResolveModels();
    bool hasModel[gfxSwarmPlaneLOD_Count];
    for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        hasModel[l] = actor.HasLODModel(l);
    for (uint32_t i = 0; i < count; ++i)
    {
        gfxSwarmPlaneInstance* instance = instances[i];
        if (instance == nullptr)
            continue;
        instance->visible = false;
        if (!culler.IsInputActive(i))
            continue;
        const float scale = culler.GetInputScale(i);
        const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(culler.GetInputTransform(i), scale);
        if (options.cockpitView && instance->playerByte != 0 && instance->entityId >= 0)
        {
            s_cockpitTransform = scaled;
            continue;
        }
        const gfxCullRecord* result = culler.GetResult(i);
        if (result == nullptr || result->visible == 0)
            continue;
        instance->visible = true;
        gfxSwarmPlaneLevelInput in;
        in.lods = lods;
        in.hasModel = hasModel;
        in.distanceSquared = result->distance;
        in.rank = result->slot;
        in.fieldOfView = fieldOfView;
        in.scale = scale;
        in.startLevel = gfxSwarmPlaneLOD_GetStartLevel();
        in.forcedLevel = instance->forcedLevel;
        in.levelOverride = options.levelOverride;
        in.levelCap = instance->levelCap;
        in.nodeStatesChanged = instance->AreNodeStatesChanged();
        const gfxSwarmPlaneLevelChoice choice = gfxSwarmPlaneLOD_ChooseLevel(in);
        instance->currentLod = choice.level;
        instance->levelFade = choice.fade;
        ++stats.drawn;
        ++stats.perLevel[choice.level];
        if (!options.drawBodies)
            continue;
        pmMatrixStack_PushSetMatrix(&scaled);
        gfxSwarmPlane_DrawLevelOpaque(actor, *instance, choice.level);
        pmMatrixStack_PopMatrix();
    }
    return stats;
}

const maMatrix4x4& gfxSwarmPlane_GetCockpitTransform()
{
    return s_cockpitTransform;
}
