#pragma once
// An entity of a mission. For now only its placement: the mission database holds entities as
// "aiEntity" objects, and the world-entity code adds the live state on top of this.

#include "AI/AI_EntityPlacement.h"

class aiEntity : public aiEntityPlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiEntity() = default;
    aiEntity(const aiEntity&) = default;
    aiEntity& operator=(const aiEntity&) = default;
    ~aiEntity() override {}
};

// The swarm actor kind that draws entities of a type: planes 0, vehicles 1, trains 3,
// spotlights 5, ships 6, landmarks 7, and 2 for buildings and every other type.
int32_t aiEntity_GetSwarmKind(int32_t entityType);
