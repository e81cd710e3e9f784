#pragma once
// Something with a place in the world: position, orientation and velocity by value.

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class utlPositionable
{
public:
    virtual ~utlPositionable() {}
    virtual maVector3D GetPosition() const = 0;
    virtual maQuaternion GetOrientation() const = 0;
    virtual maVector3D GetVelocity() const = 0;
};
