#pragma once
// A plane type's properties object under "global/swarms/planes", named after the plane type.
// Least form: its name, the flight blocks the flight physics reads (computer-controlled,
// player single-player, player multiplayer, legacy) with the editor write-back of a block, and
// the weapon load-outs and flare weapon the aircraft entities choose from. Copies are deep: the
// load-outs copy their groups and points.

#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

class dbObjectType;

class gfxSwarmActorPlaneProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorPlaneProperties() override {}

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

    crString Name;
    aiFlightPhysicsPropertiesProxy PhysicsAI;
    aiFlightPhysicsPropertiesProxy PhysicsPlayer;
    aiFlightPhysicsPropertiesProxy PhysicsMultiplayer;
    LgcyDeprecatedPhysics PhysicsLGCY;
    wsWeaponLoadOutSpec WeaponLoadoutPlayer;
    wsWeaponLoadOutSpec WeaponLoadoutMultiplayer;
    bool UseWeaponLoadoutMultiplayer = false;
    dbVector<wsWeaponLoadOutSpec> WeaponLoadoutAI;
    // Name of the flare weapon's record under "global/weapons".
    crString FlareWeapon;

    // Weapon release limits and the drawing of carried weapons.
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
    // Bombs under the wings are drawn at every level of detail, not only close up.
    bool AlwaysRenderAttachedBombs = false;
    // The plane's bombs are drawn only at its most detailed level.
    bool AttachedBombsCloseUpOnly = false;
    // Seconds the player's rocket trigger may be held before the rocket goes.
    float RocketQueueTimeEach = 0.0f;
    float RocketQueueTimeForceAll = 0.0f;
};

// The folder of the plane properties objects.
constexpr const char* gfxSwarmActorPlaneProperties_Folder = "global/swarms/planes";
// The object of a plane type, found by name ignoring case; null when none.
gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Find(const char* planeName);
