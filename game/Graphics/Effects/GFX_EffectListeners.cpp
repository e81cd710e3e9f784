#include "Graphics/Effects/GFX_EffectListeners.h"

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Graphics/Effects/GFX_PlaneEffects.h"

namespace
{
constexpr uint32_t MonitorTypeBit(aiEntityType type)
{
    return 1u << uint32_t(type);
}

gfxEffectMonitorsTrace s_monitorsTrace = nullptr;

template <class Monitor>
void MonitorCreate(const char* name, const aiMissionSpec* spec)
{
    Monitor::CreateInstance(spec);
    if (s_monitorsTrace != nullptr)
        s_monitorsTrace(name, true);
}

template <class Monitor>
void MonitorDestroy(const char* name)
{
    if (Monitor::GetInstance() == nullptr)
        return;
    Monitor::DestroyInstance();
    if (s_monitorsTrace != nullptr)
        s_monitorsTrace(name, false);
}
} // namespace

gfxEntityEffectsMonitor::gfxEntityEffectsMonitor(const aiMissionSpec* spec, uint32_t capacityTypeMask,
                                                 uint32_t handlerTypeMask)
{
    if (spec == nullptr)
        return;
    m_pool.Reserve(spec->GetEntityCountByMask(capacityTypeMask));
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        if (placement == nullptr || placement->type >= aiEntityType_Count ||
            (handlerTypeMask & MonitorTypeBit(placement->type)) == 0)
            continue;
        const int32_t id = int32_t(placement->entityID);
        m_pool.Enter(id, m_pool.Create(id));
    }
}

gfxVehicleEffectsListener::gfxVehicleEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(spec,
                              MonitorTypeBit(aiEntityType_ComplexVehicle) | MonitorTypeBit(aiEntityType_SimpleVehicle),
                              MonitorTypeBit(aiEntityType_ComplexVehicle) | MonitorTypeBit(aiEntityType_SimpleVehicle))
{
}

gfxTrainEffectsListener::gfxTrainEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(
          spec, MonitorTypeBit(aiEntityType_TrainLocomotive) | MonitorTypeBit(aiEntityType_TrainCarriage),
          MonitorTypeBit(aiEntityType_TrainLocomotive) | MonitorTypeBit(aiEntityType_TrainCarriage))
{
}

gfxShipEffectsListener::gfxShipEffectsListener(const aiMissionSpec* spec)
    : gfxEntityEffectsMonitor(spec, MonitorTypeBit(aiEntityType_Ship),
                              MonitorTypeBit(aiEntityType_Ship) | MonitorTypeBit(aiEntityType_DyingShip))
{
}

void gfxEffectMonitors_SetTrace(gfxEffectMonitorsTrace trace)
{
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
