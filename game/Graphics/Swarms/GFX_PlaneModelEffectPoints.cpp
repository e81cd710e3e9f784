/*
 * Looks up the effect points stored for a plane model and turns them into transforms on a plane
 * instance. The lookup scans one database folder for an object of the right type and name. Its
 * result, null included, can go straight to the apply step, which asks it for one list of
 * positions per kind and rebuilds the instance's lists from them.
 */
#include "Graphics/Swarms/GFX_PlaneModelEffectPoints.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Utility/CR_CStr.h"

DB_REGISTER_CLASS(gfxPlaneModelEffectPoints, dbNamedObject)
{
    DB_ATTRIBUTE(Engines);
    DB_ATTRIBUTE(Wheels);
    DB_ATTRIBUTE(WingTips);
    DB_ATTRIBUTE(ShellEjections);
    DB_ATTRIBUTE(Exhausts);
    DB_ATTRIBUTE(SmokeTrails);
}

dbObjectType* gfxPlaneModelEffectPoints::GetStaticObjectType()
{
    return dbClassTypeCache<gfxPlaneModelEffectPoints>::Get();
}

// The order of the table defines the kind numbers, which also index the instance's effectPoints: 0
// is Engines, 5 is SmokeTrails, and -1 or 6 gives null.
const dbVector<maVector3D>* gfxPlaneModelEffectPoints::GetPoints(int32_t kind) const
{
    const dbVector<maVector3D>* kinds[] = {&Engines, &Wheels, &WingTips, &ShellEjections, &Exhausts, &SmokeTrails};
    return kind >= 0 && kind < int32_t(sizeof(kinds) / sizeof(kinds[0])) ? kinds[kind] : nullptr;
}

// Null when the database, the folder, the name or a match is absent; among equal names the first
// in folder order wins.
const gfxPlaneModelEffectPoints* gfxPlaneModelEffectPoints_Find(const char* modelName)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder(gfxPlaneModelEffectPoints_Folder) : nullptr;
    if (folder == nullptr || modelName == nullptr)
        return nullptr;
    dbObjectType* type = gfxPlaneModelEffectPoints::GetStaticObjectType();
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        // The IsA test must pass before the static_cast below, since the folder's objects are held
        // only as dbNamedObject.
        if (object != nullptr && object->GetObjectType() != nullptr && object->GetObjectType()->IsA(type) &&
            crCStr_EqualNoCase(object->GetName(), modelName))
            return static_cast<const gfxPlaneModelEffectPoints*>(object);
    }
    return nullptr;
}

void gfxPlaneModelEffectPoints_Apply(const gfxPlaneModelEffectPoints* record, gfxSwarmPlaneInstance& instance)
{
    for (int32_t kind = 0; kind < gfxSwarmPlaneInstance::EffectPointKinds; ++kind)
    {
        std::vector<maMatrix4x4>& points = instance.effectPoints[kind];
        // Cleared before the source is checked, so a null record empties every kind and a repeated
        // call doesn't pile up points.
        points.clear();
        const dbVector<maVector3D>* source = record != nullptr ? record->GetPoints(kind) : nullptr;
        if (source == nullptr)
            continue;
        points.reserve(source->size());
        for (const maVector3D& position : *source)
        {
            maMatrix4x4 transform = maMatrix4x4_Identity;
            // Row 3 holds the translation; the rest stays identity, so a point carries a position
            // but no direction of its own.
            transform.m[3][0] = position.x;
            transform.m[3][1] = position.y;
            transform.m[3][2] = position.z;
            points.push_back(transform);
        }
    }
}
