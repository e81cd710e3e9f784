#pragma once
// The environment's landmark buildings, found by the entity id of the entity that stands for
// them. Least form until environment rendering comes: the records are registered by hand.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class cnCollisionModelPrototype;
class utlSerializer;

// A burning district's light as the buildings take it: position, the two sizes, a fall-off and
// the colour (red, green, blue, reflectivity).
struct gfxBuildingFireLight
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    float size = 0.0f;
    float secondSize = 0.0f;
    float falloff = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class gfxLandMarkBuilding
{
public:
    static constexpr int32_t kMaxFireLights = 2;

    // Its index in the landmark set.
    int32_t index = -1;
    // 0 intact, rising with damage.
    int32_t damageState = 0;
    // The building's collision prototype (not owned); null without one.
    cnCollisionModelPrototype* collisionPrototype = nullptr;
    // The bounding sphere the fire lights are tested against (radius 0: a point).
    maVector3D boundsCentre = maVector3D(0.0f, 0.0f, 0.0f);
    float boundsRadius = 0.0f;
    // The frame's nearest fire lights that reach the building, nearest first.
    gfxBuildingFireLight fireLights[kMaxFireLights];
    int32_t fireLightCount = 0;

    void SerialiseState(utlSerializer& serializer);
};

// Null when no landmark has the entity id.
gfxLandMarkBuilding* gfxLandMarks_FindByEntity(int32_t entityId);
void gfxLandMarks_Register(int32_t entityId, gfxLandMarkBuilding* landmark);
void gfxLandMarks_Clear();
// Every registered landmark, in entity-id order.
std::vector<gfxLandMarkBuilding*> gfxLandMarks_GetAll();

// The frame's fire lights: cleared from every landmark, then each light offered to every landmark
// whose bounding sphere its sphere (radius: the larger size) touches; a landmark keeps the two
// nearest to its centre. Returns the landmarks that kept the light.
void gfxLandMarks_ClearFireLights();
int32_t gfxLandMarks_AddFireLight(const gfxBuildingFireLight& light);
