#pragma once
// Engine prototypes built in memory and a database with collision records, for the collision
// model and prototype tests.

#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_CollisionModelPrototype.h"

#include <cmath>
#include <vector>

struct cnTestBox
{
    const char* name;
    maVector3D centre;   // in the node's frame
    maVector3D half;
    uint32_t queryKey;
    float yawRadians;    // the box turned about its node's y axis
};

inline maMatrix4x4 cnTest_Placement(const maVector3D& position, float yawRadians)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{yawRadians, maVector3D(0.0f, 1.0f, 0.0f)});
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternionAndPosition(&m, q, position);
    return m;
}

// A root node with no boxes and one child node (placed by childPlacement) holding the boxes, each
// a box of half sizes `half` about the origin of its own frame.
inline phyCollisionModelPrototype* cnTest_BuildEnginePrototype(const std::vector<cnTestBox>& boxes,
                                                               const maMatrix4x4& childPlacement,
                                                               phyCollisionMesh* mesh = nullptr)
{
    auto* engine = new phyCollisionModelPrototype();
    auto* root = new phyCollisionModelNode();
    root->name = "root";
    root->SetLocalTransform(maMatrix4x4_Identity);
    auto* child = new phyCollisionModelNode();
    child->name = "body";
    child->SetLocalTransform(childPlacement);
    child->mesh = mesh;
    for (const cnTestBox& b : boxes)
    {
        auto* box = new phyHitBox();
        box->transform = cnTest_Placement(b.centre, b.yawRadians);
        box->localMin = maVector3D(-b.half.x, -b.half.y, -b.half.z);
        box->localMax = b.half;
        box->name = b.name;
        box->queryKey = b.queryKey;
        child->boxes.push_back(box);
    }
    root->AddChild(child);
    engine->root = root;
    engine->Prepare();
    return engine;
}

// A fresh object database with the registered types resolved.
class cnTestDatabase
{
public:
    cnTestDatabase()
    {
        dbTypeManager* types = dbTypeManager::Instance();
        m_objects = dbObjectManager::Instance();
        types->SetObjectManager(m_objects);
        types->ResolveAll();
        m_objects->Clear();
    }
    ~cnTestDatabase() { m_objects->Clear(); }
    cnTestDatabase(const cnTestDatabase&) = delete;
    cnTestDatabase& operator=(const cnTestDatabase&) = delete;

    dbFolder* Folder(const char* path) { return m_objects->GetRootFolder()->CreateFolderPath(path); }

    template <class T>
    T* Create(const char* typeName, const char* name, const char* folder)
    {
        T* object = static_cast<T*>(dbTypeManager::Instance()->CreateObject(typeName, name));
        if (object != nullptr)
            Folder(folder)->AddObject(object, false);
        return object;
    }

private:
    dbObjectManager* m_objects;
};

// A run-time prototype over the boxes whose templates keep each box's query key (a template's
// UserType sets its box's key when bound).
inline cnCollisionModelPrototype* cnTest_BuildPrototype(const std::vector<cnTestBox>& boxes,
                                                        const maMatrix4x4& childPlacement,
                                                        phyCollisionMesh* mesh = nullptr)
{
    phyCollisionModelPrototype* engine = cnTest_BuildEnginePrototype(boxes, childPlacement, mesh);
    cnCollisionModelPrototype* prototype =
        cnCollisionModelPrototype::CreateFromEngine(engine, 1000.0f, maVector3D(2, 4, 6));
    for (int32_t i = 0; i < prototype->GetHitLocationTemplateCount(); ++i)
    {
        cnHitLocationTemplate* hitTemplate = prototype->GetHitLocationTemplate(i);
        hitTemplate->UserType = boxes[size_t(i)].queryKey;
        hitTemplate->MaxHealth = 20.0f + float(i);
    }
    prototype->Bind(engine, nullptr);
    return prototype;
}

// Occlusion zones added to a hit location, one per face id, each opening the angle (degrees) to
// all four sides.
inline void cnTest_AddOcclusionZones(cnHitLocationTemplate& hitTemplate, const std::vector<uint32_t>& faces,
                                     float angle)
{
    for (uint32_t face : faces)
    {
        cnAceKillOcclusionZone zone;
        zone.Faces = face;
        zone.Angles = maVector4D(angle, angle, angle, angle);
        zone.RebuildPlanes();
        hitTemplate.AceKillOcclusionZones.push_back(zone);
    }
    hitTemplate.RebuildOcclusionZones();
}
