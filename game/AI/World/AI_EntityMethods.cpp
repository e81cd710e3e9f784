// The entity methods callable by name, and the installation of the live entity classes as the
// database's entity types.

#include "AI/World/AI_EntityMethods.h"

#include <cerrno>
#include <cstdlib>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_Anchor.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/Flight/AI_LandMarkEntity.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/World/AI_CrewManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Database/DB_Registration.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Metagame/State/ME_GameState.h"
#include "WeaponSystem/WS_GroundTurrets.h"

namespace
{
typedef dbMethodArguments::Entry aiArgument;

// The kinds used in the method tables below. Each must agree with the reader its function applies
// at the same index: k_bool with BoolOf, k_int with IntOf, k_float with FloatOf and k_text with
// TextOf. Invoke compares a call only with the table row, so a row that says k_int for a value
// read by FloatOf would pass the check and misread the memory.
constexpr int32_t k_bool = dbAttributeKind_Bool;
constexpr int32_t k_int = dbAttributeKind_Int;
constexpr int32_t k_float = dbAttributeKind_Float;
constexpr int32_t k_text = dbAttributeKind_CrString;

// Values of arguments whose kinds were checked.
bool BoolOf(const aiArgument& argument)
{
    return *static_cast<const bool*>(argument.value);
}
int32_t IntOf(const aiArgument& argument)
{
    return *static_cast<const int32_t*>(argument.value);
}
float FloatOf(const aiArgument& argument)
{
    return *static_cast<const float*>(argument.value);
}
// Returns a reference, not a copy, so the c_str() pointers taken from it below point into the
// caller's string and last only as long as that string stays alive and unchanged.
const crString& TextOf(const aiArgument& argument)
{
    return *static_cast<const crString*>(argument.value);
}

bool MethodsIsAircraftKind(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}

// Changes the given bits and keeps all others. With m_stateFlags 5 and flag 4, off gives 1 and on
// leaves 5.
void SetFlag(aiEntity& entity, uint32_t flag, bool on)
{
    entity.m_stateFlags = on ? entity.m_stateFlags | flag : entity.m_stateFlags & ~flag;
}

// ---------------------------------------------------------------------------
// The methods. Each returns true when the call was made.

// The manager's operations report an entity without an id themselves; the call still counts.
bool Activate(aiEntity& entity, const aiArgument*)
{
    entity.Activate();
    return true;
}

bool Spawn(aiEntity& entity, const aiArgument*)
{
    entity.Spawn();
    return true;
}

bool Deactivate(aiEntity& entity, const aiArgument*)
{
    entity.Deactivate();
    return true;
}

bool SetInvulnerable(aiEntity& entity, const aiArgument* arguments)
{
    SetFlag(entity, aiEntityFlag_Invulnerable, BoolOf(arguments[0]));
    return true;
}

bool ForceFirePrimaryWeapon(aiEntity& entity, const aiArgument* arguments)
{
    SetFlag(entity, aiEntityFlag_ForceFirePrimary, BoolOf(arguments[0]));
    return true;
}

// Only the four aircraft kinds taxi; any other entity is left as it is.
bool ForceTaxiFlag(aiEntity& entity, const aiArgument* arguments)
{
    // Both tests must pass: the type field names one of the four kinds, and the object really is
    // an aiAircraftEntity. Otherwise the call does nothing but still returns true.
    if (MethodsIsAircraftKind(entity.type))
        if (aiAircraftEntity* aircraft = dynamic_cast<aiAircraftEntity*>(&entity))
            aircraft->IsTaxiing = BoolOf(arguments[0]);
    return true;
}

bool EnforceSpeedCap(aiEntity& entity, const aiArgument* arguments)
{
    aiEntityControl_EnforceSpeedCap(entity, BoolOf(arguments[0]));
    return true;
}

bool Smoke(aiEntity& entity, const aiArgument* arguments)
{
    entity.ApplySmoke(IntOf(arguments[0]));
    return true;
}

bool Kill(aiEntity& entity, const aiArgument* arguments)
{
    entity.Kill(TextOf(arguments[0]).c_str());
    return true;
}

// "x, y, z": three numbers and nothing else.
bool ParsePoint(const char* text, maVector3D* point)
{
    // Parsed into a local array first, so that the caller's point is written only once the whole
    // text has been accepted.
    float values[3];
    const char* cursor = text;
    for (int32_t i = 0; i < 3; ++i)
    {
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise reject a good number.
        errno = 0;
        values[i] = std::strtof(cursor, &end);
        // No progress means no number at this place, as with an empty text or "1,,3". ERANGE
        // catches a number that a float cannot hold, such as 1e50.
        if (end == cursor || errno == ERANGE)
            return false;
        cursor = end;
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        // A comma must follow the first two numbers but not the third. For "1.5, -2, 30" the
        // cursor stops at each comma and steps over it, and strtof skips the blank after it. "1,
        // 2" fails here on the second pass, where the text ends instead of giving a comma.
        if (i < 2)
        {
            if (*cursor != ',')
                return false;
            ++cursor;
        }
    }
    // Blanks after the third number were already skipped, so "1,2,3 " passes while "1,2,3,4" and
    // "1,2,3m" fail.
    if (*cursor != '\0')
        return false;
    *point = maVector3D(values[0], values[1], values[2]);
    return true;
}

bool PointAt(aiEntity& entity, const aiArgument* arguments)
{
    const char* text = TextOf(arguments[0]).c_str();
    maVector3D point;
    if (!ParsePoint(text, &point))
    {
        dsReportError("script", "aiEntity::PointAt(%d, %s) - the point is not three numbers\n", entity.m_placementID,
                      text);
        // A bad point is reported and the entity is not turned, but the result is still true:
        // false is kept for calls that Invoke refuses.
        return true;
    }
    aiEntityModify::PointAt(entity.GetId(), point);
    return true;
}

// Scripts name the dealee by its placement id.
bool DealDamage(aiEntity& entity, const aiArgument* arguments)
{
    const int32_t placementId = IntOf(arguments[0]);
    const float amount = FloatOf(arguments[1]);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // A missing manager is treated like an unknown placement id, so both end in the report below.
    aiEntity* dealee = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    if (dealee == nullptr)
    {
        dsReportError("script", "Entity_DealDamage(%d, %d, %f) - dealee(%d) not found\n", entity.GetId(), placementId,
                      double(amount), placementId);
        return true;
    }
    // The event carries runtime ids from GetId for both sides, dealer first, and not the placement
    // id that the script passed. The entity the method was called on is the dealer; the damage is
    // taken by the one looked up.
    dealee->TakeDamage(evEvent_DamageEffect(entity.GetId(), dealee->GetId(), amount));
    return true;
}

bool SetSpeed(aiEntity& entity, const aiArgument* arguments)
{
    entity.SetSpeed(FloatOf(arguments[0]));
    return true;
}

bool DropPayload(aiEntity& entity, const aiArgument* arguments)
{
    aiEntityControl_DropPayload(entity, IntOf(arguments[0]));
    return true;
}

// Called in place of DropPayload when the object holds no entity.
void DropPayloadWithoutEntity(const aiArgument* arguments)
{
    // The -1 stands where an entity's id would be. Reading arguments[0] relies on Invoke having
    // checked count and kinds before it calls this.
    dsReportError("script", "Entity::DropPayload(%d, %d) - aircraft entity not found\n", -1, IntOf(arguments[0]));
}

bool DisablePrimaryWeapon(aiEntity& entity, const aiArgument* arguments)
{
    aiEntityControl_DisablePrimaryWeapon(entity, BoolOf(arguments[0]));
    return true;
}

bool ForceManoeuvre(aiEntity& entity, const aiArgument* arguments)
{
    aiEntityControl_ForceManoeuvre(entity, IntOf(arguments[0]), IntOf(arguments[1]), FloatOf(arguments[2]));
    return true;
}

bool EndForcedBehaviour(aiEntity& entity, const aiArgument*)
{
    aiEntityControl_EndForcedBehaviour(entity);
    return true;
}

bool ForceFollowWaypoints(aiEntity& entity, const aiArgument* arguments)
{
    entity.ForceFollowWaypoints(IntOf(arguments[0]), FloatOf(arguments[1]), BoolOf(arguments[2]), IntOf(arguments[3]),
                                FloatOf(arguments[4]), FloatOf(arguments[5]));
    return true;
}

// This entity is the killer; the target is named by its placement id.
bool AceKill(aiEntity& entity, const aiArgument* arguments)
{
    const int32_t placementId = IntOf(arguments[0]);
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* target = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
    if (target == nullptr)
    {
        dsReportError("script", "Entity_AceKill(%d) - killer entity not found\n", placementId);
        return true;
    }
    // The killer goes first, then the target; the two remaining integers are passed on unchanged.
    aiEntityControl_AceKill(entity, *target, IntOf(arguments[1]), IntOf(arguments[2]));
    return true;
}

// Every turret of the entity off.
bool TurnTurretOnOff(aiEntity& entity, const aiArgument*)
{
    // Turrets are addressed by the entity's placement id, not by the runtime id from GetId.
    wsTurrets_TurnOnOff(entity.m_placementID, -1, false, true);
    return true;
}

// One body for four table rows. Pilot selects which crew call is made, Looped is handed to that
// call, and both together select the name used in the error report. Arguments are the crew index,
// the animation's name and a float that is passed on as it is.
template <bool Pilot, bool Looped>
bool PlayCrewAnimation(aiEntity& entity, const aiArgument* arguments)
{
    const int32_t index = IntOf(arguments[0]);
    const char* name = TextOf(arguments[1]).c_str();
    // The name is resolved to an animation number before the crew manager is asked for, so an
    // unknown name is reported even when there is no manager.
    const int32_t animation = aiCrewAnimation_Find(name);
    if (animation == -1)
    {
        const char* function = Pilot ? (Looped ? "PilotPlayAnimationLooped" : "PilotPlayAnimationOnce")
                                     : (Looped ? "GunnerPlayAnimationLooped" : "GunnerPlayAnimationOnce");
        dsReportError("script", "%s(%d, %d, %s) - Animation not loaded!", function, entity.GetId(), index, name);
        return true;
    }
    // Without a crew manager nothing is played or reported, and the call still counts as made.
    if (aiCrewManager* crew = aiCrewManager::GetInstance())
    {
        if (Pilot)
            crew->PlayPilotAnimation(entity.GetId(), index, animation, FloatOf(arguments[2]), Looped);
        else
            crew->PlayGunnerAnimation(entity.GetId(), index, animation, FloatOf(arguments[2]), Looped);
    }
    return true;
}

bool AttachToSpline(aiEntity& entity, const aiArgument* arguments)
{
    // The short form of AttachToSplineWithOffset: same entity call, with zeros for the three
    // integers and the last float.
    entity.AttachToSpline(TextOf(arguments[0]).c_str(), FloatOf(arguments[1]), 0, 0, 0, 0.0f);
    return true;
}

bool AttachToSplineWithOffset(aiEntity& entity, const aiArgument* arguments)
{
    // Argument order must follow the table row: text, float, three integers, float.
    entity.AttachToSpline(TextOf(arguments[0]).c_str(), FloatOf(arguments[1]), IntOf(arguments[2]), IntOf(arguments[3]),
                          IntOf(arguments[4]), FloatOf(arguments[5]));
    return true;
}

bool DetachFromSpline(aiEntity& entity, const aiArgument*)
{
    entity.DetachFromSpline();
    return true;
}

bool SetPosition(aiEntity& entity, const aiArgument* arguments)
{
    entity.SetPosition(maVector3D(FloatOf(arguments[0]), FloatOf(arguments[1]), FloatOf(arguments[2])), true);
    return true;
}

bool StartSmokeTrail(aiEntity& entity, const aiArgument* arguments)
{
    // The unchecked cast holds because these two functions are listed only in k_aircraftMethods.
    // That table is registered with aircraftOnly set, so Invoke has already confirmed the class.
    // Listing them in k_entityMethods would remove that guarantee.
    static_cast<aiAircraftEntity&>(entity).StartSmokeTrail(IntOf(arguments[0]));
    return true;
}

bool StopSmokeTrail(aiEntity& entity, const aiArgument*)
{
    static_cast<aiAircraftEntity&>(entity).StopSmokeTrail();
    return true;
}

// ---------------------------------------------------------------------------
// The tables

typedef bool (*aiEntityMethodFunction)(aiEntity& entity, const aiArgument* arguments);
typedef void (*aiMissingEntityFunction)(const aiArgument* arguments);

// One row describes one callable method: its name, how many arguments it needs, their kinds in
// order, and the function to run.
struct aiEntityMethodSpec
{
    const char* name;
    int32_t count;
    // Only the first count entries are compared with a call; the rest stay zero. Six is the upper
    // limit, reached by ForceFollowWaypoints and AttachToSplineWithOffset. A longer parameter list
    // needs a larger array here.
    int32_t kinds[6];
    aiEntityMethodFunction function;
    // Reports a call on an object that holds no entity (the call then counts as made).
    aiMissingEntityFunction missing = nullptr;
};

// The array size comes from a constant, so a new row needs that constant raised as well. A
// constant larger than the number of rows would leave zeroed rows at the end, with null name and
// function, and AddMethods would register those too. The position of a row is also the index that
// aiEntityMethods_GetEntityMethodName takes.
const aiEntityMethodSpec k_entityMethods[aiEntityMethods_EntityCount] = {
    {"SetSpeed", 1, {k_float}, &SetSpeed},
    {"Activate", 0, {}, &Activate},
    {"Spawn", 0, {}, &Spawn},
    {"Deactivate", 0, {}, &Deactivate},
    {"SetInvulnerable", 1, {k_bool}, &SetInvulnerable},
    {"DropPayload", 1, {k_int}, &DropPayload, &DropPayloadWithoutEntity},
    {"ForceFirePrimaryWeapon", 1, {k_bool}, &ForceFirePrimaryWeapon},
    {"DisablePrimaryWeapon", 1, {k_bool}, &DisablePrimaryWeapon},
    {"ForceManoeuvre", 3, {k_int, k_int, k_float}, &ForceManoeuvre},
    {"ForceTaxiFlag", 1, {k_bool}, &ForceTaxiFlag},
    {"EnforceSpeedCap", 1, {k_bool}, &EnforceSpeedCap},
    {"EndForcedBehaviour", 0, {}, &EndForcedBehaviour},
    {"ForceFollowWaypoints", 6, {k_int, k_float, k_bool, k_int, k_float, k_float}, &ForceFollowWaypoints},
    {"Smoke", 1, {k_int}, &Smoke},
    {"Kill", 1, {k_text}, &Kill},
    {"AceKill", 3, {k_int, k_int, k_int}, &AceKill},
    {"PointAt", 1, {k_text}, &PointAt},
    {"TurnTurretOnOff", 0, {}, &TurnTurretOnOff},
    {"DealDamage", 2, {k_int, k_float}, &DealDamage},
    {"PilotPlayAnimationOnceFromTime", 3, {k_int, k_text, k_float}, &PlayCrewAnimation<true, false>},
    {"GunnerPlayAnimationOnceFromTime", 3, {k_int, k_text, k_float}, &PlayCrewAnimation<false, false>},
    {"PilotPlayAnimationLoopedFromTime", 3, {k_int, k_text, k_float}, &PlayCrewAnimation<true, true>},
    {"GunnerPlayAnimationLoopedFromTime", 3, {k_int, k_text, k_float}, &PlayCrewAnimation<false, true>},
    {"AttachToSpline", 2, {k_text, k_float}, &AttachToSpline},
    {"AttachToSplineWithOffset", 6, {k_text, k_float, k_int, k_int, k_int, k_float}, &AttachToSplineWithOffset},
    {"DetachFromSpline", 0, {}, &DetachFromSpline},
    {"SetPosition", 3, {k_float, k_float, k_float}, &SetPosition},
};

// Methods that work only on an aiAircraftEntity. Their functions cast without a check, so this
// table must be registered with aircraftOnly true.
const aiEntityMethodSpec k_aircraftMethods[aiEntityMethods_AircraftCount] = {
    {"StartSmokeTrail", 1, {k_int}, &StartSmokeTrail},
    {"StopSmokeTrail", 0, {}, &StopSmokeTrail},
};

// One method of a table: checks the arguments, then calls its function on the entity.
class aiEntityMethodType final : public dbMethodType
{
public:
    aiEntityMethodType(const aiEntityMethodSpec& spec, bool aircraftOnly)
        : dbMethodType(spec.name, spec.count), m_spec(spec), m_aircraftOnly(aircraftOnly)
    {
        SetParameterKinds(spec.kinds);
    }

    bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const override
    {
        // Too few arguments refuse the call, extra ones are ignored. For DealDamage, which takes
        // an int and a float, one int is refused here and two ints fail in the loop at index 1. An
        // int, a float and a bool run, with the bool unread.
        if (arguments.count < m_spec.count)
            return false;
        // This check lets the methods dereference argument values without tests of their own, so
        // it has to come before both the missing handler and the function itself.
        for (int32_t i = 0; i < m_spec.count; ++i)
            if (arguments.entries[i].kind != m_spec.kinds[i] || arguments.entries[i].value == nullptr)
                return false;
        // Plain records (a database without the live classes) have no methods to run.
        aiEntity* entity = dynamic_cast<aiEntity*>(object);
        // Only a null object takes this path. An object that exists but is no aiEntity falls
        // through to the refusal below, even for DropPayload, the one row with a handler.
        if (entity == nullptr && object == nullptr && m_spec.missing != nullptr)
        {
            m_spec.missing(arguments.entries);
            return true;
        }
        // False tells the caller that no method ran. A null object gets here too when its row has
        // no handler, since dynamic_cast turns null into null.
        if (entity == nullptr || (m_aircraftOnly && dynamic_cast<aiAircraftEntity*>(entity) == nullptr))
            return false;
        return m_spec.function(*entity, arguments.entries);
    }

private:
    // A reference, not a copy: the row must outlive this object. The two tables meet this because
    // they are static.
    const aiEntityMethodSpec& m_spec;
    bool m_aircraftOnly;
};

// Gives a type one method object per table row. A null type is skipped, so registration may run
// before the type exists and be repeated later.
void AddMethods(dbObjectType* type, const aiEntityMethodSpec* table, int32_t count, bool aircraftOnly)
{
    // Once per type: a registry filled anew has types without methods.
    if (type == nullptr || type->GetMethodCount() != 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        type->AddMethod(new aiEntityMethodType(table[i], aircraftOnly));
}

// At start-up, whichever of the types and this file comes first.
struct aiEntityMethodsStartUp
{
    // Hands over only the function's address; no method is added at this point. The hook and
    // aiEntity_InstallDatabaseClass both lead to the same registration.
    aiEntityMethodsStartUp() { aiEntityTypes_SetRegistrationHook(&aiEntityMethods_Register); }
};
// Exists for its constructor alone, which runs during static initialisation.
aiEntityMethodsStartUp s_startUp;
} // namespace

// May be called repeatedly: AddMethods passes over a type that already has methods, so a second
// call adds no duplicates, while a type that has been created anew is filled again.
void aiEntityMethods_Register()
{
    // The flag differs between the two calls: entity methods accept any aiEntity, whereas aircraft
    // methods make Invoke also test for aiAircraftEntity.
    AddMethods(aiEntityTypes_GetObjectType(aiEntityClass_Entity), k_entityMethods, aiEntityMethods_EntityCount, false);
    AddMethods(aiEntityTypes_GetObjectType(aiEntityClass_Aircraft), k_aircraftMethods, aiEntityMethods_AircraftCount,
               true);
}

// Null for an index outside the table, so a caller can count up from 0 until null comes back. The
// returned text belongs to the static table and must not be freed.
const char* aiEntityMethods_GetEntityMethodName(int32_t index)
{
    return index >= 0 && index < aiEntityMethods_EntityCount ? k_entityMethods[index].name : nullptr;
}

const char* aiEntityMethods_GetAircraftMethodName(int32_t index)
{
    return index >= 0 && index < aiEntityMethods_AircraftCount ? k_aircraftMethods[index].name : nullptr;
}

// Sets, for each entity class listed, the function that creates its live C++ object, then makes
// sure the methods are registered. Invoke needs objects of these classes: its dynamic_cast refuses
// a plain record, so the create functions have to be in place before the objects that scripts will
// call are created.
void aiEntity_InstallDatabaseClass()
{
    // Each class constant must be paired with its own C++ class. A wrong pairing would still
    // compile, because the template accepts the class independently of the constant beside it.
    aiEntityTypes_SetCreateFunction(aiEntityClass_Entity, &dbClass_Create<aiEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Aircraft, &dbClass_Create<aiAircraftEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_PlayerAircraft, &dbClass_Create<aiPlayerAircraftEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Building, &dbClass_Create<aiBuildingEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_FlakGun, &dbClass_Create<aiFlakGunEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_LandMark, &dbClass_Create<aiLandMarkEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Ship, &dbClass_Create<aiShipEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Spotlight, &dbClass_Create<aiSpotlightEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_TrainCarriage, &dbClass_Create<aiTrainCarriageEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_TrainLocomotive, &dbClass_Create<aiTrainLocomotiveEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Vehicle, &dbClass_Create<aiVehicleEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_LittlePeopleGroup, &dbClass_Create<aiLittlePeopleGroupEntity>);
    aiEntityTypes_SetCreateFunction(aiEntityClass_Anchor, &dbClass_Create<aiAnchor>);
    // Covers the case where the types exist but have no methods yet; if the hook has already
    // filled them, this changes nothing.
    aiEntityMethods_Register();
}
