/*
 * Builds, restarts and tears down a mission's singleton effect monitors, and turns the mission
 * spec into pool capacities and entity id lists. The spec goes through the creation template into
 * each monitor's constructor, and monitors with a record pool call the count and id functions here
 * while they are being built. An optional trace hook, shared by creation and destruction, hears of
 * each step. The per-frame call drives the ship and vehicle monitors and passes over either one
 * that does not exist.
 */
#include "Graphics/Effects/GFX_EffectListeners.h"

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"

namespace
{
gfxEffectMonitorsTrace s_monitorsTrace = nullptr;

template <class Monitor>
void MonitorCreate(const char* name, const aiMissionSpec* spec)
{
    Monitor::CreateInstance(spec);
    // Told after creation, so the hook runs with the monitor already in place.
    if (s_monitorsTrace != nullptr)
        s_monitorsTrace(name, true);
}

template <class Monitor>
void MonitorDestroy(const char* name)
{
    // A monitor that does not exist is passed over without a trace, so a second tear-down reports
    // nothing.
    if (Monitor::GetInstance() == nullptr)
        return;
    Monitor::DestroyInstance();
    if (s_monitorsTrace != nullptr)
        s_monitorsTrace(name, false);
}
} // namespace

uint32_t gfxEffectMonitors_CountOf(const aiMissionSpec* spec, uint32_t typeMask)
{
    return spec != nullptr ? spec->GetEntityCountByMask(typeMask) : 0;
}

std::vector<int32_t> gfxEffectMonitors_ListedIds(const aiMissionSpec* spec, uint32_t typeMask)
{
    std::vector<int32_t> ids;
    // With no spec the list is empty and the count above is 0, so a monitor built without a
    // mission starts with no records.
    if (spec == nullptr)
        return ids;
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        // The range test comes before the shift, because shifting a 32-bit value by 32 or more is
        // undefined. A placement of type 3 is listed when the mask has bit 3, value 8.
        if (placement != nullptr && placement->type < aiEntityType_Count &&
            (typeMask & (1u << uint32_t(placement->type))) != 0)
            ids.push_back(int32_t(placement->entityID));
    }
    return ids;
}

void gfxEffectMonitors_SetTrace(gfxEffectMonitorsTrace trace)
{
    // Null turns tracing off. The hook outlives restarts and tear-downs, as nothing else here
    // resets it.
    s_monitorsTrace = trace;
}

void gfxEffectMonitors_Create(const aiMissionSpec* spec)
{
    MonitorCreate<gfxPlaneEffectsListener>("gfxPlaneEffectsListener", spec);
    MonitorCreate<gfxProjectileEffectsListener>("gfxProjectileEffectsListener", spec);
    MonitorCreate<gfxCityscapeEffectsListener>("gfxCityscapeEffectsListener", spec);
    MonitorCreate<gfxLandMarksEffectsListener>("gfxLandMarksEffectsListener", spec);
    MonitorCreate<gfxVehicleEffectsListener>("gfxVehicleEffectsListener", spec);
    MonitorCreate<gfxTrainEffectsListener>("gfxTrainEffectsListener", spec);
    MonitorCreate<gfxShipEffectsListener>("gfxShipEffectsListener", spec);
}

void gfxEffectMonitors_Restart(const aiMissionSpec* spec)
{
    // The old monitors go first, so the new ones build their records from the spec given here.
    gfxEffectMonitors_Destroy();
    MonitorCreate<gfxPlaneEffectsListener>("gfxPlaneEffectsListener", spec);
    MonitorCreate<gfxProjectileEffectsListener>("gfxProjectileEffectsListener", spec);
    MonitorCreate<gfxCityscapeEffectsListener>("gfxCityscapeEffectsListener", spec);
    MonitorCreate<gfxLandMarksEffectsListener>("gfxLandMarksEffectsListener", spec);
    MonitorCreate<gfxVehicleEffectsListener>("gfxVehicleEffectsListener", spec);
    MonitorCreate<gfxShipEffectsListener>("gfxShipEffectsListener", spec);
    MonitorCreate<gfxTrainEffectsListener>("gfxTrainEffectsListener", spec);
}

void gfxEffectMonitors_Destroy()
{
    MonitorDestroy<gfxCityscapeEffectsListener>("gfxCityscapeEffectsListener");
    MonitorDestroy<gfxLandMarksEffectsListener>("gfxLandMarksEffectsListener");
    MonitorDestroy<gfxProjectileEffectsListener>("gfxProjectileEffectsListener");
    MonitorDestroy<gfxPlaneEffectsListener>("gfxPlaneEffectsListener");
    MonitorDestroy<gfxVehicleEffectsListener>("gfxVehicleEffectsListener");
    MonitorDestroy<gfxTrainEffectsListener>("gfxTrainEffectsListener");
    MonitorDestroy<gfxShipEffectsListener>("gfxShipEffectsListener");
}

void gfxEffectMonitors_UpdateAll()
{
    if (gfxShipEffectsListener* ships = gfxShipEffectsListener::GetInstance())
        ships->UpdateAll();
    if (gfxVehicleEffectsListener* vehicles = gfxVehicleEffectsListener::GetInstance())
        vehicles->UpdateAll();
}
