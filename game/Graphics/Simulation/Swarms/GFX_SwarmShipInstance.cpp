// The rendering state of one ship entity: animation, turret and light turns, destroyed turrets,
// damage visibility and the effects attached to the ship.
#include <cmath>

#include "Character/RG_SkeletonInstance.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Interpolation/RG_Animation.h"
#include "Interpolation/RG_AnimationPlayer.h"

namespace
{
// The base matrix with its translation cleared, turned about the parent's axis, translation back.
void RotateNode(gfxSwarmShipLOD& level, uint16_t node, float angle, int32_t axis)
{
    // An index past either matrix list leaves the level untouched, so a mount whose node is absent
    // from this level is skipped.
    if (node >= level.bindMatrices.size() || node >= level.nodeMatrices.size())
        return;
    // Each turn starts from the bind matrix and not from the node's current one, so repeated calls
    // do not add up: two calls with 0.5 leave the node at 0.5. It also means that whatever an
    // animation had put in this node is replaced.
    const maMatrix4x4& base = level.bindMatrices[node];
    maMatrix4x4 local = base;
    maMatrix4x4_SetAxis(&local, 3, maVector3D(0.0f, 0.0f, 0.0f), 1.0f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    maMatrix4x4 turn = maMatrix4x4_Identity;
    if (axis == 1)
    {
        // About (0, 1, 0).
        turn.m[0][0] = c;
        // With row vectors a positive angle carries +z towards +x: at a quarter turn c is 0 and s
        // is 1, so (0, 0, 1) becomes (1, 0, 0). In the other branch a positive angle carries +y
        // towards +z, and so +z towards -y.
        turn.m[0][2] = -s;
        turn.m[2][0] = s;
        turn.m[2][2] = c;
    }
    else
    {
        // About (1, 0, 0).
        turn.m[1][1] = c;
        turn.m[1][2] = s;
        turn.m[2][1] = -s;
        turn.m[2][2] = c;
    }
    maMatrix4x4 turned;
    // The bind rotation acts first and the turn second, which is what makes the axis the parent's.
    // The translation had to be cleared before this, or the turn would swing the node's pivot
    // around the parent's origin.
    maMatrix4x4_Multiply(&turned, turn, local);
    turned.m[3][0] = base.m[3][0];
    turned.m[3][1] = base.m[3][1];
    turned.m[3][2] = base.m[3][2];
    turned.m[3][3] = base.m[3][3];
    level.nodeMatrices[node] = turned;
}

// Yaw goes to the locator about y and pitch to the barrel about x; without both nodes neither is
// turned.
void RotateNodes(gfxSwarmShipLOD& level, float pitch, float yaw, uint16_t locator, uint16_t barrel)
{
    if (locator == gfxSwarmLOD_NoNode || barrel == gfxSwarmLOD_NoNode)
        return;
    RotateNode(level, locator, yaw, 1);
    RotateNode(level, barrel, pitch, 0);
}

void TurnMounts(gfxSwarmShipLOD& level, const std::vector<gfxSwarmShipMount>& mounts,
                const float (*angles)[2])
{
    // Angles are stored as {pitch, yaw} per mount, and mounts past gfxSwarmShip_MaxMounts keep
    // their pose because there are no angles for them. The locator is turned again for each barrel
    // with the same yaw, which changes nothing as RotateNode restarts from the bind matrix. A
    // mount without barrels is not turned at all.
    for (size_t k = 0; k < mounts.size() && k < size_t(gfxSwarmShip_MaxMounts); ++k)
        for (uint16_t barrel : mounts[k].barrels)
            RotateNodes(level, angles[k][0], angles[k][1], mounts[k].locator, barrel);
}
}  // namespace

gfxSwarmShipInstance::gfxSwarmShipInstance() {}

gfxSwarmShipInstance::~gfxSwarmShipInstance()
{
    Detach();
}

// Binds the instance to its levels and actor, which it only points to. It can be called on an
// instance already attached: the old player is deleted first, and the closing Reset releases
// effects still held from before.
void gfxSwarmShipInstance::Attach(gfxSwarmShipLOD* levels, gfxSwarmActorShip* owner)
{
    baseLod = levels;
    actor = owner;
    delete animationPlayer;
    animationPlayer = nullptr;
    if (owner != nullptr && owner->GetPose() != nullptr)
    {
        // The instance's own play position, sampled into the pose every instance shares.
        animationPlayer = new rgAnimationPlayer(owner->GetPose());
        animationPlayer->SetPlayMode(rgPlayMode_Clamp);
    }
    hasPlayer = animationPlayer != nullptr;
    for (void*& ref : effectRefs)
        ref = nullptr;
    hasEffectList = true;
    effects.reserve(size_t(gfxSwarmShip_MaxEffects));
    Reset();
}

// Also run by the destructor, and harmless when repeated, since the player is nulled and the
// effect list is empty after the first call.
void gfxSwarmShipInstance::Detach()
{
    baseLod = nullptr;
    delete animationPlayer;
    animationPlayer = nullptr;
    hasPlayer = false;
    // Reset has to run while the effects are still listed, because it hands each handle to the
    // release hook; emptying the list first would lose the handles.
    Reset();
    hasEffectList = false;
    // Swapping with an empty temporary gives the reserved storage back, where clear() would keep
    // it.
    std::vector<AttachedEffect>().swap(effects);
    actor = nullptr;
}

// Puts the play state back to its start but keeps the level, the actor and the player, so Attach
// and Detach can both use it.
void gfxSwarmShipInstance::Reset()
{
    nextAnimation = nullptr;
    animation = nullptr;
    // A negative time is the mark for "nothing is playing"; the other methods test it besides the
    // animation pointer.
    animationTime = -1.0f;
    looping = true;
    forcedLod = -1;
    drawnLod = nullptr;
    for (void*& ref : effectRefs)
        ref = nullptr;
    for (int32_t k = 0; k < gfxSwarmShip_MaxMounts; ++k)
    {
        turretDestroyed[k] = 0;
        lightFlags[k] = 0;
        turretAngles[k][0] = turretAngles[k][1] = 0.0f;
        lightAngles[k][0] = lightAngles[k][1] = 0.0f;
    }
    damageShade = 0.0f;
    const gfxSwarmShipEffectHooks* hooks = gfxSwarmShip_GetEffectHooks();
    // Without a release hook the handles are just dropped, but the list is emptied either way.
    while (!effects.empty())
    {
        if (hooks != nullptr && hooks->release != nullptr)
            hooks->release(effects.back().effect);
        effects.pop_back();
    }
    collisionModel = nullptr;
    rootTransform = maMatrix4x4_Identity;
}

// Starts a clip from 0 and queues the one to follow it. With a null clip or no player the time
// stays at -1: the old animation pointer remains but no longer counts as playing, and the queued
// clip does not start, since Update moves on only from a playing one.
void gfxSwarmShipInstance::PlayAnimation(rgAnimation* played, bool loop, rgAnimation* next, bool nextLoop)
{
    animationTime = -1.0f;
    looping = loop;
    if (hasPlayer && played != nullptr)
    {
        animation = played;
        animationTime = 0.0f;
        animationPlayer->SetAnimation(played);
    }
    nextAnimation = next;
    nextLooping = nextLoop;
}

rgAnimation* gfxSwarmShipInstance::GetCurrentAnimation() const
{
    return animationTime >= 0.0f ? animation : nullptr;
}

// Only a clip that does not loop can finish. Update holds its time at exactly the duration, so the
// comparison stays true on later steps. When another clip is queued, Update swaps it in on overrun
// and the time is back at 0.
bool gfxSwarmShipInstance::IsAnimationFinished() const
{
    return hasPlayer && animation != nullptr && animationTime >= 0.0f && !looping &&
           animationTime >= animation->GetDuration();
}

void gfxSwarmShipInstance::Update(float timeStep)
{
    if (hasPlayer && animation != nullptr && animationTime >= 0.0f)
    {
        animationTime += timeStep;
        const float duration = animation->GetDuration();
        if (animationTime > duration)
        {
            // For a clip of 2.0 at 1.9, a step of 0.3 gives 2.2: a looping clip goes on at 0.2, a
            // single one stops at 2.0, and a queued one starts at 0 without the 0.2 left over.
            if (looping)
                animationTime -= duration;
            else
            {
                animationTime = duration;
                if (nextAnimation != nullptr)
                {
                    animation = nextAnimation;
                    animationTime = 0.0f;
                    nextAnimation = nullptr;
                    looping = nextLooping;
                    animationPlayer->SetAnimation(animation);
                }
            }
        }
        animationPlayer->SetTime(animationTime);
        animationPlayer->Sample();
    }
    const gfxSwarmShipEffectHooks* hooks = gfxSwarmShip_GetEffectHooks();
    if (hooks == nullptr)
        return;
    // Effects follow the ship's transform each step, and one that has ended is started again, so
    // they run until Reset releases them.
    for (const AttachedEffect& effect : effects)
    {
        if (hooks->place != nullptr)
            hooks->place(effect.effect, transform);
        if (hooks->finished != nullptr && hooks->restart != nullptr && hooks->finished(effect.effect))
            hooks->restart(effect.effect);
    }
}

// Writes this instance's turns and visibility into the level passed in, not into the instance,
// which is why it can be const. As levels are shared, it has to run again before a level is read
// for this ship. Null turrets means the instance's own angles.
void gfxSwarmShipInstance::ApplyNodeStates(gfxSwarmShipLOD& level, const float (*turrets)[2]) const
{
    TurnMounts(level, level.turrets, turrets != nullptr ? turrets : turretAngles);
    for (size_t k = 0; k < level.turrets.size() && k < size_t(gfxSwarmShip_MaxMounts); ++k)
    {
        const gfxSwarmShipMount& turret = level.turrets[k];
        // Without a damaged mesh there is nothing to swap in, so the intact meshes are left as
        // they are even when the turret is destroyed.
        if (turret.damagedMesh == gfxSwarmLOD_NoNode)
            continue;
        const bool destroyed = turretDestroyed[k] == 1;
        for (uint16_t mesh : turret.meshes)
            level.SetNodeVisible(mesh, !destroyed);
        level.SetNodeVisible(turret.damagedMesh, destroyed);
    }
    // Runs after the turret meshes, so a damage table naming the same node has the last word on
    // it.
    if (collisionModel != nullptr)
        for (const gfxSwarmShipHitLocationDamage& table : level.hitLocationDamage)
        {
            const cnHitLocation* hit = collisionModel->GetHitLocation(table.hitLocation);
            const cnHitLocationTemplate* hitTemplate = hit != nullptr ? hit->GetTemplate() : nullptr;
            // A location without initial health never passes a threshold.
            if (hitTemplate == nullptr || hitTemplate->MaxHealth <= 0.0f)
                continue;
            // Health 30 of 120 gives a damage of 0.75, which passes a threshold of 0.5 but not one
            // of 0.75, as the test is strict. Thresholds are tested one by one in list order, so
            // several can apply together and a later one overrides an earlier one.
            const float damage = 1.0f - hit->GetTemplateHealth() / hitTemplate->MaxHealth;
            for (const gfxSwarmShipDamageThreshold& threshold : table.thresholds)
            {
                if (!(damage > threshold.threshold))
                    continue;
                for (uint16_t node : threshold.hide)
                    level.SetNodeVisible(node, false);
                // Showing comes after hiding, so a node in both lists ends up visible.
                for (uint16_t node : threshold.show)
                    level.SetNodeVisible(node, true);
            }
        }
    TurnMounts(level, level.lights, lightAngles);
}

void gfxSwarmShipInstance::UpdateAnimatedNodes(rgSkeletonInstance* pose)
{
    if (drawnLod == nullptr)
        return;
    if (animationPlayer != nullptr && pose != nullptr && animation != nullptr && animationTime >= 0.0f)
    {
        // Sampled again although Update has done so: the pose is shared, and another instance may
        // have written its own clip into it since.
        animationPlayer->SetTime(animationTime);
        animationPlayer->Sample();
        pose->ComputeLocalMatrices(*animationPlayer->GetPose());
        // Nodes without a bone keep their matrix. A node that is both a bone and a mount takes
        // whichever was written last, this or ApplyNodeStates.
        const std::vector<int32_t>& bones = drawnLod->boneOfNode;
        for (size_t n = 0; n < bones.size() && n < drawnLod->nodeMatrices.size(); ++n)
            if (bones[n] >= 0 && uint32_t(bones[n]) < pose->GetJointCount())
                drawnLod->nodeMatrices[n] = pose->GetLocalMatrix(uint32_t(bones[n]));
    }
    // Refreshed even when nothing plays, so the root also follows a change of drawn level.
    rootTransform = drawnLod->GetNodeModelTransform(drawnLod->jointRootNode);
}

int32_t gfxSwarmShipInstance::GetTurretCount() const
{
    return baseLod != nullptr ? int32_t(baseLod->turretLocators.size()) : 0;
}

int32_t gfxSwarmShipInstance::GetLightCount() const
{
    return baseLod != nullptr ? int32_t(baseLod->lightLocators.size()) : 0;
}

maMatrix4x4 gfxSwarmShipInstance::GetNodeModelTransform(uint16_t node) const
{
    if (baseLod == nullptr)
        return maMatrix4x4_Identity;
    // The level may still hold another ship's pose, so this one's is written first; it stays there
    // after the call.
    ApplyNodeStates(*baseLod);
    return baseLod->GetNodeModelTransform(node);
}

// Works out a node as if the turrets stood at the given angles, without changing the instance's
// own.
maMatrix4x4 gfxSwarmShipInstance::GetNodeRestTransform(uint16_t node, const float (*turrets)[2]) const
{
    if (baseLod == nullptr)
        return maMatrix4x4_Identity;
    ApplyNodeStates(*baseLod, turrets);
    const maMatrix4x4 transform = baseLod->GetNodeModelTransform(node, true);
    // The shared level goes back to the instance's own pose.
    if (turrets != nullptr)
        ApplyNodeStates(*baseLod);
    return transform;
}

maMatrix4x4 gfxSwarmShipInstance::GetTurretTransform(int32_t index) const
{
    if (baseLod == nullptr || index < 0 || size_t(index) >= baseLod->turretLocators.size())
        return maMatrix4x4_Identity;
    return GetNodeModelTransform(baseLod->turretLocators[size_t(index)]);
}

maMatrix4x4 gfxSwarmShipInstance::GetLightTransform(int32_t index) const
{
    if (baseLod == nullptr || index < 0 || size_t(index) >= baseLod->lightLocators.size())
        return maMatrix4x4_Identity;
    return GetNodeModelTransform(baseLod->lightLocators[size_t(index)]);
}

namespace
{
// Weapon points (rest) leave the animated root out and take the turrets given; effect points
// follow the drawn pose.
maMatrix4x4 PointTransform(const gfxSwarmShipInstance& instance, const std::vector<gfxSwarmLocatorRef>& list,
                           int32_t index, bool rest, const float (*turrets)[2] = nullptr)
{
    if (index < 0 || size_t(index) >= list.size())
        return maMatrix4x4_Identity;
    const gfxSwarmLocatorRef& ref = list[size_t(index)];
    // Reaches baseLod without a check, so callers must have tested it; both do, as the list itself
    // comes from there.
    const maMatrix4x4 node =
        rest ? instance.GetNodeRestTransform(ref.node, turrets) : instance.GetNodeModelTransform(ref.node);
    maMatrix4x4 out;
    maMatrix4x4_Multiply(&out, node, instance.baseLod->GetLocatorMatrix(ref));
    return out;
}
}  // namespace

int32_t gfxSwarmShipInstance::GetWeaponPointCount(int32_t category) const
{
    if (baseLod == nullptr || category < 0 || category >= gfxSwarmShip_WeaponCategories)
        return 0;
    return int32_t(baseLod->weaponPoints[category].size());
}

maMatrix4x4 gfxSwarmShipInstance::GetWeaponPointTransform(int32_t category, int32_t index,
                                                          const float (*turrets)[2]) const
{
    if (baseLod == nullptr || category < 0 || category >= gfxSwarmShip_WeaponCategories)
        return maMatrix4x4_Identity;
    return PointTransform(*this, baseLod->weaponPoints[category], index, true, turrets);
}

int32_t gfxSwarmShipInstance::GetEffectPointCount(int32_t kind) const
{
    if (baseLod == nullptr || kind < 0 || kind >= gfxSwarmShip_EffectKinds)
        return 0;
    return int32_t(baseLod->effectPoints[kind].size());
}

maMatrix4x4 gfxSwarmShipInstance::GetEffectPointTransform(int32_t kind, int32_t index) const
{
    if (baseLod == nullptr || kind < 0 || kind >= gfxSwarmShip_EffectKinds)
        return maMatrix4x4_Identity;
    return PointTransform(*this, baseLod->effectPoints[kind], index, false);
}

void gfxSwarmShipInstance::SetTurretDestroyed(int32_t turret, bool destroyed)
{
    if (turret < 0 || turret >= gfxSwarmShip_MaxMounts)
        return;
    // Smoke is added only on the change from intact to destroyed, so repeating the call does not
    // stack effects. A failed AddEffect does not stop the turret from being marked.
    if (turretDestroyed[turret] == 0 && destroyed && baseLod != nullptr)
    {
        const maAlignedBox box = baseLod->GetTurretBounds(turret);
        // The bounds of a 2 by 2 by 2 turret give 8 and take the small smoke; 2 by 2 by 2.5 gives
        // 10 and takes the medium one.
        const float volume =
            std::fabs((box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z));
        const maVector3D centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                (box.min.z + box.max.z) * 0.5f);
        AddEffect(volume > 8.0f ? "deadstatesmokemedium" : "deadstatesmokesmall", centre);
    }
    turretDestroyed[turret] = destroyed ? 1 : 0;
}

// Refused outside Attach and Detach, when the list is full, or when the create hook is absent or
// answers with a negative handle. A handle that is kept is owned by the list until Reset.
bool gfxSwarmShipInstance::AddEffect(const char* effectName, const maVector3D& position)
{
    const gfxSwarmShipEffectHooks* hooks = gfxSwarmShip_GetEffectHooks();
    if (!hasEffectList || effects.size() >= size_t(gfxSwarmShip_MaxEffects) || hooks == nullptr ||
        hooks->create == nullptr || effectName == nullptr)
        return false;
    const int32_t effect = hooks->create(effectName, transform, position);
    if (effect < 0)
        return false;
    effects.push_back(AttachedEffect{effectName, effect, position});
    return true;
}
