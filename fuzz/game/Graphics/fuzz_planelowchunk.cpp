// Reads each input as a plane's low chunk. A chunk the reader accepts has every table inside it:
// the five levels take their tables, an instance is set up over them and every node-state,
// group, deployment and highlight operation runs over every node and group the tables name. The
// plane actor installs the same bytes, loading the coarse levels' models in place.

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLowChunk.h"
#include "PM_Model.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Quiet(int32_t, const char*, const char*, int32_t) {}
volatile float s_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crLog_SetForwardHook(Quiet);
    pmModelStream_RegisterTypes();
    {
        gfxSwarmActorPlane actor("fuzz");
        const bool installed = actor.InstallLowChunk(data, size);
        if (installed != (actor.GetLODs() != nullptr))
            std::abort();
    }
    gfxSwarmPlaneLowChunk chunk;
    std::string error;
    if (!chunk.Open(data, size, &error))
    {
        if (error.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    gfxSwarmPlaneLOD lods[gfxSwarmPlaneLOD_Count];
    for (int32_t l = 0; l < gfxSwarmPlaneLOD_Count; ++l)
        lods[l].InstallTables(chunk, l);
    for (int32_t list = 0; list < gfxSwarmPlaneLOD_FirepointLists; ++list)
    {
        for (size_t i = 0; i <= lods[0].GetFirepoints(list).size(); ++i)
            s_sink = s_sink + lods[0].GetFirepointTransform(list, int32_t(i)).m[3][0];
    }
    if (chunk.GetLargestNodeCount() > 512)
        return 0;  // the per-node walks below are quadratic
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(lods, chunk.GetLargestNodeCount());
    instance.SetHighlightMode(true);
    for (uint32_t node = 0; node <= chunk.GetLargestNodeCount(); ++node)
    {
        instance.SetNodeMark(uint16_t(node), 1);
        for (int32_t level = 0; level < gfxSwarmPlaneLOD_Count; ++level)
            instance.SetNodeState(level, uint16_t(node), 1, true);
    }
    for (uint32_t group = 0; group <= uint32_t(instance.GetGroupCount()); ++group)
        instance.SetGroupState(group, 1);
    instance.SetDeployment(0, 1.0f);
    instance.SetDeployment(1, 1.0f);
    instance.UpdateHighlights();
    s_sink = s_sink + instance.GetNodeHighlight(0);
    const gfxSwarmPlaneInstance::BrokenPartRecord record = {{0, 1, 2, 3, 4}};
    instance.HideBrokenPart(&record, 1);
    instance.ResetRenderState();
    return 0;
}
