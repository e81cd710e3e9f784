/*
 * Registers the camera-shake record type with the database, finds such records by name and, while
 * the global switch is on, copies a triggered record into the one shared shake state.
 */
#include "Graphics/Cameras/GFX_CameraShake.h"

#include <string>

#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxCameraShakeSettings, dbNamedObject)
{
    DB_ATTRIBUTE(Amplitude);
    DB_ATTRIBUTE(Frequency);
    DB_ATTRIBUTE(Duration);
}

dbObjectType* gfxCameraShakeSettings::GetStaticObjectType()
{
    return dbClassTypeCache<gfxCameraShakeSettings>::Get();
}

namespace
{
bool s_enabled = true;
} // namespace

gfxCameraShakeState& gfxCameraShake_GetState()
{
    static gfxCameraShakeState state;
    return state;
}

void gfxCameraShake_SetEnabled(bool on)
{
    s_enabled = on;
}

bool gfxCameraShake_IsEnabled()
{
    return s_enabled;
}

void gfxCameraShakeSettings::Trigger() const
{
    // Turning shake off blocks new triggers only; a state that is already loaded stays as it is.
    if (!s_enabled)
        return;
    gfxCameraShakeState& state = gfxCameraShake_GetState();
    // The state keeps a pointer to this record beside the copied values, so the record must
    // outlive that use. A new trigger replaces an unfinished one.
    state.settings = this;
    state.amplitude = Amplitude;
    state.frequency = Frequency;
    state.remaining = Duration;
    ++state.triggers;
}

gfxCameraShakeSettings* gfxCameraShake_Find(const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    const std::string path = std::string("global/camera/shakeeffects/") + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // The type is checked before the cast, so an object of another class at that path gives null.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxCameraShakeSettings::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxCameraShakeSettings*>(object);
}
