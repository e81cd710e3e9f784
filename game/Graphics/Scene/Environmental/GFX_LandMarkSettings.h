#pragma once
// The landmark buildings' records of "global/swarms/landmarks": the LOD limits ("lodsettings")
// and two name lists, whether a landmark is drawn in water reflections
// ("landmarkReflectionList") and whether it never uses its near model ("landmarkLod0DisableList").
// An edit of any list field runs the hook the landmark buildings set (they read both lists again).

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class gfxLandmarkLODSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxLandmarkLODSettings() override {}

    float Lod0MaxDistance = 2000.0f;
    float Lod1MaxDistance = 3500.0f;
    float MaxDrawDistance = 5500.0f;
    uint32_t MaxLod0Drawn = 2;
    uint32_t MaxLod1Drawn = 4;
    float StartFadeDistance = 500.0f;
};

class gfxLandmarkReflection : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    gfxLandmarkReflection();
    ~gfxLandmarkReflection() override {}

    crString name;
    bool ReflectionEnabled = true;
};

class gfxLandmarkReflectionList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxLandmarkReflectionList() override {}

    // The first entry of that name (case ignored); true without one.
    bool IsReflectionEnabled(const char* landmarkName) const;

    dbVector<gfxLandmarkReflection> ReflectionList;
};

class gfxLandmarkLod0Disabled : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    gfxLandmarkLod0Disabled();
    ~gfxLandmarkLod0Disabled() override {}

    crString name;
    bool Lod0Disabled = false;
};

class gfxLandmarkLod0DisableList : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxLandmarkLod0DisableList() override {}

    // The first entry of that name (case ignored); false without one.
    bool IsLod0Disabled(const char* landmarkName) const;

    dbVector<gfxLandmarkLod0Disabled> Lod0DisabledList;
};

// The records in the object database; null when missing (nothing is logged).
gfxLandmarkLODSettings* gfxLandmarkLODSettings_Find();
gfxLandmarkReflectionList* gfxLandmarkReflectionList_Find();
gfxLandmarkLod0DisableList* gfxLandmarkLod0DisableList_Find();

// The list fields' change notification: runs the hook (null for none).
struct dbAttributeChangeInfo;
void gfxLandmarkLists_Changed(const dbAttributeChangeInfo* info);
void gfxLandmarkLists_SetChangedHook(void (*hook)());
