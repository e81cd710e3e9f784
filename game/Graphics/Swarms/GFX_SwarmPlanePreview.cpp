/*
 * Turns the propellers of one plane shown outside a mission and draws their discs. The state of
 * the running preview sits in s_preview: Start fills it once the disc pool is claimed, Update and
 * DrawPropellers do nothing without it, and Stop gives the pool back and clears it. Update comes
 * once a frame, DrawPropellers after the plane's body.
 */
#include "Graphics/Swarms/GFX_SwarmPlanePreview.h"

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"
#include "PM_Texture.h"

namespace
{
struct PreviewPropellers
{
    // Set once Start has claimed the pool, so that Stop cannot shut down a pool held by a mission.
    bool started = false;
    // The discs' texture is effect data a mission mounts: where it did not load (the front end)
    // the blades turn without their discs (an untextured disc would be an opaque square).
    bool discs = false;
    // Borrowed and never freed here; it must outlive the preview. Null is allowed, and then no
    // discs are drawn.
    const gfxSwarmActorPropellerPrototype* prototype = nullptr;
};
PreviewPropellers s_preview;
}  // namespace

const gfxSwarmActorPropellerPrototype* gfxSwarmPlanePreview_PrototypeOf(const char* plane, const char* model)
{
    const gfxSwarmActorPlaneProperties* record = plane != nullptr ? gfxSwarmActorPlaneProperties_Find(plane) : nullptr;
    // The model is tried when the plane's name finds no record at all; a record found without a
    // prototype gives null.
    if (record == nullptr && model != nullptr)
        record = gfxSwarmActorPlaneProperties_Find(model);
    return record != nullptr ? record->PropellerPrototype : nullptr;
}

bool gfxSwarmPlanePreview_Start(const gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance& instance,
                                const gfxSwarmActorPropellerPrototype* prototype)
{
    // Comes first, because the old preview's own pool would make the capacity test below refuse
    // the new start.
    gfxSwarmPlanePreview_Stop();
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    const uint32_t propellers = lods != nullptr ? lods[0].propellerLocatorNodes.count : 0;
    if (propellers == 0 || gfxSwarmActorPropeller_GetCapacity() != 0)
        return false;
    gfxSwarmActorPropeller_Startup(propellers);
    gfxSwarmActorPropeller_LoadTextures("effects/Textures/");
    gfxSwarmActorPropeller_InstallDraw();
    s_preview.started = true;
    s_preview.prototype = prototype;
    s_preview.discs = prototype != nullptr && prototype->texture != nullptr && pmTexture_GetWidth(prototype->texture) > 0;
    // The engines start: the first update brings every propeller to full spin.
    instance.SetIntact(true);
    instance.UpdatePropellers(0.0f, prototype, true);
    return true;
}

void gfxSwarmPlanePreview_Update(gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance& instance, float timeStep)
{
    if (!s_preview.started)
        return;
    instance.UpdatePropellers(timeStep, s_preview.prototype, true);
    actor.AdvanceNosePropellers(s_preview.prototype);
}

int32_t gfxSwarmPlanePreview_DrawPropellers(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                                            const maMatrix4x4& world, int32_t level)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (!s_preview.started || !s_preview.discs || s_preview.prototype == nullptr || lods == nullptr || level < 0 ||
        level >= gfxSwarmActorPlane_LodCount)
        return 0;
    gfxSwarmActorPropeller_BeginFrame();
    return lods[level].AddPropellerDiscs(level, world, instance, nullptr, s_preview.prototype);
}

void gfxSwarmPlanePreview_Stop()
{
    if (!s_preview.started)
        return;
    // The draw hook goes before the textures and the pool it draws with.
    gfxSwarmActorPropeller_SetDrawHook(nullptr);
    gfxSwarmActorPropeller_ReleaseTextures();
    gfxSwarmActorPropeller_Shutdown();
    s_preview = PreviewPropellers();
}

bool gfxSwarmPlanePreview_IsStarted()
{
    return s_preview.started;
}
