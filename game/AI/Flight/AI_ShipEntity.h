#pragma once
// A ship of a mission; while it sinks its kind is DyingShip.

#include <cstdint>

#include "AI/World/AI_Entity.h"

class gfxSwarmActorShip;
struct gfxSwarmShipInstance;

class aiShipEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiShipEntity();
    ~aiShipEntity() override;

    // Turrets start switched off.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Ship; }
    // The ship instance's weapon points (0 and identity without one).
    int32_t GetWeaponPointCount(int32_t category) const override;
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t point) const override;
    // Health limited by the ship type's hit locations; heavy weapons knock out parts; a torpedo
    // plays a hit animation by its side.
    void TakeDamage(const evEvent_DamageEffect& damage) override;
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    maMatrix4x4 GetModelMatrix() const override;
    // Settles on the water, turrets on.
    void OnActivate() override;
    // Turrets reset and off.
    void OnDeactivate() override;
    void CloneFromPrototype(aiEntity& prototype) override;
    // Sinking set-up and the DyingShip kind.
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    // Machine guns only hurt ship types that take such damage.
    bool IgnoresDamage(const evEvent_DamageEffect& damage) const override;

    // The ship's actor and instance; null without.
    gfxSwarmActorShip* GetShipActor() const;
    gfxSwarmShipInstance* GetShipInstance() const;
    // The torpedo hit animation shown (2-5), 1 while none has been.
    int32_t GetHitAnimation() const { return m_hitAnimation; }
    // Plays an animation slot of the type on the instance (looping for slot 0), the next slot
    // queued after it, and poses level 0 with it.
    void PlayShipAnimation(int32_t slot, int32_t nextSlot, bool nextLooping);

private:
    int32_t m_hitAnimation = 1;
};
