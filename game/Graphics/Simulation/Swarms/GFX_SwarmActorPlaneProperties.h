#pragma once
// A plane type's properties object under "global/swarms/planes", named after the plane type, and
// the record "allPlanes" that holds what every plane shares. Copies are deep: the load-outs copy
// their groups and points.

#include <string>

#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

class dbObjectType;
struct pmTexture;
class gfxSwarmActorPropellerPrototype;
class soPlaneType;

enum PlanePilotNationality : int32_t
{
    PlanePilotNationality_American = 0,
    PlanePilotNationality_British,
    PlanePilotNationality_German,
};

// The sounds of a plane as the AI or the player flies it.
class PlaneAudioProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~PlaneAudioProperties() override {}

    crString Engine;
    crString Damage;
    PlanePilotNationality PilotNationality = PlanePilotNationality_American;
};

// Where a decal goes: a rectangle of the plane's texture (texels of a 1024 x 1024 texture) on the
// part "L<level>_<PartName>".
class gfxPlaneDecalLocation : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneDecalLocation() override {}

    crString PartName;
    maVector2D TopLeft_Texel = maVector2D(0.0f, 0.0f);
    maVector2D Size_Texel = maVector2D(0.0f, 0.0f);

    // Not in the record: the location's entry on its level-0 node (0, 1, ...; -1 none) and its
    // node per level (0xFFFF none).
    int32_t slot = -1;
    uint16_t nodeIndices[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

class gfxPlaneDecalTexture;

class gfxPlaneDecal : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneDecal() override {}

    crString Name;
    crString Default_Texture;
    dbVector<gfxPlaneDecalLocation> Locations;

    // Not in the record: the decal texture found for Default_Texture.
    const gfxPlaneDecalTexture* texture = nullptr;
};

// The decals of a plane type and the body colours painted in its texture (0-255).
class gfxPlaneDecals : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneDecals() override {}

    dbVector<gfxPlaneDecal> Decals;
    maVector3D Default_Diffuse_Color_0_255 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D Default_Diffuse_Color_1_255 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D Default_Diffuse_Color_2_255 = maVector3D(0.0f, 0.0f, 0.0f);
};

// A decal a player or the game may choose: its sheet (textures "<TextureName>_d", "_s") and the
// decal's rectangle in it (texels of a 256 x 256 sheet).
class gfxPlaneDecalTexture : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneDecalTexture() override {}

    crString Name;
    crString TextureName;
    maVector2D TopLeft_Texel = maVector2D(0.0f, 0.0f);
    maVector2D Size_Texel = maVector2D(0.0f, 0.0f);

    // Not in the record.
    pmTexture* diffuseTexture = nullptr;
    pmTexture* specularTexture = nullptr;
};

// "decalTextures" in "global/swarms/planes": an entry's index is the decal-texture index the
// front end, the lobby and the network use.
class gfxPlaneDecalTextures : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneDecalTextures() override {}

    dbVector<gfxPlaneDecalTexture> DecalTextures;
};

class gfxSwarmActorPlaneProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorPlaneProperties() override {}

    // In a network game the multiplayer value unless it is exactly -1; else the single-player one.
    float GetHealthInitial(bool networkGame) const;
    float GetHealthMax(bool networkGame) const;
    // The name the plane's models, skins and textures load under: ModelReplacement when set.
    const char* GetModelName() const;

    // Stores tuned values into a flight block: for the player in a network game into
    // PhysicsMultiplayer (values equal to PhysicsPlayer's stored as -1), for the player
    // otherwise into PhysicsPlayer, else into PhysicsAI.
    void StoreFlightPhysics(const aiFlightPhysicsRow& values, bool isPlayer, bool networkGame);
    // Stores legacy values: into MultiPlayer (SinglePlayer as the second record) in a network
    // game, else into SinglePlayer.
    void ApplyLegacyFlightModel(const lgcyFlightModelData& values, bool networkGame);

    // The load-out an aircraft of this type carries: in a network game WeaponLoadoutMultiplayer
    // when UseWeaponLoadoutMultiplayer is set, else WeaponLoadoutPlayer; the player's aircraft
    // WeaponLoadoutPlayer; a computer-controlled aircraft the variant of WeaponLoadoutAI (null
    // when the variant is outside the list).
    const wsWeaponLoadOutSpec* ChooseWeaponLoadOut(bool isPlayer, bool networkGame, uint32_t variant) const;

    // Writes the record to "<source folder>/<name>.db.xml"; false (reported on the "db"
    // channel) when the name could leave the folder or the file cannot be written.
    bool WriteSource();

    crString Name;
    crString CockpitModel;
    float HealthInitial = 0.0f;
    float HealthMax = 0.0f;
    // -1: the single-player value applies.
    float HealthInitialMultiplayer = 0.0f;
    float HealthMaxMultiplayer = 0.0f;
    PlaneAudioProperties Audio;
    PlaneAudioProperties AudioPlayer;
    float ScaleDefault = 0.0f;
    float ScalePeakDistance = 0.0f;
    float ScalePeakFactor = 0.0f;
    float ScaleStartDistance = 0.0f;
    aiFlightPhysicsPropertiesProxy PhysicsAI;
    aiFlightPhysicsPropertiesProxy PhysicsPlayer;
    aiFlightPhysicsPropertiesProxy PhysicsMultiplayer;
    LgcyDeprecatedPhysics PhysicsLGCY;
    aiTurretLoadout Turrets;
    wsWeaponLoadOutSpec WeaponLoadoutPlayer;
    wsWeaponLoadOutSpec WeaponLoadoutMultiplayer;
    bool UseWeaponLoadoutMultiplayer = false;
    dbVector<wsWeaponLoadOutSpec> WeaponLoadoutAI;
    // Name of the flare weapon's record under "global/weapons".
    crString FlareWeapon;

    // Bombs under the wings are drawn at every level of detail, not only close up.
    bool AlwaysRenderAttachedBombs = false;
    // Level-bombing ranges.
    float BombingHeightMin = 0.0f;
    float BombingHeightMax = 0.0f;
    float BombingSpeedMin = 0.0f;
    float BombingSpeedMax = 0.0f;
    float BombingAngleMin = 0.0f;
    float BombingAngleMax = 0.0f;
    // A bomb released with the up axis tilted more than this (degrees) in a nose-down dive is a
    // dive release.
    float DiveBombingAngleMin = 0.0f;
    // A torpedo runs true only when released within these (world units, units per second,
    // degrees).
    float TorpedoHeightMin = 0.0f;
    float TorpedoHeightMax = 0.0f;
    float TorpedoSpeedMin = 0.0f;
    float TorpedoSpeedMax = 0.0f;
    float TorpedoAngleMin = 0.0f;
    float TorpedoAngleMax = 0.0f;
    // The player's chase camera (dynamic style) moves to this offset (plane space) over this
    // time while a torpedo is the primary weapon.
    maVector3D TorpedoCameraOffset = maVector3D(0.0f, 0.0f, 0.0f);
    float TorpedoCameraTransitionTime = 0.0f;
    // Crew-definition names per pilot and gunner position.
    dbVector<crString> CrewPilot;
    dbVector<crString> CrewGunner;
    // Seconds the player's rocket trigger may be held before the rocket goes.
    float RocketQueueTimeEach = 1.0f;
    float RocketQueueTimeForceAll = 10.0f;
    gfxPlaneDecals Decals;
    gfxSwarmActorPropellerPrototype* PropellerPrototype = nullptr;
    bool HasSkinA = false;
    bool HasSkinB = false;
    bool LightingChromePlayerPlane = false;
    soPlaneType* PlaneSoundType = nullptr;
    float Reflectivity = 0.0f;
    float ReflectivityUI = 0.0f;
    crString ModelReplacement;
    // The plane's bombs are drawn only at its most detailed level.
    bool AttachedBombsCloseUpOnly = false;
};

// What every plane shares: the record "allPlanes" of "/global/swarms/planes".
class gfxSwarmActorPlaneAllProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorPlaneAllProperties() override {}

    float GlassAlpha = 0.4f;
    float GlassReflectivity = 0.4f;
    float UIGlassAlpha = 0.4f;
    float UIGlassReflectivity = 0.4f;
    // The next three have no default of their own: the record always gives them.
    float DecalBoost = 0.0f;
    float ChunkDrawDistance = 0.0f;
    float CrewDrawDistance = 0.0f;
    bool ShowAllEffects = false;
    float MipMapLodBias = 0.0f;
    float BombDrawDistance = 0.0f;
};

// The folder of the plane properties objects.
constexpr const char* gfxSwarmActorPlaneProperties_Folder = "global/swarms/planes";
// The object of a plane type, found by name ignoring case; null when none.
gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Find(const char* planeName);
// A plane actor's record: the plane's own, else (with a warning) "default", else fatal and null.
gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Resolve(const char* planeName);

// The folder WriteSource writes to: "<design database>/global/swarms/planes", the design database
// being the option "designDatabase" (default "../../Design/Source/database").
std::string gfxSwarmActorPlaneProperties_GetSourceFolder();

// "allPlanes", null when missing.
gfxSwarmActorPlaneAllProperties* gfxSwarmActorPlaneAllProperties_Get();
// What the readers take from "allPlanes"; without the record: glass alpha and reflectivity 0,
// chunk and crew draw distances 0, mip-map bias 0, bomb draw distance 300.
float gfxSwarmPlaneLOD_GetChunkDrawDistance();
float gfxSwarmPlaneLOD_GetCrewDrawDistance();
float gfxSwarmPlaneLOD_GetBombDrawDistance();
// The plane rendering's start-up check: false, with the error "Crew draw distance set to 0", when
// "allPlanes" is missing or its crew draw distance is below 0.1 (no crews are drawn then).
bool gfxSwarmPlaneLOD_CheckCrewDrawDistance();
float gfxSwarmPlaneLOD_GetMipMapLodBias();
// In-game or front-end ("UI") glass values.
float gfxSwarmPlaneLOD_GetGlassAlpha(bool frontEnd);
float gfxSwarmPlaneLOD_GetGlassReflectivity(bool frontEnd);
