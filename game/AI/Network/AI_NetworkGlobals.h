#pragma once
// The tuning record of networked play, "/global/network/globals": a database object that is at
// the same time the process-wide singleton. The database's allocation function makes the
// object it loads the singleton (a second one while the first lives is the singleton error);
// its destruction function deletes it and clears the singleton.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Utility/CR_Singleton.h"

class aiNetworkGlobals : public dbNamedObject, public crSingleton<aiNetworkGlobals>
{
public:
    static constexpr const char* kPath = "/global/network/globals";

    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiNetworkGlobals() = default;
    ~aiNetworkGlobals() override;

    // The object at kPath when it is an aiNetworkGlobals; null when the path is missing or holds
    // another type.
    static const aiNetworkGlobals* FindAtPath();

    // The database's allocation and destruction functions.
    static dbNamedObject* Create(dbObjectType* type, void* memory, void* user);
    static void Destroy(dbNamedObject* object, bool inPlace);

    float TurretFreedomOfMovement = 0.5f;
    float BomberEngineLossControlHandicap = 0.4f;
    float TurretCyclingTime = 1.5f;
    uint32_t KillsRequiredForAceMode = 5;
    float MultiplayerBombCameraTurnRate = 0.4f;
    float MinimumSpawnDistanceFromOthers = 1000.0f;
    float RespawnTime = 8.0f;
    float RespawnTimeSurvivor = 15.0f;
    float PlayerHealthMultiplierSurvivor = 1.5f;
    float PlayerTerrainBounceAfterTime = 0.0f;
    bool AutomatedTesting = false;
};
