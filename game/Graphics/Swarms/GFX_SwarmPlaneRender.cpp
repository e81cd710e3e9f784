#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"

#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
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
};
gfxSwarmPlaneDrawContext s_draw;

void gfxSwarmPlane_DrawOpaqueNode(uint32_t n, uint32_t word, const uint32_t* operands)
{
    const uint16_t node = pmModelStream_GetCurrentNodex();
    const int32_t state = s_draw.instance->GetNodeState(s_draw.level, node);
    if (state == 2 || s_draw.lod->IsGlassNode(node))
        return;
    if (state != 1 && s_draw.lod->IsNodeFlagSet(node, gfxSwarmPlaneNodeFlag_DamagedOnly))
        return;
    pmModelGeometryStream_DrawNodex(n, word, operands);
}
}  // namespace

maMatrix4x4 gfxSwarmPlane_ScaledTransform(const maMatrix4x4& transform, float scale)
{
    maMatrix4x4 scaled = transform;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            scaled.m[row][column] *= scale;
    return scaled;
}

void gfxSwarmPlane_DrawLevelOpaque(gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level)
{
    const pmModel* model = actor.GetLODModel(level);
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (model == nullptr || lods == nullptr)
        return;
    const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command);
    if (commands == nullptr)
        return;
    const gfxSwarmPlaneDrawContext previousContext = s_draw;
    s_draw = gfxSwarmPlaneDrawContext{&lods[level], &instance, level};
    const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, gfxSwarmPlane_DrawOpaqueNode);
    pmModel_BindStreams(model);
    pmModelCommandStream_Execute(commands);
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
    s_draw = previousContext;
}

gfxSwarmPlaneRenderStats gfxSwarmPlane_RenderInstancesOpaque(gfxSwarmActorPlane& actor,
                                                             gfxSwarmPlaneInstance* const* instances, uint32_t count,
                                                             const gfxSwarmPlaneCuller& culler, float fieldOfView,
                                                             int32_t levelOverride)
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
        in.scale = instance->GetModelScale();
        in.startLevel = gfxSwarmPlaneLOD_GetStartLevel();
        in.forcedLevel = instance->forcedLevel;
        in.levelOverride = levelOverride;
        in.levelCap = instance->levelCap;
        in.nodeStatesChanged = instance->AreNodeStatesChanged();
        const gfxSwarmPlaneLevelChoice choice = gfxSwarmPlaneLOD_ChooseLevel(in);
        instance->currentLod = choice.level;
        instance->levelFade = choice.fade;
        ++stats.drawn;
        ++stats.perLevel[choice.level];

        const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance->State().matrix, instance->GetModelScale());
        pmMatrixStack_PushSetMatrix(&scaled);
        gfxSwarmPlane_DrawLevelOpaque(actor, *instance, choice.level);
        pmMatrixStack_PopMatrix();
    }
    return stats;
}
