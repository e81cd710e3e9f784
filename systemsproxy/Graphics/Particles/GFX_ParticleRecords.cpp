/*
 * Registers the particle configuration records and their fields with the database; each
 * DB_ATTRIBUTE names a member declared in the record header, so the two must change together.
 */
#include "Particles/GFX_ParticleRecords.h"

DB_REGISTER_CLASS(gfxParticleEffectsPixelCoverage, dbNamedObject)
{
    DB_ATTRIBUTE(MinPixelCoverage);
    DB_ATTRIBUTE(FullPixelCoverage);
}

DB_REGISTER_CLASS(gfxParticleVertexDataSizeOverrideList, dbNamedObject)
{
    DB_ATTRIBUTE(OverrideList);
}

DB_REGISTER_STRUCT(gfxParticleVertexDataSizeOverride)
{
    DB_ATTRIBUTE(VertexDataSize);
    DB_ATTRIBUTE(LevelName);
    DB_ATTRIBUTE(DisableStallProtection);
}

DB_REGISTER_CLASS(gfxListParticleEffectsFiles, dbNamedObject)
{
    DB_ATTRIBUTE(Files);
}
