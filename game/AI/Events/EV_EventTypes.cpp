/*
 * Builds two tables from the EV_EVENT_TYPES list, one of names and one of default constructors,
 * and indexes both by event number behind a range check. Two payload records have their
 * out-of-line helpers below.
 */
#include "AI/Events/EV_EventTypes.h"

#include <new>

namespace
{
const char* const k_evEventTypeNames[evEventType_Count] = {
#define EV_EVENT_NAME(number, name) "evEvent_" #name,
    EV_EVENT_TYPES(EV_EVENT_NAME)
#undef EV_EVENT_NAME
};

template <class Payload>
void SetDefaultPayload(void* payload)
{
    // Placement new runs the payload's member initialisers in the caller's storage, which must be
    // large enough and aligned for that type.
    new (payload) Payload();
}

typedef void (*evEventDefaultFunction)(void* payload);
const evEventDefaultFunction k_evEventDefaults[evEventType_Count] = {
#define EV_EVENT_DEFAULT(number, name) SetDefaultPayload<evEvent_##name>,
    EV_EVENT_TYPES(EV_EVENT_DEFAULT)
#undef EV_EVENT_DEFAULT
};
}  // namespace

const char* evEventType_GetName(int32_t type)
{
    return type >= 0 && type < evEventType_Count ? k_evEventTypeNames[type] : nullptr;
}

bool evEvent_SetDefault(int32_t type, void* payload)
{
    if (type < 0 || type >= evEventType_Count)
        return false;
    k_evEventDefaults[type](payload);
    return true;
}

int32_t evEvent_CityscapeDamage::SizeClassOfWeapon(int32_t weaponKind)
{
    switch (weaponKind)
    {
    case 1:
    case 2:
    case 9:
        return 1;
    case 3:
    case 4:
    case 5:
    case 8:
        return 2;
    default:
        return 3;
    }
}

void evEvent_RecycleEntities::SetEntities(const int32_t* ids, int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxEntities)
        count = kMaxEntities;
    for (int32_t i = 0; i < count; ++i)
        entityIds[i] = ids[i];
    // A full list of 64 has no terminator, so readers must also stop at kMaxEntities.
    if (count < kMaxEntities)
        entityIds[count] = -1;
}
