#pragma once
// Collision model prototypes ("global/collision/<folder>/<model>/CollisionModel"): the hit
// locations, deaths and breakable parts of one model, bound at load time to the engine
// collision prototype of the same model. Prototypes built at run time own their templates.

#include <cstdint>

#include "Collision/CN_HitLocation.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class fwRecordItem;
class gfxSwarmActorPlane;
class phyCollisionModelPrototype;
struct aiDeathCutscene;

// One way to die.
class cnHitLocationDeath : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    cnHitLocationDeath();
    // From a table row: "Name" and "GeneralFrequencyWeight".
    explicit cnHitLocationDeath(const fwRecordItem& row);
    cnHitLocationDeath(const cnHitLocationDeath& other);
    cnHitLocationDeath& operator=(const cnHitLocationDeath& other);
    ~cnHitLocationDeath() override {}

    crString Name;
    // The death cutscene of that name (cnCollisionModelPrototype::ResolveDeathCutscenes).
    const aiDeathCutscene* m_cutscene = nullptr;
    float FrequencyWeight = 0.0f;
};

class cnCollisionModelPrototype : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    cnCollisionModelPrototype();
    // A run-time prototype deletes its templates; every prototype deletes its engine prototype.
    ~cnCollisionModelPrototype() override;
    cnCollisionModelPrototype(const cnCollisionModelPrototype&) = delete;
    cnCollisionModelPrototype& operator=(const cnCollisionModelPrototype&) = delete;

    // "global/collision/<folder>/<model>/CollisionModel", else a default built from the engine
    // prototype (mass 500, angular limit (4, 4, 8)) with a warning when asked; bound to the
    // engine prototype and the plane actor either way. A missing folder is fatal.
    static cnCollisionModelPrototype* Find(phyCollisionModelPrototype* enginePrototype, gfxSwarmActorPlane* actor,
                                           const char* folderName, const char* modelName, bool warn);
    // Stores the engine prototype, drops templates no hit box names, binds every box to its
    // template (the box's m_id becomes the template index) and every chunk spec to the actor.
    void Bind(phyCollisionModelPrototype* enginePrototype, gfxSwarmActorPlane* actor);

    // Run-time prototypes (not owned by the database).
    static cnCollisionModelPrototype* CreateFromEngine(phyCollisionModelPrototype* enginePrototype, float mass,
                                                       const maVector3D& maxAngularVelocity);
    static cnCollisionModelPrototype* CreateFromBounds(const maAlignedBox& bounds, float mass,
                                                       const maVector3D& maxAngularVelocity);
    static cnCollisionModelPrototype* CreateFromBoxes(const maAlignedBox& bounds, float mass,
                                                      const maVector3D& maxAngularVelocity, const maAlignedBox* boxes,
                                                      int32_t boxCount);

    int32_t GetHitLocationTemplateCount() const { return int32_t(HitLocationTemplates.size()); }
    // Null for an index out of range.
    cnHitLocationTemplate* GetHitLocationTemplate(int32_t index) const;
    // The template whose LocationName equals the name exactly, or null.
    cnHitLocationTemplate* FindHitLocationTemplate(const char* name) const;

    int32_t GetDeathCount() const { return int32_t(HitLocationDeaths.size()); }
    // Null for an index out of range.
    cnHitLocationDeath* GetDeath(int32_t index);
    // Index of the death of that name (case ignored); 0 when none, with a message when the
    // name is not empty.
    int32_t FindDeathIndex(const char* name) const;
    // A death drawn with probability in proportion to FrequencyWeight; 0 when all are 0.
    int32_t PickDeath() const;
    // Looks every death's name up among the death cutscenes.
    void ResolveDeathCutscenes();

    phyCollisionModelPrototype* GetEnginePrototype() const { return m_enginePrototype; }
    bool IsOwnedByDatabase() const { return m_ownedByDatabase; }
    int32_t GetChunkSpecCount() const { return int32_t(ChunkSpecs.size()); }
    // Null for an index out of range.
    cnPlaneChunkSpec* GetChunkSpec(int32_t index) const;

private:
    phyCollisionModelPrototype* m_enginePrototype = nullptr;

public:
    dbVector<cnHitLocationTemplate*> HitLocationTemplates;
    dbVector<cnHitLocationDeath> HitLocationDeaths;
    dbVector<cnPlaneChunkSpec*> ChunkSpecs;
    float Mass = 0.0f;
    maVector3D MaxAngularVelocity{0.0f, 0.0f, 0.0f};

    // The swarm or landmark that owns the prototype: (actor type, slot or index); -1 untagged.
    void SetSwarmTag(int32_t actorType, int32_t index)
    {
        m_swarmActorType = actorType;
        m_swarmIndex = index;
    }
    int32_t GetSwarmActorType() const { return m_swarmActorType; }
    int32_t GetSwarmIndex() const { return m_swarmIndex; }

    // Set by the run-time builders: the templates then belong to the prototype.
    void SetOwnedByDatabase(bool owned) { m_ownedByDatabase = owned; }
    void SetEnginePrototype(phyCollisionModelPrototype* enginePrototype) { m_enginePrototype = enginePrototype; }

private:
    bool m_ownedByDatabase = true;
    int32_t m_swarmActorType = -1;
    int32_t m_swarmIndex = -1;
};

// Gives up a prototype an actor holds: a run-time prototype is deleted; a database one stays the
// database's and loses what binding gave it (its engine prototype, deleted, and its templates'
// and chunk specs' node tables).
void cnCollisionModelPrototype_Release(cnCollisionModelPrototype* prototype);
