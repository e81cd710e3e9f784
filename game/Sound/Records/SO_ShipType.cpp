/*
 * Describes the ship and vehicle sound records to the database, including the full types that
 * their header only forward-declares.
 */
#include "Sound/Records/SO_ShipType.h"

#include "Sound/SNV_SoundProperties.h"
#include "Sound/Records/SO_PlaneType.h"

DB_REGISTER_CLASS(soShipType, dbNamedObject)
{
    DB_ATTRIBUTE(Alarm_Properties);
    DB_ATTRIBUTE(Engine_Properties);
    DB_ATTRIBUTE(DamageType);
}

DB_REGISTER_CLASS(soVehicleType, dbNamedObject)
{
    DB_ATTRIBUTE(Engine_Properties);
    DB_ATTRIBUTE(DamageType);
}
