/*
 * Finds named shake records and loads them into the one periodic shake that all callers share.
 * Apply copies a record's bounds into that shared state and restarts it, unless a file-wide switch
 * is off. The records themselves are not changed by this.
 */
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"

#include <string>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxCameraShakeSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Duration);
    DB_ATTRIBUTE(MinPosX);
    DB_ATTRIBUTE(MaxPosX);
    DB_ATTRIBUTE(MinPosY);
    DB_ATTRIBUTE(MaxPosY);
    DB_ATTRIBUTE(MinTargetX);
    DB_ATTRIBUTE(MaxTargetX);
    DB_ATTRIBUTE(MinTargetY);
    DB_ATTRIBUTE(MaxTargetY);
    DB_ATTRIBUTE(MinFreq);
    DB_ATTRIBUTE(MaxFreq);
}

dbObjectType* gfxCameraShakeSettings::GetStaticObjectType()
{
    return dbClassTypeCache<gfxCameraShakeSettings>::Get();
}

namespace
{
bool s_gfxPeriodicShakeEnabled = true;
} // namespace

// Created on the first call and returned by reference, so what Apply writes is seen by every
// holder of the reference.
gfxPeriodicCameraShake& gfxCamera_GetPeriodicShake()
{
    static gfxPeriodicCameraShake shake;
    return shake;
}

void gfxCamera_EnablePeriodicShakeSettings()
{
    s_gfxPeriodicShakeEnabled = true;
}

// Only later Apply calls are blocked; a shake already loaded keeps its bounds and duration.
void gfxCamera_DisablePeriodicShakeSettings()
{
    s_gfxPeriodicShakeEnabled = false;
}

bool gfxCamera_IsPeriodicShakeEnabled()
{
    return s_gfxPeriodicShakeEnabled;
}

void gfxCameraShakeSettings::Apply() const
{
    if (!s_gfxPeriodicShakeEnabled)
        return;
    gfxPeriodicCameraShake& shake = gfxCamera_GetPeriodicShake();
    shake.positionMinX = MinPosX;
    shake.positionMaxX = MaxPosX;
    shake.positionMinY = MinPosY;
    shake.positionMaxY = MaxPosY;
    shake.targetMinX = MinTargetX;
    shake.targetMaxX = MaxTargetX;
    shake.targetMinY = MinTargetY;
    shake.targetMaxY = MaxTargetY;
    // The two Freq values are copied unconverted as bounds of the interval between kicks.
    shake.intervalMin = MinFreq;
    shake.intervalMax = MaxFreq;
    shake.duration = Duration;
    // Drops whatever wait was left over from the previous shake.
    shake.countdown = -1.0f;
    // The clock keeps running and is not reset, so the start is noted relative to it: applied at
    // clock 12, the shake starts at 12.
    shake.startTime = shake.clock;
}

gfxCameraShakeSettings* gfxCameraShake_Find(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    const std::string path = std::string("global/camera/shakeeffects/") + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // The static cast below is only valid for an object of this type or one derived from it.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxCameraShakeSettings::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxCameraShakeSettings*>(object);
}
