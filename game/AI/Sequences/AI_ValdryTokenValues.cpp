/*
 * Registers the token values of a mission's deeds as database attributes and finds the record that
 * holds them.
 */
#include "AI/Sequences/AI_ValdryTokenValues.h"

#include "AI/World/AI_EntitySettings.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(ValdryTokenValues, dbNamedObject)
{
    DB_ATTRIBUTE(PrimaryObjective);
    DB_ATTRIBUTE(SecondaryObjective);
    DB_ATTRIBUTE(AceKillBombBay);
    DB_ATTRIBUTE(AceKillPilot);
    DB_ATTRIBUTE(AceKillAmmoBox);
    DB_ATTRIBUTE(AceKillFuelTank);
    DB_ATTRIBUTE(AceKillEngine);
    DB_ATTRIBUTE(AceKillDoubleStrike);
    DB_ATTRIBUTE(AceKillTripleTreat);
    DB_ATTRIBUTE(AceKillDeadEye);
}

dbObjectType* ValdryTokenValues::GetStaticObjectType()
{
    return dbClassTypeCache<ValdryTokenValues>::Get();
}

ValdryTokenValues* ValdryTokenValues_Find()
{
    // The cast relies on the lookup being given this class's own type object. Callers have to
    // handle null, in which case no tokens are counted.
    return static_cast<ValdryTokenValues*>(aiSettings_FindRecord(
        "ValdryTokens/ValdryTokenValues", ValdryTokenValues::GetStaticObjectType(), "no valdry tokens are counted"));
}
