/*
 * Turns the legacy flight records held in each plane's database properties into one process-wide
 * list of flat entries, and hands those entries out by index or by name.
 * lgcyFlightModelData_BuildList walks the plane folder and has lgcyFlightModelData_CopyFromProxy
 * resolve the records; the lookups and lgcyFlightState_Initialise then read the list. It must
 * therefore be built before a lookup can find an entry, and pointers into it do not survive a
 * rebuild or a clear. Write-back runs the other way, from an entry to the plane's properties
 * object, with -1 marking a multiplayer value that follows the single player one.
 */
#include "AI/Flight/AI_LgcY_Physics.h"

#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

// The float fields a legacy record and an entry share, by name.
#define LGCY_FLOAT_FIELDS(X)                                                                                           \
    X(Throttle)                                                                                                        \
    X(YawAmount)                                                                                                       \
    X(RudderAmount)                                                                                                    \
    X(PitchSpeed)                                                                                                      \
    X(LeftRollSpeed)                                                                                                   \
    X(RightRollSpeed)                                                                                                  \
    X(InitialVelocityMag)                                                                                              \
    X(DropTurnAmount)                                                                                                  \
    X(StabalizerDampen)                                                                                                \
    X(EnginePower)                                                                                                     \
    X(AirResist)                                                                                                       \
    X(PitchFast)                                                                                                       \
    X(PitchMedium)                                                                                                     \
    X(PitchSlow)                                                                                                       \
    X(YawFast)                                                                                                         \
    X(YawMedium)                                                                                                       \
    X(YawSlow)                                                                                                         \
    X(RollFast)                                                                                                        \
    X(RollMedium)                                                                                                      \
    X(RollSlow)                                                                                                        \
    X(RudderFast)                                                                                                      \
    X(RudderMedium)                                                                                                    \
    X(RudderSlow)                                                                                                      \
    X(AirBrake)                                                                                                        \
    X(SlowSpeed)                                                                                                       \
    X(MediumSpeed)                                                                                                     \
    X(FastSpeed)                                                                                                       \
    X(Gravity)                                                                                                         \
    X(CruisingSpeed)                                                                                                   \
    X(Mass)                                                                                                            \
    X(WarspeedThrottleScalar)                                                                                          \
    X(WarspeedOverheatTime)                                                                                            \
    X(WarspeedCooldownTime)                                                                                            \
    X(WingSurfaceMovementSpeed)                                                                                        \
    X(TailSurfaceMovementSpeed)                                                                                        \
    X(RudderSurfaceMovementSpeed)                                                                                      \
    X(ThrottleMovementSpeed)                                                                                           \
    X(DiveAttackAngle)                                                                                                 \
    X(DiveAttackTime)                                                                                                  \
    X(DiveAttackThrottle)                                                                                              \
    X(DiveAttackDamageMultiplier)

// Registration and both copy directions expand the same field list, so a new float needs one X
// line plus a member of that name in both the record and the entry. The two structs order their
// members differently (Gravity follows AirResist in the entry), which is why the copies go by name
// and not as a block of memory.
#define LGCY_REGISTER_FIELD(name) DB_ATTRIBUTE(name);

DB_REGISTER_CLASS(lgcyFlightModelDataProxy, dbNamedObject)
{
    // The shared list is in storage order; the hit count closes it.
    LGCY_FLOAT_FIELDS(LGCY_REGISTER_FIELD)
    DB_ATTRIBUTE(DiveAttackHitsToKill);
}

// Both variants are registered as whole records. Nothing here ties them together: the -1 fallback
// from MultiPlayer to SinglePlayer is resolved only when an entry is built.
DB_REGISTER_CLASS(LgcyDeprecatedPhysics, dbNamedObject)
{
    DB_ATTRIBUTE(SinglePlayer);
    DB_ATTRIBUTE(MultiPlayer);
}

dbObjectType* lgcyFlightModelDataProxy::GetStaticObjectType()
{
    return dbClassTypeCache<lgcyFlightModelDataProxy>::Get();
}

dbObjectType* LgcyDeprecatedPhysics::GetStaticObjectType()
{
    return dbClassTypeCache<LgcyDeprecatedPhysics>::Get();
}

namespace
{
typedef std::vector<lgcyFlightModelData, memPoolSTLAllocator<lgcyFlightModelData>> lgcyFlightModelList;

// Made with the start-up registrations above, empty and without storage: its blocks come from the
// pool current then, not from whichever pool is current when the entity manager fills it.
lgcyFlightModelList s_list;

lgcyFlightModelList& List()
{
    return s_list;
}
} // namespace

// The answer comes from the allocator, not from a block, so it holds for an empty list too.
int32_t lgcyFlightModelData_GetListPool()
{
    return s_list.get_allocator().GetPool();
}

// Capacity is not the entry count: it can stay above zero while the list is empty, because clear()
// in lgcyFlightModelData_BuildList keeps the storage and only lgcyFlightModelData_ClearList gives
// it back.
size_t lgcyFlightModelData_GetListCapacity()
{
    return s_list.capacity();
}

// The name is passed in separately because the entry is known by its plane's name, not by that of
// the embedded record. Without a fallback, values are taken as they are, so a -1 in a single
// player record stays -1 in the entry.
void lgcyFlightModelData_CopyFromProxy(const lgcyFlightModelDataProxy& record, const lgcyFlightModelDataProxy* fallback,
                                       const char* name, lgcyFlightModelData& entry)
{
    // Resetting first leaves no value of an earlier use behind, whatever the caller passed in.
    entry = lgcyFlightModelData{};
    crCStr_Copy(entry.name, name != nullptr ? name : "", sizeof(entry.name));
// The match with -1 is exact, so -0.5 or 0 counts as a real value. With a fallback Gravity of 9, a
// record holding -1 gives 9 and one holding 0 gives 0.
#define LGCY_FROM_PROXY(field)                                                                                         \
    entry.field = fallback != nullptr && record.field == -1.0f ? fallback->field : record.field;
    LGCY_FLOAT_FIELDS(LGCY_FROM_PROXY)
#undef LGCY_FROM_PROXY
    entry.DiveAttackHitsToKill = fallback != nullptr && record.DiveAttackHitsToKill == -1 ? fallback->DiveAttackHitsToKill
                                                                                          : record.DiveAttackHitsToKill;
    entry.m_fixed72_5 = 72.5f;
    // Has to follow the field copy, since it needs the resolved Mass: a multiplayer -1 over a
    // single player 4 gives Mass 4 and an inverse of 0.25, where the raw record would give -1.
    // Zero mass is kept out of the division.
    entry.InverseMass = entry.Mass != 0.0f ? 1.0f / entry.Mass : 0.0f;
    entry.m_fixed0_05 = 0.05f;
    entry.m_fixed0_025 = 0.025f;
}

// Reverses lgcyFlightModelData_CopyFromProxy for the shared fields. The name, the fixed values and
// InverseMass have no place in the record and are left out, as they are made anew when the entry
// is next built.
void lgcyFlightModelData_CopyToProxy(const lgcyFlightModelData& entry, const lgcyFlightModelDataProxy* fallback,
                                     lgcyFlightModelDataProxy& record)
{
// With a fallback Mass of 4, an entry Mass of 4 is stored as -1 and goes on following later single
// player edits, while 5 is stored as 5. Without a fallback, each value is stored directly.
#define LGCY_TO_PROXY(field) record.field = fallback != nullptr && entry.field == fallback->field ? -1.0f : entry.field;
    LGCY_FLOAT_FIELDS(LGCY_TO_PROXY)
#undef LGCY_TO_PROXY
    record.DiveAttackHitsToKill = fallback != nullptr && entry.DiveAttackHitsToKill == fallback->DiveAttackHitsToKill
                                      ? -1
                                      : entry.DiveAttackHitsToKill;
}

// Swapping with an empty temporary moves the old storage into it, and the temporary frees that
// storage at the end of the statement; clear() alone would keep the capacity. Handing over the
// list's own allocator keeps the two equal, which a vector swap needs unless allocators are
// swapped along.
void lgcyFlightModelData_ClearList()
{
    // Give the storage back, not only the entries (the empty list keeps the start-up pool).
    lgcyFlightModelList(List().get_allocator()).swap(List());
}

// Entry indices follow the order of the folder's objects with skipped ones left out, so an index
// is only good for the build it came from.
void lgcyFlightModelData_BuildList(bool networkGame)
{
    lgcyFlightModelList& list = List();
    // Emptied before the folder is looked up, so a missing database or folder leaves an empty list
    // and not the last mission's entries.
    list.clear();
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder(gfxSwarmActorPlaneProperties_Folder) : nullptr;
    if (folder == nullptr)
        return;
    dbObjectType* type = gfxSwarmActorPlaneProperties::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        // The type test comes before the static_cast below, which does no check of its own; null
        // slots and objects of other types add no entry.
        const dbNamedObject* object = folder->GetObjectAt(i);
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(type))
            continue;
        const LgcyDeprecatedPhysics& legacy = static_cast<const gfxSwarmActorPlaneProperties*>(object)->PhysicsLGCY;
        lgcyFlightModelData entry;
        // Only the multiplayer record gets a fallback. The single player record is the base
        // itself, so it has nothing to inherit from.
        if (networkGame)
            lgcyFlightModelData_CopyFromProxy(legacy.MultiPlayer, &legacy.SinglePlayer, object->GetName(), entry);
        else
            lgcyFlightModelData_CopyFromProxy(legacy.SinglePlayer, nullptr, object->GetName(), entry);
        list.push_back(entry);
    }
}

const lgcyFlightModelData* lgcyFlightModelData_Get(int32_t index)
{
    const lgcyFlightModelList& list = List();
    if (index < 0 || size_t(index) >= list.size())
    {
        crLog_Fatal("GetFlightModelData() index out of bounds");
        return nullptr;
    }
    return &list[size_t(index)];
}

// A linear scan, so the first of two names differing only in case wins. A null name matches
// nothing and takes the warning path. The 0 returned then is not proof of an entry: the list may
// be empty.
int32_t lgcyFlightModelData_FindIndex(const char* name)
{
    const lgcyFlightModelList& list = List();
    for (size_t i = 0; i < list.size(); ++i)
        if (name != nullptr && crCStr_EqualNoCase(list[i].name, name))
            return int32_t(i);
    crLog_Warning("Unable to find lgcy flight model data for [%s], using the first one instead\n",
                  name != nullptr ? name : "");
    return 0;
}

// An unknown name yields the first entry. On an empty list index 0 is out of bounds as well, so
// the warning is followed by the fatal log and the result is null.
const lgcyFlightModelData* lgcyFlightModelData_Find(const char* name)
{
    return lgcyFlightModelData_Get(lgcyFlightModelData_FindIndex(name));
}

// Unlike lgcyFlightModelData_Get(0), an empty list is answered without a log message.
const lgcyFlightModelData* lgcyFlightModelData_First()
{
    return List().empty() ? nullptr : &List().front();
}

int32_t lgcyFlightModelData_Count()
{
    return int32_t(List().size());
}

// Does not itself touch the list, so the entry there keeps its old values until the list is built
// again.
bool lgcyFlightModelData_Write(const char* planeName, const lgcyFlightModelData& entry, bool networkGame)
{
    gfxSwarmActorPlaneProperties* plane = gfxSwarmActorPlaneProperties_Find(planeName);
    if (plane == nullptr)
    {
        crLog_Warning("Couldn't find [%s] in the database to write it out", planeName != nullptr ? planeName : "");
        return false;
    }
    plane->ApplyLegacyFlightModel(entry, networkGame);
    return true;
}

void lgcyFlightState_Initialise(lgcyFlightState& state, int32_t dataIndex, bool alternateMode,
                                const maVector3D& direction, bool engineOff)
{
    // Value initialisation is what clears the flags and timers; they are not set again below.
    state = lgcyFlightState{};
    state.m_dataIndex = dataIndex;
    state.m_mode = alternateMode ? 7 : 6;
    // An empty list (no plane properties loaded) leaves the direction unscaled rather than
    // failing the player's set-up.
    const lgcyFlightModelList& list = List();
    // The bounds are tested here and not through lgcyFlightModelData_Get, which would log a fatal
    // error for an index outside the list.
    const lgcyFlightModelData* data =
        dataIndex >= 0 && size_t(dataIndex) < list.size() ? &list[size_t(dataIndex)] : nullptr;
    const float scale = state.m_mode != 0 && data != nullptr ? data->InitialVelocityMag : 1.0f;
    // The direction is not normalised, so its length counts: (0, 0, 1) with InitialVelocityMag 50
    // gives (0, 0, 50), and (0, 0, 2) gives (0, 0, 100).
    state.m_velocity = maVector3D(direction.x * scale, direction.y * scale, direction.z * scale);
    state.m_engine = engineOff ? 0.0f : 40.0f;
    // Both matrices start equal and do not take up the direction; only the velocity carries it.
    state.m_orientation = maMatrix4x4_Identity;
    state.m_previousOrientation = maMatrix4x4_Identity;
}

// The state holds an index and no pointer, so it can outlive a rebuild, but it then means
// whichever entry has that slot.
const lgcyFlightModelData* lgcyFlightModelData_GetForRecord(const lgcyFlightState& state)
{
    return lgcyFlightModelData_Get(state.m_dataIndex);
}
