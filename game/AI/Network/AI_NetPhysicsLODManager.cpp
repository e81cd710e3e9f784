/*
 * Registers the level-of-detail record and its bands with the database and checks them before a
 * network mission uses them. Loading goes through Create, which publishes the object as the
 * singleton; CheckForNetworkMission then decides whether its values are usable, and GetBands
 * flattens them into the array that aiNetPhysicsLOD_Plan reads. Destruction withdraws the instance
 * again.
 */
#include "AI/Network/AI_NetPhysicsLODManager.h"

#include <cmath>
#include <new>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(NetPhysicsLODInfo, dbNamedObject)
{
    DB_ATTRIBUTE(MaxDistance);
    DB_ATTRIBUTE(SendFrequency);
}

DB_REGISTRATION_BODY(NetPhysicsLODManager, "NetPhysicsLODManager", &NetPhysicsLODManager::Create,
                     &NetPhysicsLODManager::Destroy, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(LevelsOfDetail);
    DB_ATTRIBUTE(DistanceToDeadPlane);
    DB_ATTRIBUTE(FullUpdateDistanceCoefficient);
}

dbObjectType* NetPhysicsLODInfo::GetStaticObjectType()
{
    return dbClassTypeCache<NetPhysicsLODInfo>::Get();
}

dbObjectType* NetPhysicsLODManager::GetStaticObjectType()
{
    return dbClassTypeCache<NetPhysicsLODManager>::Get();
}

NetPhysicsLODManager::~NetPhysicsLODManager()
{
    // A second object that never became the instance must not clear the first one's registration.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

dbNamedObject* NetPhysicsLODManager::Create(dbObjectType*, void* memory, void*)
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    // Builds in the caller's memory when there is some, else on the heap. The inPlace argument of
    // Destroy has to match that choice, because only the heap object may be deleted.
    NetPhysicsLODManager* manager =
        memory != nullptr ? ::new (memory) NetPhysicsLODManager() : new NetPhysicsLODManager();
    if (manager != nullptr && GetInstance() == nullptr)
        SetInstance(manager);
    return manager;
}

void NetPhysicsLODManager::Destroy(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    auto* manager = static_cast<NetPhysicsLODManager*>(object);
    if (inPlace)
        manager->~NetPhysicsLODManager();
    else
        delete manager;
}

const NetPhysicsLODManager* NetPhysicsLODManager::CheckForNetworkMission()
{
    const NetPhysicsLODManager* manager = GetInstance();
    if (manager == nullptr)
    {
        crLog_Error("NetPhysicsLODManager: no record of the physics send levels of detail (%s); a network mission "
                    "cannot be loaded\n",
                    kPath);
        return nullptr;
    }
    if (manager->LevelsOfDetail.empty())
    {
        crLog_Error("NetPhysicsLODManager: \"LevelsOfDetail\" is empty; a network mission needs at least one band\n");
        return nullptr;
    }
    for (size_t i = 0; i < manager->LevelsOfDetail.size(); ++i)
    {
        const float distance = manager->LevelsOfDetail[i].MaxDistance;
        // Banding compares squares, so a distance of -500 would act like 500, and a distance of 0
        // would never match a group.
        if (!std::isfinite(distance) || !(distance > 0.0f))
        {
            crLog_Error("NetPhysicsLODManager: band %u's \"MaxDistance\" %f is not a positive distance\n", unsigned(i),
                        double(distance));
            return nullptr;
        }
    }
    if (!std::isfinite(manager->DistanceToDeadPlane) || !std::isfinite(manager->FullUpdateDistanceCoefficient))
    {
        crLog_Error("NetPhysicsLODManager: \"DistanceToDeadPlane\" or \"FullUpdateDistanceCoefficient\" is not a "
                    "number\n");
        return nullptr;
    }
    return manager;
}

// With 10 entries, slots 0 to 7 take entries 0 to 7, slot 8 takes entry 9 and the result is 9;
// aiNetPhysicsLOD_Plan then bands by the first 8 and caps by the last. With 8 or fewer, the last
// entry is already the cap. The order is kept, since banding takes the first match.
uint32_t NetPhysicsLODManager::GetBands(aiNetPhysicsLODBand (&bands)[aiNetPhysicsLOD_MaxBands + 1]) const
{
    const uint32_t total = uint32_t(LevelsOfDetail.size());
    const uint32_t used = total < aiNetPhysicsLOD_MaxBands ? total : aiNetPhysicsLOD_MaxBands;
    for (uint32_t i = 0; i < used; ++i)
        bands[i] = {LevelsOfDetail[i].MaxDistance, LevelsOfDetail[i].SendFrequency};
    if (total <= used)
        return used;
    bands[used] = {LevelsOfDetail[total - 1].MaxDistance, LevelsOfDetail[total - 1].SendFrequency};
    return used + 1;
}
