#pragma once
// The valdry-token values: how many tokens each notable deed of a mission is worth. One record,
// "ValdryTokenValues" in the folder "ValdryTokens" of the game data.

#include <cstdint>

#include "Database/DB_NamedObject.h"

class dbObjectType;

class ValdryTokenValues : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    ValdryTokenValues() = default;
    ~ValdryTokenValues() override {}

    int32_t PrimaryObjective = 0;
    int32_t SecondaryObjective = 0;
    int32_t AceKillBombBay = 0;
    int32_t AceKillPilot = 0;
    int32_t AceKillAmmoBox = 0;
    int32_t AceKillFuelTank = 0;
    int32_t AceKillEngine = 0;
    int32_t AceKillDoubleStrike = 0;
    int32_t AceKillTripleTreat = 0;
    int32_t AceKillDeadEye = 0;
};

// "ValdryTokens/ValdryTokenValues", or null when missing or of another type.
ValdryTokenValues* ValdryTokenValues_Find();
