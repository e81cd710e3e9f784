#pragma once
// The game state's database record: the switches and choices stored as the database object
// "GameState". The game's meGameState adds the run-time members; the database tools create the
// record alone.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "String/CR_String.h"

class meGameStateRecord : public dbNamedObject
{
public:
    meGameStateRecord() : dbNamedObject("GameState") {}
    ~meGameStateRecord() override {}

    // The registered type "meGameState".
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Makes what the database creates for "meGameState": the game installs its own game state,
    // the tools get the record alone.
    typedef meGameStateRecord* (*Factory)();
    static inline Factory s_factory = nullptr;

    bool DemoMode = false;
    crString CurrentMission;
    crString SelectedPlayerPlane;
    crString AutotestPlayerPlane;
    crString SelectedCollisionGeometry;
    crString SelectedCityScape;
    crString FrontendConfigFile;
    bool RunAssetViewer = false;
    bool RunUI = true;
    bool RunNetworkUI = false;
    bool NetworkLANMode = false;
    uint32_t NetworkPlayerID = 0;
    bool TraceToLogFiles = false;
    int32_t CameraStyle = 0;
    bool EnableCameraCrosshairAvoidance = true;
    bool CentreCrosshairOnScreen = true;
    bool NetworkPausable = false;
    bool SpecialManoeuvresEnabled = true;
    bool DesignerObjectiveMessagesEnabled = false;
    bool PressBuild = false;
    bool RunNetwork = false;
    bool EnableTimeBubbleEvents = false;
    crString HostAddress{"127.0.0.1"};
    bool EnableCheatsMenu = false;
    bool EnableTerrainASyncLoading = true;
    bool EnableFullScreenEffects = true;
    bool EnableClouds = true;
    bool EnableTerrain = true;
    bool EnableOcean = true;
    bool EnableSound = true;
    bool EnableParticles = true;
    bool EnableCityScape = true;
    bool EnableAADefences = true;
    bool DrawNetworkStatsOnHUD = false;
    float DefaultFOV = 50.0f;
    float MaximumVisibleHUDMarkerRange = 4000.0f;
    float MinimumVisibleHUDMarkerRange = 1.0f;
    bool EnableVisibleUnsafeArea = false;
    crString ForceLanguage;
};
