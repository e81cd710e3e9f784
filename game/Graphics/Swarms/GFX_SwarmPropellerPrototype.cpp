/*
 * Registers the propeller records with the database and computes how propellers spin. The angular
 * step reads the common properties in use, blends their two rotation rates by the propeller's
 * speed and divides by the blade count; the wrap then brings an accumulated angle back into one
 * turn. The common record is shared through s_common and can be swapped at run time, which changes
 * the next step computed.
 */
#include "Graphics/Swarms/GFX_SwarmPropellerPrototype.h"

#include <algorithm>
#include <cmath>

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxSwarmActorPropellerCommonProperties, dbNamedObject)
{
    DB_ATTRIBUTE(PropellerRotationsPerSecondMinSpeed);
    DB_ATTRIBUTE(PropellerRotationsPerSecondMaxSpeed);
    DB_ATTRIBUTE(CapPercentageForMinSpeed);
    DB_ATTRIBUTE(TexturePropellerThreshold);
    DB_ATTRIBUTE(GeometryPropellerThreshold);
    DB_ATTRIBUTE(SpeedFallOffRate);
    DB_ATTRIBUTE(PlaneSelectNoseMultiplier);
    DB_ATTRIBUTE(PlaneSelectPropMultiplier);
}

DB_REGISTER_CLASS(gfxSwarmActorPropellerPrototype, dbNamedObject)
{
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(BladeCount);
}

dbObjectType* gfxSwarmActorPropellerCommonProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPropellerCommonProperties>::Get();
}

gfxSwarmActorPropellerCommonProperties::~gfxSwarmActorPropellerCommonProperties() = default;

dbObjectType* gfxSwarmActorPropellerPrototype::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPropellerPrototype>::Get();
}

gfxSwarmActorPropellerPrototype::~gfxSwarmActorPropellerPrototype() = default;

namespace
{
constexpr float s_twoPi = 6.28318530718f;
const gfxSwarmActorPropellerCommonProperties* s_common = nullptr;
}  // namespace

const gfxSwarmActorPropellerCommonProperties& gfxSwarmActorPropeller_GetCommonProperties()
{
    // Built on the first call from the class's field initialisers, so there are usable rates
    // before a record is set or after it is cleared.
    static const gfxSwarmActorPropellerCommonProperties s_defaults;
    return s_common != nullptr ? *s_common : s_defaults;
}

void gfxSwarmActorPropeller_SetCommonProperties(const gfxSwarmActorPropellerCommonProperties* record)
{
    // The record is borrowed, not copied: it must stay alive until another one or null is set.
    s_common = record;
}

float gfxSwarmActorPropeller_GetCapPercentage()
{
    return gfxSwarmActorPropeller_GetCommonProperties().CapPercentageForMinSpeed;
}

int32_t gfxSwarmActorPropeller_GetBladeCount(const gfxSwarmActorPropellerPrototype* prototype)
{
    // A count of zero or less in the data becomes 1, which keeps the division in the angular step
    // valid.
    return prototype != nullptr ? std::max(1, prototype->BladeCount) : 4;
}

float gfxSwarmActorPropeller_GetAngularStep(const gfxSwarmActorPropellerPrototype* prototype, float speed)
{
    const gfxSwarmActorPropellerCommonProperties& common = gfxSwarmActorPropeller_GetCommonProperties();
    // Speed is not clamped, so values outside 0 to 1 extrapolate. With the defaults, speed 0.5
    // gives 29.7 + 0.32 x 0.5 = 29.86 rotations, and with 4 blades a step of about 46.9 radians,
    // more than seven turns.
    const float rotations = common.PropellerRotationsPerSecondMinSpeed +
                            (common.PropellerRotationsPerSecondMaxSpeed - common.PropellerRotationsPerSecondMinSpeed) * speed;
    return rotations * s_twoPi / float(gfxSwarmActorPropeller_GetBladeCount(prototype));
}

float gfxSwarmActorPropeller_WrapAngle(float angle)
{
    // fmod keeps the sign of its input, hence the shift for negatives: -1 stays -1 and becomes
    // about 5.28, while 46.9 becomes about 2.92.
    const float wrapped = std::fmod(angle, s_twoPi);
    return wrapped < 0.0f ? wrapped + s_twoPi : wrapped;
}
