/*
 * Holds the particle set-up data as database records: pixel-coverage bounds, vertex-data sizes
 * chosen by level name, and the effect files. The member initialisers are the values a record has
 * until something sets them.
 */
#pragma once
// The particle-effect manager's configuration records; the data tools link them too.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class gfxParticleEffectsPixelCoverage : public dbNamedObject
{
    DB_DECLARE_CLASS(gfxParticleEffectsPixelCoverage);

public:
    float MinPixelCoverage = 0.02f;
    float FullPixelCoverage = 0.04f;
};

// An element of OverrideList, not a named object: it has no dbNamedObject base and is registered
// with DB_REGISTER_STRUCT.
struct gfxParticleVertexDataSizeOverride
{
    uint32_t VertexDataSize = 2097152u;
    crString LevelName = crString("352_1_le_bourget");
    bool DisableStallProtection = false;
};

class gfxParticleVertexDataSizeOverrideList : public dbNamedObject
{
    DB_DECLARE_CLASS(gfxParticleVertexDataSizeOverrideList);

public:
    // Names the record after its class; the other two records use dbNamedObject's default
    // constructor.
    gfxParticleVertexDataSizeOverrideList() : dbNamedObject("gfxParticleVertexDataSizeOverrideList") {}
    dbVector<gfxParticleVertexDataSizeOverride> OverrideList;
};

class gfxListParticleEffectsFiles : public dbNamedObject
{
    DB_DECLARE_CLASS(gfxListParticleEffectsFiles);

public:
    // Names below "effects\", each with its extension.
    dbVector<crString> Files;
};
