#pragma once
// The sound records of ships (a ship record's ShipSoundType) and ground vehicles (a vehicle
// record's AudioProperties): their hit sounds and engine loop, and a ship's damage alarm.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"

namespace SNV
{
class SoundProperties;
}
class soDamageType;

class soShipType : public dbNamedObject
{
    DB_DECLARE_CLASS(soShipType);

public:
    soDamageType* DamageType = nullptr;
    SNV::SoundProperties* Engine_Properties = nullptr;
    SNV::SoundProperties* Alarm_Properties = nullptr;
};

class soVehicleType : public dbNamedObject
{
    DB_DECLARE_CLASS(soVehicleType);

public:
    soDamageType* DamageType = nullptr;
    SNV::SoundProperties* Engine_Properties = nullptr;
};
