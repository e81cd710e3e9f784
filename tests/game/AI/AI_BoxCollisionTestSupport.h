#pragma once
// A box collision model given to every entity while a test runs: with one an entity has a node in
// the occupancy tree.

#include <memory>

#include "AI/World/AI_Entity.h"
#include "Collision/CN_CollisionModelPrototype.h"

class twBoxCollisionModel
{
public:
    // Makes the box (a 10 x 4 x 10 box of mass 100 unless given) and hands it to every entity.
    void Install(const maVector3D& min = maVector3D(-5.0f, -2.0f, -5.0f),
                 const maVector3D& max = maVector3D(5.0f, 2.0f, 5.0f), float mass = 100.0f)
    {
        maAlignedBox bounds;
        bounds.min = min;
        bounds.max = max;
        m_prototype.reset(cnCollisionModelPrototype::CreateFromBounds(bounds, mass, maVector3D(1.0f, 1.0f, 1.0f)));
        s_prototype = m_prototype.get();
        aiEntity_SetCollisionPrototypeLookup(Lookup);
    }
    // Takes the lookup away and frees the box.
    void Remove()
    {
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        s_prototype = nullptr;
        m_prototype.reset();
    }

private:
    static cnCollisionModelPrototype* Lookup(const aiEntity&) { return s_prototype; }

    static inline cnCollisionModelPrototype* s_prototype = nullptr;
    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
};
