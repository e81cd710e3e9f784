#pragma once
// The campaign's static records of the global database: single-player missions, upgrades, the
// plane packs of a mission, network missions and the conquest war, and the sell screens.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class mePlanePack;

// The secondary weapon a mission asks of the player's plane.
enum meMissionRequirement : int32_t
{
    meMissionRequirement_Any = 0,
    meMissionRequirement_Bombs = 1,
    meMissionRequirement_Rockets = 2,
    meMissionRequirement_Torpedos = 3,
    meMissionRequirement_BombsOrRockets = 4,
    meMissionRequirement_None = 5,
};

// One single-player mission, "global/metagame/missions/<mission name>".
class meMissionInfo : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meMissionInfo() override {}

    // The mission of that name; null when it or its folder is missing or of another type.
    static meMissionInfo* Find(const char* name);

    crString MissionName;
    crString DefaultPlane;
    crString TerrainName;
    crString OpeningCutscene;
    crString MissionLocation;
    crString MissionYear;
    crString MissionCode;
    // The level environment record the mission plays in ("global/environment/<name>"); empty: the
    // one of the mission's own name.
    crString EnvironmentSettings;
    bool UseHighVisMarkers = false;
    meMissionRequirement SecondaryWeaponReq = meMissionRequirement_Any;
};

// One upgrade, "global/metagame/upgrades/<name>".
class meUpgradeInfo : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meUpgradeInfo() override {}

    static meUpgradeInfo* Find(const char* name);

    crString Unlocks;
    int32_t Type = 0;
    int32_t AceTokensRequired = 0;
    crString Description;
};

// A name tied to one plane pack.
class meMissionPlanePack : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meMissionPlanePack() override {}

    mePlanePack* PlanePack = nullptr;
};

// One mission of a network game.
class meNetworkMission : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meNetworkMission() override {}

    crString Mission;
    crString Description;
    crString Objectives;
};

// The ordered missions of the conquest war, "global/network/missions/ConquestWar".
class meConquestWarMissions : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~meConquestWarMissions() override {}

    // The war's object; null when missing or of another type.
    static meConquestWarMissions* Find();

    dbVector<meNetworkMission*> Missions;
};

// One full-screen image of a sell-screen sequence (a plain record).
struct meSellScreen
{
    crString TextureFile;
    // Seconds the image stays after fading in; 0 or less: until skipped.
    float TimeoutTime = 0.0f;
    bool IsSkippable = false;
};

// A sequence of sell screens, "global/sellscreens/<name>" (a plain record).
struct meSellScreenCollection
{
    dbVector<meSellScreen> Screens;
    // Seconds of each fade in and each fade out.
    float TransitionTime = 2.0f;
    // Posted after the last image; empty posts "ExitGame" with "SellScreensDone".
    crString OnExitSignal;
    crString OnExitSignalParameter;

    // The collection of that name; null when missing or of another type.
    static const meSellScreenCollection* Find(const char* name);
    // The signal and argument posted at the end.
    const char* GetExitSignal() const;
    const char* GetExitSignalParameter() const;
};

// The object at "<folder>/<name>" when it is of the given type; null otherwise.
dbNamedObject* meRecord_Find(const char* folder, const char* name, const dbObjectType* type);
