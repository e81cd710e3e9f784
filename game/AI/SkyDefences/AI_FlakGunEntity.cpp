/*
 * Gives an entity one flak weapon group and a barrel that turns step by step towards a point.
 * CreateComponents makes the group from the first weapon point of the swarm actor and keeps its
 * handle, which BindWeaponGroups resolves into the pointer GetSelectedWeaponGroup hands out. AimAt
 * moves two stored angles and derives m_aimDirection from them; GetWeaponPointTransform builds the
 * barrel's frame from that direction and the entity's position.
 */
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/Network/AI_NetworkController.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_ModelInstances.h"
#include "AI/Mission/AI_PrototypeRecords.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Maths/MA_Scalar.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{

// The remainder folds the difference into -pi to pi, so the turn takes the short way round: from
// 3.0 to -3.0 it is about 0.283, not -6.0, and a maxStep of 0.1 gives 3.1. The result is not
// wrapped; the next call folds again. maxStep must not be negative, as std::clamp needs ordered
// bounds.
float TurnTowards(float current, float wanted, float maxStep)
{
    float delta = std::remainder(wanted - current, 2.0f * maPi);
    delta = std::clamp(delta, -maxStep, maxStep);
    return current + delta;
}
} // namespace

aiFlakGunEntity::aiFlakGunEntity()
{
}

aiFlakGunEntity::~aiFlakGunEntity()
{
}

void aiFlakGunEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    // In a network game: who simulates it.
    aiNetwork_OnEntityComponentsCreated(*this);
    const auto* actor = dynamic_cast<const gfxSwarmFlakActor*>(aiModelInstance_FindActor(*this, gfxSwarmFamily_Vehicle));
    if (actor == nullptr || actor->weaponPoints.empty())
    {
        crDebug_FatalError("aiFlakGunEntity [eID=%d pID=%d] has no weapon point: give it a swarm actor whose properties "
                           "include a secondary weapon point\n",
                           GetId(), m_placementID);
        return;
    }
    const std::string& weapon = actor->weaponPoints.front();
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsWeaponSpecProxy* proxy = wsWeaponSystem::FindWeaponSpecProxy(weapon.c_str());
    if (weapons == nullptr || proxy == nullptr || proxy->Type != uint32_t(wsWeaponType_Flak))
    {
        crDebug_FatalError("Non 'wsWeaponType_Flak' weapon [%s] used by aiFlakGunEntity", weapon.c_str());
        return;
    }
    m_groupSpecification = std::make_unique<wsWeaponGroupProperties>();
    wsWeaponPoint point;
    point.WeaponSpec = proxy;
    m_groupSpecification->AddWeaponPoint(point);
    m_weaponGroupHandle = weapons->CreateGroup(wsWeaponList_Flak, *m_groupSpecification, GetId(), 1);
    BindWeaponGroups();
}

void aiFlakGunEntity::DestroyComponents()
{
    aiNetwork_OnEntityComponentsDestroyed(*this);
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    m_weaponGroup = nullptr;
    aiEntity::DestroyComponents();
}

void aiFlakGunEntity::BindWeaponGroups()
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    m_weaponGroup = weapons != nullptr ? weapons->Resolve(wsWeaponList_Flak, m_weaponGroupHandle) : nullptr;
}

maMatrix4x4 aiFlakGunEntity::GetWeaponPointTransform(int32_t, int32_t) const
{
    maVector3D z = m_aimDirection;
    const float length = maVector3D::Length(z);
    z = length > 0.0f ? maVector3D(z.x / length, z.y / length, z.z / length) : maVector3D(0.0f, 0.0f, 1.0f);
    // Any side axis will do when the barrel points straight up.
    const maVector3D up = std::fabs(z.y) > 0.999f ? maVector3D(1.0f, 0.0f, 0.0f) : maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D x;
    // Swapping the up axis near the vertical keeps this cross product long enough to divide by: at
    // z.y = 0.999 its length is still about 0.045.
    maVector3D::Cross(&x, up, z);
    const float xLength = maVector3D::Length(x);
    x = maVector3D(x.x / xLength, x.y / xLength, x.z / xLength);
    maVector3D y;
    maVector3D::Cross(&y, z, x);
    const maVector3D origin = GetPosition();
    return {{{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {origin.x, origin.y, origin.z, 1.0f}}};
}

void aiFlakGunEntity::AllocateModelInstance()
{
    aiModelInstance_Create(*this, gfxSwarmFamily_Vehicle);
}

void aiFlakGunEntity::DeallocateModelInstance()
{
    // OnDead and DestroyComponents can both get here for one gun, so the check lets the later call
    // do nothing.
    if (aiModelInstance_Has(*this))
        aiModelInstance_Destroy(*this, gfxSwarmFamily_Vehicle);
}

void aiFlakGunEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    aiEntity_CopyRecordsFromPrototype(*this, prototype, false);
}

void aiFlakGunEntity::AimAt(float timeStep, const maVector3D& target)
{
    // Shells arrive at once: aim straight at the point.
    const maVector3D origin = GetPosition();
    const maVector3D d(target.x - origin.x, target.y - origin.y, target.z - origin.z);
    // Negated so that a NaN distance returns too; the gun then keeps its last aim.
    if (!(maVector3D::LengthSquared(d) > 0.0f))
        return;
    // Yaw runs from +z towards +x and pitch is positive upwards. The sines and cosines that
    // rebuild m_aimDirection below rely on the same convention.
    const float wantedYaw = std::atan2(d.x, d.z);
    const float wantedPitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // An eighth of a turn per second for each angle: a step of 1/60 s allows 0.75 degrees, and a
    // quarter turn takes about 2 s.
    const float maxStep = timeStep * maPi / 4.0f;
    m_aimYaw = TurnTowards(m_aimYaw, wantedYaw, maxStep);
    m_aimPitch = TurnTowards(m_aimPitch, wantedPitch, maxStep);
    const float c = std::cos(m_aimPitch);
    m_aimDirection = maVector3D(std::sin(m_aimYaw) * c, std::sin(m_aimPitch), std::cos(m_aimYaw) * c);
}

void aiFlakGunEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}
