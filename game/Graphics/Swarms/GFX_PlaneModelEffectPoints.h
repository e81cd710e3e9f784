#pragma once
// The effect points of a plane model (engines, wheels, wing-tip trail points, shell ejection
// ports, exhausts, smoke-trail points), as records of "global/swarms/planeEffectPoints" named
// after the model, until the plane models carry their own attachment points.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

class dbObjectType;
class gfxSwarmPlaneInstance;

class gfxPlaneModelEffectPoints : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxPlaneModelEffectPoints() override {}

    // Model-space positions per kind, in the kinds' order.
    dbVector<maVector3D> Engines;
    dbVector<maVector3D> Wheels;
    dbVector<maVector3D> WingTips;
    dbVector<maVector3D> ShellEjections;
    dbVector<maVector3D> Exhausts;
    dbVector<maVector3D> SmokeTrails;

    // The points of a kind (0..5); null for a kind out of range.
    const dbVector<maVector3D>* GetPoints(int32_t kind) const;
};

constexpr const char* gfxPlaneModelEffectPoints_Folder = "global/swarms/planeEffectPoints";
// The record of a model name (case ignored); null when there is none.
const gfxPlaneModelEffectPoints* gfxPlaneModelEffectPoints_Find(const char* modelName);
// Replaces the instance's effect points with the record's (translations in model space); with no
// record the instance keeps none.
void gfxPlaneModelEffectPoints_Apply(const gfxPlaneModelEffectPoints* record, gfxSwarmPlaneInstance& instance);
