/*
 * Anchors share aiEntity's database type and pass component and activation calls on to it. Their
 * state, checkpoint, relative-entity and update hooks do nothing, so an anchor adds no per-frame
 * work.
 */
#include "AI/AI_Anchor.h"

#include "Graphics/Effects/GFX_ProximityEffect.h"

dbObjectType* aiAnchor::GetStaticObjectType()
{
    return aiEntity::GetStaticObjectType();
}

aiAnchor::~aiAnchor() {}

void aiAnchor::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
}

void aiAnchor::DestroyComponents()
{
    aiEntity::DestroyComponents();
}

void aiAnchor::OnActivate()
{
    aiEntity::OnActivate();
}

void aiAnchor::SerialiseState(utlSerializer&) {}

void aiAnchor::OnCheckpointRestored() {}

void aiAnchor::ResolveRelativeEntity() {}

void aiAnchor::Update(float) {}
