#pragma once
// A squad of infantry: one entity for the group, its soldiers are records of its person component.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiLittlePeopleGroupEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiLittlePeopleGroupEntity();
    ~aiLittlePeopleGroupEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_LittlePeople; }
};
