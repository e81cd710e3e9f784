#pragma once
// The effect monitors a mission creates beside the planes' (which lives in GFX_PlaneEffects.h),
// and their creation, restart and tear-down in the level's orders. The ship, train and vehicle
// monitors keep one record per entity of their kinds that the mission lists; the records start
// no effects yet.

#include <cstdint>

#include "Graphics/Effects/GFX_EffectsHandlerPool.h"
#include "Utility/CR_Singleton.h"

class aiMissionSpec;

// What a ship, train or vehicle monitor keeps for one of its entities.
struct gfxEntityEffectsRecord
{
    explicit gfxEntityEffectsRecord(int32_t id) : entityId(id) {}
    int32_t entityId;
};

// A monitor with a pool of records for the listed entities of its kinds: the pool's capacity is
// the mission's count of the capacity kinds; every placement of a handler kind gets a record.
class gfxEntityEffectsMonitor
{
public:
    gfxEntityEffectsRecord* GetRecord(int32_t entityId) const { return m_pool.Find(entityId); }
    const gfxEffectsHandlerPool<gfxEntityEffectsRecord>& GetPool() const { return m_pool; }

protected:
    gfxEntityEffectsMonitor(const aiMissionSpec* spec, uint32_t capacityTypeMask, uint32_t handlerTypeMask);

private:
    gfxEffectsHandlerPool<gfxEntityEffectsRecord> m_pool;
};

class gfxProjectileEffectsListener : public crSingleton<gfxProjectileEffectsListener>
{
public:
    explicit gfxProjectileEffectsListener(const aiMissionSpec* = nullptr) {}
};
class gfxCityscapeEffectsListener : public crSingleton<gfxCityscapeEffectsListener>
{
public:
    explicit gfxCityscapeEffectsListener(const aiMissionSpec* = nullptr) {}
};
class gfxLandMarksEffectsListener : public crSingleton<gfxLandMarksEffectsListener>
{
public:
    explicit gfxLandMarksEffectsListener(const aiMissionSpec* = nullptr) {}
};
// Complex and simple vehicles.
class gfxVehicleEffectsListener : public crSingleton<gfxVehicleEffectsListener>, public gfxEntityEffectsMonitor
{
public:
    explicit gfxVehicleEffectsListener(const aiMissionSpec* spec = nullptr);
};
// Locomotives and carriages.
class gfxTrainEffectsListener : public crSingleton<gfxTrainEffectsListener>, public gfxEntityEffectsMonitor
{
public:
    explicit gfxTrainEffectsListener(const aiMissionSpec* spec = nullptr);
};
// Ships (sized by the ships; dying ships listed as such get records too).
class gfxShipEffectsListener : public crSingleton<gfxShipEffectsListener>, public gfxEntityEffectsMonitor
{
public:
    explicit gfxShipEffectsListener(const aiMissionSpec* spec = nullptr);
};

// The level load's creation: planes, projectiles, cityscape, landmarks, vehicles, trains, ships.
void gfxEffectMonitors_Create(const aiMissionSpec* spec);
// A mission restart: every monitor destroyed, then made again in the order planes, projectiles,
// cityscape, landmarks, vehicles, ships, trains.
void gfxEffectMonitors_Restart(const aiMissionSpec* spec);
// The level tear-down: cityscape, landmarks, projectiles, planes, vehicles, trains, ships.
void gfxEffectMonitors_Destroy();
// Told of each monitor made (true) or destroyed (false) by the three calls above, by class name.
using gfxEffectMonitorsTrace = void (*)(const char* monitor, bool created);
void gfxEffectMonitors_SetTrace(gfxEffectMonitorsTrace trace);
