#pragma once
// Path objects of a mission database: Bezier paths drawn in the level editor, each a list of
// cubic segments given by their end points, inner control points and up vectors. The mission
// turns each into a maBezierPath at load.

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"

struct aiPathSegment
{
    maVector3D P0 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D P1 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D Up0 = maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D P3 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D P2 = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D Up3 = maVector3D(0.0f, 1.0f, 0.0f);
};

class aiPathObject : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    dbVector<aiPathSegment> segments;
};
