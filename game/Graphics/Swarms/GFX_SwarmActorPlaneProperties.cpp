/*
 * Registers the plane properties class with the object database, looks its objects up by plane
 * name, and picks or overwrites the block that fits the kind of game and pilot. The lookup returns
 * the folder's own object, not a copy, so values stored through it are seen by everyone holding
 * that object. The load-out choice likewise returns a pointer into the object, which must outlive
 * its use.
 */
#include "Graphics/Swarms/GFX_SwarmActorPlaneProperties.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Utility/CR_CStr.h"

DB_REGISTER_CLASS(gfxSwarmActorPlaneProperties, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(PhysicsAI);
    DB_ATTRIBUTE(PhysicsPlayer);
    DB_ATTRIBUTE(PhysicsMultiplayer);
    DB_ATTRIBUTE(PhysicsLGCY);
    DB_ATTRIBUTE(WeaponLoadoutPlayer);
    DB_ATTRIBUTE(WeaponLoadoutMultiplayer);
    DB_ATTRIBUTE(UseWeaponLoadoutMultiplayer);
    DB_ATTRIBUTE(WeaponLoadoutAI);
    DB_ATTRIBUTE(FlareWeapon);
    DB_ATTRIBUTE(DiveBombingAngleMin);
    DB_ATTRIBUTE(TorpedoHeightMin);
    DB_ATTRIBUTE(TorpedoHeightMax);
    DB_ATTRIBUTE(TorpedoSpeedMin);
    DB_ATTRIBUTE(TorpedoSpeedMax);
    DB_ATTRIBUTE(TorpedoAngleMin);
    DB_ATTRIBUTE(TorpedoAngleMax);
    DB_ATTRIBUTE(TorpedoCameraOffset);
    DB_ATTRIBUTE(TorpedoCameraTransitionTime);
    DB_ATTRIBUTE(AlwaysRenderAttachedBombs);
    DB_ATTRIBUTE(AttachedBombsCloseUpOnly);
    DB_ATTRIBUTE(RocketQueueTimeEach);
    DB_ATTRIBUTE(RocketQueueTimeForceAll);
}

dbObjectType* gfxSwarmActorPlaneProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPlaneProperties>::Get();
}

void gfxSwarmActorPlaneProperties::StoreFlightPhysics(const aiFlightPhysicsRow& values, bool isPlayer, bool networkGame)
{
    // A computer-controlled plane goes to PhysicsAI even in a network game. The multiplayer store
    // compares with PhysicsPlayer as it is at the call, so when both change, store the
    // single-player block first.
    if (isPlayer && networkGame)
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, &PhysicsPlayer, PhysicsMultiplayer);
    else if (isPlayer)
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, nullptr, PhysicsPlayer);
    else
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, nullptr, PhysicsAI);
}

void gfxSwarmActorPlaneProperties::ApplyLegacyFlightModel(const lgcyFlightModelData& values, bool networkGame)
{
    if (networkGame)
        lgcyFlightModelData_CopyToProxy(values, &PhysicsLGCY.SinglePlayer, PhysicsLGCY.MultiPlayer);
    else
        lgcyFlightModelData_CopyToProxy(values, nullptr, PhysicsLGCY.SinglePlayer);
}

const wsWeaponLoadOutSpec* gfxSwarmActorPlaneProperties::ChooseWeaponLoadOut(bool isPlayer, bool networkGame,
                                                                        uint32_t variant) const
{
    // Tested before isPlayer, so in a network game computer-controlled aircraft also take a player
    // load-out and variant is ignored.
    if (networkGame)
        return UseWeaponLoadoutMultiplayer ? &WeaponLoadoutMultiplayer : &WeaponLoadoutPlayer;
    if (isPlayer)
        return &WeaponLoadoutPlayer;
    // With three entries, variants 0 to 2 give a load-out and 3 gives null; an empty list gives
    // null for every variant.
    return variant < WeaponLoadoutAI.size() ? &WeaponLoadoutAI[variant] : nullptr;
}

gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Find(const char* planeName)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder(gfxSwarmActorPlaneProperties_Folder) : nullptr;
    // A missing manager or root folder also ends here, since each step above passes null on.
    if (folder == nullptr || planeName == nullptr)
        return nullptr;
    dbObjectType* type = gfxSwarmActorPlaneProperties::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // The cast below relies on this type check; an object of another type with the same name
        // is passed over and the search goes on.
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(type))
            continue;
        if (crCStr_EqualNoCase(object->GetName(), planeName))
            return static_cast<gfxSwarmActorPlaneProperties*>(object);
    }
    return nullptr;
}
