#pragma once
// Plane packs ("global/metagame/planepacks"): the planes that populate a mission or a network
// game, each with its side, unit type and starting health.

#include <cstdint>

#include "AI/Mission/AI_Enumerations.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class mePlanePackPlane : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~mePlanePackPlane() override {}

    // The plane's record in "global/swarms/planes".
    crString Plane;
    aiTeam Team = aiTeam_Neutral;
    aiUnitType UnitType = aiUnitType_Fighter;
    float Health = 100.0f;
};

class mePlanePack : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~mePlanePack() override {}

    dbVector<mePlanePackPlane> Planes;
    // How network games name the pack.
    uint32_t Id = 0xFFFFFFFFu;
};
