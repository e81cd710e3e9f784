/*
 * Registers five tuning attributes with the database and hands a field of view back unchanged. The
 * find function returns null, so callers must cope without a correlation object.
 */
#include "AI/AI_SpeedFOVCorrelation.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(aiSpeedFOVCorrelation, dbNamedObject)
{
    DB_ATTRIBUTE(ScalePercent);
    DB_ATTRIBUTE(WarspeedExtraPercent);
    DB_ATTRIBUTE(Smoothing);
    DB_ATTRIBUTE(ZoomIn);
    DB_ATTRIBUTE(EnableInLoockback);
}

dbObjectType* aiSpeedFOVCorrelation::GetStaticObjectType()
{
    return dbClassTypeCache<aiSpeedFOVCorrelation>::Get();
}

// The range is not stored, so calling this before or after Update makes no difference.
void aiSpeedFOVCorrelation::SetSpeedRange(float, float, float) {}

void aiSpeedFOVCorrelation::Update(float) {}

float aiSpeedFOVCorrelation::ApplyToFieldOfView(float fieldOfView) const
{
    return fieldOfView;
}

aiSpeedFOVCorrelation* aiSpeedFOVCorrelation_Find()
{
    return nullptr;
}
