#pragma once
// A plane type's properties object under "global/swarms/planes", named after the plane type.
// Least form: its name and the flight blocks the flight physics reads (computer-controlled,
// player single-player, player multiplayer, legacy), with the editor write-back of a block.

#include "AI/AI_LgcY_Physics.h"
#include "AI/AI_PhysicsProperties.h"
#include "Database/DB_NamedObject.h"
#include "String/CR_String.h"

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

    crString Name;
    aiFlightPhysicsPropertiesProxy PhysicsAI;
    aiFlightPhysicsPropertiesProxy PhysicsPlayer;
    aiFlightPhysicsPropertiesProxy PhysicsMultiplayer;
    LgcyDeprecatedPhysics PhysicsLGCY;
};

// The folder of the plane properties objects.
constexpr const char* gfxSwarmActorPlaneProperties_Folder = "global/swarms/planes";
// The object of a plane type, found by name ignoring case; null when none.
gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Find(const char* planeName);
