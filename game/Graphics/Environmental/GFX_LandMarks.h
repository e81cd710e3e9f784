#pragma once
// The environment's landmark buildings, found by the entity id of the entity that stands for
// them. Least form until environment rendering comes: the records are registered by hand.

#include <cstdint>
#include <vector>

class cnCollisionModelPrototype;
class utlSerializer;

class gfxLandMarkBuilding
{
public:
    // Its index in the landmark set.
    int32_t index = -1;
    // 0 intact, rising with damage.
    int32_t damageState = 0;
    // The building's collision prototype (not owned); null without one.
    cnCollisionModelPrototype* collisionPrototype = nullptr;

    void SerialiseState(utlSerializer& serializer);
};

// Null when no landmark has the entity id.
gfxLandMarkBuilding* gfxLandMarks_FindByEntity(int32_t entityId);
void gfxLandMarks_Register(int32_t entityId, gfxLandMarkBuilding* landmark);
void gfxLandMarks_Clear();
// Every registered landmark, in entity-id order.
std::vector<gfxLandMarkBuilding*> gfxLandMarks_GetAll();
