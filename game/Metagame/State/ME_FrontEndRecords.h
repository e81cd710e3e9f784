#pragma once
// The front end's plane and font records: a selectable plane per plane variant
// ("global/metagame/planes", named with the full plane name), its fly-in, lighting and ratings;
// the variants of a plane base name ("global/metagame/planevariants"); the base names in menu
// order ("global/metagame/planeSelectOrder"); the fonts loaded at front-end start
// ("global/ui/startupfonts").

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "Metagame/State/ME_LoadScreenRecords.h"
#include "String/CR_String.h"

// The side of a plane; a record without one has 2 (neither side).
enum fePlaneTeam : int32_t
{
    fePlaneTeam_Allied = 0,
    fePlaneTeam_Axis = 1,
    fePlaneTeam_Neither = 2,
};

// The lights of the plane view.
struct SelectablePlaneLightingSettings
{
    maVector4D AmbientColor = maVector4D(0.25f, 0.25f, 0.35f, 1.0f);
    maVector4D AmbientColor2 = maVector4D(0.25f, 0.35f, 0.25f, 1.0f);
    maVector3D LightDirection0 = maVector3D(0.0f, -0.97f, 0.3f);
    maVector4D LightColor0 = maVector4D(0.9f, 0.9f, 0.9f, 1.0f);
    maVector4D LightSpecular0 = maVector4D(0.7f, 0.6f, 0.5f, 0.0f);
    maVector3D LightDirection1 = maVector3D(0.0f, 0.0f, 1.0f);
    maVector4D LightColor1 = maVector4D(0.9f, 0.9f, 0.9f, 1.0f);
    maVector4D LightSpecular1 = maVector4D(0.7f, 0.6f, 0.5f, 0.0f);
    maVector3D FogRange = maVector3D(0.0f, 0.0f, 0.0f);
    maVector4D FogColor = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
};

// Supplied by the data.
struct fePlaneRatings
{
    float WeaponsRating;
    float SpeedRating;
    float AgilityRating;
    float ArmorRating;
};

class feSelectablePlane : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~feSelectablePlane() override {}

    crString ModelPath;
    crString ModelFile;
    crString ImageFile;
    // The fly-in, supplied by the data.
    maVector3D StartPosition;
    maVector3D EndPosition;
    float FlyInTime;
    SelectablePlaneLightingSettings LightingSettings;
    fePlaneRatings PlaneRatings;
    crString AudioID;
    bool isDLCPlane;
};

class mePlaneVariant : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~mePlaneVariant() override {}

    fePlaneTeam PlaneTeam = fePlaneTeam_Neither;
    // Raised by the plane select to the highest variant digit of its planes.
    uint32_t NumVariants = 0;
};

class meSelectablePlanes : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meSelectablePlanes() override {}

    dbVector<crString> SelectablePlanes;
};

class meFontList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meFontList() override {}

    dbVector<gfxFontNameAndPath> Fonts;
};
