/*
 * Registers the squad as a database class derived from aiPlacement, with Members and Offsets as
 * its attributes, and answers its member queries with false or a zero offset.
 */
#include "AI/AI_VehicleSquad.h"

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiVehicleSquad, aiPlacement)
{
    DB_ATTRIBUTE(Members);
    DB_ATTRIBUTE(Offsets);
}

dbObjectType* aiVehicleSquad::GetStaticObjectType()
{
    return dbClassTypeCache<aiVehicleSquad>::Get();
}

aiVehicleSquad::aiVehicleSquad() = default;
aiVehicleSquad::~aiVehicleSquad() = default;
void aiVehicleSquad::PrepareObject() {}
bool aiVehicleSquad::ListsMember(int32_t) const { return false; }
// Zero for any index; Offsets is not read, so no range check applies.
maVector3D aiVehicleSquad::GetMemberOffset(uint32_t) const { return maVector3D(0.0f, 0.0f, 0.0f); }
void aiVehicleSquad::CheckOffsets() const {}
bool aiVehicleSquad::Serialise(utlSerializer&) { return false; }
