#pragma once
// An anchor: a placed reference point for the mission. Scripts move and turn it, the HUD marks
// it, the player's target cycling may offer it once made targetable. Of its own it can follow
// another entity at the offset it had when that entity was found, and carry a proximity effect
// (birds that start near it when the player flies close).

#include <cstdint>

#include "AI/World/AI_Entity.h"
#include "Maths/MA_Vector.h"

class gfxProximityEffect;

class aiAnchor : public aiEntity
{
public:
    enum ProximityEffect : int32_t
    {
        ProximityEffect_None = 0,
        ProximityEffect_Birds = 1,
    };

    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiAnchor() = default;
    ~aiAnchor() override;

    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    void OnActivate() override;
    // The anchor's part of a checkpoint: targetable, off-screen marker, then the effect's record.
    void SerialiseState(utlSerializer& serializer) override;
    void OnCheckpointRestored() override;

    // Finds the relative entity by placement id and takes the offset to it.
    void ResolveRelativeEntity();
    // The per-frame step: follow the relative entity, run the effect.
    void Update(float timeStep);

    aiEntity* GetRelativeEntity() const { return m_relativeEntity; }
    const maVector3D& GetOffset() const { return m_offset; }
    gfxProximityEffect* GetProximityEffect() const { return m_proximityEffect; }

    // ---- Attributes ----
    int32_t RelativeToEntityID = -1;
    ProximityEffect ProximityEffectType = ProximityEffect_None;

    // ---- Run-time fields ----
    aiEntity* m_relativeEntity = nullptr;
    maVector3D m_offset = maVector3D(0.0f, 0.0f, 0.0f);
    // Set by Anchor_MakeTargetable; read by the player's target cycling.
    bool m_targetable = false;
    // Cleared by Anchor_DisableOffscreenMarker; read by the HUD's objective markers.
    bool m_offscreenMarker = true;
    // Owned; exists between component creation and destruction when the kind is Birds.
    gfxProximityEffect* m_proximityEffect = nullptr;
};
