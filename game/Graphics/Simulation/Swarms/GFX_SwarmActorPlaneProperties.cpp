/*
 * Registers the plane record classes with the database and serves the values other code reads from
 * them. Attribute lists at the top say which fields belong to a record. A plane type's record is
 * found by name through gfxSwarmActorPlaneProperties_Resolve, which falls back to "default". Its
 * methods then choose between single-player, multiplayer and computer-controlled values. Values
 * common to the planes come from the one "allPlanes" record, which the gfxSwarmPlaneLOD functions
 * look up afresh on each call, with a fallback when it is missing. Tuned flight values go back
 * into the record in memory, and WriteSource puts the record on disk.
 */
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/DB_XmlObjectFile.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

// The names stand in the order of the enumerators, American 0 to German 2, so a new nationality
// needs the same position in both lists.
DB_REGISTER_ENUM(PlanePilotNationality, "American", "British", "German")

DB_REGISTER_CLASS(PlaneAudioProperties, dbNamedObject)
{
    DB_ATTRIBUTE(Engine);
    DB_ATTRIBUTE(Damage);
    DB_ATTRIBUTE(PilotNationality);
}

DB_REGISTER_CLASS(gfxPlaneDecalLocation, dbNamedObject)
{
    DB_ATTRIBUTE(PartName);
    DB_ATTRIBUTE(TopLeft_Texel);
    DB_ATTRIBUTE(Size_Texel);
}

// The texture pointer is deliberately not an attribute: it is a link found at run time from
// Default_Texture.
DB_REGISTER_CLASS(gfxPlaneDecal, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(Default_Texture);
    DB_ATTRIBUTE(Locations);
}

DB_REGISTER_CLASS(gfxPlaneDecals, dbNamedObject)
{
    DB_ATTRIBUTE(Decals);
    DB_ATTRIBUTE(Default_Diffuse_Color_0_255);
    DB_ATTRIBUTE(Default_Diffuse_Color_1_255);
    DB_ATTRIBUTE(Default_Diffuse_Color_2_255);
}

DB_REGISTER_CLASS(gfxPlaneDecalTexture, dbNamedObject)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(TopLeft_Texel);
    DB_ATTRIBUTE(Size_Texel);
}

DB_REGISTER_CLASS(gfxPlaneDecalTextures, dbNamedObject)
{
    // Entries are addressed by index, so inserting one before entry 3 turns that entry into 4 for
    // everyone who stored the number; append instead.
    DB_ATTRIBUTE(DecalTextures);
}

DB_REGISTER_CLASS(gfxSwarmActorPlaneProperties, dbNamedObject)
{
    // This is a plain field. Lookup and the source file name go by the object's GetName(), not by
    // this attribute.
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(CockpitModel);
    DB_ATTRIBUTE(HealthInitial);
    DB_ATTRIBUTE(HealthMax);
    DB_ATTRIBUTE(HealthInitialMultiplayer);
    DB_ATTRIBUTE(HealthMaxMultiplayer);
    DB_ATTRIBUTE(Audio);
    DB_ATTRIBUTE(AudioPlayer);
    DB_ATTRIBUTE(ScaleDefault);
    DB_ATTRIBUTE(ScalePeakDistance);
    DB_ATTRIBUTE(ScalePeakFactor);
    DB_ATTRIBUTE(ScaleStartDistance);
    DB_ATTRIBUTE(PhysicsAI);
    DB_ATTRIBUTE(PhysicsPlayer);
    DB_ATTRIBUTE(PhysicsMultiplayer);
    DB_ATTRIBUTE(PhysicsLGCY);
    DB_ATTRIBUTE(Turrets);
    DB_ATTRIBUTE(WeaponLoadoutPlayer);
    DB_ATTRIBUTE(WeaponLoadoutMultiplayer);
    DB_ATTRIBUTE(UseWeaponLoadoutMultiplayer);
    DB_ATTRIBUTE(WeaponLoadoutAI);
    DB_ATTRIBUTE(FlareWeapon);
    DB_ATTRIBUTE(AlwaysRenderAttachedBombs);
    DB_ATTRIBUTE(BombingHeightMin);
    DB_ATTRIBUTE(BombingHeightMax);
    DB_ATTRIBUTE(BombingSpeedMin);
    DB_ATTRIBUTE(BombingSpeedMax);
    DB_ATTRIBUTE(BombingAngleMin);
    DB_ATTRIBUTE(BombingAngleMax);
    DB_ATTRIBUTE(DiveBombingAngleMin);
    DB_ATTRIBUTE(TorpedoHeightMin);
    DB_ATTRIBUTE(TorpedoHeightMax);
    DB_ATTRIBUTE(TorpedoSpeedMin);
    DB_ATTRIBUTE(TorpedoSpeedMax);
    DB_ATTRIBUTE(TorpedoAngleMin);
    DB_ATTRIBUTE(TorpedoAngleMax);
    DB_ATTRIBUTE(TorpedoCameraOffset);
    DB_ATTRIBUTE(TorpedoCameraTransitionTime);
    DB_ATTRIBUTE(CrewPilot);
    DB_ATTRIBUTE(CrewGunner);
    DB_ATTRIBUTE(RocketQueueTimeEach);
    DB_ATTRIBUTE(RocketQueueTimeForceAll);
    DB_ATTRIBUTE(Decals);
    DB_ATTRIBUTE(PropellerPrototype);
    DB_ATTRIBUTE(HasSkinA);
    DB_ATTRIBUTE(HasSkinB);
    DB_ATTRIBUTE(LightingChromePlayerPlane);
    DB_ATTRIBUTE(PlaneSoundType);
    DB_ATTRIBUTE(Reflectivity);
    DB_ATTRIBUTE(ReflectivityUI);
    DB_ATTRIBUTE(ModelReplacement);
    DB_ATTRIBUTE(AttachedBombsCloseUpOnly);
}

DB_REGISTER_CLASS(gfxSwarmActorPlaneAllProperties, dbNamedObject)
{
    DB_ATTRIBUTE(GlassAlpha);
    DB_ATTRIBUTE(GlassReflectivity);
    DB_ATTRIBUTE(UIGlassAlpha);
    DB_ATTRIBUTE(UIGlassReflectivity);
    DB_ATTRIBUTE(DecalBoost);
    DB_ATTRIBUTE(ChunkDrawDistance);
    DB_ATTRIBUTE(CrewDrawDistance);
    DB_ATTRIBUTE(ShowAllEffects);
    DB_ATTRIBUTE(MipMapLodBias);
    DB_ATTRIBUTE(BombDrawDistance);
}

namespace
{
// A record name that stays inside the source folder: no separators, no "..".
bool gfxPlaneProperties_IsPlainFileName(const char* name)
{
    // The null test must come first, since building a std::string from null is undefined.
    if (name == nullptr || name[0] == '\0')
        return false;
    const std::string text(name);
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../b", while "a.b"
    // passes.
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find("..") == std::string::npos;
}
}  // namespace

dbObjectType* PlaneAudioProperties::GetStaticObjectType()
{
    return dbClassTypeCache<PlaneAudioProperties>::Get();
}

dbObjectType* gfxPlaneDecalLocation::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneDecalLocation>::Get();
}

dbObjectType* gfxPlaneDecal::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneDecal>::Get();
}

dbObjectType* gfxPlaneDecals::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneDecals>::Get();
}

dbObjectType* gfxPlaneDecalTexture::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneDecalTexture>::Get();
}

dbObjectType* gfxPlaneDecalTextures::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneDecalTextures>::Get();
}

dbObjectType* gfxSwarmActorPlaneAllProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPlaneAllProperties>::Get();
}

// Only exactly -1 means "not set". With HealthInitial 100, a multiplayer value of -1 gives 100 in
// a network game and 150 gives 150; 0 counts as set and gives 0.
float gfxSwarmActorPlaneProperties::GetHealthInitial(bool networkGame) const
{
    return networkGame && HealthInitialMultiplayer != -1.0f ? HealthInitialMultiplayer : HealthInitial;
}

float gfxSwarmActorPlaneProperties::GetHealthMax(bool networkGame) const
{
    // Tested separately from the initial health, so a record may override one of the two and
    // inherit the other.
    return networkGame && HealthMaxMultiplayer != -1.0f ? HealthMaxMultiplayer : HealthMax;
}

const char* gfxSwarmActorPlaneProperties::GetModelName() const
{
    return ModelReplacement.c_str()[0] != '\0' ? ModelReplacement.c_str() : GetName();
}

bool gfxSwarmActorPlaneProperties::WriteSource()
{
    const char* name = GetName();
    // Built before the name is checked because both failure messages print it. A null name becomes
    // an empty string, as it cannot be appended.
    const std::string path = gfxSwarmActorPlaneProperties_GetSourceFolder() + "/" + (name != nullptr ? name : "") + ".db.xml";
    // A refused name skips the write and falls through to the same two reports as a failed write.
    if (gfxPlaneProperties_IsPlainFileName(name))
    {
        crLog_Info("Writing database source file: %s", path.c_str());
        if (dbXmlObjectWriter_WriteObjectFile(this, path.c_str()))
            return true;
    }
    crLog_ToChannelFile("db", "Failed to write %s, is it open for edit?\n", path.c_str());
    crLog_Warning("Failed to write %s, is it open for edit?", path.c_str());
    return false;
}

std::string gfxSwarmActorPlaneProperties_GetSourceFolder()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("designDatabase") : nullptr;
    // A missing or empty option selects the default, a relative path that depends on the working
    // directory. With the option "D:/db" the result is "D:/db/global/swarms/planes", without a
    // closing slash.
    const std::string root = option != nullptr && option[0] != '\0' ? option : "../../Design/Source/database";
    return root + "/global/swarms/planes";
}

dbObjectType* gfxSwarmActorPlaneProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPlaneProperties>::Get();
}

void gfxSwarmActorPlaneProperties::StoreFlightPhysics(const aiFlightPhysicsRow& values, bool isPlayer, bool networkGame)
{
    // The multiplayer block is stored relative to PhysicsPlayer as it stands now: a tuned 300
    // equal to the player's 300 is kept as -1, a 320 as 320. Store player values first when both
    // change. Null means there is no block to compare with. networkGame has no effect for a
    // computer-controlled plane.
    if (isPlayer && networkGame)
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, &PhysicsPlayer, PhysicsMultiplayer);
    else if (isPlayer)
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, nullptr, PhysicsPlayer);
    else
        aiFlightPhysicsPropertiesProxy_CopyFromRow(values, nullptr, PhysicsAI);
}

void gfxSwarmActorPlaneProperties::ApplyLegacyFlightModel(const lgcyFlightModelData& values, bool networkGame)
{
    // Same pattern as StoreFlightPhysics, but without a block for computer-controlled planes.
    if (networkGame)
        lgcyFlightModelData_CopyToProxy(values, &PhysicsLGCY.SinglePlayer, PhysicsLGCY.MultiPlayer);
    else
        lgcyFlightModelData_CopyToProxy(values, nullptr, PhysicsLGCY.SinglePlayer);
}

// The result points into this record, so it must not be kept longer than the record or across
// changes to WeaponLoadoutAI.
const wsWeaponLoadOutSpec* gfxSwarmActorPlaneProperties::ChooseWeaponLoadOut(bool isPlayer, bool networkGame,
                                                                        uint32_t variant) const
{
    // Tested before isPlayer, so in a network game computer-controlled planes also get one of
    // these two load-outs and variant is ignored.
    if (networkGame)
        return UseWeaponLoadoutMultiplayer ? &WeaponLoadoutMultiplayer : &WeaponLoadoutPlayer;
    if (isPlayer)
        return &WeaponLoadoutPlayer;
    // With two entries, variant 1 gives the second and variant 2 gives null; an empty list gives
    // null for every variant. Callers must handle that.
    return variant < WeaponLoadoutAI.size() ? &WeaponLoadoutAI[variant] : nullptr;
}

// Walks the folder in order and returns the first match, so of two names differing only in case
// the earlier one wins.
gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Find(const char* planeName)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder(gfxSwarmActorPlaneProperties_Folder) : nullptr;
    if (folder == nullptr || planeName == nullptr)
        return nullptr;
    dbObjectType* type = gfxSwarmActorPlaneProperties::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // The folder also holds records of other classes, such as "allPlanes". This check makes
        // the static_cast below valid, and asking for "allPlanes" here finds nothing.
        if (object == nullptr || object->GetObjectType() == nullptr || !object->GetObjectType()->IsA(type))
            continue;
        if (crCStr_EqualNoCase(object->GetName(), planeName))
            return static_cast<gfxSwarmActorPlaneProperties*>(object);
    }
    return nullptr;
}

gfxSwarmActorPlaneProperties* gfxSwarmActorPlaneProperties_Resolve(const char* planeName)
{
    if (gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(planeName))
        return record;
    crLog_Warning("Failed to find specific database configuration for %s, using default", planeName);
    // The planes that fall back share this one object, so storing tuned values into it changes all
    // of them.
    if (gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find("default"))
        return record;
    crDebug_FatalError("Failed to find [global/swarms/planes/%s] or [global/swarms/planes/default] in the database",
                       planeName);
    return nullptr;
}

gfxSwarmActorPlaneAllProperties* gfxSwarmActorPlaneAllProperties_Get()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath("/global/swarms/planes/allPlanes") : nullptr;
    // An object of another class under this name is treated as if the record were missing, which
    // keeps the downcast valid.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxSwarmActorPlaneAllProperties::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxSwarmActorPlaneAllProperties*>(object);
}

float gfxSwarmPlaneLOD_GetChunkDrawDistance()
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    return all != nullptr ? all->ChunkDrawDistance : 0.0f;
}

float gfxSwarmPlaneLOD_GetCrewDrawDistance()
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    return all != nullptr ? all->CrewDrawDistance : 0.0f;
}

bool gfxSwarmPlaneLOD_CheckCrewDrawDistance()
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    // The limit is 0.1, not zero: a distance of 0.05 fails just as a missing record does.
    if (all != nullptr && all->CrewDrawDistance >= 0.1f)
        return true;
    crLog_Error("Crew draw distance set to 0");
    return false;
}

float gfxSwarmPlaneLOD_GetBombDrawDistance()
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    // The 300 stands in only for a missing record. A record that is present with 0 gives 0.
    return all != nullptr ? all->BombDrawDistance : 300.0f;
}

float gfxSwarmPlaneLOD_GetMipMapLodBias()
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    return all != nullptr ? all->MipMapLodBias : 0.0f;
}

float gfxSwarmPlaneLOD_GetGlassAlpha(bool frontEnd)
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    // Without the record the alpha is 0, not the 0.4 the class starts with; that default needs an
    // existing object.
    if (all == nullptr)
        return 0.0f;
    return frontEnd ? all->UIGlassAlpha : all->GlassAlpha;
}

float gfxSwarmPlaneLOD_GetGlassReflectivity(bool frontEnd)
{
    const gfxSwarmActorPlaneAllProperties* all = gfxSwarmActorPlaneAllProperties_Get();
    if (all == nullptr)
        return 0.0f;
    return frontEnd ? all->UIGlassReflectivity : all->GlassReflectivity;
}
