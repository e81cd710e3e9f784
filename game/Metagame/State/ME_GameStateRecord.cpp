#include "Metagame/State/ME_GameStateRecord.h"

#include "Database/DB_Registration.h"

dbObjectType* meGameStateRecord::GetStaticObjectType()
{
    return dbClassTypeCache<meGameStateRecord>::Get();
}

namespace
{
dbNamedObject* meGameStateRecord_Create(dbObjectType*, void* memory, void*)
{
    if (memory != nullptr)
        return ::new (memory) meGameStateRecord();
    if (meGameStateRecord::s_factory != nullptr)
        return meGameStateRecord::s_factory();
    return new meGameStateRecord();
}
} // namespace

// Registration order is the tools' order, not the members'.
DB_REGISTRATION_BODY(meGameStateRecord, "meGameState", &meGameStateRecord_Create, &dbClass_Destroy<meGameStateRecord>,
                     (void)0)
{
    dbReg.Base<dbNamedObject>();
    DB_ATTRIBUTE(DemoMode);
    DB_ATTRIBUTE(CurrentMission);
    DB_ATTRIBUTE(SelectedPlayerPlane);
    DB_ATTRIBUTE(AutotestPlayerPlane);
    DB_ATTRIBUTE(SelectedCollisionGeometry);
    DB_ATTRIBUTE(SelectedCityScape);
    DB_ATTRIBUTE(FrontendConfigFile);
    DB_ATTRIBUTE(RunAssetViewer);
    DB_ATTRIBUTE(RunUI);
    DB_ATTRIBUTE(RunNetworkUI);
    DB_ATTRIBUTE(NetworkLANMode);
    DB_ATTRIBUTE(NetworkPlayerID);
    DB_ATTRIBUTE(TraceToLogFiles);
    DB_ATTRIBUTE(RunNetwork);
    DB_ATTRIBUTE(EnableTimeBubbleEvents);
    DB_ATTRIBUTE(HostAddress);
    DB_ATTRIBUTE(EnableTerrainASyncLoading);
    DB_ATTRIBUTE(EnableFullScreenEffects);
    DB_ATTRIBUTE(EnableClouds);
    DB_ATTRIBUTE(EnableTerrain);
    DB_ATTRIBUTE(EnableOcean);
    DB_ATTRIBUTE(EnableSound);
    DB_ATTRIBUTE(EnableParticles);
    DB_ATTRIBUTE(EnableCityScape);
    DB_ATTRIBUTE(EnableAADefences);
    DB_ATTRIBUTE(DefaultFOV);
    DB_ATTRIBUTE(CameraStyle);
    DB_ATTRIBUTE(EnableCameraCrosshairAvoidance);
    DB_ATTRIBUTE(CentreCrosshairOnScreen);
    DB_ATTRIBUTE(NetworkPausable);
    DB_ATTRIBUTE(SpecialManoeuvresEnabled);
    DB_ATTRIBUTE(DesignerObjectiveMessagesEnabled);
    DB_ATTRIBUTE(DrawNetworkStatsOnHUD);
    DB_ATTRIBUTE(MaximumVisibleHUDMarkerRange);
    DB_ATTRIBUTE(MinimumVisibleHUDMarkerRange);
    DB_ATTRIBUTE(EnableVisibleUnsafeArea);
    DB_ATTRIBUTE(PressBuild);
    DB_ATTRIBUTE(EnableCheatsMenu);
    DB_ATTRIBUTE(ForceLanguage);
}
