#pragma once
// The physics send levels of detail, "/global/network/netphysicslod": the distance bands (nearest
// first) and the two distances that tune them. A database object that is also the singleton: the
// database's allocation function makes the object it loads the instance (a second one while the
// first lives is the singleton error); its destruction clears it.

#include <cstdint>

#include "AI/Network/AI_NetPhysicsLOD.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Utility/CR_Singleton.h"

class NetPhysicsLODInfo : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~NetPhysicsLODInfo() override {}

    float MaxDistance = 0.0f;
    uint32_t SendFrequency = 0;
};

class NetPhysicsLODManager : public dbNamedObject, public crSingleton<NetPhysicsLODManager>
{
public:
    static constexpr const char* kPath = "/global/network/netphysicslod";
    // The distance flown before a full update is this coefficient times the physics object's
    // base distance; used when a record gives none.
    static constexpr float kDefaultFullUpdateDistanceCoefficient = 10.0f;

    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    NetPhysicsLODManager() = default;
    ~NetPhysicsLODManager() override;

    static dbNamedObject* Create(dbObjectType* type, void* memory, void* user);
    static void Destroy(dbNamedObject* object, bool inPlace);

    // The manager a network mission may use: the instance when it holds at least one band whose
    // distance is a positive number; otherwise null, with the reason logged as an error.
    static const NetPhysicsLODManager* CheckForNetworkMission();

    // The bands as the send plan takes them: the first 8 entries, then the last entry when there
    // are more (it caps every group); the count written.
    uint32_t GetBands(aiNetPhysicsLODBand (&bands)[aiNetPhysicsLOD_MaxBands + 1]) const;

    dbVector<NetPhysicsLODInfo> LevelsOfDetail;
    float DistanceToDeadPlane = aiNetPhysicsLOD_DefaultDistanceToDeadPlane;
    float FullUpdateDistanceCoefficient = kDefaultFullUpdateDistanceCoefficient;
};
