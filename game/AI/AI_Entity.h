#pragma once
// An entity of a mission: its placement (the mission database holds entities as "aiEntity"
// objects) with the live state the entity manager keeps: its slot in its type's component
// table, its state flags and its cache of component records.

#include "AI/AI_EntityPlacement.h"

// State flags of an entity.
constexpr uint32_t aiEntityFlag_Invulnerable = 0x001;
constexpr uint32_t aiEntityFlag_Dead = 0x008;
constexpr uint32_t aiEntityFlag_Dying = 0x010;

constexpr int32_t aiEntity_ComponentCacheSize = 15;

class aiEntity : public aiEntityPlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiEntity() = default;
    aiEntity(const aiEntity&) = default;
    aiEntity& operator=(const aiEntity&) = default;
    ~aiEntity() override {}

    // Hooks of the entity classes; the plain entity does nothing.
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual int32_t GetUnitType() const { return 0; }

    bool IsDead() const { return (m_stateFlags & aiEntityFlag_Dead) != 0; }
    bool IsDying() const { return (m_stateFlags & aiEntityFlag_Dying) != 0; }
    int32_t GetId() const { return int32_t(entityID); }

    int32_t m_componentSlot = -1;
    uint32_t m_stateFlags = 0;
    // Bit n set: m_componentCache[n] holds the record of component n.
    uint32_t m_componentCacheMask = 0;
    void* m_componentCache[aiEntity_ComponentCacheSize] = {};
};

// The swarm actor kind that draws entities of a type: planes 0, vehicles 1, trains 3,
// spotlights 5, ships 6, landmarks 7, and 2 for buildings and every other type.
int32_t aiEntity_GetSwarmKind(int32_t entityType);
