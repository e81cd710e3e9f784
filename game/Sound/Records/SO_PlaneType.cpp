/*
 * Describes the aircraft sound records to the database: engine, hit sounds, and the plane type
 * that points to one of each. The engine's tuning numbers are registered with a change callback,
 * its sounds and event path without one. When the database reports an edit of a tuning number, the
 * callback writes a trace line and changes nothing itself.
 */
#include "Sound/Records/SO_PlaneType.h"

#include "Sound/SNV_SoundProperties.h"
#include "Tracing/CR_Log.h"

namespace
{
// A live edit of an engine's tuning number: read again at the engine's next update.
void soPlaneEngineTypeTuningChanged(const dbAttributeChangeInfo* info)
{
    // The attribute type may be null, in which case an empty name is logged; info itself is read
    // unchecked and must be valid.
    crLog_Trace("audio", "soPlaneEngineType: Received database real-time-update for attribute <%s>.\n",
                info->attributeType != nullptr ? info->attributeType->GetName() : "");
}
} // namespace

DB_REGISTER_CLASS(soPlaneEngineType, dbNamedObject)
{
    // One callback serves the thirteen tuning numbers, and the log line tells them apart by
    // attribute name.
    const dbAttributeChangeCallback tuning = &soPlaneEngineTypeTuningChanged;
    DB_ATTRIBUTE_NOTIFY(RPMFractionMinimum, tuning);
    DB_ATTRIBUTE_NOTIFY(RPMFractionMinimumInAir, tuning);
    DB_ATTRIBUTE_NOTIFY(RPMSmooth, tuning);
    // The list does not follow the class's declaration order: LoadDefault is fourth here and
    // eighth there.
    DB_ATTRIBUTE_NOTIFY(LoadDefault, tuning);
    DB_ATTRIBUTE_NOTIFY(LoadSmooth, tuning);
    DB_ATTRIBUTE_NOTIFY(LoadScale, tuning);
    DB_ATTRIBUTE_NOTIFY(ThrottleMaxRPM, tuning);
    DB_ATTRIBUTE_NOTIFY(ThrottleTimeToMaxRPM, tuning);
    DB_ATTRIBUTE_NOTIFY(ThrottleAttackRate, tuning);
    DB_ATTRIBUTE_NOTIFY(ThrottleDecayRate, tuning);
    DB_ATTRIBUTE_NOTIFY(LoadDecayTime, tuning);
    DB_ATTRIBUTE_NOTIFY(LoadMinMaxVariation, tuning);
    DB_ATTRIBUTE_NOTIFY(LoadFullThrottleAttackTime, tuning);
    // From here on the attributes have no callback, so an edit of them leaves no trace line from
    // this code.
    DB_ATTRIBUTE(Backfire_Properties);
    DB_ATTRIBUTE(Startup_Properties);
    DB_ATTRIBUTE(EngineEventPath);
    DB_ATTRIBUTE(WarSpeed_Properties);
}

// The attributes are pointers to sound records, so several damage slots can share one sound.
DB_REGISTER_CLASS(soDamageType, dbNamedObject)
{
    DB_ATTRIBUTE(DamageRicochet_Properties);
    DB_ATTRIBUTE(Player_DamageWood_MachineGun_Properties);
    DB_ATTRIBUTE(Player_DamageGlass_MachineGun_Properties);
    DB_ATTRIBUTE(Player_DamageMetal_MachineGun_Properties);
    DB_ATTRIBUTE(Player_DamageWood_Cannon_Properties);
    DB_ATTRIBUTE(Player_DamageGlass_Cannon_Properties);
    DB_ATTRIBUTE(Player_DamageMetal_Cannon_Properties);
    DB_ATTRIBUTE(DamageWood_Properties);
    DB_ATTRIBUTE(DamageGlass_Properties);
    DB_ATTRIBUTE(DamageMetal_Properties);
    DB_ATTRIBUTE(DamageCollision_Properties);
    DB_ATTRIBUTE(DamageFlak_Properties);
}

DB_REGISTER_CLASS(soPlaneType, dbNamedObject)
{
    DB_ATTRIBUTE(WindEventPath);
    DB_ATTRIBUTE(DiveEventPath);
    DB_ATTRIBUTE(ClimbEventPath);
    // Links to the two records registered above, which lets several plane types share an engine or
    // a damage set.
    DB_ATTRIBUTE(PlaneEngineType);
    DB_ATTRIBUTE(DamageType);
    DB_ATTRIBUTE(AI_EngineEventPath);
    DB_ATTRIBUTE(DiveCreak_Properties);
    DB_ATTRIBUTE(Flyby_Properties);
}
